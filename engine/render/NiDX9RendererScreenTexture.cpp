// NiDX9Renderer's screen textures: pixel rectangles of one texture kept as pre-transformed
// vertices in the unshared group, repacked only as far as their dirty mask says.

#include "engine/render/NiDX9Renderer.h"

#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiPropertyDefaults.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/texture/NiTexture.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "platform/gfx/GfxCodes.h"

#include <cstdio>

namespace {

// The screen texture's dirty mask.
constexpr std::uint16_t kDirtyRectCount = 0x08;
constexpr std::uint16_t kDirtyEverything = 0x0F;
// Colours and one texture set.
constexpr std::uint32_t kScreenTextureKey = 0x1400000;

// A pixel coordinate brought into 0..extent-1. The stored u16 is a signed position, so that
// a rectangle may start left of or above the target and show on its other side.
std::int32_t WrapInto(std::uint16_t usStored, std::uint32_t uiExtent) {
    const std::int32_t iExtent = static_cast<std::int32_t>(uiExtent);
    const std::int32_t iRest = static_cast<std::int16_t>(usStored) % iExtent;
    return iRest < 0 ? iRest + iExtent : iRest;
}

// Vertex colours as emissive light and nothing else, blended by their alpha over what is
// there, with no depth test or write.
NiActiveProperties* MakeScreenProperties() {
    auto* pkProperties = new NiActiveProperties();
    auto* pkVertexColors = new NiVertexColorProperty();
    pkVertexColors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    pkVertexColors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    pkProperties->SetProperty(pkVertexColors);
    auto* pkAlpha = new NiAlphaProperty();
    pkAlpha->SetAlphaBlending(true);
    pkAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    pkAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    pkProperties->SetProperty(pkAlpha);
    auto* pkZBuffer = new NiZBufferProperty();
    pkZBuffer->SetZBufferTest(false);
    pkZBuffer->SetZBufferWrite(false);
    pkProperties->SetProperty(pkZBuffer);
    return pkProperties;
}

// Four vertices per rectangle, in strip order: top left, bottom left, top right, bottom right.
void WriteScreenRects(const NiScreenTexture& kScreenTexture, std::uint32_t uiRects, std::uint32_t uiWidth,
                      std::uint32_t uiHeight, NiVec2* pkPositions, NiRgba* pkColors, NiVec2* pkTextures) {
    const NiTexture* pkTexture = nullptr;
    if (const NiTexturingProperty* pkTexturing = kScreenTexture.GetTexturingProperty()) {
        pkTexture = pkTexturing->GetBaseTexture();
    }
    // A texture without texels maps every rectangle to its corner.
    const float fInvTexWidth = pkTexture && pkTexture->GetWidth() ? 1.0f / static_cast<float>(pkTexture->GetWidth()) : 0.0f;
    const float fInvTexHeight =
        pkTexture && pkTexture->GetHeight() ? 1.0f / static_cast<float>(pkTexture->GetHeight()) : 0.0f;

    for (std::uint32_t uiRect = 0; uiRect < uiRects; ++uiRect) {
        const NiScreenTexture::ScreenRect& kRect = *kScreenTexture.GetScreenRect(uiRect);
        // Half a pixel up and left, so that texels land on pixel centres.
        const float fLeft = static_cast<float>(WrapInto(kRect.m_usPixLeft, uiWidth)) - 0.5f;
        const float fTop = static_cast<float>(WrapInto(kRect.m_usPixTop, uiHeight)) - 0.5f;
        const float fRight = fLeft + kRect.m_usPixWidth;
        const float fBottom = fTop + kRect.m_usPixHeight;
        const float fU0 = kRect.m_usTexLeft * fInvTexWidth;
        const float fU1 = (kRect.m_usTexLeft + kRect.m_usPixWidth) * fInvTexWidth;
        const float fV0 = kRect.m_usTexTop * fInvTexHeight;
        const float fV1 = (kRect.m_usTexTop + kRect.m_usPixHeight) * fInvTexHeight;
        const std::uint32_t uiFirst = 4 * uiRect;
        pkPositions[uiFirst] = NiVec2(fLeft, fTop);
        pkPositions[uiFirst + 1] = NiVec2(fLeft, fBottom);
        pkPositions[uiFirst + 2] = NiVec2(fRight, fTop);
        pkPositions[uiFirst + 3] = NiVec2(fRight, fBottom);
        pkTextures[uiFirst] = NiVec2(fU0, fV0);
        pkTextures[uiFirst + 1] = NiVec2(fU0, fV1);
        pkTextures[uiFirst + 2] = NiVec2(fU1, fV0);
        pkTextures[uiFirst + 3] = NiVec2(fU1, fV1);
        for (std::uint32_t c = 0; c < 4; ++c) pkColors[uiFirst + c] = kRect.m_kColor;
    }
}

}  // namespace

void NiDX9Renderer::DropLeftBufferData(NiScreenTexture* pkScreenTexture) {
    if (m_spGeometryGroupManager && NiDX9GeometryBufferData::IsLeftBehind(pkScreenTexture->GetRendererData())) {
        m_spGeometryGroupManager->RemoveScreenTexture(pkScreenTexture);
    }
}

void NiDX9Renderer::DrawScreenTexture(NiScreenTexture* pkScreenTexture) {
    if (m_bDeviceLost || !pkScreenTexture || !m_pkDefaultGeometryGroup) return;
    NiTexturingProperty* pkTexturing = pkScreenTexture->GetTexturingProperty();
    if (!pkTexturing) return;
    // A target without pixels has no place for the rectangles.
    if (CurrentTargetWidth() == 0 || CurrentTargetHeight() == 0) return;

    // 1. and 2. The current states set aside; the screen states, made on first use, with
    // this screen texture's texturing.
    NiActiveProperties* pkSavedProperties = GetCurrentProperties();
    NiEffectState* pkSavedEffects = GetCurrentEffects();
    if (!m_spScreenProperties) m_spScreenProperties = MakeScreenProperties();
    m_spScreenProperties->SetProperty(pkTexturing);

    // 3. Drawn with them and no effects, from buffer data in the unshared group.
    SetCurrentStates(m_spScreenProperties, nullptr);
    DropLeftBufferData(pkScreenTexture);
    m_pkDefaultGeometryGroup->CreateScreenBufferData(pkScreenTexture);
    PrepareScreenTexture(pkScreenTexture);

    // 4. The vertices are in pixels already.
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkScreenTexture->GetRendererData());
    if (pkBufferData && pkBufferData->GetPrimitiveCount() != 0 && pkBufferData->HasAllStreamBuffers()) {
        DrawPrimitive(nullptr, nullptr, nullptr, NiXform(), NiSphereBound(), pkBufferData);
    }

    // 5. Between draws the screen states hold no screen texture's property.
    if (NiProperty* pkDefault = NiGetDefaultProperty(NiProperty::TEXTURING)) m_spScreenProperties->SetProperty(pkDefault);
    SetCurrentStates(pkSavedProperties, pkSavedEffects);
}

void NiDX9Renderer::PrepareScreenTexture(NiScreenTexture* pkScreenTexture) {
    auto* pkBufferData =
        pkScreenTexture ? static_cast<NiDX9GeometryBufferData*>(pkScreenTexture->GetRendererData()) : nullptr;
    if (!pkBufferData) return;
    pkBufferData->SetVertexFormatKey(kScreenTextureKey);
    if (pkBufferData->GetStreamCount() != 1) pkBufferData->SetStreamCount(1);
    std::uint16_t usDirty = pkScreenTexture->GetDirtyFlags();
    if (!pkBufferData->HasAllStreamBuffers()) {
        pkBufferData->ReleaseStreams();
        usDirty = kDirtyEverything;
    }
    // What failed to pack stays dirty, to be packed again next time.
    if (usDirty == 0 || PackScreenTexture(pkScreenTexture, usDirty)) usDirty = 0;
    pkScreenTexture->SetDirtyFlags(usDirty);
}

bool NiDX9Renderer::PackScreenTexture(NiScreenTexture* pkScreenTexture, std::uint16_t usDirty) {
    auto* pkBufferData =
        pkScreenTexture ? static_cast<NiDX9GeometryBufferData*>(pkScreenTexture->GetRendererData()) : nullptr;
    if (!pkBufferData || !m_spVBManager || !m_spIBManager) return false;
    const std::uint32_t uiWidth = CurrentTargetWidth();
    const std::uint32_t uiHeight = CurrentTargetHeight();
    if (uiWidth == 0 || uiHeight == 0) return true;

    std::uint32_t uiRects = pkScreenTexture->GetNumScreenRects();
    if (uiRects > kMaxQuadsPerDraw) {
        // More vertices than 16-bit indices reach.
        char acText[160];
        std::snprintf(acText, sizeof(acText),
                      "NiDX9Renderer::PackScreenTexture> %u rectangles, only the first %u are drawn\n", uiRects,
                      kMaxQuadsPerDraw);
        NiDX9DebugChannel::Output(acText);
        uiRects = kMaxQuadsPerDraw;
    }
    const std::uint32_t uiVertices = 4 * uiRects;
    pkBufferData->SetActiveVertexCount(uiVertices);
    pkBufferData->SetPrimitiveCounts(2 * uiRects, 2 * uiRects);
    pkBufferData->SetStrips(1, nullptr);
    if (uiRects == 0) return true;

    // Grown whatever the mask says: a count changed without its bit must not write past them.
    m_kImmediateScratch.GrowScreenVertices(uiVertices);
    if (usDirty & kDirtyRectCount) {
        const NiDX9VertexStream* pkStream = pkBufferData->GetStream(0);
        if (pkStream && pkStream->m_spVB &&
            pkStream->m_uiSize < uiVertices * pkBufferData->GetVertexStride(0)) {
            usDirty = kDirtyEverything;
        }
    }

    NiVec2* pkPositions = m_kImmediateScratch.GetScreenPositions();
    NiRgba* pkColors = m_kImmediateScratch.GetScreenColors();
    NiVec2* pkTextures = m_kImmediateScratch.GetScreenTextures();
    WriteScreenRects(*pkScreenTexture, uiRects, uiWidth, uiHeight, pkPositions, pkColors, pkTextures);
    // Buffers left from a smaller count must not be drawn with this one's primitives.
    const auto kFailed = [pkBufferData] {
        pkBufferData->SetPrimitiveCounts(0, 0);
        return false;
    };
    if (!m_spVBManager->PackScreenVertices(pkBufferData, uiVertices, pkPositions, pkColors, pkTextures, usDirty,
                                           pkBufferData->GetStream(0), nullptr)) {
        return kFailed();
    }

    if (usDirty & kDirtyRectCount) {
        m_kImmediateScratch.GrowScreenIndices(uiRects);
        const std::uint32_t uiUsage = pkBufferData->GetSoftwareVP() ? gfx::kUsageSoftwareProcessing : gfx::kUsageNone;
        std::uint32_t uiSize = pkBufferData->GetIndexBufferSize();
        gfx::GfxIndexBuffer* pkOld = pkBufferData->GetIndexBuffer();
        gfx::GfxIndexBuffer* pkBuffer = m_spIBManager->PackBuffer(m_kImmediateScratch.GetScreenIndices(), 6 * uiRects,
                                                                  6 * uiRects, pkOld, uiSize, gfx::kPoolManaged, uiUsage);
        if (!pkBuffer) return kFailed();
        if (pkBuffer != pkOld) {
            // A new buffer comes with the reference the buffer data takes over.
            auto spNew = gfx::GfxPtr<gfx::GfxIndexBuffer>::Adopt(pkBuffer);
            pkBufferData->SetIndexBuffer(spNew.Get(), uiSize);
        }
        pkBufferData->SetIndexCount(6 * uiRects);
    }
    return true;
}

void NiDX9Renderer::DropScreenTextureData(NiScreenTexture* pkScreenTexture) {
    if (m_spGeometryGroupManager) m_spGeometryGroupManager->RemoveScreenTexture(pkScreenTexture);
}

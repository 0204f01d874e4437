/*
 * Makes the device textures behind a dynamic texture and attaches them to it. Create picks a pixel
 * format from the texture's preferences, has CreateTextures do the device work, and links data and
 * texture only when that succeeds. On destruction the data reports itself to the renderer.
 */
#include "engine/render/NiDX9DynamicTextureData.h"

#include "engine/core/texture/NiDynamicTexture.h"
#include "engine/render/NiDX9DebugText.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9Renderer.h"

NiDX9DynamicTextureData* NiDX9DynamicTextureData::Create(NiDynamicTexture* pkTexture) {
    auto* pkRenderer = NiDynamicCast<NiDX9Renderer>(NiRenderer::GetRenderer());
    gfx::GfxDevice* pkDevice = pkRenderer ? pkRenderer->GetD3DDevice() : nullptr;
    if (!pkTexture || !pkDevice) return nullptr;
    const NiTexelFormat* pkFormat = pkRenderer->ChooseFormatForPrefs(pkTexture->GetPrefs(), NiDX9Renderer::TEX_DEFAULT);
    if (!pkFormat) return nullptr;
    auto* pkData = new NiDX9DynamicTextureData(pkTexture, pkRenderer);
    // Size and format must be set before CreateTextures, which reads them from this object.
    pkData->SetSize(pkTexture->GetWidth(), pkTexture->GetHeight());
    pkData->SetLevels(1);
    pkData->m_kPixelFormat = *pkFormat;
    gfx::GfxPtr<gfx::GfxTexture> spTexture;
    const bool bDynamic = pkRenderer->GetDynamicTexturesCapable();
    const gfx::GfxResult eResult = pkData->CreateTextures(*pkDevice, bDynamic, spTexture);
    if (gfx::Failed(eResult)) {
        NiDX9DebugText::Write("NiDX9DynamicTextureData::CreateSurf> Failed CreateImageSurface - %s",
                              NiDX9Formats::GetD3DErrorName(eResult));
        // The texture does not point at this data yet, so deleting it is enough; if only the twin
        // failed, spTexture releases the first texture on return.
        delete pkData;
        return nullptr;
    }
    pkData->SetD3DTexture(std::move(spTexture));
    pkTexture->SetRendererData(pkData);
    return pkData;
}

gfx::GfxResult NiDX9DynamicTextureData::CreateTextures(gfx::GfxDevice& kDevice, bool bDynamic,
                                                       gfx::GfxPtr<gfx::GfxTexture>& rspTexture) {
    const auto uiFormat = static_cast<std::uint32_t>(m_kPixelFormat.m_iRendererFormat);
    const gfx::GfxResult eResult =
        kDevice.CreateTexture(GetWidth(), GetHeight(), 1, bDynamic ? gfx::kUsageDynamic : gfx::kUsageNone, uiFormat,
                              gfx::kPoolDefault, rspTexture.Receive());
    // A failure and the dynamic case both end here. Past this line the first texture exists, and
    // the twin gets the same size and format so that the copy needs no conversion.
    if (gfx::Failed(eResult) || bDynamic) return eResult;
    return kDevice.CreateTexture(GetWidth(), GetHeight(), 1, gfx::kUsageNone, uiFormat, gfx::kPoolSystemMem,
                                 m_spSystemMemoryTexture.Receive());
}

NiDX9DynamicTextureData::~NiDX9DynamicTextureData() {
    if (m_pkRenderer) m_pkRenderer->ForgetDynamicTextureData(m_pkTexture, this);
}

/*
 * Gets a texture ready to be bound by finding or making its renderer data and, for source
 * textures, its device texture. PrepareTexture tries the inline path first and falls back to
 * PrepareMaking, which goes through EnsureSourceData and then updates source data where needed.
 * PrecacheTexture shares the EnsureSourceData step but calls no update itself, while
 * GetFormatIndex has the renderer build missing data.
 */
#include "engine/render/NiDX9TextureManager.h"

#include "engine/core/texture/NiSourceTexture.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9SourceTextureData.h"

NiDX9TextureManager::NiDX9TextureManager(NiDX9Renderer* pkRenderer)
    : m_pkRenderer(pkRenderer),
      m_spDevice(gfx::GfxPtr<gfx::GfxDevice>::Share(pkRenderer ? pkRenderer->GetD3DDevice() : nullptr)) {}

NiDX9TextureManager::~NiDX9TextureManager() = default;

bool NiDX9TextureManager::EnsureSourceData(NiTexture* pkTexture, bool& rbCreated) {
    // Only making the data takes the texture lock; data already made is used as it is. The
    // lock keeps two makers apart, and data is dropped on the drawing thread only.
    if (pkTexture->GetRendererData()) return true;
    m_pkRenderer->LockTextures();
    // Asked again under the lock, since another thread may have made the data after the first
    // look.
    if (!pkTexture->GetRendererData()) {
        auto* pkSource = NiDynamicCast<NiSourceTexture>(pkTexture);
        if (!pkSource) {
            m_pkRenderer->UnlockTextures();
            return false;
        }
        NiDX9SourceTextureData::Create(pkSource, m_pkRenderer);
        rbCreated = true;
    }
    m_pkRenderer->UnlockTextures();
    return pkTexture->GetRendererData() != nullptr;
}

gfx::GfxBaseTexture* NiDX9TextureManager::PrepareTexture(NiTexture* pkTexture, bool& rbCreated, bool& rbMipmapped,
                                                         bool& rbNonPow2) {
    return PrepareOwnTexture(pkTexture, rbCreated, rbMipmapped, rbNonPow2);
}

gfx::GfxBaseTexture* NiDX9TextureManager::PrepareMaking(NiTexture* pkTexture, bool& rbCreated, bool& rbMipmapped,
                                                        bool& rbNonPow2) {
    rbCreated = rbMipmapped = rbNonPow2 = false;
    if (!pkTexture || !EnsureSourceData(pkTexture, rbCreated)) return nullptr;
    auto* pkData = static_cast<NiDX9TextureRendererData*>(pkTexture->GetRendererData());
    const std::uint32_t uiWidth = pkData->GetWidth();
    const std::uint32_t uiHeight = pkData->GetHeight();
    // A 256x100 texture sets this: 100 & 99 is 96, not 0.
    rbNonPow2 = !NiDX9TextureRendererData::BothPowersOfTwo(uiWidth, uiHeight);
    // Only source data is updated here. Rendered and dynamic data leave with rbMipmapped still
    // false, whatever their level count.
    if (pkData->GetKind() != NiDX9TextureRendererData::Kind::SOURCE) return pkData->GetD3DTexture();
    auto* pkSource = static_cast<NiDX9SourceTextureData*>(pkData);
    if (!pkSource->GetD3DTexture()) {
        pkSource->Update();
        rbCreated = true;
    } else if (!static_cast<NiSourceTexture*>(pkTexture)->GetStatic()) {
        pkSource->Update();
    }
    // Read after Update, which may have just made the device texture.
    rbMipmapped = pkSource->GetLevels() > 1;
    return pkSource->GetD3DTexture();
}

bool NiDX9TextureManager::PrecacheTexture(NiTexture* pkTexture) {
    bool bCreated = false;
    if (!pkTexture || !EnsureSourceData(pkTexture, bCreated)) return false;
    auto* pkData = static_cast<NiDX9TextureRendererData*>(pkTexture->GetRendererData());
    // Rendered and dynamic data must already hold a device texture. Source data passes without
    // one, because PrepareMaking calls Update for it at the first draw.
    if (pkData->AsRenderedTextureData() || pkData->AsDynamicTextureData()) return pkData->GetD3DTexture() != nullptr;
    return true;
}

std::uint32_t NiDX9TextureManager::GetFormatIndex(NiTexture* pkTexture) {
    if (!pkTexture) return kNoFormatIndex;
    if (!pkTexture->GetRendererData()) {
        auto* pkSource = NiDynamicCast<NiSourceTexture>(pkTexture);
        if (!pkSource || !m_pkRenderer->BuildSourceTextureData(pkSource)) return kNoFormatIndex;
    }
    auto* pkData = static_cast<NiDX9TextureRendererData*>(pkTexture->GetRendererData());
    const std::int32_t iIndex = pkData->GetPixelFormat()->m_iRendererExtra;
    // The signed index is checked at both ends before the cast: 21 stays 21, while -1 and 22 both
    // come out as 22.
    return iIndex >= 0 && static_cast<std::uint32_t>(iIndex) < kNoFormatIndex ? static_cast<std::uint32_t>(iIndex)
                                                                              : kNoFormatIndex;
}

/*
 * Creates a texture whose texels the renderer holds, and lets the program write them between a
 * lock and an unlock. Create hands a texture out only after the renderer has built it; mapping and
 * unmapping then go through whichever renderer is current at the time.
 */
#include "engine/core/texture/NiDynamicTexture.h"

#include "engine/core/renderer/NiRenderer.h"

#include <bit>

NI_IMPLEMENT_TYPE(NiDynamicTexture, NiTexture);

NiPointer<NiDynamicTexture> NiDynamicTexture::Create(std::uint32_t uiWidth, std::uint32_t uiHeight,
                                                     const NiTexturePrefs& kPrefs) {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (!pkRenderer || uiWidth == 0 || uiHeight == 0) return nullptr;
    const bool bPowersOfTwo = std::has_single_bit(uiWidth) && std::has_single_bit(uiHeight);
    // Either bit is enough: 256 x 100 fails the power-of-two test, as 100 has three bits set, and
    // is refused only when both bits are missing.
    const std::uint32_t uiAnySize = NiRenderer::CAPS_NONPOW2_TEXT | NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT;
    if (!bPowersOfTwo && (pkRenderer->GetCapabilityBits() & uiAnySize) == 0) return nullptr;
    NiPointer<NiDynamicTexture> spTexture = new NiDynamicTexture(uiWidth, uiHeight);
    spTexture->SetPrefs(kPrefs);
    if (!pkRenderer->BuildDynamicTextureData(spTexture)) return nullptr;
    return spTexture;
}

std::uint32_t NiDynamicTexture::GetWidth() const {
    return m_pkRendererData ? m_pkRendererData->GetWidth() : m_uiWidth;
}

std::uint32_t NiDynamicTexture::GetHeight() const {
    return m_pkRendererData ? m_pkRendererData->GetHeight() : m_uiHeight;
}

void* NiDynamicTexture::MapTexels(std::uint32_t& ruiPitch) {
    // Cleared before the checks, so the early null return also reports 0 bytes per row.
    ruiPitch = 0;
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (!pkRenderer || !m_pkRendererData) return nullptr;
    return pkRenderer->LockDynamicTexture(m_pkRendererData, ruiPitch);
}

bool NiDynamicTexture::UnmapTexels() {
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    return pkRenderer && m_pkRendererData && pkRenderer->UnLockDynamicTexture(m_pkRendererData);
}

/*
 * Creates a texture for drawing into through the renderer passed in, and reports the built size in
 * preference to the requested one.
 */
#include "engine/core/texture/NiRenderedTexture.h"

#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiRenderedTexture, NiTexture);

NiPointer<NiRenderedTexture> NiRenderedTexture::Create(std::uint32_t uiWidth, std::uint32_t uiHeight,
                                                       NiRenderer* pkRenderer, const NiTexturePrefs& kPrefs) {
    if (!pkRenderer || uiWidth == 0 || uiHeight == 0) return nullptr;
    NiPointer<NiRenderedTexture> spTexture = new NiRenderedTexture(uiWidth, uiHeight);
    spTexture->SetPrefs(kPrefs);
    // Size and preferences are set before the build; if it fails, spTexture lets go of the texture
    // on return.
    if (!pkRenderer->BuildRenderedTextureData(spTexture)) return nullptr;
    return spTexture;
}

// Members are destroyed after this body, so m_spBuffer is still held during the call.
NiRenderedTexture::~NiRenderedTexture() { SetRendererData(nullptr); }

std::uint32_t NiRenderedTexture::GetWidth() const {
    return m_pkRendererData ? m_pkRendererData->GetWidth() : m_uiWidth;
}

std::uint32_t NiRenderedTexture::GetHeight() const {
    return m_pkRendererData ? m_pkRendererData->GetHeight() : m_uiHeight;
}

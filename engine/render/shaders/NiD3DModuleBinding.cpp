/*
 * Fills a binding from a renderer and finds the texture manager on demand.
 */
#include "engine/render/shaders/NiD3DModuleBinding.h"

#include "engine/render/NiDX9Renderer.h"

void NiD3DModuleBinding::Bind(NiDX9Renderer* pkRenderer) {
    if (!pkRenderer) {
        Clear();
        return;
    }
    m_pkRenderer = pkRenderer;
    m_spDevice = gfx::GfxPtr<gfx::GfxDevice>::Share(pkRenderer->GetD3DDevice());
    m_pkStateCache = pkRenderer->GetRenderState();
    // Left null so that GetTextureManager asks the renderer at call time, since the manager may
    // not exist yet.
    m_pkTextureManager = nullptr;
    m_uiCapabilityBits = pkRenderer->GetCapabilityBits();
}

NiDX9TextureManager* NiD3DModuleBinding::GetTextureManager() const {
    if (m_pkTextureManager || !m_pkRenderer) return m_pkTextureManager;
    return m_pkRenderer->GetTextureManager();
}

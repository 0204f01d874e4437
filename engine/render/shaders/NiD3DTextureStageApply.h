#pragma once
// The part of applying a texture stage after its recorded states, inline: the stage's own
// Apply and the default shader's steady draw both apply stages through it.

#include "engine/core/renderer/NiRenderer.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9TextureManager.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"

[[gnu::always_inline]] inline void NiD3DTextureStage::ApplyAfterStates(NiD3DStateCache& kCache,
                                                                       const NiD3DModuleBinding& kBinding) {
    // Clamp addressing and no mip filter, as the device numbers them.
    constexpr std::uint32_t kAddressClamp = 3;
    constexpr std::uint32_t kFilterNone = 0;

    std::uint32_t uiCoordinates = m_uiStage;
    bool bSaved = false;
    m_pkStates->GetStageState(gfx::kTssTexCoordIndex, uiCoordinates, bSaved);
    kCache.SetTextureStageState(m_uiStage, gfx::kTssTexCoordIndex, uiCoordinates);

    gfx::GfxBaseTexture* pkD3DTexture = nullptr;
    bool bMipmapped = false;
    bool bNonPow2 = false;
    if (m_pkTexture) {
        if (NiDX9TextureManager* pkManager = kBinding.GetTextureManager()) {
            bool bCreated = false;
            // Without a manager of its own the binding gives the renderer's, of this very class.
            pkD3DTexture = kBinding.m_pkTextureManager
                               ? pkManager->PrepareTexture(m_pkTexture, bCreated, bMipmapped, bNonPow2)
                               : pkManager->PrepareOwnTexture(m_pkTexture, bCreated, bMipmapped, bNonPow2);
        }
    }
    kCache.SetTexture(m_uiStage, pkD3DTexture);
    if (!pkD3DTexture) return;

    if (!bMipmapped) kCache.SetSamplerState(m_uiStage, gfx::kSampMipFilter, kFilterNone);
    if (bNonPow2 && (kBinding.m_uiCapabilityBits & NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT)) {
        kCache.SetSamplerState(m_uiStage, gfx::kSampAddressU, kAddressClamp);
        kCache.SetSamplerState(m_uiStage, gfx::kSampAddressV, kAddressClamp);
        for (std::uint32_t uiState = gfx::kRsWrap0; uiState <= gfx::kRsWrap7; ++uiState) kCache.SetRenderState(uiState, 0);
        for (std::uint32_t uiState = gfx::kRsWrap8; uiState <= gfx::kRsWrap15; ++uiState) kCache.SetRenderState(uiState, 0);
    }
    if (!m_bTransformEnabled) {
        kCache.SetTextureStageState(m_uiStage, gfx::kTssTextureTransformFlags, 0);
        return;
    }
    if (kBinding.m_spDevice) kBinding.m_spDevice->SetTransform(kTextureTransformBase + m_uiStage, m_kTransform);
}

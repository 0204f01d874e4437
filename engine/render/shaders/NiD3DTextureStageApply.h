/*
 * Sends what a texture stage needs beyond its recorded states: coordinate index, device texture,
 * overrides for that texture's kind, then the transform. ApplyAfterStates runs the parts in that
 * order, and the two flags filled in by PrepareDeviceTexture decide which overrides
 * ApplyTextureStates sends. The matrix goes directly to the device and the rest through the state
 * cache. The recorded states must already be applied, since the overrides replace some of them.
 */
#pragma once
// The part of applying a texture stage after its recorded states, inline: the stage's own
// Apply and the default shader's steady draw both apply stages through it.

#include "engine/core/renderer/NiRenderer.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9TextureManager.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"

// Clamp addressing and no mip filter, as the device numbers them.
inline constexpr std::uint32_t kStageAddressClamp = 3;
inline constexpr std::uint32_t kStageFilterNone = 0;

[[gnu::always_inline]] inline void NiD3DTextureStage::ApplyCoordinates(NiD3DStateCache& kCache) const {
    // GetStageState leaves this value alone when no index is recorded, so stage 2 then uses
    // coordinate set 2.
    std::uint32_t uiCoordinates = m_uiStage;
    bool bSaved = false;
    m_pkStates->GetStageState(gfx::kTssTexCoordIndex, uiCoordinates, bSaved);
    kCache.SetTextureStageState(m_uiStage, gfx::kTssTexCoordIndex, uiCoordinates);
}

[[gnu::always_inline]] inline gfx::GfxBaseTexture* NiD3DTextureStage::PrepareDeviceTexture(
    const NiD3DModuleBinding& kBinding, bool& rbMipmapped, bool& rbNonPow2) const {
    // Cleared first so that the returns without a texture or manager still give the caller defined
    // flags.
    rbMipmapped = false;
    rbNonPow2 = false;
    if (!m_pkTexture) return nullptr;
    bool bCreated = false;
    if (kBinding.m_pkTextureManager) {
        return kBinding.m_pkTextureManager->PrepareTexture(m_pkTexture, bCreated, rbMipmapped, rbNonPow2);
    }
    // Without a manager of its own the binding gives the renderer's, of this very class.
    NiDX9TextureManager* pkManager = kBinding.m_pkRenderer ? kBinding.m_pkRenderer->GetTextureManager() : nullptr;
    return pkManager ? pkManager->PrepareOwnTexture(m_pkTexture, bCreated, rbMipmapped, rbNonPow2) : nullptr;
}

[[gnu::always_inline]] inline void NiD3DTextureStage::SendTextureTransform(const NiD3DModuleBinding& kBinding) const {
    if (kBinding.m_spDevice) kBinding.m_spDevice->SetTransform(kTextureTransformBase + m_uiStage, m_kTransform);
}

[[gnu::always_inline]] inline void NiD3DTextureStage::ApplyTextureStates(NiD3DStateCache& kCache,
                                                                         const NiD3DModuleBinding& kBinding,
                                                                         bool bMipmapped, bool bNonPow2) const {
    // Overrides the recorded mip filter on the device side only; the stage's set keeps its value.
    if (!bMipmapped) kCache.SetSamplerState(m_uiStage, gfx::kSampMipFilter, kStageFilterNone);
    // Hardware with conditional support takes such sizes only with clamped addressing and no
    // wrapping.
    if (bNonPow2 && (kBinding.m_uiCapabilityBits & NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT)) {
        kCache.SetSamplerState(m_uiStage, gfx::kSampAddressU, kStageAddressClamp);
        kCache.SetSamplerState(m_uiStage, gfx::kSampAddressV, kStageAddressClamp);
        // Two loops, because the device numbers of the two wrap groups are not contiguous.
        for (std::uint32_t uiState = gfx::kRsWrap0; uiState <= gfx::kRsWrap7; ++uiState) kCache.SetRenderState(uiState, 0);
        for (std::uint32_t uiState = gfx::kRsWrap8; uiState <= gfx::kRsWrap15; ++uiState) kCache.SetRenderState(uiState, 0);
    }
    // Zero flags stop a transform left on this stage by earlier drawing from altering the
    // coordinates.
    if (!m_bTransformEnabled) {
        kCache.SetTextureStageState(m_uiStage, gfx::kTssTextureTransformFlags, 0);
        return;
    }
    SendTextureTransform(kBinding);
}

[[gnu::always_inline]] inline gfx::GfxBaseTexture* NiD3DTextureStage::ApplyAfterStates(
    NiD3DStateCache& kCache, const NiD3DModuleBinding& kBinding, bool& rbMipmapped, bool& rbNonPow2) {
    ApplyCoordinates(kCache);
    gfx::GfxBaseTexture* pkD3DTexture = PrepareDeviceTexture(kBinding, rbMipmapped, rbNonPow2);
    kCache.SetTexture(m_uiStage, pkD3DTexture);
    // With no device texture the stage is unbound and its sampler, wrap and transform states stay
    // as they were.
    if (pkD3DTexture) ApplyTextureStates(kCache, kBinding, rbMipmapped, rbNonPow2);
    return pkD3DTexture;
}

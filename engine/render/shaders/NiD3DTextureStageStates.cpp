/*
 * Hands out pooled sets of recorded states and sends them to the state cache. Apply first asks the
 * cache whether this set, at this revision, is the one last applied to the stage; if not, it sends
 * the recorded states and notes the set for next time. That shortcut depends on each change to a
 * set taking a new revision. Release empties a set before pooling it, so the next taker starts
 * with nothing recorded.
 */
#include "engine/render/shaders/NiD3DTextureStageStates.h"

#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"

#include <bit>

namespace {

NiD3DObjectPool<NiD3DTextureStageStates>* s_pkPool = nullptr;

// Sampler states the state cache holds (the set records one more).
constexpr std::uint32_t kCachedSamplerStates = NiD3DStateCache::kSamplerStates;

}  // namespace

void NiD3DTextureStageStates::CreatePool() { NiD3DCreatePool(s_pkPool, kBlockSize); }

void NiD3DTextureStageStates::DestroyPool() { NiD3DDestroyPool(s_pkPool); }

NiD3DObjectPool<NiD3DTextureStageStates>* NiD3DTextureStageStates::GetPool() { return s_pkPool; }

NiD3DTextureStageStates* NiD3DTextureStageStates::Create() {
    CreatePool();
    NiD3DTextureStageStates* pkStates = s_pkPool->Take();
    pkStates->m_bPooled = true;
    return pkStates;
}

NiD3DModuleBinding& NiD3DTextureStageStates::GetBinding() {
    static NiD3DModuleBinding s_kBinding;
    return s_kBinding;
}

void NiD3DTextureStageStates::SetRenderer(NiDX9Renderer* pkRenderer) { GetBinding().Bind(pkRenderer); }

std::uint32_t NiD3DTextureStageStates::GetStageUnsavedCount() const {
    // A state has a bit in at most one of the two masks, so the saved and unsaved counts add up to
    // the states recorded.
    return static_cast<std::uint32_t>(std::popcount(m_kStage.m_uiUnsaved));
}
std::uint32_t NiD3DTextureStageStates::GetStageSavedCount() const {
    return static_cast<std::uint32_t>(std::popcount(m_kStage.m_uiSaved));
}
std::uint32_t NiD3DTextureStageStates::GetSamplerUnsavedCount() const {
    return static_cast<std::uint32_t>(std::popcount(m_kSampler.m_uiUnsaved));
}
std::uint32_t NiD3DTextureStageStates::GetSamplerSavedCount() const {
    return static_cast<std::uint32_t>(std::popcount(m_kSampler.m_uiSaved));
}

void NiD3DTextureStageStates::Apply(std::uint32_t uiStage) const {
    NiD3DStateCache* pkCache = GetBinding().m_pkStateCache;
    if (!pkCache || uiStage >= NiDX9Renderer::GetStageLimits().m_uiMaxTextureBlendStages) return;
    // The address alone would not do, because a pooled set can return with other contents; the
    // revision tells them apart.
    if (pkCache->IsAppliedSet(uiStage, this, m_uiRevision)) return;
    // Only the recorded states are visited, lowest state number first.
    for (std::uint64_t uiMask = m_kStage.m_uiUnsaved | m_kStage.m_uiSaved; uiMask; uiMask &= uiMask - 1) {
        // The loop clears the lowest set bit each time: mask 10100 in binary visits state 2, then
        // state 4.
        const auto uiState = static_cast<std::uint32_t>(std::countr_zero(uiMask));
        pkCache->SetTextureStageState(uiStage, uiState, m_kStage.m_auiValue[uiState]);
    }
    for (std::uint32_t uiMask = m_kSampler.m_uiUnsaved | m_kSampler.m_uiSaved; uiMask; uiMask &= uiMask - 1) {
        const auto uiState = static_cast<std::uint32_t>(std::countr_zero(uiMask));
        // Index 0 of the set is device sampler state 1, hence the added one.
        pkCache->SetSamplerState(uiStage, uiState + 1, m_kSampler.m_auiValue[uiState]);
    }
    // The last sampler state is beyond the cache's and is refused at every apply.
    if (((m_kSampler.m_uiUnsaved | m_kSampler.m_uiSaved) >> kCachedSamplerStates) == 0) {
        // A set that records that last state is not noted, so it is sent again at each apply.
        pkCache->NoteAppliedSet(uiStage, this, m_uiRevision);
    }
}

void NiD3DTextureStageStates::Release() {
    ClearStageStates();
    ClearSamplerStates();
    if (!m_bPooled) {
        delete this;
        return;
    }
    if (s_pkPool) s_pkPool->Give(this);
}

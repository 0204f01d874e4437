#include "engine/render/shaders/NiD3DTextureStageStates.h"

#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"

#include <bit>

namespace {

NiD3DObjectPool<NiD3DTextureStageStates>* s_pkPool = nullptr;

}  // namespace

template <std::uint32_t N, class Mask>
void NiD3DTextureStageStates::Table<N, Mask>::Set(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    if (uiState >= N) return;
    const Mask uiBit = Mask(1) << uiState;
    m_auiValue[uiState] = uiValue;
    if (bSave) {
        m_uiUnsaved &= ~uiBit;
        m_uiSaved |= uiBit;
    } else {
        m_uiSaved &= ~uiBit;
        m_uiUnsaved |= uiBit;
    }
}

template <std::uint32_t N, class Mask>
bool NiD3DTextureStageStates::Table<N, Mask>::Get(std::uint32_t uiState, std::uint32_t& ruiValue,
                                                  bool& rbSaved) const {
    if (uiState >= N) return false;
    const Mask uiBit = Mask(1) << uiState;
    if (!((m_uiUnsaved | m_uiSaved) & uiBit)) return false;
    ruiValue = m_auiValue[uiState];
    rbSaved = (m_uiSaved & uiBit) != 0;
    return true;
}

template <std::uint32_t N, class Mask>
void NiD3DTextureStageStates::Table<N, Mask>::Remove(std::uint32_t uiState) {
    if (uiState >= N) return;
    const Mask uiBit = Mask(1) << uiState;
    m_uiUnsaved &= ~uiBit;
    m_uiSaved &= ~uiBit;
}

void NiD3DTextureStageStates::CreatePool() {
    if (!s_pkPool) s_pkPool = new NiD3DObjectPool<NiD3DTextureStageStates>(kBlockSize);
}

void NiD3DTextureStageStates::DestroyPool() {
    if (!s_pkPool || s_pkPool->GetTakenCount() != 0) return;
    delete s_pkPool;
    s_pkPool = nullptr;
}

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

void NiD3DTextureStageStates::SetStageState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    m_kStage.Set(uiState, uiValue, bSave);
}
bool NiD3DTextureStageStates::GetStageState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const {
    return m_kStage.Get(uiState, ruiValue, rbSaved);
}
void NiD3DTextureStageStates::SetSamplerState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    m_kSampler.Set(uiState, uiValue, bSave);
}
bool NiD3DTextureStageStates::GetSamplerState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const {
    return m_kSampler.Get(uiState, ruiValue, rbSaved);
}
void NiD3DTextureStageStates::RemoveStageState(std::uint32_t uiState) { m_kStage.Remove(uiState); }
void NiD3DTextureStageStates::RemoveSamplerState(std::uint32_t uiState) { m_kSampler.Remove(uiState); }
void NiD3DTextureStageStates::ClearStageStates() { m_kStage.Clear(); }
void NiD3DTextureStageStates::ClearSamplerStates() { m_kSampler.Clear(); }

std::uint32_t NiD3DTextureStageStates::GetStageUnsavedCount() const {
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
    // Only the recorded states are visited, lowest state number first.
    for (std::uint64_t uiMask = m_kStage.m_uiUnsaved | m_kStage.m_uiSaved; uiMask; uiMask &= uiMask - 1) {
        const auto uiState = static_cast<std::uint32_t>(std::countr_zero(uiMask));
        pkCache->SetTextureStageState(uiStage, uiState, m_kStage.m_auiValue[uiState]);
    }
    for (std::uint32_t uiMask = m_kSampler.m_uiUnsaved | m_kSampler.m_uiSaved; uiMask; uiMask &= uiMask - 1) {
        const auto uiState = static_cast<std::uint32_t>(std::countr_zero(uiMask));
        pkCache->SetSamplerState(uiStage, uiState + 1, m_kSampler.m_auiValue[uiState]);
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

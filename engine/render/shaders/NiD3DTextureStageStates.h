#pragma once
// The texture-stage states (33, by their device numbers) and sampler states (14, by their
// device numbers minus one) one texture stage records, each either unsaved or saved.
// Applying sends every recorded state to the state cache for the stage, in state order,
// without saving. Sets come from a pool made with the renderer library.

#include "engine/render/shaders/NiD3DObjectPool.h"

#include <cstdint>

class NiDX9Renderer;
struct NiD3DModuleBinding;

class NiD3DTextureStageStates {
public:
    static constexpr std::uint32_t kStageStates = 33;
    static constexpr std::uint32_t kSamplerStates = 14;
    static constexpr std::uint32_t kBlockSize = 8;

    static void CreatePool();
    // Frees the pool unless some of its sets are still taken.
    static void DestroyPool();
    static NiD3DObjectPool<NiD3DTextureStageStates>* GetPool();
    // A pooled set (the pool is made when missing).
    static NiD3DTextureStageStates* Create();

    // The state cache the sets apply to.
    static void SetRenderer(NiDX9Renderer* pkRenderer);
    static NiD3DModuleBinding& GetBinding();

    NiD3DTextureStageStates() = default;
    NiD3DTextureStageStates(const NiD3DTextureStageStates&) = delete;
    NiD3DTextureStageStates& operator=(const NiD3DTextureStageStates&) = delete;

    // A state beyond the table is ignored. A state moved between unsaved and saved counts once.
    // Inline: the default shader records a stage's states at every draw.
    void SetStageState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
        m_uiRevision = ++s_uiLastRevision;
        m_kStage.Set(uiState, uiValue, bSave);
    }
    // An unsaved entry first; false for a state without one.
    bool GetStageState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const {
        return m_kStage.Get(uiState, ruiValue, rbSaved);
    }
    // `uiState` is the device number minus one (0 is address U).
    void SetSamplerState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
        m_uiRevision = ++s_uiLastRevision;
        m_kSampler.Set(uiState, uiValue, bSave);
    }
    bool GetSamplerState(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const {
        return m_kSampler.Get(uiState, ruiValue, rbSaved);
    }
    void RemoveStageState(std::uint32_t uiState) {
        m_uiRevision = ++s_uiLastRevision;
        m_kStage.Remove(uiState);
    }
    void RemoveSamplerState(std::uint32_t uiState) {
        m_uiRevision = ++s_uiLastRevision;
        m_kSampler.Remove(uiState);
    }
    void ClearStageStates() {
        m_uiRevision = ++s_uiLastRevision;
        m_kStage.Clear();
    }
    void ClearSamplerStates() {
        m_uiRevision = ++s_uiLastRevision;
        m_kSampler.Clear();
    }
    // Taken from one process-wide count at every change of the recorded states, so that the
    // state cache can tell the set it applied last from the same set changed since, or from
    // another set made where it was.
    std::uint64_t GetRevision() const { return m_uiRevision; }
    // The count's last value: while it stands, no set has changed.
    static std::uint64_t GetLastRevision() { return s_uiLastRevision; }

    // Nothing for a stage at or beyond the device's blend-stage maximum. Applying the set the
    // cache knows it applied last, unchanged on both sides, sends nothing and costs a compare.
    void Apply(std::uint32_t uiStage) const;

    // Clears everything and goes back to its pool (deleted when it came from elsewhere).
    void Release();

    std::uint32_t GetStageUnsavedCount() const;
    std::uint32_t GetStageSavedCount() const;
    std::uint32_t GetSamplerUnsavedCount() const;
    std::uint32_t GetSamplerSavedCount() const;
    bool IsPooled() const { return m_bPooled; }

private:
    // One value per state and a bit per state for each kind; a state has at most one bit.
    template <std::uint32_t N, class Mask>
    struct Table {
        std::uint32_t m_auiValue[N] = {};
        Mask m_uiUnsaved = 0;
        Mask m_uiSaved = 0;
        void Set(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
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
        bool Get(std::uint32_t uiState, std::uint32_t& ruiValue, bool& rbSaved) const {
            if (uiState >= N) return false;
            const Mask uiBit = Mask(1) << uiState;
            if (!((m_uiUnsaved | m_uiSaved) & uiBit)) return false;
            ruiValue = m_auiValue[uiState];
            rbSaved = (m_uiSaved & uiBit) != 0;
            return true;
        }
        void Remove(std::uint32_t uiState) {
            if (uiState >= N) return;
            const Mask uiBit = Mask(1) << uiState;
            m_uiUnsaved &= ~uiBit;
            m_uiSaved &= ~uiBit;
        }
        void Clear() {
            m_uiUnsaved = 0;
            m_uiSaved = 0;
        }
    };

    Table<kStageStates, std::uint64_t> m_kStage;
    Table<kSamplerStates, std::uint32_t> m_kSampler;
    static inline std::uint64_t s_uiLastRevision = 0;
    std::uint64_t m_uiRevision = 0;
    bool m_bPooled = false;
};

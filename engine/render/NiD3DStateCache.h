#pragma once
// The renderer's state cache: the base's states plus sampler states, the vertex format and
// declaration, software vertex processing on mixed devices, the capabilities read from the
// device and the shader constants.

#include "engine/render/NiD3DConstantCache.h"
#include "engine/render/NiD3DStateCacheBase.h"

#include <array>
#include <cstdint>

namespace gfx {
struct GfxCaps;
}

class NiD3DStateCache final : public NiD3DStateCacheBase {
public:
    static constexpr std::uint32_t kSamplerStates = 13;
    // Position only: what a cleared vertex format falls back to.
    static constexpr std::uint32_t kFvfPositionOnly = 2;

    // The renderer's cache: reads the caps, writes `bZEnable` into the depth-test default and
    // tells software vertex processing from the behaviour flags the device was made with.
    static NiD3DStateCache* Create(gfx::GfxDevice* pkDevice, const gfx::GfxCaps& kCaps, std::uint32_t uiBehaviorFlags,
                                   bool bZEnable);
    bool GetZEnableSupported() const { return m_bZEnable; }
    // The shader constants the programs write; made by Create, null otherwise.
    NiD3DConstantCache* GetConstantCache() const { return m_spConstants; }
    // Sends the constants written since the last commit.
    void CommitShaderConstants() {
        if (m_spConstants) m_spConstants->Commit(m_bSoftwareVertexProcessing);
    }

    NiD3DStateCache(gfx::GfxDevice* pkDevice, bool bMixedVertexProcessing);

    // Sampler states by their device numbers (1..13).
    [[gnu::always_inline]] void SetSamplerState(std::uint32_t uiSampler, std::uint32_t uiState, std::uint32_t uiValue, bool bSave = false) {
        if (uiSampler >= kStages || uiState - 1 >= kSamplerStates) [[unlikely]] {
            RefuseState("NiD3DStateCache> Sampler state outside the cached range ignored\n");
            return;
        }
        Entry& kEntry = m_aakSamplerStates[uiSampler][uiState - 1];
        if (bSave) kEntry.m_uiSaved = kEntry.m_uiCurrent;
        if (kEntry.m_uiCurrent == uiValue) return;
        kEntry.m_uiCurrent = uiValue;
        ++m_uiDeviceEpoch;
        m_akAppliedSets[uiSampler].m_pvSet = nullptr;
        m_pkDevice->SetSamplerState(uiSampler, uiState, uiValue);
    }
    std::uint32_t GetSamplerState(std::uint32_t uiSampler, std::uint32_t uiState) const;
    void RestoreSamplerState(std::uint32_t uiSampler, std::uint32_t uiState);
    // Each stage's states, then its sampler's; the samplers past the count are forgotten with their stages.
    void InitTextureStageStates(std::uint32_t uiStageCount) override;
    void SaveTextureStageStates() override;
    void RestoreAllTextureStageStates() override;

    // The shaders, then the vertex format or declaration, whichever was in use when saved.
    void InitShaderStates() override;
    void SaveShaderStates() override;
    void RestoreShaderStates() override;
    // Inline, as the processing mode's check below: every draw sets them.
    void SetFVF(std::uint32_t uiFVF, bool bSave = false) {
        if (uiFVF == 0) return;
        if (bSave) SaveVertexInput();
        if (!m_bDeclarationInUse && m_uiFVF == uiFVF) return;
        m_bDeclarationInUse = false;
        ++m_uiDeviceEpoch;
        m_uiFVF = uiFVF;
        m_pkDevice->SetFvf(uiFVF);
    }
    std::uint32_t GetFVF() const { return m_bDeclarationInUse ? 0 : m_uiFVF; }
    void RestoreFVF();
    void ClearFVF(std::uint32_t uiFVF);
    void SetVertexDeclaration(gfx::GfxVertexDeclaration* pkDeclaration, bool bSave = false);
    gfx::GfxVertexDeclaration* GetVertexDeclaration() const {
        return m_bDeclarationInUse ? m_pkDeclaration : nullptr;
    }
    void RestoreVertexDeclaration();
    void ClearVertexDeclaration(gfx::GfxVertexDeclaration* pkDeclaration);

    // Switches only on a mixed-vertex-processing device and only on change; the vertex
    // shader bound under the other mode is dropped.
    void SetSoftwareVertexProcessing(bool bSoftware) {
        if (!m_bMixedVertexProcessing || m_bSoftwareVertexProcessing == bSoftware) return;
        SwitchVertexProcessing(bSoftware);
    }
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }

    // The base's defaults with multisampling left alone; the cached fog colour becomes the
    // engine's default fog colour.
    void InitDeviceDefaults(std::uint32_t uiStageCount) override;

    // Capability flags from the device's caps; software vertex processing starts on only
    // for a software (not mixed) device.
    void ReadCaps(const gfx::GfxCaps& kCaps, bool bSoftwareVertexProcessing);
    bool GetBorderAddressingSupported() const { return m_bBorderAddressing; }
    // Bit i set when the device can use blend-table entry i as source (destination) factor.
    std::uint32_t GetSourceBlendMask() const { return m_uiSourceBlendMask; }
    std::uint32_t GetDestinationBlendMask() const { return m_uiDestinationBlendMask; }

private:
    void SwitchVertexProcessing(bool bSoftware);
    // The format code, the declaration and which of the two the device uses: one input.
    void SaveVertexInput() {
        m_uiSavedFVF = m_uiFVF;
        m_pkSavedDeclaration = m_pkDeclaration;
        m_bSavedDeclarationInUse = m_bDeclarationInUse;
    }
    const Entry* SamplerEntry(std::uint32_t uiSampler, std::uint32_t uiState) const;
    void InitSamplerStates(std::uint32_t uiSampler);

    bool m_bMixedVertexProcessing;
    bool m_bSoftwareVertexProcessing = false;

    std::array<std::array<Entry, kSamplerStates>, kStages> m_aakSamplerStates{};

    std::uint32_t m_uiFVF = 0;
    std::uint32_t m_uiSavedFVF = 0;
    gfx::GfxVertexDeclaration* m_pkDeclaration = nullptr;
    gfx::GfxVertexDeclaration* m_pkSavedDeclaration = nullptr;
    bool m_bDeclarationInUse = false;
    bool m_bSavedDeclarationInUse = false;

    bool m_bZEnable = false;
    bool m_bBorderAddressing = false;
    std::uint32_t m_uiSourceBlendMask = 0;
    std::uint32_t m_uiDestinationBlendMask = 0;
    NiPointer<NiD3DConstantCache> m_spConstants;
};

#pragma once
// Shadows the device's render, stage and sampler states, bound textures, shaders and vertex
// format, so that a change reaches the device only when it differs from what the device holds.
// Each state also keeps a saved value, so a shader pass can change a state and later put it
// back. Values start unknown (0x7FFFFFFF) so the first set of any state always reaches the
// device, even at the device's default.

#include "engine/core/object/NiRefObject.h"
#include "platform/gfx/GfxDevice.h"

#include <array>
#include <cstdint>

class NiXform;

class NiD3DStateCache : public NiRefObject {
public:
    static constexpr std::uint32_t kRenderStates = 256;
    static constexpr std::uint32_t kStages = 16;
    static constexpr std::uint32_t kStageStates = 33;
    static constexpr std::uint32_t kSamplerStates = 13;
    static constexpr std::uint32_t kUnknown = 0x7FFFFFFF;
    // Position only: what a cleared vertex format falls back to.
    static constexpr std::uint32_t kFvfPositionOnly = 2;
    static constexpr float kMinFogLimit = 0.00001f;

    // The device must outlive nothing: the cache keeps its own reference.
    NiD3DStateCache(gfx::GfxDevice* pkDevice, bool bMixedVertexProcessing);
    ~NiD3DStateCache() override;
    NiD3DStateCache(const NiD3DStateCache&) = delete;
    NiD3DStateCache& operator=(const NiD3DStateCache&) = delete;

    // Render states. A set with bSave keeps the value current before it as the saved one.
    void SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave = false);
    std::uint32_t GetRenderState(std::uint32_t uiState) const;
    void SaveRenderStates();
    void RestoreRenderState(std::uint32_t uiState);
    void RestoreAllRenderStates();

    // Texture-stage and sampler states; sampler states use their device numbers (1..13).
    void SetTextureStageState(std::uint32_t uiStage, std::uint32_t uiState, std::uint32_t uiValue, bool bSave = false);
    std::uint32_t GetTextureStageState(std::uint32_t uiStage, std::uint32_t uiState) const;
    void RestoreTextureStageState(std::uint32_t uiStage, std::uint32_t uiState);
    void SetSamplerState(std::uint32_t uiSampler, std::uint32_t uiState, std::uint32_t uiValue, bool bSave = false);
    std::uint32_t GetSamplerState(std::uint32_t uiSampler, std::uint32_t uiState) const;
    void RestoreSamplerState(std::uint32_t uiSampler, std::uint32_t uiState);
    void SaveTextureStageStates();
    void RestoreAllTextureStageStates();

    // Bound textures; binds and clears are counted for the render statistics.
    void ClearTextureBindings();
    void SetTexture(std::uint32_t uiStage, gfx::GfxBaseTexture* pkTexture);
    gfx::GfxBaseTexture* GetTexture(std::uint32_t uiStage) const;
    // Unbinds `pkTexture` from every stage holding it (its device object is going away).
    void RemoveTexture(gfx::GfxBaseTexture* pkTexture);

    // Shaders and vertex format.
    void InitShaderStates();
    void SaveShaderStates();
    void RestoreShaderStates();
    void SetPixelShader(gfx::GfxPixelProgram* pkShader, bool bSave = false);
    gfx::GfxPixelProgram* GetPixelShader() const { return m_pkPixelShader; }
    void RestorePixelShader();
    void ClearPixelShader(gfx::GfxPixelProgram* pkShader);
    void SetVertexShader(gfx::GfxVertexProgram* pkShader, bool bSave = false);
    gfx::GfxVertexProgram* GetVertexShader() const { return m_pkVertexShader; }
    void RestoreVertexShader();
    void ClearVertexShader(gfx::GfxVertexProgram* pkShader);
    void SetFVF(std::uint32_t uiFVF, bool bSave = false);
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
    void SetSoftwareVertexProcessing(bool bSoftware);
    bool GetSoftwareVertexProcessing() const { return m_bSoftwareVertexProcessing; }

    // Vertex blending (0..3 weights).
    void SetVertexBlend(std::uint32_t uiWeights);
    // Normals are renormalised unless the scale is near 1 and neither flag forces it.
    void UpdateNormalization(const NiXform& kTransform);
    void SetNormalizeFlag(bool bNormalize) { m_bNormalize = bNormalize; }
    bool GetNormalizeFlag() const { return m_bNormalize; }
    void SetSkinningScaleFlag(bool bSkinningScale) { m_bSkinningScale = bSkinningScale; }
    bool GetSkinningScaleFlag() const { return m_bSkinningScale; }

    // Fog range and cull mirroring.
    float GetFogLimit() const { return m_fFogLimit; }
    void SetFogLimit(float fLimit);
    float GetFogBeyondFar() const { return m_fFogBeyondFar; }
    void SetCameraNearAndFar(float fNear, float fFar);
    bool GetLeftRightSwap() const { return m_bLeftRightSwap; }
    void SetLeftRightSwap(bool bSwap) { m_bLeftRightSwap = bSwap; }

    // Engine value -> device value tables; out-of-range engine values answer 0.
    static std::uint32_t BlendFactor(std::uint32_t uiEngine);
    static std::uint32_t TestFunction(std::uint32_t uiEngine);
    static std::uint32_t StencilFunction(std::uint32_t uiEngine);
    static std::uint32_t StencilAction(std::uint32_t uiEngine);
    static std::uint32_t VertexBlend(std::uint32_t uiEngine);
    // Cull mode for a stencil draw mode (0..3) with or without the left-right swap.
    static std::uint32_t CullMode(std::uint32_t uiDrawMode, bool bSwap);

private:
    struct Entry {
        std::uint32_t m_uiCurrent = kUnknown;
        std::uint32_t m_uiSaved = kUnknown;
    };
    static bool SetEntry(Entry& kEntry, std::uint32_t uiValue, bool bSave);
    Entry* RenderEntry(std::uint32_t uiState);
    Entry* StageEntry(std::uint32_t uiStage, std::uint32_t uiState);
    Entry* SamplerEntry(std::uint32_t uiSampler, std::uint32_t uiState);
    const Entry* RenderEntry(std::uint32_t uiState) const;
    const Entry* StageEntry(std::uint32_t uiStage, std::uint32_t uiState) const;
    const Entry* SamplerEntry(std::uint32_t uiSampler, std::uint32_t uiState) const;

    gfx::GfxDevice* m_pkDevice;
    bool m_bMixedVertexProcessing;

    std::array<Entry, kRenderStates> m_akRenderStates{};
    std::array<std::array<Entry, kStageStates>, kStages> m_aakStageStates{};
    std::array<std::array<Entry, kSamplerStates>, kStages> m_aakSamplerStates{};
    std::array<gfx::GfxBaseTexture*, kStages> m_apkTextures{};

    gfx::GfxPixelProgram* m_pkPixelShader = nullptr;
    gfx::GfxPixelProgram* m_pkSavedPixelShader = nullptr;
    gfx::GfxVertexProgram* m_pkVertexShader = nullptr;
    gfx::GfxVertexProgram* m_pkSavedVertexShader = nullptr;
    std::uint32_t m_uiFVF = 0;
    std::uint32_t m_uiSavedFVF = 0;
    gfx::GfxVertexDeclaration* m_pkDeclaration = nullptr;
    gfx::GfxVertexDeclaration* m_pkSavedDeclaration = nullptr;
    bool m_bDeclarationInUse = false;

    bool m_bSoftwareVertexProcessing = false;
    bool m_bNormalize = false;
    bool m_bSkinningScale = false;
    bool m_bLeftRightSwap = false;

    float m_fFogLimit = 1.0f;
    float m_fFogBeyondFar = 0.0f;
    float m_fCameraNear = 0.0f;
    float m_fCameraFar = 0.0f;
    float m_fCameraDepth = 0.0f;
};

#pragma once
// Shadows the device's render, stage and sampler states, bound textures, shaders and vertex
// format, so that a change reaches the device only when it differs from what the device holds.
// Each state also keeps a saved value, so a shader pass can change a state and later put it
// back. Values start unknown (0x7FFFFFFF) so the first set of any state always reaches the
// device, even at the device's default.

#include "engine/core/math/NiRgb.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/render/NiD3DConstantCache.h"
#include "platform/gfx/GfxDevice.h"

#include <array>
#include <memory>
#include <unordered_map>
#include <cstdint>

class NiDitherProperty;
class NiFogProperty;
class NiMaterialProperty;
class NiActiveProperties;
class NiShadeProperty;
class NiSpecularProperty;
class NiStencilProperty;
class NiWireframeProperty;
class NiXform;
class NiZBufferProperty;
namespace gfx {
struct GfxCaps;
}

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

    // The device must outlive nothing: the cache keeps its own reference.
    NiD3DStateCache(gfx::GfxDevice* pkDevice, bool bMixedVertexProcessing);
    ~NiD3DStateCache() override;
    NiD3DStateCache(const NiD3DStateCache&) = delete;
    NiD3DStateCache& operator=(const NiD3DStateCache&) = delete;

    // Render states. A set with bSave keeps the value current before it as the saved one.
    // Inline: every property application of every draw comes through here.
    void SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave = false) {
        if (uiState >= kRenderStates) [[unlikely]] {
            RefuseRenderState();
            return;
        }
        Entry& kEntry = m_akRenderStates[uiState];
        if (bSave) kEntry.m_uiSaved = kEntry.m_uiCurrent;
        if (kEntry.m_uiCurrent == uiValue) return;
        kEntry.m_uiCurrent = uiValue;
        m_pkDevice->SetRenderState(uiState, uiValue);
    }
    std::uint32_t GetRenderState(std::uint32_t uiState) const;
    // Every render state the device knows gets its default, current and saved, and is sent.
    void InitRenderStates();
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
    // The stage and sampler defaults on the first `uiStageCount` stages (the device's count).
    void InitTextureStageStates(std::uint32_t uiStageCount);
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

    // The states the renderer starts from, after creation and after every device reset.
    void InitDeviceDefaults(std::uint32_t uiStageCount);

    // Capability flags from the device's caps; software vertex processing starts on only
    // for a software (not mixed) device.
    void ReadCaps(const gfx::GfxCaps& kCaps, bool bSoftwareVertexProcessing);
    bool GetTableFogSupported() const { return m_bTableFog; }
    bool GetBorderAddressingSupported() const { return m_bBorderAddressing; }
    // Bit i set when the device can use blend-table entry i as source (destination) factor.
    std::uint32_t GetSourceBlendMask() const { return m_uiSourceBlendMask; }
    std::uint32_t GetDestinationBlendMask() const { return m_uiDestinationBlendMask; }

    // Engine properties turned into device states.
    void ApplyAlphaProperty(const NiAlphaProperty& kAlpha);
    void ApplyDitherProperty(const NiDitherProperty& kDither);
    void ApplyFogProperty(const NiFogProperty& kFog);
    void ApplyShadeProperty(const NiShadeProperty& kShade);
    void ApplySpecularProperty(const NiSpecularProperty& kSpecular);
    // Cull mode follows the draw mode (mirrored by the left-right swap) even with stencil off.
    void ApplyStencilProperty(const NiStencilProperty& kStencil);
    void ApplyWireframeProperty(const NiWireframeProperty& kWireframe);
    void ApplyZBufferProperty(const NiZBufferProperty& kZBuffer);
    // Blending off, source alpha over inverse source alpha, alpha test off.
    void ApplyDefaultAlpha();
    // Makes the material current, refreshing its device material when its revision moved,
    // and sends it when it changed.
    void ApplyMaterialProperty(NiMaterialProperty& kMaterial);
    // Wireframe, shade, alpha, z-buffer, dither, specular, stencil, material, fog; absent
    // properties are skipped.
    void ApplyPropertyState(const NiActiveProperties& kState);
    // Frees the material's device material (the material is going away).
    void DropMaterialData(NiMaterialProperty* pkMaterial);
    // Forgets the current material; the next apply sends one.
    void ResetMaterialCache();
    std::uint32_t GetPackedFogColor() const { return m_uiFogColor; }

    // The module-wide render-state defaults; the creator writes its z-enable choice into them.
    static void SetDefaultZEnable(std::uint32_t uiZEnable);
    static std::uint32_t GetRenderStateDefault(std::uint32_t uiState);
    static std::uint32_t GetRenderStateDefaultCount();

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
    static void RefuseRenderState();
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
    NiRgb m_kFogColor;
    std::uint32_t m_uiFogColor = 0xFF000000;

    bool m_bTableFog = false;
    bool m_bZEnable = false;
    bool m_bBorderAddressing = false;
    std::uint32_t m_uiSourceBlendMask = 0;
    std::uint32_t m_uiDestinationBlendMask = 0;
    NiPointer<NiAlphaProperty> m_spDefaultAlpha;
    NiPointer<NiD3DConstantCache> m_spConstants;

    // A device material stamped with the revision of the material it was made from.
    struct CachedMaterial {
        gfx::GfxMaterial m_kMaterial;
        std::uint32_t m_uiRevision = 0;
        const NiD3DStateCache* m_pkOwner = nullptr;
    };
    // The material's entry, made on first use; its renderer-data slot is the fast way there.
    CachedMaterial* FindCachedMaterial(NiMaterialProperty& kMaterial);
    [[gnu::noinline]] CachedMaterial* MakeCachedMaterial(NiMaterialProperty& kMaterial);
    // Owned here; the material's renderer-data slot points at its entry.
    std::unordered_map<NiMaterialProperty*, std::unique_ptr<CachedMaterial>> m_kMaterials;
    CachedMaterial* m_pkCurrentMaterial = nullptr;
    bool m_bMaterialChanged = true;
};

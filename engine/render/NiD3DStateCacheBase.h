#pragma once
// Shadows the device's render and texture-stage states, bound textures, shaders and material,
// so that a change reaches the device only when it differs from what the device holds. Each
// state also keeps a saved value, so a shader pass can change a state and later put it back.
// Values start unknown (0x7FFFFFFF) so the first set of any state always reaches the device,
// even at the device's default. Turns the engine's rendering properties into device states.
// NiD3DStateCache adds what depends on the device's vertex processing and caps.

#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxDevice.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

class NiActiveProperties;
class NiDitherProperty;
class NiFogProperty;
class NiMaterialProperty;
class NiShadeProperty;
class NiSpecularProperty;
class NiStencilProperty;
class NiWireframeProperty;
class NiZBufferProperty;

class NiD3DStateCacheBase : public NiRefObject {
public:
    static constexpr std::uint32_t kRenderStates = 256;
    static constexpr std::uint32_t kStages = 16;
    static constexpr std::uint32_t kStageStates = 33;
    static constexpr std::uint32_t kUnknown = 0x7FFFFFFF;
    static constexpr float kMinFogLimit = 0.00001f;

    // The cache keeps its own reference to the device.
    explicit NiD3DStateCacheBase(gfx::GfxDevice* pkDevice);
    ~NiD3DStateCacheBase() override;
    NiD3DStateCacheBase(const NiD3DStateCacheBase&) = delete;
    NiD3DStateCacheBase& operator=(const NiD3DStateCacheBase&) = delete;

    // Render states. A set with bSave keeps the value current before it as the saved one.
    // Inline: every property application of every draw comes through here.
    [[gnu::always_inline]] void SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave = false) {
        if (uiState >= kRenderStates) [[unlikely]] {
            RefuseState("NiD3DStateCache> Render state outside the cached range ignored\n");
            return;
        }
        Entry& kEntry = m_akRenderStates[uiState];
        if (bSave) kEntry.m_uiSaved = kEntry.m_uiCurrent;
        if (kEntry.m_uiCurrent == uiValue) return;
        kEntry.m_uiCurrent = uiValue;
        MoveStateEpoch();
        m_pkDevice->SetRenderState(uiState, uiValue);
    }
    // Inline: every draw of the default shader reads LIGHTING.
    std::uint32_t GetRenderState(std::uint32_t uiState) const {
        if (uiState >= kRenderStates) [[unlikely]] {
            RefuseState("NiD3DStateCache> Render state outside the cached range ignored\n");
            return kUnknown;
        }
        return m_akRenderStates[uiState].m_uiCurrent;
    }
    // Every render state the device knows gets its default, current and saved, and is sent.
    void InitRenderStates();
    void SaveRenderStates();
    void RestoreRenderState(std::uint32_t uiState);
    void RestoreAllRenderStates();

    // Texture-stage states. Inline like render states: every pass of every draw sets them.
    [[gnu::always_inline]] void SetTextureStageState(std::uint32_t uiStage, std::uint32_t uiState, std::uint32_t uiValue, bool bSave = false) {
        if (uiStage >= kStages || uiState >= kStageStates) [[unlikely]] {
            RefuseState("NiD3DStateCache> Texture stage state outside the cached range ignored\n");
            return;
        }
        Entry& kEntry = m_aakStageStates[uiStage][uiState];
        if (bSave) kEntry.m_uiSaved = kEntry.m_uiCurrent;
        if (kEntry.m_uiCurrent == uiValue) return;
        kEntry.m_uiCurrent = uiValue;
        ++m_uiDeviceEpoch;
        if (uiStage >= m_uiOffFrom) m_uiOffFrom = kNoneOff;
        m_akAppliedSets[uiStage].m_pvSet = nullptr;
        m_pkDevice->SetTextureStageState(uiStage, uiState, uiValue);
    }
    // The stage-state set last applied to a stage in full, by its address and revision, while
    // no stage or sampler state of that stage has changed since: applying it again would
    // change nothing. Stages beyond the cached ones are never known.
    bool IsAppliedSet(std::uint32_t uiStage, const void* pvSet, std::uint64_t uiRevision) const {
        return uiStage < kStages && m_akAppliedSets[uiStage].m_pvSet == pvSet &&
               m_akAppliedSets[uiStage].m_uiRevision == uiRevision;
    }
    void NoteAppliedSet(std::uint32_t uiStage, const void* pvSet, std::uint64_t uiRevision) {
        if (uiStage < kStages) m_akAppliedSets[uiStage] = {pvSet, uiRevision};
    }
    // What a pass does to the stages it leaves unused, in this order: each stage from uiFirst
    // below uiBlendStages loses its texture and gets colour and alpha operation 1 (disable)
    // and texture-transform flags 0; each further stage below uiSamplers loses its texture.
    // The same as those sets one by one; a repeat while no set has changed those stages
    // since costs a compare.
    void DisableStages(std::uint32_t uiFirst, std::uint32_t uiBlendStages, std::uint32_t uiSamplers) {
        if (uiFirst >= m_uiOffFrom && uiBlendStages == m_uiOffBlendStages && uiSamplers == m_uiOffSamplers) return;
        SendDisableStages(uiFirst, uiBlendStages, uiSamplers);
    }
    std::uint32_t GetTextureStageState(std::uint32_t uiStage, std::uint32_t uiState) const;
    void RestoreTextureStageState(std::uint32_t uiStage, std::uint32_t uiState);
    // The stage defaults on the first `uiStageCount` stages (the device's count); the stages
    // past them are forgotten, as a device reset sets them back too.
    virtual void InitTextureStageStates(std::uint32_t uiStageCount);
    virtual void SaveTextureStageStates();
    virtual void RestoreAllTextureStageStates();

    // Bound textures; binds and clears are counted for the render statistics.
    void ClearTextureBindings();
    void SetTexture(std::uint32_t uiStage, gfx::GfxBaseTexture* pkTexture) {
        if (uiStage >= kStages) [[unlikely]] {
            RefuseState("NiD3DStateCache> Texture stage outside the cached range ignored\n");
            return;
        }
        if (m_apkTextures[uiStage] == pkTexture) return;
        SendTexture(uiStage, pkTexture);
    }
    gfx::GfxBaseTexture* GetTexture(std::uint32_t uiStage) const;
    // Unbinds `pkTexture` from every stage holding it (its device object is going away).
    void RemoveTexture(gfx::GfxBaseTexture* pkTexture);

    // Shaders: none current and none saved; save; restore the pixel, then the vertex shader.
    virtual void InitShaderStates();
    virtual void SaveShaderStates();
    virtual void RestoreShaderStates();
    // Inline, as the vertex shader and the vertex blend below: every draw sets them.
    void SetPixelShader(gfx::GfxPixelProgram* pkShader, bool bSave = false) {
        if (bSave) m_pkSavedPixelShader = m_pkPixelShader;
        if (m_pkPixelShader == pkShader) return;
        m_pkPixelShader = pkShader;
        ++m_uiDeviceEpoch;
        m_pkDevice->SetPixelShader(pkShader);
    }
    gfx::GfxPixelProgram* GetPixelShader() const { return m_pkPixelShader; }
    void RestorePixelShader();
    void ClearPixelShader(gfx::GfxPixelProgram* pkShader);
    void SetVertexShader(gfx::GfxVertexProgram* pkShader, bool bSave = false) {
        if (bSave) m_pkSavedVertexShader = m_pkVertexShader;
        if (m_pkVertexShader == pkShader) return;
        m_pkVertexShader = pkShader;
        ++m_uiDeviceEpoch;
        m_pkDevice->SetVertexShader(pkShader);
    }
    gfx::GfxVertexProgram* GetVertexShader() const { return m_pkVertexShader; }
    void RestoreVertexShader();
    void ClearVertexShader(gfx::GfxVertexProgram* pkShader);

    // Vertex blending (0..3 weights).
    void SetVertexBlend(std::uint32_t uiWeights) {
        if (uiWeights >= std::size(kVertexBlends)) [[unlikely]] {
            RefuseState("NiD3DStateCache> Vertex blend weight count outside 0..3 ignored\n");
            return;
        }
        SetRenderState(gfx::kRsVertexBlend, kVertexBlends[uiWeights]);
    }
    // Normals are renormalised unless the scale is near 1 (close enough to leave unit normals
    // unit enough) and neither flag forces it. Inline: every draw sets it.
    static constexpr float kMinUnitScale = 0.99f;
    static constexpr float kMaxUnitScale = 1.01f;
    void UpdateNormalization(const NiXform& kTransform) {
        const float fScale = kTransform.m_fScale;
        const bool bUnitScale = fScale >= kMinUnitScale && fScale <= kMaxUnitScale;
        SetRenderState(gfx::kRsNormalizeNormals, bUnitScale && !m_bNormalize && !m_bSkinningScale ? 0 : 1);
    }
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
    void SetLeftRightSwap(bool bSwap) {
        if (bSwap != m_bLeftRightSwap) MoveStateEpoch();
        m_bLeftRightSwap = bSwap;
    }

    // The states the renderer starts from, after creation and after every device reset. This
    // one also switches multisampling off and keeps the cached fog colour.
    virtual void InitDeviceDefaults(std::uint32_t uiStageCount);

    bool GetTableFogSupported() const { return m_bTableFog; }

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
    // What a draw remembers of the last application of its property state that changed
    // nothing in this cache.
    struct AppliedState {
        const NiActiveProperties* m_pkState = nullptr;
        std::uint64_t m_uiPropertyStamp = 0;
        std::uint64_t m_uiStateEpoch = 0;
    };
    // The same as ApplyPropertyState. When the last application of the same state changed
    // nothing, and since then no property, no slot and nothing the application reads here
    // has changed, applying again would change nothing either: it is skipped.
    void ApplyPropertyState(const NiActiveProperties& kState, AppliedState& kRecord) {
        if (AppliedStateHolds(&kState, kRecord)) return;
        const std::uint64_t uiStamp = NiProperty::GetChangeStamp();
        const std::uint64_t uiEpoch = m_uiStateEpoch;
        ApplyPropertyState(kState);
        if (m_uiStateEpoch == uiEpoch) kRecord = {&kState, uiStamp, uiEpoch};
    }
    // Whether applying the state now would be skipped by its record, as above.
    bool AppliedStateHolds(const NiActiveProperties* pkState, const AppliedState& kRecord) const {
        return AppliedStateHolds(pkState, kRecord, NiProperty::GetChangeStamp());
    }
    // The same with the property change stamp read by the caller.
    bool AppliedStateHolds(const NiActiveProperties* pkState, const AppliedState& kRecord,
                           std::uint64_t uiPropertyStamp) const {
        return kRecord.m_pkState == pkState && kRecord.m_uiPropertyStamp == uiPropertyStamp &&
               kRecord.m_uiStateEpoch == m_uiStateEpoch;
    }
    // Moves with every change of a render, stage or sampler state, shader, vertex format,
    // declaration, processing mode or material this cache holds, with every save of them, and
    // with every reset or forget of them (device defaults, a device reset). While it stands,
    // every such state is as it was. Bound textures are left out: a draw binds its stages'
    // textures itself each time, and the stages it leaves unused go through DisableStages,
    // which keeps its own account of them. Counts in the same range of its own as the state
    // epoch, so a value taken from one cache never matches another.
    std::uint64_t GetDeviceEpoch() const { return m_uiDeviceEpoch; }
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
    static constexpr std::uint32_t kBlendFactorCount = 11;
    static std::uint32_t BlendFactor(std::uint32_t uiEngine);
    static std::uint32_t TestFunction(std::uint32_t uiEngine);
    static std::uint32_t StencilFunction(std::uint32_t uiEngine);
    static std::uint32_t StencilAction(std::uint32_t uiEngine);
    static std::uint32_t VertexBlend(std::uint32_t uiEngine);
    // Cull mode for a stencil draw mode (0..3) with or without the left-right swap.
    static std::uint32_t CullMode(std::uint32_t uiDrawMode, bool bSwap);

protected:
    // Vertex blend by weight count.
    static constexpr std::uint32_t kVertexBlends[] = {gfx::kVbfDisable, gfx::kVbf1Weights, gfx::kVbf2Weights,
                                                      gfx::kVbf3Weights};
    struct Entry {
        std::uint32_t m_uiCurrent = kUnknown;
        std::uint32_t m_uiSaved = kUnknown;
    };
    // Unknown for an entry refused as out of range (null).
    static std::uint32_t CurrentOf(const Entry* pkEntry) { return pkEntry ? pkEntry->m_uiCurrent : kUnknown; }
    // A state number, stage or sampler outside the cached ranges is ignored with this debug line.
    static void RefuseState(const char* pcLine);

    // One stage's defaults, current, saved and sent; saving and restoring one stage.
    void InitStageStates(std::uint32_t uiStage);
    // Every state of one stage unknown, current and saved: the next set of each reaches the device.
    void ForgetStageStates(std::uint32_t uiStage);
    void SaveStageStates(std::uint32_t uiStage);
    void RestoreStageStates(std::uint32_t uiStage);
    std::uint32_t ClampStageCount(std::uint32_t uiStageCount) const {
        return uiStageCount < kStages ? uiStageCount : kStages;
    }
    // What both kinds of cache send for their device defaults, in order.
    void InitCommonDeviceDefaults(std::uint32_t uiStageCount);
    void SetCachedFogColor(const NiRgb& kColor);

    gfx::GfxDevice* m_pkDevice;

    // A change of what a property application reads or writes moves both epochs.
    void MoveStateEpoch() {
        ++m_uiStateEpoch;
        ++m_uiDeviceEpoch;
    }

    // Moves with every change of what a property application reads or writes here: the
    // render states, the fog and camera values, the cull mirroring and the current material.
    // Each cache counts in a range of its own, so a record made with one never matches another.
    std::uint64_t m_uiStateEpoch;
    // As GetDeviceEpoch says.
    std::uint64_t m_uiDeviceEpoch;

    // Capabilities; the derived cache reads them from the device's caps.
    bool m_bTableFog = false;

    // Per stage, as IsAppliedSet says; a change of any state of the stage forgets it.
    struct AppliedSet {
        const void* m_pvSet = nullptr;
        std::uint64_t m_uiRevision = 0;
    };
    std::array<AppliedSet, kStages> m_akAppliedSets{};

private:
    // Binds a texture the cache does not hold yet, counting the bind.
    void SendTexture(std::uint32_t uiStage, gfx::GfxBaseTexture* pkTexture);
    void SendDisableStages(std::uint32_t uiFirst, std::uint32_t uiBlendStages, std::uint32_t uiSamplers);
    // Stages known to be off as the last DisableStages left them: from m_uiOffFrom on, with
    // its limits, while no set has changed a stage there since. kNoneOff when unknown.
    static constexpr std::uint32_t kNoneOff = 0xFFFFFFFFu;
    std::uint32_t m_uiOffFrom = kNoneOff;
    std::uint32_t m_uiOffBlendStages = 0;
    std::uint32_t m_uiOffSamplers = 0;
    const Entry* StageEntry(std::uint32_t uiStage, std::uint32_t uiState) const;

    std::array<Entry, kRenderStates> m_akRenderStates{};
    std::array<std::array<Entry, kStageStates>, kStages> m_aakStageStates{};
    std::array<gfx::GfxBaseTexture*, kStages> m_apkTextures{};

    gfx::GfxPixelProgram* m_pkPixelShader = nullptr;
    gfx::GfxPixelProgram* m_pkSavedPixelShader = nullptr;
    gfx::GfxVertexProgram* m_pkVertexShader = nullptr;
    gfx::GfxVertexProgram* m_pkSavedVertexShader = nullptr;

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

    NiPointer<NiAlphaProperty> m_spDefaultAlpha;

    // A device material stamped with the revision of the material it was made from.
    struct CachedMaterial {
        gfx::GfxMaterial m_kMaterial;
        std::uint32_t m_uiRevision = 0;
        const NiD3DStateCacheBase* m_pkOwner = nullptr;
    };
    // The material's entry, made on first use; its renderer-data slot is the fast way there.
    CachedMaterial* FindCachedMaterial(NiMaterialProperty& kMaterial);
    [[gnu::noinline]] CachedMaterial* MakeCachedMaterial(NiMaterialProperty& kMaterial);
    // Owned here; the material's renderer-data slot points at its entry.
    std::unordered_map<NiMaterialProperty*, std::unique_ptr<CachedMaterial>> m_kMaterials;
    CachedMaterial* m_pkCurrentMaterial = nullptr;
    bool m_bMaterialChanged = true;
};

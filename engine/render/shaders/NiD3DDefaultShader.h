#pragma once
// The fixed-function shader of every geometry without a shader of its own. Each refresh
// turns the texturing, alpha and fog properties and the texture effects of the effect state
// (projected lights and shadows, environment map, fog maps) into passes of texture stages:
// as many maps as the device's blend-stage and texture limits allow share a pass, and the
// rest become further passes blended onto the frame. With fog and several passes, fog is
// drawn by a last pass of its own while the marked passes fog to black.
//
// Passes, stages and render-state groups come from the pools, and the effect lists keep
// their storage, so a refresh does not allocate once the pools have grown. The effect
// lists are filed again when the effect state changes and emptied at each frame start.
//
// A refresh whose inputs equal those of the last build (same maps with the same modes,
// alpha, fog and limits, no effects, decals or map transforms) keeps the passes built then
// and only gives their map stages the textures of the new maps: the passes are the same
// as a new build's, without taking and giving back every pass and stage at each draw.
// A geometry whose last refresh found its inputs equal to those of the build still kept,
// with no property, effect or limit changed since, keeps the passes without comparing.

#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9LightManager.h"
#include "engine/render/shaders/NiD3DShader.h"

#include <array>
#include <cstdint>
#include <vector>

class NiAlphaProperty;
class NiD3DTextureStage;
class NiFogProperty;
class NiGeometryData;
class NiTextureEffect;

class NiD3DDefaultShader final : public NiD3DShader {
public:
    static const NiTypeObject ms_kTypeObject;

    // The effect lists, in filing order.
    enum EffectList : std::uint32_t {
        LIGHTS_PLANED,
        LIGHTS,
        SHADOWS_PLANED,
        SHADOWS,
        ENVIRONMENT_MAPS,
        FOG_MAPS,
        EFFECT_LIST_COUNT
    };

    NiD3DDefaultShader();
    ~NiD3DDefaultShader() override;

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }
    // The passes go back and the next refresh builds anew.
    void ClearPasses() override;
    // True at once when bound to this renderer already; otherwise binds and reads the
    // texture-operation caps.
    bool BindRenderer(NiDX9Renderer* pkRenderer) override;
    std::uint32_t BeginPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiDX9GeometryBufferData* pkBufferData,
                                const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                const NiXform& kWorld, const NiSphereBound& kBound) override;
    std::uint32_t RefreshPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                  NiDX9GeometryBufferData* pkBufferData, const NiActiveProperties* pkProperties,
                                  const NiEffectState* pkEffects, const NiXform& kWorld,
                                  const NiSphereBound& kBound) override;
    // LIGHTING back to its value from the begin step.
    std::uint32_t EndPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiDX9GeometryBufferData* pkBufferData,
                              const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                              const NiXform& kWorld, const NiSphereBound& kBound) override;

    // A steady draw in one function. When applying the geometry's property state would be
    // skipped by its record, and its kept-build record holds for one kept pass without
    // programs over static buffers packed before, this makes the same state-cache and device
    // calls in the same order as BeginPipeline, RefreshPipeline, StartPasses, PreparePass,
    // ApplyTransforms, BindGeometryBuffers and ApplyPrograms would, without their calls and
    // re-derivations, and answers the buffer data to draw; the caller commits the constants,
    // draws it and calls EndSteadyDraw. Null, with nothing done, for any other draw.
    NiDX9GeometryBufferData* BeginSteadyDraw(NiGeometry* pkGeometry, NiDX9GeometryBufferData* pkBufferData,
                                             const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                             const NiXform& kWorld);
    // What AfterDraw, AdvancePass and EndPipeline do after a steady draw. Inline for a draw
    // that skipped its sets and changed no cached state: its restores would find every state
    // in place, as they did in the draw the proof came from.
    void EndSteadyDraw() {
        m_uiCurrentPass = m_uiPassCount;
        if (m_bSteadySkipsRestores && m_pkStateCache->GetDeviceEpoch() == m_uiSteadyEpoch) return;
        RestoreAfterSteadyDraw();
    }
    // The next steady draw sets every state as if no draw had come before it.
    void ForgetSteadyProof() { m_kSteadyProof.m_uiBuild = 0; }

    // Frame start: the lists are emptied and the effect state forgotten.
    void ResetEffectLists();
    // 0, or -1 without the inputs a build needs (no pass is built then).
    std::int32_t BuildPasses(NiGeometry* pkGeometry, NiSkinInstance* pkSkin, NiDX9GeometryBufferData* pkBufferData,
                             const NiActiveProperties* pkProperties, const NiEffectState* pkEffects);

    void SetEffectState(const NiEffectState* pkEffects);
    std::uint32_t GetEffectCount(EffectList eList) const {
        return static_cast<std::uint32_t>(m_akEffects[eList].size());
    }
    NiTextureEffect* GetEffect(EffectList eList, std::uint32_t uiIndex) const {
        return uiIndex < m_akEffects[eList].size() ? m_akEffects[eList][uiIndex] : nullptr;
    }

    bool CanBlendTextureAlpha() const { return m_bCanBlendTextureAlpha; }
    // The bump stage's colour operation: luminance bump, plain bump, or disable without either.
    std::uint32_t GetBumpOperation() const { return m_uiBumpOperation; }

private:
    struct Inputs;
    // What a build that can be kept depends on besides the maps' textures, as words compared
    // at once; all zero for a build that cannot be kept. From MAPS on, one word for each map
    // slot a kept build may hold.
    struct BuildKey {
        enum Word : std::uint32_t {
            BLEND_STAGES,
            TEXTURES,
            SAMPLERS,
            APPLY_MODE,
            ALPHA,
            FLAGS,
            MAPS,
            WORD_COUNT = MAPS + 4
        };
        std::array<std::uint32_t, WORD_COUNT> m_auiWords{};
        bool operator==(const BuildKey&) const = default;
    };
    // A stage of the kept passes that shows a map's texture, and the map's slot.
    struct MapStage {
        NiD3DTextureStage* m_pkStage;
        std::uint32_t m_uiSlot;
        std::uint32_t m_uiKept;  // the slot's place among the maps a kept build may hold
    };
    static constexpr std::uint32_t kMaxMapStages = 8;

    // Steps 1 and 2 of a build (the effects filed, the texture sets read): false without
    // the inputs a build needs.
    bool FileInputs(NiGeometry* pkGeometry, NiDX9GeometryBufferData* pkBufferData,
                    const NiActiveProperties* pkProperties, const NiEffectState* pkEffects);
    // Step 3: the maps that count and the derived values.
    void DeriveInputs(const NiActiveProperties* pkProperties, Inputs& kIn) const;
    void MakeKey(const NiActiveProperties* pkProperties, BuildKey& kKey) const;
    // The texture-coordinate sets a build reads: the geometry's, or for static data the ones
    // its buffers were packed with.
    static std::uint32_t TextureSetsOf(const NiGeometryData* pkData, const NiDX9GeometryBufferData& kBufferData);
    // Whether the geometry's record says its inputs (with these sets) give the key of the
    // passes kept now.
    bool RecordMatchesKept(const NiDX9GeometryBufferData& kBufferData, const NiActiveProperties* pkProperties,
                           std::uint64_t uiStamp, std::uint32_t uiMaxTexCoordIndex, bool bHasSets) const;
    // The kept passes' map stages show the textures the maps hold now.
    void LendMapTextures(const NiActiveProperties* pkProperties);
    // The same from the textures a kept-build record holds.
    void LendKeptTextures(const NiDX9GeometryBufferData& kBufferData);
    template <class TextureOf>
    void LendTextures(TextureOf kTextureOf);
    // The restores of a steady draw that did not skip them.
    void RestoreAfterSteadyDraw();
    void NoteKept(NiDX9GeometryBufferData& kBufferData, const NiActiveProperties* pkProperties, std::uint64_t uiStamp);
    // The rest of a build, from the inputs read.
    void Build(Inputs& kIn, const BuildKey& kKey);
    void NoteMapStage(NiD3DTextureStage* pkStage, const NiTexturingProperty::Map* pkMap);

    void ReadTextureOpCaps();
    void AddEffect(NiTextureEffect* pkEffect);

    // --- Pass bookkeeping ---
    void BeginPass(std::uint32_t uiSrcBlend, std::uint32_t uiDestBlend, bool bReserveAlpha, bool bAlphaFromDiffuse);
    void EndPass(const NiTexturingProperty::Map* pkBaseMap);
    bool PassBlendMatches(std::uint32_t uiSrcBlend, std::uint32_t uiDestBlend) const;
    void SetPassRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave);
    bool HasRoom() const { return m_pkBuildPass && m_uiStagesLeft > 0 && m_uiTexturesLeft > 0; }
    bool StageIsFirst() const;

    // --- Stage kinds; each gives the stage added, or null when the pass has no room ---
    NiD3DTextureStage* TakeStage(bool bNeedsTexture);
    NiD3DTextureStage* AddMapStage(const NiTexturingProperty::Map* pkMap);
    void FillMapStage(NiD3DTextureStage* pkStage, const NiTexturingProperty::Map* pkMap);
    // Colour: uiColorOp of the texture and the current colour. Alpha: the current one passed on,
    // or the diffuse alpha at the first such stage of a pass begun with bAlphaFromDiffuse.
    void CombineTextureWithCurrent(NiD3DTextureStage* pkStage, std::uint32_t uiColorOp);
    static void CopyMapTransform(NiD3DTextureStage* pkStage, const NiTexturingProperty::Map* pkMap);
    NiD3DTextureStage* AddBumpStage(const NiTexturingProperty::BumpMap* pkMap);
    NiD3DTextureStage* AddProjectedStage(NiTextureEffect* pkEffect);
    NiD3DTextureStage* AddClipPlaneStage(NiTextureEffect* pkEffect);

    // --- The steps of a build ---
    void BuildBasePhase(Inputs& kIn);
    void CombineModulating(NiD3DTextureStage* pkStage, bool bFirst, Inputs& kIn, std::uint32_t uiLeft);
    void BuildDecals(Inputs& kIn);
    void BuildShadows(Inputs& kIn);
    void BuildEnvironment(Inputs& kIn);
    void BuildGlow(Inputs& kIn);
    void BuildFogMaps(Inputs& kIn);
    void AddFogPass(const NiFogProperty* pkFog, const NiAlphaProperty* pkAlpha,
                    const NiTexturingProperty::Map* pkBaseMap, std::uint32_t uiApplyMode);

    NiD3DShaderPass* m_pkBuildPass = nullptr;
    std::uint32_t m_uiStagesLeft = 0;
    std::uint32_t m_uiTexturesLeft = 0;
    std::uint32_t m_uiMaxTexCoordIndex = 0;
    bool m_bHasSets = false;
    bool m_bReserveAlpha = false;
    bool m_bAlphaFromDiffuse = false;
    std::vector<NiTextureEffect*> m_akEffects[EFFECT_LIST_COUNT];
    const NiEffectState* m_pkFiledEffects = nullptr;
    std::vector<std::uint32_t> m_kFogFlags;
    bool m_bCanBlendTextureAlpha = false;
    std::uint32_t m_uiBumpOperation = 1;
    std::uint32_t m_uiLighting = 0;

    // The last build's key and map stages, while its passes may be kept. Every build takes
    // a new serial, unique across shaders.
    BuildKey m_kBuiltKey;
    std::uint64_t m_uiBuildSerial = 0;
    // Whether any effect list holds an effect (a build then cannot be kept).
    bool m_bHasEffects = false;
    bool m_bPassesKept = false;
    std::uint32_t m_uiKeptPassCount = 0;
    const NiTexturingProperty* m_pkBuildTexturing = nullptr;
    MapStage m_akMapStages[kMaxMapStages] = {};
    std::uint32_t m_uiMapStages = 0;

    // What the last steady draw set that did not depend on its textures or buffers, and the
    // device epoch it left. A draw of the same build with the same inputs (stage sets, render
    // state groups, vertex format and declaration, and per stage the texture's kind) that
    // finds that epoch finds those states in place. No proof while m_uiBuild is 0.
    struct SteadyProof {
        std::uint64_t m_uiBuild = 0;
        std::uint64_t m_uiDeviceEpoch = 0;
        std::uint64_t m_uiSetRevision = 0;
        std::uint64_t m_uiGroupStamp = 0;
        std::uint64_t m_uiKinds = 0;
        std::uint32_t m_uiFVF = 0;
        gfx::GfxVertexDeclaration* m_pkDeclaration = nullptr;
        // The last light state this steady draw set: the lights' stamp after it (0 when they
        // set another cache's states), the effects and the inputs.
        std::uint64_t m_uiLightStamp = 0;
        const NiEffectState* m_pkEffects = nullptr;
        NiDX9LightManager::StateInputs m_kLightInputs;
    };
    SteadyProof m_kSteadyProof;
    // The device epoch after this steady draw's light state, and whether it skipped its sets.
    std::uint64_t m_uiSteadyEpoch = 0;
    bool m_bSteadySkipsRestores = false;
};

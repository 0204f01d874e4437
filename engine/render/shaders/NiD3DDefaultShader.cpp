/*
 * Builds the fixed-function passes that draw a geometry with its texture maps, texture effects,
 * alpha and fog. RefreshPipeline condenses what a build depends on into a key and rebuilds when
 * the key differs from the kept build's; otherwise it lends the current textures to the kept
 * stages. A build runs its phases in a fixed order, because they share one open pass and the stage
 * and texture room left in it. BeginSteadyDraw is a short cut for static geometry drawn again: it
 * either declines before changing anything or does the set-up itself, and RestoreAfterSteadyDraw
 * then undoes it and decides whether the next such draw may skip more.
 */
#include "engine/render/shaders/NiD3DDefaultShader.h"

#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiUVTransform.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/render/NiD3DShaderVertexLayout.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9LightManager.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/NiDX9TextureManager.h"
#include "engine/render/NiDX9VertexBufferManager.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DShaderPass.h"
#include "engine/render/shaders/NiD3DTextureEffectGenerators.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageApply.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "platform/gfx/GfxCodes.h"

#include <algorithm>
#include <atomic>
#include <bit>

using namespace gfx;

constinit const NiTypeObject NiD3DDefaultShader::ms_kTypeObject("NiD3DDefaultShader", &NiD3DShader::ms_kTypeObject);

namespace {

using Map = NiTexturingProperty::Map;

// Direct3D 9 vertex formats carry at most eight texture coordinate sets, so larger counts are cut
// to this.
constexpr std::uint32_t kMaxTextureSets = 8;
// Serves as the value of m_uiBumpOperation that means no bump mapping; the operation that disables
// a stage cannot be a bump operation.
constexpr std::uint32_t kNoBump = kTopDisable;
constexpr std::uint32_t kBlack = 0xFF000000u;

// The maps a kept build may hold, in key order, and the key's bits.
constexpr std::array<std::uint32_t, NiDX9GeometryBufferData::kKeptMaps> kKeptSlots = {
    NiTexturingProperty::BASE_INDEX, NiTexturingProperty::DARK_INDEX, NiTexturingProperty::DETAIL_INDEX,
    NiTexturingProperty::GLOW_INDEX};
// A map's key word: clamp mode in bits 0-7, filter mode in 8-15, texture set from 16, then
// whether the map is present and has a texture.
constexpr std::uint32_t kMapFieldMax = 0xFF;
// Clamp mode 3, filter mode 2 and texture set 1 on a textured map give 0x03010203. The set is at
// most 7, so it cannot reach the presence bit.
constexpr std::uint32_t kMapFilterShift = 8;
constexpr std::uint32_t kMapSetShift = 16;
constexpr std::uint32_t kMapPresent = 1u << 24;
constexpr std::uint32_t kMapTextured = 1u << 25;
// Tells an alpha property whose flags are 0 from having no alpha property.
constexpr std::uint32_t kAlphaPresent = 1u << 16;
// MakeKey writes this bit in its last step, so a key it gave up half way cannot pass for the key
// of a kept build.
constexpr std::uint32_t kKeepable = 1u;
constexpr std::uint32_t kHasSets = 2u;
constexpr std::uint32_t kFogOn = 4u;

// Build serials start at 1: a record never made holds 0.
std::atomic<std::uint64_t> s_uiNextBuildSerial{0};

// What a stage's texture makes its apply set besides binding it, in kKindBits bits: none
// without a device texture; else whether it turns the mip filter off, clamps for a side not a
// power of two, and sends its transform (or turns the transform flags off).
constexpr std::uint32_t kKindBits = 4;
constexpr std::uint64_t kKindMask = (1u << kKindBits) - 1;
// Four bits a stage make room for sixteen stages in the 64-bit word. A pass with more stage slots
// gets no steady proof.
constexpr std::uint32_t kKindStages = 64 / kKindBits;
constexpr std::uint32_t kKindBound = 1u;
constexpr std::uint32_t kKindNoMips = 2u;
constexpr std::uint32_t kKindClamps = 4u;
constexpr std::uint32_t kKindTransformed = 8u;
// A mipmapped texture with power-of-two sides and no transform is kind 1; without mip levels it is
// 3, and with a transform as well 11. No device texture gives 0 whatever the stage's transform
// setting.
std::uint64_t TextureKind(const gfx::GfxBaseTexture* pkD3DTexture, bool bMipmapped, bool bNonPow2,
                          const NiD3DModuleBinding& kBinding, const NiD3DTextureStage& kStage) {
    if (!pkD3DTexture) return 0;
    const bool bClamps = bNonPow2 && (kBinding.m_uiCapabilityBits & NiRenderer::CAPS_NONPOW2_CONDITIONAL_TEXT);
    return kKindBound | (bMipmapped ? 0u : kKindNoMips) | (bClamps ? kKindClamps : 0u) |
           (kStage.IsTransformEnabled() ? kKindTransformed : 0u);
}

void Set(NiD3DTextureStage* pkStage, std::uint32_t uiState, std::uint32_t uiValue) {
    pkStage->GetStageStates()->SetStageState(uiState, uiValue, false);
}

// A map that counts: present, with a texture, and texture coordinates to read.
const Map* Counted(const Map* pkMap, bool bHasSets) { return bHasSets && pkMap && pkMap->GetTexture() ? pkMap : nullptr; }

// A slot straight from the array, without a call: a slot of a type only ever holds that
// type's class. Null without a state.
template <class Property>
const Property* Slot(const NiActiveProperties* pkProperties, NiProperty::PropertyType eType) {
    return pkProperties ? static_cast<const Property*>(pkProperties->GetProperty(eType)) : nullptr;
}

// A range test: it relies on the blend modes that read alpha being numbered in one run between
// these two.
bool IsAlphaFunction(std::uint32_t uiFunction) {
    return uiFunction >= NiAlphaProperty::ALPHA_SRCALPHA && uiFunction <= NiAlphaProperty::ALPHA_SRCALPHASAT;
}

}  // namespace

// What one build reads and what it has left to place.
struct NiD3DDefaultShader::Inputs {
    const NiTexturingProperty* m_pkTexturing = nullptr;
    const NiAlphaProperty* m_pkAlpha = nullptr;
    const NiFogProperty* m_pkFog = nullptr;
    // Without a texturing property the build goes on as for a modulating one.
    std::uint32_t m_uiApplyMode = NiTexturingProperty::APPLY_MODULATE;
    const Map* m_pkBasePresent = nullptr;  // with or without a texture
    const Map* m_pkBase = nullptr;
    const Map* m_pkDark = nullptr;
    const Map* m_pkDetail = nullptr;
    const Map* m_pkGloss = nullptr;
    const Map* m_pkGlow = nullptr;
    const NiTexturingProperty::BumpMap* m_pkBump = nullptr;
    // Only the first m_uiDecals are set and read: left unset, the array costs a draw nothing
    // to make.
    const Map* m_apkDecals[NiTexturingProperty::MAX_DECALS];
    std::uint32_t m_uiDecals = 0;

    // Stages the base and detail maps still need, 0 to 2.
    std::uint32_t m_uiBaseStages = 0;
    // Stages still owed to what is summed before the base map multiplies it: one for the dark map,
    // one for a plain projected light, two for a light with a clipping plane.
    std::uint32_t m_uiModulating = 0;
    // True until some stage has taken in the vertex colour. With APPLY_REPLACE it is false from
    // the start.
    bool m_bDiffusePending = false;
    bool m_bBlendWithAlpha = false;
    bool m_bAlphaMatters = false;
    // Passes that are closed before the base map is placed should keep a stage and a texture back,
    // with which EndPass can bring in the base map's alpha.
    bool m_bReserveCandidate = false;
    bool m_bDiffuseCandidate = false;
    // Cursors into the two light lists: lights before them are placed or dropped.
    std::uint32_t m_uiNextPlaned = 0;
    std::uint32_t m_uiNextLight = 0;
    bool m_bDarkLeft = false;

    // The alpha property's source function as a blend, when blending with alpha; else ONE.
    std::uint32_t SourceBlend() const {
        // m_bBlendWithAlpha is set only when there is an alpha property, so the pointer needs no
        // test of its own.
        return m_bBlendWithAlpha ? NiD3DStateCacheBase::BlendFactor(m_pkAlpha->GetSrcBlendMode()) : kBlendOne;
    }
};

NiD3DDefaultShader::NiD3DDefaultShader() = default;

NiD3DDefaultShader::~NiD3DDefaultShader() {
    // The passes go back to their pools while this class still knows them.
    ClearPasses();
    m_pkBuildPass = nullptr;
    for (std::vector<NiTextureEffect*>& kList : m_akEffects) std::vector<NiTextureEffect*>().swap(kList);
    std::vector<std::uint32_t>().swap(m_kFogFlags);
}

// The texture operation caps are read on a real binding; a call with the renderer already bound
// returns before that, and a failed base binding leaves the earlier values.
bool NiD3DDefaultShader::BindRenderer(NiDX9Renderer* pkRenderer) {
    if (m_bReady && pkRenderer && pkRenderer == m_pkRenderer) return true;
    if (!NiD3DShader::BindRenderer(pkRenderer)) return false;
    ReadTextureOpCaps();
    return true;
}

// Prefers bump mapping with luminance, then plain bump mapping. With neither, m_uiBumpOperation
// becomes kNoBump and BuildEnvironment leaves the bump map out.
void NiD3DDefaultShader::ReadTextureOpCaps() {
    const std::uint32_t uiCaps = m_pkRenderer->GetDeviceCaps().m_uiTextureOpCaps;
    m_bCanBlendTextureAlpha = (uiCaps & TextureOpCapsBit(kTopBlendTextureAlpha)) != 0;
    if (uiCaps & TextureOpCapsBit(kTopBumpEnvMapLuminance)) {
        m_uiBumpOperation = kTopBumpEnvMapLuminance;
    } else if (uiCaps & TextureOpCapsBit(kTopBumpEnvMap)) {
        m_uiBumpOperation = kTopBumpEnvMap;
    } else {
        m_uiBumpOperation = kNoBump;
    }
}

std::uint32_t NiD3DDefaultShader::BeginPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                NiDX9GeometryBufferData* pkBufferData,
                                                const NiActiveProperties* pkProperties,
                                                const NiEffectState* pkEffects, const NiXform& kWorld,
                                                const NiSphereBound& kBound) {
    // The lights read the texturing property next: fetch it while the property states apply.
    if (pkProperties) __builtin_prefetch(pkProperties->GetProperty(NiProperty::TEXTURING));
    if (m_pkStateCache && pkProperties) {
        // With buffer data, the application is noted in its applied-state record, the same record
        // BeginSteadyDraw later asks about to skip applying the properties.
        if (pkBufferData) {
            m_pkStateCache->ApplyPropertyState(*pkProperties, pkBufferData->GetAppliedState());
        } else {
            m_pkStateCache->ApplyPropertyState(*pkProperties);
        }
    }
    if (m_pkRenderer && m_pkRenderer->GetLightManager()) {
        m_pkRenderer->GetLightManager()->SetState(pkEffects, Slot<NiTexturingProperty>(pkProperties, NiProperty::TEXTURING),
                                                  Slot<NiVertexColorProperty>(pkProperties, NiProperty::VERTEX_COLOR));
    }
    const std::uint32_t uiResult =
        NiD3DShader::BeginPipeline(pkGeometry, pkSkin, pkBufferData, pkProperties, pkEffects, kWorld, kBound);
    // Read after the base class's begin step, so that it includes what that step set. EndPipeline
    // puts this value back before the base class's end step.
    if (m_pkStateCache) m_uiLighting = m_pkStateCache->GetRenderState(kRsLighting);
    return uiResult;
}

std::uint32_t NiD3DDefaultShader::RefreshPipeline(NiGeometry* pkGeometry, NiSkinInstance*,
                                                  NiDX9GeometryBufferData* pkBufferData,
                                                  const NiActiveProperties* pkProperties,
                                                  const NiEffectState* pkEffects, const NiXform&,
                                                  const NiSphereBound&) {
    if (!FileInputs(pkGeometry, pkBufferData, pkProperties, pkEffects)) {
        // The passes go too, so a failed refresh leaves none from an earlier geometry to be drawn.
        ClearPasses();
        return static_cast<std::uint32_t>(-1);
    }
    // A geometry drawn again with nothing its key reads changed since its key last matched
    // the kept build's finds the same key: it skips making it.
    const std::uint64_t uiStamp = NiProperty::GetChangeStamp();
    // A pass added or removed since the build shows in the count and forces a rebuild.
    const bool bKept = m_bPassesKept && m_uiPassCount == m_uiKeptPassCount;
    if (!bKept || !RecordMatchesKept(*pkBufferData, pkProperties, uiStamp, m_uiMaxTexCoordIndex, m_bHasSets)) {
        BuildKey kKey;
        MakeKey(pkProperties, kKey);
        // The second, slower test: the record may be out of date although the key comes out the
        // same, for instance after a change to a property of some other geometry.
        if (!bKept || !(kKey == m_kBuiltKey)) {
            Inputs kIn;
            DeriveInputs(pkProperties, kIn);
            // Build keeps its passes only when it starts with none, so the old ones must go first.
            ClearPasses();
            Build(kIn, kKey);
            // The build itself may have withdrawn its passes from keeping: for a map that has no
            // kept slot, or for a fog pass.
            if (m_bPassesKept) NoteKept(*pkBufferData, pkProperties, uiStamp);
            return 0;
        }
        // Renewing the record lets the next draw of this geometry skip making the key.
        NoteKept(*pkBufferData, pkProperties, uiStamp);
    }
    LendMapTextures(pkProperties);
    m_spCurrentPass = nullptr;
    m_uiCurrentPass = 0;
    return 0;
}

template <class TextureOf>
[[gnu::always_inline]] inline void NiD3DDefaultShader::LendTextures(TextureOf kTextureOf) {
    // The same passes as a new build, but for the textures the maps now hold. The maps
    // hold those textures while this draw applies them, and every later draw through
    // these passes lends its own again first: the stages take no reference.
    for (std::uint32_t i = 0; i < m_uiMapStages; ++i) {
        const MapStage& kMapStage = m_akMapStages[i];
        NiTexture* pkTexture = kTextureOf(kMapStage);
        if (kMapStage.m_pkStage->GetTexture() != pkTexture) kMapStage.m_pkStage->LendTexture(pkTexture);
    }
}

[[gnu::always_inline]] inline void NiD3DDefaultShader::LendMapTextures(const NiActiveProperties* pkProperties) {
    if (const auto* pkTexturing = Slot<NiTexturingProperty>(pkProperties, NiProperty::TEXTURING)) {
        LendTextures([pkTexturing](const MapStage& kMapStage) {
            // A map stage is noted for a slot that held a textured map, and the matching key has
            // the same presence bits, so the slot holds a map here.
            return pkTexturing->GetMap(kMapStage.m_uiSlot)->GetTexture();
        });
    }
}

[[gnu::always_inline]] inline void NiD3DDefaultShader::LendKeptTextures(const NiDX9GeometryBufferData& kBufferData) {
    // A kept build with map stages read them from a texturing property, and the record's
    // state still holds it unchanged.
    NiTexture* const* ppkTextures = kBufferData.GetKeptBuildRecord().m_apkMapTextures;
    LendTextures([ppkTextures](const MapStage& kMapStage) { return ppkTextures[kMapStage.m_uiKept]; });
}

// Inline: the steady draw asks it for every draw.
[[gnu::always_inline]] inline bool NiD3DDefaultShader::RecordMatchesKept(const NiDX9GeometryBufferData& kBufferData,
                                           const NiActiveProperties* pkProperties, std::uint64_t uiStamp,
                                           std::uint32_t uiMaxTexCoordIndex, bool bHasSets) const {
    const NiDX9GeometryBufferData::KeptBuildRecord& kRecord = kBufferData.GetKeptBuildRecord();
    // The address of the state is not enough, as properties can change behind the same pointer;
    // the stamp catches that. Build serials come from one counter for the process, so a record
    // made with another shader of this class cannot match by chance.
    return kRecord.m_pvState == pkProperties && kRecord.m_uiPropertyStamp == uiStamp &&
           kRecord.m_uiBuild == m_uiBuildSerial && !m_bHasEffects &&
           kRecord.m_uiStageLimits == NiDX9Renderer::GetStageLimitsSerial() &&
           kRecord.m_uiMaxTexCoordIndex == uiMaxTexCoordIndex && kRecord.m_bHasSets == bHasSets;
}

// Null tells the caller to take the full pipeline, and up to the last such return no state or
// member has been changed. Otherwise the geometry's one pass is set up completely and its buffers
// are bound.
NiDX9GeometryBufferData* NiD3DDefaultShader::BeginSteadyDraw(NiGeometry* pkGeometry,
                                                             NiDX9GeometryBufferData* pkBufferData,
                                                             const NiActiveProperties* pkProperties,
                                                             const NiEffectState* pkEffects, const NiXform& kWorld) {
    // Everything that would make the full pipeline do more than the steps below is ruled
    // out before anything is done.
    NiD3DStateCache* pkCache = m_pkStateCache;
    if (!m_bReady || !pkCache || !m_pkRenderer || !m_spDevice || !pkGeometry || !pkBufferData || !pkProperties) {
        return nullptr;
    }
    // The begin step applies the property state and the lights itself.
    if (m_bApplyPropertyStates || m_bUpdateLights) return nullptr;
    NiDX9LightManager* pkLights = m_pkRenderer->GetLightManager();
    // Both records are asked about the same property stamp, read once.
    const std::uint64_t uiPropertyStamp = NiProperty::GetChangeStamp();
    if (!pkLights || !pkCache->AppliedStateHolds(pkProperties, pkBufferData->GetAppliedState(), uiPropertyStamp)) {
        return nullptr;
    }
    // Filing the effects again would change nothing, and none is filed.
    if (pkEffects != m_pkFiledEffects || m_bHasEffects) return nullptr;
    // Static buffers of the geometry's own data, packed before: binding them packs nothing.
    NiGeometryData* pkData = pkGeometry->GetModelData();
    if (!pkData || pkData->GetRendererData() != pkBufferData || pkData->GetConsistency() != NiGeometryData::STATIC ||
        !pkBufferData->HasAllStreamBuffers() || !m_pkRenderer->GetVBManager() || pkGeometry->GetExtraDataCount() != 0) {
        return nullptr;
    }
    // The same numbers as in FileInputs, held in locals for now: the members are written after the
    // last test that can decline.
    const std::uint32_t uiSets = std::min(TextureSetsOf(pkData, *pkBufferData), kMaxTextureSets);
    const bool bHasSets = uiSets != 0;
    const std::uint32_t uiMaxTexCoordIndex = bHasSets ? uiSets - 1 : 0;
    // The steps below set up pass 0 and do not advance, so a build with more passes goes the long
    // way.
    if (!m_bPassesKept || m_uiPassCount != 1 || m_uiKeptPassCount != 1 ||
        !RecordMatchesKept(*pkBufferData, pkProperties, uiPropertyStamp, uiMaxTexCoordIndex, bHasSets)) {
        return nullptr;
    }
    // One pooled pass (the plain pass class) without programs, and every class of the shader
    // system bound to this cache.
    NiD3DShaderPass* pkPass = m_kPasses.ElementAt(0);
    if (!pkPass || !pkPass->IsPooled() || pkPass->GetVertexProgram() || pkPass->GetPixelProgram()) return nullptr;
    // The bindings live as long as the process: where they are is looked up once, together,
    // and all four are asked at once.
    static const NiD3DModuleBinding* const s_apkBindings[] = {
        &NiD3DTextureStage::GetBinding(), &NiD3DTextureStageStates::GetBinding(), &NiD3DShaderPass::GetBinding(),
        &NiD3DRenderStateGroup::GetBinding()};
    const auto Elsewhere = [pkCache](const NiD3DModuleBinding* pkBinding) { return pkBinding->m_pkStateCache != pkCache; };
    if (Elsewhere(s_apkBindings[0]) || Elsewhere(s_apkBindings[1]) || Elsewhere(s_apkBindings[2]) ||
        Elsewhere(s_apkBindings[3])) {
        return nullptr;
    }
    const NiD3DModuleBinding& kStageBinding = *s_apkBindings[0];

    // When the last steady draw of this build changed no cached state after its lights and
    // nothing has changed one since, every state set below that does not depend on this
    // draw's textures or buffers is already in place: those sets are skipped as a group.
    // The texture-dependent sets are skipped for each stage whose texture is of the same
    // kind as then.
    SteadyProof& kProof = m_kSteadyProof;
    const std::uint32_t uiFVF = pkBufferData->GetFVF();
    gfx::GfxVertexDeclaration* pkDeclaration = pkBufferData->GetVertexDeclaration();
    const std::uint64_t uiEpochBefore = pkCache->GetDeviceEpoch();
    // A shader vertex layout is never proven: its declaration is not part of the proof.
    bool bProven = kProof.m_uiBuild == m_uiBuildSerial && kProof.m_uiDeviceEpoch == uiEpochBefore &&
                   kProof.m_uiSetRevision == NiD3DTextureStageStates::GetLastRevision() &&
                   kProof.m_uiGroupStamp == NiD3DRenderStateGroup::GetChangeStamp() && kProof.m_uiFVF == uiFVF &&
                   (uiFVF != 0 || kProof.m_pkDeclaration == pkDeclaration) && !m_spVertexLayout;

    // Begin: the property state's application is skipped by its record. What the lights
    // and the maps read through the state is in the kept-build record, which holds. Setting
    // the lights again with the inputs and effects of the proven draw, nothing having been
    // done to the lights since, would change nothing.
    const NiDX9LightManager::StateInputs& kLightInputs = pkBufferData->GetKeptBuildRecord().m_kLightInputs;
    if (!bProven || kProof.m_uiLightStamp != NiDX9LightManager::GetChangeStamp() || kProof.m_pkEffects != pkEffects ||
        !(kProof.m_kLightInputs == kLightInputs)) {
        pkLights->SetState(pkEffects, kLightInputs);
        kProof.m_uiLightStamp = pkLights->GetStateCache() == pkCache ? NiDX9LightManager::GetChangeStamp() : 0;
        kProof.m_pkEffects = pkEffects;
        kProof.m_kLightInputs = kLightInputs;
    }
    // Setting the lights may have changed cached state, which moves the epoch and voids the proof.
    // The epoch is kept as it stands after the lights, so that their changes do not count against
    // this draw when RestoreAfterSteadyDraw compares it.
    const std::uint64_t uiEpoch = pkCache->GetDeviceEpoch();
    if (uiEpoch != uiEpochBefore) bProven = false;
    m_uiSteadyEpoch = uiEpoch;

    if (!bProven && m_pkRenderStates) m_pkRenderStates->Apply();
    // As in BeginPipeline, read after the shader's own render states are applied and put back
    // before they are restored.
    m_uiLighting = pkCache->GetRenderState(kRsLighting);

    // Refresh: the kept pass with the maps' textures.
    m_bHasSets = bHasSets;
    m_uiMaxTexCoordIndex = uiMaxTexCoordIndex;
    LendKeptTextures(*pkBufferData);

    // The pass's vertex processing, render states and stages.
    m_uiCurrentPass = 0;
    m_spCurrentPass = pkPass;
    if (!bProven) {
        pkCache->SetSoftwareVertexProcessing(pkPass->GetSoftwareVertexProcessing());
        if (NiD3DRenderStateGroup* pkStates = pkPass->GetRenderStateGroup()) pkStates->Apply();
    }
    // Packed like the proof's kinds: 0x31 means kind 1 in stage 0 and kind 3 in stage 1.
    std::uint64_t uiKinds = 0;
    std::uint32_t uiStage = 0;
    const std::uint32_t uiSlots = pkPass->GetStageSlotCount();
    if (bProven) {
        // Each stage's texture, and its transform; its sets and coordinate index are in place.
        // The first stage whose texture is of another kind finishes with its texture's states
        // and the stages after it apply in full.
        std::uint64_t uiProvenKinds = kProof.m_uiKinds;
        for (; uiStage < uiSlots; ++uiStage, uiProvenKinds >>= kKindBits) {
            NiD3DTextureStage* pkStage = pkPass->GetStageSlot(uiStage);
            if (!pkStage) break;
            bool bMipmapped = false;
            bool bNonPow2 = false;
            gfx::GfxBaseTexture* pkD3DTexture = pkStage->PrepareDeviceTexture(kStageBinding, bMipmapped, bNonPow2);
            pkCache->SetTexture(pkStage->GetStage(), pkD3DTexture);
            const std::uint64_t uiKind = TextureKind(pkD3DTexture, bMipmapped, bNonPow2, kStageBinding, *pkStage);
            if (uiKind != (uiProvenKinds & kKindMask)) {
                bProven = false;
                const std::uint32_t uiShift = uiStage * kKindBits;
                // Keeps the kinds of the stages already passed and adds this one. With proven
                // kinds 0x111 and kind 3 now in stage 1, the shift is 4, the mask 0xF and the
                // result 0x31. The shift stays below 64, since proofs are limited to sixteen
                // stages.
                uiKinds = (kProof.m_uiKinds & ((std::uint64_t{1} << uiShift) - 1)) | uiKind << uiShift;
                if (pkD3DTexture) pkStage->ApplyTextureStates(*pkCache, kStageBinding, bMipmapped, bNonPow2);
                // This stage is finished, so the full loop below starts at the one after it.
                ++uiStage;
                break;
            }
            // The kind tells whether a transform is sent but not its values, so an equal kind does
            // not excuse sending the matrix.
            if (pkD3DTexture && pkStage->IsTransformEnabled()) pkStage->SendTextureTransform(kStageBinding);
        }
        if (bProven) uiKinds = kProof.m_uiKinds;
    }
    if (!bProven) {
        for (; uiStage < uiSlots; ++uiStage) {
            NiD3DTextureStage* pkStage = pkPass->GetStageSlot(uiStage);
            if (!pkStage) break;
            // A set the cache knows it applied, unchanged since, would send nothing.
            const NiD3DTextureStageStates* pkSet = pkStage->GetStageStates();
            if (!pkCache->IsAppliedSet(pkStage->GetStage(), pkSet, pkSet->GetRevision())) {
                pkSet->Apply(pkStage->GetStage());
            }
            bool bMipmapped = false;
            bool bNonPow2 = false;
            gfx::GfxBaseTexture* pkD3DTexture =
                pkStage->ApplyAfterStates(*pkCache, kStageBinding, bMipmapped, bNonPow2);
            // A shift past the 64-bit word would be undefined. Stages beyond it go unrecorded, and
            // the proof's build is then set to 0.
            if (uiStage < kKindStages) {
                uiKinds |= TextureKind(pkD3DTexture, bMipmapped, bNonPow2, kStageBinding, *pkStage)
                           << (uiStage * kKindBits);
            }
        }
    }
    const NiDX9Renderer::StageLimits& kLimits = NiDX9Renderer::GetStageLimits();
    // uiStage is now the number of stages in use. What an earlier draw left in the stages and
    // samplers after them is switched off.
    if (uiStage < kLimits.m_uiMaxSamplers) {
        pkCache->DisableStages(uiStage, kLimits.m_uiMaxTextureBlendStages, kLimits.m_uiMaxSamplers);
    }

    // Transforms of the first pass. The sets skipped from here on touch no stage state, and
    // no state the normalisation sets: what either may have changed is caught at the end.
    if (!bProven) pkCache->SetVertexBlend(0);
    m_pkRenderer->SetModelTransform(kWorld, true);

    // Buffers.
    pkBufferData->SendBuffers(*m_spDevice);

    // Programs: none, so the buffers' vertex format.
    if (!bProven) {
        pkCache->SetPixelShader(nullptr);
        pkCache->SetVertexShader(nullptr);
        if (uiFVF != 0) {
            pkCache->SetFVF(uiFVF);
        } else {
            pkCache->SetVertexDeclaration(pkDeclaration);
        }
        // Sent last, so the layout's declaration replaces the format or declaration set just
        // before.
        if (m_spVertexLayout) pkCache->SetVertexDeclaration(m_spVertexLayout->GetDeclaration());
        // What this draw sets; the end of the draw says whether it stands as a proof. The
        // stage limits are no part of it: the stages past the pass's are disabled each time.
        kProof.m_uiBuild = uiSlots <= kKindStages ? m_uiBuildSerial : 0;
        // The device epoch is not filled in here. RestoreAfterSteadyDraw adds it once the whole
        // draw is known to have changed nothing.
        kProof.m_uiSetRevision = NiD3DTextureStageStates::GetLastRevision();
        kProof.m_uiGroupStamp = NiD3DRenderStateGroup::GetChangeStamp();
        kProof.m_uiKinds = uiKinds;
        kProof.m_uiFVF = uiFVF;
        kProof.m_pkDeclaration = pkDeclaration;
    }
    // A draw that stayed proven to this point applied no render state group, so there is nothing
    // for its end to restore.
    m_bSteadySkipsRestores = bProven;
    return pkBufferData;
}

void NiD3DDefaultShader::RestoreAfterSteadyDraw() {
    // Advancing past the only pass restores what it saved.
    if (NiD3DRenderStateGroup* pkStates = m_spCurrentPass ? m_spCurrentPass->GetRenderStateGroup() : nullptr) {
        pkStates->Restore();
    }
    // The lighting was read with the shader's own states applied, so it goes back before those
    // states are restored.
    m_pkStateCache->SetRenderState(kRsLighting, m_uiLighting);
    if (m_pkRenderStates) m_pkRenderStates->Restore();
    // A draw that changed no cached state after the lights found every state it set in place,
    // and left them so: the next steady draw of this build may skip those sets.
    const std::uint64_t uiEpoch = m_pkStateCache->GetDeviceEpoch();
    if (uiEpoch == m_uiSteadyEpoch) {
        m_kSteadyProof.m_uiDeviceEpoch = uiEpoch;
    } else {
        // Serial 0 belongs to no build, so the next steady draw finds no proof and makes its sets
        // again.
        m_kSteadyProof.m_uiBuild = 0;
    }
}

void NiD3DDefaultShader::NoteKept(NiDX9GeometryBufferData& kBufferData, const NiActiveProperties* pkProperties,
                                  std::uint64_t uiStamp) {
    NiDX9GeometryBufferData::KeptBuildRecord& kRecord = kBufferData.GetKeptBuildRecord();
    // uiStamp was read before the key was made. A property changed in between therefore makes the
    // record stale instead of making it look current.
    kRecord.m_pvState = pkProperties;
    kRecord.m_uiPropertyStamp = uiStamp;
    kRecord.m_uiBuild = m_uiBuildSerial;
    kRecord.m_uiStageLimits = NiDX9Renderer::GetStageLimitsSerial();
    kRecord.m_uiMaxTexCoordIndex = m_uiMaxTexCoordIndex;
    kRecord.m_bHasSets = m_bHasSets;
    const auto* pkTexturing = Slot<NiTexturingProperty>(pkProperties, NiProperty::TEXTURING);
    kRecord.m_kLightInputs = NiDX9LightManager::ReadStateInputs(
        pkTexturing, Slot<NiVertexColorProperty>(pkProperties, NiProperty::VERTEX_COLOR));
    // The index is the one NoteMapStage stores as a stage's kept index, which is how
    // LendKeptTextures finds the texture. The pointers are used only while the record still
    // matches.
    for (std::uint32_t i = 0; i < kKeptSlots.size(); ++i) {
        const Map* pkMap = pkTexturing ? pkTexturing->GetMap(kKeptSlots[i]) : nullptr;
        kRecord.m_apkMapTextures[i] = pkMap ? pkMap->GetTexture() : nullptr;
    }
}

// The map-stage notes point at stages of these passes, so they and the kept flag must go together
// with the passes.
void NiD3DDefaultShader::ClearPasses() {
    m_bPassesKept = false;
    m_uiMapStages = 0;
    NiD3DShader::ClearPasses();
}

std::uint32_t NiD3DDefaultShader::EndPipeline(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                              NiDX9GeometryBufferData* pkBufferData,
                                              const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                              const NiXform& kWorld, const NiSphereBound& kBound) {
    // The passes may have changed the lighting; the base class's end step should find it as its
    // begin step left it.
    if (m_pkStateCache) m_pkStateCache->SetRenderState(kRsLighting, m_uiLighting);
    return NiD3DShader::EndPipeline(pkGeometry, pkSkin, pkBufferData, pkProperties, pkEffects, kWorld, kBound);
}

// --- Effects -----------------------------------------------------------------------------

void NiD3DDefaultShader::ResetEffectLists() {
    // Forgetting the filed state makes the next SetEffectState file anew. It compares addresses,
    // so without this an effect state edited in place would be missed.
    for (std::vector<NiTextureEffect*>& kList : m_akEffects) kList.clear();
    m_pkFiledEffects = nullptr;
    m_bHasEffects = false;
}

void NiD3DDefaultShader::SetEffectState(const NiEffectState* pkEffects) {
    if (pkEffects == m_pkFiledEffects) return;
    for (std::vector<NiTextureEffect*>& kList : m_akEffects) kList.clear();
    m_pkFiledEffects = pkEffects;
    m_bHasEffects = false;
    if (!pkEffects) return;
    // An entry that is not a texture effect casts to null, which AddEffect ignores.
    for (const NiEffectState::Entry* pkEntry = pkEffects->GetProjLightList(); pkEntry; pkEntry = pkEntry->GetNext()) {
        AddEffect(NiDynamicCast<NiTextureEffect>(pkEntry->GetEffect()));
    }
    for (const NiEffectState::Entry* pkEntry = pkEffects->GetProjShadowList(); pkEntry; pkEntry = pkEntry->GetNext()) {
        AddEffect(NiDynamicCast<NiTextureEffect>(pkEntry->GetEffect()));
    }
    AddEffect(pkEffects->GetEnvironmentMap());
    AddEffect(pkEffects->GetFogMap());
    // Counts effects that passed AddEffect's tests: a state whose effects are all switched off
    // leaves this false and the build can still be kept.
    for (const std::vector<NiTextureEffect*>& kList : m_akEffects) m_bHasEffects = m_bHasEffects || !kList.empty();
}

// Leaves out effects that are null, switched off, without a texture, or with a texture the texture
// manager has no format index for, so the building steps need no such tests.
void NiD3DDefaultShader::AddEffect(NiTextureEffect* pkEffect) {
    if (!pkEffect || !pkEffect->GetSwitch() || !pkEffect->GetEffectTexture()) return;
    NiDX9TextureManager* pkManager = m_pkRenderer ? m_pkRenderer->GetTextureManager() : nullptr;
    if (!pkManager || pkManager->GetFormatIndex(pkEffect->GetEffectTexture()) == NiDX9TextureManager::kNoFormatIndex) {
        return;
    }
    // Effects with a clipping plane are filed apart because they take two stages, the projection
    // and the plane.
    const bool bPlaned = pkEffect->GetClippingPlaneEnable();
    switch (pkEffect->GetTextureType()) {
        case NiTextureEffect::PROJECTED_LIGHT:
            m_akEffects[bPlaned ? LIGHTS_PLANED : LIGHTS].push_back(pkEffect);
            break;
        case NiTextureEffect::PROJECTED_SHADOW:
            m_akEffects[bPlaned ? SHADOWS_PLANED : SHADOWS].push_back(pkEffect);
            break;
        case NiTextureEffect::ENVIRONMENT_MAP:
            m_akEffects[ENVIRONMENT_MAPS].push_back(pkEffect);
            break;
        case NiTextureEffect::FOG_MAP:
            m_akEffects[FOG_MAPS].push_back(pkEffect);
            break;
        default:
            break;
    }
}

// --- Pass bookkeeping ----------------------------------------------------------------------

void NiD3DDefaultShader::BeginPass(std::uint32_t uiSrcBlend, std::uint32_t uiDestBlend, bool bReserveAlpha,
                                   bool bAlphaFromDiffuse) {
    // An open pass is used further with the blending and reserve it was opened with. A caller that
    // needs other blending has to close it first, usually after asking PassBlendMatches.
    if (m_pkBuildPass) return;
    NiD3DShaderPass* pkPass = NiD3DShaderPass::CreatePass();
    if (m_uiPassCount >= m_kPasses.GetCapacity()) {
        m_kPasses.SetCapacity(m_kPasses.GetCapacity() + m_kPasses.GetGrowStep());
    }
    m_kPasses.SetAt(m_uiPassCount, pkPass);
    // Gives up the reference that came with creation; the pass list keeps the pass alive, and
    // m_pkBuildPass merely points to it.
    pkPass->DropReference();
    m_pkBuildPass = pkPass;
    // The first pass takes its blending from the geometry's own properties. Later ones say how
    // they combine with the frame, where ONE and ZERO mean overwriting and need no blending.
    if (m_uiPassCount != 0) {
        if (uiSrcBlend == kBlendOne && uiDestBlend == kBlendZero) {
            pkPass->SetRenderState(kRsAlphaBlendEnable, 0, true);
        } else {
            pkPass->SetRenderState(kRsSrcBlend, uiSrcBlend, false);
            pkPass->SetRenderState(kRsDestBlend, uiDestBlend, false);
            pkPass->SetRenderState(kRsAlphaBlendEnable, 1, true);
        }
    }
    const NiDX9Renderer::StageLimits& kLimits = NiDX9Renderer::GetStageLimits();
    const std::uint32_t uiReserved = bReserveAlpha ? 1 : 0;
    // With 8 blend stages, 4 textures and a reserve, 7 stages and 3 textures are left to hand out.
    // The comparison keeps a limit of 0 from wrapping round.
    m_uiStagesLeft = kLimits.m_uiMaxTextureBlendStages > uiReserved ? kLimits.m_uiMaxTextureBlendStages - uiReserved : 0;
    m_uiTexturesLeft =
        kLimits.m_uiMaxSimultaneousTextures > uiReserved ? kLimits.m_uiMaxSimultaneousTextures - uiReserved : 0;
    m_bReserveAlpha = bReserveAlpha;
    m_bAlphaFromDiffuse = bAlphaFromDiffuse;
}

void NiD3DDefaultShader::EndPass(const Map* pkBaseMap) {
    if (!m_pkBuildPass) return;
    // The last stage brings in the base map's alpha for a pass that could not hold the map itself.
    if (m_bReserveAlpha && pkBaseMap) {
        // The room kept when the pass was opened.
        m_uiStagesLeft = 1;
        m_uiTexturesLeft = 1;
        if (NiD3DTextureStage* pkStage = AddMapStage(pkBaseMap)) {
            // Argument 2 of the colour is the current value, so the colour passes through
            // unchanged. For a textured map the alpha becomes the map's alpha times the vertex
            // alpha.
            Set(pkStage, kTssColorOp, kTopSelectArg2);
            Set(pkStage, kTssAlphaOp, kTopModulate);
            Set(pkStage, kTssAlphaArg2, kTaDiffuse);
        }
    }
    // A pass is counted when it closes. While it is open m_uiPassCount is its index, so the tests
    // for 0 in the build steps mean that no pass has been closed yet.
    m_pkBuildPass = nullptr;
    ++m_uiPassCount;
    m_uiStagesLeft = 0;
    m_uiTexturesLeft = 0;
}

// Tells whether stages meant for this blending can join the open pass. With no pass open, or with
// the first one open, the answer is yes: the first pass has nothing of ours in the frame to
// combine with, so its stages do the combining.
bool NiD3DDefaultShader::PassBlendMatches(std::uint32_t uiSrcBlend, std::uint32_t uiDestBlend) const {
    if (m_uiPassCount == 0 || !m_pkBuildPass) return true;
    std::uint32_t uiSrc = 0;
    std::uint32_t uiDest = 0;
    bool bSaved = false;
    return m_pkBuildPass->GetRenderState(kRsSrcBlend, uiSrc, bSaved) && uiSrc == uiSrcBlend &&
           m_pkBuildPass->GetRenderState(kRsDestBlend, uiDest, bSaved) && uiDest == uiDestBlend;
}

void NiD3DDefaultShader::SetPassRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    if (m_pkBuildPass) m_pkBuildPass->SetRenderState(uiState, uiValue, bSave);
}

// Has to be asked before the new stage is added, since adding it raises the count.
bool NiD3DDefaultShader::StageIsFirst() const { return !m_pkBuildPass || m_pkBuildPass->GetStageCount() == 0; }

// --- Stages --------------------------------------------------------------------------------

NiD3DTextureStage* NiD3DDefaultShader::TakeStage(bool bNeedsTexture) {
    // Null stands for no room. The build steps then go on without the map instead of failing.
    if (!m_pkBuildPass || m_uiStagesLeft == 0 || (bNeedsTexture && m_uiTexturesLeft == 0)) return nullptr;
    NiD3DTextureStage* pkStage = NiD3DTextureStage::CreateStage();
    // A result other than 0 means the pass did not take the stage, so the reference from creation
    // is the one to release.
    if (m_pkBuildPass->SetStage(m_pkBuildPass->GetStageCount(), pkStage) != 0) {
        pkStage->DropReference();
        return nullptr;
    }
    pkStage->DropReference();
    --m_uiStagesLeft;
    // A stage without a texture lowers the texture count too, but a count of 0 does not prevent
    // such a stage.
    if (m_uiTexturesLeft > 0) --m_uiTexturesLeft;
    return pkStage;
}

// A null map or one without a texture gives a stage that outputs the vertex colour; it needs a
// stage but no free texture.
NiD3DTextureStage* NiD3DDefaultShader::AddMapStage(const Map* pkMap) {
    const bool bTextured = pkMap && pkMap->GetTexture();
    NiD3DTextureStage* pkStage = TakeStage(bTextured);
    if (!pkStage) return nullptr;
    Set(pkStage, kTssResultArg, kTaCurrent);
    FillMapStage(pkStage, bTextured ? pkMap : nullptr);
    return pkStage;
}

void NiD3DDefaultShader::FillMapStage(NiD3DTextureStage* pkStage, const Map* pkMap) {
    if (!pkMap) {
        Set(pkStage, kTssColorOp, kTopSelectArg1);
        Set(pkStage, kTssColorArg1, kTaDiffuse);
        Set(pkStage, kTssColorArg2, kTaCurrent);
        // The request for vertex alpha holds for one stage: the first stage filled takes it, and
        // later ones pass on the alpha they receive.
        Set(pkStage, kTssAlphaOp, m_bAlphaFromDiffuse ? kTopSelectArg1 : kTopSelectArg2);
        m_bAlphaFromDiffuse = false;
        Set(pkStage, kTssAlphaArg1, kTaDiffuse);
        Set(pkStage, kTssAlphaArg2, kTaCurrent);
        return;
    }
    // The stage holds the texture; its own set of the set index is not written back.
    pkStage->SetTexture(pkMap->GetTexture());
    // The note lets later draws through kept passes replace this stage's texture with their own.
    if (m_bPassesKept) NoteMapStage(pkStage, pkMap);
    // A map that asks for set 3 of a geometry with two sets reads set 1, the last one present.
    Set(pkStage, kTssTexCoordIndex, std::min(pkMap->GetTextureIndex(), m_uiMaxTexCoordIndex));
    // A starting point that shows the texture alone; callers then replace the operations they want
    // different.
    CombineTextureWithCurrent(pkStage, kTopSelectArg1);
    pkStage->SetFilterMode(pkMap->GetFilterMode());
    pkStage->SetClampMode(pkMap->GetClampMode());
    CopyMapTransform(pkStage, pkMap);
}

// Argument 1 is the texture and argument 2 the running result, so a caller can often change the
// operation alone. The texture's alpha stays unused until a caller picks an alpha operation that
// reads argument 1.
void NiD3DDefaultShader::CombineTextureWithCurrent(NiD3DTextureStage* pkStage, std::uint32_t uiColorOp) {
    Set(pkStage, kTssColorOp, uiColorOp);
    Set(pkStage, kTssColorArg1, kTaTexture);
    Set(pkStage, kTssColorArg2, kTaCurrent);
    Set(pkStage, kTssAlphaOp, kTopSelectArg2);
    Set(pkStage, kTssAlphaArg1, kTaTexture);
    Set(pkStage, kTssAlphaArg2, m_bAlphaFromDiffuse ? kTaDiffuse : kTaCurrent);
    m_bAlphaFromDiffuse = false;
}

void NiD3DDefaultShader::CopyMapTransform(NiD3DTextureStage* pkStage, const Map* pkMap) {
    NiUVTransform* pkTransform = pkMap->GetTextureTransform();
    if (!pkTransform) {
        // Both the switch and the flags are cleared, so that the stage neither sends a matrix nor
        // has the device apply one.
        pkStage->SetTransformEnabled(false);
        Set(pkStage, kTssTextureTransformFlags, kTtfDisable);
        return;
    }
    const NiMat33& kUV = pkTransform->GetMatrix();
    GfxMatrix4 kMatrix;
    for (auto& afRow : kMatrix.m_aafM) std::fill(std::begin(afRow), std::end(afRow), 0.0f);
    // Row 0 of the 3x3 becomes column 0 (u), row 1 column 1 (v).
    for (int i = 0; i < 3; ++i) {
        // Direct3D extends a two-part coordinate to (u, v, 1), so the third column of the 3x3
        // matrix, the offset, lands in row 2: the new u is u * M00 + v * M10 + M20.
        kMatrix.m_aafM[i][0] = kUV.GetEntry(0, i);
        kMatrix.m_aafM[i][1] = kUV.GetEntry(1, i);
    }
    pkStage->SetTextureTransform(kMatrix);
    pkStage->SetTransformEnabled(true);
    Set(pkStage, kTssTextureTransformFlags, kTtfCount2);
}

// The device uses a bump stage to shift the texture coordinates of the stage after it, so the
// environment map has to be added right behind this one.
NiD3DTextureStage* NiD3DDefaultShader::AddBumpStage(const NiTexturingProperty::BumpMap* pkMap) {
    NiD3DTextureStage* pkStage = TakeStage(true);
    if (!pkStage) return nullptr;
    FillMapStage(pkStage, pkMap);
    Set(pkStage, kTssColorOp, m_uiBumpOperation);
    // Stage states are 32-bit words, so the floats go in by their bit patterns: 1.0 is sent as
    // 0x3F800000.
    Set(pkStage, kTssBumpEnvMat00, std::bit_cast<std::uint32_t>(pkMap->GetBumpMat00()));
    Set(pkStage, kTssBumpEnvMat01, std::bit_cast<std::uint32_t>(pkMap->GetBumpMat01()));
    Set(pkStage, kTssBumpEnvMat10, std::bit_cast<std::uint32_t>(pkMap->GetBumpMat10()));
    Set(pkStage, kTssBumpEnvMat11, std::bit_cast<std::uint32_t>(pkMap->GetBumpMat11()));
    Set(pkStage, kTssBumpEnvLScale, std::bit_cast<std::uint32_t>(pkMap->GetLumaScale()));
    Set(pkStage, kTssBumpEnvLOffset, std::bit_cast<std::uint32_t>(pkMap->GetLumaOffset()));
    return pkStage;
}

NiD3DTextureStage* NiD3DDefaultShader::AddProjectedStage(NiTextureEffect* pkEffect) {
    NiD3DTextureStage* pkStage = TakeStage(true);
    if (!pkStage) return nullptr;
    pkStage->SetTexture(pkEffect->GetEffectTexture());
    Set(pkStage, kTssTexCoordIndex, 1);
    CombineTextureWithCurrent(pkStage, kTopSelectArg1);
    // An effect whose coordinate mode has no generator keeps the set index given above and gets no
    // projection.
    if (NiD3DTextureEffectGenerators::Generator pfnGenerate =
            NiD3DTextureEffectGenerators::Get(pkEffect->GetTextureCoordGen())) {
        pfnGenerate(pkEffect->GetWorldProjectionMatrix(), pkEffect->GetWorldProjectionTranslation(), pkStage, false,
                    m_pkRenderer);
    }
    pkStage->SetFilterMode(pkEffect->GetTextureFilter());
    pkStage->SetClampMode(pkEffect->GetTextureClamp());
    return pkStage;
}

NiD3DTextureStage* NiD3DDefaultShader::AddClipPlaneStage(NiTextureEffect* pkEffect) {
    NiD3DTextureStage* pkStage = TakeStage(true);
    if (!pkStage) return nullptr;
    pkStage->SetTexture(m_pkRenderer ? m_pkRenderer->GetTwoByOneTexture() : nullptr);
    // The device feeds the vertex's position in camera space to the stage as its coordinate, so
    // the matrix below has to lead from camera space to the plane distance.
    Set(pkStage, kTssTexCoordIndex, kTciCameraSpacePosition);
    pkStage->SetTransformEnabled(true);
    Set(pkStage, kTssTextureTransformFlags, kTtfCount2);
    CombineTextureWithCurrent(pkStage, kTopModulate);
    pkStage->SetFilterMode(0);
    pkStage->SetClampMode(0);

    // u is the signed distance of the world-space point to the plane, plus 0.5.
    const NiPlaneEq& kPlane = pkEffect->GetWorldClippingPlane();
    // A shadow's plane is turned round, which swaps the sides the two texels fall on. BuildShadows
    // also adds this stage where a light multiplies by it.
    const float fSign = pkEffect->GetTextureType() == NiTextureEffect::PROJECTED_SHADOW ? -1.0f : 1.0f;
    const NiVec3 kNormal = kPlane.m_kNormal * fSign;
    const float fConstant = kPlane.m_fConstant * fSign;
    const GfxMatrix4 kIdentity;
    const GfxMatrix4& kView = m_pkRenderer ? m_pkRenderer->GetInverseView() : kIdentity;
    GfxMatrix4 kMatrix;
    for (auto& afRow : kMatrix.m_aafM) std::fill(std::begin(afRow), std::end(afRow), 0.0f);
    for (int i = 0; i < 4; ++i) {
        // Row i of the inverse view matrix dotted with the normal. A camera-space point times this
        // column equals the world-space point dotted with the normal, without working out the
        // world position. The other columns stay 0, so v is 0.
        kMatrix.m_aafM[i][0] = kView.m_aafM[i][0] * kNormal.x + kView.m_aafM[i][1] * kNormal.y +
                               kView.m_aafM[i][2] * kNormal.z;
    }
    // Half a unit puts the plane on the border between the two texels. For normal (1, 0, 0) and
    // constant 10, a point at x = 10 gets u = 0.5, one at x = 12 gets 2.5 and one at x = 9 gets
    // -0.5.
    kMatrix.m_aafM[3][0] += 0.5f - fConstant;
    pkStage->SetTextureTransform(kMatrix);
    return pkStage;
}

// --- Building ------------------------------------------------------------------------------

std::int32_t NiD3DDefaultShader::BuildPasses(NiGeometry* pkGeometry, NiSkinInstance*,
                                             NiDX9GeometryBufferData* pkBufferData,
                                             const NiActiveProperties* pkProperties, const NiEffectState* pkEffects) {
    // Unlike RefreshPipeline this does not clear the passes first. New ones are added behind those
    // present, and Build then does not keep them.
    if (!FileInputs(pkGeometry, pkBufferData, pkProperties, pkEffects)) return -1;
    BuildKey kKey;
    MakeKey(pkProperties, kKey);
    Inputs kIn;
    DeriveInputs(pkProperties, kIn);
    Build(kIn, kKey);
    return 0;
}

bool NiD3DDefaultShader::FileInputs(NiGeometry* pkGeometry, NiDX9GeometryBufferData* pkBufferData,
                                    const NiActiveProperties* pkProperties, const NiEffectState* pkEffects) {
    // 1. What a build needs.
    if (!pkBufferData) return false;
    // Without a geometry nothing could be packed later, so the buffers must be complete and the
    // properties given.
    if (!pkGeometry && (!pkBufferData->HasAllStreamBuffers() || !pkProperties)) return false;

    // 2. The effects and the texture sets.
    SetEffectState(pkEffects);
    const std::uint32_t uiSets =
        std::min(TextureSetsOf(pkGeometry ? pkGeometry->GetModelData() : nullptr, *pkBufferData), kMaxTextureSets);
    m_bHasSets = uiSets != 0;
    // Two sets allow the indices 0 and 1. With none the limit is 0 and m_bHasSets keeps the maps
    // out.
    m_uiMaxTexCoordIndex = m_bHasSets ? uiSets - 1 : 0;
    return true;
}

// Data that is not static is asked for its own count. For static data, or none, the set count is
// read from the format key of the buffers.
std::uint32_t NiD3DDefaultShader::TextureSetsOf(const NiGeometryData* pkData,
                                                const NiDX9GeometryBufferData& kBufferData) {
    if (pkData && pkData->GetConsistency() != NiGeometryData::STATIC) return pkData->GetTextureSets();
    return (kBufferData.GetVertexFormatKey() & NiDX9GeometryBufferData::KEY_TEXTURE_MASK) >>
           NiDX9GeometryBufferData::KEY_TEXTURE_SHIFT;
}

void NiD3DDefaultShader::DeriveInputs(const NiActiveProperties* pkProperties, Inputs& kIn) const {
    // 3. Derived values.
    const bool bHasSets = m_bHasSets;
    kIn.m_pkTexturing = pkProperties ? pkProperties->GetTexturing() : nullptr;
    kIn.m_pkAlpha = pkProperties ? pkProperties->GetAlpha() : nullptr;
    kIn.m_pkFog = pkProperties ? pkProperties->GetFog() : nullptr;
    if (const NiTexturingProperty* pkTex = kIn.m_pkTexturing) {
        kIn.m_uiApplyMode = pkTex->GetApplyMode();
        // Kept apart from the counted base map: the alpha stage in EndPass and the choice of a
        // reserve go by presence alone.
        kIn.m_pkBasePresent = pkTex->GetBaseMap();
        kIn.m_pkBase = Counted(pkTex->GetBaseMap(), bHasSets);
        kIn.m_pkDark = Counted(pkTex->GetDarkMap(), bHasSets);
        kIn.m_pkDetail = Counted(pkTex->GetDetailMap(), bHasSets);
        kIn.m_pkGloss = Counted(pkTex->GetGlossMap(), bHasSets);
        kIn.m_pkGlow = Counted(pkTex->GetGlowMap(), bHasSets);
        kIn.m_pkBump = static_cast<const NiTexturingProperty::BumpMap*>(Counted(pkTex->GetBumpMap(), bHasSets));
        // A slot present without a texture lowers the count; the rest go in slot order.
        // A count of 0 stays 0: the slots need no look.
        std::uint32_t uiCount = pkTex->GetDecalMapCount();
        // With a count of 3 and one slot lacking its texture, the count becomes 2 and the next
        // loop takes the first two decals that count.
        for (std::uint32_t i = 0; i < NiTexturingProperty::MAX_DECALS && uiCount > 0; ++i) {
            const Map* pkDecal = pkTex->GetDecalMap(i);
            if (pkDecal && !pkDecal->GetTexture()) --uiCount;
        }
        for (std::uint32_t i = 0; i < NiTexturingProperty::MAX_DECALS && kIn.m_uiDecals < uiCount; ++i) {
            if (const Map* pkDecal = Counted(pkTex->GetDecalMap(i), bHasSets)) kIn.m_apkDecals[kIn.m_uiDecals++] = pkDecal;
        }
    }
    kIn.m_uiBaseStages = (kIn.m_pkBase ? 1u : 0u) + (kIn.m_pkDetail ? 1u : 0u);
    kIn.m_bDarkLeft = kIn.m_pkDark != nullptr;
    // A dark map, two plain lights and one light with a plane make 1 + 2 + 2 = 5 stages.
    kIn.m_uiModulating = (kIn.m_bDarkLeft ? 1u : 0u) + GetEffectCount(LIGHTS) + 2 * GetEffectCount(LIGHTS_PLANED);
    kIn.m_bDiffusePending = kIn.m_uiApplyMode != NiTexturingProperty::APPLY_REPLACE;
    const NiAlphaProperty* pkAlpha = kIn.m_pkAlpha;
    // Blending counts here only if one of its factors reads alpha. Blending with ONE and ONE, for
    // example, gives the same picture whatever alpha the stages produce.
    kIn.m_bBlendWithAlpha = pkAlpha && pkAlpha->GetAlphaBlending() &&
                            (IsAlphaFunction(pkAlpha->GetSrcBlendMode()) || IsAlphaFunction(pkAlpha->GetDestBlendMode()));
    kIn.m_bAlphaMatters = kIn.m_bBlendWithAlpha || (pkAlpha && pkAlpha->GetAlphaTesting());
    // Alpha work is planned for only when blending or testing will look at it. APPLY_DECAL leaves
    // the base map's alpha out, and APPLY_REPLACE the vertex alpha.
    kIn.m_bReserveCandidate =
        kIn.m_bAlphaMatters && kIn.m_pkBasePresent && kIn.m_uiApplyMode != NiTexturingProperty::APPLY_DECAL;
    kIn.m_bDiffuseCandidate = kIn.m_bAlphaMatters && kIn.m_uiApplyMode != NiTexturingProperty::APPLY_REPLACE;
}

// Collects into fixed words what decides the shape of the passes, leaving the textures out so that
// geometries with different textures can share a build. An early return leaves the keepable bit
// unset.
void NiD3DDefaultShader::MakeKey(const NiActiveProperties* pkProperties, BuildKey& kKey) const {
    // Effects, decals and map transforms bring more into a build than the key holds: such
    // builds are not kept. Without effects the gloss and bump maps are not read.
    for (const std::vector<NiTextureEffect*>& kList : m_akEffects) {
        if (!kList.empty()) return;
    }
    static_assert(BuildKey::WORD_COUNT == BuildKey::MAPS + kKeptSlots.size());
    auto& auiWords = kKey.m_auiWords;
    const NiTexturingProperty* pkTexturing = pkProperties ? pkProperties->GetTexturing() : nullptr;
    std::uint32_t uiApplyMode = NiTexturingProperty::APPLY_MODULATE;
    if (pkTexturing) {
        if (pkTexturing->GetDecalMapCount() != 0) return;
        uiApplyMode = pkTexturing->GetApplyMode();
        for (std::uint32_t i = 0; i < kKeptSlots.size(); ++i) {
            // A base map is used even when it does not count (to restore alpha at a pass end).
            const Map* pkMap = pkTexturing->GetMap(kKeptSlots[i]);
            if (!pkMap) continue;
            const std::uint32_t uiClamp = pkMap->GetClampMode();
            const std::uint32_t uiFilter = pkMap->GetFilterMode();
            // A mode above 255 would run into the next field of the word and could make two
            // different maps look alike, so such a build is not kept.
            if (pkMap->GetTextureTransform() || uiClamp > kMapFieldMax || uiFilter > kMapFieldMax) return;
            // The set index goes in as the stage will use it, after the limit: index 5 and index 1
            // give the same word when there are two sets.
            auiWords[BuildKey::MAPS + i] = kMapPresent | (pkMap->GetTexture() ? kMapTextured : 0u) | uiClamp |
                                           uiFilter << kMapFilterShift |
                                           std::min(pkMap->GetTextureIndex(), m_uiMaxTexCoordIndex) << kMapSetShift;
        }
    }
    const NiAlphaProperty* pkAlpha = pkProperties ? pkProperties->GetAlpha() : nullptr;
    const NiFogProperty* pkFog = pkProperties ? pkProperties->GetFog() : nullptr;
    const NiDX9Renderer::StageLimits& kLimits = NiDX9Renderer::GetStageLimits();
    // The device limits decide how the maps are spread over passes, so a build made under other
    // limits must not match.
    auiWords[BuildKey::BLEND_STAGES] = kLimits.m_uiMaxTextureBlendStages;
    auiWords[BuildKey::TEXTURES] = kLimits.m_uiMaxSimultaneousTextures;
    auiWords[BuildKey::SAMPLERS] = kLimits.m_uiMaxSamplers;
    auiWords[BuildKey::APPLY_MODE] = uiApplyMode;
    auiWords[BuildKey::ALPHA] = pkAlpha ? kAlphaPresent | pkAlpha->GetFlags() : 0u;
    auiWords[BuildKey::FLAGS] = kKeepable | (m_bHasSets ? kHasSets : 0u) | (pkFog && pkFog->GetFog() ? kFogOn : 0u);
}

// Finds the map's slot by address in the texturing property being built from, and ties the stage
// to that slot.
void NiD3DDefaultShader::NoteMapStage(NiD3DTextureStage* pkStage, const Map* pkMap) {
    for (std::uint32_t i = 0; i < kKeptSlots.size(); ++i) {
        const std::uint32_t uiSlot = kKeptSlots[i];
        if (m_pkBuildTexturing && m_pkBuildTexturing->GetMap(uiSlot) == pkMap && m_uiMapStages < kMaxMapStages) {
            m_akMapStages[m_uiMapStages++] = {pkStage, uiSlot, i};
            return;
        }
    }
    // A texture that cannot be traced to a kept slot, or for which the notes have no room, could
    // not be exchanged later, so these passes serve this draw alone.
    m_bPassesKept = false;
}

void NiD3DDefaultShader::Build(Inputs& kIn, const BuildKey& kKey) {
    // Kept only when these passes are all the shader holds.
    m_bPassesKept = (kKey.m_auiWords[BuildKey::FLAGS] & kKeepable) != 0 && m_uiPassCount == 0;
    m_kBuiltKey = kKey;
    // A new serial makes the records that geometries hold of the previous build stop matching.
    m_uiBuildSerial = s_uiNextBuildSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    m_uiMapStages = 0;
    m_pkBuildTexturing = kIn.m_pkTexturing;

    // Steps 4 to 9, in this order: they share the open pass and what it has room for.
    BuildBasePhase(kIn);
    if (kIn.m_uiDecals != 0) BuildDecals(kIn);
    if (GetEffectCount(SHADOWS_PLANED) + GetEffectCount(SHADOWS) != 0) BuildShadows(kIn);
    if (GetEffectCount(ENVIRONMENT_MAPS) != 0) BuildEnvironment(kIn);
    if (kIn.m_pkGlow) BuildGlow(kIn);
    if (GetEffectCount(FOG_MAPS) != 0) BuildFogMaps(kIn);

    // Step 10: the open pass closes, then fog gets a pass of its own when several passes need it.
    EndPass(kIn.m_pkBasePresent);
    // Runs after the last pass is closed, since it looks at the finished passes and their number.
    AddFogPass(kIn.m_pkFog, kIn.m_pkAlpha, kIn.m_pkBasePresent, kIn.m_uiApplyMode);
    // Taken after the fog pass, so the count covers what the build added. RefreshPipeline compares
    // it to notice passes changed from outside.
    m_uiKeptPassCount = m_uiPassCount;
    m_pkBuildTexturing = nullptr;
}

// Dark map and lights are summed: the first stage of a pass keeps its texture as the start value,
// and later ones add to it. uiLeft includes the stage being combined.
void NiD3DDefaultShader::CombineModulating(NiD3DTextureStage* pkStage, bool bFirst, Inputs& kIn,
                                           std::uint32_t uiLeft) {
    if (!bFirst) {
        Set(pkStage, kTssColorOp, kTopAdd);
    } else if (kIn.m_bDiffusePending && uiLeft < 2) {
        // The only modulating stage: it carries the diffuse colour itself.
        Set(pkStage, kTssColorOp, kTopModulate);
        Set(pkStage, kTssColorArg2, kTaDiffuse);
        Set(pkStage, kTssAlphaOp, kTopSelectArg2);
        Set(pkStage, kTssAlphaArg2, kTaDiffuse);
        kIn.m_bDiffusePending = false;
    }
}

// Forms (dark map + lights) * base * detail * vertex colour, over several passes if needed. On a
// device with two textures, a dark map, one plain light and a base map take two: the first adds
// the light to the dark map, the second multiplies the frame by base times vertex colour. The last
// pass stays open for the phases that follow.
void NiD3DDefaultShader::BuildBasePhase(Inputs& kIn) {
    const std::uint32_t uiMaxTextures = NiDX9Renderer::GetStageLimits().m_uiMaxSimultaneousTextures;
    const std::uint32_t uiPlanedTotal = GetEffectCount(LIGHTS_PLANED);
    const std::uint32_t uiPlainTotal = GetEffectCount(LIGHTS);
    bool bStalled = false;
    while (kIn.m_bDiffusePending || kIn.m_uiBaseStages != 0 || kIn.m_uiModulating != 0) {
        const std::uint32_t uiPlanedLeft = uiPlanedTotal - kIn.m_uiNextPlaned;
        // The vertex colour gets a stage of its own when no other can carry it: with a clipped
        // light left, with several summed stages, or without base and detail map. Otherwise the
        // base or the single summed stage takes it in.
        const std::uint32_t uiNeed =
            kIn.m_uiBaseStages +
            (kIn.m_bDiffusePending && (uiPlanedLeft != 0 || kIn.m_uiModulating > 1 || kIn.m_uiBaseStages == 0) ? 1u
                                                                                                              : 0u);
        // One pass can hold everything only if it is the first. Once part of the sum is in the
        // frame, the base map has to wait until the rest of the sum is there too, because adding
        // and multiplying need different frame blending.
        bool bFits = m_uiPassCount == 0 ? uiPlanedTotal < 2 && uiNeed + kIn.m_uiModulating <= uiMaxTextures
                                        : kIn.m_uiModulating == 0 && uiNeed <= uiMaxTextures;
        // A pass that placed nothing would be opened again for ever: finish in this one.
        bFits = bFits || bStalled;

        // With the sum complete, this pass multiplies the frame; until then passes add to it. For
        // the first pass the factors are not used.
        if (kIn.m_uiModulating == 0) {
            BeginPass(kBlendZero, kBlendSrcColor, !bFits && kIn.m_bReserveCandidate,
                      !bFits && kIn.m_bDiffuseCandidate);
        } else {
            BeginPass(kIn.SourceBlend(), kBlendOne, !bFits && kIn.m_bReserveCandidate,
                      !bFits && kIn.m_bDiffuseCandidate);
        }
        const std::uint32_t uiModulatingBefore = kIn.m_uiModulating;

        // A clipped light opens its pass, one to a pass: its plane stage multiplies the result so
        // far, and would clip the lights or dark map placed before it.
        if (uiPlanedLeft != 0) {
            NiTextureEffect* pkLight = m_akEffects[LIGHTS_PLANED][kIn.m_uiNextPlaned++];
            AddProjectedStage(pkLight);
            if (HasRoom()) AddClipPlaneStage(pkLight);
            // Two are taken off even when the plane stage found no room, so the loop cannot wait
            // for a stage that will not come.
            kIn.m_uiModulating -= 2;
        }
        if (kIn.m_bDarkLeft && HasRoom()) {
            const bool bFirst = StageIsFirst();
            const std::uint32_t uiLeft =
                (uiPlanedTotal - kIn.m_uiNextPlaned) + (uiPlainTotal - kIn.m_uiNextLight) + 1;
            if (NiD3DTextureStage* pkStage = AddMapStage(kIn.m_pkDark)) CombineModulating(pkStage, bFirst, kIn, uiLeft);
            kIn.m_bDarkLeft = false;
            --kIn.m_uiModulating;
        }
        while (kIn.m_uiNextLight < uiPlainTotal && HasRoom()) {
            const bool bFirst = StageIsFirst();
            // Counted before the cursor moves on, so this light is included: 1 means it is the
            // last one.
            const std::uint32_t uiLeft = (uiPlanedTotal - kIn.m_uiNextPlaned) + (uiPlainTotal - kIn.m_uiNextLight) +
                                         (kIn.m_bDarkLeft ? 1u : 0u);
            NiTextureEffect* pkLight = m_akEffects[LIGHTS][kIn.m_uiNextLight++];
            if (NiD3DTextureStage* pkStage = AddProjectedStage(pkLight)) {
                CombineModulating(pkStage, bFirst, kIn, uiLeft);
            }
            --kIn.m_uiModulating;
        }

        if (!bFits) {
            EndPass(kIn.m_pkBasePresent);
            // No progress in a pass would repeat for ever, so the next turn is made to finish with
            // whatever fits.
            bStalled = kIn.m_uiModulating == uiModulatingBefore;
            continue;
        }

        if (kIn.m_pkBase) {
            const bool bFirst = StageIsFirst();
            if (NiD3DTextureStage* pkStage = AddMapStage(kIn.m_pkBase)) {
                if (!bFirst) {
                    Set(pkStage, kTssColorOp, kTopModulate);
                    // When an earlier stage has already taken the vertex colour and its alpha is
                    // wanted, the map's alpha multiplies the running alpha. Otherwise the map's
                    // alpha replaces it.
                    Set(pkStage, kTssAlphaOp,
                        kIn.m_bDiffuseCandidate && !kIn.m_bDiffusePending ? kTopModulate : kTopSelectArg1);
                } else if (kIn.m_bDiffusePending) {
                    Set(pkStage, kTssColorOp, kTopModulate);
                    Set(pkStage, kTssColorArg2, kTaDiffuse);
                    Set(pkStage, kTssAlphaOp, kTopModulate);
                    Set(pkStage, kTssAlphaArg2, kTaDiffuse);
                    kIn.m_bDiffusePending = false;
                } else {
                    Set(pkStage, kTssColorOp, kTopSelectArg1);
                    Set(pkStage, kTssAlphaOp, kTopSelectArg1);
                }
            }
        }
        if (kIn.m_pkDetail) {
            const bool bFirst = StageIsFirst();
            if (NiD3DTextureStage* pkStage = AddMapStage(kIn.m_pkDetail)) {
                // Doubling makes mid grey neutral: a detail value of 0.5 leaves the colour as it
                // is, a brighter one raises it.
                Set(pkStage, kTssColorOp, kTopModulate2x);
                if (bFirst) {
                    Set(pkStage, kTssColorArg2, kTaDiffuse);
                    Set(pkStage, kTssAlphaArg2, kTaDiffuse);
                    Set(pkStage, kTssAlphaOp, kTopModulate2x);
                    kIn.m_bDiffusePending = false;
                }
            }
        }
        if (kIn.m_bDiffusePending) {
            const bool bFirst = StageIsFirst();
            if (NiD3DTextureStage* pkStage = AddMapStage(nullptr)) {
                // The vertex colour multiplies what is there only in APPLY_MODULATE and behind
                // another stage; in other cases the stage outputs it by itself.
                const bool bModulate = !bFirst && kIn.m_uiApplyMode == NiTexturingProperty::APPLY_MODULATE;
                Set(pkStage, kTssColorOp, bModulate ? kTopModulate : kTopSelectArg1);
                Set(pkStage, kTssAlphaOp, bModulate ? kTopModulate : kTopSelectArg1);
            }
        }
        // Whatever found no room is dropped: the phase ends with this pass open.
        kIn.m_uiBaseStages = 0;
        kIn.m_bDiffusePending = false;
        kIn.m_uiModulating = 0;
        kIn.m_bDarkLeft = false;
        kIn.m_uiNextPlaned = uiPlanedTotal;
        kIn.m_uiNextLight = uiPlainTotal;
    }
}

// Lays the decals over the base, inside the first pass if possible and otherwise in passes that
// blend over the frame by alpha. The cursor uiNext carries on from one way to the other, so a
// decal that found no room in the first pass starts the next.
void NiD3DDefaultShader::BuildDecals(Inputs& kIn) {
    std::uint32_t uiNext = 0;
    const bool bReplace = kIn.m_uiApplyMode == NiTexturingProperty::APPLY_REPLACE;
    // The first pass can take decals only if its final alpha is not needed and no vertex colour
    // has to light them; the device must also be able to blend by a texture's alpha.
    if (m_bCanBlendTextureAlpha && m_uiPassCount == 0 && !kIn.m_bAlphaMatters && bReplace) {
        // Usually the base phase has left a pass open, and then this call changes nothing.
        BeginPass(kBlendOne, kBlendZero, false, false);
        while (uiNext < kIn.m_uiDecals && HasRoom()) {
            if (NiD3DTextureStage* pkStage = AddMapStage(kIn.m_apkDecals[uiNext])) {
                Set(pkStage, kTssColorOp, kTopBlendTextureAlpha);
            }
            ++uiNext;
        }
        if (uiNext < kIn.m_uiDecals) EndPass(nullptr);
    } else {
        EndPass(kIn.m_pkBasePresent);
    }
    while (uiNext < kIn.m_uiDecals) {
        BeginPass(kBlendSrcAlpha, kBlendInvSrcAlpha, false, false);
        NiD3DTextureStage* pkStage = AddMapStage(kIn.m_apkDecals[uiNext++]);
        // A decal that takes the vertex colour gets a pass to itself, multiplied by that colour in
        // both colour and alpha.
        if (pkStage && !bReplace) {
            Set(pkStage, kTssColorOp, kTopModulate);
            Set(pkStage, kTssColorArg2, kTaDiffuse);
            Set(pkStage, kTssAlphaOp, kTopModulate);
            Set(pkStage, kTssAlphaArg2, kTaDiffuse);
        } else if (pkStage && !m_bCanBlendTextureAlpha) {
            Set(pkStage, kTssAlphaOp, kTopSelectArg1);
        } else if (pkStage) {
            // Several decals share this pass, so the first one's colour is multiplied by its own
            // alpha to start the blend: colour 0.8 with alpha 0.5 starts as 0.4. The following
            // decals are blended over it.
            Set(pkStage, kTssColorOp, kTopModulate);
            Set(pkStage, kTssColorArg2, kTaTexture | kTaAlphaReplicate);
            Set(pkStage, kTssAlphaOp, kTopSelectArg1);
            while (uiNext < kIn.m_uiDecals && HasRoom()) {
                if (NiD3DTextureStage* pkMore = AddMapStage(kIn.m_apkDecals[uiNext])) {
                    Set(pkMore, kTssColorOp, kTopBlendTextureAlpha);
                    // The alphas add up to the cover of the whole stack: 0.5 and 0.25 give 0.75.
                    Set(pkMore, kTssAlphaOp, kTopAdd);
                }
                ++uiNext;
            }
        }
        EndPass(nullptr);
    }
}

// Shadow maps multiply the frame, so plain ones can share a pass by multiplying one another. The
// last pass stays open for the phases that follow.
void NiD3DDefaultShader::BuildShadows(Inputs& kIn) {
    const std::uint32_t uiPlanedTotal = GetEffectCount(SHADOWS_PLANED);
    const std::uint32_t uiPlainTotal = GetEffectCount(SHADOWS);
    // A clipped shadow needs a fresh pass, because its plane stage adds to the running result and
    // would brighten colours placed before it.
    if (uiPlanedTotal != 0 || !PassBlendMatches(kBlendZero, kBlendSrcColor)) EndPass(kIn.m_pkBasePresent);
    std::uint32_t uiPlaned = 0;
    std::uint32_t uiPlain = 0;
    while (uiPlaned < uiPlanedTotal || uiPlain < uiPlainTotal) {
        const bool bFresh = m_pkBuildPass == nullptr;
        BeginPass(kBlendZero, kBlendSrcColor, kIn.m_bReserveCandidate, kIn.m_bDiffuseCandidate);
        const std::uint32_t uiBefore = uiPlaned + uiPlain;
        if (uiPlaned < uiPlanedTotal) {
            NiTextureEffect* pkShadow = m_akEffects[SHADOWS_PLANED][uiPlaned++];
            AddProjectedStage(pkShadow);
            if (HasRoom()) {
                // Adding can only brighten the projected shadow. Under ZERO and SRCCOLOR blending
                // a result of white leaves the frame as it is, so the sum limits where the shadow
                // darkens.
                if (NiD3DTextureStage* pkClip = AddClipPlaneStage(pkShadow)) Set(pkClip, kTssColorOp, kTopAdd);
            }
        }
        while (uiPlain < uiPlainTotal && HasRoom()) {
            const bool bFirst = StageIsFirst();
            NiD3DTextureStage* pkStage = AddProjectedStage(m_akEffects[SHADOWS][uiPlain++]);
            if (pkStage && !bFirst) Set(pkStage, kTssColorOp, kTopModulate);
        }
        // Closed only if shadows are left; no base map is passed, so the alpha stage is not added.
        if (uiPlaned < uiPlanedTotal || uiPlain < uiPlainTotal) EndPass(nullptr);
        // Only a pass taken over full can place nothing; a fresh one that did would loop.
        if (bFresh && uiBefore == uiPlaned + uiPlain) break;
    }
}

// Adds the reflection to the frame, using the first environment map filed. In the stages the order
// is bump, environment, gloss.
void NiD3DDefaultShader::BuildEnvironment(Inputs& kIn) {
    NiTextureEffect* pkEnvironment = m_akEffects[ENVIRONMENT_MAPS][0];
    const Map* pkGloss = kIn.m_pkGloss;
    const NiTexturingProperty::BumpMap* pkBump = m_uiBumpOperation != kNoBump ? kIn.m_pkBump : nullptr;
    const NiDX9Renderer::StageLimits& kLimits = NiDX9Renderer::GetStageLimits();
    const std::uint32_t uiReserve = kIn.m_bReserveCandidate ? 1 : 0;
    std::uint32_t uiNeeded = 1 + (pkGloss ? 1 : 0) + (pkBump ? 1 : 0);
    // Gloss is given up before bump. With two stages, two textures and no reserve, all three need
    // 3, so gloss goes and bump stays with the environment map.
    while (uiNeeded > 1 && kLimits.m_uiMaxTextureBlendStages < uiNeeded + uiReserve &&
           kLimits.m_uiMaxSimultaneousTextures < uiNeeded + uiReserve) {
        if (pkGloss) {
            pkGloss = nullptr;
        } else {
            pkBump = nullptr;
        }
        --uiNeeded;
    }
    // The gloss stage multiplies the whole running result, which must therefore hold the
    // reflection alone. Without gloss the environment map may join an open pass with additive
    // blending, if there is room.
    if (pkGloss || !PassBlendMatches(kBlendOne, kBlendOne) || m_uiStagesLeft < uiNeeded ||
        m_uiTexturesLeft < uiNeeded) {
        EndPass(kIn.m_pkBasePresent);
    }
    // Taken before BeginPass, as afterwards a pass is open either way. In a pass that already held
    // colour the reflection is added by its stage; in a new one the frame blending adds it.
    const bool bWasOpen = m_pkBuildPass != nullptr;
    BeginPass(kIn.SourceBlend(), kBlendOne, kIn.m_bReserveCandidate, kIn.m_bDiffuseCandidate);
    if (pkBump && m_uiStagesLeft > 1 && m_uiTexturesLeft > 1) AddBumpStage(pkBump);
    if (NiD3DTextureStage* pkStage = AddProjectedStage(pkEnvironment); pkStage && bWasOpen) {
        Set(pkStage, kTssColorOp, kTopAdd);
    }
    if (pkGloss) {
        if (NiD3DTextureStage* pkStage = AddMapStage(pkGloss)) Set(pkStage, kTssColorOp, kTopModulate);
    }
}

// The glow map is added, either by its stage in the open pass or by the frame blending of a new
// pass.
void NiD3DDefaultShader::BuildGlow(Inputs& kIn) {
    if (!PassBlendMatches(kBlendOne, kBlendOne) || !HasRoom()) EndPass(kIn.m_pkBasePresent);
    const bool bNew = m_pkBuildPass == nullptr;
    BeginPass(kIn.SourceBlend(), kBlendOne, kIn.m_bReserveCandidate, kIn.m_bDiffuseCandidate);
    if (NiD3DTextureStage* pkStage = AddMapStage(kIn.m_pkGlow)) {
        // In a new pass the glow stands alone, since there is no earlier stage whose result could
        // be added.
        Set(pkStage, kTssColorOp, bNew ? kTopSelectArg1 : kTopAdd);
    }
}

// Blends the fog maps over the picture by their alpha: inside the first pass where the device can,
// and otherwise one map to a pass.
void NiD3DDefaultShader::BuildFogMaps(Inputs& kIn) {
    const std::uint32_t uiTotal = GetEffectCount(FOG_MAPS);
    std::uint32_t uiNext = 0;
    // While the first pass is still open the picture so far is the running result, so stages can
    // blend over it without going through the frame.
    if (m_bCanBlendTextureAlpha && m_uiPassCount == 0 && m_pkBuildPass) {
        while (uiNext < uiTotal && HasRoom()) {
            if (NiD3DTextureStage* pkStage = AddProjectedStage(m_akEffects[FOG_MAPS][uiNext])) {
                Set(pkStage, kTssColorOp, kTopBlendTextureAlpha);
            }
            ++uiNext;
        }
    }
    if (uiNext == uiTotal) return;
    if (!PassBlendMatches(kBlendSrcAlpha, kBlendInvSrcAlpha)) EndPass(nullptr);
    while (uiNext < uiTotal) {
        BeginPass(kBlendSrcAlpha, kBlendInvSrcAlpha, kIn.m_bReserveCandidate, kIn.m_bDiffuseCandidate);
        if (NiD3DTextureStage* pkStage = AddProjectedStage(m_akEffects[FOG_MAPS][uiNext])) {
            // The frame blending weighs the fog map by source alpha, so the pass has to output the
            // map's own alpha.
            Set(pkStage, kTssAlphaOp, kTopSelectArg1);
        }
        ++uiNext;
        EndPass(nullptr);
    }
}

// Fogging several combined passes with the fog colour would count that colour more than once. Here
// the passes that add colour fade to black instead, and one more pass adds the fog colour by
// itself. A single pass needs none of this and returns at once.
void NiD3DDefaultShader::AddFogPass(const NiFogProperty* pkFog, const NiAlphaProperty* pkAlpha, const Map* pkBaseMap,
                                    std::uint32_t uiApplyMode) {
    if (!pkFog || !pkFog->GetFog() || m_uiPassCount < 2) return;
    // The fog pass takes the fog colour current now: not a pass to keep.
    m_bPassesKept = false;
    const bool bAlphaOn = pkAlpha && (pkAlpha->GetAlphaBlending() || pkAlpha->GetAlphaTesting());
    const bool bUseBaseAlpha = bAlphaOn && pkBaseMap && uiApplyMode != NiTexturingProperty::APPLY_DECAL;
    const bool bAlphaFromDiffuse = bAlphaOn && uiApplyMode != NiTexturingProperty::APPLY_REPLACE;

    // Which passes fog to black: those whose colour reaches the frame unscaled by it.
    if (m_kFogFlags.size() < m_uiPassCount) m_kFogFlags.resize(m_uiPassCount);
    m_kFogFlags[0] = 1;
    for (std::uint32_t i = 1; i < m_uiPassCount; ++i) {
        const NiD3DShaderPass* pkPass = m_kPasses.GetAt(i);
        // These start values describe a pass opened with ONE and ZERO, for which BeginPass stores
        // no factors.
        std::uint32_t uiSrc = kBlendOne;
        std::uint32_t uiDest = kBlendZero;
        bool bSaved = false;
        pkPass->GetRenderState(kRsSrcBlend, uiSrc, bSaved);
        pkPass->GetRenderState(kRsDestBlend, uiDest, bSaved);
        m_kFogFlags[i] = 1;
        // A pass that merely scales the frame gets no fog, as fading it to black would darken the
        // frame again. A pass that replaces or scales what lies below takes the fading over from
        // the earlier passes. With a first pass followed by ZERO and SRCCOLOR, the first fades and
        // the second does not; with ONE and ONE both fade.
        if (uiSrc != kBlendSrcColor && uiSrc != kBlendInvSrcColor && uiDest != kBlendInvSrcColor &&
            uiDest != kBlendDestColor) {
            if (uiSrc == kBlendZero || uiSrc == kBlendDestColor) {
                m_kFogFlags[i] = 0;
            } else if (uiDest == kBlendZero || uiDest == kBlendSrcColor) {
                std::fill(m_kFogFlags.begin(), m_kFogFlags.begin() + i, 0u);
            }
        }
    }

    // Kept for the last pass, since the passes below set the fog colour state to black.
    const std::uint32_t uiFogColor = m_pkStateCache ? m_pkStateCache->GetRenderState(kRsFogColor) : 0;
    for (std::uint32_t i = 0; i < m_uiPassCount; ++i) {
        NiD3DShaderPass* pkPass = m_kPasses.GetAt(i);
        if (m_kFogFlags[i]) {
            pkPass->SetRenderState(kRsFogEnable, 1, true);
            pkPass->SetRenderState(kRsFogColor, kBlack, true);
        } else {
            pkPass->SetRenderState(kRsFogEnable, 0, true);
        }
    }

    // The alpha property's source factor weighs the added fog the same way as the geometry, so a
    // half transparent surface gets half the fog.
    const std::uint32_t uiSrc = pkAlpha ? NiD3DStateCacheBase::BlendFactor(pkAlpha->GetSrcBlendMode()) : kBlendOne;
    BeginPass(uiSrc, kBlendOne, false, false);
    NiD3DTextureStage* pkStage = AddMapStage(bUseBaseAlpha ? pkBaseMap : nullptr);
    SetPassRenderState(kRsTextureFactor, kBlack, true);
    if (pkStage) {
        Set(pkStage, kTssColorOp, kTopSelectArg1);
        // The texture factor is black, so only fog gives this pass colour. Where the device's fog
        // factor is 0.25 the earlier passes have kept 0.25 of their colour, and this pass adds
        // 0.75 of the fog colour.
        Set(pkStage, kTssColorArg1, kTaTFactor);
        // The alpha is rebuilt from the same sources as in the other passes, base map and vertex
        // colour, so that the blending and alpha test see matching values.
        if (bAlphaFromDiffuse) {
            Set(pkStage, kTssAlphaOp, bUseBaseAlpha ? kTopModulate : kTopSelectArg2);
            Set(pkStage, kTssAlphaArg2, kTaDiffuse);
        } else {
            Set(pkStage, kTssAlphaOp, kTopSelectArg1);
        }
    }
    SetPassRenderState(kRsFogEnable, 1, true);
    SetPassRenderState(kRsFogColor, uiFogColor, true);
    EndPass(nullptr);
}

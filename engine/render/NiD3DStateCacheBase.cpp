/*
 * Keeps a copy of the device's render states, texture stage states, textures, shaders and
 * material, and turns engine properties into device states. ApplyPropertyState hands each property
 * present to its Apply method, which maps engine enums to device codes through the tables below
 * and passes them to the state setters. Entries hold a current and a saved value; restores feed
 * the saved one back through the same setters. Changes also raise two epoch numbers, one for the
 * cache's state and one for the device's. InitDeviceDefaults must run before drawing, since it
 * brings device and cache into agreement.
 */
#include "engine/render/NiD3DStateCacheBase.h"

#include "core/stats/BrRenderCounters.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiDitherProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiShadeProperty.h"
#include "engine/core/properties/NiSpecularProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "platform/gfx/GfxCodes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <iterator>

using namespace gfx;

namespace {

// The engine's debug channel: it discards its text in this system.
void DebugOutput(const char*) {}

// Indexed by the engine's blend mode. NiD3DStateCache::ReadCaps uses the same index as the bit
// number in its blend masks, so a reordering here changes the meaning of those masks too.
constexpr std::uint32_t kBlendFactors[NiD3DStateCacheBase::kBlendFactorCount] = {
    kBlendOne,          kBlendZero,        kBlendSrcColor,  kBlendInvSrcColor,
    kBlendDestColor,    kBlendInvDestColor, kBlendSrcAlpha, kBlendInvSrcAlpha,
    kBlendDestAlpha,    kBlendInvDestAlpha, kBlendSrcAlphaSat,
};
// Used for alpha and depth tests. It cannot be shared with the stencil table below: here 0 is
// "always" and 7 is "never", there the two are exchanged.
constexpr std::uint32_t kTestFunctions[] = {
    kCmpAlways, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpNever,
};
constexpr std::uint32_t kStencilFunctions[] = {
    kCmpNever, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpAlways,
};
constexpr std::uint32_t kStencilActions[] = {
    kStencilOpKeep, kStencilOpZero, kStencilOpReplace, kStencilOpIncrSat, kStencilOpDecrSat, kStencilOpInvert,
};
// [draw mode][swap]
constexpr std::uint32_t kCullModes[4][2] = {
    {kCullClockwise, kCullCounterClockwise},
    {kCullClockwise, kCullCounterClockwise},
    {kCullCounterClockwise, kCullClockwise},
    {kCullNone, kCullNone},
};

// The array's length is part of its type, so the bound follows the table when rows are added. An
// index past the end gives 0: the stencil actions have six rows, so action 6 becomes 0.
template <std::size_t N>
std::uint32_t Lookup(const std::uint32_t (&auiTable)[N], std::uint32_t uiIndex) {
    return uiIndex < N ? auiTable[uiIndex] : 0;
}

struct StateDefault {
    std::uint32_t m_uiState;
    std::uint32_t m_uiValue;
};

// Float-valued states are sent as the float's bits in an integer. Rows whose default is 0.0f can
// simply say 0, since that float has all bits clear.
constexpr std::uint32_t kOneF = 0x3F800000;        // 1.0f
constexpr std::uint32_t kSixtyFourF = 0x42800000;  // 64.0f
constexpr std::uint32_t kAllBits = 0xFFFFFFFF;
constexpr std::uint32_t kDegreeLinear = 1;
constexpr std::uint32_t kDegreeCubic = 3;

// The device's documented defaults for every render state; z-enable is the creator's choice.
constinit StateDefault s_akRenderStateDefaults[] = {
    {kRsZEnable, kZbTrue},
    {kRsFillMode, kFillSolid},
    {kRsShadeMode, kShadeGouraud},
    {kRsZWriteEnable, 1},
    {kRsAlphaTestEnable, 0},
    {kRsLastPixel, 1},
    {kRsSrcBlend, kBlendOne},
    {kRsDestBlend, kBlendZero},
    {kRsCullMode, kCullCounterClockwise},
    {kRsZFunc, kCmpLessEqual},
    {kRsAlphaRef, 0},
    {kRsAlphaFunc, kCmpAlways},
    {kRsDitherEnable, 0},
    {kRsAlphaBlendEnable, 0},
    {kRsFogEnable, 0},
    {kRsSpecularEnable, 0},
    {kRsFogColor, 0},
    {kRsFogTableMode, kFogNone},
    {kRsFogStart, 0},
    {kRsFogEnd, kOneF},
    {kRsFogDensity, kOneF},
    {kRsRangeFogEnable, 0},
    {kRsStencilEnable, 0},
    {kRsStencilFail, kStencilOpKeep},
    {kRsStencilZFail, kStencilOpKeep},
    {kRsStencilPass, kStencilOpKeep},
    {kRsStencilFunc, kCmpAlways},
    {kRsStencilRef, 0},
    {kRsStencilMask, kAllBits},
    {kRsStencilWriteMask, kAllBits},
    {kRsTextureFactor, kAllBits},
    {kRsWrap0, 0},
    {kRsWrap0 + 1, 0},
    {kRsWrap0 + 2, 0},
    {kRsWrap0 + 3, 0},
    {kRsWrap0 + 4, 0},
    {kRsWrap0 + 5, 0},
    {kRsWrap0 + 6, 0},
    {kRsWrap7, 0},
    {kRsClipping, 1},
    {kRsLighting, 1},
    {kRsAmbient, 0},
    {kRsFogVertexMode, kFogNone},
    {kRsColorVertex, 1},
    {kRsLocalViewer, 1},
    {kRsNormalizeNormals, 0},
    {kRsDiffuseMaterialSource, kMcsColor1},
    {kRsSpecularMaterialSource, kMcsColor2},
    {kRsAmbientMaterialSource, kMcsMaterial},
    {kRsEmissiveMaterialSource, kMcsMaterial},
    {kRsVertexBlend, kVbfDisable},
    {kRsClipPlaneEnable, 0},
    {kRsPointSize, kOneF},
    {kRsPointSizeMin, kOneF},
    {kRsPointSpriteEnable, 0},
    {kRsPointScaleEnable, 0},
    {kRsPointScaleA, kOneF},
    {kRsPointScaleB, 0},
    {kRsPointScaleC, 0},
    {kRsMultisampleAntialias, 1},
    {kRsMultisampleMask, kAllBits},
    {kRsPatchEdgeStyle, 0},
    {kRsDebugMonitorToken, 0},
    {kRsPointSizeMax, kSixtyFourF},
    {kRsIndexedVertexBlendEnable, 0},
    {kRsColorWriteEnable, 0xF},
    {kRsTweenFactor, 0},
    {kRsBlendOp, kBlendOpAdd},
    {kRsPositionDegree, kDegreeCubic},
    {kRsNormalDegree, kDegreeLinear},
    {kRsScissorTestEnable, 0},
    {kRsSlopeScaleDepthBias, 0},
    {kRsAntialiasedLineEnable, 0},
    {kRsMinTessellationLevel, kOneF},
    {kRsMaxTessellationLevel, kOneF},
    {kRsAdaptiveTessX, 0},
    {kRsAdaptiveTessY, 0},
    {kRsAdaptiveTessZ, kOneF},
    {kRsAdaptiveTessW, 0},
    {kRsEnableAdaptiveTessellation, 0},
    {kRsTwoSidedStencilMode, 0},
    {kRsCcwStencilFail, kStencilOpKeep},
    {kRsCcwStencilZFail, kStencilOpKeep},
    {kRsCcwStencilPass, kStencilOpKeep},
    {kRsCcwStencilFunc, kCmpAlways},
    {kRsColorWriteEnable1, 0xF},
    {kRsColorWriteEnable2, 0xF},
    {kRsColorWriteEnable3, 0xF},
    {kRsBlendFactor, kAllBits},
    {kRsSrgbWriteEnable, 0},
    {kRsDepthBias, 0},
    {kRsWrap8, 0},
    {kRsWrap8 + 1, 0},
    {kRsWrap8 + 2, 0},
    {kRsWrap8 + 3, 0},
    {kRsWrap8 + 4, 0},
    {kRsWrap8 + 5, 0},
    {kRsWrap8 + 6, 0},
    {kRsWrap15, 0},
    {kRsSeparateAlphaBlendEnable, 0},
    {kRsSrcBlendAlpha, kBlendOne},
    {kRsDestBlendAlpha, kBlendZero},
    {kRsBlendOpAlpha, kBlendOpAdd},
};

// Per stage; colour and alpha operation and the coordinate index differ past stage 0.
constexpr StateDefault kStageStateDefaults[] = {
    {kTssColorOp, kTopModulate},
    {kTssColorArg1, kTaTexture},
    {kTssColorArg2, kTaCurrent},
    {kTssAlphaOp, kTopSelectArg1},
    {kTssAlphaArg1, kTaTexture},
    {kTssAlphaArg2, kTaCurrent},
    {kTssBumpEnvMat00, 0},
    {kTssBumpEnvMat01, 0},
    {kTssBumpEnvMat10, 0},
    {kTssBumpEnvMat11, 0},
    {kTssTexCoordIndex, 0},
    {kTssBumpEnvLScale, 0},
    {kTssBumpEnvLOffset, 0},
    {kTssTextureTransformFlags, 0},
    {kTssColorArg0, 0},
    {kTssAlphaArg0, 0},
    {kTssResultArg, kTaCurrent},
};

// Engine colours carry no alpha, so the caller supplies it; ApplyMaterialProperty gives the
// material's one alpha to all four of its colours.
GfxColorValue ColorValue(const NiRgb& kColor, float fAlpha) {
    GfxColorValue kValue;
    kValue.m_fR = kColor.r;
    kValue.m_fG = kColor.g;
    kValue.m_fB = kColor.b;
    kValue.m_fA = fAlpha;
    return kValue;
}

// Float render states (fog start, end, density) carry the float's bits.
std::uint32_t FloatBits(float fValue) { return std::bit_cast<std::uint32_t>(fValue); }

// Channels outside 0..1 are clamped: converting them unclamped is undefined.
std::uint32_t PackChannel(float fChannel) { return static_cast<std::uint32_t>(std::clamp(fChannel, 0.0f, 1.0f) * 255.0f); }

// Packs as alpha, red, green, blue from the top byte down, with alpha full. The fraction is cut,
// not rounded: (1, 0.5, 0) gives 255, 127 and 0, so 0xFFFF7F00.
std::uint32_t PackFogColor(const NiRgb& kColor) {
    return 0xFF000000u | PackChannel(kColor.r) << 16 | PackChannel(kColor.g) << 8 | PackChannel(kColor.b);
}

} // namespace

namespace {
// Start of the next cache's epoch range. Each cache takes 2^40 numbers, so the first starts at 0
// and the second at 1,099,511,627,776, and an epoch noted from one cache does not match another's.
// Relaxed order is enough, because only the uniqueness of each fetched value matters.
std::atomic<std::uint64_t> s_uiNextEpochRange{0};
}  // namespace

// The device epoch is initialised from the state epoch, so the state epoch has to stay declared
// before it in the class: members are initialised in declaration order, not in the order written
// here.
NiD3DStateCacheBase::NiD3DStateCacheBase(GfxDevice* pkDevice)
    : m_pkDevice(pkDevice),
      m_uiStateEpoch(s_uiNextEpochRange.fetch_add(std::uint64_t{1} << 40, std::memory_order_relaxed)),
      m_uiDeviceEpoch(m_uiStateEpoch),
      m_spDefaultAlpha(new NiAlphaProperty) {
    // This reference is held for the cache's whole life and given back in the destructor.
    if (m_pkDevice) m_pkDevice->AddRef();
    m_spDefaultAlpha->SetAlphaBlending(false);
    m_spDefaultAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    m_spDefaultAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    m_spDefaultAlpha->SetAlphaTesting(false);
    m_spDefaultAlpha->SetTestRef(0);
}

NiD3DStateCacheBase::~NiD3DStateCacheBase() {
    // Materials outliving the cache must not point at freed device materials.
    for (auto& [pkMaterial, upCached] : m_kMaterials) {
        // Another cache may have put its own data on the material since, and that must stay. The
        // keys are dereferenced here, so a material has to be taken out through DropMaterialData
        // before it is destroyed.
        if (pkMaterial->GetRendererData() == upCached.get()) pkMaterial->SetRendererData(nullptr);
    }
    if (m_pkDevice) m_pkDevice->Release();
}

// The line ends in DebugOutput, which discards it, so a refused state leaves no trace beyond
// having no effect.
void NiD3DStateCacheBase::RefuseState(const char* pcLine) { DebugOutput(pcLine); }

// Stage states index their array directly, state 0 included, unlike sampler states, which are
// shifted down by one.
const NiD3DStateCacheBase::Entry* NiD3DStateCacheBase::StageEntry(std::uint32_t uiStage, std::uint32_t uiState) const {
    if (uiStage >= kStages || uiState >= kStageStates) {
        RefuseState("NiD3DStateCache> Texture stage state outside the cached range ignored\n");
        return nullptr;
    }
    return &m_aakStageStates[uiStage][uiState];
}

// Nothing is sent, but the device epoch still moves, as it does in the other save methods: a save
// changes what a later restore will do.
void NiD3DStateCacheBase::SaveRenderStates() {
    ++m_uiDeviceEpoch;
    for (Entry& kEntry : m_akRenderStates) kEntry.m_uiSaved = kEntry.m_uiCurrent;
}

void NiD3DStateCacheBase::RestoreRenderState(std::uint32_t uiState) {
    // Tested here as well because the saved value is read from the array before SetRenderState
    // gets to see the number.
    if (uiState >= kRenderStates) {
        RefuseState("NiD3DStateCache> Render state outside the cached range ignored\n");
        return;
    }
    SetRenderState(uiState, m_akRenderStates[uiState].m_uiSaved);
}

void NiD3DStateCacheBase::RestoreAllRenderStates() {
    for (std::uint32_t uiState = 0; uiState < kRenderStates; ++uiState) RestoreRenderState(uiState);
}

std::uint32_t NiD3DStateCacheBase::GetTextureStageState(std::uint32_t uiStage, std::uint32_t uiState) const {
    return CurrentOf(StageEntry(uiStage, uiState));
}

void NiD3DStateCacheBase::RestoreTextureStageState(std::uint32_t uiStage, std::uint32_t uiState) {
    if (const Entry* pkEntry = StageEntry(uiStage, uiState)) {
        SetTextureStageState(uiStage, uiState, pkEntry->m_uiSaved);
    }
}

// Takes the stage unchecked; callers must keep it below kStages, as the loop in
// SaveTextureStageStates does.
void NiD3DStateCacheBase::SaveStageStates(std::uint32_t uiStage) {
    ++m_uiDeviceEpoch;
    for (Entry& kEntry : m_aakStageStates[uiStage]) kEntry.m_uiSaved = kEntry.m_uiCurrent;
}

void NiD3DStateCacheBase::RestoreStageStates(std::uint32_t uiStage) {
    for (std::uint32_t uiState = 0; uiState < kStageStates; ++uiState) RestoreTextureStageState(uiStage, uiState);
}

void NiD3DStateCacheBase::SaveTextureStageStates() {
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) SaveStageStates(uiStage);
}

void NiD3DStateCacheBase::RestoreAllTextureStageStates() {
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) RestoreStageStates(uiStage);
}

// Forgets the bindings without telling the device, so it belongs to initialisation. To unbind a
// texture that is being dropped, use RemoveTexture.
void NiD3DStateCacheBase::ClearTextureBindings() { m_apkTextures.fill(nullptr); }

// Does no comparing or range check of its own, so the stage must be below kStages.
void NiD3DStateCacheBase::SendTexture(std::uint32_t uiStage, GfxBaseTexture* pkTexture) {
    m_apkTextures[uiStage] = pkTexture;
    // m_uiOffFrom marks the stage from which SendDisableStages has turned everything off. With the
    // mark at 2, a texture sent to stage 3 breaks that and withdraws the mark, while one sent to
    // stage 1 leaves it standing.
    if (uiStage >= m_uiOffFrom) m_uiOffFrom = kNoneOff;
    g_kRenderCounters.AddTextureBind();
    m_pkDevice->SetTexture(uiStage, pkTexture);
}

GfxBaseTexture* NiD3DStateCacheBase::GetTexture(std::uint32_t uiStage) const {
    return uiStage < kStages ? m_apkTextures[uiStage] : nullptr;
}

// Goes through all stages because one texture can be bound to several. It skips SendTexture, so
// the mark for disabled stages survives, which is right since unbinding turns no stage on, and the
// call is counted as a clear and not as a bind.
void NiD3DStateCacheBase::RemoveTexture(GfxBaseTexture* pkTexture) {
    for (std::uint32_t uiStage = 0; uiStage < kStages; ++uiStage) {
        if (m_apkTextures[uiStage] != pkTexture) continue;
        m_apkTextures[uiStage] = nullptr;
        g_kRenderCounters.AddTextureClear();
        m_pkDevice->SetTexture(uiStage, nullptr);
    }
}

void NiD3DStateCacheBase::InitShaderStates() {
    // Saved values none: a restore before any save leaves the device alone.
    ++m_uiDeviceEpoch;
    m_pkPixelShader = m_pkSavedPixelShader = nullptr;
    m_pkVertexShader = m_pkSavedVertexShader = nullptr;
}

void NiD3DStateCacheBase::SaveShaderStates() {
    ++m_uiDeviceEpoch;
    m_pkSavedPixelShader = m_pkPixelShader;
    m_pkSavedVertexShader = m_pkVertexShader;
}

void NiD3DStateCacheBase::RestoreShaderStates() {
    RestorePixelShader();
    RestoreVertexShader();
}

void NiD3DStateCacheBase::RestorePixelShader() { SetPixelShader(m_pkSavedPixelShader); }

// Compares both the bound and the saved program, so that after the call neither the device nor a
// later restore refers to it. A program that is only saved is forgotten without a device call.
void NiD3DStateCacheBase::ClearPixelShader(GfxPixelProgram* pkShader) {
    ++m_uiDeviceEpoch;
    if (m_pkPixelShader == pkShader) {
        m_pkDevice->SetPixelShader(nullptr);
        m_pkPixelShader = nullptr;
    }
    if (m_pkSavedPixelShader == pkShader) m_pkSavedPixelShader = nullptr;
}

void NiD3DStateCacheBase::RestoreVertexShader() { SetVertexShader(m_pkSavedVertexShader); }

// Works as ClearPixelShader does. NiD3DStateCache also calls it with the bound shader when the
// vertex processing mode changes.
void NiD3DStateCacheBase::ClearVertexShader(GfxVertexProgram* pkShader) {
    ++m_uiDeviceEpoch;
    if (m_pkVertexShader == pkShader) {
        m_pkDevice->SetVertexShader(nullptr);
        m_pkVertexShader = nullptr;
    }
    if (m_pkSavedVertexShader == pkShader) m_pkSavedVertexShader = nullptr;
}

// The limit is the share of linear fog reached at the far plane. ApplyFogProperty puts the fog's
// end this many fog ranges past the far plane: a limit of 1 gives 0, so fog is full at the far
// plane; 0.5 gives 1 / 0.5 - 1 = 1, so fog ends one range further out and is half strength there.
// Zero, negative and NaN limits fail the comparison and become kMinFogLimit, which keeps the
// division defined.
void NiD3DStateCacheBase::SetFogLimit(float fLimit) {
    m_fFogLimit = fLimit > 0.0f ? fLimit : kMinFogLimit;
    m_fFogBeyondFar = 1.0f / m_fFogLimit - 1.0f;
    MoveStateEpoch();
}

void NiD3DStateCacheBase::SetCameraNearAndFar(float fNear, float fFar) {
    // Every camera set comes here each frame; by bits, as fog's values are sent by bits.
    if (std::bit_cast<std::uint32_t>(fNear) != std::bit_cast<std::uint32_t>(m_fCameraNear) ||
        std::bit_cast<std::uint32_t>(fFar) != std::bit_cast<std::uint32_t>(m_fCameraFar)) {
        MoveStateEpoch();
    }
    m_fCameraNear = fNear;
    m_fCameraFar = fFar;
    // ApplyFogProperty computes its distances from these members and nothing is sent here, so the
    // camera has to be set before fog is applied for a draw.
    m_fCameraDepth = fFar - fNear;
}

std::uint32_t NiD3DStateCacheBase::BlendFactor(std::uint32_t uiEngine) { return Lookup(kBlendFactors, uiEngine); }
std::uint32_t NiD3DStateCacheBase::TestFunction(std::uint32_t uiEngine) { return Lookup(kTestFunctions, uiEngine); }
std::uint32_t NiD3DStateCacheBase::StencilFunction(std::uint32_t uiEngine) { return Lookup(kStencilFunctions, uiEngine); }
std::uint32_t NiD3DStateCacheBase::StencilAction(std::uint32_t uiEngine) { return Lookup(kStencilActions, uiEngine); }
std::uint32_t NiD3DStateCacheBase::VertexBlend(std::uint32_t uiEngine) { return Lookup(kVertexBlends, uiEngine); }

// A mirrored view reverses the winding of triangles, so the swap exchanges the two culling
// directions: mode 0 culls clockwise normally and counter-clockwise when swapped, mode 2 the
// reverse, mode 3 nothing in either case. An unknown mode culls nothing, where the plain lookups
// would return 0.
std::uint32_t NiD3DStateCacheBase::CullMode(std::uint32_t uiDrawMode, bool bSwap) {
    return uiDrawMode < std::size(kCullModes) ? kCullModes[uiDrawMode][bSwap ? 1 : 0] : kCullNone;
}

void NiD3DStateCacheBase::ApplyAlphaProperty(const NiAlphaProperty& kAlpha) {
    if (kAlpha.GetAlphaBlending()) {
        SetRenderState(kRsAlphaBlendEnable, 1);
        SetRenderState(kRsSrcBlend, BlendFactor(kAlpha.GetSrcBlendMode()));
        SetRenderState(kRsDestBlend, BlendFactor(kAlpha.GetDestBlendMode()));
    } else {
        // The factors are left as they were, since they have no effect while blending is off. The
        // alpha test below treats its function and reference in the same way.
        SetRenderState(kRsAlphaBlendEnable, 0);
    }
    if (kAlpha.GetAlphaTesting()) {
        SetRenderState(kRsAlphaTestEnable, 1);
        SetRenderState(kRsAlphaFunc, TestFunction(kAlpha.GetTestMode()));
        SetRenderState(kRsAlphaRef, kAlpha.GetTestRef());
    } else {
        SetRenderState(kRsAlphaTestEnable, 0);
    }
}

void NiD3DStateCacheBase::ApplyDitherProperty(const NiDitherProperty& kDither) {
    SetRenderState(kRsDitherEnable, kDither.GetDither() ? 1 : 0);
}

void NiD3DStateCacheBase::ApplyFogProperty(const NiFogProperty& kFog) {
    if (!kFog.GetFog()) {
        SetRenderState(kRsFogEnable, 0);
        return;
    }
    SetRenderState(kRsFogEnable, 1);
    // With near 1, far 1001 and a fog depth of 0.5, the range is 1000 * 0.5 = 500, so density is
    // 0.002 and fog starts at 501. If m_fFogBeyondFar is 1, it ends at 1001 + 500 = 1501, and the
    // far plane lies halfway between start and end.
    const float fRange = m_fCameraDepth * kFog.GetDepth();
    SetRenderState(kRsFogDensity, FloatBits(1.0f / fRange));
    SetRenderState(kRsFogStart, FloatBits(m_fCameraFar - fRange));
    SetRenderState(kRsFogEnd, FloatBits(m_fCameraFar + m_fFogBeyondFar * fRange));
    switch (kFog.GetFogFunction()) {
    case NiFogProperty::FOG_Z_LINEAR:
        // Without table fog both modes stay as InitCommonDeviceDefaults set them, table none and
        // vertex linear, so only the range flag tells the two fog functions apart.
        if (m_bTableFog) {
            SetRenderState(kRsFogTableMode, kFogLinear);
            SetRenderState(kRsFogVertexMode, kFogNone);
        }
        SetRenderState(kRsRangeFogEnable, 0);
        break;
    case NiFogProperty::FOG_RANGE_SQ:
        // Range fog is worked out per vertex, so the table mode has to give way to the vertex mode
        // here.
        if (m_bTableFog) {
            SetRenderState(kRsFogTableMode, kFogNone);
            SetRenderState(kRsFogVertexMode, kFogLinear);
        }
        SetRenderState(kRsRangeFogEnable, 1);
        break;
    // An unsupported function takes back the enable sent above. The distances and the colour are
    // still sent, but have no effect while fog is off.
    default: SetRenderState(kRsFogEnable, 0); break;
    }
    const NiRgb& kColor = kFog.GetFogColor();
    // Spares the packing and, more important, the move of the state epoch that SetCachedFogColor
    // makes, when draw after draw uses the same fog colour.
    if (kColor != m_kFogColor) SetCachedFogColor(kColor);
    SetRenderState(kRsFogColor, m_uiFogColor);
}

// The float colour is what ApplyFogProperty compares and the packed one is what it sends, so both
// must change together. The device sees the new colour only at the next fog application.
void NiD3DStateCacheBase::SetCachedFogColor(const NiRgb& kColor) {
    m_kFogColor = kColor;
    m_uiFogColor = PackFogColor(kColor);
    MoveStateEpoch();
}

void NiD3DStateCacheBase::ApplyShadeProperty(const NiShadeProperty& kShade) {
    SetRenderState(kRsShadeMode, kShade.GetSmooth() ? kShadeGouraud : kShadeFlat);
}

void NiD3DStateCacheBase::ApplySpecularProperty(const NiSpecularProperty& kSpecular) {
    SetRenderState(kRsSpecularEnable, kSpecular.GetSpecular() ? 1 : 0);
}

void NiD3DStateCacheBase::ApplyStencilProperty(const NiStencilProperty& kStencil) {
    if (kStencil.GetStencilOn()) {
        SetRenderState(kRsStencilEnable, 1);
        SetRenderState(kRsStencilFunc, StencilFunction(kStencil.GetStencilFunction()));
        SetRenderState(kRsStencilRef, kStencil.GetStencilReference());
        SetRenderState(kRsStencilMask, kStencil.GetStencilMask());
        SetRenderState(kRsStencilFail, StencilAction(kStencil.GetStencilFailAction()));
        SetRenderState(kRsStencilZFail, StencilAction(kStencil.GetStencilPassZFailAction()));
        SetRenderState(kRsStencilPass, StencilAction(kStencil.GetStencilPassAction()));
    } else {
        SetRenderState(kRsStencilEnable, 0);
    }
    // The draw mode is kept in the stencil property, so culling is sent even when the stencil test
    // is off.
    SetRenderState(kRsCullMode, CullMode(kStencil.GetDrawMode(), m_bLeftRightSwap));
}

void NiD3DStateCacheBase::ApplyWireframeProperty(const NiWireframeProperty& kWireframe) {
    SetRenderState(kRsFillMode, kWireframe.GetWireframe() ? kFillWireframe : kFillSolid);
}

void NiD3DStateCacheBase::ApplyZBufferProperty(const NiZBufferProperty& kZBuffer) {
    if (kZBuffer.GetZBufferTest()) {
        SetRenderState(kRsZEnable, 1);
        SetRenderState(kRsZFunc, TestFunction(kZBuffer.GetTestFunction()));
    } else {
        SetRenderState(kRsZEnable, 0);
    }
    // Sent whether or not the test is on, so the write flag always follows the property last
    // applied.
    SetRenderState(kRsZWriteEnable, kZBuffer.GetZBufferWrite() ? 1 : 0);
}

void NiD3DStateCacheBase::ApplyDefaultAlpha() { ApplyAlphaProperty(*m_spDefaultAlpha); }

// Changes the table shared by all caches, not a device. It shows only at the next
// InitRenderStates, and depends on kRsZEnable staying in the first row.
void NiD3DStateCacheBase::SetDefaultZEnable(std::uint32_t uiZEnable) {
    // The first row is the depth test.
    s_akRenderStateDefaults[0].m_uiValue = uiZEnable;
}

// The table is not ordered by state number, hence the search. A state without a row returns
// kUnknown, which callers must tell from a real default.
std::uint32_t NiD3DStateCacheBase::GetRenderStateDefault(std::uint32_t uiState) {
    for (const StateDefault& kDefault : s_akRenderStateDefaults) {
        if (kDefault.m_uiState == uiState) return kDefault.m_uiValue;
    }
    return kUnknown;
}

std::uint32_t NiD3DStateCacheBase::GetRenderStateDefaultCount() { return std::size(s_akRenderStateDefaults); }

// Sends every row without comparing, because after a device is made or reset the cached values
// prove nothing about it. Current and saved both become the default, so a restore before any save
// keeps it. Row numbers index the array unchecked and must stay below kRenderStates; states
// without a row keep their entries.
void NiD3DStateCacheBase::InitRenderStates() {
    MoveStateEpoch();
    for (const StateDefault& kDefault : s_akRenderStateDefaults) {
        Entry& kEntry = m_akRenderStates[kDefault.m_uiState];
        kEntry.m_uiCurrent = kEntry.m_uiSaved = kDefault.m_uiValue;
        m_pkDevice->SetRenderState(kDefault.m_uiState, kDefault.m_uiValue);
    }
}

// Turns off blending stages from uiFirst on, then only unbinds textures for the samplers beyond
// them. With first 2, 8 blending stages and 16 samplers, stages 2 to 7 lose texture, operations
// and transform, and 8 to 15 only their texture.
void NiD3DStateCacheBase::SendDisableStages(std::uint32_t uiFirst, std::uint32_t uiBlendStages,
                                            std::uint32_t uiSamplers) {
    std::uint32_t uiStage = uiFirst;
    for (; uiStage < uiBlendStages; ++uiStage) {
        SetTexture(uiStage, nullptr);
        SetTextureStageState(uiStage, kTssColorOp, kTopDisable);
        SetTextureStageState(uiStage, kTssAlphaOp, kTopDisable);
        SetTextureStageState(uiStage, kTssTextureTransformFlags, 0);
    }
    for (; uiStage < uiSamplers; ++uiStage) SetTexture(uiStage, nullptr);
    // Known only where every stage was cached (none refused).
    const bool bCached = uiBlendStages <= kStages && uiSamplers <= kStages;
    // Recorded after the loops, since a texture sent within them can withdraw the mark. The two
    // counts are stored with it because the mark only holds for the stages they cover.
    m_uiOffFrom = bCached ? uiFirst : kNoneOff;
    m_uiOffBlendStages = uiBlendStages;
    m_uiOffSamplers = uiSamplers;
}

void NiD3DStateCacheBase::InitStageStates(std::uint32_t uiStage) {
    // The states without a default are unknown again, as on a new cache.
    ForgetStageStates(uiStage);
    for (const StateDefault& kDefault : kStageStateDefaults) {
        std::uint32_t uiValue = kDefault.m_uiValue;
        // Only stage 0 starts active, modulating texture and current colour. Stage 2, for example,
        // gets both operations disabled and coordinate index 2, so each stage reads the texture
        // coordinates of its own number.
        if (uiStage > 0 && (kDefault.m_uiState == kTssColorOp || kDefault.m_uiState == kTssAlphaOp)) {
            uiValue = kTopDisable;
        } else if (kDefault.m_uiState == kTssTexCoordIndex) {
            uiValue = uiStage;
        }
        // Entries are written directly and the value sent without a comparison, as in
        // InitRenderStates.
        Entry& kEntry = m_aakStageStates[uiStage][kDefault.m_uiState];
        kEntry.m_uiCurrent = kEntry.m_uiSaved = uiValue;
        m_pkDevice->SetTextureStageState(uiStage, kDefault.m_uiState, uiValue);
    }
}

// Sends nothing. What was known of the stage no longer holds, so the mark for disabled stages and
// the stage's applied set are dropped along with the entries.
void NiD3DStateCacheBase::ForgetStageStates(std::uint32_t uiStage) {
    ++m_uiDeviceEpoch;
    m_uiOffFrom = kNoneOff;
    m_akAppliedSets[uiStage].m_pvSet = nullptr;
    m_aakStageStates[uiStage].fill(Entry{});
}

void NiD3DStateCacheBase::InitTextureStageStates(std::uint32_t uiStageCount) {
    const std::uint32_t uiStages = ClampStageCount(uiStageCount);
    for (std::uint32_t uiStage = 0; uiStage < uiStages; ++uiStage) InitStageStates(uiStage);
    for (std::uint32_t uiStage = uiStages; uiStage < kStages; ++uiStage) ForgetStageStates(uiStage);
}

// The fast path for each draw: the material itself points at its device copy. The owner test is
// needed because several caches can share a material and the pointer may be another cache's. The
// cast relies on the renderer data of a material being a CachedMaterial or null.
NiD3DStateCacheBase::CachedMaterial* NiD3DStateCacheBase::FindCachedMaterial(NiMaterialProperty& kMaterial) {
    auto* pkCached = static_cast<CachedMaterial*>(kMaterial.GetRendererData());
    if (pkCached && pkCached->m_pkOwner == this) [[likely]] return pkCached;
    return MakeCachedMaterial(kMaterial);
}

// The map keeps one copy per material, so when another cache has taken over the material's
// pointer, the earlier copy is found again here and not rebuilt. Copies sit behind unique_ptr
// because the material and m_pkCurrentMaterial hold their address, which must survive a rehash of
// the map.
NiD3DStateCacheBase::CachedMaterial* NiD3DStateCacheBase::MakeCachedMaterial(NiMaterialProperty& kMaterial) {
    auto& upCached = m_kMaterials[&kMaterial];
    if (!upCached) {
        upCached = std::make_unique<CachedMaterial>();
        upCached->m_pkOwner = this;
    }
    kMaterial.SetRendererData(upCached.get());
    return upCached.get();
}

// The device copy is refilled only when the material's revision number has moved, and sent only
// when it was changed or a different material was current. Applying the same unchanged material
// twice sends it once.
void NiD3DStateCacheBase::ApplyMaterialProperty(NiMaterialProperty& kMaterial) {
    CachedMaterial* pkCached = FindCachedMaterial(kMaterial);
    if (pkCached->m_uiRevision != kMaterial.GetRevisionID()) [[unlikely]] {
        const float fAlpha = kMaterial.GetAlpha();
        pkCached->m_kMaterial.m_kDiffuse = ColorValue(kMaterial.GetDiffuseColor(), fAlpha);
        pkCached->m_kMaterial.m_kAmbient = ColorValue(kMaterial.GetAmbientColor(), fAlpha);
        pkCached->m_kMaterial.m_kSpecular = ColorValue(kMaterial.GetSpecularColor(), fAlpha);
        pkCached->m_kMaterial.m_kEmissive = ColorValue(kMaterial.GetEmittance(), fAlpha);
        pkCached->m_kMaterial.m_fPower = kMaterial.GetShineness();
        pkCached->m_uiRevision = kMaterial.GetRevisionID();
        // For the material already current the pointer test below finds no difference, so without
        // this flag its new colours would never be sent.
        if (pkCached == m_pkCurrentMaterial) m_bMaterialChanged = true;
        MoveStateEpoch();
    }
    if (pkCached != m_pkCurrentMaterial) {
        m_pkCurrentMaterial = pkCached;
        m_bMaterialChanged = true;
    }
    if (m_bMaterialChanged) {
        MoveStateEpoch();
        m_pkDevice->SetMaterial(pkCached->m_kMaterial);
        m_bMaterialChanged = false;
    }
}

// The material must still be alive, as its renderer data is read. Does nothing for a material this
// cache has not seen.
void NiD3DStateCacheBase::DropMaterialData(NiMaterialProperty* pkMaterial) {
    const auto kFound = m_kMaterials.find(pkMaterial);
    if (kFound == m_kMaterials.end()) return;
    MoveStateEpoch();
    // Has to come before the erase that frees the copy. A stale pointer could later equal the
    // address of a new copy, which would then pass for current and not be sent.
    if (kFound->second.get() == m_pkCurrentMaterial) m_pkCurrentMaterial = nullptr;
    if (pkMaterial->GetRendererData() == kFound->second.get()) pkMaterial->SetRendererData(nullptr);
    m_kMaterials.erase(kFound);
}

// Keeps the cached copies and only forgets which one the device holds, so the next material
// applied is sent even if it is unchanged.
void NiD3DStateCacheBase::ResetMaterialCache() {
    m_pkCurrentMaterial = nullptr;
    m_bMaterialChanged = true;
    MoveStateEpoch();
}

namespace {

// The slots straight from the array, without a call per property: a slot of a type only ever
// holds that type's class.
template <class Property>
Property* Slot(const NiActiveProperties& kState, NiProperty::PropertyType eType) {
    return static_cast<Property*>(kState.GetProperty(eType));
}

} // namespace

// Flattened: every draw comes through here, and each application is a handful of compares.
[[gnu::flatten]] void NiD3DStateCacheBase::ApplyPropertyState(const NiActiveProperties& kState) {
    // An empty slot sends nothing and leaves the states of the previous draw in force, so a
    // complete set of properties is needed for a result that does not depend on what was drawn
    // before.
    if (const auto* pkWireframe = Slot<NiWireframeProperty>(kState, NiProperty::WIREFRAME)) {
        ApplyWireframeProperty(*pkWireframe);
    }
    if (const auto* pkShade = Slot<NiShadeProperty>(kState, NiProperty::SHADE)) ApplyShadeProperty(*pkShade);
    if (const auto* pkAlpha = Slot<NiAlphaProperty>(kState, NiProperty::ALPHA)) ApplyAlphaProperty(*pkAlpha);
    if (const auto* pkZBuffer = Slot<NiZBufferProperty>(kState, NiProperty::ZBUFFER)) ApplyZBufferProperty(*pkZBuffer);
    if (const auto* pkDither = Slot<NiDitherProperty>(kState, NiProperty::DITHER)) ApplyDitherProperty(*pkDither);
    if (const auto* pkSpecular = Slot<NiSpecularProperty>(kState, NiProperty::SPECULAR)) {
        ApplySpecularProperty(*pkSpecular);
    }
    if (const auto* pkStencil = Slot<NiStencilProperty>(kState, NiProperty::STENCIL)) ApplyStencilProperty(*pkStencil);
    if (auto* pkMaterial = Slot<NiMaterialProperty>(kState, NiProperty::MATERIAL)) ApplyMaterialProperty(*pkMaterial);
    if (const auto* pkFog = Slot<NiFogProperty>(kState, NiProperty::FOG)) ApplyFogProperty(*pkFog);
}

// Sends the device defaults first, then lays the engine's own starting values over them; in the
// other order the table would undo these. The cull mode, for instance, goes from counter-clockwise
// to clockwise and the depth function from less-or-equal to always. The shader and stage calls are
// virtual, so a derived cache resets its additional states within the same sequence.
void NiD3DStateCacheBase::InitCommonDeviceDefaults(std::uint32_t uiStageCount) {
    InitRenderStates();
    InitShaderStates();
    InitTextureStageStates(uiStageCount);
    ClearTextureBindings();
    ResetMaterialCache();
    if (NiMaterialProperty* pkDefault = NiMaterialProperty::GetDefault()) {
        // Made current unsent: the first apply of another material sends that one.
        m_pkCurrentMaterial = FindCachedMaterial(*pkDefault);
        // Left raised so that the default material, although current by pointer, is sent as well
        // when it is the first one applied.
        m_bMaterialChanged = true;
        MoveStateEpoch();
    }
    SetRenderState(kRsCullMode, kCullClockwise);
    SetRenderState(kRsFillMode, kFillSolid);
    SetRenderState(kRsShadeMode, kShadeGouraud);
    SetRenderState(kRsAlphaBlendEnable, 0);
    SetRenderState(kRsSrcBlend, BlendFactor(NiAlphaProperty::ALPHA_SRCALPHA));
    SetRenderState(kRsDestBlend, BlendFactor(NiAlphaProperty::ALPHA_INVSRCALPHA));
    SetRenderState(kRsAlphaTestEnable, 0);
    SetRenderState(kRsAlphaFunc, kCmpAlways);
    SetRenderState(kRsAlphaRef, 0);
    SetRenderState(kRsZFunc, kCmpAlways);
    SetRenderState(kRsZWriteEnable, 0);
    SetRenderState(kRsDitherEnable, 0);
    SetRenderState(kRsSpecularEnable, 0);
    SetRenderState(kRsFogEnable, 0);
    // Chosen to suit ApplyFogProperty, which changes the two fog modes only where table fog is
    // available. Elsewhere this pair, none and linear, stays in force for both fog functions.
    SetRenderState(kRsFogTableMode, m_bTableFog ? kFogLinear : kFogNone);
    SetRenderState(kRsFogVertexMode, kFogLinear);
    SetRenderState(kRsRangeFogEnable, 0);
    SetRenderState(kRsFogColor, 0);
    SetRenderState(kRsNormalizeNormals, 1);
    SetRenderState(kRsZEnable, 1);
    SetRenderState(kRsLocalViewer, 1);
}

// Differs from the override in NiD3DStateCache by the line that turns multisampling off; the
// override calls the common part directly and so keeps the table's value of 1.
void NiD3DStateCacheBase::InitDeviceDefaults(std::uint32_t uiStageCount) {
    InitCommonDeviceDefaults(uiStageCount);
    SetRenderState(kRsMultisampleAntialias, 0);
}

#include "platform/gfx/FfKey.h"

#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxDeviceState.h"

namespace gfx {

namespace {

bool ReadsArg1(std::uint32_t op) { return op != kTopSelectArg2 && op != kTopBumpEnvMap && op != kTopBumpEnvMapLuminance; }
bool ReadsArg2(std::uint32_t op) { return op != kTopSelectArg1 && op != kTopBumpEnvMap && op != kTopBumpEnvMapLuminance; }
bool IsBump(std::uint32_t op) { return op == kTopBumpEnvMap || op == kTopBumpEnvMapLuminance; }
bool IsTexture(std::uint8_t arg) { return (arg & kTaSelectMask) == kTaTexture; }

std::uint8_t FogKindOf(std::uint32_t mode) { return mode <= kFogLinear ? static_cast<std::uint8_t>(mode) : 0; }

std::uint8_t TextureKindOf(const GfxBaseTexture* texture) {
    if (!texture) return kFfTextureNone;
    switch (texture->GetType()) {
    case kResourceCubeTexture: return kFfTextureCube;
    case kResourceVolumeTexture: return kFfTextureVolume;
    default: return kFfTexture2D;
    }
}

// The material source a lit vertex really uses: its colour only when it has one.
std::uint8_t SourceOf(std::uint32_t source, bool colorVertex, const FfVertexInputs& inputs) {
    if (!colorVertex) return kMcsMaterial;
    if (source == kMcsColor1 && inputs.m_bDiffuse) return kMcsColor1;
    if (source == kMcsColor2 && inputs.m_bSpecular) return kMcsColor2;
    return kMcsMaterial;
}

void StageCoordinates(const GfxDeviceState& state, std::uint32_t stage, FfKey& key, FfStageKey& out) {
    const std::uint32_t index = state.StageState(stage, kTssTexCoordIndex);
    out.m_ucTexCoordSet = static_cast<std::uint8_t>(index & 7);
    const std::uint32_t generated = index >> 16;
    out.m_ucTexCoordGen = generated <= 3 ? static_cast<std::uint8_t>(generated) : 0;
    if (key.m_ucPreTransformed) out.m_ucTexCoordGen = 0;
    const std::uint32_t flags = state.StageState(stage, kTssTextureTransformFlags);
    const std::uint32_t count = flags & 0xFF;
    out.m_ucTransformCount = count <= 4 ? static_cast<std::uint8_t>(count) : 0;
    out.m_ucTransformProjected = (flags & kTtfProjected) != 0 && count >= 2 ? 1 : 0;
}

// Under a pixel program every stage's coordinates reach it (as t0 to t7).
void BuildProgramStages(const GfxDeviceState& state, FfKey& key) {
    for (std::uint32_t stage = 0; stage < kFfStages; ++stage) {
        FfStageKey& out = key.m_akStages[stage];
        out.m_ucTextureKind = kFfTexture2D;
        StageCoordinates(state, stage, key, out);
    }
    key.m_ucStageCount = kFfStages;
}

void BuildStages(const GfxDeviceState& state, FfKey& key) {
    bool previousBump = false;
    for (std::uint32_t stage = 0; stage < kFfStages; ++stage) {
        std::uint32_t colorOp = state.StageState(stage, kTssColorOp);
        std::uint32_t alphaOp = state.StageState(stage, kTssAlphaOp);
        FfStageKey& out = key.m_akStages[stage];
        const bool unsetColor = colorOp == 0;
        if (unsetColor) colorOp = stage == 0 ? kTopModulate : kTopDisable;
        if (colorOp == kTopDisable || colorOp > kTopLerp) break;
        out.m_ucColorOp = static_cast<std::uint8_t>(colorOp);
        if (unsetColor) {
            out.m_ucColorArg1 = kTaTexture;
            out.m_ucColorArg2 = kTaCurrent;
        } else {
            if (ReadsArg1(colorOp)) out.m_ucColorArg1 = static_cast<std::uint8_t>(state.StageState(stage, kTssColorArg1) & 0x3F);
            if (ReadsArg2(colorOp)) out.m_ucColorArg2 = static_cast<std::uint8_t>(state.StageState(stage, kTssColorArg2) & 0x3F);
        }
        if (alphaOp == 0) {
            alphaOp = stage == 0 ? kTopModulate : kTopDisable;
            if (stage == 0) {
                out.m_ucAlphaArg1 = kTaTexture;
                out.m_ucAlphaArg2 = kTaCurrent;
            }
        } else if (alphaOp > kTopLerp || IsBump(alphaOp)) {
            alphaOp = kTopDisable;
        } else {
            if (alphaOp != kTopDisable && ReadsArg1(alphaOp)) {
                out.m_ucAlphaArg1 = static_cast<std::uint8_t>(state.StageState(stage, kTssAlphaArg1) & 0x3F);
            }
            if (alphaOp != kTopDisable && ReadsArg2(alphaOp)) {
                out.m_ucAlphaArg2 = static_cast<std::uint8_t>(state.StageState(stage, kTssAlphaArg2) & 0x3F);
            }
        }
        out.m_ucAlphaOp = static_cast<std::uint8_t>(alphaOp);
        out.m_ucResultTemp = state.StageState(stage, kTssResultArg) == kTaTemp ? 1 : 0;

        const bool samples = IsBump(colorOp) || previousBump || IsTexture(out.m_ucColorArg1) ||
                             IsTexture(out.m_ucColorArg2) || IsTexture(out.m_ucAlphaArg1) ||
                             IsTexture(out.m_ucAlphaArg2) || colorOp == kTopBlendTextureAlpha ||
                             alphaOp == kTopBlendTextureAlpha;
        if (samples) out.m_ucTextureKind = TextureKindOf(state.Texture(stage));
        if (out.m_ucTextureKind != kFfTextureNone) StageCoordinates(state, stage, key, out);
        previousBump = IsBump(colorOp);
        ++key.m_ucStageCount;
    }
}

}  // namespace

void FfKey::Build(const GfxDeviceState& state, const FfVertexInputs& inputs, FfKey& key, bool pixelProgram) {
    // Cleared in 32-byte pieces: one memset of the whole key becomes "rep stos", whose
    // start-up costs more than the rest of the build.
    static_assert(sizeof(FfKey) > 128 && sizeof(FfKey) <= 160, "the pieces cover the key");
    auto* bytes = reinterpret_cast<unsigned char*>(&key);
    std::memset(bytes, 0, 32);
    std::memset(bytes + 32, 0, 32);
    std::memset(bytes + 64, 0, 32);
    std::memset(bytes + 96, 0, 32);
    std::memset(bytes + 128, 0, sizeof(FfKey) - 128);
    const bool transformed = !inputs.m_bPreTransformed;
    key.m_ucPreTransformed = inputs.m_bPreTransformed ? 1 : 0;
    key.m_ucDiffuse = inputs.m_bDiffuse ? 1 : 0;
    key.m_ucSpecular = inputs.m_bSpecular ? 1 : 0;
    key.m_ucSpecularEnable = state.RenderState(kRsSpecularEnable) != 0 ? 1 : 0;
    key.m_ucFlat = state.RenderState(kRsShadeMode) == kShadeFlat ? 1 : 0;
    if (state.RenderState(kRsAlphaTestEnable) != 0) {
        const std::uint32_t func = state.RenderState(kRsAlphaFunc);
        key.m_ucAlphaFunc = static_cast<std::uint8_t>(func >= kCmpNever && func <= kCmpAlways ? func : kCmpAlways);
    }
    if (pixelProgram) {
        BuildProgramStages(state, key);
    } else {
        BuildStages(state, key);
    }
    bool generates = false;
    bool reflects = false;
    for (std::uint32_t stage = 0; stage < key.m_ucStageCount; ++stage) {
        const FfStageKey& stageKey = key.m_akStages[stage];
        if (stageKey.m_ucTextureKind == kFfTextureNone) continue;
        if (stageKey.m_ucTexCoordGen == 0) {
            key.m_aucTexCoordSizes[stageKey.m_ucTexCoordSet] = inputs.m_aucTexCoordSizes[stageKey.m_ucTexCoordSet];
        } else {
            generates = true;
            reflects = reflects || stageKey.m_ucTexCoordGen == 3;
        }
    }
    if (!transformed) return;

    const std::uint32_t blend = state.RenderState(kRsVertexBlend);
    key.m_ucVertexBlend = blend >= kVbf1Weights && blend <= kVbf3Weights ? static_cast<std::uint8_t>(blend) : 0;
    if (state.RenderState(kRsFogEnable) != 0) {
        key.m_ucTableFog = FogKindOf(state.RenderState(kRsFogTableMode));
        if (key.m_ucTableFog == kFfFogNone) {
            key.m_ucVertexFog = FogKindOf(state.RenderState(kRsFogVertexMode));
            key.m_ucRangeFog = key.m_ucVertexFog != kFfFogNone && state.RenderState(kRsRangeFogEnable) != 0 ? 1 : 0;
        }
    }
    const bool lighting = state.RenderState(kRsLighting) != 0;
    key.m_ucLighting = lighting ? 1 : 0;
    if (lighting || generates) {
        key.m_ucNormal = inputs.m_bNormal ? 1 : 0;
        key.m_ucNormalize = inputs.m_bNormal && state.RenderState(kRsNormalizeNormals) != 0 ? 1 : 0;
    }
    if (lighting || reflects) key.m_ucLocalViewer = state.RenderState(kRsLocalViewer) != 0 ? 1 : 0;
    if (!lighting) return;
    const bool colorVertex = state.RenderState(kRsColorVertex) != 0;
    key.m_ucDiffuseSource = SourceOf(state.RenderState(kRsDiffuseMaterialSource), colorVertex, inputs);
    key.m_ucAmbientSource = SourceOf(state.RenderState(kRsAmbientMaterialSource), colorVertex, inputs);
    key.m_ucEmissiveSource = SourceOf(state.RenderState(kRsEmissiveMaterialSource), colorVertex, inputs);
    if (key.m_ucSpecularEnable) {
        key.m_ucSpecularSource = SourceOf(state.RenderState(kRsSpecularMaterialSource), colorVertex, inputs);
    }
    std::uint32_t lights[kFfLights];
    key.m_ucLightCount = static_cast<std::uint8_t>(state.FirstEnabledLights(lights, kFfLights));
    for (std::uint32_t i = 0; i < key.m_ucLightCount; ++i) {
        const std::uint32_t type = state.Light(lights[i]).m_uiType;
        key.m_aucLightKinds[i] =
            static_cast<std::uint8_t>(type >= kLightPoint && type <= kLightDirectional ? type : kLightPoint);
    }
}

std::size_t FfKey::Hash() const {
    constexpr std::size_t kWords = sizeof(FfKey) / 8;
    const auto* bytes = reinterpret_cast<const unsigned char*>(this);
    // Four independent lanes keep the multiplications from waiting on each other.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t lanes[4] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < kWords; ++i) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i * 8, 8);
        lanes[i & 3] = (lanes[i & 3] ^ word) * kMultiplier;
    }
    std::uint64_t hash = lanes[0] ^ (lanes[1] >> 7) ^ (lanes[2] << 11) ^ (lanes[3] >> 23);
    hash ^= hash >> 31;
    hash *= kMultiplier;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

}  // namespace gfx

/*
 * Condenses the fixed-function device state and the vertex format into an FfKey, a fixed-size
 * block of bytes, and hashes that block. A setting found to have no effect is stored as 0 or as a
 * common default, so states that differ only there give equal keys. Build goes through the stages
 * first, because StageNeeds then tells which coordinate sets are read and whether normals and the
 * viewer matter even without lighting. Everything is assembled in 64-bit words and copied into the
 * key whole, the unit in which Hash reads it back.
 */
#include "platform/gfx/FfKey.h"

#include "platform/gfx/GfxBaseTexture.h"
#include "platform/gfx/GfxDeviceState.h"

#include <bit>
#include <cstddef>

namespace gfx {

namespace {

constexpr bool ReadsArg1(std::uint32_t op) { return op != kTopSelectArg2 && op != kTopBumpEnvMap && op != kTopBumpEnvMapLuminance; }
constexpr bool ReadsArg2(std::uint32_t op) { return op != kTopSelectArg1 && op != kTopBumpEnvMap && op != kTopBumpEnvMapLuminance; }
constexpr bool ReadsArg0(std::uint32_t op) { return op == kTopMultiplyAdd || op == kTopLerp; }
constexpr bool IsBump(std::uint32_t op) { return op == kTopBumpEnvMap || op == kTopBumpEnvMapLuminance; }
// The mask drops the modifier bits, so a texture argument with a modifier still counts as one.
bool IsTexture(std::uint32_t arg) { return (arg & kTaSelectMask) == kTaTexture; }

// What each operation up to kTopLerp reads and does, looked up once per stage; DISABLE reads
// nothing.
// kOpBlendTextureAlpha: weighs by the stage's texture alpha, so samples whatever the arguments.
enum : std::uint8_t { kOpReadsArg1 = 1, kOpReadsArg2 = 2, kOpBump = 4, kOpBlendTextureAlpha = 8, kOpReadsArg0 = 16 };
// Worked out at compile time and indexed by the operation itself, so callers must rule out values
// above kTopLerp before they look one up. The entries up to kTopDisable stay 0.
constexpr std::array<std::uint8_t, kTopLerp + 1> kOpTraits = [] {
    std::array<std::uint8_t, kTopLerp + 1> traits = {};
    for (std::uint32_t op = kTopDisable + 1; op <= kTopLerp; ++op) {
        traits[op] = static_cast<std::uint8_t>((ReadsArg1(op) ? kOpReadsArg1 : 0) | (ReadsArg2(op) ? kOpReadsArg2 : 0) |
                                               (ReadsArg0(op) ? kOpReadsArg0 : 0) | (IsBump(op) ? kOpBump : 0) |
                                               (op == kTopBlendTextureAlpha || op == kTopBlendTextureAlphaPm
                                                    ? kOpBlendTextureAlpha
                                                    : 0));
    }
    return traits;
}();

// The argument state when the operation's `traits` say it `reads` it, else 0.
std::uint32_t ArgIf(std::uint32_t traits, std::uint32_t reads, std::uint32_t argState) {
    // Selects without a branch: 0 - 1 is a mask of all ones and 0 - 0 is 0. With traits of
    // kOpReadsArg1 alone, a state of 0x12 stays 0x12 when asked for argument 1 and becomes 0 for
    // argument 2. Only the low six bits of the state enter the key.
    return argState & 0x3F & (0u - ((traits & reads) != 0 ? 1u : 0u));
}

// A mode past kFogLinear becomes 0, so unknown values do not make keys of their own.
std::uint8_t FogKindOf(std::uint32_t mode) { return mode <= kFogLinear ? static_cast<std::uint8_t>(mode) : 0; }

std::uint8_t TextureKindOf(const GfxBaseTexture* texture) {
    if (!texture) return kFfTextureNone;
    switch (texture->GetType()) {
    case kResourceCubeTexture: return kFfTextureCube;
    case kResourceVolumeTexture: return kFfTextureVolume;
    // Any other type is treated as a 2D texture.
    default: return kFfTexture2D;
    }
}

// The material source a lit vertex really uses: its colour only when it has one.
std::uint8_t SourceOf(std::uint32_t source, bool colorVertex, const FfVertexInputs& inputs) {
    // A source that asks for a colour the vertex lacks ends as kMcsMaterial, the same key as
    // asking for the material outright.
    if (!colorVertex) return kMcsMaterial;
    if (source == kMcsColor1 && inputs.m_bDiffuse) return kMcsColor1;
    if (source == kMcsColor2 && inputs.m_bSpecular) return kMcsColor2;
    return kMcsMaterial;
}

// Put shifts byte n of a word up by n * 8 bits, which is byte n in memory only on a little-endian
// machine.
static_assert(std::endian::native == std::endian::little, "key words are assembled little-endian");

constexpr std::size_t kKeyWords = sizeof(FfKey) / 8;
constexpr std::size_t kHeaderWords = 3;
constexpr std::size_t kLightWord = offsetof(FfKey, m_aucLightKinds) / 8;
constexpr std::size_t kSizesWord = offsetof(FfKey, m_aucTexCoordSizes) / 8;
constexpr std::size_t kStageWord = offsetof(FfKey, m_akStages) / 8;
static_assert(offsetof(FfKey, m_aucPadding) + 4 == kHeaderWords * 8 && offsetof(FfKey, m_aucLightKinds) % 8 == 0 &&
                  offsetof(FfKey, m_aucTexCoordSizes) % 8 == 0 && offsetof(FfKey, m_akStages) % 8 == 0,
              "header, lights, sizes and stages start on words");
static_assert(sizeof(FfStageKey) == 16 && kStageWord + kFfStages * 2 == kKeyWords,
              "each stage fills two words, and the stages end the key");

// Places a byte field at `Offset` of a structure whose image is being assembled in `words`.
template <std::size_t Offset, std::size_t Words>
void Put(std::uint64_t (&words)[Words], std::uint32_t value) {
    static_assert(Offset / 8 < Words);
    // Offset 10 lands in words[1], shifted by 16 bits. The value is OR-ed in, so the words must
    // start at zero, a field may be put only once, and a value above 255 would spill into the next
    // field.
    words[Offset / 8] |= std::uint64_t{value} << (Offset % 8 * 8);
}

// The two words of one stage: bytes 0 to 7, then bytes 8 to 15.
using StageImage = std::uint64_t[2];

// Stores stage images into the key in order, over stage words cleared first (a later store of
// a whole word is what a read of that word then finds).
class StageWords {
public:
    explicit StageWords(FfKey& key) : m_pucOut(reinterpret_cast<unsigned char*>(key.m_akStages.data())) {
        // In 32-byte pieces: one memset of them all becomes "rep stos", slow to start.
        static_assert(sizeof(key.m_akStages) == 4 * 32);
        std::memset(m_pucOut, 0, 32);
        std::memset(m_pucOut + 32, 0, 32);
        std::memset(m_pucOut + 64, 0, 32);
        std::memset(m_pucOut + 96, 0, 32);
    }

    // Fills the next 16 bytes and moves on, so stages must be added in order and no more than
    // kFfStages of them. Stages that are not added keep the zeros from the constructor.
    void Add(const StageImage& image) {
        std::memcpy(m_pucOut, &image[0], 8);
        std::memcpy(m_pucOut + 8, &image[1], 8);
        m_pucOut += 16;
    }

private:
    unsigned char* m_pucOut;
};

// What the stages ask of the vertex stage: the coordinate sets they read (a byte mask over the
// sets), and whether they generate coordinates, reflection vectors among them.
struct StageNeeds {
    // One byte for each set, 0xFF when it is read: sets 0 and 2 give 0xFF00FF. Build masks the
    // sizes word with it.
    std::uint64_t m_uiSetMask = 0;
    bool m_bGenerates = false;
    bool m_bReflects = false;
};

void StageCoordinates(const GfxDeviceState& state, std::uint32_t stage, bool preTransformed, StageImage& out,
                      StageNeeds& needs) {
    const std::uint32_t index = state.StageState(stage, kTssTexCoordIndex);
    // The low three bits name the coordinate set and the upper half the way of generating:
    // 0x00020001 is set 1 with generation 2.
    const std::uint32_t set = index & 7;
    const std::uint32_t generated = index >> 16;
    // A mode above 3 counts as none, and vertices that are already transformed get no generated
    // coordinates.
    const std::uint32_t gen = generated <= 3 && !preTransformed ? generated : 0;
    const std::uint32_t flags = state.StageState(stage, kTssTextureTransformFlags);
    // A count past four transforms nothing, so nothing is projected either: the divide reads
    // the last transformed coordinate.
    const std::uint32_t requested = flags & 0xFF;
    const std::uint32_t count = requested <= 4 ? requested : 0;
    Put<offsetof(FfStageKey, m_ucTexCoordSet)>(out, set);
    Put<offsetof(FfStageKey, m_ucTexCoordGen)>(out, gen);
    Put<offsetof(FfStageKey, m_ucTransformCount)>(out, count);
    // The divide needs a coordinate besides the divisor, so the flag is dropped for counts of 0
    // and 1.
    Put<offsetof(FfStageKey, m_ucTransformProjected)>(out, (flags & kTtfProjected) != 0 && count >= 2 ? 1 : 0);
    // Only coordinates taken from the vertex make their set's size matter; generated ones ask for
    // normals instead.
    if (gen == 0) {
        needs.m_uiSetMask |= std::uint64_t{0xFF} << (set * 8);
    } else {
        needs.m_bGenerates = true;
        needs.m_bReflects = needs.m_bReflects || gen == 3;
    }
}

// Under a pixel program every stage's coordinates reach it (as t0 to t7).
std::uint32_t BuildProgramStages(const GfxDeviceState& state, bool preTransformed, StageWords& stages, StageNeeds& needs) {
    for (std::uint32_t stage = 0; stage < kFfStages; ++stage) {
        StageImage out = {};
        // The same kind goes in whatever texture is bound, and the operations stay 0, so neither
        // changes the key under a pixel program.
        Put<offsetof(FfStageKey, m_ucTextureKind)>(out, kFfTexture2D);
        StageCoordinates(state, stage, preTransformed, out, needs);
        stages.Add(out);
    }
    return kFfStages;
}

// Adds stages up to the first one that ends the chain and returns how many there are. What the
// device holds for the stages after that does not enter the key.
std::uint32_t BuildStages(const GfxDeviceState& state, bool preTransformed, StageWords& stages, StageNeeds& needs) {
    bool previousBump = false;
    std::uint32_t stage = 0;
    for (; stage < kFfStages; ++stage) {
        std::uint32_t colorOp = state.StageState(stage, kTssColorOp);
        std::uint32_t colorArg1 = kTaTexture;
        std::uint32_t colorArg2 = kTaCurrent;
        std::uint32_t colorArg0 = 0;
        // An operation of 0 stands for the default: stage 0 modulates the texture with the current
        // colour, and a later stage ends the chain.
        if (colorOp == 0) {
            if (stage != 0) break;
            colorOp = kTopModulate;
        } else {
            // An operation past kTopLerp ends the chain like kTopDisable, which also keeps the
            // table lookups below in range.
            if (colorOp == kTopDisable || colorOp > kTopLerp) break;
            // Arguments the operation does not read become 0, so with kTopSelectArg1 a leftover
            // second argument makes no new key.
            colorArg1 = ArgIf(kOpTraits[colorOp], kOpReadsArg1, state.StageState(stage, kTssColorArg1));
            colorArg2 = ArgIf(kOpTraits[colorOp], kOpReadsArg2, state.StageState(stage, kTssColorArg2));
            colorArg0 = ArgIf(kOpTraits[colorOp], kOpReadsArg0, state.StageState(stage, kTssColorArg0));
        }
        const std::uint32_t colorTraits = kOpTraits[colorOp];
        std::uint32_t alphaOp = state.StageState(stage, kTssAlphaOp);
        std::uint32_t alphaArg1 = 0;
        std::uint32_t alphaArg2 = 0;
        std::uint32_t alphaArg0 = 0;
        // Alpha has the same default in stage 0, but in a later stage 0 only disables alpha; the
        // colour operation alone decides whether the chain goes on.
        if (alphaOp == 0) {
            alphaOp = stage == 0 ? kTopModulate : kTopDisable;
            if (stage == 0) {
                alphaArg1 = kTaTexture;
                alphaArg2 = kTaCurrent;
            }
        } else if (alphaOp > kTopLerp || (kOpTraits[alphaOp] & kOpBump) != 0) {
            // An unknown or bump operation in the alpha slot counts as disabled, and its arguments
            // stay 0.
            alphaOp = kTopDisable;
        } else {
            alphaArg1 = ArgIf(kOpTraits[alphaOp], kOpReadsArg1, state.StageState(stage, kTssAlphaArg1));
            alphaArg2 = ArgIf(kOpTraits[alphaOp], kOpReadsArg2, state.StageState(stage, kTssAlphaArg2));
            alphaArg0 = ArgIf(kOpTraits[alphaOp], kOpReadsArg0, state.StageState(stage, kTssAlphaArg0));
        }
        StageImage out = {};
        Put<offsetof(FfStageKey, m_ucColorOp)>(out, colorOp);
        Put<offsetof(FfStageKey, m_ucColorArg1)>(out, colorArg1);
        Put<offsetof(FfStageKey, m_ucColorArg2)>(out, colorArg2);
        Put<offsetof(FfStageKey, m_ucAlphaOp)>(out, alphaOp);
        Put<offsetof(FfStageKey, m_ucAlphaArg1)>(out, alphaArg1);
        Put<offsetof(FfStageKey, m_ucAlphaArg2)>(out, alphaArg2);
        Put<offsetof(FfStageKey, m_ucColorArg0)>(out, colorArg0);
        Put<offsetof(FfStageKey, m_ucAlphaArg0)>(out, alphaArg0);
        Put<offsetof(FfStageKey, m_ucResultTemp)>(out, state.StageState(stage, kTssResultArg) == kTaTemp ? 1 : 0);

        // A stage samples when its operation needs the texture by itself, when the stage before it
        // was a bump stage, or when an argument it reads names the texture. Unread arguments were
        // zeroed above and so do not count.
        const bool samples =
            ((colorTraits & (kOpBump | kOpBlendTextureAlpha)) | (kOpTraits[alphaOp] & kOpBlendTextureAlpha)) != 0 ||
            previousBump || IsTexture(colorArg0) || IsTexture(colorArg1) || IsTexture(colorArg2) || IsTexture(alphaArg0) ||
            IsTexture(alphaArg1) || IsTexture(alphaArg2);
        const std::uint32_t kind = samples ? TextureKindOf(state.Texture(stage)) : std::uint32_t{kFfTextureNone};
        // Without a texture, or when it is not sampled, the coordinate settings are left out of
        // both the key and StageNeeds.
        if (kind != kFfTextureNone) {
            Put<offsetof(FfStageKey, m_ucTextureKind)>(out, kind);
            StageCoordinates(state, stage, preTransformed, out, needs);
        }
        stages.Add(out);
        // Set last, since the test above must see the value of the stage before.
        previousBump = (colorTraits & kOpBump) != 0;
    }
    return stage;
}

}  // namespace

void FfKey::Build(const GfxDeviceState& state, const FfVertexInputs& inputs, FfKey& key, bool pixelProgram) {
    std::uint64_t header[kHeaderWords] = {};
    const bool preTransformed = inputs.m_bPreTransformed;
    Put<offsetof(FfKey, m_ucPreTransformed)>(header, preTransformed ? 1 : 0);
    Put<offsetof(FfKey, m_ucDiffuse)>(header, inputs.m_bDiffuse ? 1 : 0);
    Put<offsetof(FfKey, m_ucSpecular)>(header, inputs.m_bSpecular ? 1 : 0);
    const bool specularEnable = state.RenderState(kRsSpecularEnable) != 0;
    Put<offsetof(FfKey, m_ucSpecularEnable)>(header, specularEnable ? 1 : 0);
    Put<offsetof(FfKey, m_ucFlat)>(header, state.RenderState(kRsShadeMode) == kShadeFlat ? 1 : 0);
    if (state.RenderState(kRsAlphaTestEnable) != 0) {
        const std::uint32_t func = state.RenderState(kRsAlphaFunc);
        // An invalid function counts as kCmpAlways; with the test off the field stays 0 whatever
        // the function.
        Put<offsetof(FfKey, m_ucAlphaFunc)>(header, func >= kCmpNever && func <= kCmpAlways ? func : kCmpAlways);
    }

    StageWords stages(key);
    StageNeeds needs;
    const std::uint32_t stageCount = pixelProgram ? BuildProgramStages(state, preTransformed, stages, needs)
                                                  : BuildStages(state, preTransformed, stages, needs);
    Put<offsetof(FfKey, m_ucStageCount)>(header, stageCount);
    std::uint64_t sizes;
    std::memcpy(&sizes, inputs.m_aucTexCoordSizes.data(), sizeof sizes);
    // Sizes of sets that no stage reads become 0, so vertex formats that differ only in those
    // share a key.
    sizes &= needs.m_uiSetMask;

    std::uint64_t lightKinds = 0;
    // For vertices that are already transformed, blending, fog, lighting and normals stay 0
    // whatever the device holds.
    if (!preTransformed) {
        const std::uint32_t blend = state.RenderState(kRsVertexBlend);
        Put<offsetof(FfKey, m_ucVertexBlend)>(header, blend >= kVbf1Weights && blend <= kVbf3Weights ? blend : 0);
        if (state.RenderState(kRsFogEnable) != 0) {
            const std::uint8_t tableFog = FogKindOf(state.RenderState(kRsFogTableMode));
            Put<offsetof(FfKey, m_ucTableFog)>(header, tableFog);
            // Table fog takes precedence: the vertex mode and the range flag are looked at only
            // without it, and the range flag only with a vertex mode.
            if (tableFog == kFfFogNone) {
                const std::uint8_t vertexFog = FogKindOf(state.RenderState(kRsFogVertexMode));
                Put<offsetof(FfKey, m_ucVertexFog)>(header, vertexFog);
                Put<offsetof(FfKey, m_ucRangeFog)>(
                    header, vertexFog != kFfFogNone && state.RenderState(kRsRangeFogEnable) != 0 ? 1 : 0);
            }
        }
        const bool lighting = state.RenderState(kRsLighting) != 0;
        Put<offsetof(FfKey, m_ucLighting)>(header, lighting ? 1 : 0);
        // Normals serve lighting and generated coordinates; without either, their presence is left
        // out, and normalizing is recorded only for a vertex that has one.
        if (lighting || needs.m_bGenerates) {
            Put<offsetof(FfKey, m_ucNormal)>(header, inputs.m_bNormal ? 1 : 0);
            Put<offsetof(FfKey, m_ucNormalize)>(header,
                                                inputs.m_bNormal && state.RenderState(kRsNormalizeNormals) != 0 ? 1 : 0);
        }
        // The viewer setting matters to lighting and to reflection vectors, not to the other
        // generated coordinates.
        if (lighting || needs.m_bReflects) {
            Put<offsetof(FfKey, m_ucLocalViewer)>(header, state.RenderState(kRsLocalViewer) != 0 ? 1 : 0);
        }
        if (lighting) {
            const bool colorVertex = state.RenderState(kRsColorVertex) != 0;
            Put<offsetof(FfKey, m_ucDiffuseSource)>(
                header, SourceOf(state.RenderState(kRsDiffuseMaterialSource), colorVertex, inputs));
            Put<offsetof(FfKey, m_ucAmbientSource)>(
                header, SourceOf(state.RenderState(kRsAmbientMaterialSource), colorVertex, inputs));
            Put<offsetof(FfKey, m_ucEmissiveSource)>(
                header, SourceOf(state.RenderState(kRsEmissiveMaterialSource), colorVertex, inputs));
            // With specular off its material source has no effect and stays 0.
            if (specularEnable) {
                Put<offsetof(FfKey, m_ucSpecularSource)>(
                    header, SourceOf(state.RenderState(kRsSpecularMaterialSource), colorVertex, inputs));
            }
            std::uint32_t lights[kFfLights];
            const std::uint32_t lightCount = state.FirstEnabledLights(lights, kFfLights);
            Put<offsetof(FfKey, m_ucLightCount)>(header, lightCount);
            for (std::uint32_t i = 0; i < lightCount; ++i) {
                const std::uint32_t type = state.Light(lights[i]).m_uiType;
                // One byte for each light in the order found, so a second light of type 3 adds
                // 0x300. The slot numbers are not stored: the same kinds in the same order give
                // the same key from any slots. A type out of range counts as a point light.
                lightKinds |= std::uint64_t{type >= kLightPoint && type <= kLightDirectional ? type : kLightPoint} << (i * 8);
            }
        }
    }

    // The header goes in as whole words too, which overwrites its padding with zeros; Hash reads
    // those bytes as well.
    auto* out = reinterpret_cast<unsigned char*>(&key);
    for (std::size_t i = 0; i < kHeaderWords; ++i) std::memcpy(out + i * 8, &header[i], 8);
    std::memcpy(out + kLightWord * 8, &lightKinds, 8);
    std::memcpy(out + kSizesWord * 8, &sizes, 8);
}

std::size_t FfKey::Hash() const {
    constexpr std::size_t kWords = sizeof(FfKey) / 8;
    const auto* bytes = reinterpret_cast<const unsigned char*>(this);
    // Four independent lanes keep the multiplications from waiting on each other.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // Different starting values make the same word count differently in each lane.
    std::uint64_t lanes[4] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < kWords; ++i) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i * 8, 8);
        // Word i goes to lane i mod 4, so words 0, 4 and 8 share lane 0. The multiplication after
        // each word makes the order within a lane matter.
        lanes[i & 3] = (lanes[i & 3] ^ word) * kMultiplier;
    }
    // The unequal shifts keep lanes with equal values from cancelling out in the XOR.
    std::uint64_t hash = lanes[0] ^ (lanes[1] >> 7) ^ (lanes[2] << 11) ^ (lanes[3] >> 23);
    // A multiplication carries changes only upwards, so the high bits are folded down before it
    // and again after it; the low bits, which a hash table may pick its bucket by, then depend on
    // them too.
    hash ^= hash >> 31;
    hash *= kMultiplier;
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

}  // namespace gfx

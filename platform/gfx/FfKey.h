#pragma once
// What a draw without programs needs from the fixed-function states, packed so that two draws
// with equal keys can share one generated program. Only states that change the program's text
// are kept; colours, matrices, fog distances, reference values and factors are uniforms.
//
// Fields a state cannot reach are left 0 (arguments an operation does not read, coordinates of
// a stage that samples nothing, light kinds with lighting off, every stage after the first
// disabled one), so keys of draws that differ only there are equal.
//
// A stage whose colour operation was never set (reads 0) takes Direct3D's default: stage 0
// modulates its texture with the current colour, later stages are disabled. Stage 0's alpha
// operation, never set, modulates alike, so unset draws show vertex colour times texture.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gfx {

class GfxDeviceState;

inline constexpr std::uint32_t kFfStages = 8;
inline constexpr std::uint32_t kFfLights = 8;
inline constexpr std::uint32_t kFfTexCoordSets = 8;

// What the vertex layout of a draw holds.
struct FfVertexInputs {
    bool m_bPreTransformed = false;
    bool m_bNormal = false;
    bool m_bDiffuse = false;
    bool m_bSpecular = false;
    std::uint8_t m_ucBlendWeights = 0;
    // Components of each texture-coordinate set, 0 where the layout has none.
    std::array<std::uint8_t, kFfTexCoordSets> m_aucTexCoordSizes = {};
};

// Texture kinds a stage samples.
enum FfTextureKind : std::uint8_t { kFfTextureNone = 0, kFfTexture2D = 1, kFfTextureCube = 2, kFfTextureVolume = 3 };

struct FfStageKey {
    std::uint8_t m_ucColorOp;
    std::uint8_t m_ucColorArg1;
    std::uint8_t m_ucColorArg2;
    std::uint8_t m_ucAlphaOp;
    std::uint8_t m_ucAlphaArg1;
    std::uint8_t m_ucAlphaArg2;
    std::uint8_t m_ucResultTemp;
    std::uint8_t m_ucTextureKind;
    std::uint8_t m_ucTexCoordSet;
    std::uint8_t m_ucTexCoordGen;       // 0 the set, 1 normal, 2 position, 3 reflection vector
    std::uint8_t m_ucTransformCount;    // 0 none, else coordinates out of the texture matrix
    std::uint8_t m_ucTransformProjected;
    std::uint8_t m_ucColorArg0;  // the third argument of MULTIPLYADD and LERP
    std::uint8_t m_ucAlphaArg0;
    std::array<std::uint8_t, 2> m_aucPadding;
};

// Fog kinds.
enum FfFogKind : std::uint8_t { kFfFogNone = 0, kFfFogExp = 1, kFfFogExp2 = 2, kFfFogLinear = 3 };

// Laid out in whole 64-bit words (header, light kinds, coordinate sizes, two words a stage)
// so that `Build` can assemble each word in registers and store it once.
struct FfKey {
    std::uint8_t m_ucPreTransformed;
    std::uint8_t m_ucNormal;
    std::uint8_t m_ucDiffuse;
    std::uint8_t m_ucSpecular;
    std::uint8_t m_ucVertexBlend;  // weights used: 0 off, 1 to 3
    std::uint8_t m_ucLighting;
    std::uint8_t m_ucSpecularEnable;
    std::uint8_t m_ucLocalViewer;
    std::uint8_t m_ucNormalize;
    std::uint8_t m_ucDiffuseSource;  // 0 material, 1 vertex diffuse, 2 vertex specular
    std::uint8_t m_ucAmbientSource;
    std::uint8_t m_ucEmissiveSource;
    std::uint8_t m_ucSpecularSource;
    std::uint8_t m_ucTableFog;   // FfFogKind, per pixel on eye depth
    std::uint8_t m_ucVertexFog;  // FfFogKind, per vertex
    std::uint8_t m_ucRangeFog;
    std::uint8_t m_ucAlphaFunc;  // 0 no alpha test, else the compare function
    std::uint8_t m_ucFlat;
    std::uint8_t m_ucStageCount;  // stages before the first disabled one
    std::uint8_t m_ucLightCount;
    std::array<std::uint8_t, 4> m_aucPadding;
    std::array<std::uint8_t, kFfLights> m_aucLightKinds;  // light type of each enabled light, in order
    std::array<std::uint8_t, kFfTexCoordSets> m_aucTexCoordSizes;
    std::array<FfStageKey, kFfStages> m_akStages;

    // The key of the next draw: the layout's inputs, and the states, lights and textures kept
    // in `state`. Reads no stage past the first disabled one. Under a pixel program the vertex
    // stage feeds the coordinates of all eight stages instead, and the cascade is not read.
    static void Build(const GfxDeviceState& state, const FfVertexInputs& inputs, FfKey& key,
                      bool pixelProgram = false);

    bool operator==(const FfKey& other) const { return std::memcmp(this, &other, sizeof(FfKey)) == 0; }
    std::size_t Hash() const;
};

static_assert(sizeof(FfKey) % 8 == 0, "keys hash in 64-bit words");

struct FfKeyHash {
    std::size_t operator()(const FfKey& key) const { return key.Hash(); }
};

}  // namespace gfx

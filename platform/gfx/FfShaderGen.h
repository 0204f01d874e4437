#pragma once
// Writes the "#version 330 core" vertex and fragment shaders that draw like the fixed-function
// pipeline for one key (FfKey.h).
//
// Attribute locations: position 0, diffuse 1, texture sets 2 to 9, normal 10, specular 11,
// blend weights 12. Samplers: stage s reads unit s through "uStage<s>". Matrices are given as
// Direct3D keeps them (row vectors) and read by OpenGL as columns, so "M * v" is v times M.
//
// Vertex work is in camera space: lights come already moved there, normals go through the
// inverse transpose of world times view, and blended vertices sum the weighted world-view
// matrices, the last weight being 1 minus the others. Coordinates given to a texture matrix
// are completed as Direct3D does: the component after the given ones is 1, the rest 0.

#include "platform/gfx/FfKey.h"

#include <string>

namespace gfx {

inline constexpr std::uint32_t kFfAttribPosition = 0;
inline constexpr std::uint32_t kFfAttribDiffuse = 1;
inline constexpr std::uint32_t kFfAttribTexCoord0 = 2;
inline constexpr std::uint32_t kFfAttribNormal = 10;
inline constexpr std::uint32_t kFfAttribSpecular = 11;
inline constexpr std::uint32_t kFfAttribBlendWeights = 12;
inline constexpr std::uint32_t kFfAttribCount = 13;

class FfShaderGen {
public:
    static std::string VertexSource(const FfKey& key);
    static std::string FragmentSource(const FfKey& key);
    // Pieces the translated pixel programs end with: the fog factor (an FfFogKind) of a
    // distance, and the alpha test's condition on "int alpha" against "uAlphaRef".
    static std::string FogFactor(std::uint8_t kind, const char* distance);
    static const char* AlphaCompare(std::uint8_t func);
};

}  // namespace gfx

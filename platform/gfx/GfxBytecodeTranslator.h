#pragma once
// Turns checked shader code (GfxShaderStream.h) into "#version 330 core" GLSL that shares the
// conventions of the fixed-function programs (FfShaderGen.h), so either stage can pair with a
// generated one:
//
// - Vertex inputs are read from the attribute location of their declared usage (position 0,
//   colour 0 at 1 and colour 1 at 11, texture sets 0 to 7 at 2 to 9, normal 10, blend weights
//   12, blend indices 13, tangent 14, binormal 15); other usages read (0, 0, 0, 1).
// - Between the stages: vColor0, vColor1, vTex0 to vTex7, vFog (the fog factor) and vEyeDepth.
//   The position goes through the same clip-space, half-pixel and depth conversion as the
//   fixed-function one ("uHalfPixel").
// - Constant files are uniform arrays: "uVsF" (256 float registers), "uVsI" and "uVsB" (16
//   integer and boolean registers) and "uPsF" (32), "uPsI", "uPsB". Registers given by def,
//   defi and defb are constants of the program and hide the uniform of that register when it
//   is addressed directly.
// - Pixel sampler s (and the texture of stage s of pixel 1.x) is "uSampler<s>" on unit s;
//   vertex sampler s is "uVertexSampler<s>" on the unit of its slot (SamplerSlot).
// - A pixel program ends with the alpha test and fog of the draw's states, as the
//   fixed-function stages do, since OpenGL has neither after the fragment stage.

#include <array>
#include <cstdint>
#include <string>

namespace gfx {

class GfxShaderStream;

// What of a draw's state changes a program's text.
struct GfxShaderVariant {
    bool m_bFlat = false;  // colours are not interpolated
    // Pixel 1.x: the FfTextureKind of the texture bound on each stage (2D when none).
    std::array<std::uint8_t, 8> m_aucStageKinds = {};
    std::uint8_t m_ucAlphaFunc = 0;  // 0 no alpha test, else the compare function
    std::uint8_t m_ucTableFog = 0;   // FfFogKind per pixel on eye depth
    std::uint8_t m_ucVertexFog = 0;  // FfFogKind: blend with vFog

    bool operator==(const GfxShaderVariant&) const = default;
};

class GfxBytecodeTranslator {
public:
    static std::string VertexSource(const GfxShaderStream& code, const GfxShaderVariant& variant);
    static std::string FragmentSource(const GfxShaderStream& code, const GfxShaderVariant& variant);
};

}  // namespace gfx

#pragma once
// A CPU reference of the fixed-function pipeline, written from the formulas alone and sharing
// no code with the device: lighting per vertex, the stage cascade, fog, alpha test and blending
// per pixel, texture-coordinate generation and linear interpolation at pixel centres.

#include "platform/gfx/GfxTypes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace gfx::ref {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

Color FromArgb(std::uint32_t argb);
// Rounded to bytes, as the back buffer keeps it.
std::uint32_t ToArgb(const Color& color);

struct Stage {
    std::uint32_t m_uiColorOp = 0, m_uiColorArg1 = 0, m_uiColorArg2 = 0;
    std::uint32_t m_uiAlphaOp = 0, m_uiAlphaArg1 = 0, m_uiAlphaArg2 = 0;
    // The third argument, read by MULTIPLYADD and LERP.
    std::uint32_t m_uiColorArg0 = 0, m_uiAlphaArg0 = 0;
    // Where the stage writes: the temporary register (5), else current.
    std::uint32_t m_uiResultArg = 0;
};

// The cascade of `stages` up to the first disabled colour operation; `texels[s]` is what stage
// s samples (already looked up).
Color Cascade(const std::vector<Stage>& stages, const Color& diffuse, const Color& specular,
              const std::vector<Color>& texels, const Color& textureFactor);

// Lights in camera space.
struct Light {
    std::uint32_t m_uiType = kLightDirectional;
    Color m_kDiffuse, m_kSpecular, m_kAmbient;
    Vec3 m_kPosition, m_kDirection;
    float m_fRange = 0, m_fFalloff = 1, m_fAtt0 = 1, m_fAtt1 = 0, m_fAtt2 = 0, m_fTheta = 0, m_fPhi = 0;
};

struct Lighting {
    std::vector<Light> m_kLights;
    Color m_kGlobalAmbient;
    GfxMaterial m_kMaterial;
    std::uint32_t m_uiDiffuseSource = 0, m_uiAmbientSource = 0, m_uiEmissiveSource = 0, m_uiSpecularSource = 0;
    bool m_bSpecular = false;
    bool m_bLocalViewer = false;
};

struct LitVertex {
    Color m_kDiffuse;
    Color m_kSpecular;
};

// One vertex lit in camera space (normal as given).
LitVertex LightVertex(const Lighting& lighting, const Vec3& position, const Vec3& normal, const Color& vertexDiffuse,
                      const Color& vertexSpecular);

// The share of the surface colour left: 1 no fog, 0 all fog colour.
float FogFactor(std::uint32_t mode, float start, float end, float density, float distance);
Color ApplyFog(const Color& color, const Color& fogColor, float factor);

bool AlphaTestPasses(std::uint32_t func, std::uint32_t alphaByte, std::uint32_t reference);
Color Blend(const Color& source, const Color& destination, std::uint32_t sourceFactor, std::uint32_t destFactor);

// Camera-space inputs to the texture-coordinate generators.
std::array<float, 4> Generate(std::uint32_t index, const Vec3& position, const Vec3& normal, bool localViewer);
// Row vector times matrix, then the projected divide when asked, by the last of `count`.
std::array<float, 4> TransformCoords(const std::array<float, 4>& coords, const GfxMatrix4& matrix, std::uint32_t count,
                                     bool projected);

// Linear interpolation of one value per vertex of a screen triangle at point (x, y); false
// when the point lies outside.
bool Interpolate(const std::array<std::array<float, 2>, 3>& screen, const std::array<float, 3>& values, float x, float y,
                 float& out);

}  // namespace gfx::ref

/*
 * Computes expected fixed-function results on the CPU, so that rendered output can be compared
 * with plain arithmetic. A vertex goes through LightVertex, whose two colours can feed Cascade as
 * its diffuse and specular inputs; the pixel colour that comes out suits FogFactor with ApplyFog,
 * AlphaTestPasses and Blend. Generate and TransformCoords produce texture coordinates, and
 * Interpolate spreads a per-vertex value over a triangle. The functions keep no state between
 * calls, so a caller chains the steps itself. Operations, modes and factors arrive as plain
 * numbers, and the switches give unlisted ones a default.
 */
#include "tests/platform/gfx/FfReference.h"

#include <algorithm>
#include <cmath>

namespace gfx::ref {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
Color Clamp(const Color& c) { return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a)}; }
Color Scale(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
Color Add(const Color& x, const Color& y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
Color Mul(const Color& x, const Color& y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
// A t of 1 gives `to`. Operate passes its second argument as `from` and its first as `to`, so the
// blending alpha is the share of the first argument.
Color Lerp(const Color& from, const Color& to, float t) { return Add(Scale(from, 1 - t), Scale(to, t)); }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// A zero vector comes back unchanged instead of being divided by zero. This happens when a light
// sits exactly on the vertex, and the dot products taken from it are then 0, not NaN.
Vec3 Normalized(const Vec3& v) {
    const float length = std::sqrt(Dot(v, v));
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

// What a stage can read. Current and temp carry results from stage to stage, texel is replaced for
// each stage, and the other three stay fixed for the whole cascade.
struct Registers {
    Color diffuse, specular, current, temp, texel, factor;
};

// The low four bits choose the register, and the two flags then change the value read. With 0x32
// the texel is chosen, complemented and then spread from its alpha, so all four channels hold 1 -
// texel alpha.
Color Argument(std::uint32_t arg, const Registers& r) {
    Color value;
    switch (arg & 0xF) {
    case 0: value = r.diffuse; break;
    case 1: value = r.current; break;
    case 2: value = r.texel; break;
    case 3: value = r.factor; break;
    case 4: value = r.specular; break;
    case 5: value = r.temp; break;
    default: value = {1, 1, 1, 1}; break;
    }
    if (arg & 0x10) value = {1 - value.r, 1 - value.g, 1 - value.b, 1 - value.a};
    if (arg & 0x20) value = {value.a, value.a, value.a, value.a};
    return value;
}

// Works on all four channels without clamping. Cascade calls it separately for colour and alpha,
// keeps only the channels it asked for and clamps afterwards. The registers are passed because
// some blends take their weight from a register and not from an argument.
Color Operate(std::uint32_t op, const Color& a0, const Color& a1, const Color& a2, const Registers& r) {
    const Color half{0.5f, 0.5f, 0.5f, 0.5f};
    switch (op) {
    case 2: return a1;
    case 3: return a2;
    case 4: return Mul(a1, a2);
    case 5: return Scale(Mul(a1, a2), 2);
    case 6: return Scale(Mul(a1, a2), 4);
    case 7: return Add(a1, a2);
    // The bias of one half lets an argument subtract as well as add: 0.75 and 0.25 give 0.5, while
    // 0.25 and 0.25 give 0.
    case 8: return Add(Add(a1, a2), Scale(half, -1));
    case 9: return Scale(Add(Add(a1, a2), Scale(half, -1)), 2);
    case 10: return Add(a1, Scale(a2, -1));
    // The sum less the product stays within 0 to 1 for inputs in that range: 0.5 and 0.5 give
    // 0.75.
    case 11: return Add(Add(a1, a2), Scale(Mul(a1, a2), -1));
    case 12: return Lerp(a2, a1, r.diffuse.a);
    case 13: return Lerp(a2, a1, r.texel.a);
    case 14: return Lerp(a2, a1, r.factor.a);
    // The first argument is added whole, unlike in the blends above, which suits a colour already
    // multiplied by its alpha.
    case 15: return Add(a1, Scale(a2, 1 - r.texel.a));
    case 16: return Lerp(a2, a1, r.current.a);
    // Colour operations only: their alpha is left to the alpha operation.
    case 18: return {a1.r + a1.a * a2.r, a1.g + a1.a * a2.g, a1.b + a1.a * a2.b, a1.a};
    case 19: return {a1.r * a2.r + a1.a, a1.g * a2.g + a1.a, a1.b * a2.b + a1.a, a1.a};
    case 20: return {(1 - a1.a) * a2.r + a1.r, (1 - a1.a) * a2.g + a1.g, (1 - a1.a) * a2.b + a1.b, a1.a};
    case 21: return {(1 - a1.r) * a2.r + a1.a, (1 - a1.g) * a2.g + a1.a, (1 - a1.b) * a2.b + a1.a, a1.a};
    // Each channel stores a signed component as 0 to 1 with 0.5 as zero, and the factor 4 restores
    // the scale of both sides. The colour (1, 0.5, 0.5) with itself gives 4 * 0.25 = 1. Opposed
    // vectors give a negative value, which Cascade clamps to 0.
    case 24: {
        const float dot = 4 * ((a1.r - 0.5f) * (a2.r - 0.5f) + (a1.g - 0.5f) * (a2.g - 0.5f) + (a1.b - 0.5f) * (a2.b - 0.5f));
        return {dot, dot, dot, dot};
    }
    case 25: return Add(a0, Mul(a1, a2));
    // The third argument weighs each channel on its own: where it is 1 the result is the first
    // argument, where it is 0 the second.
    case 26: return Add(Mul(a1, a0), Mul(a2, {1 - a0.r, 1 - a0.g, 1 - a0.b, 1 - a0.a}));
    default: return a1;
    }
}

}  // namespace

// Alpha sits in the top byte, so 0x80FF0000 becomes red 1 and alpha 128 / 255. ToArgb turns the
// result back into the same number.
Color FromArgb(std::uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

// Clamping comes before the shift, because a channel above 1 would otherwise spill into the next
// byte. Halves round up: 0.5 becomes 127.5 and then 128.
std::uint32_t ToArgb(const Color& color) {
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
    return (byte(color.a) << 24) | (byte(color.r) << 16) | (byte(color.g) << 8) | byte(color.b);
}

Color Cascade(const std::vector<Stage>& stages, const Color& diffuse, const Color& specular,
              const std::vector<Color>& texels, const Color& textureFactor) {
    // Current starts as the diffuse colour, so a first stage that reads current sees diffuse. Temp
    // starts as zero in all channels.
    Registers r{diffuse, specular, diffuse, {}, {}, textureFactor};
    for (std::size_t s = 0; s < stages.size(); ++s) {
        const Stage& stage = stages[s];
        // The colour operation alone ends the cascade; the alpha operation of this stage and all
        // later stages are then ignored.
        if (stage.m_uiColorOp == 1) break;
        // A stage without a texel reads opaque white, so multiplying by it changes nothing.
        r.texel = s < texels.size() ? texels[s] : Color{1, 1, 1, 1};
        Color color = r.current;
        // Operations 22 and 23 give no colour here and current's is kept, but the stage's alpha
        // operation still runs.
        if (stage.m_uiColorOp != 22 && stage.m_uiColorOp != 23) {
            color = Operate(stage.m_uiColorOp, Argument(stage.m_uiColorArg0, r), Argument(stage.m_uiColorArg1, r),
                            Argument(stage.m_uiColorArg2, r), r);
        }
        // Colour and alpha are both worked out before the register is written, so the alpha
        // arguments still see the previous stage's result. With alpha operation 1 the alpha comes
        // from current even when the stage writes to temp.
        float alpha = r.current.a;
        if (stage.m_uiAlphaOp != 1) {
            alpha = Operate(stage.m_uiAlphaOp, Argument(stage.m_uiAlphaArg0, r), Argument(stage.m_uiAlphaArg1, r),
                            Argument(stage.m_uiAlphaArg2, r), r)
                        .a;
        }
        (stage.m_uiResultArg == 5 ? r.temp : r.current) = Clamp({color.r, color.g, color.b, alpha});
    }
    // Only current is returned, so a last stage that writes to temp does not affect the result.
    return r.current;
}

LitVertex LightVertex(const Lighting& lighting, const Vec3& position, const Vec3& normal, const Color& vertexDiffuse,
                      const Color& vertexSpecular) {
    // Picks the vertex colour for sources 1 and 2 and the material's own colour for any other
    // number.
    auto source = [&](std::uint32_t which, const GfxColorValue& material) {
        if (which == 1) return vertexDiffuse;
        if (which == 2) return vertexSpecular;
        return Color{material.m_fR, material.m_fG, material.m_fB, material.m_fA};
    };
    const GfxMaterial& m = lighting.m_kMaterial;
    const Color matDiffuse = source(lighting.m_uiDiffuseSource, m.m_kDiffuse);
    const Color matAmbient = source(lighting.m_uiAmbientSource, m.m_kAmbient);
    const Color matEmissive = source(lighting.m_uiEmissiveSource, m.m_kEmissive);
    const Color matSpecular = source(lighting.m_uiSpecularSource, m.m_kSpecular);
    Color ambient = lighting.m_kGlobalAmbient;
    Color diffuse;
    Color specular;
    // The camera is at the origin, so the negated position points to the viewer. Without a local
    // viewer one direction, towards negative z, serves all vertices.
    const Vec3 toViewer = lighting.m_bLocalViewer ? Normalized({-position.x, -position.y, -position.z}) : Vec3{0, 0, -1};
    for (const Light& light : lighting.m_kLights) {
        Vec3 toLight;
        float atten = 1;
        // The stored direction is the way the light travels, so it is negated to point at the
        // light. Attenuation stays 1.
        if (light.m_uiType == kLightDirectional) {
            toLight = Normalized({-light.m_kDirection.x, -light.m_kDirection.y, -light.m_kDirection.z});
        } else {
            const Vec3 d = Sub(light.m_kPosition, position);
            const float distance = std::sqrt(Dot(d, d));
            toLight = Normalized(d);
            // Beyond the range the light adds nothing, not even ambient. The lower bound avoids a
            // division by zero when all factors are 0. With factors 1, 0.5 and 0, a distance of 2
            // gives 1 / 2.
            atten = distance <= light.m_fRange
                        ? 1.0f / std::max(light.m_fAtt0 + light.m_fAtt1 * distance + light.m_fAtt2 * distance * distance, 1e-6f)
                        : 0.0f;
            if (light.m_uiType == kLightSpot) {
                // Cosine of the angle between the cone's axis and the line from light to vertex.
                // Theta and phi are full cone angles, hence the halves, and a larger cosine means
                // nearer the axis.
                const float rho = -Dot(toLight, Normalized(light.m_kDirection));
                const float inner = std::cos(light.m_fTheta / 2);
                const float outer = std::cos(light.m_fPhi / 2);
                float spot = 0;
                if (rho > inner) {
                    spot = 1;
                } else if (rho > outer) {
                    // Here rho lies above outer and not above inner, so the base is between 0 and
                    // 1. With inner 0.9, outer 0.5, rho 0.7 and falloff 1 the spot gives 0.5.
                    spot = std::pow((rho - outer) / std::max(inner - outer, 1e-6f), light.m_fFalloff);
                }
                atten *= spot;
            }
        }
        // Ambient is added before the facing test, so a light behind the surface still contributes
        // it.
        ambient = Add(ambient, Scale(light.m_kAmbient, atten));
        const float nDotL = std::max(Dot(normal, toLight), 0.0f);
        diffuse = Add(diffuse, Scale(light.m_kDiffuse, atten * nDotL));
        // A surface turned away gets no highlight. A power of 0 is excluded because pow would
        // return 1 and give the full specular colour at any angle.
        if (lighting.m_bSpecular && nDotL > 0 && m.m_fPower > 0) {
            const Vec3 halfway = Normalized({toLight.x + toViewer.x, toLight.y + toViewer.y, toLight.z + toViewer.z});
            specular = Add(specular, Scale(light.m_kSpecular, atten * std::pow(std::max(Dot(normal, halfway), 0.0f), m.m_fPower)));
        }
    }
    LitVertex out;
    // Alpha comes from the diffuse source alone; the alpha summed from the lights is dropped.
    out.m_kDiffuse = Clamp({matEmissive.r + matAmbient.r * ambient.r + matDiffuse.r * diffuse.r,
                            matEmissive.g + matAmbient.g * ambient.g + matDiffuse.g * diffuse.g,
                            matEmissive.b + matAmbient.b * ambient.b + matDiffuse.b * diffuse.b, matDiffuse.a});
    out.m_kSpecular = Clamp({matSpecular.r * specular.r, matSpecular.g * specular.g, matSpecular.b * specular.b, 0});
    return out;
}

// Linear fog from 10 to 20 leaves 0.5 at distance 15. The lower bound on the divisor turns an
// equal start and end into a hard step, and unlisted modes mean no fog.
float FogFactor(std::uint32_t mode, float start, float end, float density, float distance) {
    switch (mode) {
    case 1: return std::exp(-density * distance);
    case 2: return std::exp(-(density * distance) * (density * distance));
    case 3: return Clamp01((end - distance) / std::max(end - start, 1e-6f));
    default: return 1;
    }
}

// The surface keeps its own alpha, so fog does not alter a later alpha test or blend.
Color ApplyFog(const Color& color, const Color& fogColor, float factor) {
    const Color mixed = Lerp(fogColor, color, factor);
    return {mixed.r, mixed.g, mixed.b, color.a};
}

// Compares whole numbers, so equality is exact: 128 against 128 passes functions 3, 4 and 7.
bool AlphaTestPasses(std::uint32_t func, std::uint32_t alpha, std::uint32_t reference) {
    switch (func) {
    case 1: return false;
    case 2: return alpha < reference;
    case 3: return alpha == reference;
    case 4: return alpha <= reference;
    case 5: return alpha > reference;
    case 6: return alpha != reference;
    case 7: return alpha >= reference;
    default: return true;
    }
}

// Both products are summed before the clamp, so factors 2 and 2 saturate at 1. With factors 5 and
// 6 and a source alpha of 0.25, the result is a quarter source and three quarters destination.
Color Blend(const Color& s, const Color& d, std::uint32_t sourceFactor, std::uint32_t destFactor) {
    auto factor = [&](std::uint32_t f) -> Color {
        switch (f) {
        case 1: return {0, 0, 0, 0};
        case 2: return {1, 1, 1, 1};
        case 3: return s;
        case 4: return {1 - s.r, 1 - s.g, 1 - s.b, 1 - s.a};
        case 5: return {s.a, s.a, s.a, s.a};
        case 6: return {1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
        case 7: return {d.a, d.a, d.a, d.a};
        case 8: return {1 - d.a, 1 - d.a, 1 - d.a, 1 - d.a};
        case 9: return d;
        case 10: return {1 - d.r, 1 - d.g, 1 - d.b, 1 - d.a};
        // The source alpha is limited by the room left in the destination: 0.75 over a destination
        // alpha of 0.5 gives 0.5. The alpha channel itself uses 1.
        case 11: {
            const float f11 = std::min(s.a, 1 - d.a);
            return {f11, f11, f11, 1};
        }
        default: return {1, 1, 1, 1};
        }
    };
    return Clamp(Add(Mul(s, factor(sourceFactor)), Mul(d, factor(destFactor))));
}

// Only the upper 16 bits choose the generator, so 0x00020001 gives the position whatever its lower
// half holds.
std::array<float, 4> Generate(std::uint32_t index, const Vec3& position, const Vec3& normal, bool localViewer) {
    switch (index >> 16) {
    case 1: return {normal.x, normal.y, normal.z, 1};
    case 2: return {position.x, position.y, position.z, 1};
    // Mirrors the view ray about the normal, which must have unit length. A normal of (0, 0, -1)
    // and a ray of (0, 0, 1) give (0, 0, -1), straight back to the viewer.
    case 3: {
        const Vec3 incident = localViewer ? Normalized(position) : Vec3{0, 0, 1};
        const float twice = 2 * Dot(normal, incident);
        return {incident.x - twice * normal.x, incident.y - twice * normal.y, incident.z - twice * normal.z, 1};
    }
    default: return {0, 0, 0, 1};
    }
}

std::array<float, 4> TransformCoords(const std::array<float, 4>& c, const GfxMatrix4& m, std::uint32_t count,
                                     bool projected) {
    std::array<float, 4> out{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) out[column] += c[row] * m.m_aafM[row][column];
    }
    if (projected && count >= 2) {
        // The divisor is copied first because the loop also divides the component it came from.
        // With a count of 3, (4, 2, 2) becomes (2, 1, 1).
        const float w = out[count - 1];
        for (float& v : out) v /= w;
    }
    return out;
}

bool Interpolate(const std::array<std::array<float, 2>, 3>& p, const std::array<float, 3>& values, float x, float y,
                 float& out) {
    // Twice the signed area. Both weights share its sign, so either winding works. For (0,0),
    // (4,0), (0,4) and the point (1,1) it is 16, and the weights are 0.5, 0.25 and 0.25.
    const float area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
    const float w1 = ((x - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (y - p[0][1])) / area;
    const float w2 = ((p[1][0] - p[0][0]) * (y - p[0][1]) - (x - p[0][0]) * (p[1][1] - p[0][1])) / area;
    const float w0 = 1 - w1 - w2;
    // A weight of exactly 0 counts as inside, so points on an edge are accepted. On false `out` is
    // left untouched.
    if (w0 < 0 || w1 < 0 || w2 < 0) return false;
    out = w0 * values[0] + w1 * values[1] + w2 * values[2];
    return true;
}

}  // namespace gfx::ref

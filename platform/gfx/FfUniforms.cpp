/*
 * Turns device state into the plain numbers the fixed-function shaders read. Update compares the
 * serial it holds for a group with the one passed in and reworks just the groups that moved, after
 * reading the view matrix that both the transforms and the lights need. Vectors are rows standing
 * left of their matrix, so a product is written in the order its transforms apply: world, then
 * view. The results stay in one FfUniformValues between calls, so a group that did not move keeps
 * its earlier numbers.
 */
#include "platform/gfx/FfUniforms.h"

#include "platform/gfx/GfxDeviceState.h"

#include <bit>
#include <cmath>

namespace gfx {

namespace {

// Float-valued states are stored as 32-bit words holding the float's bit pattern: 0x3F800000 reads
// as 1.0 here, where a numeric cast would give 1065353216.
float FloatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

std::array<float, 4> ColorOf(const GfxColorValue& color) { return {color.m_fR, color.m_fG, color.m_fB, color.m_fA}; }

// Uses the upper 3x3 alone, so the translation in row 3 has no effect. TransformPoint adds that
// row afterwards; TransformDirection leaves it out.
std::array<float, 3> TransformVector(const GfxVector3& v, const GfxMatrix4& m) {
    std::array<float, 3> out{};
    for (int column = 0; column < 3; ++column) {
        out[column] = v.m_fX * m.m_aafM[0][column] + v.m_fY * m.m_aafM[1][column] + v.m_fZ * m.m_aafM[2][column];
    }
    return out;
}

// A point of the world, as (x, y, z, 1) in the space `m` leads to.
std::array<float, 4> TransformPoint(const GfxVector3& point, const GfxMatrix4& m) {
    const std::array<float, 3> turned = TransformVector(point, m);
    return {turned[0] + m.m_aafM[3][0], turned[1] + m.m_aafM[3][1], turned[2] + m.m_aafM[3][2], 1.0f};
}

// A direction in the space `m` leads to, of unit length unless it is zero, as (x, y, z, 0).
std::array<float, 4> TransformDirection(const GfxVector3& direction, const GfxMatrix4& m) {
    std::array<float, 3> turned = TransformVector(direction, m);
    const float length = std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
    // A zero direction stays zero; dividing by its length would put NaN into the uniform.
    if (length > 0.0f) {
        for (float& component : turned) component /= length;
    }
    return {turned[0], turned[1], turned[2], 0.0f};
}

// Packs the enabled lights into slots from 0, whatever their device indices: if indices come back
// as 2 and 5, they fill slots 0 and 1. Slots from `enabled` on keep what an earlier call left
// there, so a shader must read no further than the enabled count.
void UpdateLights(const GfxDeviceState& state, const GfxMatrix4& view, FfUniformValues& values) {
    std::uint32_t indices[kFfLights];
    const std::uint32_t enabled = state.FirstEnabledLights(indices, kFfLights);
    for (std::uint32_t slot = 0; slot < enabled; ++slot) {
        const GfxLight& light = state.Light(indices[slot]);
        values.m_aafLightPosition[slot] = TransformPoint(light.m_kPosition, view);
        values.m_aafLightDirection[slot] = TransformDirection(light.m_kDirection, view);
        values.m_aafLightDiffuse[slot] = ColorOf(light.m_kDiffuse);
        values.m_aafLightSpecular[slot] = ColorOf(light.m_kSpecular);
        values.m_aafLightAmbient[slot] = ColorOf(light.m_kAmbient);
        values.m_aafLightAttenuation[slot] = {light.m_fAttenuation0, light.m_fAttenuation1, light.m_fAttenuation2,
                                              light.m_fRange};
        // The cone angles are whole; the shader compares with the cosine of half of each.
        values.m_aafLightCone[slot] = {std::cos(light.m_fTheta * 0.5f), std::cos(light.m_fPhi * 0.5f), light.m_fFalloff,
                                       0.0f};
    }
}

}  // namespace

// With row vectors, Multiply(world, view) applies world first, so swapping the arguments changes
// the meaning. The result is returned by value, so a caller may assign it over one of the
// arguments.
GfxMatrix4 FfUniforms::Multiply(const GfxMatrix4& left, const GfxMatrix4& right) {
    GfxMatrix4 product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += left.m_aafM[row][k] * right.m_aafM[k][column];
            product.m_aafM[row][column] = sum;
        }
    }
    return product;
}

// Normals need the inverse transpose to stay perpendicular to a surface under uneven scaling. For
// a diagonal of (2, 1, 1) the cofactors on the diagonal are (1, 2, 2) and the determinant is 2,
// which gives (0.5, 1, 1).
GfxMatrix4 FfUniforms::NormalMatrix(const GfxMatrix4& m) {
    const auto& a = m.m_aafM;
    // Cofactors of the upper 3x3 are the inverse transpose times the determinant.
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float c10 = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    const float c11 = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    const float c12 = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    const float c20 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    const float c21 = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    const float c22 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const float determinant = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A transform that flattens space has determinant 0; without this test the division would
    // spread infinities or NaN into the normals.
    const float inverse = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    GfxMatrix4 out;
    const float cofactors[3][3] = {{c00, c01, c02}, {c10, c11, c12}, {c20, c21, c22}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) out.m_aafM[row][column] = cofactors[row][column] * inverse;
    }
    return out;
}

// The top byte is alpha but goes last in the result: 0x80FF0000 gives (1, 0, 0, 0.502).
std::array<float, 4> FfUniforms::UnpackColor(std::uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

namespace {

void UpdateTransforms(const GfxDeviceState& state, const GfxMatrix4& view, FfUniformValues& values) {
    // All four matrices are filled, however many a program blends with. The world-view product
    // must be stored before NormalMatrix reads it in the same pass.
    for (std::uint32_t i = 0; i < values.m_akWorldView.size(); ++i) {
        GfxMatrix4 world;
        state.GetTransform(TransformWorldMatrix(i), world);
        values.m_akWorldView[i] = FfUniforms::Multiply(world, view);
        values.m_akNormalMatrix[i] = FfUniforms::NormalMatrix(values.m_akWorldView[i]);
    }
    state.GetTransform(kTransformProjection, values.m_kProjection);
    for (std::uint32_t stage = 0; stage < kFfStages; ++stage) {
        state.GetTransform(kTransformTexture0 + stage, values.m_akTexMatrix[stage]);
    }
}

void UpdateRenderStates(const GfxDeviceState& state, FfUniformValues& values) {
    values.m_afFog = {FloatOf(state.RenderState(kRsFogStart)), FloatOf(state.RenderState(kRsFogEnd)),
                      FloatOf(state.RenderState(kRsFogDensity)), 0.0f};
    values.m_afFogColor = FfUniforms::UnpackColor(state.RenderState(kRsFogColor));
    values.m_afAmbient = FfUniforms::UnpackColor(state.RenderState(kRsAmbient));
    values.m_afTextureFactor = FfUniforms::UnpackColor(state.RenderState(kRsTextureFactor));
    // The reference is compared with alpha in 0 to 255.
    values.m_iAlphaRef = static_cast<std::int32_t>(state.RenderState(kRsAlphaRef) & 0xFF);
}

void UpdateStages(const GfxDeviceState& state, FfUniformValues& values) {
    for (std::uint32_t stage = 0; stage < kFfStages; ++stage) {
        // The order 00, 01, 10, 11 must match the translated pixel programs, which take x and z of
        // uBumpMatrix for the first offset and y and w for the second.
        values.m_aafBumpMatrix[stage] = {FloatOf(state.StageState(stage, kTssBumpEnvMat00)),
                                         FloatOf(state.StageState(stage, kTssBumpEnvMat01)),
                                         FloatOf(state.StageState(stage, kTssBumpEnvMat10)),
                                         FloatOf(state.StageState(stage, kTssBumpEnvMat11))};
        values.m_aafBumpLuminance[stage] = {FloatOf(state.StageState(stage, kTssBumpEnvLScale)),
                                            FloatOf(state.StageState(stage, kTssBumpEnvLOffset)), 0.0f, 0.0f};
    }
}

// m_afScreen keeps scales in x and y and offsets in z and w. For a viewport 800 wide starting at x
// = 100, pixel 100 gives 0.25 - 1.25 = -1 and pixel 900 gives 2.25 - 1.25 = 1.
void UpdateViewport(const GfxViewport& viewport, FfUniformValues& values) {
    // An empty viewport counts as one pixel so that the divisions below stay finite.
    const float width = viewport.m_uiWidth > 0 ? static_cast<float>(viewport.m_uiWidth) : 1.0f;
    const float height = viewport.m_uiHeight > 0 ? static_cast<float>(viewport.m_uiHeight) : 1.0f;
    // Pixels of the viewport to Direct3D's clip space (y up).
    values.m_afScreen = {2.0f / width, -2.0f / height, -1.0f - 2.0f * static_cast<float>(viewport.m_uiX) / width,
                         1.0f + 2.0f * static_cast<float>(viewport.m_uiY) / height};
    // Clip space is 2 units across, so a whole pixel is 2 / width and half of one is 1 / width.
    values.m_afHalfPixel = {1.0f / width, 1.0f / height, 0.0f, 0.0f};
}

}  // namespace

// The held serials start at 0, so a group that arrives with serial 0 on the first call counts as
// current and keeps its default values.
void FfUniforms::Update(const GfxDeviceState& state, const FfSerials& serials) {
    auto moved = [&](FfUniformGroup group) { return serials[group] != m_kSerials[group]; };
    GfxMatrix4 view;
    state.GetTransform(kTransformView, view);
    if (moved(kFfGroupTransforms)) UpdateTransforms(state, view, m_kValues);
    if (moved(kFfGroupLights)) UpdateLights(state, view, m_kValues);
    if (moved(kFfGroupMaterial)) m_kValues.m_kMaterial = state.GetMaterial();
    if (moved(kFfGroupRenderStates)) UpdateRenderStates(state, m_kValues);
    if (moved(kFfGroupStages)) UpdateStages(state, m_kValues);
    if (moved(kFfGroupViewport)) UpdateViewport(state.GetViewport(), m_kValues);
    // Must come after the tests above, which compare with the old serials; stored earlier, it
    // would make the groups look current and nothing would be reworked.
    m_kSerials = serials;
}

}  // namespace gfx

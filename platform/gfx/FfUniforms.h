#pragma once
// The uniform values of the fixed-function programs, worked out from the device state once per
// change and shared by every program. Each group carries the serial of the state it was made
// from; a program uploads a group only when the serial it holds differs.

#include "platform/gfx/FfKey.h"
#include "platform/gfx/GfxTypes.h"

#include <array>
#include <cstdint>

namespace gfx {

class GfxDeviceState;

enum FfUniformGroup : std::uint32_t {
    kFfGroupTransforms,
    kFfGroupLights,
    kFfGroupMaterial,
    kFfGroupRenderStates,
    kFfGroupStages,
    kFfGroupViewport,
    kFfGroupCount,
};

// Serials of the device's state groups; a group's serial changes whenever its state does. Lights
// are kept in camera space, so their serial also moves with the transforms.
using FfSerials = std::array<std::uint32_t, kFfGroupCount>;

struct FfUniformValues {
    std::array<GfxMatrix4, 4> m_akWorldView;
    std::array<GfxMatrix4, 4> m_akNormalMatrix;
    GfxMatrix4 m_kProjection;
    std::array<GfxMatrix4, kFfStages> m_akTexMatrix;
    // Lights in camera space: position (w 1), direction, colours, (a0, a1, a2, range) and
    // (cos of half the inner angle, cos of half the outer angle, falloff, 0).
    std::array<std::array<float, 4>, kFfLights> m_aafLightPosition = {};
    std::array<std::array<float, 4>, kFfLights> m_aafLightDirection = {};
    std::array<std::array<float, 4>, kFfLights> m_aafLightDiffuse = {};
    std::array<std::array<float, 4>, kFfLights> m_aafLightSpecular = {};
    std::array<std::array<float, 4>, kFfLights> m_aafLightAmbient = {};
    std::array<std::array<float, 4>, kFfLights> m_aafLightAttenuation = {};
    std::array<std::array<float, 4>, kFfLights> m_aafLightCone = {};
    GfxMaterial m_kMaterial;
    std::array<float, 4> m_afFog = {};  // start, end, density
    std::array<float, 4> m_afFogColor = {};
    std::array<float, 4> m_afAmbient = {};
    std::array<float, 4> m_afTextureFactor = {};
    std::int32_t m_iAlphaRef = 0;
    std::array<std::array<float, 4>, kFfStages> m_aafBumpMatrix = {};
    std::array<std::array<float, 4>, kFfStages> m_aafBumpLuminance = {};
    std::array<float, 4> m_afScreen = {};
    std::array<float, 4> m_afHalfPixel = {};
};

class FfUniforms {
public:
    // Brings the groups whose serials moved up to date.
    void Update(const GfxDeviceState& state, const FfSerials& serials);
    const FfUniformValues& Values() const { return m_kValues; }
    const FfSerials& Serials() const { return m_kSerials; }

    static GfxMatrix4 Multiply(const GfxMatrix4& left, const GfxMatrix4& right);
    // The inverse transpose of the upper 3x3 (zero when singular), the rest identity.
    static GfxMatrix4 NormalMatrix(const GfxMatrix4& worldView);
    static std::array<float, 4> UnpackColor(std::uint32_t argb);

private:
    FfUniformValues m_kValues;
    FfSerials m_kSerials = {};
};

}  // namespace gfx

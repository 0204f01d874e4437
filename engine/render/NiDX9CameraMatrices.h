#pragma once
// The matrices and viewports a camera turns into on the device, in Direct3D's row-vector
// convention (a point is a row multiplied from the left).

#include "platform/gfx/GfxTypes.h"

#include <cstdint>

class NiVec3;
class NiViewRect;
class NiViewVolume;

namespace NiDX9CameraMatrices {

// The view matrix takes world points into camera space with right as x, up as y and the
// viewing direction as z; the inverse takes them back.
void MakeView(const NiVec3& kLocation, const NiVec3& kDirection, const NiVec3& kUp, const NiVec3& kRight,
              gfx::GfxMatrix4& rkView, gfx::GfxMatrix4& rkInverseView);
// Perspective or orthographic by the frustum; `bSwapLeftRight` mirrors x (the cull swap).
gfx::GfxMatrix4 MakeProjection(const NiViewVolume& kFrustum, bool bSwapLeftRight);

// Screen-space elements: x runs right and y down from 0 to 1 across the target.
void MakeScreenView(gfx::GfxMatrix4& rkView, gfx::GfxMatrix4& rkInverseView);
// The half-pixel offsets put screen point (0, 0) on the top-left pixel corner.
gfx::GfxMatrix4 MakeScreenProjection(std::uint32_t uiWidth, std::uint32_t uiHeight);

// A normalised rectangle (y upwards) on a W x H target, truncated to whole pixels.
gfx::GfxViewport MakeViewport(const NiViewRect& kRect, std::uint32_t uiWidth, std::uint32_t uiHeight);

}  // namespace NiDX9CameraMatrices

/*
 * Builds the view, projection and viewport values for a camera, and a fixed pair of matrices for
 * screen elements. The functions keep no state, so they can be called in any order, but a view and
 * a projection are meant to be multiplied in that order. MakeView and MakeScreenView put the
 * translation in the last row and also write the inverse in closed form, so no general matrix
 * inversion is needed.
 */
#include "engine/render/NiDX9CameraMatrices.h"

#include "engine/core/camera/NiViewRect.h"
#include "engine/core/camera/NiViewVolume.h"
#include "engine/core/math/NiVec3.h"

namespace NiDX9CameraMatrices {

namespace {

// Clears each entry, so the projection builders below only write the entries that differ from 0.
gfx::GfxMatrix4 Zero() {
    gfx::GfxMatrix4 kMatrix;
    for (auto& afRow : kMatrix.m_aafM) {
        for (float& fValue : afRow) fValue = 0.0f;
    }
    return kMatrix;
}

void SetRow(gfx::GfxMatrix4& rkMatrix, int iRow, float f0, float f1, float f2, float f3) {
    rkMatrix.m_aafM[iRow][0] = f0;
    rkMatrix.m_aafM[iRow][1] = f1;
    rkMatrix.m_aafM[iRow][2] = f2;
    rkMatrix.m_aafM[iRow][3] = f3;
}

}  // namespace

// The three axes must be unit length and perpendicular: the inverse simply transposes the
// rotation, which holds for no other kind. The dot products in row 3 move the camera to the
// origin. With location (0, 0, 5) and direction (0, 0, 1) the z term is -5, so a world point at z
// 7 gets depth 2.
void MakeView(const NiVec3& kLocation, const NiVec3& kDirection, const NiVec3& kUp, const NiVec3& kRight,
              gfx::GfxMatrix4& rkView, gfx::GfxMatrix4& rkInverseView) {
    SetRow(rkView, 0, kRight.x, kUp.x, kDirection.x, 0.0f);
    SetRow(rkView, 1, kRight.y, kUp.y, kDirection.y, 0.0f);
    SetRow(rkView, 2, kRight.z, kUp.z, kDirection.z, 0.0f);
    SetRow(rkView, 3, -kLocation.Dot(kRight), -kLocation.Dot(kUp), -kLocation.Dot(kDirection), 1.0f);
    SetRow(rkInverseView, 0, kRight.x, kRight.y, kRight.z, 0.0f);
    SetRow(rkInverseView, 1, kUp.x, kUp.y, kUp.z, 0.0f);
    SetRow(rkInverseView, 2, kDirection.x, kDirection.y, kDirection.z, 0.0f);
    SetRow(rkInverseView, 3, kLocation.x, kLocation.y, kLocation.z, 1.0f);
}

// Each extent is a divisor, so opposite planes of the frustum must differ. Depth runs from 0 at
// the near plane to 1 at the far one.
gfx::GfxMatrix4 MakeProjection(const NiViewVolume& kFrustum, bool bSwapLeftRight) {
    const float fWidthInv = 1.0f / (kFrustum.m_fRight - kFrustum.m_fLeft);
    const float fHeightInv = 1.0f / (kFrustum.m_fTop - kFrustum.m_fBottom);
    const float fDepthInv = 1.0f / (kFrustum.m_fFar - kFrustum.m_fNear);
    const float fSign = bSwapLeftRight ? -1.0f : 1.0f;
    // The offset carries the same sign as the x scale, so a mirrored off-centre frustum still
    // fills -1 to 1. Left -1 and right 3 give scale 0.5 and offset -0.5, which takes 3 to 1 and -1
    // to -1.
    const float fCentreX = fSign * -(kFrustum.m_fRight + kFrustum.m_fLeft) * fWidthInv;
    const float fCentreY = -(kFrustum.m_fTop + kFrustum.m_fBottom) * fHeightInv;

    gfx::GfxMatrix4 kProjection = Zero();
    kProjection.m_aafM[0][0] = fSign * 2.0f * fWidthInv;
    kProjection.m_aafM[1][1] = 2.0f * fHeightInv;
    if (kFrustum.IsOrthographic()) {
        kProjection.m_aafM[3][0] = fCentreX;
        kProjection.m_aafM[3][1] = fCentreY;
        kProjection.m_aafM[2][2] = fDepthInv;
        kProjection.m_aafM[3][2] = -kFrustum.m_fNear * fDepthInv;
        kProjection.m_aafM[3][3] = 1.0f;
    } else {
        // The centre offsets sit in the z row here, so that they survive the division by w, which
        // is the view depth. For near 1 and far 5, depth 5 gives 5 * 1.25 - 1.25 = 5, and divided
        // by w = 5 that is 1.
        kProjection.m_aafM[2][0] = fCentreX;
        kProjection.m_aafM[2][1] = fCentreY;
        kProjection.m_aafM[2][2] = kFrustum.m_fFar * fDepthInv;
        kProjection.m_aafM[2][3] = 1.0f;
        kProjection.m_aafM[3][2] = -kFrustum.m_fNear * kFrustum.m_fFar * fDepthInv;
    }
    return kProjection;
}

void MakeScreenView(gfx::GfxMatrix4& rkView, gfx::GfxMatrix4& rkInverseView) {
    SetRow(rkView, 0, 1.0f, 0.0f, 0.0f, 0.0f);
    SetRow(rkView, 1, 0.0f, -1.0f, 0.0f, 0.0f);
    SetRow(rkView, 2, 0.0f, 0.0f, 1.0f, 0.0f);
    // Centres the 0 to 1 square on the origin with y turned upwards, and moves z = 0 to depth 1,
    // which MakeScreenProjection maps to 0.
    SetRow(rkView, 3, -0.5f, 0.5f, 1.0f, 1.0f);
    SetRow(rkInverseView, 0, 1.0f, 0.0f, 0.0f, 0.0f);
    SetRow(rkInverseView, 1, 0.0f, -1.0f, 0.0f, 0.0f);
    SetRow(rkInverseView, 2, 0.0f, 0.0f, 1.0f, 0.0f);
    SetRow(rkInverseView, 3, 0.5f, 0.5f, -1.0f, 1.0f);
}

gfx::GfxMatrix4 MakeScreenProjection(std::uint32_t uiWidth, std::uint32_t uiHeight) {
    gfx::GfxMatrix4 kProjection = Zero();
    kProjection.m_aafM[0][0] = 2.0f;
    kProjection.m_aafM[1][1] = 2.0f;
    kProjection.m_aafM[2][2] = 0.00010001f;
    kProjection.m_aafM[3][2] = -0.00010001f;
    kProjection.m_aafM[3][3] = 1.0f;
    // A zero size leaves out the offset instead of dividing by it.
    kProjection.m_aafM[3][0] = uiWidth ? -1.0f / static_cast<float>(uiWidth) : 0.0f;
    kProjection.m_aafM[3][1] = uiHeight ? 1.0f / static_cast<float>(uiHeight) : 0.0f;
    return kProjection;
}

gfx::GfxViewport MakeViewport(const NiViewRect& kRect, std::uint32_t uiWidth, std::uint32_t uiHeight) {
    // Negative or NaN products become 0 and those past 32 bits the largest count: a
    // conversion out of range would wrap round or be undefined.
    const auto Pixels = [](float fValue) -> std::uint32_t {
        constexpr float kPast = 4294967296.0f;
        // Written as a negated test because a comparison with NaN is false.
        if (!(fValue > 0.0f)) return 0u;
        return fValue < kPast ? static_cast<std::uint32_t>(fValue) : 0xFFFFFFFFu;
    };
    const float fWidth = static_cast<float>(uiWidth);
    const float fHeight = static_cast<float>(uiHeight);
    gfx::GfxViewport kViewport;
    kViewport.m_uiX = Pixels(kRect.m_fLeft * fWidth);
    // The rectangle measures y upwards and the viewport downwards, so a top of 1 becomes row 0 and
    // a top of 0.75 on 400 lines becomes row 100.
    kViewport.m_uiY = Pixels((1.0f - kRect.m_fTop) * fHeight);
    kViewport.m_uiWidth = Pixels(fWidth * (kRect.m_fRight - kRect.m_fLeft));
    kViewport.m_uiHeight = Pixels(fHeight * (kRect.m_fTop - kRect.m_fBottom));
    kViewport.m_fMinZ = 0.0f;
    kViewport.m_fMaxZ = 1.0f;
    return kViewport;
}

}  // namespace NiDX9CameraMatrices

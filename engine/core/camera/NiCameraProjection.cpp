/*
 * Offers free functions for plane and screen projection that read a camera without changing it.
 * ProjectToScreen uses the camera's stored matrix, so it reflects the last world-to-clip update.
 * Unlike NiCamera::WorldToScreen it also accepts points outside the view.
 */
#include "engine/core/camera/NiCameraProjection.h"

#include "engine/core/camera/NiCamera.h"

namespace {

// Depths at or below this count as behind the camera.
constexpr float kMinDepth = 0.00001f;

float ApplyRow(const float* pfRow, const NiVec3& kPoint) {
    return pfRow[0] * kPoint.x + pfRow[1] * kPoint.y + pfRow[2] * kPoint.z + pfRow[3];
}

}  // namespace

void ProjectPointOnPlane(const NiVec3& kNormal, float fDistance, const NiVec3& kPoint, NiVec3& rkOut) {
    // With normal (0, 1, 0) and distance 2, the point (3, 5, 1) is 3 above the plane and lands on
    // (3, 2, 1).
    rkOut = kPoint - kNormal * (kNormal.Dot(kPoint) - fDistance);
}

void CameraViewDirection(const NiCamera& kCamera, NiVec3& rkDirection, float& rfDistance) {
    rkDirection = kCamera.GetWorldDirection();
    Vector3Normalise(rkDirection);
    rfDistance = (kCamera.GetWorldLocation() + rkDirection * kCamera.GetViewFrustum().m_fNear).Length();
}

void ProjectToScreen(const NiVec3& kPoint, float& rfX, float& rfY, const NiCamera& kCamera) {
    const float* pfMatrix = kCamera.GetWorldToCameraMatrix();
    // The matrix is 16 floats row by row, so w starts at 12 and y at 4.
    const float fW = ApplyRow(pfMatrix + 12, kPoint);
    // The outputs keep the caller's values here, and no result reports it.
    if (fW <= kMinDepth) return;
    const float fX = ApplyRow(pfMatrix, kPoint) / fW;
    const float fY = ApplyRow(pfMatrix + 4, kPoint) / fW;
    const NiViewRect& kPort = kCamera.GetViewPort();
    rfX = (kPort.m_fRight - kPort.m_fLeft) * 0.5f * fX + (kPort.m_fRight + kPort.m_fLeft) * 0.5f;
    rfY = (kPort.m_fTop - kPort.m_fBottom) * 0.5f * fY + (kPort.m_fTop + kPort.m_fBottom) * 0.5f;
}

#include "engine/collision/contact/NiHalfSpaceContacts.h"

#include "engine/collision/intersect/NiHalfSpaceTests.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <algorithm>
#include <cmath>

namespace {

void SetPlaneNormals(const NiVec3& kNormal, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    if (!bWantNormals) return;
    kNormalA = -kNormal;
    kNormalB = kNormal;
}

// A sphere of the radius about the centre (moving with velocity B) against the plane.
bool PlaneSphere(float fSpan, const NiPlaneEq& kPlane, const NiVec3& kVelocityA, const NiVec3& kCenter,
                 float fRadius, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                 NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiVec3& kNormal = kPlane.m_kNormal;
    const float fHeight = kNormal.Dot(kCenter) - kPlane.m_fConstant;
    if (fHeight >= -fRadius) {
        fTime = 0.0f;
        kPoint = kCenter - kNormal * fHeight;
    } else {
        const float fApproach = kNormal.Dot(kVelocityB - kVelocityA);
        if (fApproach <= 0.0f || fHeight + fSpan * fApproach < -fRadius) return false;
        fTime = -(fHeight + fRadius) / fApproach;
        kPoint = kCenter + kVelocityB * fTime + kNormal * fRadius;
    }
    SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
    return true;
}

}  // namespace

bool NiHalfSpaceContacts::HalfSpaceSphere(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                          const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                          NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return PlaneSphere(fSpan, kA.GetPlane(), kVelocityA, kB.GetCenter(), kB.GetRadius(), kVelocityB, fTime, kPoint,
                       bWantNormals, kNormalA, kNormalB);
}

bool NiHalfSpaceContacts::HalfSpaceBox(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                       const NiBoxVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                                       bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiPlaneEq& kPlane = kA.GetPlane();
    const NiVec3& kNormal = kPlane.m_kNormal;
    const NiOrientedBox& kBox = kB.GetBox();
    const float fHeight = kNormal.Dot(kBox.m_kCenter) - kPlane.m_fConstant;
    float afReach[3];
    float fRadius = 0.0f;
    for (int k = 0; k < 3; ++k) {
        afReach[k] = kNormal.Dot(kBox.m_akAxis[k]) * kBox.m_afExtent[k];
        fRadius += std::fabs(afReach[k]);
    }
    if (fHeight >= -fRadius) {
        fTime = 0.0f;
        kPoint = kBox.m_kCenter - kNormal * fHeight;
        SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
        return true;
    }
    const float fApproach = kNormal.Dot(kVelocityB - kVelocityA);
    if (fApproach <= 0.0f || fHeight + fSpan * fApproach < -fRadius) return false;
    fTime = -(fHeight + fRadius) / fApproach;
    kPoint = kBox.m_kCenter + kVelocityB * fTime;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(afReach[k]) <= BOX_AXIS_EPSILON) continue;
        const NiVec3 kHalf = kBox.m_akAxis[k] * kBox.m_afExtent[k];
        kPoint += afReach[k] > 0.0f ? kHalf : -kHalf;
    }
    if (bWantNormals) {
        kNormalA = -kNormal;
        kNormalB = kPoint - kBox.m_kCenter;
    }
    return true;
}

bool NiHalfSpaceContacts::HalfSpaceCapsule(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                           const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                           NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiPlaneEq& kPlane = kA.GetPlane();
    const NiVec3& kNormal = kPlane.m_kNormal;
    const NiLineSegment& kSegment = kB.GetSegment();
    const float fRadius = kB.GetRadius();
    const float fStart = kNormal.Dot(kSegment.m_kOrigin) - kPlane.m_fConstant;
    const float fEnd = fStart + kNormal.Dot(kSegment.m_kDirection);

    if ((fStart < 0.0f && fEnd > 0.0f) || (fStart > 0.0f && fEnd < 0.0f)) {
        fTime = 0.0f;
        kPoint = kSegment.m_kOrigin + kSegment.m_kDirection * (fStart / (fStart - fEnd));
        SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
        return true;
    }
    if (fStart >= -fRadius) {
        const NiVec3& kCenter = fEnd >= -fRadius ? kB.GetCenter() : kSegment.m_kOrigin;
        return PlaneSphere(fSpan, kPlane, kVelocityA, kCenter, fRadius, kVelocityB, fTime, kPoint, bWantNormals,
                           kNormalA, kNormalB);
    }
    if (fEnd >= -fRadius) {
        return PlaneSphere(fSpan, kPlane, kVelocityA, kSegment.m_kOrigin + kSegment.m_kDirection, fRadius,
                           kVelocityB, fTime, kPoint, bWantNormals, kNormalA, kNormalB);
    }

    const float fApproach = kNormal.Dot(kVelocityB - kVelocityA);
    if (fApproach <= 0.0f) return false;
    if (!(fStart + fSpan * fApproach >= -fRadius) && !(fEnd + fSpan * fApproach >= -fRadius)) return false;
    NiVec3 kNearest;
    if (fStart > fEnd + LEVEL_EPSILON) {
        fTime = -(fStart + fRadius) / fApproach;
        kNearest = kSegment.m_kOrigin;
    } else if (fEnd > fStart + LEVEL_EPSILON) {
        fTime = -(fEnd + fRadius) / fApproach;
        kNearest = kSegment.m_kOrigin + kSegment.m_kDirection;
    } else {
        fTime = -(fEnd + fRadius) / fApproach;
        kNearest = kSegment.m_kOrigin + kSegment.m_kDirection * 0.5f;
    }
    kPoint = kNearest + kVelocityB * fTime + kNormal * fRadius;
    SetPlaneNormals(kNormal, bWantNormals, kNormalA, kNormalB);
    return true;
}

bool NiHalfSpaceContacts::HalfSpaceHalfSpace(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                             const NiHalfSpaceVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                             NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA,
                                             NiVec3& kNormalB) {
    const NiVec3& kNormalOfA = kA.GetPlane().m_kNormal;
    const NiVec3& kNormalOfB = kB.GetPlane().m_kNormal;
    const float fConstantA = kA.GetPlane().m_fConstant;
    const float fConstantB = kB.GetPlane().m_fConstant;
    const float fCos = kNormalOfA.Dot(kNormalOfB);

    if (fCos > NiHalfSpaceTests::OPPOSITE_DOT) {
        fTime = 0.0f;
        if (fCos >= SAME_WAY_DOT) {
            // Facing the same way the planes have no common line; this point lies in both
            // solids.
            kPoint = kNormalOfA * std::max(fConstantA, fConstantB);
        } else {
            const float fK = 1.0f / (1.0f - fCos * fCos);
            kPoint = kNormalOfA * ((fConstantA - fCos * fConstantB) * fK) +
                     kNormalOfB * ((fConstantB - fCos * fConstantA) * fK);
        }
        if (bWantNormals) {
            kNormalA = -kNormalOfA;
            kNormalB = -kNormalOfB;
        }
        return true;
    }

    if (-fConstantB >= fConstantA) {
        // Between the two planes, so inside both solids; on the plane when they just touch.
        fTime = 0.0f;
        kPoint = kNormalOfA * ((fConstantA - fConstantB) * 0.5f);
    } else {
        const float fApproach = kNormalOfA.Dot(kVelocityB - kVelocityA);
        if (fApproach <= 0.0f || fConstantA > fSpan * fApproach - fConstantB) return false;
        fTime = (fConstantA + fConstantB) / fApproach;
        kPoint = kNormalOfA * fConstantA + kVelocityA * fTime;
    }
    if (bWantNormals) {
        kNormalA = kNormalOfB;
        kNormalB = kNormalOfA;
    }
    return true;
}

bool NiHalfSpaceContacts::HalfSpaceTriangle(float fSpan, const NiHalfSpaceVolume& kVolume, const NiVec3& kVelocity,
                                            const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                            const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint,
                                            bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal) {
    const NiPlaneEq& kPlane = kVolume.GetPlane();
    const NiVec3& kNormal = kPlane.m_kNormal;
    const NiVec3* apkVertex[3] = {&kP0, &kP1, &kP2};
    float afHeight[3];
    for (int k = 0; k < 3; ++k) afHeight[k] = kNormal.Dot(*apkVertex[k]) - kPlane.m_fConstant;

    int iNearest = -1;
    for (int k = 0; k < 3 && iNearest < 0; ++k) {
        if (afHeight[k] >= 0.0f) iNearest = k;
    }
    if (iNearest >= 0) {
        fTime = 0.0f;
        kPoint = *apkVertex[iNearest];
    } else {
        const float fApproach = kNormal.Dot(kTriangleVelocity - kVelocity);
        if (fApproach <= 0.0f) return false;
        const float fShift = fSpan * fApproach;
        if (!(afHeight[0] + fShift >= 0.0f) && !(afHeight[1] + fShift >= 0.0f) && !(afHeight[2] + fShift >= 0.0f)) {
            return false;
        }
        iNearest = afHeight[1] > afHeight[0] ? 1 : 0;
        if (afHeight[2] > afHeight[iNearest]) iNearest = 2;
        fTime = -afHeight[iNearest] / fApproach;
        kPoint = *apkVertex[iNearest] + kTriangleVelocity * fTime;
    }
    if (bWantNormals) {
        kVolumeNormal = -kNormal;
        kTriangleNormal = kNormal;
    }
    return true;
}

#include "engine/collision/contact/NiBoxContactSweeps.h"

#include "engine/collision/intersect/NiVolumePairTests.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <cmath>

namespace {

constexpr int NO_AXIS = -1;

// The side of an axis the partner lies on at time 0: +1 beyond the radius, -1 beyond
// minus the radius, 0 when it overlaps the radius.
int SideOf(float fProjection, float fRadius) {
    if (fProjection > fRadius) return 1;
    if (fProjection < -fRadius) return -1;
    return 0;
}

// k, -k or 0 by the sign of y: a feature seen exactly edge-on or face-on gives its middle.
float BySign(float fK, float fY) {
    if (fY > 0.0f) return fK;
    if (fY < 0.0f) return -fK;
    return 0.0f;
}

// The walk over the axes: the running contact time and the axis that set it.
class AxisSweep {
public:
    enum Outcome { NOTHING, APART, ENTERS };

    // The partner's projection (of its feature nearest the box) at time 0 and at the end
    // of the span, on the side it lies.
    static Outcome Classify(int iSide, float fProjection, float fProjectionAtEnd, float fRadius) {
        if (iSide == 0 || static_cast<float>(iSide) * fProjection <= fRadius) return NOTHING;
        if (static_cast<float>(iSide) * fProjectionAtEnd > fRadius) return APART;
        return ENTERS;
    }

    void Enter(float fEntryTime, int iAxis, int iSide, int iFeature = 0) {
        if (fEntryTime > m_fTime) {
            m_fTime = fEntryTime;
            m_iAxis = iAxis;
            m_iSide = iSide;
            m_iFeature = iFeature;
        }
    }

    float m_fTime = 0.0f;
    int m_iAxis = NO_AXIS;
    int m_iSide = 0;
    int m_iFeature = 0;
};

NiVec3 PointInBox(const NiOrientedBox& kBox, const NiVec3& kCenter, const float (&afCoordinate)[3]) {
    return kCenter + kBox.m_akAxis[0] * afCoordinate[0] + kBox.m_akAxis[1] * afCoordinate[1] +
           kBox.m_akAxis[2] * afCoordinate[2];
}

// Moves a point that the probe (resting at the point where snapping began) shows to lie
// off the moving box onto the box at the contact time: each box coordinate beyond 0.99
// of its half-extent becomes the half-extent.
void SnapOntoBox(float fSpan, const NiBoxVolume& kBox, const NiVec3& kVelocity, const NiSphereVolume& kProbe,
                 float fTime, NiVec3& kPoint) {
    if (NiVolumePairTests::BoxSphere(fSpan, kBox, kVelocity, kProbe, NiVec3::ZERO)) return;
    const NiOrientedBox& kShape = kBox.GetBox();
    const NiVec3 kCenter = kShape.m_kCenter + kVelocity * fTime;
    const NiVec3 kOffset = kPoint - kCenter;
    float afCoordinate[3];
    for (int k = 0; k < 3; ++k) {
        const float fExtent = kShape.m_afExtent[k];
        afCoordinate[k] = kOffset.Dot(kShape.m_akAxis[k]);
        if (afCoordinate[k] > NiBoxContactSweeps::SNAP_SHARE * fExtent) {
            afCoordinate[k] = fExtent;
        } else if (afCoordinate[k] < -NiBoxContactSweeps::SNAP_SHARE * fExtent) {
            afCoordinate[k] = -fExtent;
        }
    }
    kPoint = PointInBox(kShape, kCenter, afCoordinate);
}

void SnapOntoBoxes(float fSpan, const NiBoxVolume& kFirst, const NiVec3& kFirstVelocity, const NiBoxVolume& kSecond,
                   const NiVec3& kSecondVelocity, float fTime, NiVec3& kPoint) {
    const NiSphereVolume kProbe(kPoint, NiBoxContactSweeps::PROBE_RADIUS);
    SnapOntoBox(fSpan, kFirst, kFirstVelocity, kProbe, fTime, kPoint);
    SnapOntoBox(fSpan, kSecond, kSecondVelocity, kProbe, fTime, kPoint);
}

}  // namespace

bool NiBoxContactSweeps::BoxBox(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiBoxVolume& kB,
                                const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                                NiVec3& kNormalA, NiVec3& kNormalB) {
    const NiOrientedBox& kBoxA = kA.GetBox();
    const NiOrientedBox& kBoxB = kB.GetBox();
    const NiVec3* akA = kBoxA.m_akAxis;
    const NiVec3* akB = kBoxB.m_akAxis;
    const float* afA = kBoxA.m_afExtent;
    const float* afB = kBoxB.m_afExtent;
    const NiVec3 kOffset = kBoxB.m_kCenter - kBoxA.m_kCenter;
    const NiVec3 kOffsetAtEnd = kOffset + (kVelocityB - kVelocityA) * fSpan;

    float aafC[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) aafC[i][j] = akA[i].Dot(akB[j]);
    }

    // Axis numbers: 0 to 2 are Ai, 3 to 5 are Bj, 6 + 3 i + j is Ai x Bj.
    AxisSweep kSweep;
    const auto bWalk = [&](int iAxis, const NiVec3& kAxis, float fRadius) {
        const float fProjection = kAxis.Dot(kOffset);
        const float fProjectionAtEnd = kAxis.Dot(kOffsetAtEnd);
        const int iSide = SideOf(fProjection, fRadius);
        switch (AxisSweep::Classify(iSide, fProjection, fProjectionAtEnd, fRadius)) {
            case AxisSweep::APART:
                return false;
            case AxisSweep::ENTERS:
                kSweep.Enter((static_cast<float>(iSide) * fRadius - fProjection) * fSpan /
                                 (fProjectionAtEnd - fProjection),
                             iAxis, iSide);
                break;
            case AxisSweep::NOTHING:
                break;
        }
        fTime = kSweep.m_fTime;
        return true;
    };

    for (int i = 0; i < 3; ++i) {
        const float fRadius =
            afA[i] + (afB[0] * std::fabs(aafC[i][0]) + afB[1] * std::fabs(aafC[i][1]) + afB[2] * std::fabs(aafC[i][2]));
        if (!bWalk(i, akA[i], fRadius)) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float fRadius =
            afB[j] + (afA[0] * std::fabs(aafC[0][j]) + afA[1] * std::fabs(aafC[1][j]) + afA[2] * std::fabs(aafC[2][j]));
        if (!bWalk(3 + j, akB[j], fRadius)) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float fRadius = afA[i1] * std::fabs(aafC[i2][j]) + afA[i2] * std::fabs(aafC[i1][j]) +
                                  afB[j1] * std::fabs(aafC[i][j2]) + afB[j2] * std::fabs(aafC[i][j1]);
            if (!bWalk(6 + 3 * i + j, akA[i].Cross(akB[j]), fRadius)) return false;
        }
    }

    const float fT = kSweep.m_fTime;
    const float fSide = static_cast<float>(kSweep.m_iSide);
    const NiVec3 kCenterA = kBoxA.m_kCenter + kVelocityA * fT;
    const NiVec3 kCenterB = kBoxB.m_kCenter + kVelocityB * fT;
    const int iAxis = kSweep.m_iAxis;
    bool bFaceNormal = false;
    if (iAxis == NO_AXIS) {
        kPoint = (kBoxA.m_kCenter + kBoxB.m_kCenter) * 0.5f;
        kNormalA = kPoint - kBoxA.m_kCenter;
    } else if (iAxis < 3) {
        // A face of A: B's feature nearest A.
        float afCoordinate[3];
        for (int j = 0; j < 3; ++j) afCoordinate[j] = BySign(-fSide * afB[j], aafC[iAxis][j]);
        kPoint = PointInBox(kBoxB, kCenterB, afCoordinate);
        SnapOntoBoxes(fSpan, kB, kVelocityB, kA, kVelocityA, fT, kPoint);
        kNormalA = akA[iAxis] * fSide;
        bFaceNormal = true;
    } else if (iAxis < 6) {
        // A face of B: A's feature nearest B.
        const int j = iAxis - 3;
        float afCoordinate[3];
        for (int i = 0; i < 3; ++i) afCoordinate[i] = BySign(fSide * afA[i], aafC[i][j]);
        kPoint = PointInBox(kBoxA, kCenterA, afCoordinate);
        SnapOntoBoxes(fSpan, kA, kVelocityA, kB, kVelocityB, fT, kPoint);
        kNormalA = akB[j] * fSide;
        bFaceNormal = true;
    } else {
        // An edge of each: the point of A's edge line nearest B's edge line.
        const int i = (iAxis - 6) / 3;
        const int j = (iAxis - 6) % 3;
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        const int j1 = (j + 1) % 3;
        const int j2 = (j + 2) % 3;
        const NiVec3 kMiddleA = kCenterA + akA[i1] * BySign(-fSide * afA[i1], aafC[i2][j]) +
                                akA[i2] * BySign(fSide * afA[i2], aafC[i1][j]);
        const NiVec3 kMiddleB = kCenterB + akB[j1] * BySign(-fSide * afB[j1], aafC[i][j2]) +
                                akB[j2] * BySign(fSide * afB[j2], aafC[i][j1]);
        const NiVec3 kBetween = kMiddleB - kMiddleA;
        const float fC = aafC[i][j];
        const float fDenominator = 1.0f - fC * fC;
        const float fU = std::fabs(fDenominator) <= PARALLEL_EPSILON
                             ? 0.0f
                             : (akA[i].Dot(kBetween) - fC * akB[j].Dot(kBetween)) / fDenominator;
        kPoint = kMiddleA + akA[i] * fU;
        SnapOntoBoxes(fSpan, kA, kVelocityA, kB, kVelocityB, fT, kPoint);
        kNormalA = akA[i].Cross(akB[j]) * fSide;
    }
    fTime = fT;

    if (!bWantNormals) return true;
    if (!bFaceNormal) {
        const float fSqrLength = kNormalA.SqrLength();
        if (std::fabs(fSqrLength - 1.0f) > NORMAL_EPSILON) {
            if (fSqrLength > NORMAL_EPSILON) {
                Vector3Normalise(kNormalA);
            } else {
                kNormalA = NiVec3(1.0f, 0.0f, 0.0f);
            }
        }
    }
    kNormalB = -kNormalA;
    return true;
}

bool NiBoxContactSweeps::BoxTriangle(float fSpan, const NiBoxVolume& kBox, const NiVec3& kVelocity,
                                     const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                     const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint,
                                     bool bWantNormals, NiVec3& kBoxNormal, NiVec3& kTriangleNormal) {
    const NiOrientedBox& kShape = kBox.GetBox();
    const NiVec3* akAxis = kShape.m_akAxis;
    const float* afExtent = kShape.m_afExtent;
    const NiVec3 kMotion = kTriangleVelocity - kVelocity;
    const NiVec3 kE1 = kP1 - kP0;
    const NiVec3 kE2 = kP2 - kP0;
    const NiVec3 kNormal = kE1.Cross(kE2);
    const NiVec3 kOffset = kP0 - kShape.m_kCenter;

    // Axis numbers: 0 is n, 1 to 3 are Ai, 4 + 3 i + k is Ai x (e1, e2, e2 - e1)[k].
    // The feature is the chosen vertex on a box axis, 0 or 1 on an edge axis.
    AxisSweep kSweep;
    const auto bWalk = [&](int iAxis, int iSide, float fNearest, float fApproach, float fRadius, int iFeature) {
        switch (AxisSweep::Classify(iSide, fNearest, fNearest + fSpan * fApproach, fRadius)) {
            case AxisSweep::APART:
                return false;
            case AxisSweep::ENTERS:
                kSweep.Enter((static_cast<float>(iSide) * fRadius - fNearest) / fApproach, iAxis, iSide, iFeature);
                break;
            case AxisSweep::NOTHING:
                break;
        }
        fTime = kSweep.m_fTime;
        return true;
    };

    float afAlongNormal[3];
    for (int k = 0; k < 3; ++k) afAlongNormal[k] = akAxis[k].Dot(kNormal);
    {
        const float fRadius = afExtent[0] * std::fabs(afAlongNormal[0]) + afExtent[1] * std::fabs(afAlongNormal[1]) +
                              afExtent[2] * std::fabs(afAlongNormal[2]);
        const float fProjection = kNormal.Dot(kOffset);
        if (!bWalk(0, SideOf(fProjection, fRadius), fProjection, kNormal.Dot(kMotion), fRadius, 0)) return false;
    }

    for (int i = 0; i < 3; ++i) {
        const float fRadius = afExtent[i];
        const float fProjection = akAxis[i].Dot(kOffset);
        const float fA1 = akAxis[i].Dot(kE1);
        const float fA2 = akAxis[i].Dot(kE2);
        const int iSide = SideOf(fProjection, fRadius);
        // The vertex nearest the box on that side.
        int iVertex = 0;
        if (iSide > 0) {
            iVertex = fA1 > 0.0f ? (fA2 >= 0.0f ? 0 : 2) : (fA1 < fA2 ? 1 : 2);
        } else if (iSide < 0) {
            iVertex = fA1 <= 0.0f ? (fA2 <= 0.0f ? 0 : 2) : (fA2 >= fA1 ? 2 : 1);
        }
        const float afVertex[3] = {fProjection, fProjection + fA1, fProjection + fA2};
        if (!bWalk(1 + i, iSide, afVertex[iVertex], akAxis[i].Dot(kMotion), fRadius, iVertex)) return false;
    }

    // Per box axis, per edge: the axis, the offset's projection, the approach, and the
    // box axes' products with the edge. The third edge's values are the second's minus
    // the first's.
    struct EdgeAxis {
        NiVec3 kAxis;
        float fProjection;
        float fApproach;
        float afAlongEdge[3];
    };
    EdgeAxis aakEdgeAxis[3][3];
    for (int i = 0; i < 3; ++i) {
        const NiVec3* apkEdge[2] = {&kE1, &kE2};
        for (int k = 0; k < 2; ++k) {
            EdgeAxis& kEdge = aakEdgeAxis[i][k];
            kEdge.kAxis = akAxis[i].Cross(*apkEdge[k]);
            kEdge.fProjection = kEdge.kAxis.Dot(kOffset);
            kEdge.fApproach = kEdge.kAxis.Dot(kMotion);
            for (int m = 0; m < 3; ++m) kEdge.afAlongEdge[m] = akAxis[m].Dot(*apkEdge[k]);
        }
        const EdgeAxis& kFirst = aakEdgeAxis[i][0];
        const EdgeAxis& kSecond = aakEdgeAxis[i][1];
        EdgeAxis& kThird = aakEdgeAxis[i][2];
        kThird.kAxis = kSecond.kAxis - kFirst.kAxis;
        kThird.fProjection = kSecond.fProjection - kFirst.fProjection;
        kThird.fApproach = kSecond.fApproach - kFirst.fApproach;
        for (int m = 0; m < 3; ++m) kThird.afAlongEdge[m] = kSecond.afAlongEdge[m] - kFirst.afAlongEdge[m];
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int k = 0; k < 3; ++k) {
            const EdgeAxis& kEdge = aakEdgeAxis[i][k];
            const float fRadius =
                afExtent[i1] * std::fabs(kEdge.afAlongEdge[i2]) + afExtent[i2] * std::fabs(kEdge.afAlongEdge[i1]);
            const int iSide = SideOf(kEdge.fProjection, fRadius);
            // Feature 1 lies off the edge's line: P2 for e1, P1 (or the edge P1-P2) otherwise.
            const float fOther = k == 0 ? kEdge.fProjection + afAlongNormal[i] : kEdge.fProjection - afAlongNormal[i];
            const bool bOtherNearer = (iSide > 0 && fOther < kEdge.fProjection) ||
                                      (iSide < 0 && fOther > kEdge.fProjection);
            if (!bWalk(4 + 3 * i + k, iSide, bOtherNearer ? fOther : kEdge.fProjection, kEdge.fApproach, fRadius,
                       bOtherNearer ? 1 : 0)) {
                return false;
            }
        }
    }

    const float fT = kSweep.m_fTime;
    const float fSide = static_cast<float>(kSweep.m_iSide);
    const NiVec3 kCenter = kShape.m_kCenter + kVelocity * fT;
    const NiVec3 kShift = kTriangleVelocity * fT;
    const int iAxis = kSweep.m_iAxis;
    if (iAxis == NO_AXIS) {
        kPoint = (kShape.m_kCenter + (kP0 + kP1 + kP2) * 0.33333334f) * 0.5f;
    } else if (iAxis == 0) {
        float afCoordinate[3];
        for (int k = 0; k < 3; ++k) afCoordinate[k] = BySign(fSide * afExtent[k], afAlongNormal[k]);
        kPoint = PointInBox(kShape, kCenter, afCoordinate);
    } else if (iAxis < 4) {
        const NiVec3* apkVertex[3] = {&kP0, &kP1, &kP2};
        kPoint = *apkVertex[kSweep.m_iFeature] + kShift;
    } else {
        // The box edge along Ai nearest the triangle, at the point nearest the line of the
        // triangle's chosen feature.
        const int i = (iAxis - 4) / 3;
        const int k = (iAxis - 4) % 3;
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        const EdgeAxis& kEdge = aakEdgeAxis[i][k];
        const NiVec3 kEdgeVector = k == 0 ? kE1 : (k == 1 ? kE2 : kE2 - kE1);
        const NiVec3 kMiddle = kCenter + akAxis[i1] * BySign(-fSide * afExtent[i1], kEdge.afAlongEdge[i2]) +
                               akAxis[i2] * BySign(fSide * afExtent[i2], kEdge.afAlongEdge[i1]);
        const NiVec3& kFeatureVertex = kSweep.m_iFeature == 0 ? kP0 : (k == 0 ? kP2 : kP1);
        const NiVec3 kFeature = kFeatureVertex + kShift;
        const float fU = (kFeature - kMiddle).Cross(kEdgeVector).Dot(kEdge.kAxis) / kEdge.kAxis.SqrLength();
        kPoint = kMiddle + akAxis[i] * fU;
    }
    fTime = fT;

    if (bWantNormals) {
        kTriangleNormal = kNormal;
        Vector3Normalise(kTriangleNormal);
        kBoxNormal = -kTriangleNormal;
    }
    return true;
}

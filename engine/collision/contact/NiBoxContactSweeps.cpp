#include "engine/collision/contact/NiBoxContactSweeps.h"

#include "engine/collision/intersect/NiVolumePairTests.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <cmath>

namespace {

constexpr int NO_AXIS = -1;

// Box/box axis numbers: A's face normals, then B's, then the edge crosses Ai x Bj.
constexpr int FIRST_B_FACE_AXIS = 3;
constexpr int FIRST_BOX_EDGE_AXIS = 6;
// Box/triangle axis numbers: the triangle normal, the box's face normals, then the crosses
// of each box axis with the triangle's edges.
constexpr int TRIANGLE_NORMAL_AXIS = 0;
constexpr int FIRST_BOX_FACE_AXIS = 1;
constexpr int FIRST_TRIANGLE_EDGE_AXIS = 4;

constexpr float ONE_THIRD = 0.33333334f;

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

// The half-length of a box's shadow on an axis whose products with the box axes are c0, c1, c2.
float ProjectedRadius(const float* afExtent, float fC0, float fC1, float fC2) {
    return afExtent[0] * std::fabs(fC0) + afExtent[1] * std::fabs(fC1) + afExtent[2] * std::fabs(fC2);
}

// The middle of the box edge along axis i that lies nearest the partner on a cross axis:
// fY1 and fY2 say which way the edge sits along axes i + 1 and i + 2.
NiVec3 EdgeMiddle(const NiVec3& kCenter, const NiVec3& kAxis1, float fExtent1, float fY1, const NiVec3& kAxis2,
                  float fExtent2, float fY2, float fSide) {
    return kCenter + kAxis1 * BySign(-fSide * fExtent1, fY1) + kAxis2 * BySign(fSide * fExtent2, fY2);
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

// Two boxes and the products of their axes, C[i][j] = Ai . Bj: the radii of the pair on
// each separating axis and the point where they touch on each kind of axis.
class BoxPair {
public:
    BoxPair(const NiOrientedBox& kA, const NiOrientedBox& kB) : m_kA(kA), m_kB(kB) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m_aafC[i][j] = kA.m_akAxis[i].Dot(kB.m_akAxis[j]);
        }
    }

    float FaceRadiusA(int i) const {
        return m_kA.m_afExtent[i] + ProjectedRadius(m_kB.m_afExtent, m_aafC[i][0], m_aafC[i][1], m_aafC[i][2]);
    }

    float FaceRadiusB(int j) const {
        return m_kB.m_afExtent[j] + ProjectedRadius(m_kA.m_afExtent, m_aafC[0][j], m_aafC[1][j], m_aafC[2][j]);
    }

    // On Ai x Bj.
    float EdgeRadius(int i, int j) const {
        const float* afA = m_kA.m_afExtent;
        const float* afB = m_kB.m_afExtent;
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        const int j1 = (j + 1) % 3;
        const int j2 = (j + 2) % 3;
        return afA[i1] * std::fabs(m_aafC[i2][j]) + afA[i2] * std::fabs(m_aafC[i1][j]) +
               afB[j1] * std::fabs(m_aafC[i][j2]) + afB[j2] * std::fabs(m_aafC[i][j1]);
    }

    // On a face of A: B's feature nearest A.
    NiVec3 PointOfBFacingA(int i, const NiVec3& kCenterB, float fSide) const {
        float afCoordinate[3];
        for (int j = 0; j < 3; ++j) afCoordinate[j] = BySign(-fSide * m_kB.m_afExtent[j], m_aafC[i][j]);
        return PointInBox(m_kB, kCenterB, afCoordinate);
    }

    // On a face of B: A's feature nearest B.
    NiVec3 PointOfAFacingB(int j, const NiVec3& kCenterA, float fSide) const {
        float afCoordinate[3];
        for (int i = 0; i < 3; ++i) afCoordinate[i] = BySign(fSide * m_kA.m_afExtent[i], m_aafC[i][j]);
        return PointInBox(m_kA, kCenterA, afCoordinate);
    }

    // On Ai x Bj, an edge of each: the point of A's edge line nearest B's edge line.
    NiVec3 EdgePoint(int i, int j, const NiVec3& kCenterA, const NiVec3& kCenterB, float fSide) const {
        const NiVec3* akA = m_kA.m_akAxis;
        const NiVec3* akB = m_kB.m_akAxis;
        const float* afA = m_kA.m_afExtent;
        const float* afB = m_kB.m_afExtent;
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        const int j1 = (j + 1) % 3;
        const int j2 = (j + 2) % 3;
        const NiVec3 kMiddleA =
            EdgeMiddle(kCenterA, akA[i1], afA[i1], m_aafC[i2][j], akA[i2], afA[i2], m_aafC[i1][j], fSide);
        const NiVec3 kMiddleB =
            EdgeMiddle(kCenterB, akB[j1], afB[j1], m_aafC[i][j2], akB[j2], afB[j2], m_aafC[i][j1], fSide);
        const NiVec3 kBetween = kMiddleB - kMiddleA;
        const float fC = m_aafC[i][j];
        const float fDenominator = 1.0f - fC * fC;
        const float fU = std::fabs(fDenominator) <= NiBoxContactSweeps::PARALLEL_EPSILON
                             ? 0.0f
                             : (akA[i].Dot(kBetween) - fC * akB[j].Dot(kBetween)) / fDenominator;
        return kMiddleA + akA[i] * fU;
    }

private:
    const NiOrientedBox& m_kA;
    const NiOrientedBox& m_kB;
    float m_aafC[3][3];
};

// On a box axis where P0 lies on side iSide of the box (0 when it overlaps the box's
// radius): the vertex nearest the box, found from the axis' products with e1 and e2.
int NearestVertex(int iSide, float fA1, float fA2) {
    if (iSide > 0) return fA1 > 0.0f ? (fA2 >= 0.0f ? 0 : 2) : (fA1 < fA2 ? 1 : 2);
    if (iSide < 0) return fA1 <= 0.0f ? (fA2 <= 0.0f ? 0 : 2) : (fA2 >= fA1 ? 2 : 1);
    return 0;
}

// A cross of a box axis with a triangle edge: the axis, the projection of P0's offset from
// the box centre, the approach per unit time, and the box axes' products with the edge.
struct EdgeAxis {
    NiVec3 kAxis;
    float fProjection;
    float fApproach;
    float afAlongEdge[3];
};

// The crosses of box axis i with e1, e2 and e2 - e1. The third's values are the second's
// minus the first's.
void MakeEdgeAxes(const NiVec3* akAxis, int i, const NiVec3& kE1, const NiVec3& kE2, const NiVec3& kOffset,
                  const NiVec3& kMotion, EdgeAxis (&akEdgeAxis)[3]) {
    const NiVec3* apkEdge[2] = {&kE1, &kE2};
    for (int k = 0; k < 2; ++k) {
        EdgeAxis& kEdge = akEdgeAxis[k];
        kEdge.kAxis = akAxis[i].Cross(*apkEdge[k]);
        kEdge.fProjection = kEdge.kAxis.Dot(kOffset);
        kEdge.fApproach = kEdge.kAxis.Dot(kMotion);
        for (int m = 0; m < 3; ++m) kEdge.afAlongEdge[m] = akAxis[m].Dot(*apkEdge[k]);
    }
    const EdgeAxis& kFirst = akEdgeAxis[0];
    const EdgeAxis& kSecond = akEdgeAxis[1];
    EdgeAxis& kThird = akEdgeAxis[2];
    kThird.kAxis = kSecond.kAxis - kFirst.kAxis;
    kThird.fProjection = kSecond.fProjection - kFirst.fProjection;
    kThird.fApproach = kSecond.fApproach - kFirst.fApproach;
    for (int m = 0; m < 3; ++m) kThird.afAlongEdge[m] = kSecond.afAlongEdge[m] - kFirst.afAlongEdge[m];
}

// A non-unit normal is made unit; one without direction becomes (1, 0, 0).
void MakeUnitOrXAxis(NiVec3& kNormal) {
    const float fSqrLength = kNormal.SqrLength();
    if (std::fabs(fSqrLength - 1.0f) <= NiBoxContactSweeps::NORMAL_EPSILON) return;
    if (fSqrLength > NiBoxContactSweeps::NORMAL_EPSILON) {
        Vector3Normalise(kNormal);
    } else {
        kNormal = NiVec3(1.0f, 0.0f, 0.0f);
    }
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
    const BoxPair kPair(kBoxA, kBoxB);
    const NiVec3* akA = kBoxA.m_akAxis;
    const NiVec3* akB = kBoxB.m_akAxis;
    const NiVec3 kOffset = kBoxB.m_kCenter - kBoxA.m_kCenter;
    const NiVec3 kOffsetAtEnd = kOffset + (kVelocityB - kVelocityA) * fSpan;

    // fTime follows the walk: a query refused part-way leaves the latest entry time found.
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
        if (!bWalk(i, akA[i], kPair.FaceRadiusA(i))) return false;
    }
    for (int j = 0; j < 3; ++j) {
        if (!bWalk(FIRST_B_FACE_AXIS + j, akB[j], kPair.FaceRadiusB(j))) return false;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (!bWalk(FIRST_BOX_EDGE_AXIS + 3 * i + j, akA[i].Cross(akB[j]), kPair.EdgeRadius(i, j))) return false;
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
    } else if (iAxis < FIRST_B_FACE_AXIS) {
        kPoint = kPair.PointOfBFacingA(iAxis, kCenterB, fSide);
        SnapOntoBoxes(fSpan, kB, kVelocityB, kA, kVelocityA, fT, kPoint);
        kNormalA = akA[iAxis] * fSide;
        bFaceNormal = true;
    } else if (iAxis < FIRST_BOX_EDGE_AXIS) {
        const int j = iAxis - FIRST_B_FACE_AXIS;
        kPoint = kPair.PointOfAFacingB(j, kCenterA, fSide);
        SnapOntoBoxes(fSpan, kA, kVelocityA, kB, kVelocityB, fT, kPoint);
        kNormalA = akB[j] * fSide;
        bFaceNormal = true;
    } else {
        const int i = (iAxis - FIRST_BOX_EDGE_AXIS) / 3;
        const int j = (iAxis - FIRST_BOX_EDGE_AXIS) % 3;
        kPoint = kPair.EdgePoint(i, j, kCenterA, kCenterB, fSide);
        SnapOntoBoxes(fSpan, kA, kVelocityA, kB, kVelocityB, fT, kPoint);
        kNormalA = akA[i].Cross(akB[j]) * fSide;
    }
    fTime = fT;

    if (!bWantNormals) return true;
    // A face normal is a box axis, taken as it is.
    if (!bFaceNormal) MakeUnitOrXAxis(kNormalA);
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

    // Edge axis FIRST_TRIANGLE_EDGE_AXIS + 3 i + k is Ai x (e1, e2, e2 - e1)[k]. The feature
    // is the chosen vertex on a box axis, 0 or 1 on an edge axis.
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
        const float fRadius = ProjectedRadius(afExtent, afAlongNormal[0], afAlongNormal[1], afAlongNormal[2]);
        const float fProjection = kNormal.Dot(kOffset);
        // The corners share one projection only while the rounded normal stands square to
        // the triangle; on a triangle flat on a line it can lean off it, and the corner
        // nearest the box decides as on the box axes.
        const float fN1 = kNormal.Dot(kE1);
        const float fN2 = kNormal.Dot(kE2);
        const float afVertex[3] = {fProjection, fProjection + fN1, fProjection + fN2};
        const int iSide = SideOf(fProjection, fRadius);
        if (!bWalk(TRIANGLE_NORMAL_AXIS, iSide, afVertex[NearestVertex(iSide, fN1, fN2)], kNormal.Dot(kMotion),
                   fRadius, 0)) {
            return false;
        }
    }

    for (int i = 0; i < 3; ++i) {
        const float fRadius = afExtent[i];
        const float fProjection = akAxis[i].Dot(kOffset);
        const float fA1 = akAxis[i].Dot(kE1);
        const float fA2 = akAxis[i].Dot(kE2);
        const int iSide = SideOf(fProjection, fRadius);
        const int iVertex = NearestVertex(iSide, fA1, fA2);
        const float afVertex[3] = {fProjection, fProjection + fA1, fProjection + fA2};
        if (!bWalk(FIRST_BOX_FACE_AXIS + i, iSide, afVertex[iVertex], akAxis[i].Dot(kMotion), fRadius, iVertex)) {
            return false;
        }
    }

    EdgeAxis aakEdgeAxis[3][3];
    for (int i = 0; i < 3; ++i) MakeEdgeAxes(akAxis, i, kE1, kE2, kOffset, kMotion, aakEdgeAxis[i]);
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
            if (!bWalk(FIRST_TRIANGLE_EDGE_AXIS + 3 * i + k, iSide, bOtherNearer ? fOther : kEdge.fProjection,
                       kEdge.fApproach, fRadius, bOtherNearer ? 1 : 0)) {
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
        // Midway between the box's centre and the triangle's centroid.
        kPoint = (kShape.m_kCenter + (kP0 + kP1 + kP2) * ONE_THIRD) * 0.5f;
    } else if (iAxis == TRIANGLE_NORMAL_AXIS) {
        float afCoordinate[3];
        for (int k = 0; k < 3; ++k) afCoordinate[k] = BySign(fSide * afExtent[k], afAlongNormal[k]);
        kPoint = PointInBox(kShape, kCenter, afCoordinate);
    } else if (iAxis < FIRST_TRIANGLE_EDGE_AXIS) {
        const NiVec3* apkVertex[3] = {&kP0, &kP1, &kP2};
        kPoint = *apkVertex[kSweep.m_iFeature] + kShift;
    } else {
        // The box edge along Ai nearest the triangle, at the point nearest the line of the
        // triangle's chosen feature.
        const int i = (iAxis - FIRST_TRIANGLE_EDGE_AXIS) / 3;
        const int k = (iAxis - FIRST_TRIANGLE_EDGE_AXIS) % 3;
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        const EdgeAxis& kEdge = aakEdgeAxis[i][k];
        const NiVec3 kEdgeVector = k == 0 ? kE1 : (k == 1 ? kE2 : kE2 - kE1);
        const NiVec3 kMiddle = EdgeMiddle(kCenter, akAxis[i1], afExtent[i1], kEdge.afAlongEdge[i2], akAxis[i2],
                                          afExtent[i2], kEdge.afAlongEdge[i1], fSide);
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

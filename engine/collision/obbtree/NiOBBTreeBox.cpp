#include "engine/collision/obbtree/NiOBBTreeBox.h"

#include "engine/core/math/NiXform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int kAxisCount = 15;
// Below this 1 - (a . b)^2 two box edges count as parallel.
constexpr float kParallelEdges = 1e-6f;
// Below this |axis . direction| a ray runs along a box's slab instead of crossing it.
constexpr float kParallelRay = 1e-7f;
// Below this share of the extents' length a box counts as flat along an axis.
constexpr float kFlatExtent = 0.0001f;

// One candidate axis: the axis itself, the centre distance along it at the two ends of the
// interval and the sum of the boxes' projected radii.
struct AxisTest {
    NiVec3 m_kAxis;
    float m_fStart;
    float m_fEnd;
    float m_fRadius;

    bool SeparatesThroughout() const {
        return (m_fStart > m_fRadius && m_fEnd > m_fRadius) || (m_fStart < -m_fRadius && m_fEnd < -m_fRadius);
    }

    // For an axis that separates the boxes at the start but not throughout: when it stops
    // separating them, and the side of A that B starts on (1 along the axis, -1 against
    // it). False when the boxes overlap along the axis from the start.
    bool SeparatesUntil(float fTimeSpan, float& rfEntry, float& rfSide) const {
        if (m_fStart > m_fRadius) {
            rfEntry = (m_fStart - m_fRadius) * fTimeSpan / (m_fStart - m_fEnd);
            rfSide = 1.0f;
            return true;
        }
        if (m_fStart < -m_fRadius) {
            rfEntry = (-m_fRadius - m_fStart) * fTimeSpan / (m_fEnd - m_fStart);
            rfSide = -1.0f;
            return true;
        }
        return false;
    }
};

// What every axis of a box pair shares: the axes' dot products, the centre offset D = cB - cA
// and the relative velocity V = vB - vA over the span T.
class SweptAxes {
public:
    SweptAxes(const NiOrientedBox& kA, const NiOrientedBox& kB, float fTimeSpan, const NiVec3& kVelocityA,
              const NiVec3& kVelocityB)
        : m_kA(kA), m_kB(kB), m_kOffset(kB.m_kCenter - kA.m_kCenter), m_kVelocity(kVelocityB - kVelocityA),
          m_fTimeSpan(fTimeSpan) {
        for (int i = 0; i < 3; ++i) {
            m_afExtentA[i] = std::fabs(kA.m_afExtent[i]);
            m_afExtentB[i] = std::fabs(kB.m_afExtent[i]);
            for (int j = 0; j < 3; ++j) m_afAbsDot[i][j] = std::fabs(kA.m_akAxis[i].Dot(kB.m_akAxis[j]));
        }
    }

    AxisTest Evaluate(int iAxis) const {
        AxisTest kTest;
        if (iAxis < 3) {
            const int k = iAxis;
            kTest.m_kAxis = m_kA.m_akAxis[k];
            kTest.m_fRadius = m_afExtentA[k] + m_afExtentB[0] * m_afAbsDot[k][0] +
                              m_afExtentB[1] * m_afAbsDot[k][1] + m_afExtentB[2] * m_afAbsDot[k][2];
        } else if (iAxis < 6) {
            const int k = iAxis - 3;
            kTest.m_kAxis = m_kB.m_akAxis[k];
            kTest.m_fRadius = m_afExtentB[k] + m_afExtentA[0] * m_afAbsDot[0][k] +
                              m_afExtentA[1] * m_afAbsDot[1][k] + m_afExtentA[2] * m_afAbsDot[2][k];
        } else {
            const int i = (iAxis - 6) / 3;
            const int j = (iAxis - 6) % 3;
            const int i1 = (i + 1) % 3;
            const int i2 = (i + 2) % 3;
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            kTest.m_kAxis = m_kA.m_akAxis[i].Cross(m_kB.m_akAxis[j]);
            // a_k . (a_i x b_j) is +-(a_m . b_j) for the third axis m of A, and likewise for B.
            kTest.m_fRadius = m_afExtentA[i1] * m_afAbsDot[i2][j] + m_afExtentA[i2] * m_afAbsDot[i1][j] +
                              m_afExtentB[j1] * m_afAbsDot[i][j2] + m_afExtentB[j2] * m_afAbsDot[i][j1];
        }
        kTest.m_fStart = m_kOffset.Dot(kTest.m_kAxis);
        kTest.m_fEnd = kTest.m_fStart + m_fTimeSpan * m_kVelocity.Dot(kTest.m_kAxis);
        return kTest;
    }

private:
    const NiOrientedBox& m_kA;
    const NiOrientedBox& m_kB;
    NiVec3 m_kOffset;
    NiVec3 m_kVelocity;
    float m_fTimeSpan;
    float m_afExtentA[3];
    float m_afExtentB[3];
    float m_afAbsDot[3][3];
};

// The corner, edge or face midpoint of the box furthest in direction u, with the box centred
// at kCenter. The axis iSkip (when 0..2) keeps coordinate 0: the point is then on the
// edge parallel to that axis.
NiVec3 ExtremePoint(const NiOrientedBox& kBox, const NiVec3& kCenter, const NiVec3& kDirection, int iSkip = -1) {
    NiVec3 kPoint = kCenter;
    for (int k = 0; k < 3; ++k) {
        if (k == iSkip) continue;
        const float fSide = kDirection.Dot(kBox.m_akAxis[k]);
        if (fSide > 0.0f) {
            kPoint += kBox.m_akAxis[k] * kBox.m_afExtent[k];
        } else if (fSide < 0.0f) {
            kPoint += kBox.m_akAxis[k] * -kBox.m_afExtent[k];
        }
    }
    return kPoint;
}

// Where the boxes, their centres at kCenterA and kCenterB, touch as they first meet across
// candidate axis iAxis; kTowardB points along that axis from A towards B.
NiVec3 FirstContactPoint(const NiOrientedBox& kA, const NiVec3& kCenterA, const NiOrientedBox& kB,
                         const NiVec3& kCenterB, int iAxis, const NiVec3& kTowardB) {
    const NiVec3 kTowardA = -kTowardB;
    // Across a face of one box, the other box's feature nearest to it.
    if (iAxis < 3) return ExtremePoint(kB, kCenterB, kTowardA);
    if (iAxis < 6) return ExtremePoint(kA, kCenterA, kTowardB);

    // Across an edge of each: the closest point of the two edge lines kOnA + u a_i and
    // kOnB + v b_j, on A's edge.
    const int i = (iAxis - 6) / 3;
    const int j = (iAxis - 6) % 3;
    const NiVec3& kEdgeA = kA.m_akAxis[i];
    const NiVec3& kEdgeB = kB.m_akAxis[j];
    const NiVec3 kOnA = ExtremePoint(kA, kCenterA, kTowardB, i);
    const NiVec3 kOnB = ExtremePoint(kB, kCenterB, kTowardA, j);
    const float fCosine = kEdgeA.Dot(kEdgeB);
    const float fDenominator = 1.0f - fCosine * fCosine;
    float fU = 0.0f;
    if (fDenominator > kParallelEdges) {
        const NiVec3 kGap = kOnA - kOnB;
        fU = (fCosine * kEdgeB.Dot(kGap) - kEdgeA.Dot(kGap)) / fDenominator;
    }
    return kOnA + kEdgeA * fU;
}

}  // namespace

void NiOBBTreeBox::SetModel(const NiOrientedBox& kModel) {
    m_kModel = kModel;
    m_kWorld = kModel;
}

void NiOBBTreeBox::UpdateWorld(const NiXform& kWorld) {
    const NiMat33& kRotate = kWorld.m_kRotate;
    const float fScale = kWorld.m_fScale;
    m_kWorld.m_kCenter = kRotate.MulVec(m_kModel.m_kCenter) * fScale + kWorld.m_kTranslate;
    for (int k = 0; k < 3; ++k) {
        m_kWorld.m_akAxis[k] = kRotate.MulVec(m_kModel.m_akAxis[k]);
        m_kWorld.m_afExtent[k] = m_kModel.m_afExtent[k] * fScale;
    }
}

bool NiOBBTreeBox::TestSweptOverlap(const NiOBBTreeBox& kOther, float fTimeSpan, const NiVec3& kVelocity,
                                    const NiVec3& kOtherVelocity) const {
    const SweptAxes kAxes(m_kWorld, kOther.m_kWorld, fTimeSpan, kVelocity, kOtherVelocity);
    for (int iAxis = 0; iAxis < kAxisCount; ++iAxis) {
        if (kAxes.Evaluate(iAxis).SeparatesThroughout()) return false;
    }
    return true;
}

bool NiOBBTreeBox::FindSweptContact(const NiOBBTreeBox& kOther, float fTimeSpan, const NiVec3& kVelocity,
                                    const NiVec3& kOtherVelocity, float& fTime, NiVec3& kPoint) const {
    const NiOrientedBox& kA = m_kWorld;
    const NiOrientedBox& kB = kOther.m_kWorld;
    const SweptAxes kAxes(kA, kB, fTimeSpan, kVelocity, kOtherVelocity);

    // The axis across which the boxes meet last, pointing from A towards B there.
    float fLatest = 0.0f;
    int iRecorded = -1;
    NiVec3 kTowardB;
    for (int iAxis = 0; iAxis < kAxisCount; ++iAxis) {
        const AxisTest kTest = kAxes.Evaluate(iAxis);
        if (kTest.SeparatesThroughout()) return false;
        float fEntry = 0.0f;
        float fEntrySide = 0.0f;
        if (!kTest.SeparatesUntil(fTimeSpan, fEntry, fEntrySide)) continue;
        if (fEntry > fLatest) {
            fLatest = fEntry;
            iRecorded = iAxis;
            kTowardB = kTest.m_kAxis * fEntrySide;
        }
    }

    fTime = fLatest;
    if (iRecorded < 0) {
        // Already overlapping along every axis: no single feature meets first.
        kPoint = (kA.m_kCenter + kB.m_kCenter) * 0.5f;
        return true;
    }

    const NiVec3 kCenterA = kA.m_kCenter + kVelocity * fLatest;
    const NiVec3 kCenterB = kB.m_kCenter + kOtherVelocity * fLatest;
    kPoint = FirstContactPoint(kA, kCenterA, kB, kCenterB, iRecorded, kTowardB);
    return true;
}

NiVec3 NiOBBTreeBox::GetNormalAt(const NiVec3& kPoint) const {
    const NiOrientedBox& kBox = m_kWorld;
    NiVec3 kExtents(kBox.m_afExtent[0], kBox.m_afExtent[1], kBox.m_afExtent[2]);
    Vector3Normalise(kExtents);
    if (kExtents.x <= kFlatExtent) return kBox.m_akAxis[0];
    if (kExtents.y <= kFlatExtent) return kBox.m_akAxis[1];
    if (kExtents.z <= kFlatExtent) return kBox.m_akAxis[2];
    const NiVec3 kOffset = kPoint - kBox.m_kCenter;
    // Components along the box's axes, turned back into world space for the callbacks.
    NiVec3 kNormal = NiVec3::ZERO;
    for (int k = 0; k < 3; ++k) {
        const float fExtent = kBox.m_afExtent[k];
        kNormal = kNormal + kBox.m_akAxis[k] * (kOffset.Dot(kBox.m_akAxis[k]) / (fExtent * fExtent));
    }
    Vector3Normalise(kNormal);
    return kNormal;
}

bool NiOBBTreeBox::IntersectsRay(const NiVec3& kOrigin, const NiVec3& kDirection) const {
    const NiOrientedBox& kBox = m_kWorld;
    const NiVec3 kToCenter = kBox.m_kCenter - kOrigin;
    // The ray parameters where the ray enters and leaves the slabs crossed so far.
    float fEnter = -std::numeric_limits<float>::max();
    float fExit = std::numeric_limits<float>::max();
    for (int k = 0; k < 3; ++k) {
        const float fAlong = kBox.m_akAxis[k].Dot(kDirection);
        const float fCenter = kToCenter.Dot(kBox.m_akAxis[k]);
        const float fExtent = std::fabs(kBox.m_afExtent[k]);
        if (std::fabs(fAlong) > kParallelRay) {
            float fNear = (fCenter + fExtent) / fAlong;
            float fFar = (fCenter - fExtent) / fAlong;
            if (fNear > fFar) std::swap(fNear, fFar);
            fEnter = std::max(fEnter, fNear);
            fExit = std::min(fExit, fFar);
            if (fEnter > fExit || fExit < 0.0f) return false;
        } else if (std::fabs(fCenter) > fExtent) {
            return false;
        }
    }
    return true;
}

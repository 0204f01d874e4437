/*
 * Decides whether two moving volumes meet within a time span, by working with the velocity of B
 * relative to A. Pairs of spheres are solved directly from a quadratic in time. Round shapes
 * against boxes or capsules are mostly reduced to a point or segment, swept along the motion,
 * whose squared distance is compared with a squared radius. Two boxes go through separating axes,
 * where one axis that separates settles a miss, and a box against a capsule is handed to an
 * iterative search.
 */
#include "engine/collision/intersect/NiVolumePairTests.h"

#include "engine/collision/distance/NiBoxDistance.h"
#include "engine/collision/distance/NiSquaredDistance.h"
#include "engine/collision/search/NiBoxCapsuleSearch.h"
#include "engine/collision/shapes/NiParallelogramShape.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <cmath>

namespace {

// On this axis the two intervals stay apart over the whole span: the projections of
// the centre offset at both ends lie beyond the radius on the same side.
bool SeparatesOverSpan(float fProjection, float fProjectionAtEnd, float fRadius) {
    // With radius 2, projections 3 and 5 separate, but 3 and -3 do not: B passed through A between
    // the two ends. Equality does not separate, so touching counts as a hit.
    return (fProjection > fRadius && fProjectionAtEnd > fRadius) ||
           (fProjection < -fRadius && fProjectionAtEnd < -fRadius);
}

// Half the length of the box's shadow on the axis, scaled by the axis length, so it may only be
// compared with projections on that same unnormalised axis.
float ProjectedRadius(const NiOrientedBox& kBox, const NiVec3& kAxis) {
    return kBox.m_afExtent[0] * std::fabs(kAxis.Dot(kBox.m_akAxis[0])) +
           kBox.m_afExtent[1] * std::fabs(kAxis.Dot(kBox.m_akAxis[1])) +
           kBox.m_afExtent[2] * std::fabs(kAxis.Dot(kBox.m_akAxis[2]));
}

// Two boxes and their offset at the start and at the end of the span, with the cosines
// C[i][j] = Ai . Bj and the offsets in A's frame shared by the separating-axis steps.
class SweptBoxPair {
public:
    // The pair keeps references to both boxes, so it must not outlive them. The offset at the end
    // is built from m_kOffset, which therefore has to stay declared before it.
    SweptBoxPair(const NiOrientedBox& kBoxA, const NiOrientedBox& kBoxB, const NiVec3& kMotion, float fSpan)
        : m_kBoxA(kBoxA),
          m_kBoxB(kBoxB),
          m_kMotion(kMotion),
          m_kOffset(kBoxB.m_kCenter - kBoxA.m_kCenter),
          m_kOffsetAtEnd(m_kOffset + kMotion * fSpan) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m_aafC[i][j] = kBoxA.m_akAxis[i].Dot(kBoxB.m_akAxis[j]);
                m_aafAbsC[i][j] = std::fabs(m_aafC[i][j]);
            }
            m_afOffsetA[i] = m_kOffset.Dot(kBoxA.m_akAxis[i]);
            m_afOffsetAtEndA[i] = m_kOffsetAtEnd.Dot(kBoxA.m_akAxis[i]);
        }
    }

    bool SeparatedOnAxesOfA() const {
        const float* afB = m_kBoxB.m_afExtent;
        for (int i = 0; i < 3; ++i) {
            // On A's own axis the box A reaches just its extent, while B adds each extent weighted
            // by how far that axis leans along Ai.
            const float fRadius = m_kBoxA.m_afExtent[i] +
                                  (afB[0] * m_aafAbsC[i][0] + afB[1] * m_aafAbsC[i][1] + afB[2] * m_aafAbsC[i][2]);
            if (SeparatesOverSpan(m_afOffsetA[i], m_afOffsetAtEndA[i], fRadius)) return true;
        }
        return false;
    }

    bool SeparatedOnAxesOfB() const {
        const float* afA = m_kBoxA.m_afExtent;
        for (int j = 0; j < 3; ++j) {
            const NiVec3& kAxis = m_kBoxB.m_akAxis[j];
            const float fRadius = (afA[0] * m_aafAbsC[0][j] + afA[1] * m_aafAbsC[1][j] + afA[2] * m_aafAbsC[2][j]) +
                                  m_kBoxB.m_afExtent[j];
            if (SeparatesOverSpan(m_kOffset.Dot(kAxis), m_kOffsetAtEnd.Dot(kAxis), fRadius)) return true;
        }
        return false;
    }

    // Ai x Bj written through C: (Ai x Bj) . Ak and . Bk are entries of C.
    bool SeparatedOnEdgeCrosses() const {
        // Relies on each box having perpendicular unit axes; otherwise the entries of C would not
        // give the projections on the cross product.
        const float* afA = m_kBoxA.m_afExtent;
        const float* afB = m_kBoxB.m_afExtent;
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3;
            const int i2 = (i + 2) % 3;
            for (int j = 0; j < 3; ++j) {
                const int j1 = (j + 1) % 3;
                const int j2 = (j + 2) % 3;
                const float fRadius = afA[i1] * m_aafAbsC[i2][j] + afA[i2] * m_aafAbsC[i1][j] +
                                      afB[j1] * m_aafAbsC[i][j2] + afB[j2] * m_aafAbsC[i][j1];
                // For i = 0 and j = 0 this is offset[2] * C[1][0] - offset[1] * C[2][0]. The
                // offset along Ai drops out because the cross product is perpendicular to Ai.
                // Reversing the axis would only flip the sign, which the two-sided test ignores.
                const float fProjection = m_afOffsetA[i2] * m_aafC[i1][j] - m_afOffsetA[i1] * m_aafC[i2][j];
                const float fProjectionAtEnd =
                    m_afOffsetAtEndA[i2] * m_aafC[i1][j] - m_afOffsetAtEndA[i1] * m_aafC[i2][j];
                if (SeparatesOverSpan(fProjection, fProjectionAtEnd, fRadius)) return true;
            }
        }
        return false;
    }

    // W x each box axis: across the motion the offset's projection does not change over
    // the span.
    bool SeparatedAcrossMotion() const {
        for (const NiOrientedBox* pkBox : {&m_kBoxA, &m_kBoxB}) {
            for (const NiVec3& kAxis : pkBox->m_akAxis) {
                // Without motion this axis is zero and both sides of the comparison are 0, so it
                // never separates.
                const NiVec3 kAcross = m_kMotion.Cross(kAxis);
                if (std::fabs(m_kOffset.Dot(kAcross)) >
                    ProjectedRadius(m_kBoxA, kAcross) + ProjectedRadius(m_kBoxB, kAcross)) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    const NiOrientedBox& m_kBoxA;
    const NiOrientedBox& m_kBoxB;
    const NiVec3 m_kMotion;
    const NiVec3 m_kOffset;
    const NiVec3 m_kOffsetAtEnd;
    float m_aafC[3][3];
    float m_aafAbsC[3][3];
    float m_afOffsetA[3];
    float m_afOffsetAtEndA[3];
};

}  // namespace

bool NiVolumePairTests::SphereSphere(float fSpan, const NiSphereVolume& kA, const NiVec3& kVelocityA,
                                     const NiSphereVolume& kB, const NiVec3& kVelocityB) {
    const float fRadius = kA.GetRadius() + kB.GetRadius();
    const float fSqrRadius = fRadius * fRadius;
    const NiVec3 kOffset = kB.GetCenter() - kA.GetCenter();
    const NiVec3 kMotion = kVelocityB - kVelocityA;
    // The squared distance at time t is fSqrOffset + 2 * t * fA + t * t * fB, lowest at t = -fA /
    // fB. A negative fA means the centres are closing.
    const float fB = kMotion.SqrLength();
    const float fA = kMotion.Dot(kOffset);
    const float fSqrOffset = kOffset.SqrLength();
    // With offset (4, 0, 0) and motion (-2, 0, 0), fB is 4 and fA is -8, so the centres meet at t
    // = 2. A span of 3 includes that time and compares with 4 * 16 - 64 = 0; multiplying through
    // by fB avoids a division. A span of 1 ends earlier, at squared distance 16 + 1 * (4 - 16) =
    // 4.
    if (fB > 0.0f && fA <= 0.0f) {
        // Closing: the nearest approach inside the span, or the end of the span.
        if (fA >= -fSpan * fB) return fB * fSqrRadius >= fB * fSqrOffset - fA * fA;
        return fSqrRadius >= fSqrOffset + fSpan * (fSpan * fB + 2.0f * fA);
    }
    // At rest or moving apart, the spheres are nearest at time 0.
    return fSqrOffset <= fSqrRadius;
}

bool NiVolumePairTests::CenterInsideBox(const NiVec3& kPoint, const NiBoxVolume& kBox) {
    const NiOrientedBox& kShape = kBox.GetBox();
    const NiVec3 kOffset = kPoint - kShape.m_kCenter;
    for (int k = 0; k < 3; ++k) {
        // The negated comparison makes a NaN projection count as outside, and a point on the
        // surface count as inside.
        if (!(std::fabs(kOffset.Dot(kShape.m_akAxis[k])) <= kShape.m_afExtent[k])) return false;
    }
    return true;
}

bool NiVolumePairTests::BoxSphere(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA,
                                  const NiSphereVolume& kB, const NiVec3& kVelocityB) {
    // A centre inside the box at time 0 is already a hit, whatever the motion, so nothing has to
    // be measured.
    if (CenterInsideBox(kB.GetCenter(), kA)) return true;
    const NiVec3 kMotion = kVelocityB - kVelocityA;
    float fR = 0.0f;
    float afQ[3];
    const float fSqrDistance =
        kMotion.Equals(NiVec3::ZERO)
            ? SquaredDistancePointBox(kB.GetCenter(), kA.GetBox(), afQ[0], afQ[1], afQ[2])
            : SquaredDistanceSegmentBox(NiLineSegment(kB.GetCenter(), kMotion * fSpan), kA.GetBox(), fR, afQ[0],
                                        afQ[1], afQ[2]);
    return kB.GetRadius() * kB.GetRadius() >= fSqrDistance;
}

bool NiVolumePairTests::BoxBox(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiBoxVolume& kB,
                               const NiVec3& kVelocityB) {
    const SweptBoxPair kPair(kA.GetBox(), kB.GetBox(), kVelocityB - kVelocityA, fSpan);
    // Any one separating axis is enough for a miss, so the order of the four groups affects the
    // cost and not the answer.
    return !(kPair.SeparatedOnAxesOfA() || kPair.SeparatedOnAxesOfB() || kPair.SeparatedOnEdgeCrosses() ||
             kPair.SeparatedAcrossMotion());
}

bool NiVolumePairTests::BoxCapsule(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA,
                                   const NiCapsuleVolume& kB, const NiVec3& kVelocityB) {
    if (CenterInsideBox(kB.GetCenter(), kA)) return true;
    NiBoxCapsuleSearch kSearch(kA, kB, fSpan, SEARCH_STEP, SEARCH_TOLERANCE, SEARCH_ITERATIONS);
    // The state is read after Run, and both contact during the span and overlap count as hits; any
    // other state is a miss.
    kSearch.Run(kVelocityA, kVelocityB);
    return kSearch.m_iState == NiContactSearch::CONTACT || kSearch.m_iState == NiContactSearch::OVERLAPPING;
}

bool NiVolumePairTests::CapsuleSphere(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                                      const NiSphereVolume& kB, const NiVec3& kVelocityB) {
    const NiVec3 kMotion = kVelocityB - kVelocityA;
    float fR = 0.0f;
    float fPathR = 0.0f;
    // The capsule's segment stays still while the sphere's centre draws a path from its start to
    // start + kMotion * fSpan.
    const float fSqrDistance =
        kMotion.Equals(NiVec3::ZERO)
            ? SquaredDistancePointSegment(kB.GetCenter(), kA.GetSegment(), fR)
            : SquaredDistanceSegmentSegment(kA.GetSegment(), NiLineSegment(kB.GetCenter(), kMotion * fSpan), fR,
                                            fPathR);
    // Adding the radii lets the capsule be treated as a bare segment and the sphere as a point.
    const float fRadius = kA.GetRadius() + kB.GetRadius();
    return fRadius * fRadius >= fSqrDistance;
}

bool NiVolumePairTests::CapsuleCapsule(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                                       const NiCapsuleVolume& kB, const NiVec3& kVelocityB) {
    const NiVec3 kMotion = kVelocityB - kVelocityA;
    const NiLineSegment& kSegmentB = kB.GetSegment();
    float fR0 = 0.0f;
    float fR1 = 0.0f;
    float fT = 0.0f;
    // B's segment sweeps a parallelogram: direction (2, 0, 0) with motion (0, 1, 0) over a span of
    // 3 gives the edges (2, 0, 0) and (0, 3, 0). A's segment is then measured against that area,
    // and the closest-point parameters are dropped.
    const float fSqrDistance =
        kMotion.Equals(NiVec3::ZERO)
            ? SquaredDistanceSegmentSegment(kA.GetSegment(), kSegmentB, fR0, fR1)
            : SquaredDistanceSegmentParallelogram(
                  kA.GetSegment(),
                  NiParallelogramShape(kSegmentB.m_kOrigin, kSegmentB.m_kDirection, kMotion * fSpan), fR0, fR1, fT);
    const float fRadius = kA.GetRadius() + kB.GetRadius();
    return fRadius * fRadius >= fSqrDistance;
}

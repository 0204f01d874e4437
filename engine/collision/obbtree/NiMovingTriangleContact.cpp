/*
 * Finds the first contact of two moving triangles by reducing it to single edges swept against a
 * still triangle. FindMovingTrianglesContact runs FindSweptTriangleEdgesContact twice with the
 * roles exchanged and the relative velocity negated. For each edge, IntersectSweptEdgePlane gives
 * a segment in the target's plane, BarycentricCoordinates turns its two ends into weights, and
 * FirstShareInside clips it. The best time and point are shared by the three edges of a pass,
 * while each pass starts afresh from kNoTime.
 */
#include "engine/collision/obbtree/NiMovingTriangleContact.h"

#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"

#include <algorithm>
#include <limits>

namespace {

// Later than any contact: the best time before a pass has found one.
constexpr float kNoTime = std::numeric_limits<float>::max();
// A triangle whose edge Gram determinant is at most this fraction of |e0|^2 |e1|^2 is
// too thin for its barycentric solve: below it the determinant is float rounding.
constexpr float kFlatTriangle = 1e-6f;

// Collects the first two crossings of the swept parallelogram's sides.
class CrossingCollector {
public:
    explicit CrossingCollector(NiSweptCrossing& kCrossing) : m_kCrossing(kCrossing) {}

    // True once the segment is complete.
    bool Add(const NiVec3& kPoint, float fTime) {
        if (m_iCount == 0) {
            m_kCrossing.m_kStart = kPoint;
            m_kCrossing.m_fStartTime = fTime;
            m_iCount = 1;
            return false;
        }
        m_kCrossing.m_kEnd = kPoint;
        m_kCrossing.m_fEndTime = fTime;
        // Sides are not tried in time order. If P crosses at 0.8 and Q at 0.3, the ends are
        // exchanged so that the segment starts at 0.3.
        if (m_kCrossing.m_fStartTime > m_kCrossing.m_fEndTime) {
            std::swap(m_kCrossing.m_kStart, m_kCrossing.m_kEnd);
            std::swap(m_kCrossing.m_fStartTime, m_kCrossing.m_fEndTime);
        }
        m_iCount = 2;
        return true;
    }

    // A whole side in the plane is the segment.
    bool Take(const NiVec3& kStart, float fStartTime, const NiVec3& kEnd, float fEndTime) {
        // Replaces a corner of this side that an earlier side may have stored. Callers pass the
        // ends in time order, so no exchange is needed.
        m_kCrossing = {kStart, fStartTime, kEnd, fEndTime};
        m_iCount = 2;
        return true;
    }

    bool Finish() {
        if (m_iCount == 1) {
            // A single crossing becomes a segment of no length, so callers need no special case.
            m_kCrossing.m_kEnd = m_kCrossing.m_kStart;
            m_kCrossing.m_fEndTime = m_kCrossing.m_fStartTime;
        }
        return m_iCount > 0;
    }

private:
    NiSweptCrossing& m_kCrossing;
    int m_iCount = 0;
};

// Where along the crossing segment, given by the target weights of its two ends, it first
// lies inside the target: it enters where the last of the edge lines it starts outside is
// crossed, and must then still be inside the edges it starts within. False when it never
// lies inside.
bool FirstShareInside(const float (&afStart)[3], const float (&afEnd)[3], float& fEntry) {
    fEntry = 0.0f;
    for (int k = 0; k < 3; ++k) {
        if (afStart[k] >= 0.0f) continue;
        // Weights vary linearly along the segment, so with both ends negative all of it lies
        // outside this edge line.
        if (afEnd[k] < 0.0f) return false;
        // The start is negative and the end is not, so the divisor is never zero. Weights -0.25
        // and 0.75 give a share of 0.25.
        fEntry = std::max(fEntry, afStart[k] / (afStart[k] - afEnd[k]));
    }
    for (int k = 0; k < 3; ++k) {
        if (afStart[k] < 0.0f) continue;
        // Catches a segment that leaves by one edge before it enters by another. With entry 0.5, a
        // weight going from 0.2 to -0.6 is already -0.2 there.
        if ((1.0f - fEntry) * afStart[k] + fEntry * afEnd[k] < 0.0f) return false;
    }
    return true;
}

}  // namespace

bool FindMovingTrianglesContact(const NiOBBTreeLeaf& kA, const NiOBBTreeLeaf& kB, float& fTime, NiVec3& kPoint) {
    const float fTimeSpan = kA.GetTree()->GetTimeSpan();
    const NiVec3& kVelocityA = kA.GetTree()->GetVelocity();
    const NiVec3& kVelocityB = kB.GetTree()->GetVelocity();
    const NiVec3 kRelative = kVelocityA - kVelocityB;

    float fTimeOnB = kNoTime;
    NiVec3 kPointOnB;
    const bool bFirst =
        FindSweptTriangleEdgesContact(kA.GetVertices(), kB.GetVertices(), kRelative, fTimeSpan, fTimeOnB, kPointOnB);
    float fTimeOnA = kNoTime;
    NiVec3 kPointOnA;
    // With A held still, B moves at its own velocity minus A's, hence the sign.
    const bool bSecond =
        FindSweptTriangleEdgesContact(kB.GetVertices(), kA.GetVertices(), -kRelative, fTimeSpan, fTimeOnA, kPointOnA);

    if (bFirst && (!bSecond || fTimeOnA >= fTimeOnB)) {
        fTime = fTimeOnB;
        // The pass kept B at its time-0 place, so B's own motion is added back: velocity (2, 0, 0)
        // and time 0.5 shift the point by (1, 0, 0).
        kPoint = kPointOnB + kVelocityB * fTimeOnB;
        return true;
    }
    if (bSecond) {
        fTime = fTimeOnA;
        kPoint = kPointOnA + kVelocityA * fTimeOnA;
        return true;
    }
    return false;
}

bool FindSweptTriangleEdgesContact(const NiVec3* const* ppkMoving, const NiVec3* const* ppkTarget,
                                   const NiVec3& kVelocity, float fTimeSpan, float& fBestTime, NiVec3& kBestPoint) {
    const NiVec3& kQ0 = *ppkTarget[0];
    // The length of the normal does not matter, since only signs and ratios of plane distances are
    // used later.
    const NiVec3 kNormal = (*ppkTarget[1] - kQ0).Cross(*ppkTarget[2] - kQ0);
    const float fConstant = kNormal.Dot(kQ0);
    // The edge order decides between contacts at equal times: the first found is kept.
    constexpr int EDGES[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    bool bFound = false;
    for (const auto& aiEdge : EDGES) {
        // The |= does not short-circuit: every edge is tried, because a later one may touch
        // earlier.
        bFound |= FindSweptEdgeContact(*ppkMoving[aiEdge[0]], *ppkMoving[aiEdge[1]], ppkTarget, kNormal, fConstant,
                                       kVelocity, fTimeSpan, fBestTime, kBestPoint);
    }
    return bFound;
}

bool FindSweptEdgeContact(const NiVec3& kEdge0, const NiVec3& kEdge1, const NiVec3* const* ppkTarget,
                          const NiVec3& kNormal, float fConstant, const NiVec3& kVelocity, float fTimeSpan,
                          float& fBestTime, NiVec3& kBestPoint) {
    NiSweptCrossing kCrossing;
    if (!IntersectSweptEdgePlane(kEdge0, kEdge1, kNormal, fConstant, kVelocity, fTimeSpan, kCrossing)) return false;
    float afStart[3];
    float afEnd[3];
    const NiVec3& kQ0 = *ppkTarget[0];
    const NiVec3& kQ1 = *ppkTarget[1];
    const NiVec3& kQ2 = *ppkTarget[2];
    if (!BarycentricCoordinates(kQ0, kQ1, kQ2, kCrossing.m_kStart, afStart) ||
        !BarycentricCoordinates(kQ0, kQ1, kQ2, kCrossing.m_kEnd, afEnd)) {
        return false;
    }

    float fEntry = 0.0f;
    if (!FirstShareInside(afStart, afEnd, fEntry)) return false;
    // Time is linear along the segment too, and its start is not later than its end, so the first
    // share inside is also the earliest contact.
    const float fTime = (1.0f - fEntry) * kCrossing.m_fStartTime + fEntry * kCrossing.m_fEndTime;
    if (fTime < fBestTime) {
        fBestTime = fTime;
        kBestPoint = kCrossing.m_kStart * (1.0f - fEntry) + kCrossing.m_kEnd * fEntry;
    }
    return true;
}

bool IntersectSweptEdgePlane(const NiVec3& kP, const NiVec3& kQ, const NiVec3& kNormal, float fConstant,
                             const NiVec3& kVelocity, float fTimeSpan, NiSweptCrossing& kCrossing) {
    const NiVec3 kSweep = kVelocity * fTimeSpan;
    const NiVec3 kPEnd = kP + kSweep;
    const NiVec3 kQEnd = kQ + kSweep;
    // Signed distances from the plane, scaled by the normal's length. A product of two that is
    // zero or negative means that the side between them meets the plane.
    const float fP = kNormal.Dot(kP) - fConstant;
    const float fQ = kNormal.Dot(kQ) - fConstant;
    const float fPEnd = kNormal.Dot(kPEnd) - fConstant;
    const float fQEnd = kNormal.Dot(kQEnd) - fConstant;

    CrossingCollector kCollector(kCrossing);
    if (fQ * fP <= 0.0f) {
        // Must come before the division below, where two zero distances would give 0 / 0. The
        // other sides follow the same pattern.
        if (fP == 0.0f && fQ == 0.0f) return kCollector.Take(kP, 0.0f, kQ, 0.0f);
        // Distances 3 and -1 give a share of 0.75 from P towards Q. The result of Add is ignored
        // because a first crossing never completes the segment.
        kCollector.Add(kP + (kQ - kP) * (fP / (fP - fQ)), 0.0f);
    }
    if (fP * fPEnd <= 0.0f) {
        if (fP == 0.0f && fPEnd == 0.0f) return kCollector.Take(kP, 0.0f, kPEnd, fTimeSpan);
        const float fTime = fP * fTimeSpan / (fP - fPEnd);
        if (kCollector.Add(kP + kVelocity * fTime, fTime)) return true;
    }
    if (fQ * fQEnd <= 0.0f) {
        if (fQ == 0.0f && fQEnd == 0.0f) return kCollector.Take(kQ, 0.0f, kQEnd, fTimeSpan);
        const float fTime = fQ * fTimeSpan / (fQ - fQEnd);
        if (kCollector.Add(kQ + kVelocity * fTime, fTime)) return true;
    }
    if (fPEnd * fQEnd <= 0.0f) {
        if (fPEnd == 0.0f && fQEnd == 0.0f) return kCollector.Take(kPEnd, fTimeSpan, kQEnd, fTimeSpan);
        const float fShare = fPEnd / (fPEnd - fQEnd);
        // The blend is taken on the edge at time 0 and then moved by the full sweep, which places
        // it on the edge at the end of the span.
        if (kCollector.Add(kP * (1.0f - fShare) + kQ * fShare + kSweep, fTimeSpan)) return true;
    }
    return kCollector.Finish();
}

bool BarycentricCoordinates(const NiVec3& kQ0, const NiVec3& kQ1, const NiVec3& kQ2, const NiVec3& kPoint,
                            float (&afWeight)[3]) {
    const NiVec3 kEdge0 = kQ0 - kQ2;
    const NiVec3 kEdge1 = kQ1 - kQ2;
    const NiVec3 kOffset = kPoint - kQ2;
    // The dot products form a 2 x 2 system for the weights of Q0 and Q1, solved below by Cramer's
    // rule.
    const float fA = kEdge0.Dot(kEdge0);
    const float fB = kEdge0.Dot(kEdge1);
    const float fC = kEdge1.Dot(kEdge1);
    const float fD = kOffset.Dot(kEdge0);
    const float fE = kOffset.Dot(kEdge1);
    const float fDeterminant = fA * fC - fB * fB;
    // The determinant over fA * fC is the squared sine of the angle at Q2, so sines up to about
    // 0.001 are refused. Written as a negated comparison, it also refuses NaN and edges of zero
    // length.
    if (!(fDeterminant > kFlatTriangle * fA * fC)) return false;
    // With edges (2, 0, 0) and (0, 2, 0) and offset (1, 0.5, 0), the determinant is 16 and the
    // weights are 0.5, 0.25 and 0.25.
    afWeight[0] = (fC * fD - fB * fE) / fDeterminant;
    afWeight[1] = (fA * fE - fB * fD) / fDeterminant;
    afWeight[2] = 1.0f - afWeight[0] - afWeight[1];
    return true;
}

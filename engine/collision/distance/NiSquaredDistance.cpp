#include "engine/collision/distance/NiSquaredDistance.h"

#include "engine/collision/shapes/NiLineSegment.h"
#include "engine/collision/shapes/NiParallelogramShape.h"
#include "engine/collision/shapes/NiTriangleShape.h"
#include "engine/core/math/NiVec3.h"

#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace {

// Segments whose directions' cross product has a smaller squared length are measured as
// parallel.
constexpr float kParallelSegmentsCross = 1e-6f;
// A segment is parallel to a plane when |n . D| is at most this share of |n| |D|.
constexpr float kParallelPlaneFactor = 1e-5f;
// Below this determinant a parallelogram's own solve is refused: a point is measured to
// its edges, and a segment's line is not solved against its plane.
constexpr float kParallelogramDeterminant = 1e-5f;

// The x in [0, 1] minimising q x^2 + 2 k x for q >= 0.
float MinimiseOnUnit(float fK, float fQ) {
    if (fK >= 0.0f) return 0.0f;
    if (-fK >= fQ) return 1.0f;
    return -fK / fQ;
}

// The regions beyond a corner at the end of the third edge: the minimum lies on that edge
// (u + v = 1) or on the edge u = 0, whose quadratic in v is q v^2 + 2 k v. The slopes
// along the third edge at the corner decide which.
void MinimiseBesideCorner(float fSlope0, float fSlope1, float fDenom, float fK, float fQ, float& fU, float& fV) {
    if (fSlope1 > fSlope0) {
        const float fNumer = fSlope1 - fSlope0;
        fU = fNumer >= fDenom ? 1.0f : fNumer / fDenom;
        fV = 1.0f - fU;
    } else {
        fU = 0.0f;
        fV = fSlope1 <= 0.0f ? 1.0f : MinimiseOnUnit(fK, fQ);
    }
}

// Q(s, t) = a s^2 + 2 b s t + c t^2 + 2 d s + 2 e t + f, the squared distance between the
// points of two shapes as a function of their parameters.
struct Quadratic {
    float a;
    float b;
    float c;
    float d;
    float e;
    float f;

    // |a c - b^2|: zero when the two directions are parallel.
    float Determinant() const { return std::fabs(a * c - b * b); }

    float Evaluate(float fS, float fT) const {
        return std::fabs(fS * (a * fS + b * fT + 2.0f * d) + fT * (b * fS + c * fT + 2.0f * e) + f);
    }

    // The minimum over [0, 1] x [0, 1], det = |a c - b^2| > 0. The unconstrained minimum
    // is (S, T) / det; outside the square the region of (S, T) names the side or corner
    // the minimum lies on.
    void MinimiseOnSquare(float fDet, float& fS, float& fT) const {
        const float fNumS = b * e - c * d;
        const float fNumT = b * d - a * e;
        if (fNumS >= 0.0f && fNumS <= fDet && fNumT >= 0.0f && fNumT <= fDet) {
            fS = fNumS / fDet;
            fT = fNumT / fDet;
        } else if (fNumS >= 0.0f && fNumS <= fDet) {
            if (fNumT < 0.0f) {
                fT = 0.0f;
                fS = MinimiseOnUnit(d, a);
            } else {
                fT = 1.0f;
                fS = MinimiseOnUnit(b + d, a);
            }
        } else if (fNumT >= 0.0f && fNumT <= fDet) {
            if (fNumS < 0.0f) {
                fS = 0.0f;
                fT = MinimiseOnUnit(e, c);
            } else {
                fS = 1.0f;
                fT = MinimiseOnUnit(b + e, c);
            }
        } else {
            // A corner region: the gradient at the corner says which of its two sides holds
            // the minimum.
            const float fCornerS = fNumS < 0.0f ? 0.0f : 1.0f;
            const float fCornerT = fNumT < 0.0f ? 0.0f : 1.0f;
            const float fSlopeS = a * fCornerS + b * fCornerT + d;
            const bool bAlongS = fCornerS == 0.0f ? fSlopeS < 0.0f : fSlopeS > 0.0f;
            if (bAlongS) {
                fT = fCornerT;
                fS = MinimiseOnUnit(b * fCornerT + d, a);
            } else {
                fS = fCornerS;
                fT = MinimiseOnUnit(b * fCornerS + e, c);
            }
        }
    }

    // From (s, t), t to its best for that s, then s to its best for that t. Neither step
    // can raise Q, and each is a projection, which rounding does not upset.
    void DescendEachParameter(float& fS, float& fT) const {
        fT = MinimiseOnUnit(b * fS + e, c);
        fS = MinimiseOnUnit(b * fT + d, a);
    }

    // A first answer for parallel directions: s along the first segment with t = 0, and
    // where s is held at an end, t along the second.
    void MinimiseParallel(float& fS, float& fT) const {
        fT = 0.0f;
        if (b > 0.0f) {
            // The directions point away from each other.
            if (d >= 0.0f) {
                fS = 0.0f;
            } else if (a >= -d) {
                fS = -d / a;
            } else {
                fS = 1.0f;
                const float fM = -(a + d);
                fT = b <= fM ? 1.0f : fM / b;
            }
        } else {
            if (a <= -d) {
                fS = 1.0f;
            } else if (d <= 0.0f) {
                fS = -d / a;
            } else {
                fS = 0.0f;
                fT = d >= -b ? 1.0f : -d / b;
            }
        }
    }

    // The minimum over the triangle s, t >= 0, s + t <= 1, det = |a c - b^2| > 0. The
    // unconstrained minimum is (S, T) / det; outside the triangle the region it falls in,
    // beyond an edge or a corner, names the boundary holding the minimum.
    void MinimiseOnTriangle(float fDet, float& fS, float& fT) const {
        float s = b * e - c * d;
        float t = b * d - a * e;
        if (s + t <= fDet) {
            if (s < 0.0f) {
                if (t < 0.0f) {
                    if (d < 0.0f) {
                        t = 0.0f;
                        s = MinimiseOnUnit(d, a);
                    } else {
                        s = 0.0f;
                        t = MinimiseOnUnit(e, c);
                    }
                } else {
                    s = 0.0f;
                    t = MinimiseOnUnit(e, c);
                }
            } else if (t < 0.0f) {
                t = 0.0f;
                s = MinimiseOnUnit(d, a);
            } else {
                s /= fDet;
                t /= fDet;
            }
        } else if (s < 0.0f) {
            MinimiseBesideCorner(b + d, c + e, a - 2.0f * b + c, e, c, s, t);
        } else if (t < 0.0f) {
            MinimiseBesideCorner(b + e, a + d, a - 2.0f * b + c, d, a, t, s);
        } else {
            const float fNumer = c + e - b - d;
            if (fNumer <= 0.0f) {
                s = 0.0f;
            } else {
                const float fDenom = a - 2.0f * b + c;
                s = fNumer >= fDenom ? 1.0f : fNumer / fDenom;
            }
            t = 1.0f - s;
        }
        fS = s;
        fT = t;
    }
};

Quadratic PairQuadratic(const NiVec3& kOffset, const NiVec3& kEdge0, const NiVec3& kEdge1) {
    // Points kOffset + s edge 0 - t edge 1 (the offset is origin 0 - origin 1); the sign of
    // the second edge is folded into b and e.
    return Quadratic{kEdge0.SqrLength(), -kEdge0.Dot(kEdge1), kEdge1.SqrLength(),
                     kEdge0.Dot(kOffset),  -kEdge1.Dot(kOffset), kOffset.SqrLength()};
}

void KeepIfSmaller(float fCandidate, float& fBest, bool& bTaken) {
    bTaken = fCandidate < fBest;
    if (bTaken) fBest = fCandidate;
}

// Rounding of a c - b^2 reaches a few float epsilons of a c, below which the determinant
// cannot tell a sliver from a flat shape.
constexpr float kFlatDeterminantFactor = 1e-6f;

bool IsFlat(float fDet, float fA, float fC) { return !(fDet > kFlatDeterminantFactor * fA * fC); }

// Below this share of a c the determinant is still a number but its rounding, and that of
// the solve's numerators, moves the solution off the nearest pair by far more than the
// shapes' own rounding.
constexpr float kSlenderDeterminantFactor = 1e-2f;

bool IsSlender(float fDet, float fA, float fC) { return !(fDet > kSlenderDeterminantFactor * fA * fC); }

// Whether the surface spanned by the two edges is as flat as IsFlat says: its rounded
// normal can then point anywhere, so a line cannot be solved against its plane.
bool HasFlatEdges(const NiVec3& kEdge0, const NiVec3& kEdge1) {
    const float fA = kEdge0.SqrLength();
    const float fB = kEdge0.Dot(kEdge1);
    const float fC = kEdge1.SqrLength();
    return IsFlat(std::fabs(fA * fC - fB * fB), fA, fC);
}

bool IsInTriangle(float fS, float fT) { return fS >= 0.0f && fT >= 0.0f && fS + fT <= 1.0f; }
bool IsInUnit(float fX) { return fX >= 0.0f && fX <= 1.0f; }

// Whether the line-plane solve also refuses a small determinant (the parallelogram does,
// the triangle does not).
enum class DeterminantCheck { kSkip, kRequire };

// Where the segment's line meets the plane through origin spanned by the edges, when the
// segment is not parallel to it: (r, s, t) with P + r D = V + s E0 + t E1.
bool LinePlaneParameters(const NiLineSegment& kSegment, const NiVec3& kOrigin, const NiVec3& kEdge0,
                         const NiVec3& kEdge1, DeterminantCheck eCheck, float& fR, float& fS,
                         float& fT) {
    const NiVec3& kDirection = kSegment.m_kDirection;
    const NiVec3 kNormal = kEdge0.Cross(kEdge1);
    const float fNormalDotDirection = kNormal.Dot(kDirection);
    if (!(std::fabs(fNormalDotDirection) >
          kParallelPlaneFactor * kDirection.Length() * kNormal.Length())) {
        return false;
    }
    // The normal equations' determinant is (n . D)^2.
    if (eCheck == DeterminantCheck::kRequire &&
        !(fNormalDotDirection * fNormalDotDirection >= kParallelogramDeterminant)) {
        return false;
    }
    const NiVec3 kToOrigin = kOrigin - kSegment.m_kOrigin;
    fR = kNormal.Dot(kToOrigin) / fNormalDotDirection;
    fS = -kDirection.Dot(kToOrigin.Cross(kEdge1)) / fNormalDotDirection;
    fT = -kDirection.Dot(kEdge0.Cross(kToOrigin)) / fNormalDotDirection;
    return true;
}

// An edge of a surface as a boundary candidate: the segment (origin, direction) whose
// parameter u gives the surface point (s0 + u ds, t0 + u dt).
struct EdgeCandidate {
    NiVec3 m_kOrigin;
    NiVec3 m_kDirection;
    float m_fS0;
    float m_fDs;
    float m_fT0;
    float m_fDt;

    NiLineSegment Segment() const { return NiLineSegment(m_kOrigin, m_kDirection); }
    float SAt(float fU) const { return m_fS0 + fU * m_fDs; }
    float TAt(float fU) const { return m_fT0 + fU * m_fDt; }
};

// A triangle's edges in candidate order: (origin, edge 0), (origin, edge 1), then
// (origin + edge 0, edge 1 - edge 0).
std::array<EdgeCandidate, 3> TriangleEdges(const NiTriangleShape& kTriangle) {
    const NiVec3& kV = kTriangle.m_kOrigin;
    const NiVec3& kE0 = kTriangle.m_kEdge0;
    const NiVec3& kE1 = kTriangle.m_kEdge1;
    return {{{kV, kE0, 0.0f, 1.0f, 0.0f, 0.0f},
             {kV, kE1, 0.0f, 0.0f, 0.0f, 1.0f},
             {kV + kE0, kE1 - kE0, 1.0f, -1.0f, 0.0f, 1.0f}}};
}

// A parallelogram's edges in candidate order: those giving (u, 0), (0, u), (u, 1), (1, u).
std::array<EdgeCandidate, 4> ParallelogramEdges(const NiParallelogramShape& kParallelogram) {
    const NiVec3& kV = kParallelogram.m_kOrigin;
    const NiVec3& kE0 = kParallelogram.m_kEdge0;
    const NiVec3& kE1 = kParallelogram.m_kEdge1;
    return {{{kV, kE0, 0.0f, 1.0f, 0.0f, 0.0f},
             {kV, kE1, 0.0f, 0.0f, 0.0f, 1.0f},
             {kV + kE1, kE0, 0.0f, 1.0f, 1.0f, 0.0f},
             {kV + kE0, kE1, 1.0f, 0.0f, 0.0f, 1.0f}}};
}

// Above every finite distance, so the first candidate is always taken.
constexpr float kNoDistance = std::numeric_limits<float>::max();

// The point against the edges, in the order given.
void TakePointEdgeCandidates(const NiVec3& kPoint, std::span<const EdgeCandidate> kEdges, float& fBest, float& fS,
                             float& fT) {
    for (const EdgeCandidate& kEdge : kEdges) {
        float fU = 0.0f;
        bool bTaken = false;
        KeepIfSmaller(SquaredDistancePointSegment(kPoint, kEdge.Segment(), fU), fBest, bTaken);
        if (bTaken) {
            fS = kEdge.SAt(fU);
            fT = kEdge.TAt(fU);
        }
    }
}

// The smallest distance to the triangle's three edges, in the candidate order.
float SquaredDistancePointTriangleEdges(const NiVec3& kPoint, const NiTriangleShape& kTriangle, float& fS,
                                        float& fT) {
    float fBest = kNoDistance;
    fS = fT = 0.0f;
    TakePointEdgeCandidates(kPoint, TriangleEdges(kTriangle), fBest, fS, fT);
    return fBest;
}

// The segment against the edges, in the order given.
void TakeEdgeCandidates(const NiLineSegment& kSegment, std::span<const EdgeCandidate> kEdges, float& fBest, float& fR,
                        float& fS, float& fT) {
    for (const EdgeCandidate& kEdge : kEdges) {
        float fSegmentR = 0.0f;
        float fU = 0.0f;
        bool bTaken = false;
        KeepIfSmaller(SquaredDistanceSegmentSegment(kSegment, kEdge.Segment(), fSegmentR, fU), fBest, bTaken);
        if (bTaken) {
            fR = fSegmentR;
            fS = kEdge.SAt(fU);
            fT = kEdge.TAt(fU);
        }
    }
}

// The segment's start and end against the shape, in that order.
template <typename Shape, typename PointDistance>
void TakeEndCandidates(const NiLineSegment& kSegment, const Shape& kShape, PointDistance pfnDistance, float& fBest,
                       float& fR, float& fS, float& fT) {
    for (int iEnd = 0; iEnd < 2; ++iEnd) {
        const float fEnd = static_cast<float>(iEnd);
        float fPointS = 0.0f;
        float fPointT = 0.0f;
        bool bTaken = false;
        KeepIfSmaller(pfnDistance(kSegment.PointAt(fEnd), kShape, fPointS, fPointT), fBest, bTaken);
        if (bTaken) {
            fR = fEnd;
            fS = fPointS;
            fT = fPointT;
        }
    }
}

}  // namespace

float SquaredDistancePointSegment(const NiVec3& kPoint, const NiLineSegment& kSegment, float& fR) {
    const NiVec3 kDiff = kPoint - kSegment.m_kOrigin;
    const float fAlong = kDiff.Dot(kSegment.m_kDirection);
    if (fAlong <= 0.0f) {
        fR = 0.0f;
        return kDiff.SqrLength();
    }
    const float fLengthSqr = kSegment.m_kDirection.SqrLength();
    if (fAlong >= fLengthSqr) {
        fR = 1.0f;
        return (kDiff - kSegment.m_kDirection).SqrLength();
    }
    fR = fAlong / fLengthSqr;
    return (kDiff - kSegment.m_kDirection * fR).SqrLength();
}

float SquaredDistanceSegmentSegment(const NiLineSegment& kSegment0, const NiLineSegment& kSegment1,
                                    float& fR0, float& fR1) {
    const NiVec3& kD0 = kSegment0.m_kDirection;
    const NiVec3& kD1 = kSegment1.m_kDirection;
    const Quadratic kQ = PairQuadratic(kSegment0.m_kOrigin - kSegment1.m_kOrigin, kD0, kD1);
    const float fDet = kQ.Determinant();

    // The determinant is |D0 x D1|^2 too; rounding can make it vanish for long segments
    // that pass the cross product test, and those are as good as parallel.
    if (kD0.Cross(kD1).SqrLength() > kParallelSegmentsCross && fDet > 0.0f) {
        kQ.MinimiseOnSquare(fDet, fR0, fR1);
        if (!IsFlat(fDet, kQ.a, kQ.c)) {
            // Nearly parallel segments: a step down each parameter from the solve's answer
            // replaces it when nearer.
            if (IsSlender(fDet, kQ.a, kQ.c)) {
                float fS = fR0;
                float fT = fR1;
                kQ.DescendEachParameter(fS, fT);
                if (kQ.Evaluate(fS, fT) < kQ.Evaluate(fR0, fR1)) {
                    fR0 = fS;
                    fR1 = fT;
                }
            }
            return kQ.Evaluate(fR0, fR1);
        }
        // Long segments this nearly parallel pass the cross product test with a determinant
        // that is mostly rounding: the solve gives only a first answer, and the ends below
        // replace it when nearer.
    } else {
        kQ.MinimiseParallel(fR0, fR1);
    }
    // The cross product is also small when one segment is (nearly) a point, whatever the
    // other's direction; then that first answer measures along the wrong line. Over
    // parallel segments the minimum lies on an end of one of them, so the four ends
    // against the other segment give it; each replaces the answer only when smaller.
    float fBest = kQ.Evaluate(fR0, fR1);
    float fU = 0.0f;
    bool bTaken = false;
    for (int iEnd = 0; iEnd < 2; ++iEnd) {
        const float fEnd = static_cast<float>(iEnd);
        KeepIfSmaller(SquaredDistancePointSegment(kSegment0.PointAt(fEnd), kSegment1, fU), fBest, bTaken);
        if (bTaken) {
            fR0 = fEnd;
            fR1 = fU;
        }
        KeepIfSmaller(SquaredDistancePointSegment(kSegment1.PointAt(fEnd), kSegment0, fU), fBest, bTaken);
        if (bTaken) {
            fR0 = fU;
            fR1 = fEnd;
        }
    }
    return fBest;
}

float SquaredDistancePointTriangle(const NiVec3& kPoint, const NiTriangleShape& kTriangle, float& fS,
                                   float& fT) {
    const Quadratic kQ = PairQuadratic(kTriangle.m_kOrigin - kPoint, kTriangle.m_kEdge0, -kTriangle.m_kEdge1);
    const float fDet = kQ.Determinant();
    // A triangle without area has no interior solution (and one this flat is lost in the
    // determinant's rounding); its edges still have distances.
    if (IsFlat(fDet, kQ.a, kQ.c)) return SquaredDistancePointTriangleEdges(kPoint, kTriangle, fS, fT);
    kQ.MinimiseOnTriangle(fDet, fS, fT);
    return kQ.Evaluate(fS, fT);
}

float SquaredDistancePointParallelogram(const NiVec3& kPoint, const NiParallelogramShape& kParallelogram,
                                        float& fS, float& fT) {
    const Quadratic kQ =
        PairQuadratic(kParallelogram.m_kOrigin - kPoint, kParallelogram.m_kEdge0, -kParallelogram.m_kEdge1);
    const float fDet = kQ.Determinant();
    if (fDet >= kParallelogramDeterminant && !IsFlat(fDet, kQ.a, kQ.c)) {
        kQ.MinimiseOnSquare(fDet, fS, fT);
        return kQ.Evaluate(fS, fT);
    }
    // Flat: the longer edge first. When the edges point apart, or the other end reaches
    // further, the shape spans more than that edge, so the other edges follow and replace
    // it only when nearer.
    std::array<EdgeCandidate, 4> akEdges = ParallelogramEdges(kParallelogram);
    const bool bEdge0Longer = kQ.c <= kQ.a;
    if (!bEdge0Longer) std::swap(akEdges[0], akEdges[1]);
    float fBest = kNoDistance;
    TakePointEdgeCandidates(kPoint, akEdges, fBest, fS, fT);
    return fBest;
}

float SquaredDistanceSegmentTriangle(const NiLineSegment& kSegment, const NiTriangleShape& kTriangle, float& fR,
                                     float& fS, float& fT) {
    float fLineR = 0.0f;
    float fLineS = 0.0f;
    float fLineT = 0.0f;
    // A triangle as flat as SquaredDistancePointTriangle's has no plane to meet: its rounded
    // normal can point anywhere, and the line's solution then names a triangle point the
    // segment does not reach. Its edges and the segment's ends still give the distance.
    const NiVec3& kEdge0 = kTriangle.m_kEdge0;
    const NiVec3& kEdge1 = kTriangle.m_kEdge1;
    if (!HasFlatEdges(kEdge0, kEdge1) &&
        LinePlaneParameters(kSegment, kTriangle.m_kOrigin, kEdge0, kEdge1, DeterminantCheck::kSkip, fLineR, fLineS,
                            fLineT) &&
        IsInUnit(fLineR) && IsInTriangle(fLineS, fLineT)) {
        fR = fLineR;
        fS = fLineS;
        fT = fLineT;
        return 0.0f;
    }
    // The minimum lies on the boundary; every candidate is evaluated, which gives the
    // distance the region of the line's solution would pick.
    float fBest = kNoDistance;
    fR = fS = fT = 0.0f;
    TakeEdgeCandidates(kSegment, TriangleEdges(kTriangle), fBest, fR, fS, fT);
    TakeEndCandidates(kSegment, kTriangle, SquaredDistancePointTriangle, fBest, fR, fS, fT);
    return fBest;
}

float SquaredDistanceSegmentParallelogram(const NiLineSegment& kSegment, const NiParallelogramShape& kParallelogram,
                                          float& fR, float& fS, float& fT) {
    float fLineR = 0.0f;
    float fLineS = 0.0f;
    float fLineT = 0.0f;
    // A parallelogram this flat is measured to its edges and the segment's ends alone, for
    // the reason a flat triangle is.
    if (!HasFlatEdges(kParallelogram.m_kEdge0, kParallelogram.m_kEdge1) &&
        LinePlaneParameters(kSegment, kParallelogram.m_kOrigin, kParallelogram.m_kEdge0, kParallelogram.m_kEdge1,
                            DeterminantCheck::kRequire, fLineR, fLineS, fLineT) &&
        IsInUnit(fLineR) && IsInUnit(fLineS) && IsInUnit(fLineT)) {
        fR = fLineR;
        fS = fLineS;
        fT = fLineT;
        return 0.0f;
    }
    float fBest = kNoDistance;
    fR = fS = fT = 0.0f;
    TakeEdgeCandidates(kSegment, ParallelogramEdges(kParallelogram), fBest, fR, fS, fT);
    TakeEndCandidates(kSegment, kParallelogram, SquaredDistancePointParallelogram, fBest, fR, fS, fT);
    return fBest;
}

float SquaredDistanceTriangleParallelogram(const NiTriangleShape& kTriangle, const NiParallelogramShape& kParallelogram,
                                           float& fTriangleS, float& fTriangleT, float& fParallelogramS,
                                           float& fParallelogramT) {
    float fBest = kNoDistance;
    fTriangleS = fTriangleT = fParallelogramS = fParallelogramT = 0.0f;
    float fR = 0.0f;
    float fS = 0.0f;
    float fT = 0.0f;
    bool bTaken = false;

    for (const EdgeCandidate& kEdge : TriangleEdges(kTriangle)) {
        KeepIfSmaller(SquaredDistanceSegmentParallelogram(kEdge.Segment(), kParallelogram, fR, fS, fT), fBest, bTaken);
        if (bTaken) {
            fTriangleS = kEdge.SAt(fR);
            fTriangleT = kEdge.TAt(fR);
            fParallelogramS = fS;
            fParallelogramT = fT;
        }
    }
    for (const EdgeCandidate& kEdge : ParallelogramEdges(kParallelogram)) {
        KeepIfSmaller(SquaredDistanceSegmentTriangle(kEdge.Segment(), kTriangle, fR, fS, fT), fBest, bTaken);
        if (bTaken) {
            fParallelogramS = kEdge.SAt(fR);
            fParallelogramT = kEdge.TAt(fR);
            fTriangleS = fS;
            fTriangleT = fT;
        }
    }
    return fBest;
}

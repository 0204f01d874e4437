#pragma once
// When and where two moving triangles first touch within [0, T].
//
// Each pass holds one triangle (the target) where it is at time 0 and sweeps the edges of
// the other with the relative velocity: every edge sweeps a parallelogram, which crosses
// the target's plane along a segment; the segment's first point inside the target is that
// edge's candidate. Points found on a target are then moved with the target to the
// contact time. Triangles are given as three vertex pointers, as the leaves hold them.

#include "engine/core/math/NiVec3.h"

class NiOBBTreeLeaf;

// The part of a plane crossed by a swept edge: from kStart at fStartTime to kEnd at
// fEndTime, fStartTime <= fEndTime.
struct NiSweptCrossing {
    NiVec3 m_kStart;
    float m_fStartTime = 0.0f;
    NiVec3 m_kEnd;
    float m_fEndTime = 0.0f;
};

// The leaves' triangles over the time span of A's tree, each moving with its own tree's
// velocity. The first pass sweeps A's edges against B, the second B's against A; the
// earlier contact wins, the first pass on equal times.
bool FindMovingTrianglesContact(const NiOBBTreeLeaf& kA, const NiOBBTreeLeaf& kB, float& fTime, NiVec3& kPoint);

// The edges (P0, P1), (P0, P2), (P1, P2) of the moving triangle, moving with kVelocity,
// against the target held still. Each contact earlier than fBestTime replaces the best time
// and point (a point on the target at its time-0 place). True when any edge met it.
bool FindSweptTriangleEdgesContact(const NiVec3* const* ppkMoving, const NiVec3* const* ppkTarget,
                                   const NiVec3& kVelocity, float fTimeSpan, float& fBestTime, NiVec3& kBestPoint);

// One edge against the target whose plane is n . x = d (n not normalised). The crossing
// segment is clipped to the target by all three edge lines; its first point inside is the
// candidate. A degenerate target gives no contact. True when a candidate was found, even
// when it was not earlier than fBestTime.
bool FindSweptEdgeContact(const NiVec3& kEdge0, const NiVec3& kEdge1, const NiVec3* const* ppkTarget,
                          const NiVec3& kNormal, float fConstant, const NiVec3& kVelocity, float fTimeSpan,
                          float& fBestTime, NiVec3& kBestPoint);

// Where the parallelogram swept by the edge (P, Q) moving with V over [0, T] crosses the
// plane n . x = d. Its sides are tried in the order P-Q (time 0), P to P + T V, Q to
// Q + T V, P + T V to Q + T V (time T); the first two crossings make the segment, a side
// lying in the plane is the segment itself, and one crossing alone is both ends. False when
// nothing crosses.
bool IntersectSweptEdgePlane(const NiVec3& kP, const NiVec3& kQ, const NiVec3& kNormal, float fConstant,
                             const NiVec3& kVelocity, float fTimeSpan, NiSweptCrossing& kCrossing);

// The weights (w0, w1, w2) of Q0, Q1, Q2 whose combination is the point nearest to p in
// the triangle's plane (a least-squares solve), w2 = 1 - w0 - w1. False, with the weights
// untouched, for a triangle too thin to have a plane.
bool BarycentricCoordinates(const NiVec3& kQ0, const NiVec3& kQ1, const NiVec3& kQ2, const NiVec3& kPoint,
                            float (&afWeight)[3]);

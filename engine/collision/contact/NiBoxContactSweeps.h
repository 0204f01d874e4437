#pragma once
// The contact queries of a box against a box or a triangle, each moving at a constant
// velocity, found by sweeping separating axes over [0, span] rather than searching.
//
// The axes are walked in a fixed order. On an axis where the two are apart at time 0 the
// partner lies on the positive or negative side; if it is still beyond the radius on that
// side at the end of the span the query answers no at once, otherwise the axis gives the
// time the two begin to overlap on it. The latest of those times is the contact time (an
// earlier axis keeps a tie) and its axis says which features touch; with no such axis the
// two overlap at time 0. Only entry times are compared, never exit times.

class NiBoxVolume;
class NiVec3;

class NiBoxContactSweeps {
public:
    // Radius of the probe sphere that decides whether a point needs snapping onto a box.
    static constexpr float PROBE_RADIUS = 0.01f;
    // A snapped box coordinate beyond this share of its half-extent moves onto the face.
    static constexpr float SNAP_SHARE = 0.99f;
    // Edges whose axes give |1 - (Ai . Bj)^2| at or below this count as parallel.
    static constexpr float PARALLEL_EPSILON = 1e-6f;
    // A box/box normal is renormalised when its squared length is further than this from
    // 1, and has no direction at or below it.
    static constexpr float NORMAL_EPSILON = 1.1920929e-7f;

    // Axes: A0, A1, A2, B0, B1, B2, then Ai x Bj (i outer, j inner), not normalised. The
    // point lies on the face, edge or corner the winning axis names, snapped onto both
    // boxes; normal A points from A towards B. With no winning axis: the middle of the
    // centres, normal A along B's centre - A's ((1, 0, 0) for equal centres).
    static bool BoxBox(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiBoxVolume& kB,
                       const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA,
                       NiVec3& kNormalB);
    // Axes: the triangle normal n = e1 x e2, the box axes, then for each box axis Ai the
    // crosses Ai x e1, Ai x e2, Ai x (e2 - e1). No snapping. The triangle's normal is n
    // made unit (zero for a degenerate triangle), the box's its negation, whichever axis
    // won.
    static bool BoxTriangle(float fSpan, const NiBoxVolume& kBox, const NiVec3& kVelocity, const NiVec3& kP0,
                            const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity, float& fTime,
                            NiVec3& kPoint, bool bWantNormals, NiVec3& kBoxNormal, NiVec3& kTriangleNormal);
};

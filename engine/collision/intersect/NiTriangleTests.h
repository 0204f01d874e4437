#pragma once
// Whether a volume and a triangle P0 P1 P2, each moving at a constant velocity, touch or
// overlap at some time in [0, span]. Touching counts. A degenerate triangle is measured
// as the segment or point it is.

class NiBoxVolume;
class NiCapsuleVolume;
class NiSphereVolume;
class NiVec3;

class NiTriangleTests {
public:
    // How far above the triangle's plane a capsule's enclosing sphere must stay, at both
    // ends of the span, to be rejected without measuring.
    static constexpr float CAPSULE_REJECTION_MARGIN = 0.001f;

    // True when a sphere (a capsule's enclosing one) cannot reach the triangle in the span,
    // judged along its normal n = -(e1 x e2): it starts beyond all three corners and moves
    // away, or, on the side n points to, stays more than the margin above the highest
    // corner. A triangle whose normal has no direction is never clear. The motion is the
    // sphere's velocity - the triangle's.
    static bool SphereClearOfPlane(float fSpan, const NiVec3& kCenter, float fReach, const NiVec3& kMotion,
                                   const NiVec3& kP0, const NiVec3& kE1, const NiVec3& kE2);

    // The centre's path against the triangle.
    static bool SphereTriangle(float fSpan, const NiSphereVolume& kSphere, const NiVec3& kVelocity, const NiVec3& kP0,
                               const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity);
    // Separating axes over the span: the triangle's normal, the box axes, then each box
    // axis crossed with the three edges.
    static bool BoxTriangle(float fSpan, const NiBoxVolume& kBox, const NiVec3& kVelocity, const NiVec3& kP0,
                            const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity);
    // A quick rejection by the capsule's enclosing sphere against the triangle's plane,
    // then the parallelogram the segment sweeps against the triangle.
    static bool CapsuleTriangle(float fSpan, const NiCapsuleVolume& kCapsule, const NiVec3& kVelocity,
                                const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                const NiVec3& kTriangleVelocity);
};

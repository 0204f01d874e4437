#pragma once
// Whether a half-space (the solid side n . x >= d of its plane) and another volume or a
// triangle, each moving at a constant velocity, touch or overlap at some time in
// [0, span]. The half-space moves with velocity A (or its own velocity against a
// triangle); only the motion along its normal matters.

class NiBoxVolume;
class NiCapsuleVolume;
class NiHalfSpaceVolume;
class NiSphereVolume;
class NiVec3;

class NiHalfSpaceTests {
public:
    // Normals whose dot product is above this are not opposite: such planes always meet.
    static constexpr float OPPOSITE_DOT = -0.999999f;

    static bool HalfSpaceSphere(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                const NiSphereVolume& kB, const NiVec3& kVelocityB);
    static bool HalfSpaceBox(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                             const NiBoxVolume& kB, const NiVec3& kVelocityB);
    static bool HalfSpaceCapsule(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                 const NiCapsuleVolume& kB, const NiVec3& kVelocityB);
    static bool HalfSpaceHalfSpace(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                   const NiHalfSpaceVolume& kB, const NiVec3& kVelocityB);
    static bool HalfSpaceTriangle(float fSpan, const NiHalfSpaceVolume& kVolume, const NiVec3& kVelocity,
                                  const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                  const NiVec3& kTriangleVelocity);
};

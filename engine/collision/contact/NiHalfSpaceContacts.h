#pragma once
// Contact queries of a half-space (A: the solid side n . x >= d of its plane) against
// another volume or a triangle, each moving at a constant velocity. Unless a query says
// otherwise, normal A is -n (the other body lies outside) and normal B is n. After a no
// the outputs mean nothing.

class NiBoxVolume;
class NiCapsuleVolume;
class NiHalfSpaceVolume;
class NiSphereVolume;
class NiVec3;

class NiHalfSpaceContacts {
public:
    // A box axis whose reach along the normal is at or below this adds no corner offset.
    static constexpr float BOX_AXIS_EPSILON = 0.001f;
    // Capsule ends closer than this along the normal count as level.
    static constexpr float LEVEL_EPSILON = 0.000001f;
    // Normals whose dot product is above this are not opposite (OPPOSITE_DOT); at or above
    // SAME_WAY_DOT they face the same way and the planes have no common line.
    static constexpr float SAME_WAY_DOT = 0.999999f;

    // Reaching now: time 0, the centre's foot on the plane. Otherwise the sphere's lowest
    // point when it reaches the plane.
    static bool HalfSpaceSphere(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                                bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);
    // As the sphere with the box's reach along the normal; moving, the point is the box's
    // corner (edge, face middle) nearest the plane and normal B is point - centre at time
    // 0, not normalised.
    static bool HalfSpaceBox(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                             const NiBoxVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                             bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);
    // A segment crossing the plane meets it at time 0 where it crosses; an end reaching now
    // answers as a sphere; moving, the end nearer the plane (the middle when level).
    static bool HalfSpaceCapsule(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                 const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                                 bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);
    // Planes that are not opposite always overlap: time 0 at their common line's point
    // nearest the origin (normals -nA, -nB). Opposite planes: normals nB and nA.
    static bool HalfSpaceHalfSpace(float fSpan, const NiHalfSpaceVolume& kA, const NiVec3& kVelocityA,
                                   const NiHalfSpaceVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                   NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);
    // The first vertex inside gives time 0; otherwise the vertex nearest the plane (the
    // earliest of equals) when it reaches it. Volume normal -n, triangle normal n.
    static bool HalfSpaceTriangle(float fSpan, const NiHalfSpaceVolume& kVolume, const NiVec3& kVelocity,
                                  const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                  const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint, bool bWantNormals,
                                  NiVec3& kVolumeNormal, NiVec3& kTriangleNormal);
};

#pragma once
// Contact queries of a sphere or capsule against a triangle P0 P1 P2, each moving at a
// constant velocity; W is the volume's velocity - the triangle's. The triangle's normal
// is e1 x e2 made unit (e1 = P1 - P0, e2 = P2 - P0), the volume's its negation: the
// volume is taken to lie on the side the triangle's normal points to. After a no the
// outputs mean nothing.

class NiCapsuleVolume;
class NiSphereVolume;
class NiVec3;

class NiTriangleContacts {
public:
    // At or below this |W|^2 * span the volume counts as not moving against the triangle.
    static constexpr float STILL_MOTION = 0.00001f;

    // Reaching the triangle now: time 0 at the triangle's point nearest the centre.
    // Otherwise, unless the sphere cannot reach the triangle's plane, a contact-time search.
    static bool SphereTriangle(float fSpan, const NiSphereVolume& kSphere, const NiVec3& kVelocity, const NiVec3& kP0,
                               const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity, float& fTime,
                               NiVec3& kPoint, bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal);
    // As the sphere, measured from the capsule's segment, with the capsule's enclosing
    // sphere (radius max(extent, radius)) for the plane rejection.
    static bool CapsuleTriangle(float fSpan, const NiCapsuleVolume& kCapsule, const NiVec3& kVelocity,
                                const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                const NiVec3& kTriangleVelocity, float& fTime, NiVec3& kPoint, bool bWantNormals,
                                NiVec3& kVolumeNormal, NiVec3& kTriangleNormal);
};

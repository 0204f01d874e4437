#pragma once
// Contact queries between two moving volumes that are not flat-sided: the first moment in
// [0, span] at which they touch, a contact point at that moment and, when asked, normal A
// (towards B) and normal B (towards A). W is velocity B - velocity A throughout. After a
// no the outputs mean nothing.

class NiBoxVolume;
class NiCapsuleVolume;
class NiSphereVolume;
class NiVec3;

class NiVolumePairContacts {
public:
    // Slack on the squared radius sum when the nearest approach lies after the span.
    static constexpr float SPHERE_REACH_SLACK = 1e-5f;
    // A centre offset with a squared length at or below this has no direction.
    static constexpr float SPHERE_DIRECTION_EPSILON = 1.1920929e-7f;

    // Solved exactly. Overlapping spheres that are not closing give time 0 and a point on
    // the slower sphere; in that case both normals are written whether asked or not.
    static bool SphereSphere(float fSpan, const NiSphereVolume& kA, const NiVec3& kVelocityA,
                             const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                             bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);

    // The four below run the contact-time search of their pair: the time and point are the
    // search's, normal A its contact normal and normal B the negation.
    static bool BoxSphere(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiSphereVolume& kB,
                          const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                          NiVec3& kNormalA, NiVec3& kNormalB);
    static bool BoxCapsule(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiCapsuleVolume& kB,
                           const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                           NiVec3& kNormalA, NiVec3& kNormalB);
    static bool CapsuleSphere(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                              const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                              bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);
    static bool CapsuleCapsule(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                               const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                               bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);
};

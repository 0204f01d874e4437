#pragma once
// Whether two volumes, each moving at a constant velocity, touch or overlap at some time
// in [0, span]; a span of 0 asks about the current positions only. Touching counts: the
// comparisons admit equality. W is velocity B - velocity A throughout.

class NiBoxVolume;
class NiCapsuleVolume;
class NiSphereVolume;
class NiVec3;

class NiVolumePairTests {
public:
    // Time step, tolerance and iterations of the box/capsule contact-time search.
    static constexpr float SEARCH_STEP = 0.001f;
    static constexpr float SEARCH_TOLERANCE = 1e-4f;
    static constexpr int SEARCH_ITERATIONS = 32;

    // The smallest centre distance over the span against the radius sum.
    static bool SphereSphere(float fSpan, const NiSphereVolume& kA, const NiVec3& kVelocityA,
                             const NiSphereVolume& kB, const NiVec3& kVelocityB);
    // The centre's path against the box.
    static bool BoxSphere(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiSphereVolume& kB,
                          const NiVec3& kVelocityB);
    // Separating axes over the span: the 15 of the two boxes, then W x each box axis.
    static bool BoxBox(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiBoxVolume& kB,
                       const NiVec3& kVelocityB);
    // A contact-time search, unless the capsule's centre starts inside the box.
    static bool BoxCapsule(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA, const NiCapsuleVolume& kB,
                           const NiVec3& kVelocityB);
    // The segment against the centre's path.
    static bool CapsuleSphere(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                              const NiSphereVolume& kB, const NiVec3& kVelocityB);
    // A's segment against the parallelogram B's segment sweeps.
    static bool CapsuleCapsule(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                               const NiCapsuleVolume& kB, const NiVec3& kVelocityB);

    // |(point - centre) . axis k| <= extent k on every axis.
    static bool CenterInsideBox(const NiVec3& kPoint, const NiBoxVolume& kBox);
};

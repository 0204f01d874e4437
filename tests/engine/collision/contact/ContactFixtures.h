/*
 * Wraps the static contact queries of NiCollisionVolume so that a test can state a pair, its
 * velocities and a span, then check the result. A test built on the fixture has the contact table
 * filled before its body runs. It passes a Contact to a query, which writes the time, point and
 * normals into it, and compares these with worked values by component. The surface distance gives
 * a second check that needs no expected point: a contact point should lie near zero from both
 * volumes, each shifted to where it is at the contact time.
 */
#pragma once
// Shared by the contact tests: a filled contact table for each test, outputs that show
// whether a query wrote them, and how far a point lies from a volume's surface.

#include "engine/collision/contact/NiVolumeContactTable.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace contact_fixtures {

inline const NiVec3 kRest(0, 0, 0);
// Outputs start here so that a test sees which ones a query wrote.
inline const NiVec3 kUnwritten(-7, -7, -7);

// The table is reached through static calls, so it is shared state: filled before each test and
// cleared after it, whether the test passes or fails.
class ContactTest : public ::testing::Test {
protected:
    void SetUp() override { NiVolumeContactTable::Fill(); }
    void TearDown() override { NiVolumeContactTable::Clear(); }
};

// Only a fresh Contact shows what a query left alone; one reused for a second query still holds
// the first one's results.
struct Contact {
    float fTime = -7.0f;
    NiVec3 kPoint = kUnwritten;
    NiVec3 kNormalA = kUnwritten;
    NiVec3 kNormalB = kUnwritten;
};

inline bool Find(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                 const NiVec3& kVelocityB, Contact& kContact, bool bWantNormals = true) {
    return NiCollisionVolume::FindIntersection(fSpan, kA, kVelocityA, kB, kVelocityB, kContact.fTime,
                                               kContact.kPoint, bWantNormals, kContact.kNormalA, kContact.kNormalB);
}

// Normal A is the volume's, normal B the triangle's.
inline bool FindWithTriangle(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity, const NiVec3& kP0,
                             const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity,
                             Contact& kContact, bool bWantNormals = true) {
    return NiCollisionVolume::FindTriangle(fSpan, kVolume, kVelocity, kP0, kP1, kP2, kTriangleVelocity,
                                           kContact.fTime, kContact.kPoint, bWantNormals, kContact.kNormalA,
                                           kContact.kNormalB);
}

inline ::testing::AssertionResult Near(const NiVec3& kActual, const NiVec3& kExpected, float fTolerance = 1e-4f) {
    // The bounds are inclusive, so a tolerance of 0 demands equal components. A NaN fails every
    // comparison and so is reported as a failure.
    if (std::fabs(kActual.x - kExpected.x) <= fTolerance && std::fabs(kActual.y - kExpected.y) <= fTolerance &&
        std::fabs(kActual.z - kExpected.z) <= fTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << kActual.x << ", " << kActual.y << ", " << kActual.z
                                         << ") is not (" << kExpected.x << ", " << kExpected.y << ", " << kExpected.z
                                         << ")";
}

// Signed distance from the point to the surface of the volume moved by the shift:
// negative inside, positive outside.
inline float SurfaceDistance(const NiCollisionVolume& kVolume, const NiVec3& kShift, const NiVec3& kPoint) {
    // Moving the point back by the shift lets every branch work with the volume where it was
    // built.
    const NiVec3 kLocal = kPoint - kShift;
    if (const auto* pkSphere = dynamic_cast<const NiSphereVolume*>(&kVolume)) {
        return (kLocal - pkSphere->GetCenter()).Length() - pkSphere->GetRadius();
    }
    if (const auto* pkBox = dynamic_cast<const NiBoxVolume*>(&kVolume)) {
        const NiOrientedBox& kBox = pkBox->GetBox();
        float fOutside = 0.0f;
        float fDeepest = -3.4e38f;
        for (int k = 0; k < 3; ++k) {
            // For a box of half-extents 1, the point (2, 0.5, 0) gives 1, -0.5 and -1, hence
            // distance 1; (0.5, 0, 0) gives -0.5, -1 and -1, hence -0.5, the nearest face.
            const float fQ = std::fabs((kLocal - kBox.m_kCenter).Dot(kBox.m_akAxis[k])) - kBox.m_afExtent[k];
            fOutside += std::max(fQ, 0.0f) * std::max(fQ, 0.0f);
            fDeepest = std::max(fDeepest, fQ);
        }
        return std::sqrt(fOutside) + std::min(fDeepest, 0.0f);
    }
    if (const auto* pkCapsule = dynamic_cast<const NiCapsuleVolume*>(&kVolume)) {
        const NiLineSegment& kSegment = pkCapsule->GetSegment();
        const float fLength2 = kSegment.m_kDirection.SqrLength();
        // A segment of no length would divide by zero; with 0 the capsule is measured as a sphere.
        float fR = fLength2 > 0.0f ? (kLocal - kSegment.m_kOrigin).Dot(kSegment.m_kDirection) / fLength2 : 0.0f;
        fR = std::clamp(fR, 0.0f, 1.0f);
        return (kLocal - kSegment.PointAt(fR)).Length() - pkCapsule->GetRadius();
    }
    if (const auto* pkHalfSpace = dynamic_cast<const NiHalfSpaceVolume*>(&kVolume)) {
        // The side the normal points to is inside: normal (0, 1, 0) and constant 2 put y = 5 at
        // -3.
        return pkHalfSpace->GetPlane().m_fConstant - pkHalfSpace->GetPlane().m_kNormal.Dot(kLocal);
    }
    if (const auto* pkUnion = dynamic_cast<const NiUnionVolume*>(&kVolume)) {
        float fNearest = 3.4e38f;
        for (std::uint32_t i = 0; i < pkUnion->GetChildCount(); ++i) {
            // Children share the union's shift; a union without any stays at 3.4e38.
            fNearest = std::min(fNearest, SurfaceDistance(*pkUnion->GetChild(i), kShift, kPoint));
        }
        return fNearest;
    }
    // An unhandled kind of volume gives a huge distance, so a check for near zero fails.
    return 3.4e38f;
}

inline NiVec3 Unit(NiVec3 kVector) {
    Vector3Normalise(kVector);
    return kVector;
}

}  // namespace contact_fixtures

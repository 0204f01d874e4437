#include "engine/collision/contact/NiVolumePairContacts.h"

#include "engine/collision/contact/NiContactFromSearch.h"
#include "engine/collision/search/NiBoxCapsuleSearch.h"
#include "engine/collision/search/NiBoxSphereSearch.h"
#include "engine/collision/search/NiCapsuleCapsuleSearch.h"
#include "engine/collision/search/NiCapsuleSphereSearch.h"
#include "engine/collision/volumes/NiSphereVolume.h"

#include <algorithm>
#include <cmath>

namespace {

// The two spheres seen from A: B's centre lies at D + t W, and they touch where that is R long.
struct SpherePair {
    SpherePair(const NiSphereVolume& kA, const NiVec3& kVelocityA, const NiSphereVolume& kB, const NiVec3& kVelocityB)
        : m_fRadius(kA.GetRadius() + kB.GetRadius()), m_fSqrRadius(m_fRadius * m_fRadius),
          m_kOffset(kB.GetCenter() - kA.GetCenter()), m_kMotion(kVelocityB - kVelocityA),
          m_fSqrMotion(m_kMotion.SqrLength()), m_fClosing(m_kMotion.Dot(m_kOffset)),
          m_fSqrOffset(m_kOffset.SqrLength()) {}

    bool IsClosing() const { return m_fSqrMotion > 0.0f && m_fClosing <= 0.0f; }

    const float m_fRadius;
    const float m_fSqrRadius;
    const NiVec3 m_kOffset;
    const NiVec3 m_kMotion;
    // W . W and W . D.
    const float m_fSqrMotion;
    const float m_fClosing;
    const float m_fSqrOffset;
};

// Closing spheres: the first root of |D + t W| = R, time 0 when they overlap now.
bool TouchWhileClosing(float fSpan, const NiSphereVolume& kA, const NiVec3& kVelocityA, const NiSphereVolume& kB,
                       const SpherePair& kPair, float& fTime, NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA,
                       NiVec3& kNormalB) {
    const float fB = kPair.m_fSqrMotion;
    const float fA = kPair.m_fClosing;
    const float fSqrOffset = kPair.m_fSqrOffset;
    const float fSqrRadius = kPair.m_fSqrRadius;
    // The nearest approach lies after the span and the spheres are still apart at its end.
    if (fA < -fSpan * fB &&
        fSqrRadius + NiVolumePairContacts::SPHERE_REACH_SLACK < fSqrOffset + fSpan * (fSpan * fB + 2.0f * fA)) {
        return false;
    }
    const float fDiscriminant = fA * fA - fB * (fSqrOffset - fSqrRadius);
    if (fDiscriminant < 0.0f) return false;
    if (fSqrOffset - fSqrRadius <= 0.0f) {
        fTime = 0.0f;
        kPoint = (kA.GetCenter() + kB.GetCenter()) * 0.5f;
        if (bWantNormals) {
            kNormalA = NiVec3(1.0f, 0.0f, 0.0f);
            if (fSqrOffset > NiVolumePairContacts::SPHERE_DIRECTION_EPSILON) {
                kNormalA = kPair.m_kOffset;
                Vector3Normalise(kNormalA);
            }
            kNormalB = -kNormalA;
        }
        return true;
    }
    fTime = std::clamp(-(fA + std::sqrt(fDiscriminant)) / fB, 0.0f, fSpan);
    const NiVec3 kOffsetThen = kPair.m_kOffset + kPair.m_kMotion * fTime;
    // Two points for spheres: they touch where the centres meet.
    const float fShareA = kPair.m_fRadius > 0.0f ? kA.GetRadius() / kPair.m_fRadius : 0.0f;
    kPoint = kA.GetCenter() + kVelocityA * fTime + kOffsetThen * fShareA;
    if (bWantNormals) {
        kNormalA = kOffsetThen;
        Vector3Normalise(kNormalA);
        kNormalB = -kNormalA;
    }
    return true;
}

// Spheres that are not closing meet only when they overlap now; the point then lies on the
// slower sphere, facing the other, and both normals are written.
bool OverlapWhileNotClosing(const NiSphereVolume& kA, const NiVec3& kVelocityA, const NiSphereVolume& kB,
                            const NiVec3& kVelocityB, const SpherePair& kPair, float& fTime, NiVec3& kPoint,
                            NiVec3& kNormalA, NiVec3& kNormalB) {
    if (!(kPair.m_fSqrOffset <= kPair.m_fSqrRadius)) return false;
    fTime = 0.0f;
    if (kVelocityB.SqrLength() > kVelocityA.SqrLength()) {
        kNormalA = kPair.m_kOffset;
        Vector3Normalise(kNormalA);
        kPoint = kA.GetCenter() + kNormalA * kA.GetRadius();
        kNormalB = -kNormalA;
    } else {
        kNormalB = -kPair.m_kOffset;
        Vector3Normalise(kNormalB);
        kPoint = kB.GetCenter() + kNormalB * kB.GetRadius();
        kNormalA = -kNormalB;
    }
    return true;
}

}  // namespace

bool NiVolumePairContacts::SphereSphere(float fSpan, const NiSphereVolume& kA, const NiVec3& kVelocityA,
                                        const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                        NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    const SpherePair kPair(kA, kVelocityA, kB, kVelocityB);
    if (kPair.IsClosing()) {
        return TouchWhileClosing(fSpan, kA, kVelocityA, kB, kPair, fTime, kPoint, bWantNormals, kNormalA, kNormalB);
    }
    return OverlapWhileNotClosing(kA, kVelocityA, kB, kVelocityB, kPair, fTime, kPoint, kNormalA, kNormalB);
}

bool NiVolumePairContacts::BoxSphere(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA,
                                     const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                     NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return NiContactFromSearch::Find<NiBoxSphereSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                       bWantNormals, kNormalA, kNormalB);
}

bool NiVolumePairContacts::BoxCapsule(float fSpan, const NiBoxVolume& kA, const NiVec3& kVelocityA,
                                      const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                      NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return NiContactFromSearch::Find<NiBoxCapsuleSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                        bWantNormals, kNormalA, kNormalB);
}

bool NiVolumePairContacts::CapsuleSphere(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                                         const NiSphereVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                         NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return NiContactFromSearch::Find<NiCapsuleSphereSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                           bWantNormals, kNormalA, kNormalB);
}

bool NiVolumePairContacts::CapsuleCapsule(float fSpan, const NiCapsuleVolume& kA, const NiVec3& kVelocityA,
                                          const NiCapsuleVolume& kB, const NiVec3& kVelocityB, float& fTime,
                                          NiVec3& kPoint, bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB) {
    return NiContactFromSearch::Find<NiCapsuleCapsuleSearch>(fSpan, kA, kVelocityA, kB, kVelocityB, fTime, kPoint,
                                                            bWantNormals, kNormalA, kNormalB);
}

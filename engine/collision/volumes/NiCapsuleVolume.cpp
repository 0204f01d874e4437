/*
 * Keeps a capsule in two forms: centre, axis and extent as the source values, and the segment
 * derived from them. The radius is stored once, inside the shape, and serves both. Construction,
 * copying and world updates go through Set, while reading fills the fields directly, and both
 * paths end in ComputeSegment.
 */
#include "engine/collision/volumes/NiCapsuleVolume.h"

#include "engine/core/math/NiXform.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"

NiCapsuleVolume::NiCapsuleVolume() : NiCapsuleVolume(NiVec3::ZERO, NiVec3(1.0f, 0.0f, 0.0f), 1.0f, 1.0f) {}

NiCapsuleVolume::NiCapsuleVolume(const NiVec3& kCenter, const NiVec3& kAxis, float fExtent, float fRadius) {
    Set(kCenter, kAxis, fExtent, fRadius);
}

void NiCapsuleVolume::Set(const NiVec3& kCenter, const NiVec3& kAxis, float fExtent, float fRadius) {
    m_kCenter = kCenter;
    m_kAxis = kAxis;
    m_fExtent = fExtent;
    m_kCapsule.m_fRadius = fRadius;
    // Has to come last, as the segment is worked out from the four values stored above.
    ComputeSegment();
}

void NiCapsuleVolume::ComputeSegment() {
    // The radius comes off because the extent reaches the tip: centre 0, axis (1, 0, 0), extent 3
    // and radius 1 give h = 2, a segment from (-2, 0, 0) running (4, 0, 0). With extent equal to
    // radius the segment has no length and the capsule is a sphere.
    const float fHalfLength = m_fExtent - m_kCapsule.m_fRadius;
    m_kCapsule.m_kSegment.m_kOrigin = m_kCenter - m_kAxis * fHalfLength;
    m_kCapsule.m_kSegment.m_kDirection = m_kAxis * (2.0f * fHalfLength);
}

bool NiCapsuleVolume::ReadFromStream(NiObjectStream& kStream) {
    bool bRead = NiStreamLoad(kStream, m_kCenter);
    // The read stands left of && so that it runs even after an earlier one failed.
    bRead = NiStreamLoad(kStream, m_kAxis) && bRead;
    bRead = kStream.ReadValue(m_fExtent) && bRead;
    bRead = kStream.ReadValue(m_kCapsule.m_fRadius) && bRead;
    ComputeSegment();
    return bRead;
}

void NiCapsuleVolume::WriteToStream(NiObjectStream& kStream) const {
    WriteKind(kStream);
    NiStreamSave(kStream, m_kCenter);
    NiStreamSave(kStream, m_kAxis);
    kStream.WriteValue(m_fExtent);
    kStream.WriteValue(m_kCapsule.m_fRadius);
}

void NiCapsuleVolume::UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) {
    const auto* pkModel = AsKind<NiCapsuleVolume>(kModel);
    if (!pkModel) return;
    const float fScale = kTransform.m_fScale;
    Set(kTransform.Apply(pkModel->m_kCenter), kTransform.m_kRotate.MulVec(pkModel->m_kAxis),
        fScale * pkModel->m_fExtent, fScale * pkModel->GetRadius());
}

NiCollisionVolume* NiCapsuleVolume::CreateDefault() const {
    return new NiCapsuleVolume();
}

NiCollisionVolume* NiCapsuleVolume::Clone() const {
    return new NiCapsuleVolume(m_kCenter, m_kAxis, m_fExtent, GetRadius());
}

void NiCapsuleVolume::CopyFrom(const NiCollisionVolume& kOther) {
    if (const auto* pkOther = AsKind<NiCapsuleVolume>(kOther)) {
        Set(pkOther->m_kCenter, pkOther->m_kAxis, pkOther->m_fExtent, pkOther->GetRadius());
    }
}

bool NiCapsuleVolume::Equals(const NiCollisionVolume& kOther) const {
    const auto* pkOther = AsKind<NiCapsuleVolume>(kOther);
    return pkOther && m_kCapsule.Equals(pkOther->m_kCapsule);
}

void NiCapsuleVolume::Describe(const char* pcLabel, NiDescription& kLines) const {
    DescribeKind(pcLabel, "CAPSULE_BV", kLines);
}

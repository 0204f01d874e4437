/*
 * Keeps a half-space as a plane plus a point that rides along. SetPlane is where normals are made
 * unit, and the point constructor, Clone and CopyFrom use it. Reading and UpdateWorld store the
 * normal without normalising it.
 */
#include "engine/collision/volumes/NiHalfSpaceVolume.h"

#include "engine/core/math/NiXform.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"

NiHalfSpaceVolume::NiHalfSpaceVolume(const NiVec3& kPoint, const NiVec3& kNormal) : m_kPoint(kPoint) {
    // The dot product uses the normal as given, and SetPlane divides it by the same length: normal
    // (0, 2, 0) through (0, 3, 0) gives 6 / 2 = 3.
    SetPlane(kNormal, kNormal.Dot(kPoint));
}

void NiHalfSpaceVolume::SetPlane(const NiVec3& kNormal, float fConstant) {
    NiVec3 kUnit = kNormal;
    const float fLength = Vector3Normalise(kUnit);
    // The constant is divided too, because scaling only the normal would move the plane.
    m_kPlane = NiPlaneEq(kUnit, fLength > 0.0f ? fConstant / fLength : fConstant);
}

bool NiHalfSpaceVolume::ReadFromStream(NiObjectStream& kStream) {
    bool bRead = NiStreamLoad(kStream, m_kPlane.m_kNormal);
    bRead = kStream.ReadValue(m_kPlane.m_fConstant) && bRead;
    return NiStreamLoad(kStream, m_kPoint) && bRead;
}

void NiHalfSpaceVolume::WriteToStream(NiObjectStream& kStream) const {
    WriteKind(kStream);
    NiStreamSave(kStream, m_kPlane.m_kNormal);
    kStream.WriteValue(m_kPlane.m_fConstant);
    NiStreamSave(kStream, m_kPoint);
}

void NiHalfSpaceVolume::UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) {
    const auto* pkModel = AsKind<NiHalfSpaceVolume>(kModel);
    if (!pkModel) return;
    const NiVec3 kNormal = kTransform.m_kRotate.MulVec(pkModel->m_kPlane.m_kNormal);
    // The scaled constant is shifted by the translation along the turned normal: with no rotation,
    // normal (0, 1, 0), constant 2, scale 3 and translation (0, 5, 0) give 5 + 6 = 11.
    m_kPlane = NiPlaneEq(kNormal, kNormal.Dot(kTransform.m_kTranslate) +
                                      kTransform.m_fScale * pkModel->m_kPlane.m_fConstant);
}

NiCollisionVolume* NiHalfSpaceVolume::CreateDefault() const {
    return new NiHalfSpaceVolume();
}

NiCollisionVolume* NiHalfSpaceVolume::Clone() const {
    auto* pkClone = new NiHalfSpaceVolume();
    pkClone->SetPlane(m_kPlane.m_kNormal, m_kPlane.m_fConstant);
    // SetPlane leaves the point alone, so it is copied separately.
    pkClone->m_kPoint = m_kPoint;
    return pkClone;
}

void NiHalfSpaceVolume::CopyFrom(const NiCollisionVolume& kOther) {
    if (const auto* pkOther = AsKind<NiHalfSpaceVolume>(kOther)) {
        SetPlane(pkOther->m_kPlane.m_kNormal, pkOther->m_kPlane.m_fConstant);
    }
}

bool NiHalfSpaceVolume::Equals(const NiCollisionVolume& kOther) const {
    const auto* pkOther = AsKind<NiHalfSpaceVolume>(kOther);
    return pkOther && m_kPlane.m_kNormal.Equals(pkOther->m_kPlane.m_kNormal) &&
           m_kPlane.m_fConstant == pkOther->m_kPlane.m_fConstant;
}

void NiHalfSpaceVolume::Describe(const char* pcLabel, NiDescription& kLines) const {
    DescribeKind(pcLabel, "HALFSPACE_BV", kLines);
}

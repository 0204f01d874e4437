/*
 * Implements the volume operations for a sphere, whose whole state is one centre and radius.
 * Streaming, copying and comparing hand that bound over in one piece, and a volume of another kind
 * leaves it untouched.
 */
#include "engine/collision/volumes/NiSphereVolume.h"

#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"

bool NiSphereVolume::ReadFromStream(NiObjectStream& kStream) {
    return NiStreamLoad(kStream, m_kSphere);
}

void NiSphereVolume::WriteToStream(NiObjectStream& kStream) const {
    WriteKind(kStream);
    NiStreamSave(kStream, m_kSphere);
}

void NiSphereVolume::UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) {
    const auto* pkModel = AsKind<NiSphereVolume>(kModel);
    if (!pkModel) return;
    // The centre takes the full transform but the radius only the scale: radius 2 at scale 3
    // becomes 6 wherever the sphere moves.
    m_kSphere.Set(kTransform.Apply(pkModel->GetCenter()), kTransform.m_fScale * pkModel->GetRadius());
}

NiCollisionVolume* NiSphereVolume::CreateDefault() const {
    return new NiSphereVolume();
}

NiCollisionVolume* NiSphereVolume::Clone() const {
    // Centre and radius are the entire state, so the copy compares equal unless a value is NaN.
    return new NiSphereVolume(GetCenter(), GetRadius());
}

void NiSphereVolume::CopyFrom(const NiCollisionVolume& kOther) {
    if (const auto* pkOther = AsKind<NiSphereVolume>(kOther)) m_kSphere = pkOther->m_kSphere;
}

bool NiSphereVolume::Equals(const NiCollisionVolume& kOther) const {
    const auto* pkOther = AsKind<NiSphereVolume>(kOther);
    return pkOther && m_kSphere.Equals(pkOther->m_kSphere);
}

void NiSphereVolume::Describe(const char* pcLabel, NiDescription& kLines) const {
    DescribeKind(pcLabel, "SPHERE_BV", kLines);
    // The spaces that indent these two lines are part of the label text.
    kLines.Add(NiDescribeVec3("     center", GetCenter()));
    kLines.Add(NiDescribeFloat("     radius", GetRadius()));
}

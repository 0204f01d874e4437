/*
 * Supplies derived volumes with the transform from the emitter object's space to the system's and
 * lets their PickVolumePoint choose the point. EmitBatch stores the transform and raises a flag
 * around the base's emission, and PlaceNewParticle reads the stored one only while that flag is
 * up. The emitter object is a plain pointer that loading and cloning both settle in two steps,
 * first the fields and then the links between objects.
 */
#include "engine/particles/emitters/NiPSysVolumeEmitter.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiParticleSystem.h"

NI_IMPLEMENT_TYPE(NiPSysVolumeEmitter, NiPSysEmitter);

NiXform NiPSysVolumeEmitter::ComputeTransform() const {
    if (!m_pkEmitterObject || !m_pkSystem) return NiXform();
    // Object space goes to world space first, then through the inverse of the system's world
    // transform. With no rotation and unit scales, an object at x = 10 and a system at x = 4 put
    // the volume's origin at x = 6.
    return NiXform::Compose(m_pkSystem->GetWorldTransform().Invert(), m_pkEmitterObject->GetWorldTransform());
}

void NiPSysVolumeEmitter::EmitBatch(float fTime, std::uint16_t usCount, const float* pfAges) {
    m_kBatchTransform = ComputeTransform();
    m_bInBatch = true;
    NiPSysEmitter::EmitBatch(fTime, usCount, pfAges);
    // Once the flag is down, a later single placement computes a fresh transform instead of using
    // one left from this batch.
    m_bInBatch = false;
}

void NiPSysVolumeEmitter::PlaceNewParticle(NiVec3& rkPosition, NiParticleInfo& rkInfo) {
    if (m_bInBatch) {
        PickVolumePoint(m_kBatchTransform, rkPosition, rkInfo.m_kVelocity);
        return;
    }
    PickVolumePoint(ComputeTransform(), rkPosition, rkInfo.m_kVelocity);
}

void NiPSysVolumeEmitter::ReadFromStream(NiObjectStream& kStream) {
    NiPSysEmitter::ReadFromStream(kStream);
    // Reading the link moves the stream past it; the pointer stays null until ResolveLinks fetches
    // the object.
    kStream.ReadLinkId();
    m_pkEmitterObject = nullptr;
}

void NiPSysVolumeEmitter::ResolveLinks(NiObjectStream& kStream) {
    NiPSysEmitter::ResolveLinks(kStream);
    // Links are taken in sequence, so this must follow the base's own, matching the order in which
    // they were written.
    NiObject* pkLinked = kStream.NextLinkedObject();
    m_pkEmitterObject = NiDynamicCast<NiAVObject>(pkLinked);
    if (pkLinked && !m_pkEmitterObject) {
        kStream.ReportDamage("NIF file links a volume emitter to an object that is not a scene object.");
    }
}

void NiPSysVolumeEmitter::WriteToStream(NiObjectStream& kStream) {
    NiPSysEmitter::WriteToStream(kStream);
    kStream.WriteLink(m_pkEmitterObject);
}

bool NiPSysVolumeEmitter::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysEmitter::EqualsObject(pkOther)) return false;
    return (m_pkEmitterObject == nullptr) == (static_cast<const NiPSysVolumeEmitter*>(pkOther)->m_pkEmitterObject == nullptr);
}

void NiPSysVolumeEmitter::DescribeFields(NiDescription& kLines) const {
    NiPSysEmitter::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    if (m_pkEmitterObject) kLines.Add(NiDescribeString("Emitter Object", m_pkEmitterObject->GetName()));
}

void NiPSysVolumeEmitter::FillClone(NiPSysVolumeEmitter* pkClone, NiCloneContext& kContext) {
    NiPSysEmitter::FillClone(pkClone, kContext);
    // Provisional: the copy shares the source's object until FinishClone can look up a copy of it.
    pkClone->m_pkEmitterObject = m_pkEmitterObject;
}

void NiPSysVolumeEmitter::FinishClone(NiCloneContext& kContext) {
    NiPSysEmitter::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysVolumeEmitter*>(kContext.FindClone(this));
    if (!pkClone || pkClone == this || !m_pkEmitterObject) return;
    if (auto* pkObjectClone = NiDynamicCast<NiAVObject>(kContext.FindClone(m_pkEmitterObject))) {
        pkClone->m_pkEmitterObject = pkObjectClone;
    }
}

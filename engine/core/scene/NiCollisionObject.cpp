/*
 * Keeps the two-way link between a collision record and its scene object, and carries it through
 * loading, saving and comparing. The constructor and SetSceneObject store the back link first,
 * then make the scene object take the record if it does not hold it yet. Loading works in three
 * steps that must keep their order: the link id is read, then resolved to a pointer, and at the
 * end the pointer is dropped unless the scene object holds this very record.
 */
#include "engine/core/scene/NiCollisionObject.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiCollisionObject, NiObject);

NiCollisionObject::NiCollisionObject(NiAVObject* pkSceneObject) : m_pkSceneObject(pkSceneObject) {
    if (pkSceneObject && pkSceneObject->GetCollisionObject() != this) pkSceneObject->SetCollisionObject(this);
}

NiCollisionObject::~NiCollisionObject() = default;

void NiCollisionObject::SetSceneObject(NiAVObject* pkSceneObject) {
    m_pkSceneObject = pkSceneObject;
    // The back link is stored before the scene object is asked, so a call that comes from a scene
    // object already holding this record ends at this test.
    if (pkSceneObject && pkSceneObject->GetCollisionObject() != this) pkSceneObject->SetCollisionObject(this);
}

void NiCollisionObject::AdoptLegacyRecord(const NiCollisionLegacyRecord&) {}

void NiCollisionObject::UpgradeFromVersion(std::uint32_t, std::uint32_t) {}

void NiCollisionObject::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    // Takes the id out of the stream without using it here; the one NextLinkedObject call in
    // ResolveLinks is its counterpart.
    kStream.ReadLinkId();
}

void NiCollisionObject::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    // Only the back link: the scene object's own link makes it the holder.
    m_pkSceneObject = NiDynamicCast<NiAVObject>(kStream.NextLinkedObject());
}

void NiCollisionObject::CompleteLoad(NiObjectStream& kStream) {
    NiObject::CompleteLoad(kStream);
    // A file may name as owner an object that does not hold this record; that object
    // could go away while the record lives on, so the link is not kept.
    if (m_pkSceneObject && m_pkSceneObject->GetCollisionObject() != this) m_pkSceneObject = nullptr;
}

bool NiCollisionObject::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    if (m_pkSceneObject) m_pkSceneObject->RegisterForSave(kStream);
    return true;
}

void NiCollisionObject::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteLink(m_pkSceneObject);
}

bool NiCollisionObject::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkRecord = static_cast<const NiCollisionObject*>(pkOther);
    // Compares whether both records have a scene object, not which one: records of two equal
    // scenes point at different objects.
    return (m_pkSceneObject != nullptr) == (pkRecord->m_pkSceneObject != nullptr);
}

void NiCollisionObject::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    DescribeMoreFields(kLines);
}

void NiCollisionObject::DescribeMoreFields(NiDescription& kLines) const {
    NiObject::DescribeMoreFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribePointer("m_pkSceneObject", m_pkSceneObject));
}

void NiCollisionObject::FillClone(NiCollisionObject* pkClone, NiCloneContext& kContext) {
    // The back link is left out of the copy, since a scene object holds one record and the
    // original is already that one.
    NiObject::FillClone(pkClone, kContext);
}

/*
 * Supplies the base step of every object operation, which overrides run before their own work.
 * Loading reads the group index that some file versions carry, and copying runs in two walks that
 * share one NiCloneContext: MakeClone builds and records the copies, then FinishClone goes over
 * the sources.
 */
#include "engine/core/object/NiObject.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstring>

NI_IMPLEMENT_ROOT_TYPE(NiObject);

namespace {
// Files of these versions start every object with its block-allocation group index.
constexpr std::uint32_t kFirstGroupIndexVersion = 0x05000006;
constexpr std::uint32_t kLastGroupIndexVersion = 0x0A010071;
}  // namespace

NiObject* NiObject::MakeClone(NiCloneContext&) {
    // Nothing is recorded in the context here, as the object stands in for its own copy.
    return this;
}

void NiObject::ReadFromStream(NiObjectStream& kStream) {
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    // Outside this range nothing may be consumed, or every later field would be read from the
    // wrong place.
    if (uiVersion < kFirstGroupIndexVersion || uiVersion > kLastGroupIndexVersion) return;
    std::uint32_t uiGroup = 0;
    if (!kStream.ReadValue(uiGroup)) return;
    if (uiGroup >= kStream.GetGroupTableSize()) {
        kStream.ReportDamage("NIF file has a group index out of range.");
        return;
    }
    // The base SetGroup ignores the group; a class that wants it overrides that method.
    SetGroup(kStream.GetGroup(uiGroup));
}

void NiObject::ResolveLinks(NiObjectStream&) {}

bool NiObject::RegisterForSave(NiObjectStream& kStream) {
    return kStream.RegisterObject(this);
}

// The writer produces the newest layout only, which has no group index.
void NiObject::WriteToStream(NiObjectStream&) {}

bool NiObject::EqualsObject(const NiObject* pkOther) const {
    if (!pkOther) return false;
    // By name, not address: two type objects of the same class name count as one class.
    return std::strcmp(GetTypeObject()->GetName(), pkOther->GetTypeObject()->GetName()) == 0;
}

void NiObject::DescribeFields(NiDescription& kLines) const {
    // The static type object is named, not the virtual one, so each class level prints its own
    // header.
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribePointer("this", this));
    kLines.Add(NiDescribeUInt("m_uiRefCount", GetReferenceCount()));
}

void NiObject::DescribeMoreFields(NiDescription&) const {}

void NiObject::FinishClone(NiCloneContext& kContext) {
    kContext.MarkProcessed(this);
}

void NiObject::CompleteLoad(NiObjectStream&) {}

std::uint32_t NiObject::GetGroupBlockSize() const {
    return 0;
}

NiStreamGroup* NiObject::GetGroup() const {
    return nullptr;
}

void NiObject::SetGroup(NiStreamGroup*) {}

NiObject* NiObject::Duplicate() {
    NiCloneContext kContext;
    NiObject* pkClone = MakeClone(kContext);
    // Called on the source, not the copy, and only after MakeClone has returned, so the copies
    // recorded by then can be found.
    FinishClone(kContext);
    return pkClone;
}

NiObject* NiObject::CloneIfNew(NiCloneContext& kContext) {
    if (NiObject* pkClone = kContext.FindClone(this)) return pkClone;
    return MakeClone(kContext);
}

void NiObject::FillClone(NiObject* pkClone, NiCloneContext& kContext) {
    // Recording comes before derived classes copy their members, so a link leading back here finds
    // this copy through CloneIfNew.
    kContext.RecordClone(this, pkClone);
}

/*
 * Keeps a set of controller sequences for one target object and drives them from a single time
 * update. Attaching gives a sequence its owner, binds it to the target, stores it in a slot and
 * maps its name to that slot; detaching reverses this and clears the sync links that point to it.
 * The slot array and the name map have to change together, because the map stores slot numbers.
 * Loading and cloning both work in stages: sequences are first adopted without binding, and a
 * later stage binds them once the objects they refer to are in place.
 */
#include "engine/animation/sequences/NiControllerManager.h"

#include "engine/animation/library/NiStreamLinks.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "engine/core/stream/NiObjectStream.h"

#include <optional>
#include <utility>

NI_IMPLEMENT_TYPE(NiControllerManager, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiControllerManager);

namespace {

// From this version the object palette is stored.
constexpr std::uint32_t kPaletteVersion = 0x0A010068;  // 10.1.0.104

using NameMap = NiTStringPointerMap<std::uint32_t>;

// The name mapped to the slot; nullopt when none is (a mapped name may be null).
std::optional<const char*> FindNameOfSlot(const NameMap& kMap, std::uint32_t uiSlot) {
    // The map is keyed by name, so the way back from a slot is a walk over all entries that stops
    // at the first match.
    for (auto kPos = kMap.FirstPosition(); kPos;) {
        const char* pcName = nullptr;
        std::uint32_t uiMapped = 0;
        kMap.NextEntry(kPos, pcName, uiMapped);
        if (uiMapped == uiSlot) return pcName;
    }
    return std::nullopt;
}

// Every name maps to the same slot in both.
bool SameNameMaps(const NameMap& kOne, const NameMap& kOther) {
    // With equal counts a walk in one direction is enough. Names are unique within a map, so when
    // each name of the first is found in the other, the other has no room for an extra one. The
    // order of the entries plays no part.
    if (kOne.GetCount() != kOther.GetCount()) return false;
    for (auto kPos = kOne.FirstPosition(); kPos;) {
        const char* pcName = nullptr;
        std::uint32_t uiSlot = 0;
        kOne.NextEntry(kPos, pcName, uiSlot);
        std::uint32_t uiTheirs = 0;
        if (!kOther.GetAt(pcName, uiTheirs) || uiTheirs != uiSlot) return false;
    }
    return true;
}

// The slots up to the last sequence: empty slots behind it do not count.
std::uint32_t UsedSlotCount(const NiTArray<NiPointer<NiControllerSequence>>& kSlots) {
    // For the slots A, empty, B, empty the size starts at 4 and drops to 3; the gap before B still
    // counts. The test for zero comes first because the size is unsigned and 0 - 1 would wrap to a
    // huge index.
    std::uint32_t uiSize = kSlots.GetSize();
    while (uiSize > 0 && !kSlots.ElementAt(uiSize - 1)) --uiSize;
    return uiSize;
}

// What a sequence leaving its manager gives up: its bindings, its owner and its sync source.
void ReleaseFromManager(NiControllerSequence& kSequence) {
    kSequence.ReleaseBindings();
    // AttachSequence turns away a sequence that has an owner, so clearing it is what allows the
    // sequence to be attached again, here or to another manager.
    kSequence.SetOwner(nullptr);
    kSequence.ClearTimeSyncSequence();
}

}  // namespace

NiControllerManager::NiControllerManager() : m_kSequences(0, 1), m_kSequenceIndexByName(NAME_MAP_BUCKETS, true) {}

// Builds on the empty constructor, which the stream's creator uses, and then adds the target and
// the palette.
NiControllerManager::NiControllerManager(NiObjectNET* pkTarget, bool bCumulative) : NiControllerManager() {
    m_bCumulative = bCumulative;
    // Names the base class on purpose: this class overrides AttachTo with an empty body, so a
    // plain call would attach nothing.
    NiTimeController::AttachTo(pkTarget);
    // Comes after the attachment because GetTargetObject reads the target that the line above
    // sets.
    m_spObjectPalette = new NiDefaultAVObjectPalette(GetTargetObject());
}

// A sequence that someone else still holds outlives the manager, so its owner and bindings are
// cleared here.
NiControllerManager::~NiControllerManager() {
    DetachAllSequences();
}

// Gives null when the target is not a NiAVObject as well as when the cast finds nothing, and
// HasValidTarget reports both as false.
NiAVObject* NiControllerManager::GetTargetObject() const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(GetTarget()));
}

NiAVObjectPalette* NiControllerManager::GetObjectPalette() const {
    return m_spObjectPalette;
}

// Replaces the held reference only. Sequences that are already bound are not bound again against
// the new palette.
void NiControllerManager::SetObjectPalette(NiDefaultAVObjectPalette* pkPalette) {
    m_spObjectPalette = pkPalette;
}

bool NiControllerManager::HasValidTarget() const {
    return GetTargetObject() != nullptr;
}

// --- Sequences -------------------------------------------------------------------------------

std::uint32_t NiControllerManager::FindSlot(const NiControllerSequence* pkSequence) const {
    // Null has to be refused before the search, because an empty slot holds null too. With slots A
    // and empty, a search for null would otherwise return slot 1.
    if (!pkSequence) return INVALID_SLOT;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (m_kSequences.ElementAt(i) == pkSequence) return i;
    }
    return INVALID_SLOT;
}

bool NiControllerManager::HoldsSequence(const NiControllerSequence* pkSequence) const {
    return FindSlot(pkSequence) != INVALID_SLOT;
}

NiControllerSequence* NiControllerManager::GetSequenceAt(std::uint32_t uiSlot) const {
    // INVALID_SLOT is the largest 32-bit value and fails this test like any other index past the
    // end, so a failed lookup can be passed in and gives null.
    return uiSlot < m_kSequences.GetSize() ? m_kSequences.ElementAt(uiSlot).Get() : nullptr;
}

std::uint32_t NiControllerManager::GetSlotOfName(const char* pcName) const {
    std::uint32_t uiSlot = INVALID_SLOT;
    return m_kSequenceIndexByName.GetAt(pcName, uiSlot) ? uiSlot : INVALID_SLOT;
}

NiControllerSequence* NiControllerManager::GetSequenceByName(const char* pcName) const {
    const std::uint32_t uiSlot = GetSlotOfName(pcName);
    return uiSlot == INVALID_SLOT ? nullptr : GetSequenceAt(uiSlot);
}

void NiControllerManager::AdoptSequence(NiControllerSequence* pkSequence) {
    AdoptSequence(NiPointer<NiControllerSequence>(pkSequence));
}

void NiControllerManager::TakeOwnership(NiControllerSequence& kSequence) {
    kSequence.SetOwner(this);
    // An accumulation root name the sequence already carries is kept. AttachSequence reaches this
    // method twice, directly and through AdoptSequence, and the second pass sets the same owner
    // and finds the name filled in.
    if (!kSequence.GetAccumRootName() && GetTarget()) kSequence.SetAccumRootName(GetTarget()->GetName());
}

void NiControllerManager::AdoptSequence(NiPointer<NiControllerSequence>&& spSequence) {
    // The plain pointer is taken before the reference moves into the slot array, since the name is
    // still needed afterwards. The sequence must not be null.
    NiControllerSequence* pkSequence = spSequence;
    TakeOwnership(*pkSequence);
    const std::uint32_t uiSlot = m_kSequences.AddFirstEmpty(std::move(spSequence));
    // A name already in the map is pointed at the new slot. With "Walk" in slot 0 and another
    // "Walk" going to slot 1, the name now gives 1; the first keeps its slot and still updates.
    m_kSequenceIndexByName.SetAt(pkSequence->GetName(), uiSlot);
}

bool NiControllerManager::AttachSequence(NiControllerSequence* pkSequence, const char* pcName, bool bBind) {
    // This also refuses a sequence this manager already owns, which keeps one sequence from
    // filling two slots.
    if (!pkSequence || pkSequence->GetOwner()) return false;
    NiPointer<NiControllerSequence> spHeld = pkSequence;
    // Binding looks names up through this manager's palette, so the owner is set first.
    TakeOwnership(*pkSequence);
    if (bBind && !pkSequence->BindToTargets(GetTargetObject())) {
        // No slot or name has been given out yet, so clearing the owner is enough to leave the
        // sequence detached and open to another attempt.
        pkSequence->SetOwner(nullptr);
        return false;
    }
    // Has to come before the adoption, which reads the sequence's name to make the map entry.
    if (pcName) pkSequence->SetName(pcName);
    AdoptSequence(std::move(spHeld));
    return true;
}

// Expects the caller to have dealt with the name map already. The slot is emptied and the others
// keep their numbers, so the remaining map entries stay right.
NiPointer<NiControllerSequence> NiControllerManager::DetachSlot(std::uint32_t uiSlot) {
    NiPointer<NiControllerSequence> spSequence = m_kSequences.RemoveAt(uiSlot);
    if (!spSequence) return nullptr;
    ReleaseFromManager(*spSequence);
    // The detached sequence is out of the array by now, so this visits just the others and cuts
    // their sync link to it.
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkOther = m_kSequences.ElementAt(i);
        if (pkOther && pkOther->GetTimeSyncSequence() == spSequence) pkOther->ClearTimeSyncSequence();
    }
    return spSequence;
}

// With "Walk" in slots 0 and 1 and the name mapped to 1, detaching the first finds no name for
// slot 0 and leaves the entry alone. Detaching the second removes the entry, and a first one still
// attached can then no longer be found by name.
NiPointer<NiControllerSequence> NiControllerManager::DetachSequence(NiControllerSequence* pkSequence) {
    const std::uint32_t uiSlot = FindSlot(pkSequence);
    if (uiSlot == INVALID_SLOT) return nullptr;
    // Only an entry that maps to this slot goes: another sequence of the same name may own
    // the name.
    if (const std::optional<const char*> kName = FindNameOfSlot(m_kSequenceIndexByName, uiSlot)) {
        m_kSequenceIndexByName.RemoveAt(*kName);
    }
    return DetachSlot(uiSlot);
}

NiPointer<NiControllerSequence> NiControllerManager::DetachSequenceByName(const char* pcName) {
    const std::uint32_t uiSlot = GetSlotOfName(pcName);
    if (uiSlot == INVALID_SLOT) return nullptr;
    m_kSequenceIndexByName.RemoveAt(pcName);
    return DetachSlot(uiSlot);
}

void NiControllerManager::DetachAllSequences() {
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        // Each sequence gives up its own sync source here, so the search for dependants that
        // DetachSlot makes is not needed.
        if (NiControllerSequence* pkSequence = m_kSequences.ElementAt(i)) ReleaseFromManager(*pkSequence);
    }
    m_kSequences.RemoveAll();
    m_kSequenceIndexByName.RemoveAll();
}

void NiControllerManager::AdvanceTo(float fTime) {
    if (!GetActive()) return;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (NiControllerSequence* pkSequence = m_kSequences.ElementAt(i)) pkSequence->Update(fTime, true);
    }
}

// --- Stream ----------------------------------------------------------------------------------

void NiControllerManager::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    kStream.ReadBool(m_bCumulative);
    // Only the link ids are read at this point. ResolveLinks takes them up later in the same
    // order, after those of the base class.
    kStream.ReadLinkIdArray();
    if (kStream.GetFileVersion() >= kPaletteVersion) {
        // A link to another class leaves the palette null, the same state as in an older file, for
        // which CompleteLoad makes a new one.
        m_spObjectPalette = NiCheckedLink<NiDefaultAVObjectPalette>(
            kStream, kStream.ReadLinkedReference(), "NIF file links a controller manager to a palette of another class.");
    }
}

void NiControllerManager::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    const std::uint32_t uiCount = kStream.NextLinkCount();
    if (m_kSequences.GetCapacity() < uiCount) m_kSequences.SetCapacity(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
        if (!spLinked) continue;
        NiPointer<NiControllerSequence> spSequence = NiDynamicCast<NiControllerSequence>(std::move(spLinked));
        if (!spSequence) {
            kStream.ReportDamage("NIF file links a controller manager to a sequence of another class.");
            return;
        }
        // The sequence may have resolved its own link to this manager already.
        if (HoldsSequence(spSequence)) continue;
        // A sequence owned by another manager stays with that one. One without an owner, or with
        // this manager as owner but no slot yet, goes on to be adopted.
        if (spSequence->GetOwner() && spSequence->GetOwner() != this) continue;
        AdoptSequence(std::move(spSequence));
    }
}

void NiControllerManager::CompleteLoad(NiObjectStream& kStream) {
    NiTimeController::CompleteLoad(kStream);
    // Files before 10.1.0.104 carry no palette: binding needs one over the target.
    if (!m_spObjectPalette) m_spObjectPalette = new NiDefaultAVObjectPalette(GetTargetObject());
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkSequence = m_kSequences.ElementAt(i);
        if (!pkSequence) continue;
        // Runs before the binding, so that the sequence is bound in its completed form. The result
        // of the binding is not tested: unlike in AttachSequence, a sequence that fails to bind
        // stays attached.
        pkSequence->CompleteOldLayout();
        pkSequence->BindToTargets(GetTargetObject());
    }
}

bool NiControllerManager::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (NiControllerSequence* pkSequence = m_kSequences.ElementAt(i)) pkSequence->RegisterForSave(kStream);
    }
    if (m_spObjectPalette) m_spObjectPalette->RegisterForSave(kStream);
    return true;
}

void NiControllerManager::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    kStream.WriteBool(m_bCumulative);
    // Has to match the number of links the loop writes, so empty slots are left out of both. Slots
    // A, empty, C give the count 2 and two links; after loading, C sits in slot 1 instead of 2.
    kStream.WriteValue(m_kSequences.GetNonEmptyCount());
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (NiControllerSequence* pkSequence = m_kSequences.ElementAt(i)) kStream.WriteLink(pkSequence);
    }
    kStream.WriteLink(m_spObjectPalette);
}

bool NiControllerManager::EqualsObject(const NiObject* pkOther) const {
    // The cast below relies on the base comparison having turned down objects of another class.
    if (!NiTimeController::EqualsObject(pkOther)) return false;
    const auto* pkManager = static_cast<const NiControllerManager*>(pkOther);
    if (m_bCumulative != pkManager->m_bCumulative) return false;
    // Trailing empty slots are ignored, but gaps between sequences must match. The common size
    // also keeps the loop below within both arrays.
    const std::uint32_t uiSize = UsedSlotCount(m_kSequences);
    if (uiSize != UsedSlotCount(pkManager->m_kSequences)) return false;
    if (!SameNameMaps(m_kSequenceIndexByName, pkManager->m_kSequenceIndexByName)) return false;
    for (std::uint32_t i = 0; i < uiSize; ++i) {
        if (!NiEqualLinks(m_kSequences.ElementAt(i), pkManager->m_kSequences.ElementAt(i))) return false;
    }
    return true;
}

void NiControllerManager::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeBool("m_bCumulative", m_bCumulative));
    kLines.Add(NiDescribeUInt("m_kSequenceArray count", m_kSequences.GetNonEmptyCount()));
    kLines.Add(NiDescribePointer("m_spObjectPalette", m_spObjectPalette.Get()));
}

// --- Cloning ---------------------------------------------------------------------------------

void NiControllerManager::FillClone(NiControllerManager* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    pkClone->m_bCumulative = m_bCumulative;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkSequence = m_kSequences.ElementAt(i);
        if (!pkSequence) continue;
        auto* pkCopy = static_cast<NiControllerSequence*>(pkSequence->CloneIfNew(kContext));
        // A copy that already has an owner is not adopted a second time. The others fill the
        // clone's slots without gaps and are not bound yet; FinishClone does that.
        if (!pkCopy->GetOwner()) pkClone->AdoptSequence(pkCopy);
    }
    if (m_spObjectPalette) {
        pkClone->m_spObjectPalette = static_cast<NiDefaultAVObjectPalette*>(m_spObjectPalette->CloneIfNew(kContext));
    }
}

void NiControllerManager::FinishClone(NiCloneContext& kContext) {
    NiTimeController::FinishClone(kContext);
    NiAVObject* pkTarget = GetTargetObject();
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkSequence = m_kSequences.ElementAt(i);
        if (!pkSequence) continue;
        // The context tells which objects are finished, so a sequence reached earlier by another
        // path is not finished twice. It is bound in either case, to the target of the object this
        // runs on.
        if (!kContext.IsProcessed(pkSequence)) pkSequence->FinishClone(kContext);
        pkSequence->BindToTargets(pkTarget);
    }
    if (m_spObjectPalette && !kContext.IsProcessed(m_spObjectPalette)) m_spObjectPalette->FinishClone(kContext);
}

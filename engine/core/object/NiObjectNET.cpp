/*
 * Gives an engine object a name, a set of extra data and a chain of controllers, and carries all
 * three through loading, saving, comparing, describing and copying. Extra data sit in a growing
 * array sorted by name, which LowerBound searches and AddExtraData keeps in order. Controllers
 * form a linked chain of which the object holds the head. Loading takes three steps:
 * ReadFromStream reads the link ids, ResolveLinks turns them into objects in that same order, and
 * CompleteLoad unrolls the extra data chain of older files and trims what was loaded.
 */
#include "engine/core/object/NiObjectNET.h"

#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/extradata/NiVertWeightsExtraData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

NI_IMPLEMENT_TYPE(NiObjectNET, NiObject);

namespace {

// Byte order, with no name before every name.
int CompareNames(const char* pcA, const char* pcB) {
    // Two missing names are equal, and a missing name sorts before an empty one: null against ""
    // gives -1.
    if (!pcA || !pcB) return (pcA ? 1 : 0) - (pcB ? 1 : 0);
    return std::strcmp(pcA, pcB);
}

// "ED" and the count, cut to this many characters.
constexpr std::size_t kSuffixLength = 5;

// The part of the class name before "ExtraData" and the suffix; null when the class has
// no name.
char* MakeExtraDataName(const char* pcClassName, std::uint32_t uiCount) {
    if (!pcClassName || !*pcClassName) return nullptr;
    const char* pcMark = std::strstr(pcClassName, "ExtraData");
    // A class name without "ExtraData" in it gives no prefix, so the result is the suffix alone.
    // "NiStringExtraData" with a count of 2 gives "NiStringED002".
    const std::size_t uiPrefix = pcMark ? static_cast<std::size_t>(pcMark - pcClassName) : 0;
    char acSuffix[16];
    std::snprintf(acSuffix, sizeof(acSuffix), "ED%03u", uiCount);
    acSuffix[kSuffixLength] = '\0';
    const std::size_t uiSuffix = std::strlen(acSuffix);
    char* pcName = new char[uiPrefix + uiSuffix + 1];
    std::memcpy(pcName, pcClassName, uiPrefix);
    std::memcpy(pcName + uiPrefix, acSuffix, uiSuffix + 1);
    return pcName;
}

}  // namespace

NiObjectNET::NiObjectNET() = default;

NiObjectNET::~NiObjectNET() {
    // Extra data go first, while the name and the controllers are still in place.
    RemoveAllExtraData();
    // A controller that someone else still holds (a sequence, say) must not keep pointing
    // at this object once it is gone.
    for (NiTimeController* pkWalk = m_spControllers; pkWalk; pkWalk = pkWalk->GetNextController()) {
        // A controller that aims at some other object keeps its target.
        if (pkWalk->GetTarget() == this) pkWalk->SetTarget(nullptr);
    }
    m_spControllers.Release();
}

// --- Extra data ----------------------------------------------------------------------------

std::uint32_t NiObjectNET::LowerBound(const char* pcName, bool& rbFound) const {
    std::uint32_t uiLow = 0;
    std::uint32_t uiHigh = m_uiExtraCount;
    while (uiLow < uiHigh) {
        // Written as an offset from the low end so the sum cannot overflow.
        const std::uint32_t uiMid = uiLow + (uiHigh - uiLow) / 2;
        if (CompareNames(m_pspExtra[uiMid]->GetName(), pcName) < 0) {
            uiLow = uiMid + 1;
        } else {
            uiHigh = uiMid;
        }
    }
    // uiLow is now the first entry not below the name, or the count when there is none. Looking
    // for "B" among "A" and "C" gives 1 and not found, which is where "B" would be inserted.
    rbFound = uiLow < m_uiExtraCount && CompareNames(m_pspExtra[uiLow]->GetName(), pcName) == 0;
    return uiLow;
}

NiExtraData* NiObjectNET::FindExtraData(const char* pcName) const {
    // A null name finds nothing, even when an unnamed entry is in the array.
    if (!pcName) return nullptr;
    bool bFound = false;
    const std::uint32_t uiIndex = LowerBound(pcName, bFound);
    return bFound ? m_pspExtra[uiIndex].Get() : nullptr;
}

bool NiObjectNET::AddExtraData(NiExtraData* pkExtra) {
    // Held from here: a refused extra data that nobody else holds goes when this does.
    return AddExtraData(NiPointer<NiExtraData>(pkExtra));
}

bool NiObjectNET::AddExtraData(NiPointer<NiExtraData>&& spExtra) {
    NiExtraData* pkExtra = spExtra;
    if (!pkExtra) return false;
    bool bFound = false;
    const std::uint32_t uiIndex = LowerBound(pkExtra->GetName(), bFound);
    // Names are unique here, and a missing name counts as one, so at most one unnamed entry fits.
    // The reference is not moved before this point, so after a refusal the caller still holds it.
    if (bFound) return false;
    if (m_uiExtraCount == m_uiExtraCapacity) {
        // Above this bound, doubling and adding one would pass 32 bits. Growth from empty runs 1,
        // 3, 7, 15.
        if (m_uiExtraCapacity > (std::numeric_limits<std::uint32_t>::max() - 1) / 2) return false;
        SetExtraDataCapacity(m_uiExtraCapacity * 2 + 1);
    }
    // Shifts from the end downwards so that no entry is overwritten before it has moved. Adding
    // "B" to "A" and "C" moves "C" from slot 1 to slot 2 and leaves slot 1 free.
    for (std::uint32_t i = m_uiExtraCount; i > uiIndex; --i) m_pspExtra[i] = std::move(m_pspExtra[i - 1]);
    m_pspExtra[uiIndex] = std::move(spExtra);
    ++m_uiExtraCount;
    return true;
}

bool NiObjectNET::AddExtraDataWithName(const char* pcName, NiExtraData* pkExtra) {
    if (!pcName || !pkExtra) return false;
    if (pkExtra->GetName()) {
        // The name lives in the extra data, which other objects may hold too; renaming it would
        // upset the order of their sorted arrays. A different name is therefore refused.
        if (std::strcmp(pkExtra->GetName(), pcName) != 0) return false;
    } else {
        pkExtra->SetName(pcName);
    }
    return AddExtraData(pkExtra);
}

bool NiObjectNET::AddExtraDataAutoNamed(NiExtraData* pkExtra) {
    return AddExtraDataAutoNamed(NiPointer<NiExtraData>(pkExtra));
}

bool NiObjectNET::AddExtraDataAutoNamed(NiPointer<NiExtraData>&& spExtra) {
    NiExtraData* pkExtra = spExtra;
    if (!pkExtra) return false;
    if (!pkExtra->GetName()) {
        // The number comes from the current count, so the name must be made before the insertion
        // raises it. A class without a name gives null here.
        char* pcName = MakeExtraDataName(pkExtra->GetTypeObject()->GetName(), m_uiExtraCount);
        pkExtra->SetName(pcName);
        delete[] pcName;
    }
    return AddExtraData(std::move(spExtra));
}

bool NiObjectNET::SetExtraDataCapacity(std::uint32_t uiCapacity) {
    // Entries in use are never cut off, and zero is refused; RemoveAllExtraData is the way to give
    // up the array.
    if (uiCapacity == 0 || uiCapacity < m_uiExtraCount) return false;
    if (uiCapacity == m_uiExtraCapacity) return true;
    auto* pspExtra = new NiPointer<NiExtraData>[uiCapacity];
    // Moving hands the references over, so the old array can be deleted without letting go of any
    // extra data.
    for (std::uint32_t i = 0; i < m_uiExtraCount; ++i) pspExtra[i] = std::move(m_pspExtra[i]);
    delete[] m_pspExtra;
    m_pspExtra = pspExtra;
    m_uiExtraCapacity = uiCapacity;
    return true;
}

bool NiObjectNET::RemoveExtraData(const char* pcName) {
    if (!pcName) return false;
    bool bFound = false;
    const std::uint32_t uiIndex = LowerBound(pcName, bFound);
    return bFound && RemoveExtraDataAt(uiIndex);
}

bool NiObjectNET::RemoveExtraDataAt(std::uint32_t uiIndex) {
    if (uiIndex >= m_uiExtraCount) return false;
    // Let go only once the array is whole again: the destructor of the last holder's
    // extra data may reach back into this object.
    NiPointer<NiExtraData> spRemoved = std::move(m_pspExtra[uiIndex]);
    for (std::uint32_t i = uiIndex + 1; i < m_uiExtraCount; ++i) m_pspExtra[i - 1] = std::move(m_pspExtra[i]);
    --m_uiExtraCount;
    // Keeps the rule that slots from the count onwards hold nothing.
    m_pspExtra[m_uiExtraCount].Release();
    return true;
}

void NiObjectNET::RemoveAllExtraData() {
    while (m_uiExtraCount > 0) {
        // The count drops before the release, so a destructor that reaches back into this object
        // no longer sees the entry being let go.
        --m_uiExtraCount;
        m_pspExtra[m_uiExtraCount].Release();
    }
    delete[] m_pspExtra;
    m_pspExtra = nullptr;
    m_uiExtraCapacity = 0;
}

NiExtraData* NiObjectNET::GetExtraDataAt(std::uint32_t uiIndex) const {
    return uiIndex < m_uiExtraCount ? m_pspExtra[uiIndex].Get() : nullptr;
}

// --- Controllers ---------------------------------------------------------------------------

void NiObjectNET::AddController(NiTimeController* pkController) {
    // A controller already in the chain would close it into a ring.
    if (!pkController || HasController(pkController)) return;
    // The old head is hung behind the new controller before the member changes, because
    // m_spControllers is the object's one way into the chain. The newest controller thus comes
    // first.
    pkController->SetNextController(m_spControllers);
    m_spControllers = pkController;
}

void NiObjectNET::RemoveController(NiTimeController* pkController) {
    if (!pkController || !m_spControllers) return;
    NiTimeController* pkPrevious = nullptr;
    NiTimeController* pkWalk = m_spControllers;
    while (pkWalk && pkWalk != pkController) {
        pkPrevious = pkWalk;
        pkWalk = pkWalk->GetNextController();
    }
    if (!pkWalk) return;
    // Unlinking may drop the last other reference, so this one keeps the controller alive until
    // its own link has been cleared.
    NiPointer<NiTimeController> spRemoved = pkController;
    if (pkPrevious) {
        // The neighbour takes over the rest of the chain while the removed controller still points
        // at it.
        pkPrevious->SetNextController(pkController->GetNextController());
    } else {
        m_spControllers = pkController->GetNextController();
    }
    // Without this the removed controller would still lead into the chain it has left.
    pkController->SetNextController(nullptr);
}

bool NiObjectNET::HasController(const NiTimeController* pkController) const {
    for (const NiTimeController* pkWalk = m_spControllers; pkWalk; pkWalk = pkWalk->GetNextController()) {
        if (pkWalk == pkController) return true;
    }
    return false;
}

NiTimeController* NiObjectNET::FindControllerOfType(const NiTypeObject& kType) const {
    for (NiTimeController* pkWalk = m_spControllers; pkWalk; pkWalk = pkWalk->GetNextController()) {
        // The first match in chain order wins, and classes derived from the wanted one count.
        if (pkWalk->DerivesFrom(kType)) return pkWalk;
    }
    return nullptr;
}

void NiObjectNET::SetControllers(NiTimeController* pkController) {
    // Replaces the whole chain: the controller becomes the head together with whatever already
    // hangs behind it.
    m_spControllers = pkController;
}

void NiObjectNET::SetControllers(NiPointer<NiTimeController>&& spController) {
    m_spControllers = std::move(spController);
}

void NiObjectNET::ReleaseControllers() {
    m_spControllers.Release();
}

// --- Stream --------------------------------------------------------------------------------

void NiObjectNET::ReadFromStream(NiObjectStream& kStream) {
    // The base part must come first, since the group index of some versions lies ahead of the
    // name.
    NiObject::ReadFromStream(kStream);
    kStream.ReadString(m_kName);
    // Newer files store a counted list of links, older ones a single link to the head of a chain.
    // ResolveLinks must branch on the same version, or it would take the links out of step.
    if (kStream.GetFileVersion() >= EXTRA_DATA_LIST_VERSION) {
        kStream.ReadLinkIdArray();
    } else {
        kStream.ReadLinkId();
    }
    // The controller link follows the extra data in both layouts.
    kStream.ReadLinkId();
}

void NiObjectNET::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    if (kStream.GetFileVersion() >= EXTRA_DATA_LIST_VERSION) {
        // The count was checked against the file when it was read.
        const std::uint32_t uiCount = kStream.NextLinkCount();
        // Reserving the full count up front saves repeated growth while the entries are added; a
        // count of zero never gets here.
        if (uiCount > m_uiExtraCount) SetExtraDataCapacity(uiCount);
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            // A link to an object of another kind is left out.
            AddExtraDataAutoNamed(NiDynamicCast<NiExtraData>(kStream.NextLinkedReference()));
        }
    } else if (NiPointer<NiExtraData> spFirst = NiDynamicCast<NiExtraData>(kStream.NextLinkedReference())) {
        // The head of an old chain waits, unnamed and alone, in the array until the chain
        // is complete.
        RemoveAllExtraData();
        // Added without a generated name, which CompleteLoad gives it once the chain is unrolled.
        AddExtraData(std::move(spFirst));
    }
    // Taken even when the file holds no controller, because the stream hands out links in the
    // order they were read. An object of another kind leaves the chain empty.
    SetControllers(NiDynamicCast<NiTimeController>(kStream.NextLinkedReference()));
}

void NiObjectNET::CompleteLoad(NiObjectStream& kStream) {
    NiObject::CompleteLoad(kStream);
    if (kStream.GetFileVersion() < EXTRA_DATA_LIST_VERSION && m_uiExtraCount > 0) {
        // Holds the head across RemoveAllExtraData, which gives up the array's reference to it.
        NiPointer<NiExtraData> spFirst = m_pspExtra[0];
        RemoveAllExtraData();
        // Each element gives up its link as it is visited, so a chain that a damaged file
        // closed into a ring still ends.
        for (NiExtraData* pkExtra = spFirst; pkExtra;) {
            // Fetched before the add, since an extra data that is refused there may be destroyed.
            NiExtraData* pkNext = pkExtra->TakeLoadChainNext();
            AddExtraDataAutoNamed(pkExtra);
            pkExtra = pkNext;
        }
    }
    std::uint32_t uiLength = 1;
    for (NiTimeController* pkWalk = m_spControllers; pkWalk; pkWalk = pkWalk->GetNextController(), ++uiLength) {
        // Cuts the chain at the permitted length, which also ends a ring. With a limit of 3, A to
        // B to C and back to A is cut behind C, and the walk stops there.
        if (uiLength == NiTimeController::MAX_LOADED_CHAIN) pkWalk->SetNextController(nullptr);
    }
    // Runs from the end because each removal shifts the later entries down; going forwards would
    // skip the one after a removed entry. The type test is exact, so derived classes stay.
    for (std::uint32_t i = m_uiExtraCount; i > 0; --i) {
        if (m_pspExtra[i - 1]->HasExactType(NiVertWeightsExtraData::ms_kTypeObject)) RemoveExtraDataAt(i - 1);
    }
}

bool NiObjectNET::RegisterForSave(NiObjectStream& kStream) {
    // False means the object was visited already, which also ends the walk when links lead back
    // here.
    if (!NiObject::RegisterForSave(kStream)) return false;
    for (std::uint32_t i = 0; i < m_uiExtraCount; ++i) {
        // The same ShouldSave test decides in WriteToStream which links are written, so both
        // places must agree.
        if (m_pspExtra[i]->ShouldSave()) m_pspExtra[i]->RegisterForSave(kStream);
    }
    if (m_spControllers) m_spControllers->RegisterForSave(kStream);
    return true;
}

void NiObjectNET::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteCString(m_kName.GetText());
    // The count precedes the links, so it must cover exactly the entries that the loop below
    // writes.
    const auto uiSaved = static_cast<std::uint32_t>(
        std::count_if(m_pspExtra, m_pspExtra + m_uiExtraCount, [](const auto& spExtra) { return spExtra->ShouldSave(); }));
    kStream.WriteValue(uiSaved);
    for (std::uint32_t i = 0; i < m_uiExtraCount; ++i) {
        if (m_pspExtra[i]->ShouldSave()) kStream.WriteLink(m_pspExtra[i]);
    }
    NiTimeController* pkController = m_spControllers;
    while (pkController && !pkController->ShouldSave()) pkController = pkController->GetNextController();
    // Links the first controller in the chain that wants saving, or null when there is none.
    kStream.WriteLink(pkController);
}

// --- Compare, describe, copy ---------------------------------------------------------------

bool NiObjectNET::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison, which has just found both class names equal.
    const auto* pkNamed = static_cast<const NiObjectNET*>(pkOther);
    if (!m_kName.EqualsString(pkNamed->m_kName)) return false;
    if (m_uiExtraCount != pkNamed->m_uiExtraCount) return false;
    // Comparing slot by slot is enough because both arrays are sorted by name.
    for (std::uint32_t i = 0; i < m_uiExtraCount; ++i) {
        if (!m_pspExtra[i]->EqualsObject(pkNamed->m_pspExtra[i])) return false;
    }
    const NiTimeController* pkMine = m_spControllers;
    const NiTimeController* pkTheirs = pkNamed->m_spControllers;
    // Equal lengths are settled first, so the walk below cannot run out of controllers on the
    // other side.
    if ((pkMine ? pkMine->CountChain() : 0) != (pkTheirs ? pkTheirs->CountChain() : 0)) return false;
    for (; pkMine; pkMine = pkMine->GetNextController(), pkTheirs = pkTheirs->GetNextController()) {
        if (!pkMine->EqualsObject(pkTheirs)) return false;
    }
    return true;
}

void NiObjectNET::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("m_pcName", m_kName.GetText()));
    // Extra data and controllers add their full descriptions to the same list, after this object's
    // own lines.
    for (std::uint32_t i = 0; i < m_uiExtraCount; ++i) m_pspExtra[i]->DescribeFields(kLines);
    for (const NiTimeController* pkWalk = m_spControllers; pkWalk; pkWalk = pkWalk->GetNextController()) {
        pkWalk->DescribeFields(kLines);
    }
}

void NiObjectNET::FillClone(NiObjectNET* pkClone, NiCloneContext& kContext) {
    // Records the copy before any member is copied, so extra data or controllers that refer back
    // to this object can find it.
    NiObject::FillClone(pkClone, kContext);
    // Null means the policy gives copies no name, and the copy then keeps the one it was made
    // with.
    if (char* pcName = kContext.MakeCloneName(m_kName.GetText())) {
        pkClone->m_kName.Assign(pcName);
        delete[] pcName;
    }
    for (std::uint32_t i = 0; i < m_uiExtraCount; ++i) {
        NiExtraData* pkExtra = m_pspExtra[i];
        // Extra data that decline to be copied are left out, so the copy may hold fewer than the
        // source.
        if (pkExtra->ShouldCopyOnClone()) {
            pkClone->AddExtraDataAutoNamed(static_cast<NiExtraData*>(pkExtra->MakeClone(kContext)));
        }
    }
    if (m_spControllers) {
        // Only the head is asked for a copy here; this method does not walk the chain.
        pkClone->m_spControllers = static_cast<NiTimeController*>(m_spControllers->MakeClone(kContext));
    }
}

void NiObjectNET::FinishClone(NiCloneContext& kContext) {
    NiObject::FinishClone(kContext);
    // Walks the source's own extra data, including those that were not copied.
    for (std::uint32_t i = 0; i < m_uiExtraCount; ++i) m_pspExtra[i]->FinishClone(kContext);
    if (m_spControllers) m_spControllers->FinishClone(kContext);
}

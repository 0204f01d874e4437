/*
 * Builds sequences from a stored NiSequence, from the stream helper of an older file, or from a
 * separate file. LoadFromFile opens a stream and hands it to TakeFromStream, which picks between
 * the first two forms by file version. Entries live in two parallel arrays, one for names and one
 * for controllers, and a single index addresses both, so they must grow and shrink together. A
 * stored sequence is read in two phases: ReadFromStream fills the names with empty controller
 * slots, and ResolveLinks fills the slots. Nested file loads share one chain, which stops files
 * that name each other from loading forever.
 */
#include "engine/animation/sequences/NiSequence.h"

#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/library/NiStreamLinks.h"
#include "engine/animation/sequences/NiSequenceStreamHelper.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiSystem.h"

#include "platform/PlatformMessage.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

NI_IMPLEMENT_TYPE(NiSequence, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiSequence);

namespace {

// Files being loaded by LoadFromFile, outermost first.
std::vector<std::string>& LoadChain() {
    static std::vector<std::string> s_kChain;
    return s_kChain;
}

// One spelling per file: "a/./b.kf" and "a\\b.kf" both name "a/b.kf".
std::string ChainKey(const char* pcPath) {
    std::string kPath(pcPath);
    // Done before the path is parsed, because outside Windows std::filesystem takes a backslash
    // for an ordinary character. "a\x\..\b.kf" becomes "a/x/../b.kf" and then "a/b.kf".
    std::replace(kPath.begin(), kPath.end(), '\\', '/');
    // Works on the text alone and never asks the disk, so a relative and an absolute path to one
    // file give different keys. MAX_LOAD_DEPTH still bounds a cycle that slips by this way.
    return std::filesystem::path(kPath).lexically_normal().generic_string();
}

bool IsLoading(const std::string& kKey) {
    for (const std::string& kLoading : LoadChain()) {
        // Spellings that differ only in case count as the same file.
        if (NiStricmp(kLoading.c_str(), kKey.c_str()) == 0) return true;
    }
    return false;
}

// Keeps a file on the chain for exactly one scope, so each way out of LoadFromFile takes it off
// again. Copying is deleted because a copy would pop an entry it never pushed.
struct LoadChainEntry {
    explicit LoadChainEntry(std::string kKey) { LoadChain().push_back(std::move(kKey)); }
    ~LoadChainEntry() { LoadChain().pop_back(); }
    LoadChainEntry(const LoadChainEntry&) = delete;
    LoadChainEntry& operator=(const LoadChainEntry&) = delete;
};

std::unique_ptr<char[]> CopyOwned(const char* pcText) {
    return std::unique_ptr<char[]>(NiExtraData::CopyText(pcText));
}

// A stream helper's first text keys, and its texts in order. False when any other extra
// data is among them.
bool SplitHelperExtraData(const NiSequenceStreamHelper& kHelper, NiTextKeyExtraData*& rpkKeys,
                          std::vector<NiStringExtraData*>& rkTexts) {
    for (std::uint32_t i = 0; i < kHelper.GetExtraDataCount(); ++i) {
        NiExtraData* pkExtra = kHelper.GetExtraDataAt(i);
        // Only the first text keys are taken; once they are found, later extra data must pass the
        // string test below.
        if (!rpkKeys) {
            if (auto* pkFound = NiDynamicCast<NiTextKeyExtraData>(pkExtra)) {
                rpkKeys = pkFound;
                continue;
            }
        }
        auto* pkText = NiDynamicCast<NiStringExtraData>(pkExtra);
        // The outputs may be partly filled at this point, so the caller must not use them after
        // false.
        if (!pkText) return false;
        rkTexts.push_back(pkText);
    }
    return true;
}

void RemoveExtraDataObject(NiObjectNET& kOwner, const NiExtraData* pkExtra) {
    for (std::uint32_t i = 0; i < kOwner.GetExtraDataCount(); ++i) {
        // Matches by identity and stops at once, since a removal can shift the indexes behind it.
        if (kOwner.GetExtraDataAt(i) == pkExtra) {
            kOwner.RemoveExtraDataAt(i);
            return;
        }
    }
}

}  // namespace

NiSequence::NiSequence(const char* pcName)
    : m_pcName(CopyOwned(pcName)),
      m_kNames(ENTRY_ARRAY_STEP, ENTRY_ARRAY_STEP),
      m_kControllers(ENTRY_ARRAY_STEP, ENTRY_ARRAY_STEP) {}

NiSequence::~NiSequence() {
    // The name array holds raw pointers and would not free the texts itself; the other members
    // release what they own.
    RemoveAllEntries();
}

void NiSequence::RemoveAllEntries() {
    for (std::uint32_t i = 0; i < m_kNames.GetSize(); ++i) delete[] m_kNames.GetAt(i);
    m_kNames.RemoveAll();
    m_kControllers.RemoveAll();
}

void NiSequence::SetName(const char* pcName) {
    // The copy is made before the old buffer is freed, so passing this sequence's own GetName()
    // works.
    m_pcName = CopyOwned(pcName);
}

NiTextKeyExtraData* NiSequence::GetTextKeys() const {
    return m_spTextKeyData;
}

void NiSequence::SetTextKeys(NiTextKeyExtraData* pkKeys) {
    m_spTextKeyData = pkKeys;
}

std::uint32_t NiSequence::AddEntry(const char* pcName, NiTimeController* pkController) {
    // Both arrays always share their size and capacity.
    char* pcCopy = NiExtraData::CopyText(pcName);
    // The name goes in first and its result decides for both arrays: with equal size and capacity,
    // they reach the point of growth together. The 13th entry, for example, takes both past their
    // first 12 places. On failure the copy has no owner yet and is freed here.
    const std::uint32_t uiIndex = m_kNames.Add(pcCopy);
    if (uiIndex == NiTArray<char*>::INVALID_INDEX) {
        delete[] pcCopy;
        return uiIndex;
    }
    m_kControllers.Add(pkController);
    return uiIndex;
}

NiTimeController* NiSequence::GetEntryController(std::uint32_t uiIndex) const {
    return uiIndex < m_kControllers.GetSize() ? m_kControllers.ElementAt(uiIndex).Get() : nullptr;
}

// --- Loading -------------------------------------------------------------------------------

NiPointer<NiSequence> NiSequence::TakeFromStream(const NiObjectStream& kStream, std::uint32_t uiIndex,
                                                 const char* pcName) {
    if (uiIndex >= kStream.GetTopLevelObjectCount()) return nullptr;
    if (kStream.GetFileVersion() <= LAST_STREAM_HELPER_VERSION) return FromStreamHelper(kStream, uiIndex, pcName);
    // The smart pointer keeps the sequence alive after the stream it came from is gone, which
    // LoadFromFile depends on.
    NiPointer<NiSequence> spSequence = NiDynamicCast<NiSequence>(kStream.GetTopLevelObjectAt(uiIndex));
    if (spSequence && pcName) spSequence->SetName(pcName);
    return spSequence;
}

NiPointer<NiSequence> NiSequence::LoadFromFile(const char* pcPath, std::uint32_t uiIndex, const char* pcName) {
    if (!pcPath) return nullptr;
    std::string kKey = ChainKey(pcPath);
    // If a.kf names b.kf and b.kf names a.kf, the chain holds both when a.kf is asked for again,
    // and that third load is refused. With 16 files on the chain a further nested load is refused
    // too, with the same message.
    if (IsLoading(kKey) || LoadChain().size() >= MAX_LOAD_DEPTH) {
        platform::DebugOutput(std::string("NiSequence: \"") + pcPath +
                              "\" is already being loaded; its sequence is not loaded again.\n");
        return nullptr;
    }
    // Must stand before LoadFromPath: reading the file can reach a keyframe manager whose external
    // sequences call this function again. The key is moved from and not usable afterwards.
    LoadChainEntry kEntry(std::move(kKey));
    NiObjectStream kStream;
    if (!kStream.LoadFromPath(pcPath)) return nullptr;
    return TakeFromStream(kStream, uiIndex, pcName);
}

NiPointer<NiSequence> NiSequence::FromStreamHelper(const NiObjectStream& kStream, std::uint32_t uiIndex,
                                                   const char* pcName) {
    NiPointer<NiSequenceStreamHelper> spHelper =
        NiDynamicCast<NiSequenceStreamHelper>(kStream.GetTopLevelObjectAt(uiIndex));
    if (!spHelper) return nullptr;

    // Everything is checked before the helper gives anything up.
    NiTextKeyExtraData* pkKeys = nullptr;
    std::vector<NiStringExtraData*> kTexts;
    if (!SplitHelperExtraData(*spHelper, pkKeys, kTexts)) {
        platform::DebugOutput("NiSequence: a sequence stream helper holds extra data other than texts; "
                              "no sequence made.\n");
        return nullptr;
    }

    // A given name wins over the helper's own.
    NiPointer<NiSequence> spSequence = new NiSequence(pcName ? pcName : spHelper->GetName());
    if (pkKeys) {
        // The sequence takes its reference before the helper gives up its own, so the keys are
        // never without an owner.
        spSequence->SetTextKeys(pkKeys);
        RemoveExtraDataObject(*spHelper, pkKeys);
    }
    // The n-th text names the target of the n-th controller; the chain is taken whole
    // first because transform controllers leave it.
    std::vector<NiTimeController*> kChain;
    // Stops at the number of texts; controllers beyond that get no entry and stay with the helper.
    for (NiTimeController* pkWalk = spHelper->GetControllers(); pkWalk && kChain.size() < kTexts.size();
         pkWalk = pkWalk->GetNextController()) {
        kChain.push_back(pkWalk);
    }
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        // Held by a smart pointer because leaving the helper's chain may drop the last other
        // reference before AddEntry stores it.
        NiPointer<NiTimeController> spController =
            i < kChain.size() ? NiDynamicCast<NiTransformController>(kChain[i]) : nullptr;
        if (spController) spHelper->RemoveController(spController);
        // Added even without a controller, so entry numbers match text numbers. Three texts over a
        // chain of transform, other, transform give entries with a controller, none, and a
        // controller; the middle one stays on the helper.
        spSequence->AddEntry(kTexts[i]->GetValue(), spController);
    }
    return spSequence;
}

// --- Stream --------------------------------------------------------------------------------

void NiSequence::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    m_pcName = NiReadOwnedText(kStream);
    kStream.ReadValue(m_uiUnused);
    kStream.ReadLinkId();  // text keys, taken in ResolveLinks
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, MIN_STORED_ENTRY_BYTES)) return;
    // Old entries go only once the new count is accepted; without this a second read would append
    // to them.
    RemoveAllEntries();
    // Reserves once for the whole list: 5 entries still get 12 places, 30 get 30. Both arrays get
    // the same capacity, as AddEntry requires.
    m_kNames.SetCapacity(std::max(uiCount, ENTRY_ARRAY_STEP));
    m_kControllers.SetCapacity(std::max(uiCount, ENTRY_ARRAY_STEP));
    for (std::uint32_t i = 0; i < uiCount && !kStream.IsDamaged(); ++i) {
        // Ownership passes to the raw array; RemoveAllEntries frees it.
        m_kNames.Add(NiReadOwnedText(kStream).release());
        // An empty slot keeps both arrays the same length until ResolveLinks sets the controller.
        m_kControllers.Add(nullptr);
        kStream.ReadLinkId();  // controller, taken in ResolveLinks
    }
}

void NiSequence::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    m_spTextKeyData = NiCheckedLink<NiTextKeyExtraData>(kStream, kStream.NextLinkedReference(),
                                                        "NIF file links a legacy sequence to text keys of another class.");
    // Runs over the names actually read, each of which came with one link id, so a read cut short
    // by damage does not draw more links than it recorded.
    for (std::uint32_t i = 0; i < m_kNames.GetSize(); ++i) {
        m_kControllers.SetAt(i, NiCheckedLink<NiTimeController>(
                                    kStream, kStream.NextLinkedReference(),
                                    "NIF file links a legacy sequence entry to an object that is not a controller."));
    }
}

bool NiSequence::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    // The linked objects are registered along with the sequence, since WriteToStream writes links
    // to them.
    if (m_spTextKeyData) m_spTextKeyData->RegisterForSave(kStream);
    for (std::uint32_t i = 0; i < m_kControllers.GetSize(); ++i) {
        if (NiTimeController* pkController = m_kControllers.ElementAt(i)) pkController->RegisterForSave(kStream);
    }
    return true;
}

void NiSequence::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    // The order of fields has to match ReadFromStream, and the links have to follow the order
    // ResolveLinks draws them in: text keys, then one per entry, with a null link for an empty
    // slot.
    kStream.WriteCString(m_pcName.get());
    kStream.WriteValue(m_uiUnused);
    kStream.WriteLink(m_spTextKeyData);
    kStream.WriteValue(GetEntryCount());
    for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
        kStream.WriteCString(GetEntryName(i));
        kStream.WriteLink(GetEntryController(i));
    }
}

bool NiSequence::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away objects of another type.
    const auto* pkTheirs = static_cast<const NiSequence*>(pkOther);
    if (!NiExtraData::SameText(GetName(), pkTheirs->GetName()) || m_uiUnused != pkTheirs->m_uiUnused ||
        GetEntryCount() != pkTheirs->GetEntryCount()) {
        return false;
    }
    if (!NiEqualLinks(m_spTextKeyData, pkTheirs->m_spTextKeyData)) return false;
    // Equal counts were checked above, so each index is valid on both sides. Position matters: the
    // same entries in another order compare unequal.
    for (std::uint32_t i = 0; i < GetEntryCount(); ++i) {
        if (!NiExtraData::SameText(GetEntryName(i), pkTheirs->GetEntryName(i)) ||
            !NiEqualLinks(GetEntryController(i), pkTheirs->GetEntryController(i))) {
            return false;
        }
    }
    return true;
}

void NiSequence::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("m_pcName", GetName()));
    kLines.Add(NiDescribeUInt("entry count", GetEntryCount()));
}

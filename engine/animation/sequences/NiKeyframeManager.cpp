/*
 * Fills a table of named sequences while a NIF stream loads. Reading has two phases:
 * ReadFromStream takes plain values and link ids in file order, and ResolveLinks later draws the
 * linked objects in that same order, so the two must agree on version and sequence. External
 * sequences need no second phase, because AddSequence loads them from their own file on the spot.
 * Old inline sequences wait in m_kPending between the phases. Each form ends in StoreSequence.
 */
#include "engine/animation/sequences/NiKeyframeManager.h"

#include "engine/animation/library/NiStreamLinks.h"
#include "engine/animation/sequences/NiSequence.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include "platform/PlatformMessage.h"

#include <cctype>
#include <string>
#include <string_view>

NI_IMPLEMENT_TYPE(NiKeyframeManager, NiTimeController);
NI_IMPLEMENT_CREATE_OBJECT(NiKeyframeManager);

namespace {

// Each stored sequence takes at least its flag byte.
constexpr std::uint32_t kMinStoredSequenceBytes = 1;

// File names inside a file may only reach below the folder the program reads from: no
// absolute path, no drive and no ".." component.
bool IsAcceptedSequencePath(const char* pcPath) {
    // Comes first because the next test reads kPath[0].
    if (!pcPath || !*pcPath) return false;
    const std::string_view kPath(pcPath);
    if (kPath[0] == '/' || kPath[0] == '\\') return false;
    // Refuses "c:x.kf" as well as "c:/x.kf". The cast keeps negative char values away from
    // isalpha, for which they are undefined.
    if (kPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(kPath[0])) && kPath[1] == ':') return false;
    for (std::size_t uiStart = 0;;) {
        // Past the last separator the part runs to the end of the path.
        const std::size_t uiEnd = kPath.find_first_of("/\\", uiStart);
        // Compares whole components: "a/../b.kf" fails at its second part, while "a..b/c.kf"
        // passes. When no separator is left, the length is oversized and substr clips it to the
        // end.
        if (kPath.substr(uiStart, uiEnd - uiStart) == "..") return false;
        if (uiEnd == std::string_view::npos) return true;
        uiStart = uiEnd + 1;
    }
}

}  // namespace

NiKeyframeManager::NiKeyframeManager() : m_kSequences(MAP_BUCKETS) {}

NiKeyframeManager::~NiKeyframeManager() = default;

bool NiKeyframeManager::AddSequence(const char* pcFileName, std::uint32_t uiIndex, const char* pcName) {
    // The loading code renames a sequence for a non-null name, so an empty one has to become null
    // here to keep the stored name.
    const char* pcGivenName = pcName && *pcName ? pcName : nullptr;
    NiPointer<NiSequence> spSequence = NiSequence::LoadFromFile(pcFileName, uiIndex, pcGivenName);
    if (!spSequence) return false;
    StoreSequence(spSequence);
    return true;
}

void NiKeyframeManager::StoreSequence(NiSequence* pkSequence) {
    // The key is the name at this moment. SetName does not touch the table, so a rename belongs
    // before storing, as AddSequence does it.
    if (pkSequence) m_kSequences.SetAt(pkSequence->GetName(), pkSequence);
}

NiSequence* NiKeyframeManager::GetSequence(const char* pcName) const {
    NiPointer<NiSequence> spSequence;
    // The raw pointer outlives the local smart pointer because the table holds its own reference;
    // replacing that entry drops the reference.
    return m_kSequences.GetAt(pcName, spSequence) ? spSequence.Get() : nullptr;
}

bool NiKeyframeManager::HasValidTarget() const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pTarget)) != nullptr;
}

NiObject* NiKeyframeManager::MakeClone(NiCloneContext&) {
    return this;
}

void NiKeyframeManager::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    m_kPending.clear();
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, kMinStoredSequenceBytes)) return;
    const bool bLinked = kStream.GetFileVersion() >= INLINE_LINK_VERSION;
    std::uint32_t uiInline = 0;
    for (std::uint32_t i = 0; i < uiCount && !kStream.IsDamaged(); ++i) {
        std::uint8_t ucExternal = 0;
        kStream.ReadValue(ucExternal);
        if (ucExternal) {
            ReadExternalSequence(kStream);
        } else if (bLinked) {
            kStream.ReadLinkId();
            ++uiInline;
        } else {
            ReadOldInlineSequence(kStream);
        }
    }
    // External sequences have no link, so the stored count cannot serve ResolveLinks: flags 0, 1,
    // 0 queue 2. A zero is queued too, as ResolveLinks takes one count per manager.
    if (bLinked) kStream.QueueLinkCount(uiInline);
}

// The reader expects the sequence count after the time controller's fields; without it
// every object after the manager would be read four bytes out of place.
void NiKeyframeManager::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    kStream.WriteValue(std::uint32_t{0});
}

void NiKeyframeManager::ReadExternalSequence(NiObjectStream& kStream) {
    std::unique_ptr<char[]> pcName = NiReadOwnedText(kStream);
    std::unique_ptr<char[]> pcFile = NiReadOwnedText(kStream);
    std::uint32_t uiIndex = 0;
    if (!kStream.ReadValue(uiIndex)) return;
    // Judged only after name, file and index are read, so a skipped sequence still leaves the
    // stream at the next flag byte.
    if (!IsAcceptedSequencePath(pcFile.get())) {
        platform::DebugOutput(std::string("NiKeyframeManager: sequence file \"") + (pcFile ? pcFile.get() : "") +
                              "\" is outside the program's folders; skipped.\n");
        return;
    }
    // The result is dropped on purpose of flow: a file that does not load costs this one sequence,
    // and reading goes on.
    AddSequence(pcFile.get(), uiIndex, pcName.get());
}

void NiKeyframeManager::ReadOldInlineSequence(NiObjectStream& kStream) {
    PendingSequence kPending;
    kPending.m_pcName = NiReadOwnedText(kStream);
    kStream.ReadValue(kPending.m_uiUnused);
    kStream.ReadLinkId();  // text keys, taken in ResolveLinks
    std::uint32_t uiEntries = 0;
    if (!kStream.ReadValue(uiEntries) || !kStream.CheckCount(uiEntries, NiSequence::MIN_STORED_ENTRY_BYTES)) return;
    kPending.m_kEntryNames.reserve(uiEntries);
    for (std::uint32_t i = 0; i < uiEntries && !kStream.IsDamaged(); ++i) {
        kPending.m_kEntryNames.push_back(NiReadOwnedText(kStream));
        kStream.ReadLinkId();  // controller, taken in ResolveLinks
    }
    // Moved, since the owned name buffers cannot be copied.
    m_kPending.push_back(std::move(kPending));
}

void NiKeyframeManager::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    if (kStream.GetFileVersion() >= INLINE_LINK_VERSION) {
        const std::uint32_t uiCount = kStream.NextLinkCount();
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            // StoreSequence ignores null, so a link that yields no sequence adds nothing.
            StoreSequence(NiCheckedLink<NiSequence>(kStream, kStream.NextLinkedObject(),
                                                    "NIF file links a keyframe manager to an object that is not a sequence."));
        }
        return;
    }
    // Draws links in the order ReadOldInlineSequence read them: text keys first, then one per
    // entry. Pending sequences with 2 and 1 entries take 3 and then 2 objects.
    for (PendingSequence& kPending : m_kPending) {
        NiPointer<NiSequence> spSequence = new NiSequence(kPending.m_pcName.get());
        spSequence->SetUnusedValue(kPending.m_uiUnused);
        spSequence->SetTextKeys(NiCheckedLink<NiTextKeyExtraData>(
            kStream, kStream.NextLinkedObject(), "NIF file links a legacy sequence to text keys of another class."));
        for (const std::unique_ptr<char[]>& pcEntry : kPending.m_kEntryNames) {
            spSequence->AddEntry(pcEntry.get(), NiCheckedLink<NiTimeController>(
                                                    kStream, kStream.NextLinkedObject(),
                                                    "NIF file links a legacy sequence entry to an object that is not a controller."));
        }
        StoreSequence(spSequence);
    }
    // The sequences hold their own copies of the names, so the pending buffers can go.
    m_kPending.clear();
}

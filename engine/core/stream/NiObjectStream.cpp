#include "engine/core/stream/NiObjectStream.h"

#include "core/text/BrString.h"
#include "engine/core/stream/NiHighestIndex.h"
#include "engine/core/stream/NiStreamGroup.h"
#include "engine/core/stream/NiTextureCatalog.h"
#include "engine/core/system/NiByteCopy.h"
#include "engine/core/system/NiByteStream.h"
#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiMemoryStream.h"
#include "engine/core/system/NiSystem.h"
#include "platform/PlatformReplacingFile.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

// The header and every unswapped element are little-endian as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the NIF reader expects a little-endian machine");

NiTStringPointerMap<NiObjectStream::CreateFunction>* NiObjectStream::ms_pkCreators = nullptr;
NiTArray<NiObjectStream::PostLoadCallback>* NiObjectStream::ms_pkPostLoadCallbacks = nullptr;

namespace {

constexpr const char* kHeaderLine = "Tessivar File Format, Version 20.0.0.4\n";
constexpr const char* kHeaderMark = "File Format";
constexpr std::uint32_t kHeaderLineSize = 128;

// Where the layout changes.
constexpr std::uint32_t kEndianByteVersion = 0x14000003;
constexpr std::uint32_t kUserVersionVersion = 0x0A000108;
constexpr std::uint32_t kClassTableVersion = 0x05000001;
constexpr std::uint32_t kGroupTableVersion = 0x05000006;

constexpr std::uint32_t kRegistryBuckets = 59;
constexpr std::uint32_t kCallbackGrowStep = 3;
constexpr std::uint32_t kObjectGrowStep = 1024;
// Group blocks hold arrays read from the rest of the file, plus a few derived from them;
// a table asking for more than this many times the bytes left is not a real file's.
constexpr std::uint64_t kGroupBytesPerFileByte = 4;
const unsigned int kSize1 = 1;
// How far ahead the per-object passes ask for an object's memory: the objects of a large
// file are long out of the cache when a pass comes back to them.
constexpr std::size_t kPrefetchDistance = 4;

// Asks for the start of an object's memory ahead of a pass; nothing past the end.
void PrefetchObject(const std::vector<NiObject*>& kObjects, std::size_t uiIndex) {
    if (uiIndex < kObjects.size()) __builtin_prefetch(kObjects[uiIndex], 1);
}

// Calls rkVisit(index) for the indices below uiCount in order, until it answers false;
// false then. Each object's memory is asked for a few objects ahead; the last few, with
// nothing left to ask for, run in a loop of their own, so the main loop tests one bound.
template <class Visit>
bool ForEachPrefetched(NiObject* const* ppkObjects, std::size_t uiCount, Visit&& rkVisit) {
    std::size_t i = 0;
    for (; i + kPrefetchDistance < uiCount; ++i) {
        __builtin_prefetch(ppkObjects[i + kPrefetchDistance], 1);
        if (!rkVisit(i)) return false;
    }
    for (; i < uiCount; ++i) {
        if (!rkVisit(i)) return false;
    }
    return true;
}

// The bits of an object's flags byte. The fourth, NiObjectStream::kFirstLinkReserved, is
// declared in the header, where the inline link reads test it.
// The link and completion passes an object takes part in. An object whose class keeps
// NiObject's own ResolveLinks or CompleteLoad, which do nothing, is not visited in that
// pass: a call that does nothing still reads the object's table of operations, one cache
// miss for each object of a large file.
constexpr std::uint8_t kResolvePass = 1;
constexpr std::uint8_t kCompletePass = 2;
constexpr std::uint8_t kEveryPass = kResolvePass | kCompletePass;
// The top-level list holds the load's own reference to the object.
constexpr std::uint8_t kAdoptedFlag = 4;

// Calls rkVisit(index) for every object whose flags byte holds ucFlag (one bit), in file
// order, until it answers false; false then. Eight objects' bytes are tested at once, so
// the objects a pass leaves out cost little more than reading their byte.
template <class Visit>
bool ForEachFlagged(const std::vector<std::uint8_t>& kFlags, std::uint8_t ucFlag, Visit&& rkVisit) {
    const std::size_t uiCount = kFlags.size();
    const std::uint64_t ulMask = 0x0101010101010101ull * ucFlag;
    std::size_t uiBase = 0;
    for (; uiBase + 8 <= uiCount; uiBase += 8) {
        std::uint64_t ulWord = 0;
        std::memcpy(&ulWord, kFlags.data() + uiBase, sizeof(ulWord));
        for (std::uint64_t ulBits = ulWord & ulMask; ulBits != 0; ulBits &= ulBits - 1) {
            if (!rkVisit(uiBase + static_cast<std::size_t>(std::countr_zero(ulBits)) / 8)) return false;
        }
    }
    for (; uiBase < uiCount; ++uiBase) {
        if ((kFlags[uiBase] & ucFlag) && !rkVisit(uiBase)) return false;
    }
    return true;
}

std::uint8_t LoadPassesOf(NiObject& kObject) {
#if defined(__GNUC__) && !defined(__clang__)
    // GCC gives the function that a virtual call on an object reaches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
    using Step = void (NiObject::*)(NiObjectStream&);
    constexpr Step pfnResolve = &NiObject::ResolveLinks;
    constexpr Step pfnComplete = &NiObject::CompleteLoad;
    struct PlainSteps {
        void* pvResolve;
        void* pvComplete;
    };
    static const PlainSteps s_kPlain = [] {
        NiObject kPlain;
        return PlainSteps{reinterpret_cast<void*>(kPlain.*pfnResolve), reinterpret_cast<void*>(kPlain.*pfnComplete)};
    }();
    std::uint8_t ucPasses = 0;
    if (reinterpret_cast<void*>(kObject.*pfnResolve) != s_kPlain.pvResolve) ucPasses |= kResolvePass;
    if (reinterpret_cast<void*>(kObject.*pfnComplete) != s_kPlain.pvComplete) ucPasses |= kCompletePass;
    return ucPasses;
#pragma GCC diagnostic pop
#else
    static_cast<void>(kObject);
    return kEveryPass;
#endif
}

// The passes of the objects a class table makes, found once for each class: objects
// with the same table of operations take part in the same passes.
class ClassPasses {
public:
    // A load that sets no references aside counts no holder as made.
    ClassPasses(std::size_t uiClassCount, bool bSetsAside) : m_kEntries(uiClassCount), m_bSetsAside(bSetsAside) {}

    std::uint8_t PassesOf(NiObject& kObject, std::size_t uiClass) {
#if defined(__GNUC__) && !defined(__clang__)
        // The table pointer opens every object with virtual functions in GCC's layout;
        // a create function that makes objects of more than one class is asked again
        // each time the class changes.
        const void* pvTable = nullptr;
        std::memcpy(&pvTable, static_cast<const void*>(&kObject), sizeof(pvTable));
        Entry& rkEntry = m_kEntries[uiClass];
        if (rkEntry.pvTable != pvTable) {
            rkEntry.pvTable = pvTable;
            rkEntry.ucPasses = LoadPassesOf(kObject);
            if (m_bSetsAside && kObject.TakesLinkedReferences()) m_bHolderMade = true;
        }
        return rkEntry.ucPasses;
#else
        static_cast<void>(uiClass);
        if (m_bSetsAside && kObject.TakesLinkedReferences()) m_bHolderMade = true;
        return LoadPassesOf(kObject);
#endif
    }
    // Whether an object whose class takes its links as references was made so far.
    bool HolderMade() const { return m_bHolderMade; }

private:
    struct Entry {
        const void* pvTable = nullptr;
        std::uint8_t ucPasses = 0;
    };
    std::vector<Entry> m_kEntries;
    bool m_bSetsAside;
    bool m_bHolderMade = false;
};

}  // namespace

NiObjectStream::NiObjectStream()
    : m_kGroups(1, 1),
      m_pkPathResolver(std::make_unique<NiPathResolver>()),
      m_kObjects(0, kObjectGrowStep),
      m_kTopObjects(0, 1),
      m_spTextureCatalog(new NiTextureCatalog()) {
    m_kGroups.SetAt(0, nullptr);
}

NiObjectStream::~NiObjectStream() {
    ReleaseUnusedGroups();
    NiEngineLockGuard kGuard(GetStreamLock());
    DropObjects();
    // Last entry first. glibc sets aside the first few blocks freed of each size for reuse,
    // and the last top-level objects of a loaded file are usually its newest, at the top of
    // the heap: held there, they keep a large graph freed below them from joining the
    // heap's free top when the tables are freed after it, and being handed back to the
    // system only for the next load to fault every page of it in again.
    for (std::uint32_t i = m_kTopObjects.GetSize(); i-- > 0;) m_kTopObjects.RemoveAt(i);
    m_spTextureCatalog.Release();
}

// --- Loading and saving -------------------------------------------------------------------

bool NiObjectStream::LoadFromByteStream(NiByteStream* pkStream) {
    if (!pkStream || !pkStream->IsGood()) return false;
    // Bounds checks need the size of the source. Memory and file streams can tell it; any
    // other source is read whole into memory first.
    auto* pkMemory = dynamic_cast<NiMemoryStream*>(pkStream);
    auto* pkFile = dynamic_cast<NiFileObject*>(pkStream);
    if (!pkMemory && !pkFile) {
        std::vector<unsigned char> kBytes;
        constexpr std::uint32_t uiChunk = 0x10000;
        std::uint32_t uiRead = 0;
        do {
            const std::size_t uiOld = kBytes.size();
            if (uiOld > std::numeric_limits<std::uint32_t>::max() - uiChunk) break;
            kBytes.resize(uiOld + uiChunk);
            uiRead = pkStream->Read(kBytes.data() + uiOld, uiChunk);
            kBytes.resize(uiOld + uiRead);
        } while (uiRead == uiChunk);
        NiMemoryStream kCopy(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()));
        return LoadFromByteStream(&kCopy);
    }
    m_pkInput = pkStream;
    m_bDamaged = false;
    m_ulBytesPastWindow = pkMemory ? pkMemory->GetSize() - pkMemory->GetReadPosition() : pkFile->GetSize();
    const bool bLoaded = LoadAll();
    m_bWindowReads = false;
    CloseReadWindow();
    m_pkInput = nullptr;
    return bLoaded;
}

bool NiObjectStream::LoadFromBuffer(const void* pvData, std::uint32_t uiSize) {
    NiMemoryStream kStream(pvData, uiSize);
    return LoadFromByteStream(&kStream);
}

bool NiObjectStream::LoadFromPath(const char* pcPath) {
    if (!SetPath(pcPath)) {
        SetError(NI_STREAM_CANNOT_OPEN, "Cannot open file.");
        return false;
    }
    std::unique_ptr<NiByteStream> pkFile(NiCreateFileObject(m_acPath, NI_FILE_READ, NiFileObject::kStreamBufferSize));
    if (!pkFile || !pkFile->IsGood()) {
        SetError(NI_STREAM_CANNOT_OPEN, "Cannot open file.");
        return false;
    }
    return LoadFromByteStream(pkFile.get());
}

bool NiObjectStream::SaveToByteStream(NiByteStream* pkStream) {
    if (!pkStream || !pkStream->IsGood()) return false;
    m_pkOutput = pkStream;
    const bool bSaved = SaveAll();
    m_pkOutput = nullptr;
    return bSaved;
}

bool NiObjectStream::SaveToBuffer(unsigned char*& rpucData, std::uint32_t& ruiSize) {
    NiMemoryStream kStream;
    const bool bSaved = SaveToByteStream(&kStream);
    ruiSize = kStream.GetSize();
    rpucData = kStream.TakeBuffer();
    return bSaved;
}

bool NiObjectStream::SaveToPath(const char* pcPath) {
    if (!SetPath(pcPath)) return false;
    if (NiUsesDiskFileObjects()) return SaveReplacingFile();
    std::unique_ptr<NiByteStream> pkFile(NiCreateFileObject(m_acPath, NI_FILE_WRITE, NiFileObject::kStreamBufferSize));
    if (!pkFile || !pkFile->IsGood()) return false;
    return SaveToByteStream(pkFile.get()) && pkFile->FinishWriting();
}

bool NiObjectStream::SaveReplacingFile() {
    // The new file is written beside the old one and put in its place only when whole, so a
    // save that fails part way (a full disk, an object that cannot be written) leaves the old
    // file as it was rather than cut short.
    const std::unique_ptr<platform::ReplacingFile> pkFile = platform::ReplacingFile::Create(m_acPath);
    if (!pkFile) return false;
    NiMemoryStream kBytes;
    return SaveToByteStream(&kBytes) && pkFile->Write(kBytes.GetBuffer(), kBytes.GetSize()) && pkFile->Commit();
}

void NiObjectStream::NoOpHook() {}

bool NiObjectStream::SetPath(const char* pcPath) {
    // A path that does not fit is refused whole rather than cut to another file's name.
    if (!pcPath) return false;
    const std::size_t uiLength = std::strlen(pcPath);
    if (uiLength >= PATH_SIZE) return false;
    // The path may be this stream's own (a reload from where it last loaded).
    std::memmove(m_acPath, pcPath, uiLength + 1);
    m_pkPathResolver->SetBase(m_acPath);
    return true;
}

// --- Header --------------------------------------------------------------------------------

bool NiObjectStream::ReadHeader() {
    char acLine[kHeaderLineSize];
    const unsigned int uiLineBytes = m_pkInput->ReadLine(acLine, sizeof(acLine));
    m_ulBytesPastWindow -= std::min<std::uint64_t>(uiLineBytes, m_ulBytesPastWindow);
    if (!std::strstr(acLine, kHeaderMark)) {
        SetError(NI_STREAM_NOT_NIF, "Not a NIF file");
        return false;
    }

    m_pkInput->SetEndianSwap(false);
    m_uiFileVersion = 0;
    m_uiUserVersion = 0;
    if (!ReadValue(m_uiFileVersion)) return false;
    if (m_uiFileVersion < OLDEST_VERSION) {
        SetError(NI_STREAM_TOO_OLD, "NIF version is too old.");
        return false;
    }
    if (m_uiFileVersion > NEWEST_VERSION) {
        SetError(NI_STREAM_UNKNOWN_VERSION, "Unknown NIF version.");
        return false;
    }

    m_ucFileEndian = 1;
    if (m_uiFileVersion >= kEndianByteVersion && !ReadValue(m_ucFileEndian)) return false;
    if (m_ucFileEndian != 1) {
        // A long path is shortened so that the warning still ends as it should.
        constexpr int iPathRoom = ERROR_TEXT_SIZE - sizeof("Warning:  has to be endian swapped.\n");
        std::snprintf(m_acErrorText, sizeof(m_acErrorText), "Warning: %.*s has to be endian swapped.\n", iPathRoom,
                      m_acPath);
    }

    if (m_uiFileVersion >= kUserVersionVersion) {
        if (!ReadValue(m_uiUserVersion)) return false;
        if (m_uiUserVersion > 0) {
            SetError(NI_STREAM_UNKNOWN_VERSION, "Unknown NIF user defined version.");
            return false;
        }
    }

    m_uiObjectCount = 0;
    if (!ReadValue(m_uiObjectCount)) return false;
    // Every object costs the file at least its class index (or, in old files, the length
    // of its class name), so a count the rest of the file cannot back is refused before
    // anything is sized by it.
    const std::uint32_t uiBytesPerObject = m_uiFileVersion >= kClassTableVersion ? 2 : 4;
    if (static_cast<std::uint64_t>(m_uiObjectCount) * uiBytesPerObject > GetBytesLeft()) {
        SetError(NI_STREAM_DAMAGED, "NIF file has more objects than bytes to hold them.");
        return false;
    }
    m_kObjectPointers.clear();
    m_kObjectPointers.reserve(m_uiObjectCount);
    m_kObjectFlags.clear();
    m_kObjectFlags.reserve(m_uiObjectCount);

    m_pkInput->SetEndianSwap(m_ucFileEndian != 1);
    return true;
}

void NiObjectStream::WriteHeader() {
    m_pkOutput->SetEndianSwap(false);
    if (m_pkOutput->WriteText(kHeaderLine) != std::strlen(kHeaderLine)) m_bWriteFailed = true;
    WriteValue(NEWEST_VERSION);
    WriteValue(m_ucSaveEndian);
    WriteValue(std::uint32_t{0});
    WriteValue(m_kObjects.GetSize());
    m_pkOutput->SetEndianSwap(m_ucSaveEndian != 1);
}

// --- Load ------------------------------------------------------------------------------------

bool NiObjectStream::LoadAll() {
    if (!ReadHeader()) return false;
    // Swapped files go through the input's own reads, which swap each element.
    m_bWindowReads = m_ucFileEndian == 1;
    OpenReadWindow();

    m_uiReadCursor = 0;
    ClearTopLevelObjects();
    ClearPendingLinks();

    const bool bClassTable = m_uiFileVersion >= kClassTableVersion;
    if (bClassTable) {
        std::vector<CreateFunction> kCreators;
        if (!ReadClassTable(kCreators)) return AbandonLoad();
        if (!CreateObjectsFromClassTable(kCreators)) return AbandonLoad();
    }
    if (m_uiFileVersion >= kGroupTableVersion && !ReadGroupTable()) return AbandonLoad();

    if (bClassTable) {
        // The class table made every object: the list neither grows nor moves while they
        // read (a replacement takes its slot in place).
        NiObject* const* ppkObjects = m_kObjectPointers.data();
        const std::uint32_t uiCount = m_uiObjectCount;
        const bool bRead = ForEachPrefetched(ppkObjects, uiCount, [this, ppkObjects](std::size_t i) {
            m_uiReadCursor = static_cast<std::uint32_t>(i);
            ppkObjects[i]->ReadFromStream(*this);
            return !m_bDamaged;
        });
        if (!bRead) return AbandonLoad();
        m_uiReadCursor = uiCount;
    } else {
        for (m_uiReadCursor = 0; m_uiReadCursor < m_uiObjectCount; ++m_uiReadCursor) {
            if (!ReadOldFormatObject() || m_bDamaged) return AbandonLoad();
        }
    }

    if (!ReadTopLevelObjects()) return AbandonLoad();

    // A reference still set aside for the first holder of an object that has resolved its own
    // links (mostly a top-level object, which the top-level list holds through the load's own
    // reference) goes back a few objects later, rather than in a pass of its own that would
    // fetch the object from memory again. They go back together: each locked instruction
    // waits for the stores before it, which the links of the objects in between have made.
    // A holder that links such an object before then still takes the reference set aside; one
    // that links it after adds a reference of its own. The pass below takes what is left.
    constexpr std::size_t kReturnBatch = 32;
    std::uint32_t auiToReturn[kReturnBatch];
    std::size_t uiToReturn = 0;
    const auto ReturnBatch = [this, &auiToReturn, &uiToReturn] {
        for (std::size_t i = 0; i < uiToReturn; ++i) {
            std::uint8_t& rucFlags = m_kObjectFlags[auiToReturn[i]];
            if (rucFlags & kFirstLinkReserved) {
                rucFlags &= static_cast<std::uint8_t>(~kFirstLinkReserved);
                // The load's own reference, or the top-level list's, still holds the object.
                m_kObjectPointers[auiToReturn[i]]->DropReference();
            }
        }
        uiToReturn = 0;
    };
    const bool bResolved = ForEachFlagged(m_kObjectFlags, kResolvePass, [&](std::size_t uiIndex) {
        PrefetchObject(m_kObjectPointers, uiIndex + kPrefetchDistance);
        m_kObjectPointers[uiIndex]->ResolveLinks(*this);
        if (m_kObjectFlags[uiIndex] & kFirstLinkReserved) {
            auiToReturn[uiToReturn] = static_cast<std::uint32_t>(uiIndex);
            if (++uiToReturn == kReturnBatch) ReturnBatch();
        }
        return !m_bDamaged;
    });
    if (!bResolved) return AbandonLoad();
    ReturnBatch();
    // Counts are what holders took before any object completes its load.
    ReturnUnclaimedReferences();
    const bool bCompleted = ForEachFlagged(m_kObjectFlags, kCompletePass, [this](std::size_t uiIndex) {
        PrefetchObject(m_kObjectPointers, uiIndex + kPrefetchDistance);
        m_kObjectPointers[uiIndex]->CompleteLoad(*this);
        return !m_bDamaged;
    });
    if (!bCompleted) return AbandonLoad();

    if (ms_pkPostLoadCallbacks && ms_pkPostLoadCallbacks->GetNonEmptyCount() > 0) {
        for (std::uint32_t i = 0; i < m_kTopObjects.GetSize(); ++i) {
            NiObject* pkTop = m_kTopObjects.ElementAt(i);
            if (!pkTop) continue;
            for (std::uint32_t j = 0; j < ms_pkPostLoadCallbacks->GetSize(); ++j) {
                if (PostLoadCallback pfnCallback = ms_pkPostLoadCallbacks->GetAt(j)) pfnCallback(*this, pkTop);
            }
        }
    }

    // Groups go before the objects: an object dropped here may free the group it took
    // arrays from.
    ReleaseUnusedGroups();
    {
        NiEngineLockGuard kGuard(GetStreamLock());
        DropObjects();
    }
    ClearPendingLinks();
    return true;
}

NiObjectStream::CreateFunction NiObjectStream::ReadClassCreator() {
    std::uint32_t uiLength = 0;
    if (!ReadValue(uiLength)) return nullptr;
    if (uiLength > MAX_CLASS_NAME) {
        ReportDamage("NIF file has a class name longer than 255 characters.");
        return nullptr;
    }
    char acName[MAX_CLASS_NAME + 1];
    if (!Read(acName, uiLength, &kSize1, 1)) return nullptr;
    acName[uiLength] = '\0';
    CreateFunction pfnCreate = FindCreator(acName);
    if (!pfnCreate) SetMissingCreatorError(acName);
    return pfnCreate;
}

bool NiObjectStream::ReadClassTable(std::vector<CreateFunction>& rkCreators) {
    std::uint16_t usClassCount = 0;
    if (!ReadValue(usClassCount)) return false;
    rkCreators.reserve(usClassCount);
    for (std::uint32_t i = 0; i < usClassCount; ++i) {
        CreateFunction pfnCreate = ReadClassCreator();
        if (!pfnCreate) return false;
        rkCreators.push_back(pfnCreate);
    }
    return true;
}

bool NiObjectStream::CreateObjectsFromClassTable(const std::vector<CreateFunction>& kCreators) {
    // The header already checked that the file holds a class index for every object.
    // Left unset: the read fills every index, with zeros when the file is cut short.
    const auto pusClassIndices = std::make_unique_for_overwrite<std::uint16_t[]>(m_uiObjectCount);
    const std::span<const std::uint16_t> kClassIndices(pusClassIndices.get(), m_uiObjectCount);
    if (!ReadArray(pusClassIndices.get(), m_uiObjectCount)) return false;
    // The highest index, found without a branch per object, is the only one to check.
    const std::uint16_t usHighest = NiHighestIndex(kClassIndices);
    if (!kClassIndices.empty() && usHighest >= kCreators.size()) {
        ReportDamage("NIF file has a class index out of range.");
        return false;
    }
    // New objects wait in a batch on the stack before they join the lists. The create
    // functions cannot reach the batch's count, so it stays in a register across their
    // calls, where a list's end would be read again after each one. The header reserved
    // room for every object: joining never moves the lists.
    constexpr std::size_t kBatchSize = 64;
    NiObject* apkBatch[kBatchSize];
    std::uint8_t aucBatchFlags[kBatchSize];
    std::size_t uiBatched = 0;
    const auto JoinBatch = [this, &apkBatch, &aucBatchFlags](std::size_t uiCount) {
        m_kObjectPointers.insert(m_kObjectPointers.end(), apkBatch, apkBatch + uiCount);
        m_kObjectFlags.insert(m_kObjectFlags.end(), aucBatchFlags, aucBatchFlags + uiCount);
    };
    // However the loop ends, even by an exception, the lists hold every object made, and
    // the load drops them.
    struct BatchGuard {
        const decltype(JoinBatch)& rkJoin;
        const std::size_t& ruiBatched;
        ~BatchGuard() { rkJoin(ruiBatched); }
    } kGuard{JoinBatch, uiBatched};
    ClassPasses kPasses(kCreators.size(), m_bSetsLinkReferencesAside);
    const CreateFunction* ppfnCreators = kCreators.data();
    for (std::uint16_t usClass : kClassIndices) {
        NiObject* pkObject = ppfnCreators[usClass]();
        if (!pkObject) {
            ReportDamage("NIF file names a class whose create function made nothing.");
            return false;
        }
        const std::uint8_t ucPasses = kPasses.PassesOf(*pkObject, usClass);
        // The load's own reference, and once the load has made a holder that takes its links
        // as references, one set aside for the object's first holder. Without such holders
        // nothing would take it, and giving it back would cost a locked instruction.
        const bool bReserve = kPasses.HolderMade();
        pkObject->AddFirstReferences(bReserve ? 2 : 1);
        apkBatch[uiBatched] = pkObject;
        aucBatchFlags[uiBatched] = static_cast<std::uint8_t>(ucPasses | (bReserve ? kFirstLinkReserved : 0));
        if (++uiBatched == kBatchSize) {
            JoinBatch(kBatchSize);
            uiBatched = 0;
        }
    }
    return true;
}

bool NiObjectStream::ReadGroupTable() {
    std::uint32_t uiGroupCount = 0;
    if (!ReadValue(uiGroupCount) || !CheckCount(uiGroupCount, sizeof(std::uint32_t))) return false;
    std::vector<std::uint32_t> kBlockSizes(uiGroupCount);
    if (!ReadArray(kBlockSizes.data(), uiGroupCount)) return false;
    std::uint64_t ulTotal = 0;
    for (std::uint32_t uiSize : kBlockSizes) ulTotal += uiSize;
    if (ulTotal > GetBytesLeft() * kGroupBytesPerFileByte) {
        ReportDamage("NIF file has groups larger than the file can fill.");
        return false;
    }
    m_kGroups.RemoveAll();
    m_kGroups.SetCapacity(uiGroupCount + 1);
    m_kGroups.SetAt(0, nullptr);
    for (std::uint32_t i = 0; i < uiGroupCount; ++i) m_kGroups.SetAt(i + 1, new NiStreamGroup(kBlockSizes[i]));
    return true;
}

bool NiObjectStream::ReadOldFormatObject() {
    CreateFunction pfnCreate = ReadClassCreator();
    if (!pfnCreate) return false;
    // Held here as well as in the array: the object may put a replacement in its place
    // while it reads.
    NiPointer<NiObject> spObject = pfnCreate();
    if (!spObject) {
        ReportDamage("NIF file names a class whose create function made nothing.");
        return false;
    }
    m_kObjectPointers.push_back(spObject);
    spObject->AddReference();
    m_kObjectFlags.push_back(LoadPassesOf(*spObject));
    spObject->ReadFromStream(*this);
    return true;
}

bool NiObjectStream::ReadTopLevelObjects() {
    std::uint32_t uiCount = 0;
    if (!ReadValue(uiCount) || !CheckCount(uiCount, sizeof(std::uint32_t))) return false;
    // Left unset: the read fills every link, with zeros when the file is cut short.
    const auto puiLinks = std::make_unique_for_overwrite<std::uint32_t[]>(uiCount);
    if (!ReadArray(puiLinks.get(), uiCount)) return false;
    m_kTopObjects.SetCapacity(uiCount);
    for (std::uint32_t uiLink : std::span<const std::uint32_t>(puiLinks.get(), uiCount)) {
        NiObject* pkObject = ObjectForLink(uiLink);
        if (m_bDamaged) return false;
        // The first entry naming an object takes over the load's reference; the load keeps
        // the object through its plain pointer until it ends.
        if (pkObject && !(m_kObjectFlags[uiLink] & kAdoptedFlag)) {
            m_kObjectFlags[uiLink] |= kAdoptedFlag;
            m_kTopObjects.Add(NiPointer<NiObject>::Adopt(pkObject));
        } else {
            m_kTopObjects.Add(pkObject);
        }
    }
    return true;
}

bool NiObjectStream::AbandonLoad() {
    ReleaseUnusedGroups();
    {
        NiEngineLockGuard kGuard(GetStreamLock());
        ReturnAdoptedReferences();
        m_kTopObjects.RemoveAll();
        DropObjects();
    }
    ClearPendingLinks();
    return false;
}

void NiObjectStream::DropObjects() {
    // A load stopped before its links were resolved still holds references set aside for
    // first holders.
    ReturnUnclaimedReferences();
    // Replaced objects go first, then the loaded ones in file order.
    m_kReplacedObjects.clear();
    // The lists stay as they are while the references go: no object reaches the stream
    // as it is destroyed.
    NiObject* const* ppkObjects = m_kObjectPointers.data();
    const std::uint8_t* pucFlags = m_kObjectFlags.data();
    const std::size_t uiCount = m_kObjectPointers.size();
    // The lists grow together; only a load cut short between the two appends of one
    // object leaves an object without its flags byte, and that one is not adopted.
    const std::size_t uiWithFlags = std::min(uiCount, m_kObjectFlags.size());
    ForEachPrefetched(ppkObjects, uiWithFlags, [ppkObjects, pucFlags](std::size_t i) {
        NiObject* pkObject = ppkObjects[i];
        if (pkObject && !(pucFlags[i] & kAdoptedFlag)) pkObject->DropReference();
        return true;
    });
    for (std::size_t i = uiWithFlags; i < uiCount; ++i) {
        if (NiObject* pkObject = ppkObjects[i]) pkObject->DropReference();
    }
    m_kObjectPointers.clear();
    m_kObjectFlags.clear();
    m_kObjects.RemoveAll();
    m_kObjects.SetCapacity(0);
}

void NiObjectStream::ReturnUnclaimedReferences() {
    static_assert((kFirstLinkReserved & (kEveryPass | kAdoptedFlag)) == 0);
    // The load's own reference, or the top-level list's, still holds each object: none is
    // destroyed here.
    ForEachFlagged(m_kObjectFlags, kFirstLinkReserved, [this](std::size_t uiIndex) {
        PrefetchObject(m_kObjectPointers, uiIndex + kPrefetchDistance);
        m_kObjectFlags[uiIndex] &= static_cast<std::uint8_t>(~kFirstLinkReserved);
        m_kObjectPointers[uiIndex]->DropReference();
        return true;
    });
}

void NiObjectStream::ReturnAdoptedReferences() {
    for (std::size_t i = 0; i < m_kObjectFlags.size(); ++i) {
        if (m_kObjectFlags[i] & kAdoptedFlag) {
            m_kObjectFlags[i] &= static_cast<std::uint8_t>(~kAdoptedFlag);
            m_kObjectPointers[i]->AddReference();
        }
    }
}

void NiObjectStream::ClearPendingLinks() {
    m_kLinkIds.Clear();
    m_kLinkCounts.Clear();
}

void NiObjectStream::ReleaseUnusedGroups() {
    // The table does not own its groups: an object that took arrays from one frees it with
    // its last array. A group nothing took from has no such holder and is freed here, so
    // an object must not keep a group it took no array from.
    for (std::uint32_t i = 1; i < m_kGroups.GetSize(); ++i) {
        NiStreamGroup* pkGroup = m_kGroups.GetAt(i);
        if (pkGroup && pkGroup->GetUseCount() == 0) delete pkGroup;
    }
    m_kGroups.RemoveAll();
    m_kGroups.SetAt(0, nullptr);
}

// --- Save ------------------------------------------------------------------------------------

bool NiObjectStream::SaveAll() {
    m_bWriteFailed = false;
    m_kSaveIds.clear();
    RegisterTopLevelObjects();
    WriteHeader();

    // Class table: names numbered in order of first appearance.
    const std::uint32_t uiObjectCount = m_kObjects.GetSize();
    std::unordered_map<std::string_view, std::uint16_t> kClassIndex;
    std::vector<const char*> kClassNames;
    std::vector<std::uint16_t> kObjectClasses(uiObjectCount);
    for (std::uint32_t i = 0; i < uiObjectCount; ++i) {
        const char* pcName = m_kObjects.ElementAt(i)->GetTypeObject()->GetName();
        auto [kIt, bNew] = kClassIndex.try_emplace(pcName, static_cast<std::uint16_t>(kClassNames.size()));
        if (bNew) kClassNames.push_back(pcName);
        kObjectClasses[i] = kIt->second;
    }
    // The table numbers classes with 16 bits; a save of more classes cannot be read back.
    const bool bTooManyClasses = kClassNames.size() > std::numeric_limits<std::uint16_t>::max();
    WriteValue(static_cast<std::uint16_t>(kClassNames.size()));
    for (const char* pcName : kClassNames) WriteCString(pcName);
    WriteArray(kObjectClasses.data(), uiObjectCount);

    // Group table: the groups of the saved objects, each sized by what its users want.
    m_kGroups.RemoveAll();
    m_kGroups.SetAt(0, nullptr);
    std::vector<std::uint32_t> kBlockSizes(1, 0);
    for (std::uint32_t i = 0; i < uiObjectCount; ++i) {
        NiObject* pkObject = m_kObjects.ElementAt(i);
        NiStreamGroup* pkGroup = pkObject->GetGroup();
        if (!pkGroup) continue;
        std::uint32_t uiIndex = GetGroupIndex(pkGroup);
        if (uiIndex == 0) {
            uiIndex = m_kGroups.Add(pkGroup);
            kBlockSizes.push_back(0);
        }
        kBlockSizes[uiIndex] += pkObject->GetGroupBlockSize();
    }
    WriteValue(m_kGroups.GetSize() - 1);
    WriteArray(kBlockSizes.data() + 1, static_cast<std::uint32_t>(kBlockSizes.size() - 1));

    for (std::uint32_t i = 0; i < uiObjectCount; ++i) m_kObjects.ElementAt(i)->WriteToStream(*this);
    WriteTopLevelObjects();

    {
        NiEngineLockGuard kGuard(GetStreamLock());
        DropObjects();
    }
    m_kSaveIds.clear();
    // The saved objects keep their groups; the table only named them for this save.
    m_kGroups.RemoveAll();
    m_kGroups.SetAt(0, nullptr);
    return !m_bWriteFailed && !bTooManyClasses;
}

void NiObjectStream::RegisterTopLevelObjects() {
    for (std::uint32_t i = 0; i < m_kTopObjects.GetSize(); ++i) {
        if (NiObject* pkObject = m_kTopObjects.ElementAt(i)) pkObject->RegisterForSave(*this);
    }
}

// A null top-level entry is written as a null link and loads back as one.
void NiObjectStream::WriteTopLevelObjects() {
    WriteValue(m_kTopObjects.GetSize());
    for (std::uint32_t i = 0; i < m_kTopObjects.GetSize(); ++i) WriteLink(m_kTopObjects.ElementAt(i));
}

bool NiObjectStream::RegisterObject(NiObject* pkObject) {
    if (!pkObject) return false;
    const auto [kIt, bNew] = m_kSaveIds.try_emplace(pkObject, m_kObjects.GetSize());
    if (!bNew) return false;
    // A save does not know its object count in advance; growing by at least the size so
    // far keeps registering a large graph linear instead of copying the array every
    // 1024 objects.
    const std::uint32_t uiSize = m_kObjects.GetSize();
    if (uiSize == m_kObjects.GetCapacity()) m_kObjects.SetCapacity(uiSize + std::max(uiSize, kObjectGrowStep));
    m_kObjects.Add(pkObject);
    return true;
}

std::uint32_t NiObjectStream::GetLinkId(const NiObject* pkObject) const {
    if (!pkObject) return NULL_LINK;
    const auto kIt = m_kSaveIds.find(pkObject);
    return kIt == m_kSaveIds.end() ? NULL_LINK : kIt->second;
}

void NiObjectStream::WriteLink(const NiObject* pkObject) {
    WriteValue(GetLinkId(pkObject));
}

void NiObjectStream::PlaceLoadedObject(NiObject* pkObject) {
    if (!pkObject || m_uiReadCursor >= m_kObjectPointers.size()) return;
    // The replaced object is usually the one calling: it lives on until the load ends.
    NiObject* pkReplaced = m_kObjectPointers[m_uiReadCursor];
    m_kReplacedObjects.emplace_back(pkReplaced);
    const bool bReserved = (m_kObjectFlags[m_uiReadCursor] & kFirstLinkReserved) != 0;
    // The load's own reference to the replacement. None is set aside for it: its first
    // holder adds a reference of its own.
    pkObject->AddReference();
    m_kObjectPointers[m_uiReadCursor] = pkObject;
    m_kObjectFlags[m_uiReadCursor] = LoadPassesOf(*pkObject);
    if (pkReplaced) {
        if (bReserved) pkReplaced->DropReference();
        pkReplaced->DropReference();
    }
}

// --- Top-level objects and catalog ---------------------------------------------------------

void NiObjectStream::AddTopLevelObject(NiObject* pkObject) {
    // Files usually have one or a few top-level objects, hence the step of 1; a caller
    // adding many must not pay a copy of the list for each.
    const std::uint32_t uiSize = m_kTopObjects.GetSize();
    if (uiSize == m_kTopObjects.GetCapacity()) m_kTopObjects.SetCapacity(uiSize + std::max(uiSize, 1u));
    m_kTopObjects.Add(pkObject);
}

void NiObjectStream::ClearTopLevelObjects() {
    NiEngineLockGuard kGuard(GetStreamLock());
    ReturnAdoptedReferences();
    m_kTopObjects.RemoveAll();
}

void NiObjectStream::SetTextureCatalog(NiTextureCatalog* pkCatalog) {
    NiEngineLockGuard kGuard(GetStreamLock());
    m_spTextureCatalog = pkCatalog;
}

NiTextureCatalog* NiObjectStream::GetTextureCatalog() const {
    return m_spTextureCatalog;
}

NiObject* NiObjectStream::FindTexture(const char* pcFileName, const NiObject* pkRequester) {
    return m_spTextureCatalog ? m_spTextureCatalog->Find(pcFileName, pkRequester) : nullptr;
}

void NiObjectStream::RememberTexture(const char* pcFileName, NiObject* pkTexture) {
    if (m_spTextureCatalog) m_spTextureCatalog->Remember(pcFileName, pkTexture);
}

// --- Primitives --------------------------------------------------------------------------------

bool NiObjectStream::Read(void* pvBuffer, std::uint32_t uiByteCount, const unsigned int* puiSizes,
                          unsigned int uiNumSizes) {
    if (uiByteCount == 0) return !m_bDamaged;
    if (uiByteCount <= static_cast<std::size_t>(m_pucWindowEnd - m_pucWindowNext)) {
        NiCopyBytes(pvBuffer, m_pucWindowNext, uiByteCount);
        m_pucWindowNext += uiByteCount;
        return true;
    }
    CloseReadWindow();
    const bool bRead = ReadFromInput(pvBuffer, uiByteCount, puiSizes, uiNumSizes);
    if (m_bWindowReads) OpenReadWindow();
    return bRead;
}

bool NiObjectStream::ReadFromInput(void* pvBuffer, std::uint32_t uiByteCount, const unsigned int* puiSizes,
                                   unsigned int uiNumSizes) {
    if (!m_pkInput || m_bDamaged || uiByteCount > m_ulBytesPastWindow) {
        std::memset(pvBuffer, 0, uiByteCount);
        if (!m_bDamaged) ReportDamage(nullptr);
        return false;
    }
    const unsigned int uiRead = m_pkInput->Read(pvBuffer, uiByteCount, puiSizes, uiNumSizes);
    m_ulBytesPastWindow -= uiRead;
    if (uiRead != uiByteCount) {
        std::memset(static_cast<unsigned char*>(pvBuffer) + uiRead, 0, uiByteCount - uiRead);
        ReportDamage(nullptr);
        return false;
    }
    return true;
}

void NiObjectStream::Write(const void* pvBuffer, std::uint32_t uiByteCount, const unsigned int* puiSizes,
                           unsigned int uiNumSizes) {
    if (uiByteCount == 0 || !m_pkOutput) return;
    if (m_pkOutput->Write(pvBuffer, uiByteCount, puiSizes, uiNumSizes) != uiByteCount) m_bWriteFailed = true;
}

void NiObjectStream::WriteBool(bool bValue) {
    const std::uint8_t ucValue = bValue ? 1 : 0;
    Write(&ucValue, 1, &kSize1, 1);
}

bool NiObjectStream::ReadCStringText(char*& rpcText, std::uint32_t uiLength) {
    if (!CheckCount(uiLength, 1)) return false;
    char* pcText = new char[uiLength + 1];
    if (!Read(pcText, uiLength, &kSize1, 1)) {
        delete[] pcText;
        return false;
    }
    if (pcText[0] == '\0') {
        delete[] pcText;
        return true;
    }
    pcText[uiLength] = '\0';
    rpcText = pcText;
    return true;
}

bool NiObjectStream::ReadString(BrString& rkText) {
    // Names, the texts read most, are short.
    constexpr std::uint32_t kShortText = 128;
    std::uint32_t uiLength = 0;
    const bool bLengthRead = ReadValue(uiLength);
    if (!bLengthRead || static_cast<std::int32_t>(uiLength) <= 0 || !CheckCount(uiLength, 1)) {
        rkText.Assign(nullptr);
        // A length of 0 or a negative one is no text, and no fault.
        return bLengthRead && static_cast<std::int32_t>(uiLength) <= 0;
    }
    char acShort[kShortText];
    std::unique_ptr<char[]> pcLong;
    char* pcText = acShort;
    if (uiLength >= kShortText) {
        pcLong.reset(new char[uiLength + 1]);
        pcText = pcLong.get();
    }
    if (!Read(pcText, uiLength, &kSize1, 1)) {
        rkText.Assign(nullptr);
        return false;
    }
    pcText[uiLength] = '\0';
    rkText.Assign(pcText);
    return true;
}

void NiObjectStream::WriteCString(const char* pcText) {
    const std::uint32_t uiLength = pcText ? static_cast<std::uint32_t>(std::strlen(pcText)) : 0;
    WriteValue(uiLength);
    Write(pcText, uiLength, &kSize1, 1);
}

bool NiObjectStream::CheckCount(std::uint32_t uiCount, std::uint32_t uiElementSize) {
    if (m_bDamaged) return false;
    if (static_cast<std::uint64_t>(uiCount) * uiElementSize <= GetBytesLeft()) return true;
    ReportDamage("NIF file has a count larger than the rest of the file.");
    return false;
}

void NiObjectStream::OpenReadWindow() {
    if (!m_pkInput || m_bDamaged || !m_bWindowReads) return;
    const unsigned char* pucBytes = nullptr;
    const std::uint64_t ulShown = std::min<std::uint64_t>(m_pkInput->ShowBuffered(pucBytes), m_ulBytesPastWindow);
    if (!pucBytes || ulShown == 0) return;
    m_ulBytesPastWindow -= ulShown;
    m_pucWindowStart = pucBytes;
    m_pucWindowNext = pucBytes;
    m_pucWindowEnd = pucBytes + ulShown;
}

void NiObjectStream::CloseReadWindow() {
    if (m_pucWindowStart && m_pkInput) {
        m_pkInput->TakeBuffered(static_cast<unsigned int>(m_pucWindowNext - m_pucWindowStart));
    }
    m_ulBytesPastWindow += static_cast<std::uint64_t>(m_pucWindowEnd - m_pucWindowNext);
    m_pucWindowStart = nullptr;
    m_pucWindowNext = nullptr;
    m_pucWindowEnd = nullptr;
}

void NiObjectStream::ReportDamage(const char* pcReason) {
    if (m_bDamaged) return;
    CloseReadWindow();
    m_bDamaged = true;
    SetError(NI_STREAM_DAMAGED, pcReason ? pcReason : "NIF file ends early.");
}

std::uint32_t NiObjectStream::ReadLinkIdArray() {
    std::uint32_t uiCount = 0;
    if (!ReadValue(uiCount) || !CheckCount(uiCount, sizeof(std::uint32_t))) {
        m_kLinkCounts.Push(0);
        return 0;
    }
    m_kLinkCounts.Push(uiCount);
    for (std::uint32_t uiLeft = uiCount; uiLeft > 0;) {
        std::uint32_t* puiIds = nullptr;
        const std::uint32_t uiRun = m_kLinkIds.Extend(uiLeft, puiIds);
        // The count was checked against the file above, and the window holds only bytes of
        // the file: a run it holds is copied straight from it.
        const std::size_t uiBytes = std::size_t{uiRun} * sizeof(std::uint32_t);
        if (uiBytes <= static_cast<std::size_t>(m_pucWindowEnd - m_pucWindowNext)) {
            std::memcpy(puiIds, m_pucWindowNext, uiBytes);
            m_pucWindowNext += uiBytes;
        } else {
            ReadArray(puiIds, uiRun);
        }
        uiLeft -= uiRun;
    }
    return uiCount;
}

void NiObjectStream::QueueLinkCount(std::uint32_t uiCount) {
    m_kLinkCounts.Push(uiCount);
}

NiObject* NiObjectStream::ReportNoLinkLeft() {
    ReportDamage("NIF object took more links than it read.");
    return nullptr;
}

std::uint32_t NiObjectStream::ReportNoLinkCountLeft() {
    ReportDamage("NIF object took more link counts than it read.");
    return 0;
}

NiObject* NiObjectStream::ObjectForLinkPastList(std::uint32_t uiLinkId) {
    if (uiLinkId == NULL_LINK || uiLinkId < m_uiObjectCount) return nullptr;
    return ReportLinkOutOfRange();
}

NiObject* NiObjectStream::ReportLinkOutOfRange() {
    ReportDamage("NIF file has a link out of range.");
    return nullptr;
}

NiStreamGroup* NiObjectStream::GetGroup(std::uint32_t uiIndex) const {
    return m_kGroups.GetAt(uiIndex);
}

std::uint32_t NiObjectStream::GetGroupIndex(const NiStreamGroup* pkGroup) const {
    if (!pkGroup) return 0;
    for (std::uint32_t i = 1; i < m_kGroups.GetSize(); ++i) {
        if (m_kGroups.GetAt(i) == pkGroup) return i;
    }
    return 0;
}

// --- Errors ------------------------------------------------------------------------------------

void NiObjectStream::SetError(std::uint32_t uiCode, const char* pcText) {
    m_uiErrorCode = uiCode;
    // The text may be the stream's own error text, or a tail of it.
    const std::size_t uiLength = std::min<std::size_t>(std::strlen(pcText), sizeof(m_acErrorText) - 1);
    std::memmove(m_acErrorText, pcText, uiLength);
    m_acErrorText[uiLength] = '\0';
}

void NiObjectStream::SetMissingCreatorError(const char* pcClassName) {
    m_uiErrorCode = NI_STREAM_NO_CREATE_FUNCTION;
    constexpr int iNameRoom = ERROR_TEXT_SIZE - sizeof(": cannot find create function.");
    std::snprintf(m_acErrorText, sizeof(m_acErrorText), "%.*s: cannot find create function.", iNameRoom, pcClassName);
}

// --- Registry ------------------------------------------------------------------------------------

void NiObjectStream::CreateRegistry() {
    if (!ms_pkCreators) ms_pkCreators = new NiTStringPointerMap<CreateFunction>(kRegistryBuckets, false);
    if (!ms_pkPostLoadCallbacks) ms_pkPostLoadCallbacks = new NiTArray<PostLoadCallback>(0, kCallbackGrowStep);
}

void NiObjectStream::DestroyRegistry() {
    delete ms_pkCreators;
    ms_pkCreators = nullptr;
    delete ms_pkPostLoadCallbacks;
    ms_pkPostLoadCallbacks = nullptr;
}

bool NiObjectStream::HasRegistry() {
    return ms_pkCreators != nullptr;
}

void NiObjectStream::RegisterCreator(const char* pcClassName, CreateFunction pfnCreate) {
    if (ms_pkCreators && pcClassName) ms_pkCreators->SetAt(pcClassName, pfnCreate);
}

void NiObjectStream::UnregisterCreator(const char* pcClassName) {
    if (ms_pkCreators && pcClassName) ms_pkCreators->RemoveAt(pcClassName);
}

NiObjectStream::CreateFunction NiObjectStream::FindCreator(const char* pcClassName) {
    CreateFunction pfnCreate = nullptr;
    if (!ms_pkCreators || !pcClassName || !ms_pkCreators->GetAt(pcClassName, pfnCreate)) return nullptr;
    return pfnCreate;
}

NiObject* NiObjectStream::CreateObjectByName(const char* pcClassName) {
    CreateFunction pfnCreate = FindCreator(pcClassName);
    return pfnCreate ? pfnCreate() : nullptr;
}

void NiObjectStream::RegisterPostLoadCallback(PostLoadCallback pfnCallback) {
    if (ms_pkPostLoadCallbacks && pfnCallback) ms_pkPostLoadCallbacks->AddFirstEmpty(pfnCallback);
}

void NiObjectStream::UnregisterPostLoadCallback(PostLoadCallback pfnCallback) {
    if (!ms_pkPostLoadCallbacks || !pfnCallback) return;
    for (std::uint32_t i = 0; i < ms_pkPostLoadCallbacks->GetSize(); ++i) {
        if (ms_pkPostLoadCallbacks->GetAt(i) == pfnCallback) {
            ms_pkPostLoadCallbacks->RemoveAt(i);
            return;
        }
    }
}

bool NiObjectStream::HasPostLoadCallback(PostLoadCallback pfnCallback) {
    if (!ms_pkPostLoadCallbacks || !pfnCallback) return false;
    for (std::uint32_t i = 0; i < ms_pkPostLoadCallbacks->GetSize(); ++i) {
        if (ms_pkPostLoadCallbacks->GetAt(i) == pfnCallback) return true;
    }
    return false;
}

NiEngineLock& NiObjectStream::GetStreamLock() {
    static NiEngineLock s_kLock;
    return s_kLock;
}

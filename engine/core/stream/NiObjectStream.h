#pragma once
// Reads and writes NIF model and KF animation files, and keeps the process-wide registry
// of create functions by class name.
//
// The stream owns the framing (header line, versions, class table, group table, object
// order, links, top-level objects) and the order of the load passes: read every object,
// resolve every object's links, complete every object's load, run the post-load
// callbacks. Each object reads and writes its own contents through the primitives below.
//
// Files are untrusted: every count, length, index and link read through the primitives
// is checked against the bytes left in the file and against the stream's tables, and a
// damaged file fails its load with NI_STREAM_DAMAGED instead of reaching past its data.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/containers/NiTStringPointerMap.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/stream/NiStreamLinkQueue.h"
#include "engine/core/system/NiPathResolver.h"
#include "engine/core/system/NiSystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

class BrString;
class NiByteStream;
class NiStreamGroup;
class NiTextureCatalog;

enum NiStreamError : std::uint32_t {
    NI_STREAM_OK = 0,
    NI_STREAM_CANNOT_OPEN = 1,        // "Cannot open file."
    NI_STREAM_NOT_NIF = 2,            // "Not a NIF file"
    NI_STREAM_TOO_OLD = 3,            // "NIF version is too old."
    NI_STREAM_UNKNOWN_VERSION = 4,    // "Unknown NIF version." / "Unknown NIF user defined version."
    NI_STREAM_NO_CREATE_FUNCTION = 5, // "<class>: cannot find create function."
    NI_STREAM_DAMAGED = 6,            // a count, index, link or length the file cannot back
};

class NiObjectStream {
public:
    using CreateFunction = NiObject* (*)();
    using PostLoadCallback = void (*)(NiObjectStream& kStream, NiObject* pkTopLevelObject);

    static constexpr std::uint32_t OLDEST_VERSION = 0x04020100;   // 4.2.1.0
    static constexpr std::uint32_t NEWEST_VERSION = 0x14000004;   // 20.0.0.4, what the writer writes
    static constexpr std::uint32_t NULL_LINK = 0xFFFFFFFF;
    static constexpr std::uint32_t MAX_CLASS_NAME = 255;
    static constexpr std::uint32_t PATH_SIZE = 260;
    static constexpr std::uint32_t ERROR_TEXT_SIZE = 260;

    NiObjectStream();
    virtual ~NiObjectStream();
    NiObjectStream(const NiObjectStream&) = delete;
    NiObjectStream& operator=(const NiObjectStream&) = delete;

    // Loading and saving; all answer true on success.
    virtual bool LoadFromByteStream(NiByteStream* pkStream);
    // Reads the caller's bytes in place; they are neither copied nor freed.
    virtual bool LoadFromBuffer(const void* pvData, std::uint32_t uiSize);
    virtual bool LoadFromPath(const char* pcPath);
    virtual bool SaveToByteStream(NiByteStream* pkStream);
    // The caller frees the buffer with delete[].
    virtual bool SaveToBuffer(unsigned char*& rpucData, std::uint32_t& ruiSize);
    virtual bool SaveToPath(const char* pcPath);
    virtual void NoOpHook();

    // During RegisterForSave: false when the object already has a save identifier, else
    // numbers it and keeps it for the save.
    virtual bool RegisterObject(NiObject* pkObject);
    // During ReadFromStream: the object takes the place of the one being read, so links
    // to that index reach it.
    virtual void PlaceLoadedObject(NiObject* pkObject);
    // The save identifier; NULL_LINK for null or an unregistered object.
    virtual std::uint32_t GetLinkId(const NiObject* pkObject) const;
    virtual void WriteLink(const NiObject* pkObject);

    // Whether a load sets a reference aside for each object's first holder (on from the
    // start). Off, every holder adds its own reference: every count comes out the same.
    void SetSetsLinkReferencesAside(bool bSetsAside) { m_bSetsLinkReferencesAside = bSetsAside; }

    // Loads always finish on the caller's thread; nothing to wait for.
    bool FinishBackgroundLoad() { return true; }

    // Top-level objects: what a load produces and what a save starts from.
    void AddTopLevelObject(NiObject* pkObject);
    std::uint32_t GetTopLevelObjectCount() const { return m_kTopObjects.GetSize(); }
    NiObject* GetTopLevelObjectAt(std::uint32_t uiIndex) const {
        return uiIndex < m_kTopObjects.GetSize() ? m_kTopObjects.ElementAt(uiIndex).Get() : nullptr;
    }
    void ClearTopLevelObjects();

    // The last failure; a later success does not clear it.
    std::uint32_t GetErrorCode() const { return m_uiErrorCode; }
    const char* GetErrorText() const { return m_acErrorText; }

    std::uint32_t GetFileVersion() const { return m_uiFileVersion; }
    std::uint32_t GetUserVersion() const { return m_uiUserVersion; }
    std::uint8_t GetFileEndian() const { return m_ucFileEndian; }
    const char* GetPath() const { return m_acPath; }
    NiPathResolver& GetPathResolver() { return *m_pkPathResolver; }

    // Null is allowed: texture lookups then find nothing and remember nothing.
    void SetTextureCatalog(NiTextureCatalog* pkCatalog);
    NiTextureCatalog* GetTextureCatalog() const;
    NiObject* FindTexture(const char* pcFileName, const NiObject* pkRequester);
    void RememberTexture(const char* pcFileName, NiObject* pkTexture);

    // --- Primitives for object contents -------------------------------------------------

    // A run of elements of the given sizes (the pattern repeats over the byte count),
    // byte-reversed when the file's order differs. A read the file cannot satisfy fills
    // the buffer with zeros, marks the load damaged and answers false; so does every
    // read after the first failure.
    bool Read(void* pvBuffer, std::uint32_t uiByteCount, const unsigned int* puiSizes,
              unsigned int uiNumSizes);
    void Write(const void* pvBuffer, std::uint32_t uiByteCount, const unsigned int* puiSizes,
               unsigned int uiNumSizes);

    template <class T>
    bool ReadValue(T& rValue) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        const unsigned char* pucNext = m_pucWindowNext;
        if (sizeof(T) <= static_cast<std::size_t>(m_pucWindowEnd - pucNext)) {
            // Stored through its own type after the cursor moves: a byte copy into the
            // caller's value could write anything, and the cursor would be read again.
            T value;
            std::memcpy(&value, pucNext, sizeof(T));
            m_pucWindowNext = pucNext + sizeof(T);
            rValue = value;
            return true;
        }
        const unsigned int uiSize = sizeof(T);
        return Read(&rValue, sizeof(T), &uiSize, 1);
    }
    template <class T>
    bool ReadArray(T* pValues, std::uint32_t uiCount) {
        static_assert(std::is_arithmetic_v<T>);
        if (!CheckCount(uiCount, sizeof(T))) {
            // Zeros, as a short read leaves: callers go on with what they read, damaged or not.
            std::fill_n(pValues, uiCount, T{});
            return false;
        }
        const unsigned int uiSize = sizeof(T);
        return Read(pValues, uiCount * static_cast<std::uint32_t>(sizeof(T)), &uiSize, 1);
    }
    // One byte: 0 false, anything else true.
    bool ReadBool(bool& rbValue) {
        std::uint8_t ucValue = 0;
        const bool bRead = ReadValue(ucValue);
        rbValue = ucValue != 0;
        return bRead;
    }

    template <class T>
    void WriteValue(const T& value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        const unsigned int uiSize = sizeof(T);
        Write(&value, sizeof(T), &uiSize, 1);
    }
    template <class T>
    void WriteArray(const T* pValues, std::uint32_t uiCount) {
        static_assert(std::is_arithmetic_v<T>);
        const unsigned int uiSize = sizeof(T);
        Write(pValues, uiCount * static_cast<std::uint32_t>(sizeof(T)), &uiSize, 1);
    }
    void WriteBool(bool bValue);

    // u32 length and the bytes. A length of 0 or one negative as a signed number gives no
    // text (null), and so do bytes that end before their first character: the writer stores
    // an empty text as length 0, so a text read as empty would be saved back as none.
    // Otherwise a new text the caller frees with delete[].
    bool ReadCString(char*& rpcText) {
        rpcText = nullptr;
        std::uint32_t uiLength = 0;
        if (!ReadValue(uiLength)) return false;
        if (static_cast<std::int32_t>(uiLength) <= 0) return true;
        return ReadCStringText(rpcText, uiLength);
    }
    // The same text into a string: no text (and any failure) gives the string's empty
    // text. Short texts pass through the stack instead of a copy of their own.
    bool ReadString(BrString& rkText);
    void WriteCString(const char* pcText);

    // True when `uiCount` elements of `uiElementSize` bytes can still be in the file;
    // otherwise marks the load damaged. Readers check every count before allocating.
    bool CheckCount(std::uint32_t uiCount, std::uint32_t uiElementSize);
    // Marks the load damaged with a reason; the load stops after the current object.
    // Only the first reason is kept.
    void ReportDamage(const char* pcReason);
    bool IsDamaged() const { return m_bDamaged; }
    // Bytes the file still holds after what was read.
    std::uint64_t GetBytesLeft() const {
        return m_ulBytesPastWindow + static_cast<std::uint64_t>(m_pucWindowEnd - m_pucWindowNext);
    }

    // Links: identifiers queued while reading are taken back, in the same order, while
    // resolving.
    void ReadLinkId() {
        std::uint32_t uiLink = NULL_LINK;
        ReadValue(uiLink);
        m_kLinkIds.Push(uiLink);
    }
    // A u32 count and that many links; answers the count queued (0 for a count the file
    // cannot back).
    std::uint32_t ReadLinkIdArray();
    void QueueLinkCount(std::uint32_t uiCount);
    NiObject* ReadObjectLink() {
        std::uint32_t uiLink = NULL_LINK;
        if (!ReadValue(uiLink)) return nullptr;
        return ObjectForLink(uiLink);
    }
    NiObject* NextLinkedObject() {
        if (!m_kLinkIds.HasNext()) return ReportNoLinkLeft();
        return ObjectForLink(m_kLinkIds.Next());
    }
    // The same object, held. The first holder of an object this load made takes the
    // reference the load set aside for it when it made it, so linking it takes no locked
    // instruction; later holders add their own, and so may a first holder that links an
    // object well after that object resolved its own links (the load gives back what is
    // still set aside by then). The load keeps its own reference apart until it ends, so a
    // holder that lets go early cannot destroy what the load still walks.
    NiPointer<NiObject> NextLinkedReference() {
        if (!m_kLinkIds.HasNext()) return ReportNoLinkLeft();
        return ReferenceForLink(m_kLinkIds.Next());
    }
    // ReadObjectLink's object, held the same way.
    NiPointer<NiObject> ReadLinkedReference() {
        std::uint32_t uiLink = NULL_LINK;
        if (!ReadValue(uiLink)) return nullptr;
        return ReferenceForLink(uiLink);
    }
    std::uint32_t NextLinkCount() {
        if (!m_kLinkCounts.HasNext()) return ReportNoLinkCountLeft();
        return m_kLinkCounts.Next();
    }

    // Block-allocation groups: index 0 is no group.
    std::uint32_t GetGroupTableSize() const { return m_kGroups.GetSize(); }
    NiStreamGroup* GetGroup(std::uint32_t uiIndex) const;
    // While saving: the group's index in the table written, 0 when null or absent.
    std::uint32_t GetGroupIndex(const NiStreamGroup* pkGroup) const;

    // Settings that base readers of files older than 10.0.1.2 leave for the readers of
    // their subclasses; never written.
    std::uint16_t GetSceneObjectFlags() const { return m_usSceneObjectFlags; }
    void SetSceneObjectFlags(std::uint16_t usFlags) { m_usSceneObjectFlags = usFlags; }
    std::uint16_t GetControllerFlags() const { return m_usControllerFlags; }
    void SetControllerFlags(std::uint16_t usFlags) { m_usControllerFlags = usFlags; }
    std::uint16_t GetPropertyFlags() const { return m_usPropertyFlags; }
    void SetPropertyFlags(std::uint16_t usFlags) { m_usPropertyFlags = usFlags; }

    // --- Creator registry and post-load callbacks (process-wide) ------------------------

    static void CreateRegistry();
    static void DestroyRegistry();
    static bool HasRegistry();
    // The name is not copied: it must stay valid until it is unregistered.
    static void RegisterCreator(const char* pcClassName, CreateFunction pfnCreate);
    static void UnregisterCreator(const char* pcClassName);
    static CreateFunction FindCreator(const char* pcClassName);
    // A new empty object of that class, or null when the name is not registered.
    static NiObject* CreateObjectByName(const char* pcClassName);
    static void RegisterPostLoadCallback(PostLoadCallback pfnCallback);
    static void UnregisterPostLoadCallback(PostLoadCallback pfnCallback);
    static bool HasPostLoadCallback(PostLoadCallback pfnCallback);

    // Held while a stream empties its object lists and while a catalog is replaced.
    static NiEngineLock& GetStreamLock();

protected:
    virtual bool ReadHeader();
    virtual void WriteHeader();
    virtual bool LoadAll();
    virtual bool SaveAll();
    virtual void RegisterTopLevelObjects();
    virtual bool ReadTopLevelObjects();
    virtual void WriteTopLevelObjects();
    virtual bool ReadOldFormatObject();

    // For a reader of layouts older than the header accepts: the version the objects of
    // this load are read as.
    void SetFileVersion(std::uint32_t uiVersion) { m_uiFileVersion = uiVersion; }

private:
    void SetError(std::uint32_t uiCode, const char* pcText);
    void SetMissingCreatorError(const char* pcClassName);
    // A u32-length class name and its registered create function; null (and the error
    // set) when the name is too long, cut short or not registered.
    CreateFunction ReadClassCreator();
    bool ReadClassTable(std::vector<CreateFunction>& rkCreators);
    bool CreateObjectsFromClassTable(const std::vector<CreateFunction>& kCreators);
    bool ReadGroupTable();
    // Frees the groups no object took an array from and empties the group table.
    void ReleaseUnusedGroups();
    // Drops everything a load made and answers false.
    bool AbandonLoad();
    void DropObjects();
    // Gives the load back its own reference to every object the top-level list took over.
    void ReturnAdoptedReferences();
    // Drops the references set aside for first holders that no holder took.
    void ReturnUnclaimedReferences();
    void ClearPendingLinks();
    NiPointer<NiObject> ReferenceForLink(std::uint32_t uiLinkId) {
        // Both lists hold every object made so far, and only objects a class table made
        // up front have a reference set aside.
        if (uiLinkId < m_kObjectPointers.size()) {
            NiObject* pkObject = m_kObjectPointers[uiLinkId];
            std::uint8_t& rucFlags = m_kObjectFlags[uiLinkId];
            if (rucFlags & kFirstLinkReserved) {
                rucFlags &= static_cast<std::uint8_t>(~kFirstLinkReserved);
                return NiPointer<NiObject>::Adopt(pkObject);
            }
            return pkObject;
        }
        return ObjectForLinkPastList(uiLinkId);
    }
    NiObject* ObjectForLink(std::uint32_t uiLinkId) {
        // The list never holds more objects than the header counts: a link into it is in
        // range and not the null link.
        if (uiLinkId < m_kObjectPointers.size()) return m_kObjectPointers[uiLinkId];
        return ObjectForLinkPastList(uiLinkId);
    }
    // Null for the null link and, in files without a class table, for objects not read
    // yet; a link past the header's count marks the load damaged.
    NiObject* ObjectForLinkPastList(std::uint32_t uiLinkId);
    // Mark the load damaged and answer null (0 for a count).
    NiObject* ReportNoLinkLeft();
    std::uint32_t ReportNoLinkCountLeft();
    NiObject* ReportLinkOutOfRange();
    bool SetPath(const char* pcPath);
    // SaveToPath with the disk's own files: the old file stays until the new one is whole.
    bool SaveReplacingFile();
    // The read window: while a load reads unswapped bytes, the input's buffered bytes are
    // read where they lie, and the input is told how many were taken when the window
    // closes (before any other read from it, on damage, and when the load ends).
    void OpenReadWindow();
    void CloseReadWindow();
    bool ReadFromInput(void* pvBuffer, std::uint32_t uiByteCount, const unsigned int* puiSizes,
                       unsigned int uiNumSizes);
    // ReadCString after a length above 0: the text's bytes into a new text.
    bool ReadCStringText(char*& rpcText, std::uint32_t uiLength);

    NiTArray<NiStreamGroup*> m_kGroups;
    std::uint32_t m_uiFileVersion = 0;
    std::uint32_t m_uiUserVersion = 0;
    char m_acPath[PATH_SIZE] = {};
    std::uint8_t m_ucSaveEndian = 1;
    std::uint8_t m_ucFileEndian = 1;
    std::unique_ptr<NiPathResolver> m_pkPathResolver;
    // The objects of a save, in the order they are written.
    NiTArray<NiPointer<NiObject>> m_kObjects;
    NiTArray<NiPointer<NiObject>> m_kTopObjects;
    NiByteStream* m_pkInput = nullptr;
    NiByteStream* m_pkOutput = nullptr;
    NiStreamLinkQueue m_kLinkIds;
    NiStreamLinkQueue m_kLinkCounts;
    // Hashed by address with as many buckets as it needs: a save of many thousands of
    // objects looks every one of them up.
    std::unordered_map<const NiObject*, std::uint32_t> m_kSaveIds;
    NiPointer<NiTextureCatalog> m_spTextureCatalog;
    std::uint16_t m_usSceneObjectFlags = 0;
    std::uint16_t m_usControllerFlags = 0;
    std::uint16_t m_usPropertyFlags = 0;
    std::uint32_t m_uiReadCursor = 0;
    std::uint32_t m_uiErrorCode = NI_STREAM_OK;
    char m_acErrorText[ERROR_TEXT_SIZE] = {};

    // A bit of an object's flags byte (the others are in the source): a reference was set
    // aside for the object's first holder when it was made, and nothing has taken it yet.
    static constexpr std::uint8_t kFirstLinkReserved = 8;

    // Load bookkeeping. Each loaded object is held by one reference of the load's own,
    // taken when it is made and dropped when the load ends, and walked through plain
    // pointers, which keeps reference-count traffic out of the per-object loops. A
    // top-level object's reference passes to the top-level list instead (a bit of its flags
    // byte, below), so that it is neither counted again nor dropped.
    std::vector<NiObject*> m_kObjectPointers;
    // Per object, one byte of flags: the link and completion passes it takes part in, whether
    // the top-level list took over its reference, and whether a reference set aside for its
    // first holder is still untaken. One byte serves all, so the final drop reads no second
    // table.
    std::vector<std::uint8_t> m_kObjectFlags;
    // Objects that PlaceLoadedObject pushed out of their slot: the one replaced is usually
    // still running its own read, so it lives until the load ends.
    std::vector<NiPointer<NiObject>> m_kReplacedObjects;
    std::uint32_t m_uiObjectCount = 0;
    // The file's bytes after the read window, so that a read from the window moves only
    // its cursor; the window never shows more than the file still holds, and is empty while
    // closed.
    std::uint64_t m_ulBytesPastWindow = 0;
    const unsigned char* m_pucWindowStart = nullptr;
    const unsigned char* m_pucWindowNext = nullptr;
    const unsigned char* m_pucWindowEnd = nullptr;
    bool m_bWindowReads = false;
    bool m_bSetsLinkReferencesAside = true;
    bool m_bDamaged = false;
    bool m_bWriteFailed = false;

    static NiTStringPointerMap<CreateFunction>* ms_pkCreators;
    static NiTArray<PostLoadCallback>* ms_pkPostLoadCallbacks;
};

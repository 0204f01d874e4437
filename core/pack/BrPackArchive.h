#pragma once
// A pack: one archive file holding many data files, found by name through a sorted
// directory. Names the pack does not hold fall back to the plain file on disk, so the
// same loading code works with packs and with loose files. The batch tool writes packs
// through the same class.
//
// Layout (all u32, little-endian): a 32-byte header {magic 0x34FDF66A, file count,
// directory offset, directory size, name-table offset, name-table size, data base (32),
// data size}, the data area, the directory of 12-byte entries {data offset, name offset,
// size} sorted by name, then the zero-terminated names. Names are stored upper case with
// '/' separators and without a leading "." or "\".

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class File;
}

class BrPackArchive;

struct BrPackEntry {
    std::uint32_t m_uiDataOffset;
    std::uint32_t m_uiNameOffset;
    std::uint32_t m_uiSize;
};

// A file opened through an archive: an entry of the pack or a plain file on disk. The
// tag tells the two apart.
struct BrFileHandle {
    explicit BrFileHandle(std::uint32_t uiTag) : m_uiTag(uiTag) {}
    virtual ~BrFileHandle() = default;
    std::uint32_t m_uiTag;
};

struct BrPackFile final : BrFileHandle {
    static constexpr std::uint32_t kTag = 0xAB44534F;
    BrPackFile(const BrPackEntry* pkEntry, BrPackArchive* pkArchive)
        : BrFileHandle(kTag), m_pkEntry(pkEntry), m_pkArchive(pkArchive) {}
    const BrPackEntry* m_pkEntry;
    std::int32_t m_iPosition = 0;
    BrPackArchive* m_pkArchive;
};

struct BrDiskFile final : BrFileHandle {
    static constexpr std::uint32_t kTag = 0x4B534944;
    explicit BrDiskFile(std::unique_ptr<platform::File> pkFile);
    ~BrDiskFile() override;
    std::unique_ptr<platform::File> m_pkFile;
};

class BrPackArchive {
public:
    static constexpr std::uint32_t kMagic = 0x34FDF66A;
    static constexpr std::uint32_t kHeaderSize = 32;
    static constexpr std::uint32_t kEntrySize = 12;
    static constexpr std::uint32_t kMaxNameLength = 511;

    struct Header {
        std::uint32_t m_uiMagic = 0;
        std::uint32_t m_uiFileCount = 0;
        std::uint32_t m_uiDirectoryOffset = 0;
        std::uint32_t m_uiDirectorySize = 0;
        std::uint32_t m_uiNameTableOffset = 0;
        std::uint32_t m_uiNameTableSize = 0;
        std::uint32_t m_uiDataBase = 0;
        std::uint32_t m_uiDataSize = 0;
    };

    BrPackArchive();
    ~BrPackArchive();
    BrPackArchive(const BrPackArchive&) = delete;
    BrPackArchive& operator=(const BrPackArchive&) = delete;

    // Read mode loads the directory and names of an existing pack; a pack that is missing
    // or malformed holds nothing, so every lookup falls back to the disk. Write mode starts
    // a new pack with a placeholder header. False when the file cannot be opened, or (read
    // mode) is not a sound pack.
    bool OpenArchive(const char* pcPath, bool bWriteMode);
    // Writes the directory and header of a pack being written, then closes the file.
    void CloseArchive();

    // The process-wide pack through which data documents are read.
    static BrPackArchive* OpenGlobal(const char* pcPath);
    static BrPackArchive* GetGlobal() { return ms_pkGlobal; }
    static void CloseGlobal();

    const BrPackEntry* Find(const char* pcPath) const;
    bool Exists(const char* pcPath) const;
    // A pack entry when the pack holds the path (reading modes), else the disk file
    // opened with `pcMode`; null when neither exists. Writing modes always open on disk.
    BrFileHandle* Open(const char* pcPath, const char* pcMode);
    std::size_t Read(void* pvBuffer, std::size_t uiItemSize, std::size_t uiItemCount, BrFileHandle* pkHandle);
    // Origin 0 start, 1 current, 2 end; 0 on success like the standard seek.
    int Seek(BrFileHandle* pkHandle, long lOffset, int iOrigin);
    long Tell(BrFileHandle* pkHandle) const;
    int Close(BrFileHandle* pkHandle);

    // Write mode: appends the file at `pcPath` (read from disk) under its normalised name.
    void AddFile(const char* pcPath);

    const Header& GetHeader() const { return m_kHeader; }
    bool IsWriteMode() const { return m_bWriteMode; }
    // The stored name of an entry.
    const char* GetEntryName(const BrPackEntry& kEntry) const;

    // Upper case, '/' separators, leading "." and "\" dropped; false when longer than 511.
    static bool NormaliseName(const char* pcPath, std::string& rkOut);

private:
    // Buffers from the process heap, as the pack's tables are not served by allocator slots.
    template <class T>
    struct HeapAllocator {
        using value_type = T;
        HeapAllocator() = default;
        template <class U>
        HeapAllocator(const HeapAllocator<U>&) {}
        T* allocate(std::size_t n) {
            if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        void deallocate(T* p, std::size_t) { std::free(p); }
        bool operator==(const HeapAllocator&) const { return true; }
    };
    using Bytes = std::vector<std::uint8_t, HeapAllocator<std::uint8_t>>;

    bool LoadTables();
    const BrPackEntry* EntryAt(std::uint32_t uiIndex) const;
    void Finish();
    bool SeekPackFile(std::int64_t iAbsolute);

    std::unique_ptr<platform::File> m_pkFile;
    Header m_kHeader;
    std::vector<BrPackEntry, HeapAllocator<BrPackEntry>> m_kDirectory;
    Bytes m_kNameTable;
    std::uint32_t m_uiDataWritten = 0;
    std::int64_t m_iFilePosition = -1;
    bool m_bWriteMode = false;

    static BrPackArchive* ms_pkGlobal;
};

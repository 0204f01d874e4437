#pragma once
// One file of a pack read whole into a scratch buffer from allocator slot (1, 2), freed
// with the object. Model files are parsed from this memory.

#include <cstdint>

class BrPackArchive;

class BrPackedFile {
public:
    BrPackedFile() = default;
    ~BrPackedFile();
    BrPackedFile(const BrPackedFile&) = delete;
    BrPackedFile& operator=(const BrPackedFile&) = delete;

    // False, holding nothing, when the pack (or the disk behind it) has no such file, the
    // file is empty or larger than 4 GiB, memory runs out or the read comes up short.
    bool Read(BrPackArchive& kPack, const char* pcPath);

    const void* GetData() const { return m_pvData; }
    std::uint32_t GetSize() const { return m_uiSize; }

private:
    void Release();

    void* m_pvData = nullptr;
    std::uint32_t m_uiSize = 0;
};

#pragma once
// One block-allocation group of a NIF file: a single block from which the data objects of
// the file carve their arrays, so that a file costs one allocation per group rather than
// one per array. The holder whose GiveBackArray brings the use count to 0 deletes the
// group.

#include <cstdint>
#include <memory>

class NiStreamGroup {
public:
    explicit NiStreamGroup(std::uint32_t uiBlockSize);
    NiStreamGroup(const NiStreamGroup&) = delete;
    NiStreamGroup& operator=(const NiStreamGroup&) = delete;

    std::uint32_t GetBlockSize() const { return m_uiBlockSize; }
    std::uint32_t GetUseCount() const { return m_uiUseCount; }
    std::uint32_t GetBytesFree() const { return m_uiBlockSize - m_uiNextFree; }

    // The next `uiBytes` of the block, counted as one more use; null (and nothing
    // counted) when they do not fit, so a group sized too small by its file cannot
    // overflow its block.
    void* TakeArray(std::uint32_t uiBytes);
    // One array given back; true when it was the last, and the caller deletes the group.
    bool GiveBackArray();

private:
    std::uint32_t m_uiBlockSize;
    std::unique_ptr<unsigned char[]> m_pucBlock;
    std::uint32_t m_uiNextFree = 0;
    std::uint32_t m_uiUseCount = 0;
};

#pragma once
// Orders fixed-size unsigned keys ascending with a least-significant-byte-first radix
// sort. Equal keys keep the order they were given in, and a byte position in which every
// key holds 0 costs no pass, so small keys in wide words sort in one or two passes.

#include <cstdint>
#include <memory>

class BrRadixSorter {
public:
    // Room for up to `uiCapacity` keys of up to `uiKeySize` bytes.
    BrRadixSorter(std::uint32_t uiCapacity, std::uint32_t uiKeySize);
    BrRadixSorter(const BrRadixSorter&) = delete;
    BrRadixSorter& operator=(const BrRadixSorter&) = delete;

    // Sorts `uiCount` keys of `uiKeySize` bytes each, read as little-endian numbers, laid
    // one after the other from `pvKeys`. Afterwards GetIndices lists the keys' positions in
    // ascending key order. False, with nothing sorted, for more keys or wider keys than the
    // sorter was made for.
    bool Sort(const void* pvKeys, std::uint32_t uiKeySize, std::uint32_t uiCount);

    // The order of the last sort (GetCapacity entries, the first `uiCount` meaningful).
    const std::uint32_t* GetIndices() const { return m_puiIndices; }
    std::uint32_t GetCapacity() const { return m_uiCapacity; }
    std::uint32_t GetKeySize() const { return m_uiKeySize; }

private:
    static constexpr std::uint32_t BYTE_VALUES = 256;

    // BYTE_VALUES counters for each key byte.
    std::unique_ptr<std::uint32_t[]> m_spHistograms;
    std::uint32_t m_auiPrefix[BYTE_VALUES] = {};
    std::unique_ptr<std::uint32_t[]> m_spIndexArrays;
    // The current order and the one being scattered into; they trade places every pass.
    std::uint32_t* m_puiIndices;
    std::uint32_t* m_puiScratch;
    std::uint32_t m_uiCapacity;
    std::uint32_t m_uiKeySize;
};

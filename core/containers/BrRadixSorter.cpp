/*
 * Sorts positions and leaves the keys where they are. One read over the keys counts the bytes of
 * every column, which can be done up front because reordering does not change the counts. Each
 * pass then scatters the index list into the scratch half, and the buffers are reused by the next
 * sort.
 */
#include "core/containers/BrRadixSorter.h"

#include <cstring>
#include <numeric>
#include <utility>

// Both halves point into m_spIndexArrays, so it must stay declared before them.
BrRadixSorter::BrRadixSorter(std::uint32_t uiCapacity, std::uint32_t uiKeySize)
    : m_spHistograms(new std::uint32_t[static_cast<std::size_t>(uiKeySize) * BYTE_VALUES]()),
      m_spIndexArrays(new std::uint32_t[static_cast<std::size_t>(uiCapacity) * 2]()),
      m_puiIndices(m_spIndexArrays.get()),
      m_puiScratch(m_spIndexArrays.get() + uiCapacity),
      m_uiCapacity(uiCapacity),
      m_uiKeySize(uiKeySize) {}

bool BrRadixSorter::Sort(const void* pvKeys, std::uint32_t uiKeySize, std::uint32_t uiCount) {
    if (uiCount > m_uiCapacity || uiKeySize > m_uiKeySize) return false;
    if (uiCount > 0 && !pvKeys) return false;
    const auto* pucKeys = static_cast<const std::uint8_t*>(pvKeys);

    std::iota(m_puiIndices, m_puiIndices + uiCount, 0u);
    // How often each value occurs at each byte position.
    std::uint32_t* puiHistograms = m_spHistograms.get();
    std::memset(puiHistograms, 0, sizeof(std::uint32_t) * BYTE_VALUES * uiKeySize);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        const std::uint8_t* pucKey = pucKeys + static_cast<std::size_t>(i) * uiKeySize;
        for (std::uint32_t uiByte = 0; uiByte < uiKeySize; ++uiByte) {
            ++puiHistograms[uiByte * BYTE_VALUES + pucKey[uiByte]];
        }
    }

    // One stable scatter per byte position, the least significant first.
    for (std::uint32_t uiByte = 0; uiByte < uiKeySize; ++uiByte) {
        const std::uint32_t* puiCounts = puiHistograms + uiByte * BYTE_VALUES;
        // Such a pass would leave the order unchanged; with no keys, every pass stops here.
        if (puiCounts[0] == uiCount) continue;
        std::uint32_t uiSum = 0;
        // Counts 2, 0, 3 for values 0, 1, 2 give first slots 0, 2, 2.
        for (std::uint32_t uiValue = 0; uiValue < BYTE_VALUES; ++uiValue) {
            m_auiPrefix[uiValue] = uiSum;
            uiSum += puiCounts[uiValue];
        }
        // Walking in the current order keeps ties as the lower bytes left them.
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            const std::uint32_t uiIndex = m_puiIndices[i];
            const std::uint8_t ucValue = pucKeys[static_cast<std::size_t>(uiIndex) * uiKeySize + uiByte];
            m_puiScratch[m_auiPrefix[ucValue]++] = uiIndex;
        }
        // After an odd number of swaps the result lies in the other half, so fetch GetIndices
        // again after each sort.
        std::swap(m_puiIndices, m_puiScratch);
    }
    return true;
}

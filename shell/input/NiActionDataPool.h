#pragma once
// Free action records for the queue, drawn in blocks: 8 records first, each new block twice
// the size of the last. Records stay where they are until the pool goes.

#include "shell/input/NiActionData.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiActionDataPool {
public:
    static constexpr std::uint32_t FIRST_BLOCK_SIZE = 8;

    NiActionData* Take();
    void Return(NiActionData* pkData);

    std::uint32_t GetBlockCount() const { return static_cast<std::uint32_t>(m_kBlocks.size()); }
    std::uint32_t GetFreeCount() const { return static_cast<std::uint32_t>(m_kFree.size()); }
    std::uint32_t GetCapacity() const { return m_uiCapacity; }

private:
    std::vector<std::unique_ptr<NiActionData[]>> m_kBlocks;
    std::vector<NiActionData*> m_kFree;
    std::uint32_t m_uiNextBlockSize = FIRST_BLOCK_SIZE;
    std::uint32_t m_uiCapacity = 0;
};

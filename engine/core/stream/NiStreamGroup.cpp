/*
 * Carves arrays off one block by advancing an offset, and counts those still out.
 */
#include "engine/core/stream/NiStreamGroup.h"

NiStreamGroup::NiStreamGroup(std::uint32_t uiBlockSize)
    : m_uiBlockSize(uiBlockSize),
      m_pucBlock(uiBlockSize ? std::make_unique_for_overwrite<unsigned char[]>(uiBlockSize) : nullptr) {}

void* NiStreamGroup::TakeArray(std::uint32_t uiBytes) {
    // Compares with the remainder, since a sum could wrap: 60 of 100 bytes used refuses 41.
    if (uiBytes > GetBytesFree()) return nullptr;
    void* pvArray = m_pucBlock.get() + m_uiNextFree;
    m_uiNextFree += uiBytes;
    ++m_uiUseCount;
    return pvArray;
}

bool NiStreamGroup::GiveBackArray() {
    if (m_uiUseCount == 0) return false;
    return --m_uiUseCount == 0;
}

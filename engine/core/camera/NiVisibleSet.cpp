/*
 * Manages the pointer array's storage; the constructor starts at capacity 0 and leaves the first
 * allocation to SetCapacity.
 */
#include "engine/core/camera/NiVisibleSet.h"

#include <algorithm>

NiVisibleSet::NiVisibleSet(std::uint32_t uiCapacity, std::uint32_t uiGrowStep)
    : m_uiGrowStep(uiGrowStep ? uiGrowStep : 1) {
    SetCapacity(uiCapacity);
}

NiVisibleSet::~NiVisibleSet() {
    delete[] m_ppkItems;
}

void NiVisibleSet::SetCapacity(std::uint32_t uiCapacity) {
    if (uiCapacity == m_uiCapacity) return;
    // Cut before the copy so it fits the new array: 10 items at capacity 4 leave 4.
    m_uiCount = std::min(m_uiCount, uiCapacity);
    NiGeometry** ppkItems = uiCapacity ? new NiGeometry*[uiCapacity] : nullptr;
    std::copy_n(m_ppkItems, m_uiCount, ppkItems);
    delete[] m_ppkItems;
    m_ppkItems = ppkItems;
    m_uiCapacity = uiCapacity;
}

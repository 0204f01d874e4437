#pragma once
// A fixed array of 32-bit values with its count. Adding past the capacity is refused.

#include <cstdint>

template <std::uint32_t Capacity>
struct BrCountedArray {
    std::uint32_t m_uiCount = 0;
    std::uint32_t m_auiValues[Capacity] = {};

    bool Add(std::uint32_t uiValue) {
        if (m_uiCount >= Capacity) {
            return false;
        }
        m_auiValues[m_uiCount++] = uiValue;
        return true;
    }

    // With bKeepOrder the later values move down one place; without, the last value moves
    // into the gap.
    void RemoveAt(std::uint32_t uiIndex, bool bKeepOrder) {
        if (uiIndex >= m_uiCount) {
            return;
        }
        if (bKeepOrder) {
            for (std::uint32_t i = uiIndex; i + 1 < m_uiCount; ++i) {
                m_auiValues[i] = m_auiValues[i + 1];
            }
        } else {
            m_auiValues[uiIndex] = m_auiValues[m_uiCount - 1];
        }
        --m_uiCount;
    }

    // Removes the first equal value, order not kept.
    void RemoveValue(std::uint32_t uiValue) {
        for (std::uint32_t i = 0; i < m_uiCount; ++i) {
            if (m_auiValues[i] == uiValue) {
                RemoveAt(i, false);
                return;
            }
        }
    }

    std::uint32_t GetCount() const { return m_uiCount; }
};

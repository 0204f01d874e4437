/*
 * Queues records in a ring: the oldest sits at m_uiFirst and the next goes m_uiCount places on,
 * wrapping at the end.
 */
#include "platform/input/InputRecordBuffer.h"

#include <algorithm>

namespace platform {

void InputRecordBuffer::SetCapacity(std::uint32_t uiCapacity) {
    m_kRing.assign(uiCapacity, InputRecord{});
    Clear();
}

bool InputRecordBuffer::Push(const InputRecord& kRecord) {
    // Also true for capacity 0, which keeps the modulo below from dividing by zero.
    if (m_uiCount == m_kRing.size()) {
        m_bOverflowed = true;
        return false;
    }
    // With size 4, first 3 and count 2, the record lands in slot 1.
    m_kRing[(m_uiFirst + m_uiCount) % m_kRing.size()] = kRecord;
    ++m_uiCount;
    return true;
}

InputResult InputRecordBuffer::Take(InputRecord* pkRecords, std::uint32_t* puiCount) {
    // Zero when nothing waits, so the loop's modulo never meets an empty ring.
    const std::uint32_t uiTaken = std::min(*puiCount, m_uiCount);
    for (std::uint32_t i = 0; i < uiTaken; ++i) {
        if (pkRecords != nullptr) pkRecords[i] = m_kRing[m_uiFirst];
        m_uiFirst = (m_uiFirst + 1) % static_cast<std::uint32_t>(m_kRing.size());
    }
    m_uiCount -= uiTaken;
    *puiCount = uiTaken;
    const bool bOverflowed = m_bOverflowed;
    m_bOverflowed = false;
    return bOverflowed ? InputResult::BufferOverflow : InputResult::Ok;
}

void InputRecordBuffer::Clear() {
    m_uiFirst = 0;
    m_uiCount = 0;
    m_bOverflowed = false;
}

}  // namespace platform

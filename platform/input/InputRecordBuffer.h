#pragma once
// A device's buffered records: a ring of fixed size. When it is full, newer records are dropped
// and the overflow is remembered until the next read reports it.

#include "platform/input/InputTypes.h"

#include <cstdint>
#include <vector>

namespace platform {

class InputRecordBuffer {
public:
    // Drops what was waiting. The caller keeps the size within kMaxRecordBufferSize.
    void SetCapacity(std::uint32_t uiCapacity);
    std::uint32_t GetCapacity() const { return static_cast<std::uint32_t>(m_kRing.size()); }
    std::uint32_t GetCount() const { return m_uiCount; }

    // False, and the overflow remembered, when the buffer is full.
    bool Push(const InputRecord& kRecord);
    // As InputDevice::GetRecords, for a buffer with a size: Ok or BufferOverflow.
    InputResult Take(InputRecord* pkRecords, std::uint32_t* puiCount);
    void Clear();

private:
    std::vector<InputRecord> m_kRing;
    std::uint32_t m_uiFirst = 0;
    std::uint32_t m_uiCount = 0;
    bool m_bOverflowed = false;
};

}  // namespace platform

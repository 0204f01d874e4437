#pragma once
// One queued action: what a mapped update reports for a mapping whose control changed.

#include <cstdint>

struct NiActionData {
    std::uint32_t m_uiAppValue = 0;   // the mapping's application value
    // The description's index in the low 16 bits, its second value (0 here) in the high ones.
    std::uint32_t m_uiDeviceId = 0;
    std::int32_t m_iValue = 0;
    std::uint32_t m_uiContext = 0;    // the mapping's user value
    std::uint32_t m_uiSequence = 0;
};

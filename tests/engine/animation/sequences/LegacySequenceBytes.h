#pragma once
// Hand-written bytes of the objects of the oldest animation files (before 5.0.0.6, where
// objects start with no group index): legacy sequences, keyframe controllers and their
// data, and extra data in the chained form.

#include "tests/support/NifBytes.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace legacy_sequence_test {

using test_support::NifBytes;
constexpr std::uint32_t NONE = test_support::nif::NONE;

struct Timing {
    std::uint16_t usFlags = 0x000C;  // CLAMP, active
    float fFrequency = 1.0f;
    float fLo = 0.0f;
    float fHi = 1.0f;
};

// A keyframe controller (loaded as a transform controller) and its key data link.
inline NifBytes& KeyframeController(NifBytes& b, std::uint32_t uiNext, std::uint32_t uiTarget, std::uint32_t uiData,
                                    const Timing& kTiming = {}) {
    b.U32(uiNext).U16(kTiming.usFlags).F32(kTiming.fFrequency).F32(0.0f).F32(kTiming.fLo).F32(kTiming.fHi);
    return b.U32(uiTarget).U32(uiData);
}

// Key data without keys.
inline NifBytes& EmptyKeyframeData(NifBytes& b) {
    return b.U32(0).U32(0).U32(0);
}

struct Entry {
    const char* pcName;
    std::uint32_t uiController;
};

// An NiSequence: name, the u32 nothing reads, text keys and entries.
inline NifBytes& Sequence(NifBytes& b, const char* pcName, std::uint32_t uiTextKeys, std::initializer_list<Entry> kEntries,
                          std::uint32_t uiUnused = 7) {
    b.Name(pcName).U32(uiUnused).U32(uiTextKeys).U32(static_cast<std::uint32_t>(kEntries.size()));
    for (const Entry& kEntry : kEntries) b.Name(kEntry.pcName).U32(kEntry.uiController);
    return b;
}

// Chained extra data: the next link and a byte count of 0 come first.
inline NifBytes& TextKeys(NifBytes& b, std::uint32_t uiNext, std::initializer_list<std::pair<float, const char*>> kKeys) {
    b.U32(uiNext).U32(0).U32(static_cast<std::uint32_t>(kKeys.size()));
    for (const auto& [fTime, pcText] : kKeys) b.F32(fTime).Name(pcText);
    return b;
}
inline NifBytes& StringData(NifBytes& b, std::uint32_t uiNext, const char* pcText) {
    return b.U32(uiNext).U32(0).Name(pcText);
}

}  // namespace legacy_sequence_test

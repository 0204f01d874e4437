#pragma once
// The owned text arrays of the string-list extra data: a count and an array of owned
// texts, each of which may be null.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiObjectStream;

struct NiTextArray {
    NiTextArray() = default;
    ~NiTextArray() { Free(); }
    NiTextArray(const NiTextArray&) = delete;
    NiTextArray& operator=(const NiTextArray&) = delete;

    void Free();
    // Copies every text (no array for a count of 0).
    void CopyFrom(const char* const* ppcTexts, std::uint32_t uiCount);
    // u32 count, then that many texts; a count the file cannot back leaves no texts.
    void Read(NiObjectStream& kStream);
    void Write(NiObjectStream& kStream) const;
    // Same count and each pair both null or equal byte-wise.
    bool Equals(const NiTextArray& kOther) const;
    // "m_ppcValue[i]" lines.
    void Describe(NiDescription& kLines) const;

    std::uint32_t m_uiSize = 0;
    char** m_ppcValue = nullptr;
};

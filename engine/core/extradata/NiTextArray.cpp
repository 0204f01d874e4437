/*
 * Manages a counted array of owned texts: copying, reading, writing, comparing and describing it.
 * The count and the array pointer change together, so Free can run at any time, and both ways of
 * filling the array call it first.
 */
#include "engine/core/extradata/NiTextArray.h"

#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstdio>

void NiTextArray::Free() {
    for (std::uint32_t i = 0; i < m_uiSize; ++i) delete[] m_ppcValue[i];
    delete[] m_ppcValue;
    // Resetting both fields makes a second call, such as the destructor's, do nothing.
    m_ppcValue = nullptr;
    m_uiSize = 0;
}

void NiTextArray::CopyFrom(const char* const* ppcTexts, std::uint32_t uiCount) {
    // Copied before the old texts go: the new ones may be among them.
    char** ppcCopy = nullptr;
    if (ppcTexts && uiCount != 0) {
        ppcCopy = new char*[uiCount]();
        for (std::uint32_t i = 0; i < uiCount; ++i) ppcCopy[i] = NiExtraData::CopyText(ppcTexts[i]);
    }
    Free();
    m_ppcValue = ppcCopy;
    // A null source with a count above 0 also ends up as an empty list.
    m_uiSize = ppcCopy ? uiCount : 0;
}

void NiTextArray::Read(NiObjectStream& kStream) {
    Free();
    std::uint32_t uiCount = 0;
    // Each text costs the file at least its length field.
    if (!kStream.ReadValue(uiCount) || uiCount == 0 || !kStream.CheckCount(uiCount, 4)) return;
    // Zeroed and counted before the first text is read: if a read fails midway, the entries after
    // it are null and Free still handles the whole array.
    m_ppcValue = new char*[uiCount]();
    m_uiSize = uiCount;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (!kStream.ReadCString(m_ppcValue[i])) return;
    }
}

void NiTextArray::Write(NiObjectStream& kStream) const {
    kStream.WriteValue(m_uiSize);
    for (std::uint32_t i = 0; i < m_uiSize; ++i) kStream.WriteCString(m_ppcValue[i]);
}

bool NiTextArray::Equals(const NiTextArray& kOther) const {
    // The sizes must be compared first, since std::equal takes the length of the other array on
    // trust.
    return m_uiSize == kOther.m_uiSize &&
           std::equal(m_ppcValue, m_ppcValue + m_uiSize, kOther.m_ppcValue, NiExtraData::SameText);
}

void NiTextArray::Describe(NiDescription& kLines) const {
    // Enough for the largest index: "m_ppcValue[4294967295]" is 22 characters and the terminator.
    char acName[32];
    for (std::uint32_t i = 0; i < m_uiSize; ++i) {
        std::snprintf(acName, sizeof(acName), "m_ppcValue[%u]", i);
        kLines.Add(NiDescribeString(acName, m_ppcValue[i]));
    }
}

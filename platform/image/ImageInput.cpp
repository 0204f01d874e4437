/*
 * Hands out bytes in order from memory or from a subclass's source, counting down how many remain.
 * Larger values and streamed skips are built on Read, so they share its limit check. A failed read
 * or skip clears the good flag, which nothing here sets again, so later calls fail too.
 */
#include "platform/image/ImageInput.h"

#include <cstring>

namespace platform {

void ImageInput::UseMemory(const void* pvData, std::uint64_t ulSize) {
    m_pucMemory = static_cast<const std::uint8_t*>(pvData);
    m_bStreamed = false;
    // Null data counts as empty, so a non-zero read fails before the pointer is used.
    m_ulBytesLeft = m_pucMemory ? ulSize : 0;
}

void ImageInput::UseSource(std::uint64_t ulSize) {
    m_pucMemory = nullptr;
    m_bStreamed = true;
    m_ulBytesLeft = ulSize;
}

std::uint64_t ImageInput::ReadSource(void*, std::uint64_t) { return 0; }

bool ImageInput::Holds(std::uint64_t ulCount, std::uint64_t ulSize) const {
    if (!m_bGood) return false;
    if (ulSize == 0 || ulCount == 0) return true;
    // Dividing avoids the overflow that count times size could cause: with 10 bytes left, two
    // 4-byte elements fit and three do not.
    return ulCount <= m_ulBytesLeft / ulSize;
}

bool ImageInput::Read(void* pvBuffer, std::uint64_t ulByteCount) {
    if (!m_bGood || ulByteCount > m_ulBytesLeft) {
        m_bGood = false;
        return false;
    }
    // Returns early so that memcpy is not handed a null pointer for an empty read.
    if (ulByteCount == 0) return true;
    if (!m_bStreamed) {
        std::memcpy(pvBuffer, m_pucMemory, ulByteCount);
        m_pucMemory += ulByteCount;
        m_ulBytesLeft -= ulByteCount;
        return true;
    }
    const std::uint64_t ulRead = ReadSource(pvBuffer, ulByteCount);
    m_ulBytesLeft -= ulRead < ulByteCount ? ulRead : ulByteCount;
    if (ulRead != ulByteCount) {
        // The source gave less than its size promised (shrunk, or an error).
        m_bGood = false;
        return false;
    }
    return true;
}

bool ImageInput::Skip(std::uint64_t ulByteCount) {
    if (!m_bGood || ulByteCount > m_ulBytesLeft) {
        m_bGood = false;
        return false;
    }
    if (ulByteCount == 0) return true;
    if (!m_bStreamed) {
        m_pucMemory += ulByteCount;
        m_ulBytesLeft -= ulByteCount;
        return true;
    }
    // A source can only be read forwards, so skipped bytes are read and dropped: 10000 go as 4096,
    // 4096 and 1808.
    std::uint8_t aucScratch[4096];
    while (ulByteCount > 0) {
        const std::uint64_t ulPart = ulByteCount < sizeof(aucScratch) ? ulByteCount : sizeof(aucScratch);
        if (!Read(aucScratch, ulPart)) return false;
        ulByteCount -= ulPart;
    }
    return true;
}

bool ImageInput::ReadU16(std::uint16_t& rusValue) {
    std::uint8_t aucBytes[2];
    if (!Read(aucBytes, 2)) return false;
    rusValue = m_bBigEndian ? static_cast<std::uint16_t>(aucBytes[0] << 8 | aucBytes[1])
                            : static_cast<std::uint16_t>(aucBytes[1] << 8 | aucBytes[0]);
    return true;
}

bool ImageInput::ReadU32(std::uint32_t& ruiValue) {
    std::uint8_t aucBytes[4];
    if (!Read(aucBytes, 4)) return false;
    std::uint32_t uiLittle = 0;
    // Assembling from bytes gives the same number on any host; big-endian input then needs one
    // swap.
    for (int i = 3; i >= 0; --i) uiLittle = uiLittle << 8 | aucBytes[i];
    ruiValue = m_bBigEndian ? __builtin_bswap32(uiLittle) : uiLittle;
    return true;
}

bool ImageInput::ReadI32(std::int32_t& riValue) {
    std::uint32_t uiValue = 0;
    if (!ReadU32(uiValue)) return false;
    riValue = static_cast<std::int32_t>(uiValue);
    return true;
}

}  // namespace platform

#pragma once
// Comparing texts that lie in fixed fields (names padded with zeros to whole words) a word at
// a time instead of a byte at a time.

#include <bit>
#include <cstdint>
#include <cstring>

// Whether bytes uiFrom..uiBytes-1 at pcA and pcB are the same. Both must lie in fields that
// can be read in whole 8-byte words from uiFrom past uiBytes: the bytes past uiBytes are read
// but left out of the match.
inline bool BrSameBytesInFields(const char* pcA, const char* pcB, std::uint32_t uiFrom, std::uint32_t uiBytes) {
    for (std::uint32_t i = uiFrom; i < uiBytes; i += 8) {
        std::uint64_t ullA;
        std::uint64_t ullB;
        std::memcpy(&ullA, pcA + i, 8);
        std::memcpy(&ullB, pcB + i, 8);
        std::uint64_t ullDiffers = ullA ^ ullB;
        if (uiBytes - i < 8) {
            const std::uint32_t uiBits = 8 * (uiBytes - i);
            ullDiffers &= std::endian::native == std::endian::little ? ~0ull >> (64 - uiBits) : ~0ull << (64 - uiBits);
        }
        if (ullDiffers != 0) {
            return false;
        }
    }
    return true;
}

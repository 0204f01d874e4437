#pragma once
// Comparing texts that lie in fixed fields (names padded with zeros to whole words) a word at
// a time instead of a byte at a time.

#include <bit>
#include <cstddef>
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

// Whether the uiLength bytes at pcText are all ASCII and the same as the first uiLength bytes
// at pcField. Both are read only within those bytes, in words that may overlap (texts of one
// to three bytes through their first, middle and last bytes).
inline bool BrSameAsciiText(const char* pcText, std::size_t uiLength, const char* pcField) {
    std::uint64_t ullAny = 0;
    std::uint64_t ullDiffers = 0;
    auto Word8 = [](const char* pcBytes) {
        std::uint64_t ullWord;
        std::memcpy(&ullWord, pcBytes, 8);
        return ullWord;
    };
    auto Word4 = [](const char* pcBytes) {
        std::uint32_t uiWord;
        std::memcpy(&uiWord, pcBytes, 4);
        return uiWord;
    };
    if (uiLength >= 8) {
        std::size_t i = 0;
        for (; i + 8 < uiLength; i += 8) {
            const std::uint64_t ullWord = Word8(pcText + i);
            ullAny |= ullWord;
            ullDiffers |= ullWord ^ Word8(pcField + i);
        }
        const std::uint64_t ullLast = Word8(pcText + uiLength - 8);
        ullAny |= ullLast;
        ullDiffers |= ullLast ^ Word8(pcField + uiLength - 8);
    } else if (uiLength >= 4) {
        const std::uint32_t uiFirst = Word4(pcText);
        const std::uint32_t uiLast = Word4(pcText + uiLength - 4);
        ullAny = uiFirst | uiLast;
        ullDiffers = (uiFirst ^ Word4(pcField)) | (uiLast ^ Word4(pcField + uiLength - 4));
    } else if (uiLength > 0) {
        const std::size_t uiMiddle = uiLength / 2;
        const auto ucFirst = static_cast<unsigned char>(pcText[0]);
        const auto ucMiddle = static_cast<unsigned char>(pcText[uiMiddle]);
        const auto ucLast = static_cast<unsigned char>(pcText[uiLength - 1]);
        ullAny = ucFirst | ucMiddle | ucLast;
        ullDiffers = (ucFirst ^ static_cast<unsigned char>(pcField[0])) |
                     (ucMiddle ^ static_cast<unsigned char>(pcField[uiMiddle])) |
                     (ucLast ^ static_cast<unsigned char>(pcField[uiLength - 1]));
    }
    return ullDiffers == 0 && (ullAny & 0x8080808080808080ull) == 0;
}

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

namespace br_field_compare {

// The uiLength + 1 bytes at each compared in pairs of loads that may overlap, neither read
// past those bytes; with bAscii, the name's bytes must also be ASCII.
template <bool bAscii>
inline bool SameName(const char* pcName, std::size_t uiLength, const char* pcField) {
    const std::size_t uiBytes = uiLength + 1;
    std::uint64_t ullAny = 0;
    std::uint64_t ullDiffers = 0;
    auto Pair = [&](auto kWord) {
        using Word = decltype(kWord);
        Word kFirst;
        Word kLast;
        Word kFieldFirst;
        Word kFieldLast;
        std::memcpy(&kFirst, pcName, sizeof(Word));
        std::memcpy(&kLast, pcName + uiBytes - sizeof(Word), sizeof(Word));
        std::memcpy(&kFieldFirst, pcField, sizeof(Word));
        std::memcpy(&kFieldLast, pcField + uiBytes - sizeof(Word), sizeof(Word));
        ullAny = static_cast<std::uint64_t>(kFirst | kLast);
        ullDiffers = static_cast<std::uint64_t>((kFirst ^ kFieldFirst) | (kLast ^ kFieldLast));
    };
    if (uiBytes <= 4) {
        if (uiBytes == 1) return pcField[0] == '\0';
        Pair(std::uint16_t());
    } else if (uiBytes <= 8) {
        Pair(std::uint32_t());
    } else {
        for (std::size_t i = 0; i + 8 < uiBytes; i += 8) {
            std::uint64_t ullWord;
            std::uint64_t ullField;
            std::memcpy(&ullWord, pcName + i, 8);
            std::memcpy(&ullField, pcField + i, 8);
            ullAny |= ullWord;
            ullDiffers |= ullWord ^ ullField;
        }
        std::uint64_t ullLast;
        std::uint64_t ullFieldLast;
        std::memcpy(&ullLast, pcName + uiBytes - 8, 8);
        std::memcpy(&ullFieldLast, pcField + uiBytes - 8, 8);
        ullAny |= ullLast;
        ullDiffers |= ullLast ^ ullFieldLast;
    }
    if constexpr (bAscii) {
        return ullDiffers == 0 && (ullAny & 0x8080808080808080ull) == 0;
    } else {
        return ullDiffers == 0;
    }
}

}  // namespace br_field_compare

// Whether the name at pcName, NUL-terminated at uiLength, is ASCII and pcField holds the same
// name, terminated: the uiLength + 1 bytes at each are compared in pairs of loads that may
// overlap, neither read past those bytes.
inline bool BrSameAsciiName(const char* pcName, std::size_t uiLength, const char* pcField) {
    return br_field_compare::SameName<true>(pcName, uiLength, pcField);
}

// The same without the ASCII condition: whether pcField holds the name, terminated.
inline bool BrSameName(const char* pcName, std::size_t uiLength, const char* pcField) {
    return br_field_compare::SameName<false>(pcName, uiLength, pcField);
}

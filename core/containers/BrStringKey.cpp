#include "core/containers/BrStringKey.h"

#include "core/memory/BrAlloc.h"

#include <cstring>

namespace {

inline int FoldCase(signed char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// FoldCase on each byte of a word: a byte from 'A' to 'Z' gets the lower-case bit.
inline std::uint64_t FoldCaseWord(std::uint64_t ulWord) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x80 * kOnes;
    const std::uint64_t ulLow7 = ulWord & (0x7F * kOnes);
    // A byte's high bit is set when its low seven bits are at least 'A', and at least 'Z' + 1.
    const std::uint64_t ulFromA = ulLow7 + (0x80 - 'A') * kOnes;
    const std::uint64_t ulPastZ = ulLow7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t ulUpper = ulFromA & ~ulPastZ & ~ulWord & kHighBits;
    return ulWord | (ulUpper >> 2);
}

// The character goes in as FoldCase gives it, so bytes from 0x80 up count as negative.
inline std::uint32_t HashStep(std::uint32_t uiHash, int iChar) {
    return uiHash ^ ((uiHash << 5) + static_cast<std::uint32_t>(iChar) + (uiHash >> 2));
}

}  // namespace

BrStringKey::BrStringKey(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText)
    : m_uiKind(kText),
      m_pkAllocator(BrGetAllocator(uiCategory, uiSub)),
      m_uiLength(static_cast<std::uint32_t>(std::strlen(pcText)) + 1) {
    m_pvData = m_pkAllocator->AllocateCopy(m_uiLength, pcText);
    if (m_pvData == nullptr) {
        m_pkAllocator = nullptr;
        m_uiLength = 0;
    }
}

BrStringKey BrStringKey::Borrowed(const void* pvBytes, std::uint32_t uiLength) {
    BrStringKey kKey;
    kKey.m_uiKind = kText;
    kKey.m_uiLength = uiLength;
    kKey.m_pvData = pvBytes;
    return kKey;
}

BrStringKey BrStringKey::BorrowedText(const char* pcText) {
    return Borrowed(pcText, static_cast<std::uint32_t>(std::strlen(pcText)) + 1);
}

BrStringKey BrStringKey::Pointer(const void* pvPointer) {
    BrStringKey kKey;
    kKey.m_uiKind = kPointer;
    kKey.m_pvData = pvPointer;
    return kKey;
}

BrStringKey BrStringKey::Integer(std::uint32_t uiValue) {
    BrStringKey kKey;
    kKey.m_uiKind = kInteger;
    kKey.m_uiInteger = uiValue;
    return kKey;
}

bool BrStringKey::Copy(const BrStringKey& kSource) {
    *this = kSource;
    if (kSource.m_uiKind == kText && kSource.m_pkAllocator != nullptr) {
        m_pvData = m_pkAllocator->AllocateCopy(m_uiLength, kSource.m_pvData);
        if (m_pvData == nullptr) {
            *this = BrStringKey();
            return false;
        }
    }
    return true;
}

void BrStringKey::Release() {
    if (m_uiKind == kText && m_pkAllocator != nullptr && m_pvData != nullptr) {
        m_pkAllocator->FreeCopy(const_cast<void*>(m_pvData));
    }
    m_pvData = nullptr;
    m_pkAllocator = nullptr;
}

bool BrStringKey::Equals(const BrStringKey& kOther) const {
    if (m_uiLength != kOther.m_uiLength) {
        return false;
    }
    if (m_pvData == kOther.m_pvData) {
        return true;
    }
    // Copies from one sharing allocator are one block for equal contents.
    if (m_pkAllocator != nullptr && m_pkAllocator == kOther.m_pkAllocator && m_pkAllocator->SharesCopies()) {
        return false;
    }
    if (std::memcmp(m_pvData, kOther.m_pvData, m_uiLength) == 0) {
        return true;
    }
    const auto* pcA = static_cast<const signed char*>(m_pvData);
    const auto* pcB = static_cast<const signed char*>(kOther.m_pvData);
    for (std::uint32_t i = 0; i < m_uiLength; ++i) {
        if (pcA[i] != pcB[i] && FoldCase(pcA[i]) != FoldCase(pcB[i])) {
            return false;
        }
    }
    return true;
}

bool BrStringKey::Matches(const BrStringKey& kOther) const {
    if (m_uiKind != kOther.m_uiKind) {
        return false;
    }
    switch (m_uiKind) {
        case kText:
            return Equals(kOther);
        case kPointer:
            return m_pvData == kOther.m_pvData;
        case kInteger:
            return m_uiInteger == kOther.m_uiInteger;
        default:
            return false;
    }
}

std::uint32_t BrStringKey::HashBytes(const void* pvBytes, std::uint32_t uiLength) {
    const auto* pcBytes = static_cast<const signed char*>(pvBytes);
    std::uint32_t uiHash = 0x11B049;
    std::uint32_t i = 0;
    // Eight bytes at a time are folded to lower case together; each step of the hash needs
    // the one before it, so the bytes still enter it one by one.
    for (; i + 8 <= uiLength; i += 8) {
        std::uint64_t ulWord;
        std::memcpy(&ulWord, pcBytes + i, sizeof(ulWord));
        ulWord = FoldCaseWord(ulWord);
        for (int j = 0; j < 8; ++j) {
            uiHash = HashStep(uiHash, static_cast<signed char>(ulWord >> (8 * j)));
        }
    }
    for (; i < uiLength; ++i) {
        uiHash = HashStep(uiHash, FoldCase(pcBytes[i]));
    }
    return uiHash & 0x7FFFFFFF;
}

std::uint32_t BrStringKey::HashValue() const {
    switch (m_uiKind) {
        case kText:
            return HashBytes(m_pvData, m_uiLength);
        case kPointer:
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_pvData) >> 2);
        case kInteger:
            return m_uiInteger;
        default:
            return 0;
    }
}

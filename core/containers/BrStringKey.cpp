#include "core/containers/BrStringKey.h"

#include "core/memory/BrAlloc.h"

#include <array>
#include <cstring>

namespace {

constexpr int FoldCase(signed char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Each byte as the hash adds it: folded, and from 0x80 up negative. One load per byte in place
// of the fold's compare and the sign extension.
constexpr auto kHashChars = [] {
    std::array<std::uint32_t, 256> auiChars{};
    for (int i = 0; i < 256; ++i) {
        auiChars[i] = static_cast<std::uint32_t>(FoldCase(static_cast<signed char>(i)));
    }
    return auiChars;
}();

inline std::uint32_t HashStep(std::uint32_t uiHash, unsigned char ucByte) {
    return uiHash ^ ((uiHash << 5) + kHashChars[ucByte] + (uiHash >> 2));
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
    // An integer key keeps its value: the data word is the integer.
    if (m_uiKind != kInteger) {
        m_pvData = nullptr;
    }
    m_pkAllocator = nullptr;
}

bool BrStringKey::EqualBytes(const BrStringKey& kOther) const {
    // Copies from one sharing allocator are one block for equal contents.
    if (m_pkAllocator != nullptr && m_pkAllocator == kOther.m_pkAllocator && m_pkAllocator->SharesCopies()) {
        return false;
    }
    // No bytes to compare: a key without any may have no data pointer either.
    if (m_uiLength == 0 || std::memcmp(m_pvData, kOther.m_pvData, m_uiLength) == 0) {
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

std::uint32_t BrStringKey::HashBytes(const void* pvBytes, std::uint32_t uiLength) {
    const auto* pucBytes = static_cast<const unsigned char*>(pvBytes);
    const unsigned char* pucEnd = pucBytes + uiLength;
    std::uint32_t uiHash = 0x11B049;
    // Each step needs the one before it; unrolling only saves the loop's own instructions.
    for (; pucEnd - pucBytes >= 8; pucBytes += 8) {
        for (int i = 0; i < 8; ++i) {
            uiHash = HashStep(uiHash, pucBytes[i]);
        }
    }
    switch (pucEnd - pucBytes) {
        case 7: uiHash = HashStep(uiHash, *pucBytes++); [[fallthrough]];
        case 6: uiHash = HashStep(uiHash, *pucBytes++); [[fallthrough]];
        case 5: uiHash = HashStep(uiHash, *pucBytes++); [[fallthrough]];
        case 4: uiHash = HashStep(uiHash, *pucBytes++); [[fallthrough]];
        case 3: uiHash = HashStep(uiHash, *pucBytes++); [[fallthrough]];
        case 2: uiHash = HashStep(uiHash, *pucBytes++); [[fallthrough]];
        case 1: uiHash = HashStep(uiHash, *pucBytes); [[fallthrough]];
        default: break;
    }
    return uiHash & 0x7FFFFFFF;
}

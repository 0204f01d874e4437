#include "core/containers/BrBitArray.h"

#include "core/memory/BrAlloc.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kWordBits = 32;
constexpr std::uint32_t kMaxBitsPerElement = 31;
// Allocation sizes are 32-bit.
constexpr std::uint64_t kMaxBytes = 0xFFFFFFFFull;

// Where an element lies: the word it starts in, and how far its lowest bit sits above the
// bottom of that word and the next one read as one 64-bit pair.
struct ElementPlace {
    std::uint32_t uiWord;
    unsigned uiShift;
};

ElementPlace PlaceOf(std::uint32_t uiIndex, std::uint32_t uiBitsPerElement) {
    const std::uint64_t uiBit = std::uint64_t(uiIndex) * uiBitsPerElement;
    const auto uiOffset = static_cast<unsigned>(uiBit % kWordBits);
    return {static_cast<std::uint32_t>(uiBit / kWordBits), 2 * kWordBits - uiOffset - uiBitsPerElement};
}

// The word and the one after it (0 past the last word), the first in the high half.
std::uint64_t ReadPair(const std::uint32_t* puiWords, std::uint32_t uiWordCount, std::uint32_t uiWord) {
    std::uint64_t uiPair = std::uint64_t(puiWords[uiWord]) << kWordBits;
    if (uiWord + 1 < uiWordCount) {
        uiPair |= puiWords[uiWord + 1];
    }
    return uiPair;
}

}  // namespace

BrBitArray::BrBitArray(std::uint32_t uiCategory, std::uint32_t uiSub, std::uint32_t uiBitsPerElement,
                       std::uint32_t uiElementCount)
    : m_pkAllocator(BrGetAllocator(uiCategory, uiSub)),
      m_uiBitsPerElement(std::clamp(uiBitsPerElement, 1u, kMaxBitsPerElement)) {
    const std::uint64_t uiBits = std::uint64_t(uiElementCount) * m_uiBitsPerElement;
    // The spare word lets an element straddle the last word boundary.
    const std::uint64_t uiWords = uiBits / kWordBits + 1;
    if (uiWords * sizeof(std::uint32_t) > kMaxBytes) {
        return;
    }
    m_puiWords = static_cast<std::uint32_t*>(m_pkAllocator->Allocate(uiWords * sizeof(std::uint32_t)));
    if (m_puiWords != nullptr) {
        m_uiWordCount = static_cast<std::uint32_t>(uiWords);
        m_uiElementCount = uiElementCount;
        Clear();
    }
}

BrBitArray::~BrBitArray() {
    if (m_puiWords != nullptr) {
        m_pkAllocator->Free(m_puiWords);
    }
}

std::uint32_t BrBitArray::Get(std::uint32_t uiIndex) const {
    if (uiIndex >= m_uiElementCount) {
        return 0;
    }
    const ElementPlace kPlace = PlaceOf(uiIndex, m_uiBitsPerElement);
    const std::uint64_t uiPair = ReadPair(m_puiWords, m_uiWordCount, kPlace.uiWord);
    const std::uint32_t uiMask = (1u << m_uiBitsPerElement) - 1;
    return static_cast<std::uint32_t>(uiPair >> kPlace.uiShift) & uiMask;
}

void BrBitArray::Set(std::uint32_t uiIndex, std::uint32_t uiValue) {
    if (uiIndex >= m_uiElementCount) {
        return;
    }
    const ElementPlace kPlace = PlaceOf(uiIndex, m_uiBitsPerElement);
    std::uint64_t uiPair = ReadPair(m_puiWords, m_uiWordCount, kPlace.uiWord);
    const std::uint64_t uiMask = ((std::uint64_t(1) << m_uiBitsPerElement) - 1) << kPlace.uiShift;
    uiPair = (uiPair & ~uiMask) | ((std::uint64_t(uiValue) << kPlace.uiShift) & uiMask);
    m_puiWords[kPlace.uiWord] = static_cast<std::uint32_t>(uiPair >> kWordBits);
    if (kPlace.uiWord + 1 < m_uiWordCount) {
        m_puiWords[kPlace.uiWord + 1] = static_cast<std::uint32_t>(uiPair);
    }
}

void BrBitArray::Clear() {
    if (m_puiWords != nullptr) {
        std::memset(m_puiWords, 0, std::size_t(m_uiWordCount) * sizeof(std::uint32_t));
    }
}

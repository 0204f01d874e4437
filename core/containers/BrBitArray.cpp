#include "core/containers/BrBitArray.h"

#include "core/memory/BrAlloc.h"

#include <cstring>

BrBitArray::BrBitArray(std::uint32_t uiCategory, std::uint32_t uiSub, std::uint32_t uiBitsPerElement,
                       std::uint32_t uiElementCount)
    : m_pkAllocator(BrGetAllocator(uiCategory, uiSub)),
      m_uiBitsPerElement(uiBitsPerElement < 1 ? 1 : (uiBitsPerElement > 31 ? 31 : uiBitsPerElement)) {
    const std::uint64_t uiBits = std::uint64_t(uiElementCount) * m_uiBitsPerElement;
    // The spare word lets an element straddle the last word boundary.
    const std::uint64_t uiWords = uiBits / 32 + 1;
    if (uiWords * sizeof(std::uint32_t) > 0xFFFFFFFFull) {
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
    const std::uint64_t uiBit = std::uint64_t(uiIndex) * m_uiBitsPerElement;
    const auto uiWord = static_cast<std::uint32_t>(uiBit / 32);
    const auto uiOffset = static_cast<std::uint32_t>(uiBit % 32);
    std::uint64_t uiPair = std::uint64_t(m_puiWords[uiWord]) << 32;
    if (uiWord + 1 < m_uiWordCount) {
        uiPair |= m_puiWords[uiWord + 1];
    }
    const std::uint32_t uiMask = (1u << m_uiBitsPerElement) - 1;
    return static_cast<std::uint32_t>(uiPair >> (64 - uiOffset - m_uiBitsPerElement)) & uiMask;
}

void BrBitArray::Set(std::uint32_t uiIndex, std::uint32_t uiValue) {
    if (uiIndex >= m_uiElementCount) {
        return;
    }
    const std::uint64_t uiBit = std::uint64_t(uiIndex) * m_uiBitsPerElement;
    const auto uiWord = static_cast<std::uint32_t>(uiBit / 32);
    const auto uiOffset = static_cast<std::uint32_t>(uiBit % 32);
    const bool bHasNext = uiWord + 1 < m_uiWordCount;
    std::uint64_t uiPair = std::uint64_t(m_puiWords[uiWord]) << 32;
    if (bHasNext) {
        uiPair |= m_puiWords[uiWord + 1];
    }
    const unsigned uiShift = 64 - uiOffset - m_uiBitsPerElement;
    const std::uint64_t uiMask = ((std::uint64_t(1) << m_uiBitsPerElement) - 1) << uiShift;
    uiPair = (uiPair & ~uiMask) | ((std::uint64_t(uiValue) << uiShift) & uiMask);
    m_puiWords[uiWord] = static_cast<std::uint32_t>(uiPair >> 32);
    if (bHasNext) {
        m_puiWords[uiWord + 1] = static_cast<std::uint32_t>(uiPair);
    }
}

void BrBitArray::Clear() {
    if (m_puiWords != nullptr) {
        std::memset(m_puiWords, 0, std::size_t(m_uiWordCount) * sizeof(std::uint32_t));
    }
}

#pragma once
// A packed array of small bit fields (1 to 31 bits each). Element 0 starts at the most
// significant bit of word 0 and an element may run from the low end of one word into the
// top of the next.

#include <cstdint>

class BrAllocator;

class BrBitArray {
public:
    BrBitArray(std::uint32_t uiCategory, std::uint32_t uiSub, std::uint32_t uiBitsPerElement,
               std::uint32_t uiElementCount);
    ~BrBitArray();

    BrBitArray(const BrBitArray&) = delete;
    BrBitArray& operator=(const BrBitArray&) = delete;

    // An index past the end reads 0 and writes nothing.
    std::uint32_t Get(std::uint32_t uiIndex) const;
    void Set(std::uint32_t uiIndex, std::uint32_t uiValue);
    void Clear();

    std::uint32_t GetElementCount() const { return m_uiElementCount; }
    std::uint32_t GetBitsPerElement() const { return m_uiBitsPerElement; }
    std::uint32_t GetWordCount() const { return m_uiWordCount; }
    const std::uint32_t* GetWords() const { return m_puiWords; }

private:
    BrAllocator* m_pkAllocator;
    std::uint32_t* m_puiWords = nullptr;
    std::uint32_t m_uiElementCount = 0;
    std::uint32_t m_uiBitsPerElement;
    std::uint32_t m_uiWordCount = 0;
};

#pragma once
// A text whose characters live in a reference-counted buffer: copies share the buffer,
// and a shared buffer is copied only when one of its holders changes it.

#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"

#include <cstdint>

class NiSharedTextBuffer : public NiRefObject {
public:
    // An empty text with room for `wantedSize` characters by the capacity rule.
    explicit NiSharedTextBuffer(std::uint32_t wantedSize);
    // A copy of `text` (length `length`) with room for `wantedSize` characters.
    NiSharedTextBuffer(const char* text, std::uint32_t length, std::uint32_t wantedSize);
    ~NiSharedTextBuffer() override;
    NiSharedTextBuffer(const NiSharedTextBuffer&) = delete;
    NiSharedTextBuffer& operator=(const NiSharedTextBuffer&) = delete;

    // Bytes to allocate for a wanted size: steps of 32, 64, 128, 255, 512 and 1024, then n + 1.
    static std::uint32_t CapacityFor(std::uint32_t wantedSize);

    char* m_pcText;
    std::uint32_t m_uiCapacity;
    std::uint32_t m_uiLength;
    std::uint64_t m_ulOwnerThread;
};

class NiSharedText {
public:
    NiSharedText(const char* text = "");
    // An empty text in a buffer of (at least) that capacity; negative counts as 0.
    explicit NiSharedText(int capacity);
    NiSharedText(const NiSharedText& other);
    NiSharedText& operator=(const NiSharedText& other);
    NiSharedText& operator=(const char* text);
    ~NiSharedText() = default;

    const char* GetText() const { return m_pcText; }
    std::uint32_t GetLength() const { return m_spBuffer->m_uiLength; }

    // Both copy the characters into a new buffer: an assignment never shares.
    void Assign(const char* text);
    void Assign(const NiSharedText& other);

    bool EqualsIgnoreCase(const char* text) const;
    // Index of the last occurrence, or -1 (also for the terminator).
    int FindLast(char c) const;
    // Characters [start, end) into `out`; "" when the range is not inside the text.
    void Substring(NiSharedText& out, int start, int end) const;

    void Append(const char* text);
    void AppendChar(char c);
    void AppendInPlace(const char* text);

    friend NiSharedText operator+(const NiSharedText& text, char c);
    friend NiSharedText operator+(const NiSharedText& text, const NiSharedText& other);
    friend NiSharedText operator+(const NiSharedText& text, const char* other);

    // True while another value shares this value's buffer.
    bool IsShared() const { return m_spBuffer->GetReferenceCount() > 1; }

private:
    void SetBuffer(NiSharedTextBuffer* buffer);
    // Gives this value a private copy of its buffer with room for `wantedSize`.
    void Detach(std::uint32_t wantedSize);

    char* m_pcText = nullptr;
    NiPointer<NiSharedTextBuffer> m_spBuffer;
};

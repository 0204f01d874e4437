/*
 * Implements a text value over a counted character buffer. Copy construction shares the buffer,
 * while assignment makes a fresh one. The appending methods first call Detach when the buffer is
 * shared, so other holders keep their text, and move to a larger buffer when room runs out. Each
 * change of buffer goes through SetBuffer, which keeps the cached character pointer in step with
 * the counted one.
 */
#include "engine/core/utility/NiSharedText.h"

#include "platform/PlatformLock.h"

#include <cstring>

namespace {

// Folds the letters A to Z only; other bytes, including those above 127, compare as they are.
int FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::uint32_t LengthOf(const char* text) {
    return text == nullptr ? 0 : static_cast<std::uint32_t>(std::strlen(text));
}

}  // namespace

NiSharedTextBuffer::NiSharedTextBuffer(std::uint32_t wantedSize)
    : NiSharedTextBuffer("", 0, wantedSize) {}

// The capacity comes out larger than the length, which leaves room for the terminator. A null text
// is allowed when the length is 0, because nothing is copied then.
NiSharedTextBuffer::NiSharedTextBuffer(const char* text, std::uint32_t length, std::uint32_t wantedSize)
    : m_uiCapacity(CapacityFor(wantedSize > length ? wantedSize : length)),
      m_uiLength(length),
      m_ulOwnerThread(platform::CurrentThreadId()) {
    m_pcText = new char[m_uiCapacity];
    if (length != 0) std::memcpy(m_pcText, text, length);
    m_pcText[length] = '\0';
}

NiSharedTextBuffer::~NiSharedTextBuffer() { delete[] m_pcText; }

// The result is strictly greater than the wanted size: 31 gives 32, 32 gives 64, 254 gives 255,
// 255 gives 512 and 1024 gives 1025.
std::uint32_t NiSharedTextBuffer::CapacityFor(std::uint32_t wantedSize) {
    static constexpr std::uint32_t kSteps[] = {32, 64, 128, 255, 512, 1024};
    for (const std::uint32_t step : kSteps) {
        if (wantedSize < step) return step;
    }
    return wantedSize + 1;
}

NiSharedText::NiSharedText(const char* text) {
    const std::uint32_t length = LengthOf(text);
    SetBuffer(new NiSharedTextBuffer(text, length, length));
}

NiSharedText::NiSharedText(int capacity) {
    SetBuffer(new NiSharedTextBuffer(capacity < 0 ? 0u : static_cast<std::uint32_t>(capacity)));
}

NiSharedText::NiSharedText(const NiSharedText& other)
    : m_pcText(other.m_pcText), m_spBuffer(other.m_spBuffer) {}

NiSharedText& NiSharedText::operator=(const NiSharedText& other) {
    Assign(other);
    return *this;
}

NiSharedText& NiSharedText::operator=(const char* text) {
    Assign(text);
    return *this;
}

// Storing the new buffer may free the old one, so anything still to be read from the old
// characters must be copied before this call.
void NiSharedText::SetBuffer(NiSharedTextBuffer* buffer) {
    m_spBuffer = buffer;
    m_pcText = buffer->m_pcText;
}

void NiSharedText::Assign(const char* text) {
    const std::uint32_t length = LengthOf(text);
    // The new buffer is filled before the old one is let go, so the text may point into this
    // value's own characters.
    SetBuffer(new NiSharedTextBuffer(text, length, length));
}

void NiSharedText::Assign(const NiSharedText& other) {
    if (&other == this) return;
    const std::uint32_t length = other.GetLength();
    SetBuffer(new NiSharedTextBuffer(other.m_pcText, length, length));
}

bool NiSharedText::EqualsIgnoreCase(const char* text) const {
    // Null equals nothing, not even an empty text. The equal lengths let the loop index both texts
    // without a terminator test.
    if (text == nullptr || LengthOf(text) != GetLength()) return false;
    for (std::uint32_t i = 0; i < GetLength(); ++i) {
        if (FoldCase(static_cast<unsigned char>(m_pcText[i])) != FoldCase(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

int NiSharedText::FindLast(char c) const {
    if (c == '\0') return -1;
    const char* found = std::strrchr(m_pcText, c);
    return found == nullptr ? -1 : static_cast<int>(found - m_pcText);
}

void NiSharedText::Substring(NiSharedText& out, int start, int end) const {
    const auto first = static_cast<std::uint32_t>(start);
    // For "texture.dds", start 8 and end 11 give "dds". A negative start turns into a huge
    // unsigned number and fails the length test.
    if (start < end && first < GetLength() && end >= 0 && static_cast<std::uint32_t>(end) <= GetLength()) {
        const std::uint32_t length = static_cast<std::uint32_t>(end) - first;
        out.SetBuffer(new NiSharedTextBuffer(m_pcText + first, length, length + 2));
    } else {
        out.Assign("");
    }
}

void NiSharedText::Detach(std::uint32_t wantedSize) {
    SetBuffer(new NiSharedTextBuffer(m_pcText, GetLength(), wantedSize));
}

void NiSharedText::Append(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    // Appending our own characters: hold the old buffer while reading from it. Held only
    // then, so that an unshared buffer still counts as unshared and takes the text in place.
    NiPointer<NiSharedTextBuffer> keepAlive;
    // After the detach, source and destination lie in different buffers. Without it, the copy
    // would overlap its own source and overwrite the terminator that LengthOf needs.
    if (text >= m_pcText && text < m_pcText + m_spBuffer->m_uiCapacity) {
        keepAlive = m_spBuffer;
        Detach(GetLength());
    } else if (IsShared()) {
        Detach(GetLength());
    }

    const std::uint32_t length = GetLength();
    const std::uint32_t added = LengthOf(text);
    // In a 32-byte buffer holding 20 characters, adding 9 gives 31 and stays in place, while
    // adding 10 gives 32 and moves to a 64-byte buffer. The terminator is copied along with the
    // text.
    if (length + added + 2 < m_spBuffer->m_uiCapacity) {
        std::memcpy(m_pcText + length, text, added + 1);
        m_spBuffer->m_uiLength = length + added;
        return;
    }
    auto* grown = new NiSharedTextBuffer(m_pcText, length, length + added + 2);
    std::memcpy(grown->m_pcText + length, text, added + 1);
    grown->m_uiLength = length + added;
    SetBuffer(grown);
}

void NiSharedText::AppendChar(char c) {
    if (IsShared()) Detach(GetLength());
    const std::uint32_t length = GetLength();
    // The new character and the terminator need length + 2 bytes. At length 30 a 32-byte buffer
    // suffices; at 31 the wanted size becomes 33 and the new buffer has 64.
    if (m_spBuffer->m_uiCapacity < length + 2) {
        SetBuffer(new NiSharedTextBuffer(m_pcText, length, m_spBuffer->m_uiCapacity + 1));
    }
    m_pcText[length] = c;
    m_pcText[length + 1] = '\0';
    // A terminator appended as a character ends the text where it stands.
    m_spBuffer->m_uiLength = LengthOf(m_pcText);
}

void NiSharedText::AppendInPlace(const char* text) {
    // The other holders keep the old buffer alive, so a text pointing into it can still be read
    // after the detach.
    if (IsShared()) Detach(GetLength());
    Append(text);
}

NiSharedText operator+(const NiSharedText& text, char c) {
    // The result starts out sharing the operand's buffer, and the append detaches it, so the
    // operand is left unchanged.
    NiSharedText result(text);
    result.AppendChar(c);
    return result;
}

NiSharedText operator+(const NiSharedText& text, const NiSharedText& other) {
    NiSharedText result(text);
    result.Append(other.GetText());
    return result;
}

NiSharedText operator+(const NiSharedText& text, const char* other) {
    NiSharedText result(text);
    result.Append(other);
    return result;
}

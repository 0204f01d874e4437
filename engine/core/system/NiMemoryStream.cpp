/*
 * Serves reads from a caller's bytes, or appends writes to a heap buffer that grows on demand. A
 * capacity of 0 marks the caller's bytes, and that one value decides whether writes are refused
 * and whether the destructor frees anything. Reads and writes share the buffer but not a position:
 * reading advances its own offset, while writing extends the size at the end.
 */
#include "engine/core/system/NiMemoryStream.h"

#include "engine/core/system/NiByteCopy.h"

#include <algorithm>
#include <cstring>
#include <limits>

NiMemoryStream::NiMemoryStream(const void* data, unsigned int size)
    // The caller's bytes are only read, never written: capacity 0 keeps writes out.
    : m_pBuffer(static_cast<unsigned char*>(const_cast<void*>(data))), m_uiSize(data ? size : 0) {
    SetEndianSwap(false);
}

NiMemoryStream::NiMemoryStream()
    : m_pBuffer(new unsigned char[kInitialCapacity]), m_uiCapacity(kInitialCapacity) {
    SetEndianSwap(false);
}

NiMemoryStream::~NiMemoryStream() {
    // After a hand-over the caller owns the buffer, so only a buffer still held here is deleted.
    if (m_uiCapacity != 0 && !m_bHandedOver) delete[] m_pBuffer;
}

void NiMemoryStream::SetEndianSwap(bool swap) {
    m_pfnRead = swap ? &ReadThrough<true> : &ReadThrough<false>;
    m_pfnWrite = swap ? &WriteThrough<true> : &WriteThrough<false>;
}

// The stream keeps pointing at the buffer, so reads still work while the caller keeps it alive;
// later writes are refused by Reserve.
unsigned char* NiMemoryStream::TakeBuffer() {
    m_bHandedOver = true;
    return m_pBuffer;
}

unsigned int NiMemoryStream::ReadBytes(void* buffer, unsigned int byteCount) {
    // The read position never passes the size, so the subtraction cannot wrap; a read at the end
    // copies 0 bytes.
    const unsigned int count = std::min(byteCount, m_uiSize - m_uiReadPos);
    NiCopyBytes(buffer, m_pBuffer + m_uiReadPos, count);
    m_uiReadPos += count;
    return count;
}

unsigned int NiMemoryStream::ShowBuffered(const unsigned char*& bytes) {
    bytes = m_pBuffer + m_uiReadPos;
    return m_uiSize - m_uiReadPos;
}

void NiMemoryStream::TakeBuffered(unsigned int byteCount) {
    m_uiReadPos += std::min(byteCount, m_uiSize - m_uiReadPos);
}

bool NiMemoryStream::Reserve(unsigned int byteCount, std::unique_ptr<unsigned char[]>& outgrown) {
    if (m_uiCapacity == 0 || m_bHandedOver) return false;
    // Compared by subtraction, because the sum itself could wrap and pass as a small size.
    if (byteCount > std::numeric_limits<unsigned int>::max() - m_uiSize) return false;
    const unsigned int needed = m_uiSize + byteCount;
    if (needed <= m_uiCapacity) return true;
    // Doubling keeps repeated small writes from copying the buffer each time. With 1000 of 1024
    // bytes used, 100 more need 1100 and get 2048, while 3000 more need 4000 and get exactly that.
    // Where doubling would overflow, the needed size is used.
    const unsigned int doubled =
        m_uiCapacity > std::numeric_limits<unsigned int>::max() / 2 ? needed : m_uiCapacity * 2;
    const unsigned int capacity = std::max(doubled, needed);
    auto* grown = new unsigned char[capacity];
    std::memcpy(grown, m_pBuffer, m_uiSize);
    outgrown.reset(m_pBuffer);
    m_pBuffer = grown;
    m_uiCapacity = capacity;
    return true;
}

template <bool Swap>
unsigned int NiMemoryStream::ReadThrough(NiByteStream* stream, void* buffer, unsigned int byteCount,
                                         const unsigned int* elementSizes, unsigned int numElementSizes) {
    const unsigned int read = static_cast<NiMemoryStream*>(stream)->ReadBytes(buffer, byteCount);
    if constexpr (Swap) SwapElements(buffer, read, elementSizes, numElementSizes);
    return read;
}

template <bool Swap>
unsigned int NiMemoryStream::WriteThrough(NiByteStream* stream, const void* buffer, unsigned int byteCount,
                                          const unsigned int* elementSizes, unsigned int numElementSizes) {
    auto* memory = static_cast<NiMemoryStream*>(stream);
    // The bytes may be the stream's own: the buffer they lie in is kept until they are copied.
    std::unique_ptr<unsigned char[]> outgrown;
    if (byteCount == 0 || !memory->Reserve(byteCount, outgrown)) return 0;
    // Taken after Reserve, which may have replaced the buffer.
    unsigned char* target = memory->m_pBuffer + memory->m_uiSize;
    NiCopyBytes(target, buffer, byteCount);
    // Swapping the copy in place leaves the caller's data as it was.
    if constexpr (Swap) SwapElements(target, byteCount, elementSizes, numElementSizes);
    memory->m_uiSize += byteCount;
    return byteCount;
}

#pragma once
// The byte stream under the NIF stream and the image readers. Multi-byte values are
// written as they lie in memory; with endian swapping on, each element of the given
// sizes is byte-reversed on the way in or out.

#include <cstdint>

class NiByteStream {
public:
    using ReadFunction = unsigned int (*)(NiByteStream* stream, void* buffer, unsigned int byteCount,
                                          const unsigned int* elementSizes, unsigned int numElementSizes);
    using WriteFunction = unsigned int (*)(NiByteStream* stream, const void* buffer, unsigned int byteCount,
                                           const unsigned int* elementSizes, unsigned int numElementSizes);

    virtual ~NiByteStream() = default;
    virtual bool IsGood() const = 0;
    virtual void SetEndianSwap(bool swap) = 0;
    // The direction a transfer takes: a stream is made either to be read or to be written.
    virtual bool IsWriting() const = 0;
    // Sends out what a writing stream still holds back; false when that or an earlier write
    // failed, so a writer can report a save whose last bytes never arrived.
    virtual bool FinishWriting() { return IsGood(); }

    // `elementSizes` is a pattern of element sizes repeated over the byte count.
    unsigned int Read(void* buffer, unsigned int byteCount, const unsigned int* elementSizes,
                      unsigned int numElementSizes) {
        return m_pfnRead(this, buffer, byteCount, elementSizes, numElementSizes);
    }
    unsigned int Write(const void* buffer, unsigned int byteCount, const unsigned int* elementSizes,
                       unsigned int numElementSizes) {
        return m_pfnWrite(this, buffer, byteCount, elementSizes, numElementSizes);
    }
    // Plain bytes, never swapped.
    unsigned int Read(void* buffer, unsigned int byteCount);
    unsigned int Write(const void* buffer, unsigned int byteCount);

    // Reading in place: the bytes the stream holds ready, as they lie in the source
    // (never swapped); a stream with an empty buffer fills it first. They stay unread
    // until TakeBuffered takes the first `byteCount` of them. None (0) from a stream
    // that cannot show its bytes.
    virtual unsigned int ShowBuffered(const unsigned char*& bytes) {
        bytes = nullptr;
        return 0;
    }
    virtual void TakeBuffered(unsigned int byteCount) { (void)byteCount; }

    // One line up to a line feed (not stored); carriage returns are dropped. At most
    // size - 1 characters are stored, then a terminator. Returns the bytes consumed.
    unsigned int ReadLine(char* buffer, unsigned int size);
    // The characters of `text` without terminator; stops at the first failed write.
    unsigned int WriteText(const char* text);

    // Reverses each element in place; a trailing part smaller than its element is left.
    static void SwapElements(void* data, unsigned int byteCount, const unsigned int* elementSizes,
                             unsigned int numElementSizes);

protected:
    NiByteStream() = default;

    ReadFunction m_pfnRead = nullptr;
    WriteFunction m_pfnWrite = nullptr;
};

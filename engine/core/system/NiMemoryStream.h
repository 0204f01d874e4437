#pragma once
// A byte stream over memory: either a caller's buffer to read, or a growable buffer of
// its own to write into.

#include "engine/core/system/NiByteStream.h"

#include <memory>

class NiMemoryStream : public NiByteStream {
public:
    // Reads the caller's bytes; the stream neither grows nor frees them.
    NiMemoryStream(const void* data, unsigned int size);
    // An empty stream to write into, starting with 1024 bytes of room.
    NiMemoryStream();
    ~NiMemoryStream() override;
    NiMemoryStream(const NiMemoryStream&) = delete;
    NiMemoryStream& operator=(const NiMemoryStream&) = delete;

    bool IsGood() const override { return true; }
    void SetEndianSwap(bool swap) override;
    // A stream over its own buffer is one to write into.
    bool IsWriting() const override { return m_uiCapacity != 0; }

    unsigned int ShowBuffered(const unsigned char*& bytes) override;
    void TakeBuffered(unsigned int byteCount) override;

    // Gives the buffer to the caller, who frees it with delete[].
    unsigned char* TakeBuffer();

    const unsigned char* GetBuffer() const { return m_pBuffer; }
    unsigned int GetSize() const { return m_uiSize; }
    unsigned int GetReadPosition() const { return m_uiReadPos; }

private:
    static constexpr unsigned int kInitialCapacity = 1024;

    template <bool Swap>
    static unsigned int ReadThrough(NiByteStream* stream, void* buffer, unsigned int byteCount,
                                    const unsigned int* elementSizes, unsigned int numElementSizes);
    template <bool Swap>
    static unsigned int WriteThrough(NiByteStream* stream, const void* buffer, unsigned int byteCount,
                                     const unsigned int* elementSizes, unsigned int numElementSizes);

    unsigned int ReadBytes(void* buffer, unsigned int byteCount);
    // Makes room for `byteCount` more bytes; false when the buffer is the caller's. A
    // buffer outgrown is handed back in `outgrown` for the caller to free once it has
    // finished reading from it.
    bool Reserve(unsigned int byteCount, std::unique_ptr<unsigned char[]>& outgrown);

    unsigned char* m_pBuffer = nullptr;
    unsigned int m_uiReadPos = 0;
    unsigned int m_uiSize = 0;
    unsigned int m_uiCapacity = 0;
    bool m_bHandedOver = false;
};

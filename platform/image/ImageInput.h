#pragma once
// The reading side every image decoder shares: the bytes the file holds are known before
// anything is read, every read is checked against them, and the first short read fails
// the input for good. Decoders size their buffers from header fields only after asking
// whether the file can back them, so a crafted header cannot make them allocate or read
// past what the file holds.
//
// The input reads bytes in memory, or a source that a subclass streams from (ReadSource).

#include <cstdint>

namespace platform {

class ImageInput {
public:
    // Over `ulSize` bytes at `pvData`, which outlive the input.
    ImageInput(const void* pvData, std::uint64_t ulSize) { UseMemory(pvData, ulSize); }
    virtual ~ImageInput() = default;
    ImageInput(const ImageInput&) = delete;
    ImageInput& operator=(const ImageInput&) = delete;

    // Multi-byte values read after this are taken most significant byte first.
    void SetBigEndian(bool bBigEndian) { m_bBigEndian = bBigEndian; }
    bool IsBigEndian() const { return m_bBigEndian; }

    // False, with nothing read, when the file does not hold that many more bytes.
    bool Read(void* pvBuffer, std::uint64_t ulByteCount);
    bool Skip(std::uint64_t ulByteCount);
    bool ReadU8(std::uint8_t& rucValue) { return Read(&rucValue, 1); }
    bool ReadU16(std::uint16_t& rusValue);
    bool ReadU32(std::uint32_t& ruiValue);
    bool ReadI32(std::int32_t& riValue);

    std::uint64_t GetBytesLeft() const { return m_ulBytesLeft; }
    // Whether `ulCount` elements of `ulSize` bytes can still follow.
    bool Holds(std::uint64_t ulCount, std::uint64_t ulSize) const;
    bool IsGood() const { return m_bGood; }

protected:
    // An input whose subclass says what it reads: UseMemory, UseSource or Fail.
    ImageInput() = default;
    void UseMemory(const void* pvData, std::uint64_t ulSize);
    // `ulSize` bytes, read through ReadSource.
    void UseSource(std::uint64_t ulSize);
    void Fail() { m_bGood = false; }
    // Reads the next `ulByteCount` bytes of the source (never more than it was said to
    // hold); answers how many it gave, fewer when the source ended early.
    virtual std::uint64_t ReadSource(void* pvBuffer, std::uint64_t ulByteCount);

private:
    const std::uint8_t* m_pucMemory = nullptr;
    bool m_bStreamed = false;
    std::uint64_t m_ulBytesLeft = 0;
    bool m_bBigEndian = false;
    bool m_bGood = true;
};

}  // namespace platform

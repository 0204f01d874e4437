#pragma once
// The reading side every image reader shares: the bytes the file holds are known before
// anything is read, every read is checked against them, and the first short read fails
// the input for good. Readers size their buffers from header fields only after asking
// whether the file can back them, so a crafted header cannot make them allocate or read
// past what the file holds.

#include <cstdint>
#include <vector>

class NiByteStream;

class NiImageInput {
public:
    // Reads `kFile` from where it stands. Memory and file streams tell their size; any
    // other stream is read whole into memory first.
    explicit NiImageInput(NiByteStream& kFile);
    NiImageInput(const NiImageInput&) = delete;
    NiImageInput& operator=(const NiImageInput&) = delete;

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

private:
    NiByteStream* m_pkFile = nullptr;
    // The whole file, for streams that cannot tell their size.
    std::vector<std::uint8_t> m_kCopy;
    std::size_t m_uiCopyPos = 0;
    std::uint64_t m_ulBytesLeft = 0;
    bool m_bBigEndian = false;
    bool m_bGood = true;
};

#pragma once
// Builds NIF file bytes by hand for stream tests: each call appends one field in
// little-endian order, or byte-reversed while big-endian mode is on.

#include <cstdint>
#include <string>
#include <string_view>

namespace test_support {

class NifBytes {
public:
    NifBytes& Text(std::string_view text);
    NifBytes& U8(std::uint8_t value);
    NifBytes& U16(std::uint16_t value);
    NifBytes& U32(std::uint32_t value);
    NifBytes& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
    NifBytes& F32(float value);
    // u32 length, then the characters without terminator.
    NifBytes& Name(std::string_view name);
    // Multi-byte fields after this are written most significant byte first.
    NifBytes& BigEndian(bool bigEndian = true);

    // The header as the file of `version` lays it out: the line, the version, the endian
    // byte from 20.0.0.3, the user version from 10.0.1.8 and the object count.
    NifBytes& Header(std::uint32_t version, std::uint32_t objectCount, std::uint8_t endian = 1,
                     std::uint32_t userVersion = 0);

    const std::string& Bytes() const { return m_bytes; }
    const void* Data() const { return m_bytes.data(); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_bytes.size()); }

private:
    void Append(std::uint64_t value, int byteCount);

    std::string m_bytes;
    bool m_bigEndian = false;
};

}  // namespace test_support

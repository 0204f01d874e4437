/*
 * Appends typed fields to one growing byte string. Integers and floats go through a single routine
 * that takes them apart by shifts, so the result does not depend on the host's byte order. Calls
 * return the builder, so fields chain in file order.
 */
#include "tests/support/NifBytes.h"

#include <cstring>

namespace test_support {

NifBytes& NifBytes::Text(std::string_view text) {
    m_bytes.append(text);
    return *this;
}

NifBytes& NifBytes::U8(std::uint8_t value) {
    Append(value, 1);
    return *this;
}

NifBytes& NifBytes::U16(std::uint16_t value) {
    Append(value, 2);
    return *this;
}

NifBytes& NifBytes::U32(std::uint32_t value) {
    Append(value, 4);
    return *this;
}

NifBytes& NifBytes::F32(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

NifBytes& NifBytes::Name(std::string_view name) {
    U32(static_cast<std::uint32_t>(name.size()));
    return Text(name);
}

NifBytes& NifBytes::BigEndian(bool bigEndian) {
    m_bigEndian = bigEndian;
    return *this;
}

NifBytes& NifBytes::Header(std::uint32_t version, std::uint32_t objectCount, std::uint8_t endian,
                           std::uint32_t userVersion) {
    Text("Tessivar File Format, Version test\n");
    U32(version);
    // The endian byte is only written here. It does not switch the order of the fields that
    // follow; BigEndian does that.
    if (version >= 0x14000003) U8(endian);
    if (version >= 0x0A000108) U32(userVersion);
    return U32(objectCount);
}

void NifBytes::Append(std::uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) {
        // For 0x1234 in two bytes the shifts are 0 then 8, giving 34 12, or 8 then 0 in big-endian
        // mode, giving 12 34.
        const int shift = 8 * (m_bigEndian ? byteCount - 1 - i : i);
        m_bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

}  // namespace test_support

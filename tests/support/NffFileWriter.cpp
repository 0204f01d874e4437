/*
 * Lays out a bitmap font as one byte string, appending fields in file order from a spec whose
 * values are not checked against each other. Numbers are copied from memory, so they go down in
 * the byte order of the machine running the tests. Optional fields that are left unset are worked
 * out from the rest of the spec.
 */
#include "tests/support/NffFileWriter.h"

#include <cstring>

namespace test_support {

namespace {

template <class T>
void Put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

}  // namespace

std::string NffCountingPixels(std::size_t byteCount) {
    std::string pixels(byteCount, '\0');
    // The low byte wraps through zero: byte 254 holds 255, byte 255 holds 0 and byte 256 holds 1.
    for (std::size_t i = 0; i < byteCount; ++i) pixels[i] = static_cast<char>((i + 1) & 0xFF);
    return pixels;
}

std::string NffFile(const NffSpec& spec) {
    std::string out;
    Put(out, spec.magic);
    Put(out, spec.version);
    // The filler is not zero, so a reader that failed to skip it would take 0x5A5A5A5A as the
    // height.
    if (spec.version == 0) out.append(128, '\x5A');
    Put(out, spec.height);
    Put(out, spec.charHeight);
    Put(out, spec.flags);
    Put(out, spec.glyphCount.value_or(static_cast<std::int32_t>(spec.codes.size())));
    for (std::uint16_t code : spec.codes) {
        if (spec.version == 2) {
            Put(out, code);
        } else {
            // The high byte is dropped: code 0x0141 goes down as 0x41.
            Put(out, static_cast<std::uint8_t>(code & 0xFF));
        }
    }
    Put(out, spec.textureWidth);
    Put(out, spec.textureHeight);
    Put(out, spec.textureScale);
    for (const NffGlyphRect& rect : spec.rects) {
        Put(out, rect.left);
        Put(out, rect.top);
        Put(out, rect.right);
        Put(out, rect.bottom);
    }
    for (std::uint32_t value : spec.further) Put(out, value);
    const std::array<std::uint32_t, 3> header =
        spec.blockHeader.value_or(std::array<std::uint32_t, 3>{spec.textureWidth, spec.textureHeight, 32});
    for (std::uint32_t value : header) Put(out, value);
    if (spec.pixels) {
        out += *spec.pixels;
    } else {
        out += NffCountingPixels(static_cast<std::size_t>(spec.textureWidth) * spec.textureHeight * 4);
    }
    return out;
}

}  // namespace test_support

#pragma once
// Writer of NFF bitmap font files for the font tests and benchmarks. It puts down exactly
// what it is given, so tests can also describe broken files: a wrong magic, a glyph
// count that disagrees with the codes, a pixel block of any shape.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct NffGlyphRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct NffSpec {
    std::uint32_t magic = 0x0046464E;
    std::uint32_t version = 2;
    std::uint32_t height = 0;
    std::uint32_t charHeight = 0;
    std::uint32_t flags = 0;
    // Written as the glyph count; defaults to the number of codes.
    std::optional<std::int32_t> glyphCount;
    // 16-bit in version 2; in versions 0 and 1 only the low byte of each is written.
    std::vector<std::uint16_t> codes;
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
    float textureScale = 1.0f;
    std::vector<NffGlyphRect> rects;
    std::array<std::uint32_t, 4> further = {};
    // The pixel block header; defaults to width, height and 32 bits.
    std::optional<std::array<std::uint32_t, 3>> blockHeader;
    // The stored pixel bytes; defaults to width x height x 4 bytes counting up from 1.
    std::optional<std::string> pixels;
};

std::string NffFile(const NffSpec& spec);

// The default pixel bytes of a spec: byte i is (i + 1) modulo 256.
std::string NffCountingPixels(std::size_t byteCount);

}  // namespace test_support

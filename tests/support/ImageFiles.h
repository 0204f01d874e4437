#pragma once
// Writers of small image files for the image reader tests and benchmarks: TGA, SGI,
// DDS and BMP, each from a description of its header fields and its stored bytes. The
// writers put down exactly what they are given, so tests can also describe broken files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct TgaSpec {
    std::uint8_t imageType = 2;
    std::uint8_t depth = 24;
    std::uint8_t descriptor = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t colourMapType = 0;
    std::uint16_t mapFirst = 0;
    // Entries in the header; defaults to the entries `colourMap` holds.
    std::optional<std::uint16_t> mapLength;
    std::uint8_t mapEntryBits = 0;
    std::string colourMap;
    std::string id;
    // The pixel data as stored, already run-length encoded for types 9 to 11.
    std::string pixels;
};
std::string TgaFile(const TgaSpec& spec);
// TGA run-length packets for `pixels` made of units of `unitBytes`: equal neighbours
// become repeat packets, the rest raw packets, at most 128 units each. Packets run on
// across row ends.
std::string TgaRunLength(std::string_view pixels, unsigned unitBytes);

struct SgiSpec {
    std::uint16_t magic = 474;
    std::uint8_t storage = 0;
    std::uint8_t bytesPerChannel = 1;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t channels = 1;
    // One entry per stored row, channel by channel, each channel bottom row first:
    // width x bytes per channel values as stored (big-endian for two bytes).
    std::vector<std::string> rows;
};
// Verbatim rows one after the other, or run-length rows after their offset and length
// tables.
std::string SgiFile(const SgiSpec& spec);
// One SGI run-length row of `values` values of `bytesPerChannel` bytes, ending with a
// zero count.
std::string SgiRunLength(std::string_view values, unsigned bytesPerChannel);

constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

struct DdsSpec {
    std::uint32_t magic = 0x20534444;
    std::uint32_t headerSize = 124;
    std::uint32_t flags = 0x1007;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t mipCount = 0;
    std::uint32_t formatFlags = 0x4;
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t masks[4] = {};
    std::uint32_t caps1 = 0x1000;
    std::uint32_t caps2 = 0;
    // Every field after the magic written byte-reversed.
    bool swapped = false;
    // Faces one after the other, each with its levels, as stored.
    std::string data;
};
std::string DdsFile(const DdsSpec& spec);

struct BmpSpec {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t infoSize = 40;
    // Blue, green, red, reserved per entry.
    std::string colourTable;
    // Rows as stored, padding included.
    std::string pixels;
    // Bytes between the colour table and the pixels.
    std::uint32_t gap = 0;
    // The header's pixel-data offset; defaults to where the pixels are written.
    std::optional<std::uint32_t> dataOffset;
};
std::string BmpFile(const BmpSpec& spec);

}  // namespace test_support

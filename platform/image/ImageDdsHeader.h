#pragma once
// The header of a DirectDraw surface file: the 4-byte magic "DDS " and the 124-byte
// header with its 32-byte pixel format, read as stored (a file written byte-reversed is
// read so, and the input stays big-endian for the pixel data). Which surfaces a reader
// takes is its own choice; the header answers the faces and levels the file holds.

#include "platform/image/ImageInput.h"

#include <cstdint>

namespace platform {

struct ImageDdsHeader {
    static constexpr std::uint32_t MAGIC = 0x20534444;   // "DDS "
    static constexpr std::uint32_t HEADER_SIZE = 124;

    // Header flags.
    static constexpr std::uint32_t FLAGS_REQUIRED = 0x1007;   // caps, height, width, pixel format
    static constexpr std::uint32_t FLAG_DEPTH = 0x800000;
    // Pixel-format flags.
    static constexpr std::uint32_t PF_ALPHA_PIXELS = 0x1;
    static constexpr std::uint32_t PF_ALPHA = 0x2;
    static constexpr std::uint32_t PF_FOURCC = 0x4;
    static constexpr std::uint32_t PF_PALETTE8 = 0x20;
    static constexpr std::uint32_t PF_RGB = 0x40;
    static constexpr std::uint32_t PF_LUMINANCE = 0x20000;
    static constexpr std::uint32_t PF_BUMP_LUMINANCE = 0x40000;
    static constexpr std::uint32_t PF_BUMP_DUDV = 0x80000;
    // Caps.
    static constexpr std::uint32_t CAPS_COMPLEX = 0x8;
    static constexpr std::uint32_t CAPS_TEXTURE = 0x1000;
    static constexpr std::uint32_t CAPS_MIPMAP = 0x400000;
    static constexpr std::uint32_t CAPS2_CUBEMAP = 0x200;
    static constexpr std::uint32_t CAPS2_ALL_FACES = 0xFC00;
    static constexpr std::uint32_t CAPS2_VOLUME = 0x200000;

    std::uint32_t m_uiFlags = 0;
    std::uint32_t m_uiHeight = 0;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiPitch = 0;
    std::uint32_t m_uiDepth = 0;
    std::uint32_t m_uiMipCount = 0;
    std::uint32_t m_uiFormatSize = 0;
    std::uint32_t m_uiFormatFlags = 0;
    std::uint32_t m_uiFourCC = 0;
    std::uint32_t m_uiBitCount = 0;
    // Red, green, blue, alpha.
    std::uint32_t m_auiMasks[4] = {};
    std::uint32_t m_uiCaps1 = 0;
    std::uint32_t m_uiCaps2 = 0;

    // Reads magic and header; false for another magic, header size or missing required
    // flags, a file shorter than the header, and caps that name no texture at all.
    bool Read(ImageInput& kInput);

    bool IsVolume() const { return (m_uiCaps2 & CAPS2_VOLUME) != 0; }
    // 6 for a cube map with every face, 1 for no cube map, 0 for a cube map missing faces.
    std::uint32_t FaceCount() const;
    // Whether the caps and count ask for more than the top level.
    bool HasMipmaps() const;
    // Levels the file holds below a top level whose full chain has `uiFullChain` levels:
    // 1 without mipmaps, the count, or the full chain for a count of 0; 0 for a count past
    // the full chain (levels below 1 x 1 hold nothing: such counts are damage).
    std::uint32_t LevelCount(std::uint32_t uiFullChain) const;

    // Levels of a full chain down to 1 x 1 (x 1); 0 when a side is 0.
    static std::uint32_t FullChain(std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiDepth = 1);
    // The side of level `uiLevel` of a chain whose top has side `uiSide`.
    static std::uint32_t LevelSide(std::uint32_t uiSide, std::uint32_t uiLevel);
};

// A channel of a packed pixel described by its mask, widened to 8 bits: narrower channels
// repeat their bit pattern (5 bits v give v << 3 | v >> 2), wider ones keep their top 8 bits.
class ImageMaskChannel {
public:
    explicit ImageMaskChannel(std::uint32_t uiMask);

    bool IsPresent() const { return m_uiBits > 0; }
    std::uint32_t Bits() const { return m_uiBits; }
    std::uint8_t Expand(std::uint32_t uiPixel) const;

private:
    std::uint32_t m_uiMask;
    std::uint32_t m_uiShift;
    std::uint32_t m_uiBits;
};

}  // namespace platform

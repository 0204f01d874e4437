#pragma once
// DirectDraw surface files: DXT1, DXT3 and DXT5 blocks, the half and float formats, and
// 16, 24 and 32-bit RGB surfaces described by masks; mipmap chains and cube maps.

#include "engine/core/image/NiImageDecoder.h"

class NiImageInput;

class NiDdsReader : public NiImageDecoder {
public:
    static constexpr std::uint32_t MAGIC = 0x20534444;   // "DDS "
    static constexpr std::uint32_t HEADER_SIZE = 124;

    // Header flags.
    static constexpr std::uint32_t FLAGS_REQUIRED = 0x1007;   // caps, height, width, pixel format
    static constexpr std::uint32_t FLAG_DEPTH = 0x800000;
    // Pixel-format flags.
    static constexpr std::uint32_t PF_ALPHA = 0x1;
    static constexpr std::uint32_t PF_FOURCC = 0x4;
    static constexpr std::uint32_t PF_RGB = 0x40;
    // Caps.
    static constexpr std::uint32_t CAPS_COMPLEX = 0x8;
    static constexpr std::uint32_t CAPS_TEXTURE = 0x1000;
    static constexpr std::uint32_t CAPS_MIPMAP = 0x400000;
    static constexpr std::uint32_t CAPS2_CUBEMAP = 0x200;
    static constexpr std::uint32_t CAPS2_ALL_FACES = 0xFC00;
    static constexpr std::uint32_t CAPS2_VOLUME = 0x200000;

    bool AcceptsExtension(const char* pcExtension) const override;
    NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) override;
    bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                      NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) override;

    // What the header says, as the reader takes it.
    struct Header {
        std::uint32_t m_uiWidth = 0;
        std::uint32_t m_uiHeight = 0;
        std::uint32_t m_uiLevels = 1;
        std::uint32_t m_uiFaces = 1;
        bool m_bMipmaps = false;
        // RGB surfaces: bits per pixel and the masks (alpha 0 without the alpha flag);
        // 0 bits for surfaces named by a FourCC.
        std::uint32_t m_uiBitCount = 0;
        std::uint32_t m_auiMasks[4] = {};
        // The surface's own format and the format the image is produced in.
        NiTexelFormat m_kFileFormat;
        NiTexelFormat m_kFormat;
    };

private:
    static bool ReadHeader(NiImageInput& kInput, Header& rkHeader);
};

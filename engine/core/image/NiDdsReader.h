#pragma once
// DirectDraw surface files: DXT1, DXT3 and DXT5 blocks, the half and float formats, and
// 16, 24 and 32-bit RGB surfaces described by masks; mipmap chains and cube maps. The
// header is read by platform::ImageDdsHeader.

#include "engine/core/image/NiImageDecoder.h"

#include "platform/image/ImageDdsHeader.h"

class NiImageInput;

class NiDdsReader : public NiImageDecoder {
public:
    using FileHeader = platform::ImageDdsHeader;
    static constexpr std::uint32_t MAGIC = FileHeader::MAGIC;
    static constexpr std::uint32_t HEADER_SIZE = FileHeader::HEADER_SIZE;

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

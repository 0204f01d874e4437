#pragma once
// Windows bitmap files: uncompressed 4, 8, 24 and 32-bit images, bottom-up or top-down.

#include "engine/core/image/NiImageDecoder.h"

class NiImageInput;

class NiBmpReader : public NiImageDecoder {
public:
    static constexpr std::uint16_t MAGIC = 0x4D42;   // "BM"
    static constexpr std::uint32_t FILE_HEADER_SIZE = 14;
    static constexpr std::uint32_t INFO_HEADER_SIZE = 40;

    bool AcceptsExtension(const char* pcExtension) const override;
    NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) override;
    bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                      NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) override;

    struct Header {
        std::uint32_t m_uiDataOffset = 0;
        std::uint32_t m_uiInfoSize = 0;
        std::uint32_t m_uiWidth = 0;
        std::uint32_t m_uiHeight = 0;
        bool m_bTopDown = false;
        std::uint16_t m_usBitCount = 0;
        std::uint32_t m_uiColoursUsed = 0;
    };

private:
    friend class NiImageDecoder;

    static bool ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat);
};

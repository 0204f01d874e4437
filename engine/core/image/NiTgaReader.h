#pragma once
// Truevision TGA files: colour-mapped, true-colour and grey images, verbatim or
// run-length encoded (image types 1, 2, 3, 9, 10 and 11).

#include "engine/core/image/NiImageDecoder.h"

class NiImageInput;

class NiTgaReader : public NiImageDecoder {
public:
    bool AcceptsExtension(const char* pcExtension) const override;
    NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) override;
    bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                      NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) override;

    // The 18-byte file header.
    struct Header {
        std::uint8_t m_ucIdLength = 0;
        std::uint8_t m_ucColourMapType = 0;
        std::uint8_t m_ucImageType = 0;
        std::uint16_t m_usColourMapFirst = 0;
        std::uint16_t m_usColourMapLength = 0;
        std::uint8_t m_ucColourMapEntrySize = 0;
        std::uint16_t m_usXOrigin = 0;
        std::uint16_t m_usYOrigin = 0;
        std::uint16_t m_usWidth = 0;
        std::uint16_t m_usHeight = 0;
        std::uint8_t m_ucPixelDepth = 0;
        std::uint8_t m_ucDescriptor = 0;
    };

private:
    friend class NiImageDecoder;

    // False for image types the reader refuses and for an empty image; the format is
    // the one the image is produced in.
    static bool ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat);
};

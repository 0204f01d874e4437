/*
 * Presents SGI images through the common NiImageDecoder interface, so a caller can match an
 * extension, ask for the size and format alone, or decode the whole image into pixel data.
 */
#pragma once
// Silicon Graphics image files (big-endian): one to four channels of one or two bytes,
// verbatim or run-length encoded.

#include "engine/core/image/NiImageDecoder.h"

class NiImageInput;

class NiSgiReader : public NiImageDecoder {
public:
    static constexpr std::uint16_t MAGIC = 474;
    static constexpr std::uint32_t HEADER_SIZE = 512;

    bool AcceptsExtension(const char* pcExtension) const override;
    NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) override;
    bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                      NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) override;

    struct Header {
        std::uint8_t m_ucStorage = 0;
        std::uint8_t m_ucBytesPerChannel = 0;
        std::uint16_t m_usWidth = 0;
        std::uint16_t m_usHeight = 0;
        std::uint16_t m_usChannels = 0;
    };

private:
    // Lets code in the base class name the private ReadHeader, which it could not otherwise reach
    // in a derived class.
    friend class NiImageDecoder;

    static bool ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat);
};

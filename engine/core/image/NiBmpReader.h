#pragma once
// Windows bitmap files: uncompressed 4, 8, 24 and 32-bit images, bottom-up or top-down.
// The bytes are decoded by platform::ImageBmpDecoder; this reader makes the engine image
// and its palette.

#include "engine/core/image/NiImageDecoder.h"

#include "platform/image/ImageBmpDecoder.h"

class NiImageInput;

class NiBmpReader : public NiImageDecoder {
public:
    static constexpr std::uint16_t MAGIC = platform::BmpHeader::MAGIC;
    static constexpr std::uint32_t FILE_HEADER_SIZE = platform::BmpHeader::FILE_HEADER_SIZE;
    static constexpr std::uint32_t INFO_HEADER_SIZE = platform::BmpHeader::INFO_HEADER_SIZE;

    bool AcceptsExtension(const char* pcExtension) const override;
    NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) override;
    bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                      NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) override;

    using Header = platform::BmpHeader;

private:
    friend class NiImageDecoder;

    static bool ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat);
    static bool ReadHeader(NiImageInput& kInput, platform::ImageBmpDecoder& kDecoder, NiTexelFormat& rkFormat);
};

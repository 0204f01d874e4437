#pragma once
// Truevision TGA files: colour-mapped, true-colour and grey images, verbatim or
// run-length encoded (image types 1, 2, 3, 9, 10 and 11). The bytes are decoded by
// platform::ImageTgaDecoder; this reader makes the engine image and its palette.

#include "engine/core/image/NiImageDecoder.h"

#include "platform/image/ImageTgaDecoder.h"

class NiImageInput;

class NiTgaReader : public NiImageDecoder {
public:
    bool AcceptsExtension(const char* pcExtension) const override;
    NiPointer<NiPixelData> DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) override;
    bool DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                      NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) override;

    // The 18-byte file header.
    using Header = platform::TgaHeader;

private:
    friend class NiImageDecoder;

    // False for image types the reader refuses and for an empty image; the format is
    // the one the image is produced in.
    static bool ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat);
    static bool ReadHeader(NiImageInput& kInput, platform::ImageTgaDecoder& kDecoder, NiTexelFormat& rkFormat);
};

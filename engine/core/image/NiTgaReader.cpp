/*
 * Turns a TGA stream into an engine image by driving platform::ImageTgaDecoder through its steps
 * in file order: header, colour map, then pixel rows. One private ReadHeader maps the decoder's
 * layout to a texel format and serves both the header query and the full decode, so the two report
 * the same format.
 */
#include "engine/core/image/NiTgaReader.h"

#include "engine/core/image/NiImageInput.h"
#include "engine/core/pixels/NiPalette.h"

namespace {

const char* const kExtensions[] = {".tga", ".targa", nullptr};

}  // namespace

bool NiTgaReader::AcceptsExtension(const char* pcExtension) const {
    return ExtensionIn(pcExtension, kExtensions);
}

bool NiTgaReader::ReadHeader(NiImageInput& kInput, platform::ImageTgaDecoder& kDecoder, NiTexelFormat& rkFormat) {
    if (!kDecoder.ReadHeader(kInput)) return false;
    const bool bAlpha = kDecoder.MapHasAlpha();
    // The map's alpha matters only to the indexed layouts: an 8-bit indexed image gives Pal8Alpha
    // with an alpha map and Pal8 without.
    switch (kDecoder.Layout()) {
        case platform::ImageLayout::kIndex4: rkFormat = bAlpha ? NiTexelFormat::Pal4Alpha : NiTexelFormat::Pal4; break;
        case platform::ImageLayout::kIndex8: rkFormat = bAlpha ? NiTexelFormat::Pal8Alpha : NiTexelFormat::Pal8; break;
        case platform::ImageLayout::kRgba: rkFormat = NiTexelFormat::R8G8B8A8; break;
        case platform::ImageLayout::kRgb: rkFormat = NiTexelFormat::R8G8B8; break;
    }
    return true;
}

bool NiTgaReader::ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat) {
    platform::ImageTgaDecoder kDecoder;
    if (!ReadHeader(kInput, kDecoder, rkFormat)) return false;
    rkHeader = kDecoder.Header();
    return true;
}

bool NiTgaReader::DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                               NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) {
    return DecodeSingleImageHeader<NiTgaReader>(kFile, &Header::m_usWidth, &Header::m_usHeight, ruiWidth, ruiHeight,
                                                rkFormat, rbMipmaps, ruiFaces);
}

NiPointer<NiPixelData> NiTgaReader::DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) {
    platform::ScopedLock kGuard(m_kLock);
    NiImageInput kInput(kFile);
    platform::ImageTgaDecoder kDecoder;
    NiTexelFormat kFormat;
    // The colour map is read from the same input straight after the header and before the rows, so
    // this order must stay.
    if (!ReadHeader(kInput, kDecoder, kFormat) || !kDecoder.ReadColourMap(kInput)) return nullptr;

    const Header& h = kDecoder.Header();
    NiPointer<NiPixelData> spImage = MakeTarget(pkReuse, h.m_usWidth, h.m_usHeight, kFormat);
    if (!spImage || !kDecoder.DecodeRows(kInput, spImage->GetPixels(), spImage->GetSizeInBytes(0))) return nullptr;

    // The same alpha flag chose the format above, so palette and texel format agree.
    if (!kDecoder.ColourMap().empty()) spImage->SetPalette(MakePalette(kDecoder.MapHasAlpha(), kDecoder.ColourMap()));
    return spImage;
}

/*
 * Decodes a bitmap in a fixed order: header, colour table, then pixel rows, each read from the
 * same input that the step before has advanced. The platform decoder holds the state between
 * steps, while this code picks the engine format and supplies the target image and palette. A
 * header query stops after the first step.
 */
#include "engine/core/image/NiBmpReader.h"

#include "engine/core/image/NiImageInput.h"
#include "engine/core/pixels/NiPalette.h"

namespace {

const char* const kExtensions[] = {".bmp", nullptr};

}  // namespace

bool NiBmpReader::AcceptsExtension(const char* pcExtension) const {
    return ExtensionIn(pcExtension, kExtensions);
}

bool NiBmpReader::ReadHeader(NiImageInput& kInput, platform::ImageBmpDecoder& kDecoder, NiTexelFormat& rkFormat) {
    if (!kDecoder.ReadHeader(kInput)) return false;
    switch (kDecoder.Layout()) {
        case platform::ImageLayout::kRgb: rkFormat = NiTexelFormat::R8G8B8; break;
        case platform::ImageLayout::kRgba: rkFormat = NiTexelFormat::R8G8B8A8; break;
        // Any layout other than the two direct-colour ones is taken as palette indices, one of the
        // formats DecodeFile can hand to MakeTarget.
        default: rkFormat = NiTexelFormat::Pal8; break;
    }
    return true;
}

bool NiBmpReader::ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat) {
    platform::ImageBmpDecoder kDecoder;
    if (!ReadHeader(kInput, kDecoder, rkFormat)) return false;
    rkHeader = kDecoder.Header();
    return true;
}

bool NiBmpReader::DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                               NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) {
    return DecodeSingleImageHeader<NiBmpReader>(kFile, &Header::m_uiWidth, &Header::m_uiHeight, ruiWidth, ruiHeight,
                                                rkFormat, rbMipmaps, ruiFaces);
}

NiPointer<NiPixelData> NiBmpReader::DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) {
    // The lock is held until return, so decodes through one reader run one at a time.
    platform::ScopedLock kGuard(m_kLock);
    NiImageInput kInput(kFile);
    platform::ImageBmpDecoder kDecoder;
    NiTexelFormat kFormat;
    // The short circuit matters: the colour table is read only after a good header, and a failure
    // of either ends the decode before a target is made.
    if (!ReadHeader(kInput, kDecoder, kFormat) || !kDecoder.ReadColourTable(kInput)) return nullptr;

    const Header& h = kDecoder.Header();
    NiPointer<NiPixelData> spImage = MakeTarget(pkReuse, h.m_uiWidth, h.m_uiHeight, kFormat);
    if (!spImage || !kDecoder.DecodeRows(kInput, spImage->GetPixels(), spImage->GetSizeInBytes(0))) return nullptr;

    // Bitmaps with a colour table come out with a palette, the others with none.
    NiPointer<NiPalette> spPalette;
    if (!kDecoder.ColourTable().empty()) spPalette = MakePalette(false, kDecoder.ColourTable());
    // The palette is set even when null, so a reused image does not keep the palette of its
    // earlier contents.
    spImage->SetPalette(spPalette);
    return spImage;
}

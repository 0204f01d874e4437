/*
 * Serves images without changing their pixel format. Paths are screened by extension before the
 * file is opened, then the NIF reader decodes the stream into a header or a whole image.
 * Conversion requests succeed only between equal formats, and come back as the source itself, a
 * refilled reuse image or a fresh copy. Failure of any step is reported as false or null.
 */
#include "engine/core/image/NiBasicImageConverter.h"

#include "engine/core/image/NiImageFile.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/system/NiByteStream.h"

#include <algorithm>
#include <cstring>

constinit NiBasicImageConverter* NiBasicImageConverter::ms_pkGlobal = nullptr;

namespace {

// Whether the reuse image can take the source's pixels in place: the target format, the
// source's level-0 size, and no more levels than the source has.
bool CanRefill(const NiPixelData& kReuse, const NiPixelData& kSource, const NiTexelFormat& kDest) {
    // The level test is one-sided because Refill loops over the reuse image's levels: a reuse
    // image with 3 levels can take the first 3 of a source with 5, but the other way round it
    // would ask the source for levels it does not have.
    return kReuse.GetPixelFormat().Equals(kDest) && kReuse.GetWidth(0) == kSource.GetWidth(0) &&
           kReuse.GetHeight(0) == kSource.GetHeight(0) &&
           kReuse.GetNumMipmapLevels() <= kSource.GetNumMipmapLevels();
}

// The source's pixels into every level of the faces both images have, and its palette.
void Refill(NiPixelData& kReuse, const NiPixelData& kSource) {
    const std::uint32_t uiFaces = std::min(kReuse.GetNumFaces(), kSource.GetNumFaces());
    for (std::uint32_t f = 0; f < uiFaces; ++f) {
        for (std::uint32_t i = 0; i < kReuse.GetNumMipmapLevels(); ++i) {
            // Taking the smaller size keeps the copy inside both buffers.
            const std::uint32_t uiBytes = std::min(kReuse.GetSizeInBytes(i), kSource.GetSizeInBytes(i));
            std::memcpy(kReuse.GetPixels(i, f), kSource.GetPixels(i, f), uiBytes);
        }
    }
    if (NiPalette* pkPalette = kSource.GetPalette()) {
        // An existing palette is overwritten in place, so the reuse image keeps the same palette
        // object; a new one is made only when it has none.
        if (kReuse.GetPalette()) *kReuse.GetPalette() = *pkPalette;
        else kReuse.SetPalette(new NiPalette(*pkPalette));
    }
    kReuse.MarkAsChanged();
}

}  // namespace

void NiBasicImageConverter::SetGlobal(NiBasicImageConverter* pkConverter) {
    NiPointerAssign(ms_pkGlobal, pkConverter);
}

bool NiBasicImageConverter::ReadImageHeader(const char* pcPath, NiTexelFormat& rkFormat, bool& rbMipmaps,
                                            std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                                            std::uint32_t& ruiFaces) {
    const NiImageFile kFile(pcPath);
    if (!m_kNifReader.AcceptsExtension(kFile.GetExtension())) return false;
    std::unique_ptr<NiByteStream> pkStream = kFile.Open();
    return pkStream && m_kNifReader.DecodeHeader(*pkStream, ruiWidth, ruiHeight, rkFormat, rbMipmaps, ruiFaces);
}

NiPointer<NiPixelData> NiBasicImageConverter::LoadImageFile(const char* pcPath, NiPixelData* pkReuse) {
    const NiImageFile kFile(pcPath);
    if (!m_kNifReader.AcceptsExtension(kFile.GetExtension())) return nullptr;
    std::unique_ptr<NiByteStream> pkStream = kFile.Open();
    return pkStream ? m_kNifReader.DecodeFile(*pkStream, pkReuse) : nullptr;
}

bool NiBasicImageConverter::CanConvertImage(const NiTexelFormat& kSource, const NiTexelFormat& kDest) {
    return kSource.Equals(kDest);
}

NiPointer<NiPixelData> NiBasicImageConverter::ConvertImage(NiPixelData* pkSource, const NiTexelFormat& kDest,
                                                           NiPixelData* pkReuse, bool) {
    if (!pkSource || pkSource->GetPixelFormat().Differs(kDest)) return nullptr;
    // This test must come before the refill, which would otherwise copy each level onto itself and
    // mark the image as changed.
    if (pkReuse == pkSource) return pkSource;
    if (pkReuse && CanRefill(*pkReuse, *pkSource, kDest)) {
        Refill(*pkReuse, *pkSource);
        return pkReuse;
    }
    return new NiPixelData(*pkSource);
}

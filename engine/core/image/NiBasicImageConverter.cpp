#include "engine/core/image/NiBasicImageConverter.h"

#include "engine/core/image/NiImageFile.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/system/NiByteStream.h"

#include <algorithm>
#include <cstring>

constinit NiBasicImageConverter* NiBasicImageConverter::ms_pkGlobal = nullptr;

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
    if (pkReuse == pkSource) return pkSource;
    if (pkReuse && pkReuse->GetPixelFormat().Equals(kDest) && pkReuse->GetWidth(0) == pkSource->GetWidth(0) &&
        pkReuse->GetHeight(0) == pkSource->GetHeight(0) &&
        pkReuse->GetNumMipmapLevels() <= pkSource->GetNumMipmapLevels()) {
        const std::uint32_t uiFaces = std::min(pkReuse->GetNumFaces(), pkSource->GetNumFaces());
        for (std::uint32_t f = 0; f < uiFaces; ++f) {
            for (std::uint32_t i = 0; i < pkReuse->GetNumMipmapLevels(); ++i) {
                const std::uint32_t uiBytes = std::min(pkReuse->GetSizeInBytes(i), pkSource->GetSizeInBytes(i));
                std::memcpy(pkReuse->GetPixels(i, f), pkSource->GetPixels(i, f), uiBytes);
            }
        }
        if (NiPalette* pkPalette = pkSource->GetPalette()) {
            if (pkReuse->GetPalette()) *pkReuse->GetPalette() = *pkPalette;
            else pkReuse->SetPalette(new NiPalette(*pkPalette));
        }
        pkReuse->MarkAsChanged();
        return pkReuse;
    }
    return new NiPixelData(*pkSource);
}

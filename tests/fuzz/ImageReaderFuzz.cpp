// Decodes the input with one image reader (chosen when the target is built), reads every
// pixel of the result, then converts it to 32-bit RGBA with a full mipmap chain, as a
// texture made from the file would be.

#include "engine/core/image/NiBmpReader.h"
#include "engine/core/image/NiDdsReader.h"
#include "engine/core/image/NiNifImageReader.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/image/NiSgiReader.h"
#include "engine/core/image/NiTgaReader.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/system/NiMemoryStream.h"

#include <cstddef>
#include <cstdint>

#ifndef CAREMONT_FUZZ_IMAGE_READER
#error "CAREMONT_FUZZ_IMAGE_READER names the reader class"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    NiStaticData::Startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    CAREMONT_FUZZ_IMAGE_READER kReader;
    const auto uiBytes = static_cast<unsigned int>(uiSize);
    {
        std::uint32_t uiWidth = 0, uiHeight = 0, uiFaces = 0;
        NiTexelFormat kFormat;
        bool bMipmaps = false;
        NiMemoryStream kStream(pucData, uiBytes);
        kReader.DecodeHeader(kStream, uiWidth, uiHeight, kFormat, bMipmaps, uiFaces);
    }
    NiMemoryStream kStream(pucData, uiBytes);
    NiPointer<NiPixelData> spImage = kReader.DecodeFile(kStream, nullptr);
    if (!spImage) return 0;
    volatile unsigned int uiSum = 0;
    const std::uint8_t* pucPixels = spImage->GetPixels();
    for (std::uint32_t i = 0; i < spImage->GetTotalSizeInBytes(); ++i) uiSum = uiSum + pucPixels[i];

    NiPointer<NiPixelConverter> spConverter = new NiPixelConverter();
    for (bool bMipmaps : {false, true}) {
        if (!spConverter->CanConvertImage(spImage->GetPixelFormat(), NiTexelFormat::R8G8B8A8)) break;
        spConverter->ConvertImage(spImage, NiTexelFormat::R8G8B8A8, nullptr, bMipmaps);
    }
    return 0;
}

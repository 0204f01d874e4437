/*
 * Wraps file bytes in a memory stream and passes them to a reader, for the whole image or for the
 * header alone. Each call makes its own stream, so no read position carries over to the next.
 */
#pragma once
// Running the image readers over bytes held in memory.

#include "engine/core/image/NiImageDecoder.h"
#include "engine/core/system/NiMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace image_test {

// A null result means that the reader refused the bytes.
inline NiPointer<NiPixelData> Decode(NiImageDecoder& kReader, const std::string& kBytes,
                                     NiPixelData* pkReuse = nullptr) {
    NiMemoryStream kStream(kBytes.data(), static_cast<unsigned int>(kBytes.size()));
    return kReader.DecodeFile(kStream, pkReuse);
}

struct HeaderResult {
    bool bRead = false;
    std::uint32_t uiWidth = 0;
    std::uint32_t uiHeight = 0;
    NiTexelFormat kFormat;
    // Starts as true, so a reader without mipmaps has to write the false itself.
    bool bMipmaps = true;
    std::uint32_t uiFaces = 0;
};

inline HeaderResult ReadHeader(NiImageDecoder& kReader, const std::string& kBytes) {
    NiMemoryStream kStream(kBytes.data(), static_cast<unsigned int>(kBytes.size()));
    HeaderResult kResult;
    kResult.bRead = kReader.DecodeHeader(kStream, kResult.uiWidth, kResult.uiHeight, kResult.kFormat,
                                         kResult.bMipmaps, kResult.uiFaces);
    return kResult;
}

// The bytes of level `uiLevel` of face `uiFace`.
inline std::vector<std::uint8_t> Level(const NiPixelData& kImage, std::uint32_t uiLevel = 0, std::uint32_t uiFace = 0) {
    const std::uint8_t* pucPixels = kImage.GetPixels(uiLevel, uiFace);
    return std::vector<std::uint8_t>(pucPixels, pucPixels + kImage.GetSizeInBytes(uiLevel));
}

// Takes ints so that tests can list values above 127 without casts; 255 becomes the byte 0xFF.
inline std::string Bytes(std::initializer_list<int> kValues) {
    std::string kOut;
    for (int iValue : kValues) kOut.push_back(static_cast<char>(iValue));
    return kOut;
}

// Every shorter copy of a file is refused without reading past it.
inline void ExpectEveryCutShortCopyRefused(NiImageDecoder& kReader, const std::string& kBytes) {
    // The whole file is left out, and its last byte must matter to the reader: a file with spare
    // bytes at the end could still decode when cut.
    for (std::size_t uiSize = 0; uiSize < kBytes.size(); ++uiSize) {
        const std::string kCut = kBytes.substr(0, uiSize);
        EXPECT_EQ(Decode(kReader, kCut), nullptr) << "cut to " << uiSize << " of " << kBytes.size();
    }
}

}  // namespace image_test

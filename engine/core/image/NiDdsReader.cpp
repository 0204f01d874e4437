#include "engine/core/image/NiDdsReader.h"

#include "engine/core/image/NiImageInput.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

const char* const kExtensions[] = {".dds", nullptr};

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// Floating-point surfaces put the device's format number where the FourCC goes.
constexpr std::uint32_t kFourCCR16F = 111;
constexpr std::uint32_t kFourCCG16R16F = 112;
constexpr std::uint32_t kFourCCA16B16G16R16F = 113;
constexpr std::uint32_t kFourCCR32F = 114;
constexpr std::uint32_t kFourCCG32R32F = 115;
constexpr std::uint32_t kFourCCA32B32G32R32F = 116;

// The block and floating-point formats a FourCC names, or null.
const NiTexelFormat* FormatOfFourCC(std::uint32_t uiFourCC) {
    switch (uiFourCC) {
        case FourCC('D', 'X', 'T', '1'): return &NiTexelFormat::Dxt1;
        case FourCC('D', 'X', 'T', '3'): return &NiTexelFormat::Dxt3;
        case FourCC('D', 'X', 'T', '5'): return &NiTexelFormat::Dxt5;
        case kFourCCR16F: return &NiTexelFormat::R16Half;
        case kFourCCG16R16F: return &NiTexelFormat::R16G16Half;
        case kFourCCA16B16G16R16F: return &NiTexelFormat::R16G16B16A16Half;
        case kFourCCR32F: return &NiTexelFormat::R32Float;
        case kFourCCG32R32F: return &NiTexelFormat::R32G32Float;
        case kFourCCA32B32G32R32F: return &NiTexelFormat::R32G32B32A32Float;
        default: return nullptr;
    }
}

using MaskChannel = platform::ImageMaskChannel;

struct PixelUnpacker {
    explicit PixelUnpacker(const std::uint32_t* puiMasks)
        : kRed(puiMasks[0]), kGreen(puiMasks[1]), kBlue(puiMasks[2]), kAlpha(puiMasks[3]) {}

    // Red, green, blue and, for four bytes per output pixel, alpha (255 when the
    // surface has no alpha bits).
    void Unpack(std::uint32_t uiPixel, std::uint8_t* pucOut, std::uint32_t uiOutStride) const {
        pucOut[0] = kRed.Expand(uiPixel);
        pucOut[1] = kGreen.Expand(uiPixel);
        pucOut[2] = kBlue.Expand(uiPixel);
        if (uiOutStride == 4) pucOut[3] = kAlpha.IsPresent() ? kAlpha.Expand(uiPixel) : 255;
    }

    MaskChannel kRed;
    MaskChannel kGreen;
    MaskChannel kBlue;
    MaskChannel kAlpha;
};

// Bytes one level takes in the file.
std::uint64_t FileLevelSize(const NiDdsReader::Header& kHeader, std::uint32_t uiWidth, std::uint32_t uiHeight) {
    // Surfaces named by a FourCC carry no bit count.
    if (kHeader.m_uiBitCount == 0) return NiPixelData::LevelSize(uiWidth, uiHeight, kHeader.m_kFileFormat);
    return static_cast<std::uint64_t>(uiWidth) * uiHeight * (kHeader.m_uiBitCount / 8);
}

// Bytes one face's whole chain takes in the file.
std::uint64_t FileFaceSize(const NiDdsReader::Header& kHeader) {
    std::uint64_t ulBytes = 0;
    for (std::uint32_t i = 0; i < kHeader.m_uiLevels; ++i) {
        ulBytes += FileLevelSize(kHeader, platform::ImageDdsHeader::LevelSide(kHeader.m_uiWidth, i),
                                 platform::ImageDdsHeader::LevelSide(kHeader.m_uiHeight, i));
    }
    return ulBytes;
}

// A 24-bit level read into a red, green, blue image, unpacked in place. Its pixels are
// three bytes, lowest first, whichever byte order the file's header has.
bool Read24BitLevel(NiImageInput& kInput, const PixelUnpacker& kUnpacker, std::uint8_t* pucLevel,
                    std::size_t uiPixels) {
    if (!kInput.Read(pucLevel, uiPixels * 3)) return false;
    for (std::size_t p = 0; p < uiPixels; ++p) {
        std::uint8_t* pucPixel = pucLevel + p * 3;
        const std::uint32_t uiPixel = pucPixel[0] | static_cast<std::uint32_t>(pucPixel[1]) << 8 |
                                      static_cast<std::uint32_t>(pucPixel[2]) << 16;
        kUnpacker.Unpack(uiPixel, pucPixel, 3);
    }
    return true;
}

// A 32-bit level read into a red, green, blue, alpha image, unpacked in place.
bool Read32BitLevel(NiImageInput& kInput, const PixelUnpacker& kUnpacker, std::uint8_t* pucLevel,
                    std::size_t uiPixels) {
    if (!kInput.Read(pucLevel, uiPixels * 4)) return false;
    const bool bSwapped = kInput.IsBigEndian();
    for (std::size_t p = 0; p < uiPixels; ++p) {
        std::uint32_t uiPixel = 0;
        std::memcpy(&uiPixel, pucLevel + p * 4, 4);
        if (bSwapped) uiPixel = __builtin_bswap32(uiPixel);
        kUnpacker.Unpack(uiPixel, pucLevel + p * 4, 4);
    }
    return true;
}

// A 16-bit level: the file's pixels are smaller than the image's, so they are read in
// pieces through `rkChunk` and unpacked into pixels `uiOutStride` bytes apart.
bool Read16BitLevel(NiImageInput& kInput, const PixelUnpacker& kUnpacker, std::uint8_t* pucOut,
                    std::size_t uiPixels, std::uint32_t uiOutStride, std::vector<std::uint8_t>& rkChunk) {
    constexpr std::size_t uiChunkPixels = 256;
    rkChunk.resize(uiChunkPixels * 2);
    const bool bSwapped = kInput.IsBigEndian();
    for (std::size_t p = 0; p < uiPixels; p += uiChunkPixels) {
        const std::size_t uiCount = std::min(uiChunkPixels, uiPixels - p);
        if (!kInput.Read(rkChunk.data(), uiCount * 2)) return false;
        for (std::size_t k = 0; k < uiCount; ++k, pucOut += uiOutStride) {
            std::uint16_t usPixel = static_cast<std::uint16_t>(rkChunk[k * 2] | rkChunk[k * 2 + 1] << 8);
            if (bSwapped) usPixel = __builtin_bswap16(usPixel);
            kUnpacker.Unpack(usPixel, pucOut, uiOutStride);
        }
    }
    return true;
}

// Whether a level's bytes are already the image's: a FourCC surface is its own format, an
// RGB surface only when every mask lies where the image keeps that channel and its 32-bit
// words are in the image's byte order. Masks sort into the same record wherever their
// channels lie, so the records alone cannot tell.
bool CopiesAsItIs(const NiDdsReader::Header& kHeader, bool bBigEndian) {
    if (!kHeader.m_kFormat.Equals(kHeader.m_kFileFormat)) return false;
    if (kHeader.m_uiBitCount == 0) return true;
    if (bBigEndian && kHeader.m_uiBitCount == 32) return false;
    const std::int32_t aiComponents[4] = {NiTexelFormat::COMP_RED, NiTexelFormat::COMP_GREEN, NiTexelFormat::COMP_BLUE,
                                          NiTexelFormat::COMP_ALPHA};
    for (int c = 0; c < 4; ++c) {
        if (kHeader.m_auiMasks[c] != kHeader.m_kFormat.GetChannelMask(aiComponents[c])) return false;
    }
    return true;
}

// The surface's format and the one the image is produced in: a FourCC's own format, or
// for an RGB surface its masks (alpha dropped without the alpha flag), produced as
// red, green, blue and alpha bytes when the surface has alpha or 32 bits.
bool TakeFormat(const platform::ImageDdsHeader& kFile, NiDdsReader::Header& rkHeader) {
    using FileHeader = platform::ImageDdsHeader;
    if (kFile.m_uiFormatFlags & FileHeader::PF_FOURCC) {
        const NiTexelFormat* pkFormat = FormatOfFourCC(kFile.m_uiFourCC);
        if (!pkFormat) return false;
        rkHeader.m_kFileFormat = *pkFormat;
        rkHeader.m_kFormat = *pkFormat;
        return true;
    }
    if (!(kFile.m_uiFormatFlags & FileHeader::PF_RGB)) return false;
    std::uint32_t* puiMasks = rkHeader.m_auiMasks;
    std::copy(std::begin(kFile.m_auiMasks), std::end(kFile.m_auiMasks), puiMasks);
    if (!(kFile.m_uiFormatFlags & FileHeader::PF_ALPHA_PIXELS)) puiMasks[3] = 0;
    const std::uint32_t uiBits = rkHeader.m_uiBitCount = kFile.m_uiBitCount;
    if (uiBits != 16 && uiBits != 24 && uiBits != 32) return false;
    rkHeader.m_kFileFormat =
        NiTexelFormat::FromMasks(static_cast<std::uint8_t>(uiBits), puiMasks[0], puiMasks[1], puiMasks[2], puiMasks[3]);
    const bool bAlpha = uiBits == 32 || (uiBits == 16 && puiMasks[3] != 0);
    rkHeader.m_kFormat = bAlpha ? NiTexelFormat::R8G8B8A8 : NiTexelFormat::R8G8B8;
    return true;
}

}  // namespace

bool NiDdsReader::AcceptsExtension(const char* pcExtension) const {
    return ExtensionIn(pcExtension, kExtensions);
}

bool NiDdsReader::ReadHeader(NiImageInput& kInput, Header& rkHeader) {
    FileHeader kFile;
    if (!kFile.Read(kInput)) return false;
    if ((kFile.m_uiFlags & FileHeader::FLAG_DEPTH) && kFile.m_uiDepth != 0) return false;
    rkHeader.m_uiWidth = kFile.m_uiWidth;
    rkHeader.m_uiHeight = kFile.m_uiHeight;
    if (!TakeFormat(kFile, rkHeader) || kFile.IsVolume()) return false;
    rkHeader.m_uiFaces = kFile.FaceCount();
    if (rkHeader.m_uiFaces == 0) return false;
    rkHeader.m_bMipmaps = kFile.HasMipmaps();
    const std::uint32_t uiFullChain = FileHeader::FullChain(kFile.m_uiWidth, kFile.m_uiHeight);
    if (uiFullChain == 0) return false;
    rkHeader.m_uiLevels = kFile.LevelCount(uiFullChain);
    return rkHeader.m_uiLevels != 0;
}

bool NiDdsReader::DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                               NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) {
    platform::ScopedLock kGuard(m_kLock);
    NiImageInput kInput(kFile);
    Header kHeader;
    if (!ReadHeader(kInput, kHeader)) return false;
    ruiWidth = kHeader.m_uiWidth;
    ruiHeight = kHeader.m_uiHeight;
    rkFormat = kHeader.m_kFormat;
    rbMipmaps = kHeader.m_bMipmaps;
    ruiFaces = kHeader.m_uiFaces;
    return true;
}

NiPointer<NiPixelData> NiDdsReader::DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) {
    platform::ScopedLock kGuard(m_kLock);
    NiImageInput kInput(kFile);
    Header h;
    if (!ReadHeader(kInput, h) || !kInput.Holds(h.m_uiFaces, FileFaceSize(h))) return nullptr;

    NiPointer<NiPixelData> spImage =
        MakeTarget(pkReuse, h.m_uiWidth, h.m_uiHeight, h.m_kFormat, h.m_uiLevels, h.m_uiFaces, true);
    if (!spImage) return nullptr;

    const bool bSameFormat = CopiesAsItIs(h, kInput.IsBigEndian());
    const PixelUnpacker kUnpacker(h.m_auiMasks);
    const std::uint32_t uiOutStride = spImage->GetPixelStride();
    std::vector<std::uint8_t> kChunk;
    for (std::uint32_t f = 0; f < h.m_uiFaces; ++f) {
        for (std::uint32_t i = 0; i < h.m_uiLevels; ++i) {
            std::uint8_t* pucLevel = spImage->GetPixels(i, f);
            const std::uint32_t uiWidth = spImage->GetWidth(i);
            const std::uint32_t uiHeight = spImage->GetHeight(i);
            const std::size_t uiPixels = static_cast<std::size_t>(uiWidth) * uiHeight;
            bool bRead = false;
            if (bSameFormat) {
                bRead = kInput.Read(pucLevel, FileLevelSize(h, uiWidth, uiHeight));
            } else if (h.m_uiBitCount == 24) {
                bRead = Read24BitLevel(kInput, kUnpacker, pucLevel, uiPixels);
            } else if (h.m_uiBitCount == 32) {
                bRead = Read32BitLevel(kInput, kUnpacker, pucLevel, uiPixels);
            } else {
                bRead = Read16BitLevel(kInput, kUnpacker, pucLevel, uiPixels, uiOutStride, kChunk);
            }
            if (!bRead) return nullptr;
        }
    }
    return spImage;
}

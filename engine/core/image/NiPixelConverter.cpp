/*
 * Reads image files through a list of format decoders, and turns pixel data from one texel format
 * into another, with mipmap chains, bump maps and palettes. Loading picks decoders by the path's
 * extension and answers the image as the decoder made it. ConvertImage and ConvertForTarget
 * prepare a source and a destination and leave the pixel work to ConvertImageInto, which copies
 * bytes between equal formats, goes through ConvertPalette for a palettised destination and
 * otherwise runs a row converter. The format choosers pick a target and touch no pixels. The
 * decoder list is the state the loading calls share.
 */
#include "engine/core/image/NiPixelConverter.h"

#include "engine/core/image/NiBmpReader.h"
#include "engine/core/image/NiDdsReader.h"
#include "engine/core/image/NiImageFile.h"
#include "engine/core/image/NiNifImageReader.h"
#include "engine/core/image/NiRowConverter.h"
#include "engine/core/image/NiSgiReader.h"
#include "engine/core/image/NiTgaReader.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/system/NiByteStream.h"
#include "engine/core/texture/NiTexture.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

using F = NiTexelFormat;

// ConvertImageInto's level argument for every level of the destination.
constexpr std::int32_t kEveryLevel = -1;

// ChooseTargetFormat's modes with a rule of their own; any other keeps the base format.
constexpr std::int32_t kModeBase = 0;
constexpr std::int32_t kModePrefs = 4;

// Palette sizes of the 4- and 8-bit palettised formats.
constexpr std::uint32_t kPal4Entries = 16;
constexpr std::uint32_t kPal8Entries = 256;

constexpr std::uint8_t kOpaqueAlpha = 255;
constexpr std::uint8_t kFullLuminance = 255;

// Channel masks of the 16-bit 5-5-5-1 formats: a top alpha bit, green in the middle,
// and red and blue in the low and high fives either way round.
constexpr std::uint32_t kAlphaBitMask = 0x8000;
constexpr std::uint32_t kMiddleFiveMask = 0x03E0;
constexpr std::uint32_t kLowFiveMask = 0x001F;
constexpr std::uint32_t kHighFiveMask = 0x7C00;

// Zero does not count as a power of two here, so an image with an empty side gets no mipmap chain
// in ConvertImage.
bool IsPowerOfTwo(std::uint32_t uiValue) { return std::has_single_bit(uiValue); }

bool IsColourOrBump(std::int32_t iFormat) {
    return iFormat == F::FORMAT_RGB || iFormat == F::FORMAT_RGBA || iFormat == F::FORMAT_BUMP ||
           iFormat == F::FORMAT_BUMPLUMA;
}

bool Has16To32Bits(const F& kFormat) {
    return kFormat.m_ucBitsPerPixel == 16 || kFormat.m_ucBitsPerPixel == 24 || kFormat.m_ucBitsPerPixel == 32;
}

bool IsPal4(const F& kFormat) { return kFormat.Equals(F::Pal4) || kFormat.Equals(F::Pal4Alpha); }
bool IsPal8(const F& kFormat) { return kFormat.Equals(F::Pal8) || kFormat.Equals(F::Pal8Alpha); }

bool IsFiveFiveFiveOne(const F& kFormat) {
    const std::uint32_t uiRed = kFormat.GetChannelMask(F::COMP_RED);
    const std::uint32_t uiBlue = kFormat.GetChannelMask(F::COMP_BLUE);
    // The four masks 0x8000, 0x7C00, 0x03E0 and 0x001F cover all 16 bits without overlap, so a
    // format that passes differs from another that passes at most in which end holds red.
    return kFormat.m_ucBitsPerPixel == 16 && kFormat.GetChannelMask(F::COMP_ALPHA) == kAlphaBitMask &&
           kFormat.GetChannelMask(F::COMP_GREEN) == kMiddleFiveMask &&
           ((uiRed == kLowFiveMask && uiBlue == kHighFiveMask) || (uiRed == kHighFiveMask && uiBlue == kLowFiveMask));
}

bool HasAlpha(const F& kFormat) {
    // A compressed reference counts as having alpha whatever its channel bits say, so
    // ChooseFormatFromPrefs leans to Dxt5 or B4G4R4A4 for it.
    return kFormat.m_iFormat == F::FORMAT_PALALPHA || kFormat.GetChannelBits(F::COMP_ALPHA) > 0 ||
           kFormat.IsCompressed();
}

// Two NiPixelData whose level `uiLevel` has the same size in both.
bool SameLevelShape(const NiPixelData& kA, const NiPixelData& kB, std::uint32_t uiLevel) {
    return kA.GetWidth(uiLevel) == kB.GetWidth(uiLevel) && kA.GetHeight(uiLevel) == kB.GetHeight(uiLevel);
}

NiPointer<NiPixelData> NewImage(std::uint32_t uiWidth, std::uint32_t uiHeight, const F& kFormat,
                                std::uint32_t uiLevels, std::uint32_t uiFaces) {
    // The size check runs before the allocation, and a refused size gives null, which each caller
    // has to test for.
    if (!NiPixelData::SizeFits(uiWidth, uiHeight, kFormat, uiLevels, uiFaces)) return nullptr;
    return new NiPixelData(uiWidth, uiHeight, kFormat, uiLevels, uiFaces);
}

// Levels uiFirst to uiLast of every face, byte for byte, as far as both sides hold.
void CopyLevels(NiPixelData& kDest, const NiPixelData& kSource, std::uint32_t uiFirst, std::uint32_t uiLast) {
    for (std::uint32_t f = 0; f < kDest.GetNumFaces(); ++f) {
        for (std::uint32_t i = uiFirst; i <= uiLast; ++i) {
            // The smaller of the two sizes bounds the copy. The face count comes from the
            // destination alone, so the caller must already know that the source has as many
            // faces.
            const std::uint32_t uiBytes = std::min(kDest.GetSizeInBytes(i), kSource.GetSizeInBytes(i));
            std::memcpy(kDest.GetPixels(i, f), kSource.GetPixels(i, f), uiBytes);
        }
    }
}

// Levels ConvertImageInto works on: `iLevel` alone, or with kEveryLevel all of the
// destination's. Levels are converted with one size for both sides; levels that do not
// agree (a damaged or hand-made chain) are refused rather than read past.
bool SelectLevels(const NiPixelData& kDest, const NiPixelData& kSource, std::int32_t iLevel, std::uint32_t& ruiFirst,
                  std::uint32_t& ruiLast) {
    // Any negative level means the whole chain. The source may hold more levels than the
    // destination: 3 levels filled from a source of 5 take levels 0 to 2, while the reverse is
    // refused. A destination without levels is refused first, because its last level, 0 - 1, would
    // wrap to 4294967295.
    if (iLevel < 0) {
        if (kDest.GetNumMipmapLevels() == 0 || kSource.GetNumMipmapLevels() < kDest.GetNumMipmapLevels()) {
            return false;
        }
        ruiFirst = 0;
        ruiLast = kDest.GetNumMipmapLevels() - 1;
    } else {
        const auto uiLevel = static_cast<std::uint32_t>(iLevel);
        if (uiLevel >= kDest.GetNumMipmapLevels() || uiLevel >= kSource.GetNumMipmapLevels()) return false;
        ruiFirst = ruiLast = uiLevel;
    }
    for (std::uint32_t i = ruiFirst; i <= ruiLast; ++i) {
        if (!SameLevelShape(kDest, kSource, i)) return false;
    }
    return true;
}

// Levels uiFirst to uiLast of every face through the row converter.
void ConvertLevels(NiRowConverterFunction pfnConvert, NiPixelData& kDest, const NiPixelData& kSource,
                   std::uint32_t uiFirst, std::uint32_t uiLast) {
    for (std::uint32_t f = 0; f < kDest.GetNumFaces(); ++f) {
        for (std::uint32_t i = uiFirst; i <= uiLast; ++i) {
            NiRowJob kJob;
            // Width and height come from the destination alone; SelectLevels has already made sure
            // that the source's level has the same size.
            kJob.m_uiWidth = kDest.GetWidth(i);
            kJob.m_uiHeight = kDest.GetHeight(i);
            kJob.m_pucDest = kDest.GetPixels(i, f);
            kJob.m_uiDestSize = kDest.GetSizeInBytes(i);
            kJob.m_pucSource = kSource.GetPixels(i, f);
            kJob.m_uiSourceSize = kSource.GetSizeInBytes(i);
            // Palette lookups go through the source's palette. For a palettised source
            // ConvertImageInto has checked that there is one.
            kJob.m_pkPalette = kSource.GetPalette();
            kJob.m_pkSourceFormat = &kSource.GetPixelFormat();
            kJob.m_pkDestFormat = &kDest.GetPixelFormat();
            pfnConvert(kJob);
        }
    }
}

// Copies the source's palette into the destination's, or gives the destination a copy.
void CopyPalette(NiPixelData& kDest, const NiPalette& kPalette) {
    // Assigning into the existing palette object changes it for every other image that holds it.
    // ConvertPalette therefore detaches a shared palette before calling this.
    if (NiPalette* pkOwn = kDest.GetPalette()) *pkOwn = kPalette;
    else kDest.SetPalette(new NiPalette(kPalette));
}

// Level `uiLevel` of every face: each pixel the average of the 2 x 2 block of the level
// above it, or of a pair when that level is one pixel wide or high. Positions past an
// odd edge repeat the edge pixel.
void BoxFilterLevel(NiPixelData& kImage, std::uint32_t uiLevel) {
    // Needs uiLevel of at least 1 and a finished level above it, so a chain has to be built in
    // rising order. Bytes are averaged one by one, which suits formats with whole bytes per
    // channel, such as the two that BuildMipmapChain works in.
    const std::uint32_t uiStride = kImage.GetPixelStride();
    const std::uint32_t uiSrcWidth = kImage.GetWidth(uiLevel - 1);
    const std::uint32_t uiSrcHeight = kImage.GetHeight(uiLevel - 1);
    const std::uint32_t uiWidth = kImage.GetWidth(uiLevel);
    const std::uint32_t uiHeight = kImage.GetHeight(uiLevel);
    const bool bPairs = uiSrcWidth == 1 || uiSrcHeight == 1;
    for (std::uint32_t f = 0; f < kImage.GetNumFaces(); ++f) {
        const std::uint8_t* pucSrc = kImage.GetPixels(uiLevel - 1, f);
        std::uint8_t* pucDst = kImage.GetPixels(uiLevel, f);
        // Rows are packed without padding: in a level 4 pixels wide with 3 bytes a pixel, pixel
        // (1, 2) starts at (2 * 4 + 1) * 3 = 27. The cast makes the multiplication run in size_t
        // rather than in 32 bits.
        const auto At = [&](std::uint32_t uiX, std::uint32_t uiY) {
            return pucSrc + (static_cast<std::size_t>(uiY) * uiSrcWidth + uiX) * uiStride;
        };
        for (std::uint32_t y = 0; y < uiHeight; ++y) {
            // In a level one pixel high, y = 0 gives y1 = min(1, 0) = 0, so both samples stay on
            // the only row instead of reading past the image. The columns below are clamped in the
            // same way.
            const std::uint32_t y0 = std::min(2 * y, uiSrcHeight - 1);
            const std::uint32_t y1 = std::min(2 * y + 1, uiSrcHeight - 1);
            for (std::uint32_t x = 0; x < uiWidth; ++x) {
                const std::uint32_t x0 = std::min(2 * x, uiSrcWidth - 1);
                const std::uint32_t x1 = std::min(2 * x + 1, uiSrcWidth - 1);
                std::uint8_t* pucOut = pucDst + (static_cast<std::size_t>(y) * uiWidth + x) * uiStride;
                for (std::uint32_t c = 0; c < uiStride; ++c) {
                    if (bPairs) {
                        // A one-pixel-wide level pairs rows; a one-pixel-high one pairs columns.
                        const std::uint8_t* pucB = uiSrcWidth == 1 ? At(x0, y1) : At(x1, y0);
                        pucOut[c] = static_cast<std::uint8_t>((At(x0, y0)[c] + pucB[c]) >> 1);
                    } else {
                        // The bytes are promoted to int, so the sum, at most 1020, does not wrap
                        // before the shift. The shift rounds down: 10, 11, 12 and 14 add up to 47
                        // and give 11.
                        pucOut[c] = static_cast<std::uint8_t>(
                            (At(x0, y0)[c] + At(x1, y0)[c] + At(x0, y1)[c] + At(x1, y1)[c]) >> 2);
                    }
                }
            }
        }
    }
}

// Level `uiLevel` of face 0 of a bump map from the same level of its height map: U and V
// from the first byte of the neighbouring pixels; with four bytes out, luminance (from
// alpha, or full) and the height itself.
void BumpLevel(const NiPixelData& kHeightMap, NiPixelData& kBump, std::uint32_t uiLevel, bool bLuminanceFromAlpha) {
    const std::uint32_t uiIn = kHeightMap.GetPixelStride();
    const std::uint32_t uiOut = kBump.GetPixelStride();
    // The height map is indexed with the bump map's width too, so both levels must have the same
    // size; MakeBumpMap compares them before each call.
    const std::uint32_t uiWidth = kBump.GetWidth(uiLevel);
    const std::uint32_t uiHeight = kBump.GetHeight(uiLevel);
    const std::uint8_t* pucIn = kHeightMap.GetPixels(uiLevel, 0);
    std::uint8_t* pucOut = kBump.GetPixels(uiLevel, 0);
    const auto H = [&](std::uint32_t x, std::uint32_t y) {
        return pucIn[(static_cast<std::size_t>(y) * uiWidth + x) * uiIn];
    };
    for (std::uint32_t y = 0; y < uiHeight; ++y) {
        for (std::uint32_t x = 0; x < uiWidth; ++x) {
            // Differences wrap as bytes and read as signed; the last column and row
            // look back instead of forward.
            std::uint8_t ucU = 0;
            std::uint8_t ucV = 0;
            // Heights 10, 13, 9 along a row give U of 3, then 9 - 13 = -4 stored as 252, and the
            // last column looks back and gets 252 as well. An image one pixel wide has no
            // neighbour and keeps 0.
            if (uiWidth > 1) ucU = x + 1 < uiWidth ? H(x + 1, y) - H(x, y) : H(x, y) - H(x - 1, y);
            if (uiHeight > 1) ucV = y + 1 < uiHeight ? H(x, y + 1) - H(x, y) : H(x, y) - H(x, y - 1);
            const std::size_t uiPixel = static_cast<std::size_t>(y) * uiWidth + x;
            std::uint8_t* pucPixel = pucOut + uiPixel * uiOut;
            pucPixel[0] = ucU;
            pucPixel[1] = ucV;
            // A two-byte bump pixel holds U and V alone, and writing further bytes would run into
            // the next pixel.
            if (uiOut == 4) {
                const std::uint8_t* pucHeight = pucIn + uiPixel * uiIn;
                // Byte 3 exists only in a four-byte height pixel; MakeBumpMap sets the flag for
                // R8G8B8A8 sources alone.
                pucPixel[2] = bLuminanceFromAlpha ? pucHeight[3] : kFullLuminance;
                pucPixel[3] = pucHeight[0];
            }
        }
    }
}

}  // namespace

// Each decoder goes in at the head, so the list ends up in the reverse of these calls: NIF, TGA,
// SGI, DDS, BMP. A decoder added later is asked before all of them.
NiPixelConverter::NiPixelConverter() {
    AddDecoder(new NiBmpReader());
    AddDecoder(new NiDdsReader());
    AddDecoder(new NiSgiReader());
    AddDecoder(new NiTgaReader());
    AddDecoder(new NiNifImageReader());
}

NiPixelConverter::~NiPixelConverter() = default;

// Takes ownership of the decoder, which must come from new and must not be deleted by the caller.
// A null pointer is ignored.
void NiPixelConverter::AddDecoder(NiImageDecoder* pkDecoder) {
    if (!pkDecoder) return;
    // A reader the list already owns moves to the head rather than being owned twice.
    const auto itHeld = std::find_if(m_kDecoders.begin(), m_kDecoders.end(),
                                     [pkDecoder](const auto& pkHeld) { return pkHeld.get() == pkDecoder; });
    if (itHeld != m_kDecoders.end()) {
        // Only the held decoder moves, and the others keep their order: adding C again to the list
        // A, B, C gives C, A, B.
        std::rotate(m_kDecoders.begin(), itHeld, itHeld + 1);
        return;
    }
    m_kDecoders.insert(m_kDecoders.begin(), std::unique_ptr<NiImageDecoder>(pkDecoder));
}

// --- Reading ----------------------------------------------------------------------------------

bool NiPixelConverter::ReadImageHeader(const char* pcPath, NiTexelFormat& rkFormat, bool& rbMipmaps,
                                       std::uint32_t& ruiWidth, std::uint32_t& ruiHeight, std::uint32_t& ruiFaces) {
    const NiImageFile kFile(pcPath);
    for (const auto& pkDecoder : m_kDecoders) {
        if (!pkDecoder->AcceptsExtension(kFile.GetExtension())) continue;
        // The file is opened again for each decoder that accepts the extension, because a refused
        // attempt may have moved the read position.
        std::unique_ptr<NiByteStream> pkStream = kFile.Open();
        // A file that cannot be opened ends the search, while one whose contents a decoder refuses
        // goes on to the next decoder that accepts the extension.
        if (!pkStream) return false;
        // The decoder writes straight into the caller's variables and may have set some before it
        // refuses, so their values count only when the answer is true.
        if (pkDecoder->DecodeHeader(*pkStream, ruiWidth, ruiHeight, rkFormat, rbMipmaps, ruiFaces)) return true;
    }
    return false;
}

NiPointer<NiPixelData> NiPixelConverter::LoadImageFile(const char* pcPath, NiPixelData* pkReuse) {
    const NiImageFile kFile(pcPath);
    for (const auto& pkDecoder : m_kDecoders) {
        if (!pkDecoder->AcceptsExtension(kFile.GetExtension())) continue;
        std::unique_ptr<NiByteStream> pkStream = kFile.Open();
        if (!pkStream) return nullptr;
        // The answer may be pkReuse or a new image, since a decoder is free to ignore the reuse
        // argument, as the NIF one does. Callers must go on with the returned pointer.
        if (NiPointer<NiPixelData> spImage = pkDecoder->DecodeFile(*pkStream, pkReuse)) return spImage;
    }
    return nullptr;
}

bool NiPixelConverter::CanLoadImageFile(const char* pcPath) {
    const NiImageFile kFile(pcPath);
    for (const auto& pkDecoder : m_kDecoders) {
        // Only the extension and the opening of the file are tested. The contents are not read, so
        // a file that passes here can still be refused by LoadImageFile.
        if (pkDecoder->AcceptsExtension(kFile.GetExtension())) return kFile.Open() != nullptr;
    }
    return false;
}

// Builds one image with uiCount levels from one file per level. The header of the first file fixes
// the format and the size, and each later file must match the size of its level: after a 64 x 64
// first file, the second has to be 32 x 32.
NiPointer<NiPixelData> NiPixelConverter::LoadMipmapFiles(const char* const* ppcFileNames, std::uint32_t uiCount,
                                                         NiPixelData* pkFirst) {
    if (!ppcFileNames || uiCount == 0) return nullptr;
    NiTexelFormat kFormat;
    bool bMipmaps = false;
    std::uint32_t uiWidth = 0, uiHeight = 0, uiFaces = 0;
    if (!ReadImageHeader(ppcFileNames[0], kFormat, bMipmaps, uiWidth, uiHeight, uiFaces) || uiFaces > 1) {
        return nullptr;
    }
    NiPointer<NiPixelData> spImage = NewImage(uiWidth, uiHeight, kFormat, uiCount, 1);
    if (!spImage) return nullptr;
    NiPointer<NiPalette> spPalette;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        // pkFirst stands in for the pixels of the first file only. The header above is still read
        // from that file, so its name must be valid even when pkFirst is given.
        NiPointer<NiPixelData> spLevel = (i == 0 && pkFirst) ? NiPointer<NiPixelData>(pkFirst) : nullptr;
        if (!spLevel) {
            if (!ppcFileNames[i]) return nullptr;
            spLevel = LoadImageFile(ppcFileNames[i], nullptr);
        }
        // A level of the wrong shape is refused even when its bytes would fit.
        if (!spLevel || spLevel->GetWidth(0) != spImage->GetWidth(i) || spLevel->GetHeight(0) != spImage->GetHeight(i) ||
            spLevel->GetSizeInBytes(0) != spImage->GetSizeInBytes(i)) {
            return nullptr;
        }
        // The equal byte counts checked above keep this copy inside both buffers.
        std::memcpy(spImage->GetPixels(i), spLevel->GetPixels(0), spImage->GetSizeInBytes(i));
        // The first level's palette is the only one kept, and the indices of the smaller levels
        // are read through it, so palettised files need a common palette.
        if (i == 0) spPalette = spLevel->GetPalette();
    }
    if (kFormat.IsPalettised()) spImage->SetPalette(spPalette);
    return spImage;
}

// --- Conversion -------------------------------------------------------------------------------

bool NiPixelConverter::CanConvertImage(const NiTexelFormat& kSource, const NiTexelFormat& kDest) {
    // Equal formats pass before the byte order is looked at, because ConvertImageInto copies them
    // byte for byte without interpreting them.
    if (kSource.Equals(kDest)) return true;
    if (!kSource.IsLittleEndian() || !kDest.IsLittleEndian()) return false;
    // No conversion here compresses pixels, so a compressed destination is reachable only from the
    // identical format above.
    if (kDest.IsCompressed() || !NiIsWritable24BitFormat(kDest)) return false;
    const bool bDestColour = kDest.m_iFormat == F::FORMAT_RGB || kDest.m_iFormat == F::FORMAT_RGBA;
    const std::uint8_t ucDestBits = kDest.m_ucBitsPerPixel;
    // Palettised sources reach a palettised destination only at the same index size: Pal4 to
    // Pal4Alpha passes, Pal4 to Pal8 does not. For colour, 4-bit sources need 24 or 32 bits, while
    // 8-bit ones may also go to 16.
    if (IsPal4(kSource)) return bDestColour ? (ucDestBits == 24 || ucDestBits == 32) : IsPal4(kDest);
    if (IsPal8(kSource)) return bDestColour ? Has16To32Bits(kDest) : IsPal8(kDest);
    if (kSource.Equals(F::R8G8B8) || kSource.Equals(F::R8G8B8A8) || kSource.IsCompressed()) {
        return IsColourOrBump(kDest.m_iFormat) && Has16To32Bits(kDest);
    }
    if (kSource.Equals(F::U8V8) || kSource.Equals(F::U8V8L8X8)) {
        return (kDest.m_iFormat == F::FORMAT_BUMP || kDest.m_iFormat == F::FORMAT_BUMPLUMA) && Has16To32Bits(kDest);
    }
    // The 5-5-5-1 sources convert only among themselves, which keeps the alpha bit and green in
    // place and at most exchanges red and blue.
    if (kSource.Equals(F::R5G5B5A1) || kSource.Equals(F::B5G5R5A1)) return IsFiveFiveFiveOne(kDest);
    return false;
}

NiPointer<NiPixelData> NiPixelConverter::ConvertImage(NiPixelData* pkSource, const NiTexelFormat& kDest,
                                                      NiPixelData* pkReuse, bool bMipmaps) {
    if (!pkSource) return nullptr;
    // Both formats must be little-endian here, even when they are equal, which is stricter than
    // CanConvertImage.
    if (!pkSource->GetPixelFormat().IsLittleEndian() || !kDest.IsLittleEndian()) return nullptr;
    NiPointer<NiPixelData> spSource = pkSource;
    // A compressed source is expanded first, because the mipmap filter and the bump map builder
    // need plain pixels. When the destination is of the same compressed kind the blocks stay as
    // they are and can be copied.
    if (spSource->GetPixelFormat().IsCompressed() && kDest.m_iFormat != spSource->GetPixelFormat().m_iFormat) {
        spSource = m_kDxtDecoder.Decode(*spSource);
        if (!spSource) return nullptr;
    }
    // A chain is built only for a source with a single level and power-of-two sides. When a
    // condition fails, the conversion goes on with the levels the source has rather than failing.
    if (bMipmaps && spSource->GetNumMipmapLevels() < 2 && IsPowerOfTwo(spSource->GetWidth(0)) &&
        IsPowerOfTwo(spSource->GetHeight(0)) && IsColourOrBump(kDest.m_iFormat)) {
        // The chain may be built inside pkReuse when its format and shape suit, in which case
        // spSource and pkReuse are the same image from here on. A null chain, as for a source
        // format that cannot be filtered, leaves the source unchanged.
        if (NiPointer<NiPixelData> spChain = BuildMipmapChain(spSource, pkReuse)) spSource = spChain;
    }
    // pkReuse is answered only when its format is exactly kDest and, with mipmaps asked for, it
    // has more than one level. If it already is the source, nothing needs converting. A size or
    // face count that does not match makes ConvertImageInto refuse, and the code below then makes
    // a new image.
    if (pkReuse && pkReuse->GetPixelFormat().Equals(kDest) && (pkReuse->GetNumMipmapLevels() > 1 || !bMipmaps) &&
        (pkReuse == spSource || ConvertImageInto(pkReuse, spSource, kEveryLevel))) {
        pkReuse->MarkAsChanged();
        return pkReuse;
    }
    if (kDest.m_iFormat == F::FORMAT_BUMP || kDest.m_iFormat == F::FORMAT_BUMPLUMA) {
        // A colour source is read as a height map here. MakeBumpMap gives null for any format but
        // R8G8B8 and R8G8B8A8, so a source that already is U8V8 goes on to the plain conversion.
        if (NiPointer<NiPixelData> spBump = MakeBumpMap(spSource, kDest)) spSource = spBump;
    }
    NiPointer<NiPixelData> spResult = NewImage(spSource->GetWidth(0), spSource->GetHeight(0), kDest,
                                               spSource->GetNumMipmapLevels(), spSource->GetNumFaces());
    if (!spResult || !ConvertImageInto(spResult, spSource, kEveryLevel)) return nullptr;
    return spResult;
}

// Converts between the palettes with and without alpha of one index size. The indices are copied
// unchanged and only the palette is rebuilt. Both pointers are used unchecked: ConvertImageInto,
// the caller, has tested them and has compared sizes, faces and levels.
bool NiPixelConverter::ConvertPalette(NiPixelData* pkDest, const NiPixelData* pkSource, std::uint32_t uiFirst,
                                      std::uint32_t uiLast) {
    const F& kFrom = pkSource->GetPixelFormat();
    const F& kTo = pkDest->GetPixelFormat();
    const bool bToAlpha = (kFrom.Equals(F::Pal4) && kTo.Equals(F::Pal4Alpha)) ||
                          (kFrom.Equals(F::Pal8) && kTo.Equals(F::Pal8Alpha));
    const bool bFromAlpha = (kFrom.Equals(F::Pal4Alpha) && kTo.Equals(F::Pal4)) ||
                            (kFrom.Equals(F::Pal8Alpha) && kTo.Equals(F::Pal8));
    const NiPalette* pkPalette = pkSource->GetPalette();
    // This refusal comes before the copy, so the destination is untouched when the answer is
    // false.
    if ((!bToAlpha && !bFromAlpha) || !pkPalette) return false;
    CopyLevels(*pkDest, *pkSource, uiFirst, uiLast);
    if (bToAlpha) {
        // A palette without alpha is opaque throughout; its alpha bytes carry nothing, so
        // every entry of the alpha palette is made opaque, not the first alone. A palette
        // the destination shares with the source is left to the source: the destination
        // gets a copy of its own.
        if (pkDest->GetPalette() == pkPalette) pkDest->SetPalette(nullptr);
        CopyPalette(*pkDest, *pkPalette);
        NiPalette* pkOwn = pkDest->GetPalette();
        pkOwn->SetHasAlpha(true);
        for (std::uint32_t e = 0; e < pkOwn->GetNumEntries(); ++e) pkOwn->GetEntries()[e].m_ucAlpha = kOpaqueAlpha;
        pkOwn->MarkAsChanged();
    } else {
        const std::uint32_t uiEntries = kTo.m_ucBitsPerPixel == 4 ? kPal4Entries : kPal8Entries;
        NiPalette::PaletteEntry akEntries[kPal8Entries] = {};
        // The new palette has the full 16 or 256 entries whatever the source holds: for Pal8, a
        // source palette of 100 entries is followed by 156 zeroed ones, and a longer one is cut at
        // uiEntries. Every index in the copied pixels thus has an entry.
        std::copy_n(pkPalette->GetEntries(), std::min(uiEntries, pkPalette->GetNumEntries()), akEntries);
        pkDest->SetPalette(new NiPalette(false, uiEntries, akEntries));
    }
    return true;
}

// Fills an existing destination and does not resize it. Each refusal, in here and in
// ConvertPalette, comes before the first pixel is written, so false leaves the destination as it
// was; each path that succeeds marks it as changed.
bool NiPixelConverter::ConvertImageInto(NiPixelData* pkDest, const NiPixelData* pkSource, std::int32_t iLevel) {
    if (!pkDest || !pkSource) return false;
    // Level 0 must agree even when iLevel names another level, and the face counts must be equal
    // because the copying loops count the destination's faces and index the source with them.
    if (!SameLevelShape(*pkDest, *pkSource, 0) || pkDest->GetNumFaces() != pkSource->GetNumFaces()) return false;
    std::uint32_t uiFirst = 0;
    std::uint32_t uiLast = 0;
    if (!SelectLevels(*pkDest, *pkSource, iLevel, uiFirst, uiLast)) return false;

    const F& kFrom = pkSource->GetPixelFormat();
    const F& kTo = pkDest->GetPixelFormat();
    if (kFrom.Equals(kTo)) {
        CopyLevels(*pkDest, *pkSource, uiFirst, uiLast);
        // The palette is taken over whole even when a single level is copied, since all levels of
        // an image share one palette.
        if (const NiPalette* pkPalette = pkSource->GetPalette()) CopyPalette(*pkDest, *pkPalette);
        pkDest->MarkAsChanged();
        return true;
    }
    if (kTo.IsPalettised()) {
        if (!ConvertPalette(pkDest, pkSource, uiFirst, uiLast)) return false;
        pkDest->MarkAsChanged();
        return true;
    }
    const NiRowConverterFunction pfnConvert = NiFindRowConverter(kFrom, kTo);
    // A palettised source without a palette is refused here, because the row converter would have
    // no colours to look its indices up in.
    if (!pfnConvert || (kFrom.IsPalettised() && !pkSource->GetPalette())) return false;
    ConvertLevels(pfnConvert, *pkDest, *pkSource, uiFirst, uiLast);
    pkDest->MarkAsChanged();
    return true;
}

// --- Mipmaps and bump maps ----------------------------------------------------------------------

bool NiPixelConverter::CanBuildMipmapChain(const NiTexelFormat& kFormat) {
    return IsMipmapSourceWithAlpha(kFormat) || IsMipmapSourceWithoutAlpha(kFormat);
}

// This list and the one below have no format in common; which of them holds the source format
// decides whether BuildMipmapChain works in R8G8B8A8 or R8G8B8.
bool NiPixelConverter::IsMipmapSourceWithAlpha(const NiTexelFormat& kFormat) {
    return kFormat.Equals(F::Pal4Alpha) || kFormat.Equals(F::Pal8Alpha) || kFormat.Equals(F::R8G8B8A8);
}

bool NiPixelConverter::IsMipmapSourceWithoutAlpha(const NiTexelFormat& kFormat) {
    return kFormat.Equals(F::Pal4) || kFormat.Equals(F::Pal8) || kFormat.Equals(F::R8G8B8);
}

NiPointer<NiPixelData> NiPixelConverter::BuildMipmapChain(NiPixelData* pkSource, NiPixelData* pkDest) {
    if (!pkSource || pkSource->GetNumMipmapLevels() == 0) return nullptr;
    const F& kFormat = pkSource->GetPixelFormat();
    // Palettised sources are expanded to colours before filtering, because indices cannot be
    // averaged: the mean of entries 10 and 20 would be entry 15, whose colour need have nothing to
    // do with either.
    F kWorking;
    if (IsMipmapSourceWithoutAlpha(kFormat)) kWorking = F::R8G8B8;
    else if (IsMipmapSourceWithAlpha(kFormat)) kWorking = F::R8G8B8A8;
    else return nullptr;

    NiPointer<NiPixelData> spDest = pkDest;
    // A reuse object of another size cannot take the source's level 0: a new chain is made.
    if (!spDest || spDest->GetPixelFormat().Differs(kWorking) || spDest->GetNumMipmapLevels() < 2 ||
        spDest->GetNumFaces() != pkSource->GetNumFaces() || !SameLevelShape(*spDest, *pkSource, 0)) {
        spDest = NewImage(pkSource->GetWidth(0), pkSource->GetHeight(0), kWorking, 0, pkSource->GetNumFaces());
        if (!spDest) return nullptr;
    }
    // A destination that is the source itself passed the format check above, so its level 0
    // already holds the right pixels. Otherwise only level 0 is converted, and any further levels
    // of the source are not used.
    if (spDest != pkSource && !ConvertImageInto(spDest, pkSource, 0)) return nullptr;
    // The order matters, since each level is averaged from the one just finished.
    for (std::uint32_t i = 1; i < spDest->GetNumMipmapLevels(); ++i) BoxFilterLevel(*spDest, i);
    spDest->MarkAsChanged();
    return spDest;
}

// Answers an intermediate image in U8V8 or U8V8L8X8, which need not be kDest; ConvertImage
// converts it on to the requested format.
NiPointer<NiPixelData> NiPixelConverter::MakeBumpMap(const NiPixelData* pkHeightMap, const NiTexelFormat& kDest) {
    if (!pkHeightMap || pkHeightMap->GetNumMipmapLevels() == 0) return nullptr;
    const F& kSource = pkHeightMap->GetPixelFormat();
    F kFormat;
    bool bLuminanceFromAlpha = false;
    if (kSource.Equals(F::R8G8B8A8)) {
        kFormat = F::U8V8L8X8;
        bLuminanceFromAlpha = true;
    } else if (kSource.Equals(F::R8G8B8)) {
        // Without alpha in the source, the four-byte format is chosen only when it is exactly the
        // target, and its luminance is then 255 throughout. Any other target starts from the
        // two-byte U8V8.
        kFormat = kDest.Equals(F::U8V8L8X8) ? F::U8V8L8X8 : F::U8V8;
    } else {
        return nullptr;
    }
    const std::uint32_t uiLevels = pkHeightMap->GetNumMipmapLevels();
    // The bump map has one face, since BumpLevel reads and writes face 0 alone.
    NiPointer<NiPixelData> spBump = NewImage(pkHeightMap->GetWidth(0), pkHeightMap->GetHeight(0), kFormat, uiLevels, 1);
    if (!spBump) return nullptr;
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        if (!SameLevelShape(*spBump, *pkHeightMap, i)) return nullptr;
        BumpLevel(*pkHeightMap, *spBump, i, bLuminanceFromAlpha);
    }
    return spBump;
}

// --- Format choice --------------------------------------------------------------------------------

NiTexelFormat NiPixelConverter::ChooseFormatFromPrefs(const NiTexturePrefs& kPrefs,
                                                      const NiTexelFormat& kAlphaReference,
                                                      const NiTexelFormat& kSource) {
    const bool bAlpha = HasAlpha(kAlphaReference);
    // A source that is already compressed keeps its own kind, so its blocks need not be decoded
    // and packed again. The alpha test decides only for the other sources.
    const auto Compressed = [&]() -> F {
        if (kSource.m_iFormat == F::FORMAT_DXT1) return F::Dxt1;
        if (kSource.m_iFormat == F::FORMAT_DXT3) return F::Dxt3;
        if (kSource.m_iFormat == F::FORMAT_DXT5) return F::Dxt5;
        return bAlpha ? F::Dxt5 : F::Dxt1;
    };
    const auto HighColour = [&]() -> F { return bAlpha ? F::B4G4R4A4 : F::B5G6R5; };
    switch (kPrefs.m_iPixelLayout) {
        case NiTexturePrefs::PALETTIZED_8:
        // Palettised layouts are served by compressed formats. The source's own kind is not
        // consulted here as it is in Compressed: a Dxt3 source with a Dxt3 alpha reference gives
        // Dxt5.
        case NiTexturePrefs::PALETTIZED_4: return bAlpha ? F::Dxt5 : F::Dxt1;
        case NiTexturePrefs::HIGH_COLOR_16: return HighColour();
        case NiTexturePrefs::TRUE_COLOR_32: return F::B8G8R8A8;
        case NiTexturePrefs::COMPRESSED: return Compressed();
        case NiTexturePrefs::BUMPMAP: return F::U8V8L8X8;
        case NiTexturePrefs::PIX_DEFAULT:
            // This test comes before the bit depth, so an 8-bit palettised source gets a
            // compressed format instead of falling to the 32-bit default below.
            if (kSource.IsPalettised() || kSource.IsCompressed()) return Compressed();
            switch (kSource.m_ucBitsPerPixel) {
                case 16: return HighColour();
                case 64: return F::R16G16B16A16Half;
                case 128: return F::R32G32B32A32Float;
                // Depths without a case, such as 24 and 32 bits, end up as B8G8R8A8.
                default: return F::B8G8R8A8;
            }
        case NiTexturePrefs::FLOAT_COLOR_64: return F::R16G16B16A16Half;
        case NiTexturePrefs::FLOAT_COLOR_128: return F::R32G32B32A32Float;
        default: return F::B8G8R8A8;
    }
}

NiTexelFormat NiPixelConverter::ChooseTargetFormat(std::int32_t iMode, const NiTexturePrefs& kPrefs,
                                                   const NiTexelFormat& kAlphaReference, const NiTexelFormat& kBase) {
    if (iMode == kModeBase) {
        // Palettised and 16-bit bases are no input for MakeBumpMap, so under the bump map layout
        // they are replaced by R8G8B8A8, which it accepts. In this mode every other base is kept.
        const bool bSmall = kBase.IsPalettised() || kBase.m_ucBitsPerPixel == 16;
        return bSmall && kPrefs.m_iPixelLayout == NiTexturePrefs::BUMPMAP ? F::R8G8B8A8 : kBase;
    }
    // The base format plays the source's part, while alpha is judged from the separate reference.
    // ConvertForTarget passes the real source's format as that reference, so the two can differ.
    if (iMode == kModePrefs) return ChooseFormatFromPrefs(kPrefs, kAlphaReference, kBase);
    return kBase;
}

NiPointer<NiPixelData> NiPixelConverter::ConvertForTarget(std::int32_t iMode, const NiTexturePrefs& kPrefs,
                                                          NiPixelData* pkSource, const NiTexelFormat& kBase) {
    if (!pkSource) return nullptr;
    const F kTarget = ChooseTargetFormat(iMode, kPrefs, pkSource->GetPixelFormat(), kBase);
    // The source itself is answered, not a copy, so writing to the result changes the source as
    // well.
    if (kTarget.Equals(pkSource->GetPixelFormat())) return pkSource;
    // Tested before anything is allocated. An R8G8B8A8 source with a Dxt5 target ends here with
    // null, because CanConvertImage refuses compressed destinations unless the formats are equal.
    if (!CanConvertImage(pkSource->GetPixelFormat(), kTarget)) return nullptr;
    // The result keeps the source's level and face counts, which ConvertImageInto needs to accept
    // the pair; no mipmaps are added on this path.
    NiPointer<NiPixelData> spResult = NewImage(pkSource->GetWidth(0), pkSource->GetHeight(0), kTarget,
                                               pkSource->GetNumMipmapLevels(), pkSource->GetNumFaces());
    if (!spResult || !ConvertImageInto(spResult, pkSource, kEveryLevel)) return nullptr;
    return spResult;
}

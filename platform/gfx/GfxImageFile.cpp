/*
 * Turns a DDS, TGA or BMP file held in memory into a description of the image and, on request, its
 * pixel levels. ReadFile clears the last result, picks a reader by the leading bytes and passes on
 * whether pixels are wanted. DDS levels are kept in the file's own format, face by face; TGA and
 * BMP pixels become 32-bit BGRA with a mip chain built here. ConvertToStandIn then works on the
 * levels a successful Read left, for formats a device does not hold. A refusal goes through Fail,
 * which keeps the reason as text for the caller.
 */
#include "platform/gfx/GfxImageFile.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/image/ImageBmpDecoder.h"
#include "platform/image/ImageDdsHeader.h"
#include "platform/image/ImageDxtBlocks.h"
#include "platform/image/ImageInput.h"
#include "platform/image/ImageTgaDecoder.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

using DdsHeader = platform::ImageDdsHeader;
using platform::ImageLayout;
using platform::ImageRgba;

// No device holds a texture with a longer side; a header that claims one is refused before
// anything is sized from it.
constexpr std::uint32_t kLongestSide = 16384;

// Added to the header size in ReadDds to tell a file that ends too early from a header with wrong
// fields.
constexpr std::uint64_t kDdsMagicBytes = 4;
constexpr std::uint32_t kDdsPixelFormatSize = 32;

// Surfaces described by masks: the kind flag, bits per pixel, red, green, blue and alpha
// masks, and the format they name.
struct DdsMaskFormat {
    // Tested as a bit, not for equality, so other flags in the header do not hinder a match.
    std::uint32_t m_uiKind;
    std::uint32_t m_uiBits;
    std::uint32_t m_auiMasks[4];
    std::uint32_t m_uiFormat;
};

// Bits and masks must match exactly and the first match wins. The kind is part of the key because
// masks repeat: 0xFFFF and 0xFFFF0000 at 32 bits mean G16R16 under PF_RGB but V16U16 under
// PF_BUMP_DUDV.
constexpr DdsMaskFormat kDdsMaskFormats[] = {
    {DdsHeader::PF_RGB, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, kFormatA8R8G8B8},
    {DdsHeader::PF_RGB, 32, {0xFF0000, 0xFF00, 0xFF, 0}, kFormatX8R8G8B8},
    {DdsHeader::PF_RGB, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, kFormatA8B8G8R8},
    {DdsHeader::PF_RGB, 32, {0xFF, 0xFF00, 0xFF0000, 0}, kFormatX8B8G8R8},
    {DdsHeader::PF_RGB, 32, {0xFFFF, 0xFFFF0000, 0, 0}, kFormatG16R16},
    {DdsHeader::PF_RGB, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, kFormatA2B10G10R10},
    {DdsHeader::PF_RGB, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, kFormatA2R10G10B10},
    {DdsHeader::PF_RGB, 24, {0xFF0000, 0xFF00, 0xFF, 0}, kFormatR8G8B8},
    {DdsHeader::PF_RGB, 16, {0xF800, 0x7E0, 0x1F, 0}, kFormatR5G6B5},
    {DdsHeader::PF_RGB, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}, kFormatA1R5G5B5},
    {DdsHeader::PF_RGB, 16, {0x7C00, 0x3E0, 0x1F, 0}, kFormatX1R5G5B5},
    {DdsHeader::PF_RGB, 16, {0xF00, 0xF0, 0xF, 0xF000}, kFormatA4R4G4B4},
    {DdsHeader::PF_RGB, 16, {0xF00, 0xF0, 0xF, 0}, kFormatX4R4G4B4},
    {DdsHeader::PF_RGB, 16, {0xE0, 0x1C, 0x3, 0xFF00}, kFormatA8R3G3B2},
    {DdsHeader::PF_RGB, 8, {0xE0, 0x1C, 0x3, 0}, kFormatR3G3B2},
    {DdsHeader::PF_LUMINANCE, 8, {0xFF, 0, 0, 0}, kFormatL8},
    {DdsHeader::PF_LUMINANCE, 8, {0xF, 0, 0, 0xF0}, kFormatA4L4},
    {DdsHeader::PF_LUMINANCE, 16, {0xFF, 0, 0, 0xFF00}, kFormatA8L8},
    {DdsHeader::PF_LUMINANCE, 16, {0xFFFF, 0, 0, 0}, kFormatL16},
    {DdsHeader::PF_ALPHA, 8, {0, 0, 0, 0xFF}, kFormatA8},
    {DdsHeader::PF_BUMP_DUDV, 16, {0xFF, 0xFF00, 0, 0}, kFormatV8U8},
    {DdsHeader::PF_BUMP_DUDV, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, kFormatQ8W8V8U8},
    {DdsHeader::PF_BUMP_DUDV, 32, {0xFFFF, 0xFFFF0000, 0, 0}, kFormatV16U16},
    {DdsHeader::PF_BUMP_DUDV, 32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, kFormatA2W10V10U10},
    {DdsHeader::PF_BUMP_LUMINANCE, 16, {0x1F, 0x3E0, 0xFC00, 0}, kFormatL6V5U5},
    {DdsHeader::PF_BUMP_LUMINANCE, 32, {0xFF, 0xFF00, 0xFF0000, 0}, kFormatX8L8V8U8},
};

// Formats a DDS file names by number in its FourCC field, beside the block formats.
constexpr std::uint32_t kDdsNumberedFormats[] = {
    kFormatA16B16G16R16, kFormatQ16W16V16U16, kFormatR16F,           kFormatG16R16F, kFormatA16B16G16R16F,
    kFormatR32F,         kFormatG32R32F,      kFormatA32B32G32R32F, kFormatCxV8U8,
};

// DxtKindOf has a case for each of these; a block format added here needs one there too, or
// ConvertToStandIn refuses it.
constexpr std::uint32_t kDdsBlockFormats[] = {kFormatDxt1, kFormatDxt2, kFormatDxt3, kFormatDxt4, kFormatDxt5};

// A FourCC flag settles the matter alone: with it set, the bit count and masks are not looked at,
// even when the code is unknown.
std::uint32_t DdsFormat(const DdsHeader& kHeader) {
    const std::uint32_t uiFlags = kHeader.m_uiFormatFlags;
    if (uiFlags & DdsHeader::PF_FOURCC) {
        const std::uint32_t uiCode = kHeader.m_uiFourCC;
        // The code in the file is the same number as the format constant, for numbered and block
        // formats alike, so a known code is returned as it stands.
        const bool bKnown = std::find(std::begin(kDdsNumberedFormats), std::end(kDdsNumberedFormats), uiCode) !=
                                std::end(kDdsNumberedFormats) ||
                            std::find(std::begin(kDdsBlockFormats), std::end(kDdsBlockFormats), uiCode) !=
                                std::end(kDdsBlockFormats);
        return bKnown ? uiCode : kFormatUnknown;
    }
    for (const DdsMaskFormat& kEntry : kDdsMaskFormats) {
        if (!(uiFlags & kEntry.m_uiKind) || kHeader.m_uiBitCount != kEntry.m_uiBits) continue;
        // The alpha mask counts only with the alpha flag, but alpha-only and bump surfaces
        // name all their channels by mask.
        const bool bAlphaCounts = (uiFlags & DdsHeader::PF_ALPHA_PIXELS) || kEntry.m_uiKind != DdsHeader::PF_RGB;
        // A 32-bit PF_RGB header with the usual colour masks and alpha mask 0xFF000000 but no
        // alpha flag gets 0 here, misses A8R8G8B8 and matches X8R8G8B8. Luminance entries keep
        // their alpha mask too, since only PF_RGB is held to the flag.
        const std::uint32_t uiAlpha = bAlphaCounts ? kHeader.m_auiMasks[3] : 0;
        if (kHeader.m_auiMasks[0] == kEntry.m_auiMasks[0] && kHeader.m_auiMasks[1] == kEntry.m_auiMasks[1] &&
            kHeader.m_auiMasks[2] == kEntry.m_auiMasks[2] && uiAlpha == kEntry.m_auiMasks[3]) {
            return kEntry.m_uiFormat;
        }
    }
    return kFormatUnknown;
}

std::string Number(std::uint64_t ulValue) { return std::to_string(ulValue); }

// A DDS header's pixels once its fields are checked: format, faces and the top level's size.
struct DdsShape {
    std::uint32_t m_uiFormat = kFormatUnknown;
    // Must be set before LevelBytes or FaceBytes is called, as both read through it; ReadDdsShape
    // refuses the file when the lookup finds nothing.
    const GfxFormatInfo* m_pkFormat = nullptr;
    // The value 6 marks a cube map; ReadDdsShape refuses 0.
    std::uint32_t m_uiFaces = 0;
    bool m_bVolume = false;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    // Stays 1 for anything but a volume, so the byte counts can multiply by it without a special
    // case.
    std::uint32_t m_uiDepth = 1;
    std::uint32_t m_uiLevels = 0;

    // Bytes in a row of blocks, times rows of blocks, times slices at that level. The cast makes
    // the whole product 64-bit: a volume of 16384 on each side with 4-byte texels has a top level
    // of 65536 * 16384 * 16384 = 2^44 bytes.
    std::uint64_t LevelBytes(std::uint32_t uiLevel) const {
        return static_cast<std::uint64_t>(m_pkFormat->RowBytes(DdsHeader::LevelSide(m_uiWidth, uiLevel))) *
               m_pkFormat->BlockRows(DdsHeader::LevelSide(m_uiHeight, uiLevel)) *
               DdsHeader::LevelSide(m_uiDepth, uiLevel);
    }
    // One face with its whole chain of levels; for a volume the slices are already counted in each
    // level. The caller multiplies by the face count.
    std::uint64_t FaceBytes() const {
        std::uint64_t ulBytes = 0;
        for (std::uint32_t i = 0; i < m_uiLevels; ++i) ulBytes += LevelBytes(i);
        return ulBytes;
    }
    // The volume flag is looked at first, though ReadDdsShape has already refused a volume whose
    // face count is not 1.
    std::uint32_t ResourceType() const {
        return m_bVolume ? kResourceVolumeTexture : m_uiFaces == 6 ? kResourceCubeTexture : kResourceTexture;
    }
};

// Reads the shape the header describes; answers why it is refused, or nothing.
std::string ReadDdsShape(const DdsHeader& kHeader, DdsShape& rkShape) {
    // Fields of rkShape are filled as the checks go on, so after a refusal the shape is only
    // partly set and must not be used.
    if (kHeader.m_uiFormatSize != kDdsPixelFormatSize) {
        return "the DDS pixel format has size " + Number(kHeader.m_uiFormatSize) + ", not 32";
    }
    rkShape.m_uiFormat = DdsFormat(kHeader);
    rkShape.m_pkFormat = FindFormatInfo(rkShape.m_uiFormat);
    // Both tests are needed: the first drops headers DdsFormat did not recognise, the second
    // guarantees the pointer that LevelBytes follows.
    if (rkShape.m_uiFormat == kFormatUnknown || !rkShape.m_pkFormat) {
        return "the DDS pixel format names no format that is read";
    }
    rkShape.m_uiFaces = kHeader.FaceCount();
    if (rkShape.m_uiFaces == 0) return "the DDS cube map lacks some of its six faces";
    rkShape.m_bVolume = kHeader.IsVolume();
    if (rkShape.m_bVolume && rkShape.m_uiFaces != 1) return "the DDS file claims to be both a cube map and a volume";
    // The depth field counts only when its flag is set, so a volume needs both the flag and a
    // depth above 0.
    if (rkShape.m_bVolume && (!(kHeader.m_uiFlags & DdsHeader::FLAG_DEPTH) || kHeader.m_uiDepth == 0)) {
        return "the DDS volume has no depth";
    }
    const std::uint32_t uiWidth = rkShape.m_uiWidth = kHeader.m_uiWidth;
    const std::uint32_t uiHeight = rkShape.m_uiHeight = kHeader.m_uiHeight;
    const std::uint32_t uiDepth = rkShape.m_uiDepth = rkShape.m_bVolume ? kHeader.m_uiDepth : 1;
    // These limits come before any byte count. With sides of at most 2^14 and at most 16 bytes a
    // texel, a level stays within 2^46 bytes, so the sums over levels and faces fit in 64 bits.
    if (uiWidth == 0 || uiHeight == 0 || uiWidth > kLongestSide || uiHeight > kLongestSide || uiDepth > kLongestSide) {
        return "the DDS image is " + Number(uiWidth) + " x " + Number(uiHeight) + " x " + Number(uiDepth) +
               ": empty or larger than any texture";
    }
    if (rkShape.m_uiFaces == 6 && uiWidth != uiHeight) return "the DDS cube map's faces are not square";
    // The longest chain the size allows is the upper bound for the count in the header; 0 comes
    // back when the header claims more.
    rkShape.m_uiLevels = kHeader.LevelCount(DdsHeader::FullChain(uiWidth, uiHeight, uiDepth));
    if (rkShape.m_uiLevels == 0) {
        return "the DDS file claims " + Number(kHeader.m_uiMipCount) + " levels, more than its size has";
    }
    return {};
}

// The format a TGA file stores its pixels in.
std::uint32_t TgaStoredFormat(const platform::ImageTgaDecoder& kDecoder) {
    // The descriptor's low four bits count each pixel's alpha bits.
    constexpr std::uint8_t kAlphaBits = 0x0F;
    // The stored format is only reported in m_kInfo. Read still delivers colour-mapped pixels
    // looked up as 32-bit colours, not as P8.
    if (kDecoder.IsColourMapped()) return kFormatP8;
    const platform::TgaHeader& kHeader = kDecoder.Header();
    switch (kHeader.m_ucPixelDepth) {
        case 8: return kFormatL8;
        case 15:
        // For 15 and 16 bits the descriptor decides: a nibble of 1 gives A1R5G5B5, a nibble of 0
        // gives X1R5G5B5.
        case 16: return (kHeader.m_ucDescriptor & kAlphaBits) ? kFormatA1R5G5B5 : kFormatX1R5G5B5;
        case 24: return kFormatR8G8B8;
        // A 32-bit image is reported with alpha whatever the descriptor's alpha count says.
        default: return kFormatA8R8G8B8;
    }
}

// The format a BMP file of this layout stores its pixels in.
std::uint32_t BmpStoredFormat(ImageLayout eLayout) {
    switch (eLayout) {
        case ImageLayout::kRgb: return kFormatR8G8B8;
        // The fourth byte of a 32-bit BMP is not treated as alpha, here or in the format ReadBmp
        // gives the decoded pixels.
        case ImageLayout::kRgba: return kFormatX8R8G8B8;
        // Both index layouts land here, so 4-bit images are also reported as P8.
        default: return kFormatP8;
    }
}

constexpr std::size_t kBgraBytes = 4;

// A decoded TGA or BMP image as blue, green, red, alpha bytes (alpha 255 without alpha).
std::vector<std::uint8_t> ToBgra(ImageLayout eLayout, const std::vector<std::uint8_t>& kPixels,
                                 const std::vector<ImageRgba>& kMap, std::uint64_t ulPixelCount) {
    // kMap is used only by the index layouts and may be empty for the others. Its lookups do no
    // range check, so each index must already lie inside the map.
    std::vector<std::uint8_t> kOut(ulPixelCount * kBgraBytes);
    const auto Put = [&](std::uint64_t p, const ImageRgba& kColour) {
        std::uint8_t* pucOut = &kOut[p * kBgraBytes];
        pucOut[0] = kColour.m_ucBlue;
        pucOut[1] = kColour.m_ucGreen;
        pucOut[2] = kColour.m_ucRed;
        pucOut[3] = kColour.m_ucAlpha;
    };
    // Pixels are numbered straight through the image, not row by row: pixel 5 is the low nibble of
    // byte 2 in kIndex4 and starts at byte 15 in kRgb.
    for (std::uint64_t p = 0; p < ulPixelCount; ++p) {
        switch (eLayout) {
            case ImageLayout::kIndex8: Put(p, kMap[kPixels[p]]); break;
            // Two indices a byte, the high nibble first.
            case ImageLayout::kIndex4: Put(p, kMap[(kPixels[p / 2] >> ((p & 1) ? 0 : 4)) & 0x0F]); break;
            case ImageLayout::kRgb: Put(p, {kPixels[p * 3], kPixels[p * 3 + 1], kPixels[p * 3 + 2], 255}); break;
            case ImageLayout::kRgba:
                Put(p, {kPixels[p * 4], kPixels[p * 4 + 1], kPixels[p * 4 + 2], kPixels[p * 4 + 3]});
                break;
        }
    }
    return kOut;
}

// The 2 x 2 box average of a BGRA level, rounded; a side of 1 above takes its one row or
// column twice.
std::vector<std::uint8_t> HalveLevel(const std::vector<std::uint8_t>& kAbove, std::uint32_t uiAboveWidth,
                                     std::uint32_t uiAboveHeight, std::uint32_t uiWidth, std::uint32_t uiHeight) {
    std::vector<std::uint8_t> kLevel(static_cast<std::size_t>(uiWidth) * uiHeight * kBgraBytes);
    for (std::uint32_t y = 0; y < uiHeight; ++y) {
        // The clamp to the last row serves a level above that is one row high: for y = 0 both rows
        // become row 0. With an odd side above 1 the last line is left out: 5 columns halve to 2,
        // which read columns 0 to 3.
        const std::size_t uiRow0 = static_cast<std::size_t>(std::min(2 * y, uiAboveHeight - 1)) * uiAboveWidth;
        const std::size_t uiRow1 = static_cast<std::size_t>(std::min(2 * y + 1, uiAboveHeight - 1)) * uiAboveWidth;
        for (std::uint32_t x = 0; x < uiWidth; ++x) {
            const std::size_t uiX0 = std::min(2 * x, uiAboveWidth - 1);
            const std::size_t uiX1 = std::min(2 * x + 1, uiAboveWidth - 1);
            const std::uint8_t* pucTopLeft = &kAbove[(uiRow0 + uiX0) * kBgraBytes];
            const std::uint8_t* pucTopRight = &kAbove[(uiRow0 + uiX1) * kBgraBytes];
            const std::uint8_t* pucBottomLeft = &kAbove[(uiRow1 + uiX0) * kBgraBytes];
            const std::uint8_t* pucBottomRight = &kAbove[(uiRow1 + uiX1) * kBgraBytes];
            std::uint8_t* pucOut = &kLevel[(static_cast<std::size_t>(y) * uiWidth + x) * kBgraBytes];
            for (std::size_t c = 0; c < kBgraBytes; ++c) {
                // Each channel is averaged on its own, alpha included, and colour is not weighted
                // by alpha. Values 10, 11, 11, 11 sum to 43, and (43 + 2) / 4 gives 11. The
                // largest sum, 1020, still yields 255, so the narrowing loses nothing.
                const unsigned uiSum = pucTopLeft[c] + pucTopRight[c] + pucBottomLeft[c] + pucBottomRight[c];
                pucOut[c] = static_cast<std::uint8_t>((uiSum + 2) / 4);
            }
        }
    }
    return kLevel;
}

// R8G8B8 pixels as X8R8G8B8, the fourth byte 255.
std::vector<std::uint8_t> WithFourthByte(const std::vector<std::uint8_t>& kLevel) {
    // The pixel count comes from the byte count alone, so the same code serves any level or slice
    // count, but it relies on rows packed without padding.
    const std::size_t uiPixels = kLevel.size() / 3;
    std::vector<std::uint8_t> kOut(uiPixels * kBgraBytes);
    for (std::size_t p = 0; p < uiPixels; ++p) {
        // The three colour bytes keep their order, as both formats store blue, green, red; only
        // the filler byte is new.
        std::memcpy(&kOut[p * kBgraBytes], &kLevel[p * 3], 3);
        kOut[p * kBgraBytes + 3] = 255;
    }
    return kOut;
}

// The block kind a DXT format decodes as; false for the other formats.
bool DxtKindOf(std::uint32_t uiFormat, platform::DxtKind& reKind) {
    switch (uiFormat) {
        case kFormatDxt1: reKind = platform::DxtKind::kDxt1; return true;
        // DXT2 differs from DXT3, and DXT4 from DXT5, only in having colours already multiplied by
        // alpha, so the block layout is shared. Decoding does not undo that multiplication.
        case kFormatDxt2:
        case kFormatDxt3: reKind = platform::DxtKind::kDxt3; return true;
        case kFormatDxt4:
        case kFormatDxt5: reKind = platform::DxtKind::kDxt5; return true;
        default: return false;
    }
}

// One level of DXT blocks, slice by slice, as A8R8G8B8 texels.
std::vector<std::uint8_t> DecodeDxtLevel(platform::DxtKind eKind, const std::vector<std::uint8_t>& kBlocks,
                                         std::uint32_t uiWidth, std::uint32_t uiHeight, std::uint32_t uiDepth) {
    // Slices of a volume level follow one another, each a full set of blocks. A 5 x 5 DXT1 slice
    // takes 2 x 2 blocks of 8 bytes, 32 in all, and decodes to 100 bytes; kBlocks must hold
    // uiDepth such slices.
    const std::uint64_t ulSliceBytes = platform::ImageDxtBlocks::LevelBytes(eKind, uiWidth, uiHeight);
    const std::size_t uiSliceTexels = static_cast<std::size_t>(uiWidth) * uiHeight;
    std::vector<std::uint8_t> kOut(uiSliceTexels * uiDepth * kBgraBytes);
    const std::size_t uiPitch = static_cast<std::size_t>(uiWidth) * kBgraBytes;
    for (std::uint32_t z = 0; z < uiDepth; ++z) {
        std::uint8_t* pucSlice = &kOut[z * uiSliceTexels * kBgraBytes];
        platform::ImageDxtBlocks::DecodeLevel(eKind, platform::DxtEndpoints::kReplicated, &kBlocks[z * ulSliceBytes],
                                              pucSlice, uiWidth, uiHeight, uiPitch);
        // The decoder writes red first.
        for (std::uint8_t* pucTexel = pucSlice; pucTexel != pucSlice + uiSliceTexels * kBgraBytes;
             pucTexel += kBgraBytes) {
            std::swap(pucTexel[0], pucTexel[2]);
        }
    }
    return kOut;
}

}  // namespace

// Returns false so that a reader can refuse in one statement. It clears nothing: m_kInfo and
// levels already filled stay, so callers must go by the returned value.
bool GfxImageFile::Fail(const std::string& kWhy) {
    m_kFailure = kWhy;
    return false;
}

// Fills m_kInfo only; the levels stay empty and m_uiFormat unknown. A DDS file must still hold the
// bytes of its levels to pass, while TGA and BMP pixels are not decoded, so damage there shows
// only in Read.
bool GfxImageFile::ReadInfo(const void* pvData, std::uint64_t ulSize) { return ReadFile(pvData, ulSize, false); }

bool GfxImageFile::Read(const void* pvData, std::uint64_t ulSize) { return ReadFile(pvData, ulSize, true); }

bool GfxImageFile::ReadFile(const void* pvData, std::uint64_t ulSize, bool bPixels) {
    // Everything from an earlier file is dropped first, so one object can read several files and a
    // refusal does not leave old levels behind.
    m_kInfo = {};
    m_kFailure.clear();
    m_uiFormat = kFormatUnknown;
    m_uiLevels = m_uiFaces = 0;
    m_kLevels.clear();
    if (!pvData || ulSize == 0) return Fail("the image file is empty");
    const auto* pucData = static_cast<const std::uint8_t*>(pvData);
    // Starting from 0 and copying at most the bytes present lets files of one to three bytes
    // through; the size tests below keep them from matching a longer signature.
    std::uint32_t uiMagic = 0;
    std::memcpy(&uiMagic, pucData, std::min<std::uint64_t>(ulSize, 4));
    if (ulSize >= 4 && uiMagic == DdsHeader::MAGIC) return ReadDds(pvData, ulSize, bPixels);
    // The low half holds the file's first two bytes on a little-endian machine.
    if (ulSize >= 2 && (uiMagic & 0xFFFF) == platform::BmpHeader::MAGIC) return ReadBmp(pvData, ulSize, bPixels);
    // TGA has no signature at its start, so it is tried last and takes whatever the other two did
    // not claim. That is why ReadTga's first refusal speaks of all three formats.
    return ReadTga(pvData, ulSize, bPixels);
}

bool GfxImageFile::ReadDds(const void* pvData, std::uint64_t ulSize, bool bPixels) {
    platform::ImageInput kInput(pvData, ulSize);
    DdsHeader kHeader;
    if (!kHeader.Read(kInput)) {
        return Fail(ulSize < kDdsMagicBytes + DdsHeader::HEADER_SIZE ? "the DDS file is cut short inside its header"
                                                         : "the DDS header is damaged (size, flags or caps)");
    }
    DdsShape kShape;
    // Must come before FaceBytes, which needs the format entry and the limited sizes this sets.
    if (const std::string kWhy = ReadDdsShape(kHeader, kShape); !kWhy.empty()) return Fail(kWhy);
    // Level bytes are copied as they are, with no swapping, so a reversed file is refused even
    // though its header could be read.
    if (kInput.IsBigEndian()) return Fail("the DDS file is written byte-reversed");
    const std::uint64_t ulFaceBytes = kShape.FaceBytes();
    // Done before any level is allocated, so the memory taken below is bounded by the bytes the
    // file really has.
    if (!kInput.Holds(kShape.m_uiFaces, ulFaceBytes)) {
        return Fail("the DDS file is cut short: its levels need " + Number(ulFaceBytes * kShape.m_uiFaces) + " bytes, " +
                    Number(kInput.GetBytesLeft()) + " follow the header");
    }
    m_kInfo.m_uiWidth = kShape.m_uiWidth;
    m_kInfo.m_uiHeight = kShape.m_uiHeight;
    m_kInfo.m_uiDepth = kShape.m_uiDepth;
    m_kInfo.m_uiMipLevels = kShape.m_uiLevels;
    m_kInfo.m_uiFormat = kShape.m_uiFormat;
    m_kInfo.m_uiResourceType = kShape.ResourceType();
    m_kInfo.m_uiImageFileFormat = kImageFileDds;
    if (!bPixels) return true;

    m_uiFormat = kShape.m_uiFormat;
    m_uiLevels = kShape.m_uiLevels;
    m_uiFaces = kShape.m_uiFaces;
    // The order is that of the file: all levels of face 0, then all of face 1. Level i of face f
    // is therefore m_kLevels[f * m_uiLevels + i]; with 3 levels, level 1 of face 2 is entry 7.
    for (std::uint32_t f = 0; f < m_uiFaces; ++f) {
        for (std::uint32_t i = 0; i < m_uiLevels; ++i) {
            std::vector<std::uint8_t>& kLevel = m_kLevels.emplace_back(kShape.LevelBytes(i));
            if (!kInput.Read(kLevel.data(), kLevel.size())) return Fail("the DDS file is cut short");
        }
    }
    return true;
}

bool GfxImageFile::ReadTga(const void* pvData, std::uint64_t ulSize, bool bPixels) {
    platform::ImageInput kInput(pvData, ulSize);
    platform::ImageTgaDecoder kDecoder;
    // ReadHeader, ReadColourMap and DecodeRows all advance the same input, so they must run in
    // this order.
    if (!kDecoder.ReadHeader(kInput)) {
        return Fail("the file is no BMP, TGA or DDS file, or a TGA file of an image type that is not read or of no pixels");
    }
    const platform::TgaHeader& kHeader = kDecoder.Header();
    // TGA sides are 16-bit and can reach 65535, so the limit has to be tested before the pixel
    // buffer is sized.
    if (kHeader.m_usWidth > kLongestSide || kHeader.m_usHeight > kLongestSide) {
        return Fail("the TGA image is " + Number(kHeader.m_usWidth) + " x " + Number(kHeader.m_usHeight) +
                    ", larger than any texture");
    }
    if (!kDecoder.ReadColourMap(kInput)) {
        return Fail("the TGA file's colour map or pixel depth is not read, or the file is cut short before its pixels");
    }
    // Depth, level count and resource type are not set for TGA; they keep the values the reset in
    // ReadFile gave them, even after the mip chain is built.
    m_kInfo.m_uiWidth = kHeader.m_usWidth;
    m_kInfo.m_uiHeight = kHeader.m_usHeight;
    m_kInfo.m_uiImageFileFormat = kImageFileTga;
    m_kInfo.m_uiFormat = TgaStoredFormat(kDecoder);
    if (!bPixels) return true;

    std::vector<std::uint8_t> kPixels(kDecoder.ImageBytes());
    if (!kDecoder.DecodeRows(kInput, kPixels.data(), kPixels.size())) {
        return Fail("the TGA file's pixels are cut short or name colours outside its map");
    }
    const ImageLayout eLayout = kDecoder.Layout();
    // Alpha comes either from the pixels or from the colour map's entries. Without it the format
    // is X8R8G8B8.
    const bool bAlpha = eLayout == ImageLayout::kRgba || (kDecoder.IsColourMapped() && kDecoder.MapHasAlpha());
    TakeTopLevel(bAlpha ? kFormatA8R8G8B8 : kFormatX8R8G8B8,
                 ToBgra(eLayout, kPixels, kDecoder.ColourMap(),
                        static_cast<std::uint64_t>(kHeader.m_usWidth) * kHeader.m_usHeight));
    return true;
}

bool GfxImageFile::ReadBmp(const void* pvData, std::uint64_t ulSize, bool bPixels) {
    platform::ImageInput kInput(pvData, ulSize);
    platform::ImageBmpDecoder kDecoder;
    // The same order as in ReadTga holds: header, colour table, then rows, all from one input.
    if (!kDecoder.ReadHeader(kInput)) {
        return Fail("the BMP header is cut short, compressed, empty or of a bit count that is not read");
    }
    const platform::BmpHeader& kHeader = kDecoder.Header();
    if (kHeader.m_uiWidth > kLongestSide || kHeader.m_uiHeight > kLongestSide) {
        return Fail("the BMP image is " + Number(kHeader.m_uiWidth) + " x " + Number(kHeader.m_uiHeight) +
                    ", larger than any texture");
    }
    if (!kDecoder.ReadColourTable(kInput)) {
        return Fail("the BMP file's colour table or pixel offset is damaged, or the file is cut short before its rows");
    }
    m_kInfo.m_uiWidth = kHeader.m_uiWidth;
    m_kInfo.m_uiHeight = kHeader.m_uiHeight;
    m_kInfo.m_uiImageFileFormat = kImageFileBmp;
    const ImageLayout eLayout = kDecoder.Layout();
    m_kInfo.m_uiFormat = BmpStoredFormat(eLayout);
    if (!bPixels) return true;

    std::vector<std::uint8_t> kPixels(kDecoder.ImageBytes());
    if (!kDecoder.DecodeRows(kInput, kPixels.data(), kPixels.size())) return Fail("the BMP file's rows are cut short");
    // ToBgra copies the fourth byte of a 32-bit BMP, but the X8 format marks it as unused.
    TakeTopLevel(kFormatX8R8G8B8, ToBgra(eLayout, kPixels, kDecoder.ColourTable(),
                                         static_cast<std::uint64_t>(kHeader.m_uiWidth) * kHeader.m_uiHeight));
    return true;
}

// The caller must have put the width and height into m_kInfo already, since AddMipChain takes the
// sizes from there. The buffer is passed by value and moved, which spares a copy of the top level.
void GfxImageFile::TakeTopLevel(std::uint32_t uiFormat, std::vector<std::uint8_t> kBgra) {
    m_uiFormat = uiFormat;
    m_uiFaces = 1;
    m_uiLevels = 1;
    m_kLevels.push_back(std::move(kBgra));
    AddMipChain();
}

void GfxImageFile::AddMipChain() {
    // A 4 x 2 image has three levels: 4 x 2, 2 x 1 and 1 x 1.
    const std::uint32_t uiLevels = DdsHeader::FullChain(m_kInfo.m_uiWidth, m_kInfo.m_uiHeight);
    for (std::uint32_t i = 1; i < uiLevels; ++i) {
        // Each level is made from the one just before it, not from the top. HalveLevel returns a
        // finished new buffer before push_back runs, so the reference from back() is no longer in
        // use if the list moves.
        m_kLevels.push_back(HalveLevel(m_kLevels.back(), DdsHeader::LevelSide(m_kInfo.m_uiWidth, i - 1),
                                       DdsHeader::LevelSide(m_kInfo.m_uiHeight, i - 1),
                                       DdsHeader::LevelSide(m_kInfo.m_uiWidth, i),
                                       DdsHeader::LevelSide(m_kInfo.m_uiHeight, i)));
    }
    m_uiLevels = std::max(1u, uiLevels);
}

// Needs a successful Read first: after ReadInfo alone m_uiFormat is unknown and there are no
// levels. Only the levels and m_uiFormat change; m_kInfo goes on naming the format of the file.
bool GfxImageFile::ConvertToStandIn() {
    if (m_uiFormat == kFormatR8G8B8) {
        for (std::vector<std::uint8_t>& kLevel : m_kLevels) kLevel = WithFourthByte(kLevel);
        m_uiFormat = kFormatX8R8G8B8;
        return true;
    }
    platform::DxtKind eKind = platform::DxtKind::kDxt1;
    // Nothing has been changed at this point, so a refusal leaves the levels usable in their own
    // format. TGA and BMP results end here too, being 32-bit already.
    if (!DxtKindOf(m_uiFormat, eKind)) {
        return Fail("the device holds no " + std::string(FindFormatInfo(m_uiFormat)->m_pcName) +
                    " texture and the format has no stand-in");
    }
    for (std::uint32_t f = 0; f < m_uiFaces; ++f) {
        for (std::uint32_t i = 0; i < m_uiLevels; ++i) {
            std::vector<std::uint8_t>& kLevel = m_kLevels[f * m_uiLevels + i];
            // The old blocks are read to the end before the new texels replace them. Depth shrinks
            // with the level like the other sides, so a volume 4 slices deep has 2 at level 1; for
            // flat images it stays 1.
            kLevel = DecodeDxtLevel(eKind, kLevel, DdsHeader::LevelSide(m_kInfo.m_uiWidth, i),
                                    DdsHeader::LevelSide(m_kInfo.m_uiHeight, i),
                                    DdsHeader::LevelSide(m_kInfo.m_uiDepth, i));
        }
    }
    // Set once all levels are decoded. A second call would be refused, as A8R8G8B8 has no
    // conversion here.
    m_uiFormat = kFormatA8R8G8B8;
    return true;
}

}  // namespace gfx

/*
 * Expands block-compressed images to four bytes per texel. Decode maps the source format to a
 * block kind, checks that the result fits, allocates it, and then decodes each level of each face.
 * The single-block functions go to the same platform decoder with the same endpoint mode, so both
 * routes widen colours alike.
 */
#include "engine/core/image/NiDxtDecoder.h"

#include "engine/core/pixels/NiPixelData.h"

#include "platform/image/ImageDxtBlocks.h"

#include <cstddef>

using platform::DxtEndpoints;
using platform::DxtKind;
using platform::ImageDxtBlocks;

namespace {

// Bytes of one R8G8B8A8 texel.
constexpr std::size_t kTexelBytes = 4;

// The block kind of a block-compressed format; false for any other format.
bool BlockKindOf(const NiTexelFormat& kFormat, DxtKind& reKind) {
    // On false the output kind is left untouched, so callers must test the result before using it.
    switch (kFormat.m_iFormat) {
        case NiTexelFormat::FORMAT_DXT1: reKind = DxtKind::kDxt1; return true;
        case NiTexelFormat::FORMAT_DXT3: reKind = DxtKind::kDxt3; return true;
        case NiTexelFormat::FORMAT_DXT5: reKind = DxtKind::kDxt5; return true;
        default: return false;
    }
}

// Whether every level of the two images has the same size.
bool SameLevelSizes(const NiPixelData& kA, const NiPixelData& kB, std::uint32_t uiLevels) {
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        // Decode takes its loop sizes from the new image but reads the source's blocks, so a level
        // of another size would make it read the wrong number of blocks. For a 16 x 8 top level
        // the next must be 8 x 4.
        if (kA.GetWidth(i) != kB.GetWidth(i) || kA.GetHeight(i) != kB.GetHeight(i)) return false;
    }
    return true;
}

}  // namespace

void NiDxtDecoder::DecodeDxt1Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    ImageDxtBlocks::DecodeBlock(DxtKind::kDxt1, DxtEndpoints::kShifted, pucBlock, pucTexels);
}

void NiDxtDecoder::DecodeDxt3Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    ImageDxtBlocks::DecodeBlock(DxtKind::kDxt3, DxtEndpoints::kShifted, pucBlock, pucTexels);
}

void NiDxtDecoder::DecodeDxt5Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    ImageDxtBlocks::DecodeBlock(DxtKind::kDxt5, DxtEndpoints::kShifted, pucBlock, pucTexels);
}

NiPointer<NiPixelData> NiDxtDecoder::Decode(const NiPixelData& kSource) const {
    DxtKind eKind = DxtKind::kDxt1;
    if (!BlockKindOf(kSource.GetPixelFormat(), eKind)) return nullptr;
    const std::uint32_t uiLevels = kSource.GetNumMipmapLevels();
    const std::uint32_t uiFaces = kSource.GetNumFaces();
    // Zero levels are ruled out first, as the size check asks for level 0. The fit is tested for
    // the decoded format, since the output takes more room than the source: a 4 x 4 DXT1 block
    // grows from 8 bytes to 64.
    if (uiLevels == 0 || !NiPixelData::SizeFits(kSource.GetWidth(0), kSource.GetHeight(0), NiTexelFormat::R8G8B8A8,
                                                uiLevels, uiFaces)) {
        return nullptr;
    }
    NiPointer<NiPixelData> spImage =
        new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0), NiTexelFormat::R8G8B8A8, uiLevels, uiFaces);
    // The new image's levels halve as a mipmap chain does; the source's must match them.
    if (!SameLevelSizes(*spImage, kSource, uiLevels)) return nullptr;
    for (std::uint32_t f = 0; f < uiFaces; ++f) {
        for (std::uint32_t i = 0; i < uiLevels; ++i) {
            const std::uint32_t uiWidth = spImage->GetWidth(i);
            // Distance between output rows, which are tightly packed: a level 16 texels wide has
            // rows of 64 bytes. Widening to size_t first keeps the product from wrapping at 32
            // bits.
            const std::size_t uiRowBytes = static_cast<std::size_t>(uiWidth) * kTexelBytes;
            ImageDxtBlocks::DecodeLevel(eKind, DxtEndpoints::kShifted, kSource.GetPixels(i, f),
                                        spImage->GetPixels(i, f), uiWidth, spImage->GetHeight(i), uiRowBytes);
        }
    }
    return spImage;
}

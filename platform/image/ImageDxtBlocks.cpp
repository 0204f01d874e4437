/*
 * Decodes DXT-compressed blocks into four-byte texels, either a single block or a whole level. The
 * public calls turn the run-time kind and endpoint mode into template arguments, so the choice is
 * made before the loops start. Each block decoder runs the shared colour step first, which fills
 * all 16 texels including alpha; the DXT3 and DXT5 decoders then overwrite the alpha bytes. No
 * state is kept between calls, and the caller supplies buffers large enough for the blocks and
 * rows.
 */
#include "platform/image/ImageDxtBlocks.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A DXT1 block is its colour half alone; DXT3 and DXT5 blocks put an alpha half of the
// same size before it.
constexpr std::uint32_t kColourBlockBytes = 8;
constexpr std::uint32_t kAlphaBlockBytes = 16;
constexpr std::uint32_t kColourHalfOffset = kAlphaBlockBytes - kColourBlockBytes;

// Blocks cover 4 x 4 texels; decoded texels are red, green, blue and alpha bytes.
constexpr std::uint32_t kBlockSide = 4;
constexpr std::uint32_t kTexelBytes = 4;
constexpr std::uint32_t kBlockRowBytes = kBlockSide * kTexelBytes;

std::uint16_t U16(const std::uint8_t* pucBytes) { return static_cast<std::uint16_t>(pucBytes[0] | pucBytes[1] << 8); }

// Each byte is widened before its shift, since a top byte of 128 or more shifted left by 24 would
// not fit a signed int.
std::uint32_t U32(const std::uint8_t* pucBytes) {
    return static_cast<std::uint32_t>(pucBytes[0]) | static_cast<std::uint32_t>(pucBytes[1]) << 8 |
           static_cast<std::uint32_t>(pucBytes[2]) << 16 | static_cast<std::uint32_t>(pucBytes[3]) << 24;
}

// Splits a 5:6:5 colour, red in the top five bits. Full red, 31, becomes 248 when shifted and 248
// | 7 = 255 when replicated; full green, 63, becomes 252 or 252 | 3 = 255.
template <DxtEndpoints Endpoints>
void Expand(std::uint16_t usColour, std::uint8_t* pucOut) {
    const std::uint32_t uiRed = usColour >> 11;
    const std::uint32_t uiGreen = (usColour >> 5) & 0x3F;
    const std::uint32_t uiBlue = usColour & 0x1F;
    if constexpr (Endpoints == DxtEndpoints::kShifted) {
        pucOut[0] = static_cast<std::uint8_t>(uiRed << 3);
        pucOut[1] = static_cast<std::uint8_t>(uiGreen << 2);
        pucOut[2] = static_cast<std::uint8_t>(uiBlue << 3);
    } else {
        pucOut[0] = static_cast<std::uint8_t>(uiRed << 3 | uiRed >> 2);
        pucOut[1] = static_cast<std::uint8_t>(uiGreen << 2 | uiGreen >> 4);
        pucOut[2] = static_cast<std::uint8_t>(uiBlue << 3 | uiBlue >> 2);
    }
    pucOut[3] = 255;
}

// The colour half of every block: two 5:6:5 endpoints and sixteen 2-bit indices. Only
// DXT1 blocks whose first endpoint is not above the second use the three-colour mode
// with a transparent fourth entry.
template <DxtEndpoints Endpoints>
void DecodeColours(const std::uint8_t* pucBlock, bool bAllowThreeColour, std::uint8_t* pucTexels) {
    const std::uint16_t usC0 = U16(pucBlock);
    const std::uint16_t usC1 = U16(pucBlock + 2);
    std::uint8_t aaucColour[4][4];
    Expand<Endpoints>(usC0, aaucColour[0]);
    Expand<Endpoints>(usC1, aaucColour[1]);
    // The raw 16-bit endpoints are compared, not the widened bytes, because their order is how a
    // DXT1 block signals its mode. Equal endpoints select three colours; DXT3 and DXT5 pass false
    // and get four whatever the order.
    if (!bAllowThreeColour || usC0 > usC1) {
        for (int c = 0; c < 3; ++c) {
            // Entries 2 and 3 lie a third and two thirds of the way to the second endpoint: 255
            // and 0 give 510 / 3 = 170 and 255 / 3 = 85.
            aaucColour[2][c] = static_cast<std::uint8_t>((2 * aaucColour[0][c] + aaucColour[1][c]) / 3);
            aaucColour[3][c] = static_cast<std::uint8_t>((aaucColour[0][c] + 2 * aaucColour[1][c]) / 3);
        }
        aaucColour[2][3] = aaucColour[3][3] = 255;
    } else {
        for (int c = 0; c < 3; ++c) {
            aaucColour[2][c] = aaucColour[3][c] = static_cast<std::uint8_t>((aaucColour[0][c] + aaucColour[1][c]) / 2);
        }
        aaucColour[2][3] = 255;
        aaucColour[3][3] = 0;
        // Drivers make the transparent entry black; the engine keeps the middle colour.
        if constexpr (Endpoints == DxtEndpoints::kReplicated) aaucColour[3][0] = aaucColour[3][1] = aaucColour[3][2] = 0;
    }
    // Texel 0 owns the lowest two bits. A first index byte of 0xE4, binary 11100100, gives the top
    // row entries 0, 1, 2 and 3 from left to right.
    const std::uint32_t uiIndices = U32(pucBlock + 4);
    for (std::uint32_t i = 0; i < ImageDxtBlocks::BLOCK_TEXELS; ++i) {
        std::memcpy(pucTexels + i * kTexelBytes, aaucColour[(uiIndices >> (2 * i)) & 3], kTexelBytes);
    }
}

template <DxtEndpoints Endpoints>
void DecodeDxt1(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    DecodeColours<Endpoints>(pucBlock, true, pucTexels);
}

template <DxtEndpoints Endpoints>
void DecodeDxt3(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    // Colours go first because they write an alpha of 255 into each texel, which the loop then
    // replaces.
    DecodeColours<Endpoints>(pucBlock + kColourHalfOffset, false, pucTexels);
    for (std::uint32_t i = 0; i < ImageDxtBlocks::BLOCK_TEXELS; ++i) {
        // Even texels use the low nibble of their byte, odd ones the high nibble. Multiplying by
        // 17 repeats the nibble, so 8 becomes 136 and 15 becomes 255.
        const std::uint8_t ucNibble = (pucBlock[i / 2] >> ((i & 1) * 4)) & 0x0F;
        pucTexels[i * 4 + 3] = static_cast<std::uint8_t>(ucNibble * 17);
    }
}

template <DxtEndpoints Endpoints>
void DecodeDxt5(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    DecodeColours<Endpoints>(pucBlock + kColourHalfOffset, false, pucTexels);
    const std::uint32_t uiA0 = pucBlock[0];
    const std::uint32_t uiA1 = pucBlock[1];
    std::uint8_t aucAlpha[8] = {static_cast<std::uint8_t>(uiA0), static_cast<std::uint8_t>(uiA1)};
    if (uiA0 > uiA1) {
        // Entries 2 to 7 step from the first alpha towards the second in sevenths: 255 and 0 give
        // 1530 / 7 = 218 for entry 2 and 255 / 7 = 36 for entry 7.
        for (std::uint32_t k = 6; k >= 1; --k) aucAlpha[8 - k] = static_cast<std::uint8_t>((k * uiA0 + (7 - k) * uiA1) / 7);
    } else {
        // Equal alphas also come here. Entries 2 to 5 step in fifths, so 0 and 255 give 51, 102,
        // 153 and 204; the last two entries are fixed at 0 and 255.
        for (std::uint32_t k = 4; k >= 1; --k) aucAlpha[6 - k] = static_cast<std::uint8_t>((k * uiA0 + (5 - k) * uiA1) / 5);
        aucAlpha[6] = 0;
        aucAlpha[7] = 255;
    }
    std::uint64_t ulIndices = 0;
    // Joins bytes 2 to 7 into one 48-bit number, least significant byte first, because a 3-bit
    // index may straddle two bytes: texel 2 uses bits 6 to 8.
    for (int i = 5; i >= 0; --i) ulIndices = ulIndices << 8 | pucBlock[2 + i];
    for (std::uint32_t i = 0; i < ImageDxtBlocks::BLOCK_TEXELS; ++i) pucTexels[i * 4 + 3] = aucAlpha[(ulIndices >> (3 * i)) & 7];
}

using BlockFunction = void (*)(const std::uint8_t*, std::uint8_t*);

template <DxtEndpoints Endpoints>
BlockFunction BlockFunctionOf(DxtKind eKind) {
    switch (eKind) {
        case DxtKind::kDxt1: return &DecodeDxt1<Endpoints>;
        case DxtKind::kDxt3: return &DecodeDxt3<Endpoints>;
        case DxtKind::kDxt5: break;
    }
    return &DecodeDxt5<Endpoints>;
}

// One level, the block scheme a template argument so that it inlines.
template <BlockFunction Block, std::uint32_t BlockBytes>
void DecodeLevelWith(const std::uint8_t* pucBlock, std::uint8_t* pucOut, std::uint32_t uiWidth, std::uint32_t uiHeight,
                     std::size_t uiPitch) {
    // Each block is decoded here in full, so that edge blocks can be cropped while copying out.
    std::uint8_t aucTexels[ImageDxtBlocks::BLOCK_TEXELS * kTexelBytes];
    for (std::uint32_t y = 0; y < uiHeight; y += kBlockSide) {
        const std::uint32_t uiRows = std::min(kBlockSide, uiHeight - y);
        // The block pointer advances in the loop header so that the continue below steps it too. A
        // cropped block still takes BlockBytes of input.
        for (std::uint32_t x = 0; x < uiWidth; x += kBlockSide, pucBlock += BlockBytes) {
            Block(pucBlock, aucTexels);
            const std::size_t uiRowBytes = std::min(kBlockSide, uiWidth - x) * kTexelBytes;
            std::uint8_t* pucTarget = pucOut + y * uiPitch + static_cast<std::size_t>(x) * kTexelBytes;
            if (uiRows == kBlockSide && uiRowBytes == kBlockRowBytes) {
                // A whole block: four fixed-size copies the compiler turns into moves.
                std::memcpy(pucTarget, aucTexels, kBlockRowBytes);
                std::memcpy(pucTarget + uiPitch, aucTexels + kBlockRowBytes, kBlockRowBytes);
                std::memcpy(pucTarget + 2 * uiPitch, aucTexels + 2 * kBlockRowBytes, kBlockRowBytes);
                std::memcpy(pucTarget + 3 * uiPitch, aucTexels + 3 * kBlockRowBytes, kBlockRowBytes);
                continue;
            }
            for (std::uint32_t r = 0; r < uiRows; ++r) {
                std::memcpy(pucTarget + r * uiPitch, aucTexels + r * kBlockRowBytes, uiRowBytes);
            }
        }
    }
}

// Pairs each kind with its decoder and block size. The sizes must agree with BlockBytes, which
// LevelBytes counts with, or the block pointer would drift from the data.
template <DxtEndpoints Endpoints>
void DecodeLevelOf(DxtKind eKind, const std::uint8_t* pucBlocks, std::uint8_t* pucOut, std::uint32_t uiWidth,
                   std::uint32_t uiHeight, std::size_t uiPitch) {
    switch (eKind) {
        case DxtKind::kDxt1:
            DecodeLevelWith<&DecodeDxt1<Endpoints>, kColourBlockBytes>(pucBlocks, pucOut, uiWidth, uiHeight, uiPitch);
            return;
        case DxtKind::kDxt3:
            DecodeLevelWith<&DecodeDxt3<Endpoints>, kAlphaBlockBytes>(pucBlocks, pucOut, uiWidth, uiHeight, uiPitch);
            return;
        case DxtKind::kDxt5:
            DecodeLevelWith<&DecodeDxt5<Endpoints>, kAlphaBlockBytes>(pucBlocks, pucOut, uiWidth, uiHeight, uiPitch);
            return;
    }
}

}  // namespace

std::uint64_t ImageDxtBlocks::LevelBytes(DxtKind eKind, std::uint32_t uiWidth, std::uint32_t uiHeight) {
    // Rounds up to whole blocks in 64 bits, so that adding 3 to a width near the 32-bit limit does
    // not wrap. A 5 x 3 level has 2 x 1 blocks, 16 bytes for DXT1; a zero side gives 0.
    const std::uint64_t ulAcross = (static_cast<std::uint64_t>(uiWidth) + kBlockSide - 1) / kBlockSide;
    const std::uint64_t ulDown = (static_cast<std::uint64_t>(uiHeight) + kBlockSide - 1) / kBlockSide;
    return ulAcross * ulDown * BlockBytes(eKind);
}

void ImageDxtBlocks::DecodeBlock(DxtKind eKind, DxtEndpoints eEndpoints, const std::uint8_t* pucBlock,
                                 std::uint8_t* pucTexels) {
    const BlockFunction pfnBlock = eEndpoints == DxtEndpoints::kShifted ? BlockFunctionOf<DxtEndpoints::kShifted>(eKind)
                                                                       : BlockFunctionOf<DxtEndpoints::kReplicated>(eKind);
    pfnBlock(pucBlock, pucTexels);
}

void ImageDxtBlocks::DecodeLevel(DxtKind eKind, DxtEndpoints eEndpoints, const std::uint8_t* pucBlocks,
                                 std::uint8_t* pucOut, std::uint32_t uiWidth, std::uint32_t uiHeight,
                                 std::size_t uiPitch) {
    if (eEndpoints == DxtEndpoints::kShifted) {
        DecodeLevelOf<DxtEndpoints::kShifted>(eKind, pucBlocks, pucOut, uiWidth, uiHeight, uiPitch);
    } else {
        DecodeLevelOf<DxtEndpoints::kReplicated>(eKind, pucBlocks, pucOut, uiWidth, uiHeight, uiPitch);
    }
}

}  // namespace platform

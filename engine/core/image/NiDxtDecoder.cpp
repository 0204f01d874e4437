#include "engine/core/image/NiDxtDecoder.h"

#include "engine/core/pixels/NiPixelData.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t U16(const std::uint8_t* pucBytes) { return static_cast<std::uint16_t>(pucBytes[0] | pucBytes[1] << 8); }

std::uint32_t U32(const std::uint8_t* pucBytes) {
    return static_cast<std::uint32_t>(pucBytes[0]) | static_cast<std::uint32_t>(pucBytes[1]) << 8 |
           static_cast<std::uint32_t>(pucBytes[2]) << 16 | static_cast<std::uint32_t>(pucBytes[3]) << 24;
}

// The colour half of every block: two 5:6:5 endpoints and sixteen 2-bit indices. Only
// DXT1 blocks whose first endpoint is not above the second use the three-colour mode
// with a transparent fourth entry.
void DecodeColours(const std::uint8_t* pucBlock, bool bAllowThreeColour, std::uint8_t* pucTexels) {
    const std::uint16_t usC0 = U16(pucBlock);
    const std::uint16_t usC1 = U16(pucBlock + 2);
    std::uint8_t aaucColour[4][4];
    const auto Expand = [](std::uint16_t usColour, std::uint8_t* pucOut) {
        pucOut[0] = static_cast<std::uint8_t>((usColour >> 11) << 3);
        pucOut[1] = static_cast<std::uint8_t>(((usColour >> 5) & 0x3F) << 2);
        pucOut[2] = static_cast<std::uint8_t>((usColour & 0x1F) << 3);
        pucOut[3] = 255;
    };
    Expand(usC0, aaucColour[0]);
    Expand(usC1, aaucColour[1]);
    if (!bAllowThreeColour || usC0 > usC1) {
        for (int c = 0; c < 3; ++c) {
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
    }
    const std::uint32_t uiIndices = U32(pucBlock + 4);
    for (std::uint32_t i = 0; i < NiDxtDecoder::BLOCK_TEXELS; ++i) {
        std::memcpy(pucTexels + i * 4, aaucColour[(uiIndices >> (2 * i)) & 3], 4);
    }
}

using BlockFunction = void (*)(const std::uint8_t*, std::uint8_t*);

}  // namespace

void NiDxtDecoder::DecodeDxt1Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    DecodeColours(pucBlock, true, pucTexels);
}

void NiDxtDecoder::DecodeDxt3Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    DecodeColours(pucBlock + 8, false, pucTexels);
    for (std::uint32_t i = 0; i < BLOCK_TEXELS; ++i) {
        const std::uint8_t ucNibble = (pucBlock[i / 2] >> ((i & 1) * 4)) & 0x0F;
        pucTexels[i * 4 + 3] = static_cast<std::uint8_t>(ucNibble * 17);
    }
}

void NiDxtDecoder::DecodeDxt5Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels) {
    DecodeColours(pucBlock + 8, false, pucTexels);
    const std::uint32_t uiA0 = pucBlock[0];
    const std::uint32_t uiA1 = pucBlock[1];
    std::uint8_t aucAlpha[8] = {static_cast<std::uint8_t>(uiA0), static_cast<std::uint8_t>(uiA1)};
    if (uiA0 > uiA1) {
        for (std::uint32_t k = 6; k >= 1; --k) aucAlpha[8 - k] = static_cast<std::uint8_t>((k * uiA0 + (7 - k) * uiA1) / 7);
    } else {
        for (std::uint32_t k = 4; k >= 1; --k) aucAlpha[6 - k] = static_cast<std::uint8_t>((k * uiA0 + (5 - k) * uiA1) / 5);
        aucAlpha[6] = 0;
        aucAlpha[7] = 255;
    }
    std::uint64_t ulIndices = 0;
    for (int i = 5; i >= 0; --i) ulIndices = ulIndices << 8 | pucBlock[2 + i];
    for (std::uint32_t i = 0; i < BLOCK_TEXELS; ++i) pucTexels[i * 4 + 3] = aucAlpha[(ulIndices >> (3 * i)) & 7];
}

namespace {

// One level of one face, the block scheme a template argument so that it inlines.
template <BlockFunction Block, std::uint32_t BlockBytes>
void DecodeLevel(const std::uint8_t* pucBlock, std::uint8_t* pucOut, std::uint32_t uiWidth, std::uint32_t uiHeight) {
    const std::size_t uiRowBytes = static_cast<std::size_t>(uiWidth) * 4;
    std::uint8_t aucTexels[NiDxtDecoder::BLOCK_TEXELS * 4];
    for (std::uint32_t y = 0; y < uiHeight; y += 4) {
        const std::uint32_t uiRows = std::min(4u, uiHeight - y);
        for (std::uint32_t x = 0; x < uiWidth; x += 4, pucBlock += BlockBytes) {
            Block(pucBlock, aucTexels);
            // Blocks at the right and bottom edges are copied only as far as the level
            // reaches.
            const std::size_t uiColumns = std::min(4u, uiWidth - x) * 4u;
            std::uint8_t* pucTarget = pucOut + y * uiRowBytes + static_cast<std::size_t>(x) * 4;
            if (uiRows == 4 && uiColumns == 16) {
                std::memcpy(pucTarget, aucTexels, 16);
                std::memcpy(pucTarget + uiRowBytes, aucTexels + 16, 16);
                std::memcpy(pucTarget + 2 * uiRowBytes, aucTexels + 32, 16);
                std::memcpy(pucTarget + 3 * uiRowBytes, aucTexels + 48, 16);
                continue;
            }
            for (std::uint32_t r = 0; r < uiRows; ++r) {
                std::memcpy(pucTarget + r * uiRowBytes, aucTexels + r * 16, uiColumns);
            }
        }
    }
}

}  // namespace

NiPointer<NiPixelData> NiDxtDecoder::Decode(const NiPixelData& kSource) const {
    using LevelFunction = void (*)(const std::uint8_t*, std::uint8_t*, std::uint32_t, std::uint32_t);
    LevelFunction pfnLevel = nullptr;
    switch (kSource.GetPixelFormat().m_iFormat) {
        case NiTexelFormat::FORMAT_DXT1: pfnLevel = &DecodeLevel<&DecodeDxt1Block, 8>; break;
        case NiTexelFormat::FORMAT_DXT3: pfnLevel = &DecodeLevel<&DecodeDxt3Block, 16>; break;
        case NiTexelFormat::FORMAT_DXT5: pfnLevel = &DecodeLevel<&DecodeDxt5Block, 16>; break;
        default: return nullptr;
    }
    const std::uint32_t uiLevels = kSource.GetNumMipmapLevels();
    const std::uint32_t uiFaces = kSource.GetNumFaces();
    if (uiLevels == 0 || !NiPixelData::SizeFits(kSource.GetWidth(0), kSource.GetHeight(0), NiTexelFormat::R8G8B8A8,
                                                uiLevels, uiFaces)) {
        return nullptr;
    }
    NiPointer<NiPixelData> spImage =
        new NiPixelData(kSource.GetWidth(0), kSource.GetHeight(0), NiTexelFormat::R8G8B8A8, uiLevels, uiFaces);
    for (std::uint32_t i = 0; i < uiLevels; ++i) {
        if (spImage->GetWidth(i) != kSource.GetWidth(i) || spImage->GetHeight(i) != kSource.GetHeight(i)) {
            return nullptr;
        }
    }
    for (std::uint32_t f = 0; f < uiFaces; ++f) {
        for (std::uint32_t i = 0; i < uiLevels; ++i) {
            pfnLevel(kSource.GetPixels(i, f), spImage->GetPixels(i, f), spImage->GetWidth(i), spImage->GetHeight(i));
        }
    }
    return spImage;
}

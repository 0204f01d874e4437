#pragma once
// Turns DXT1, DXT3 and DXT5 images into R8G8B8A8 ones, block by block, with the block
// decoding of platform::ImageDxtBlocks. Endpoint colours widen by shifting alone (5 bits
// << 3, 6 bits << 2) and interpolated colours and alphas round down, so the texels come
// out exactly as the engine has always decoded them.

#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiPixelData;

class NiDxtDecoder {
public:
    static constexpr std::uint32_t BLOCK_TEXELS = 16;

    // An R8G8B8A8 image with the source's levels and faces; null for a source that is
    // not block-compressed or whose levels do not halve as a mipmap chain does.
    NiPointer<NiPixelData> Decode(const NiPixelData& kSource) const;

    // One 4 x 4 block into 16 texels of red, green, blue and alpha bytes, row by row.
    static void DecodeDxt1Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels);
    static void DecodeDxt3Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels);
    static void DecodeDxt5Block(const std::uint8_t* pucBlock, std::uint8_t* pucTexels);
};

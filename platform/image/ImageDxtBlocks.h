#pragma once
// DXT1, DXT3 and DXT5 blocks decoded into red, green, blue and alpha bytes.
//
// Two ways of widening the 5- and 6-bit endpoint colours to 8 bits exist side by side:
// shifting alone (5 bits << 3, 6 bits << 2), which is how the engine has always decoded
// its images, and repeating the top bits into the low ones (31 -> 255), which is what
// graphics drivers do and what a texture drawn from the blocks shows (there the transparent
// entry of a three-colour DXT1 block is also black). Interpolated colours and alphas round
// down in both.

#include <cstddef>
#include <cstdint>

namespace platform {

enum class DxtKind : std::uint8_t { kDxt1, kDxt3, kDxt5 };
enum class DxtEndpoints : std::uint8_t { kShifted, kReplicated };

class ImageDxtBlocks {
public:
    static constexpr std::uint32_t BLOCK_TEXELS = 16;

    // 8 bytes for DXT1 blocks, 16 for the others.
    static std::uint32_t BlockBytes(DxtKind eKind) { return eKind == DxtKind::kDxt1 ? 8u : 16u; }
    // Bytes of a width x height level: whole blocks, a partial one at each edge.
    static std::uint64_t LevelBytes(DxtKind eKind, std::uint32_t uiWidth, std::uint32_t uiHeight);

    // One 4 x 4 block into 16 texels of red, green, blue and alpha bytes, row by row.
    static void DecodeBlock(DxtKind eKind, DxtEndpoints eEndpoints, const std::uint8_t* pucBlock,
                            std::uint8_t* pucTexels);

    // A whole level of LevelBytes bytes into width x height texels, rows `uiPitch` bytes
    // apart. Blocks at the right and bottom edges give only the texels the level has.
    static void DecodeLevel(DxtKind eKind, DxtEndpoints eEndpoints, const std::uint8_t* pucBlocks,
                            std::uint8_t* pucOut, std::uint32_t uiWidth, std::uint32_t uiHeight, std::size_t uiPitch);
};

}  // namespace platform

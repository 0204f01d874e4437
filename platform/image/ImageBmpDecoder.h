#pragma once
// Windows bitmap files: uncompressed 4, 8, 24 and 32-bit images (32-bit ones also as bit
// fields in the blue-first layout the rows are decoded in), bottom-up or top-down,
// decoded into 8-bit indices with a 256-entry colour table (4 and 8 bits), red, green,
// blue bytes (24 bits) or red, green, blue and the fourth byte (32 bits). Rows come out
// top first.
//
// Use: ReadHeader, then ReadColourTable (which also checks that the file can hold every
// row), then DecodeRows into a buffer of the layout's size.

#include "platform/image/ImageInput.h"
#include "platform/image/ImageLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct BmpHeader {
    static constexpr std::uint16_t MAGIC = 0x4D42;   // "BM"
    static constexpr std::uint32_t FILE_HEADER_SIZE = 14;
    static constexpr std::uint32_t INFO_HEADER_SIZE = 40;

    std::uint32_t m_uiDataOffset = 0;
    std::uint32_t m_uiInfoSize = 0;
    std::uint32_t m_uiWidth = 0;
    std::uint32_t m_uiHeight = 0;
    bool m_bTopDown = false;
    std::uint16_t m_usBitCount = 0;
    std::uint32_t m_uiColoursUsed = 0;
    // 32-bit rows laid out by colour masks.
    bool m_bBitFields = false;
};

class ImageBmpDecoder {
public:
    static constexpr std::uint32_t PALETTE_ENTRIES = 256;

    // False for a file that is no bitmap, a compressed or empty one, or a bit count other
    // than 4, 8, 24 and 32.
    bool ReadHeader(ImageInput& kInput);
    const BmpHeader& Header() const { return m_kHeader; }
    ImageLayout Layout() const;

    // Reads the colour table and moves to the pixel data; false for an offset inside the
    // headers or the table, or a file that cannot hold every row.
    bool ReadColourTable(ImageInput& kInput);
    // 256 opaque entries of an indexed image (those the file does not give are black);
    // empty otherwise.
    const std::vector<ImageRgba>& ColourTable() const { return m_kTable; }

    // Bytes of the decoded image in Layout().
    std::uint64_t ImageBytes() const;
    bool DecodeRows(ImageInput& kInput, std::uint8_t* pucImage, std::size_t uiImageBytes);

private:
    BmpHeader m_kHeader;
    std::vector<ImageRgba> m_kTable;
};

}  // namespace platform

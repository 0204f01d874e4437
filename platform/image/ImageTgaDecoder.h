#pragma once
// Truevision TGA files: colour-mapped, true-colour and grey images, verbatim or run-length
// encoded (image types 1, 2, 3, 9, 10 and 11), decoded into one of four layouts:
//   - colour-mapped images into 8-bit indices, or packed 4-bit indices (high nibble first,
//     packed across the whole image) when the map has exactly 16 entries, with the map as
//     red, green, blue, alpha entries;
//   - 32-bit images into red, green, blue, alpha bytes; all others into red, green, blue.
// Rows come out top first whatever the file's order.
//
// Use: ReadHeader, then ReadColourMap (which also checks that the file can hold every row),
// then DecodeRows into a buffer of the layout's size.

#include "platform/image/ImageInput.h"
#include "platform/image/ImageLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The 18-byte file header.
struct TgaHeader {
    std::uint8_t m_ucIdLength = 0;
    std::uint8_t m_ucColourMapType = 0;
    std::uint8_t m_ucImageType = 0;
    std::uint16_t m_usColourMapFirst = 0;
    std::uint16_t m_usColourMapLength = 0;
    std::uint8_t m_ucColourMapEntrySize = 0;
    std::uint16_t m_usXOrigin = 0;
    std::uint16_t m_usYOrigin = 0;
    std::uint16_t m_usWidth = 0;
    std::uint16_t m_usHeight = 0;
    std::uint8_t m_ucPixelDepth = 0;
    std::uint8_t m_ucDescriptor = 0;
};

class ImageTgaDecoder {
public:
    // False for image types the decoder refuses and for an empty image.
    bool ReadHeader(ImageInput& kInput);
    const TgaHeader& Header() const { return m_kHeader; }
    bool IsColourMapped() const;
    ImageLayout Layout() const;
    // Whether the colour map's entries carry alpha (32-bit entries).
    bool MapHasAlpha() const { return m_kHeader.m_ucColourMapEntrySize == 32; }

    // Skips the image id and reads the colour map; false when the map or the pixel depth is
    // refused or the file cannot hold the rows.
    bool ReadColourMap(ImageInput& kInput);
    // The map of a colour-mapped image (empty otherwise).
    const std::vector<ImageRgba>& ColourMap() const { return m_kMap; }

    // Bytes of the decoded image in Layout().
    std::uint64_t ImageBytes() const;
    // Decodes every row into `pucImage`, `uiImageBytes` long; a 4-bit image writes only the
    // indices that fit. False for data that ends early or an index outside the map.
    bool DecodeRows(ImageInput& kInput, std::uint8_t* pucImage, std::size_t uiImageBytes);

private:
    enum class RowKind : std::uint8_t { Pal8, Pal4FromBytes, Pal4FromNibbles, Grey, Rgb555, Bgr, Bgra };

    // The steps of ReadColourMap: the map's entries, then how rows decode (false for a
    // depth the layout cannot hold).
    bool ReadMap(ImageInput& kInput);
    bool ChooseRowKind();
    // The image row that the file's row `uiFileRow` fills.
    std::uint32_t ImageRow(std::uint32_t uiFileRow) const;
    // Verbatim true-colour rows, read straight into the image.
    bool ReadTrueColourRows(ImageInput& kInput, std::uint8_t* pucImage);
    // The map entry a pixel value names, counted from the map's first entry; false when it
    // names none.
    bool MapIndex(std::uint32_t uiValue, std::uint32_t& ruiIndex) const;
    // One decoded file row into image row `uiRow`; false for an index outside the map.
    bool StoreRow(const std::uint8_t* pucIn, std::uint32_t uiRow, std::uint8_t* pucImage,
                  std::size_t uiImageBytes) const;

    TgaHeader m_kHeader;
    std::vector<ImageRgba> m_kMap;
    RowKind m_eKind = RowKind::Bgr;
    std::uint32_t m_uiUnitBytes = 0;
    std::uint32_t m_uiUnitsPerRow = 0;
};

}  // namespace platform

/*
 * Decodes TGA images, plain or run-length encoded, into indices or red, green, blue and optional
 * alpha bytes. ReadHeader comes first, then ReadColourMap, which also chooses the row kind and
 * unit size, and DecodeRows last, since each step uses the fields the one before it filled. Layout
 * and ImageBytes depend on the header alone, so the output can be sized before any pixel is read.
 * Plain 24- and 32-bit rows are read straight into the image; other rows pass through a row buffer
 * and StoreRow.
 */
#include "platform/image/ImageTgaDecoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Image types; a run-length encoded image has its plain type plus kRunLength.
constexpr std::uint8_t kTypeColourMapped = 1;
constexpr std::uint8_t kTypeTrueColour = 2;
constexpr std::uint8_t kTypeGrey = 3;
constexpr std::uint8_t kRunLength = 8;

// Descriptor bit: rows run top first rather than bottom first.
constexpr std::uint8_t kTopDown = 0x20;
// First entry plus length of a colour map must stay below this.
constexpr std::uint32_t kColourMapLimit = 0x3FFF;
// A run-length packet's header byte: the high bit marks a run of one repeated unit, the
// low seven bits hold the unit count less one.
constexpr std::uint8_t kRunPacket = 0x80;
constexpr std::uint8_t kPacketCountMask = 0x7F;
constexpr std::uint32_t kMaxPacketUnits = 128;

// Types 9, 10 and 11 are the run-length ones. Type 8 alone is no image type and ReadHeader rejects
// it.
bool IsRunLength(std::uint8_t ucType) { return ucType > kRunLength; }

// The pixel data of a run-length encoded image, decoded a row at a time. A packet may
// run on from one row into the next.
class RunLengthRows {
public:
    // Takes over the packed bytes. A unit may be at most 4 bytes, the size of the buffer that
    // holds a repeated one.
    RunLengthRows(std::vector<std::uint8_t>&& kData, std::uint32_t uiUnitBytes)
        : m_kData(std::move(kData)), m_uiUnitBytes(uiUnitBytes) {}

    // False when the data ends before the row is full.
    bool NextRow(std::uint8_t* pucOut, std::uint32_t uiUnits) {
        const std::size_t uiSize = m_kData.size();
        while (uiUnits > 0) {
            // A header is read only when the previous packet is used up. 0x83 starts a run of 4
            // units and 0x03 announces 4 separate ones, so the count is at least 1 and the loop
            // always advances.
            if (m_uiCount == 0) {
                if (m_uiPos >= uiSize) return false;
                const std::uint8_t ucPacket = m_kData[m_uiPos++];
                m_bRun = (ucPacket & kRunPacket) != 0;
                m_uiCount = (ucPacket & kPacketCountMask) + 1u;
                if (m_bRun) {
                    // The position never passes the size, so this unsigned subtraction cannot
                    // wrap.
                    if (uiSize - m_uiPos < m_uiUnitBytes) return false;
                    std::memcpy(m_aucRun, &m_kData[m_uiPos], m_uiUnitBytes);
                    m_uiPos += m_uiUnitBytes;
                }
            }
            // Takes what both the row and the packet allow. With rows of 6 units, a packet of 10
            // gives 6 now and keeps 4 for the next call, so rows must be requested in file order.
            const std::uint32_t uiTake = std::min(uiUnits, m_uiCount);
            const std::size_t uiBytes = static_cast<std::size_t>(uiTake) * m_uiUnitBytes;
            if (m_bRun) {
                for (std::uint32_t i = 0; i < uiTake; ++i, pucOut += m_uiUnitBytes) {
                    std::memcpy(pucOut, m_aucRun, m_uiUnitBytes);
                }
            } else {
                // Only the part needed for this row is checked; the rest of the packet is checked
                // when a later row takes it.
                if (uiSize - m_uiPos < uiBytes) return false;
                std::memcpy(pucOut, &m_kData[m_uiPos], uiBytes);
                m_uiPos += uiBytes;
                pucOut += uiBytes;
            }
            uiUnits -= uiTake;
            m_uiCount -= uiTake;
        }
        return true;
    }

private:
    std::vector<std::uint8_t> m_kData;
    std::size_t m_uiPos = 0;
    std::uint32_t m_uiUnitBytes;
    // Units left in the current packet. Together with the run flag and the saved unit, this
    // carries a packet across rows.
    std::uint32_t m_uiCount = 0;
    bool m_bRun = false;
    std::uint8_t m_aucRun[4] = {};
};

// Red sits in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; the top bit is ignored and alpha
// is 255. 0x7C00 gives red 248, as the low three bits stay zero.
ImageRgba Rgb555(std::uint16_t usValue) {
    return {static_cast<std::uint8_t>((usValue >> 10 & 0x1F) << 3), static_cast<std::uint8_t>((usValue >> 5 & 0x1F) << 3),
            static_cast<std::uint8_t>((usValue & 0x1F) << 3), 255};
}

// One colour-map entry of `uiBytes` bytes: grey, 5-5-5, BGR or BGRA.
ImageRgba MapEntry(const std::uint8_t* pucEntry, std::uint32_t uiBytes) {
    switch (uiBytes) {
        case 1: return {pucEntry[0], pucEntry[0], pucEntry[0], 255};
        case 2: return Rgb555(static_cast<std::uint16_t>(pucEntry[0] | pucEntry[1] << 8));
        case 3: return {pucEntry[2], pucEntry[1], pucEntry[0], 255};
        default: return {pucEntry[2], pucEntry[1], pucEntry[0], pucEntry[3]};
    }
}

// Blue, green, red (and alpha) into red, green, blue (and alpha) in place. Whole 32-bit
// pixels exchange their bytes with shifts, which the compiler turns into vector code.
void SwapRedAndBlue(std::uint8_t* pucRow, std::uint32_t uiWidth, std::uint32_t uiStride) {
    if (uiStride == 4) {
        for (std::uint32_t x = 0; x < uiWidth; ++x, pucRow += 4) {
            std::uint32_t uiPixel;
            std::memcpy(&uiPixel, pucRow, 4);
            // On a little-endian host the first mask keeps green and alpha while the outer two
            // terms exchange blue and red: 0x80112233 becomes 0x80332211. The memcpy calls allow
            // rows at any alignment.
            uiPixel = (uiPixel & 0xFF00FF00u) | (uiPixel & 0xFFu) << 16 | (uiPixel >> 16 & 0xFFu);
            std::memcpy(pucRow, &uiPixel, 4);
        }
        return;
    }
    for (std::uint32_t x = 0; x < uiWidth; ++x, pucRow += uiStride) std::swap(pucRow[0], pucRow[2]);
}

}  // namespace

bool ImageTgaDecoder::IsColourMapped() const {
    return m_kHeader.m_ucImageType == kTypeColourMapped || m_kHeader.m_ucImageType == kRunLength + kTypeColourMapped;
}

// A map of exactly 16 entries selects packed 4-bit indices, whatever the pixel depth in the file.
// Without a map, only 32-bit pixels keep alpha; grey and 5-5-5 pixels widen to three bytes.
ImageLayout ImageTgaDecoder::Layout() const {
    if (IsColourMapped()) return m_kHeader.m_usColourMapLength == 16 ? ImageLayout::kIndex4 : ImageLayout::kIndex8;
    return m_kHeader.m_ucPixelDepth == 32 ? ImageLayout::kRgba : ImageLayout::kRgb;
}

std::uint64_t ImageTgaDecoder::ImageBytes() const {
    // Widened before multiplying, since the largest image at 4 bytes a pixel exceeds 32 bits.
    const std::uint64_t ulPixels = static_cast<std::uint64_t>(m_kHeader.m_usWidth) * m_kHeader.m_usHeight;
    switch (Layout()) {
        case ImageLayout::kIndex8: return ulPixels;
        // Rounds up for an odd pixel count: 5 x 3 is 15 pixels in 8 bytes.
        case ImageLayout::kIndex4: return (ulPixels + 1) / 2;
        case ImageLayout::kRgb: return ulPixels * 3;
        case ImageLayout::kRgba: break;
    }
    return ulPixels * 4;
}

bool ImageTgaDecoder::ReadHeader(ImageInput& kInput) {
    TgaHeader& h = m_kHeader;
    // The fields are read in file order, 18 bytes in all, and the chain stops at the first short
    // read. The 16-bit ones follow the input's byte order, which has to be least significant byte
    // first for this format.
    if (!kInput.ReadU8(h.m_ucIdLength) || !kInput.ReadU8(h.m_ucColourMapType) || !kInput.ReadU8(h.m_ucImageType) ||
        !kInput.ReadU16(h.m_usColourMapFirst) || !kInput.ReadU16(h.m_usColourMapLength) ||
        !kInput.ReadU8(h.m_ucColourMapEntrySize) || !kInput.ReadU16(h.m_usXOrigin) ||
        !kInput.ReadU16(h.m_usYOrigin) || !kInput.ReadU16(h.m_usWidth) || !kInput.ReadU16(h.m_usHeight) ||
        !kInput.ReadU8(h.m_ucPixelDepth) || !kInput.ReadU8(h.m_ucDescriptor)) {
        return false;
    }
    switch (h.m_ucImageType) {
        case kTypeColourMapped:
        case kTypeTrueColour:
        case kTypeGrey:
        case kRunLength + kTypeColourMapped:
        case kRunLength + kTypeTrueColour:
        case kRunLength + kTypeGrey: break;
        default: return false;
    }
    // Refusing empty images here lets the row code assume at least one row and one pixel. Depth
    // and map are judged later, in ReadColourMap.
    return h.m_usWidth != 0 && h.m_usHeight != 0;
}

bool ImageTgaDecoder::ReadColourMap(ImageInput& kInput) {
    // The order matters: the identification bytes precede the map in the file, and ChooseRowKind
    // needs the map loaded to know whether it is empty.
    if (!kInput.Skip(m_kHeader.m_ucIdLength) || !ReadMap(kInput) || !ChooseRowKind()) return false;

    // The file must be able to hold every row before the image is made: verbatim rows
    // take their full size, run-length rows at least one packet per 128 units.
    const std::uint64_t ulUnits = static_cast<std::uint64_t>(m_uiUnitsPerRow) * m_kHeader.m_usHeight;
    // The smallest packet is a header byte and one unit. For 300 units of 3 bytes that means at
    // least 3 packets of 4 bytes, 12 in all, against 900 bytes for plain rows.
    return IsRunLength(m_kHeader.m_ucImageType)
               ? kInput.Holds((ulUnits + kMaxPacketUnits - 1) / kMaxPacketUnits, 1ull + m_uiUnitBytes)
               : kInput.Holds(ulUnits, m_uiUnitBytes);
}

bool ImageTgaDecoder::ReadMap(ImageInput& kInput) {
    const TgaHeader& h = m_kHeader;
    // Cleared before anything can return, so a decoder used again does not keep the earlier
    // image's entries.
    m_kMap.clear();
    if (h.m_ucColourMapType == 0) return true;
    // Added in 32 bits, as two 16-bit fields can exceed 65535. The limit also bounds the buffer
    // below to 16382 entries of 4 bytes.
    if (static_cast<std::uint32_t>(h.m_usColourMapFirst) + h.m_usColourMapLength >= kColourMapLimit) return false;
    const std::uint8_t ucEntryBits = h.m_ucColourMapEntrySize;
    if (ucEntryBits != 8 && ucEntryBits != 15 && ucEntryBits != 16 && ucEntryBits != 24 && ucEntryBits != 32) {
        return false;
    }
    // Rounds bits up to bytes, so a 15-bit entry takes 2 bytes just as a 16-bit one does.
    const std::uint32_t uiEntryBytes = (ucEntryBits + 7u) / 8u;
    std::vector<std::uint8_t> kEntries(static_cast<std::size_t>(h.m_usColourMapLength) * uiEntryBytes);
    // The map is read even when it will be dropped, because the pixels start right after it.
    if (!kInput.Read(kEntries.data(), kEntries.size())) return false;
    // A true-colour image may carry a map too; only a colour-mapped one keeps it.
    if (IsColourMapped()) {
        m_kMap.resize(h.m_usColourMapLength);
        for (std::size_t i = 0; i < m_kMap.size(); ++i) m_kMap[i] = MapEntry(&kEntries[i * uiEntryBytes], uiEntryBytes);
    }
    return true;
}

// Derives how a row is stored in the file: the kind of conversion, the bytes in a unit and the
// units in a row. A unit is what run-length packets count, normally one pixel. False means the
// combination of depth and map is not supported.
bool ImageTgaDecoder::ChooseRowKind() {
    const std::uint32_t uiWidth = m_kHeader.m_usWidth;
    const std::uint8_t ucDepth = m_kHeader.m_ucPixelDepth;
    m_uiUnitsPerRow = uiWidth;
    if (!IsColourMapped()) {
        switch (ucDepth) {
            case 8: m_eKind = RowKind::Grey; m_uiUnitBytes = 1; return true;
            case 15:
            case 16: m_eKind = RowKind::Rgb555; m_uiUnitBytes = 2; return true;
            case 24: m_eKind = RowKind::Bgr; m_uiUnitBytes = 3; return true;
            case 32: m_eKind = RowKind::Bgra; m_uiUnitBytes = 4; return true;
            default: return false;
        }
    }
    if (m_kMap.empty()) return false;
    const bool bPal4 = Layout() == ImageLayout::kIndex4;
    m_uiUnitBytes = 1;
    if (ucDepth == 8) {
        m_eKind = bPal4 ? RowKind::Pal4FromBytes : RowKind::Pal8;
        return true;
    }
    // Here a unit is a byte holding two pixels, so a row of 6 pixels has 3 units. The even width
    // makes each row start on a byte boundary of the packed image, and whole bytes can be written.
    if (ucDepth == 4 && bPal4 && uiWidth % 2 == 0) {
        m_eKind = RowKind::Pal4FromNibbles;
        m_uiUnitsPerRow = uiWidth / 2;
        return true;
    }
    return false;
}

bool ImageTgaDecoder::DecodeRows(ImageInput& kInput, std::uint8_t* pucImage, std::size_t uiImageBytes) {
    // StoreRow relies on this check for its writes. Only the kind that packs byte indices into
    // nibbles is exempt, because it compares each write with the image size itself.
    if (m_eKind != RowKind::Pal4FromBytes && uiImageBytes < ImageBytes()) return false;
    // Indices packed two to a byte keep the other nibble of each byte they write; after an
    // odd count the last byte's low nibble has no pixel and would keep what a reused
    // buffer held.
    const std::uint64_t ulPixels = static_cast<std::uint64_t>(m_kHeader.m_usWidth) * m_kHeader.m_usHeight;
    // With 15 pixels, byte 7 is zeroed; the last pixel then fills its high nibble and the low one
    // stays 0.
    if (m_eKind == RowKind::Pal4FromBytes && (ulPixels & 1) && ulPixels / 2 < uiImageBytes) pucImage[ulPixels / 2] = 0;
    const bool bRunLength = IsRunLength(m_kHeader.m_ucImageType);
    if (!bRunLength && (m_eKind == RowKind::Bgr || m_eKind == RowKind::Bgra)) {
        return ReadTrueColourRows(kInput, pucImage);
    }

    const std::size_t uiRowBytes = static_cast<std::size_t>(m_uiUnitsPerRow) * m_uiUnitBytes;
    std::vector<std::uint8_t> kRow(uiRowBytes);
    std::vector<std::uint8_t> kPacked;
    if (bRunLength) {
        // The packed length is not stored in the header, so everything left in the input is taken.
        kPacked.resize(kInput.GetBytesLeft());
        if (!kInput.Read(kPacked.data(), kPacked.size())) return false;
    }
    RunLengthRows kRuns(std::move(kPacked), m_uiUnitBytes);
    for (std::uint32_t r = 0; r < m_kHeader.m_usHeight; ++r) {
        const bool bRead = bRunLength ? kRuns.NextRow(kRow.data(), m_uiUnitsPerRow) : kInput.Read(kRow.data(), uiRowBytes);
        // A false result can leave the image partly written, since rows are stored as they are
        // decoded.
        if (!bRead || !StoreRow(kRow.data(), ImageRow(r), pucImage, uiImageBytes)) return false;
    }
    return true;
}

// Maps a row's place in the file to its place in the image, which is top row first. In a bottom-up
// file of height 4, file row 0 becomes image row 3.
std::uint32_t ImageTgaDecoder::ImageRow(std::uint32_t uiFileRow) const {
    const bool bTopDown = (m_kHeader.m_ucDescriptor & kTopDown) != 0;
    return bTopDown ? uiFileRow : m_kHeader.m_usHeight - 1u - uiFileRow;
}

// Relies on DecodeRows having compared the buffer with ImageBytes, which for these kinds equals
// the height times the row size computed here.
bool ImageTgaDecoder::ReadTrueColourRows(ImageInput& kInput, std::uint8_t* pucImage) {
    // The file's rows have the image's own size: each is read in place and reordered.
    const std::size_t uiRowBytes = static_cast<std::size_t>(m_uiUnitsPerRow) * m_uiUnitBytes;
    for (std::uint32_t r = 0; r < m_kHeader.m_usHeight; ++r) {
        std::uint8_t* pucRow = pucImage + ImageRow(r) * uiRowBytes;
        if (!kInput.Read(pucRow, uiRowBytes)) return false;
        SwapRedAndBlue(pucRow, m_kHeader.m_usWidth, m_uiUnitBytes);
    }
    return true;
}

// Turns a stored value into a position in the map. With a first entry of 10 and 16 entries, 12
// gives 2, while 9 and 26 are refused. Below the first entry the subtraction wraps, so the result
// counts only when true is returned.
bool ImageTgaDecoder::MapIndex(std::uint32_t uiValue, std::uint32_t& ruiIndex) const {
    const std::uint32_t uiFirst = m_kHeader.m_usColourMapFirst;
    ruiIndex = uiValue - uiFirst;
    return uiValue >= uiFirst && ruiIndex < m_kMap.size();
}

// Converts one row of file units into the image at the given row. False means a pixel's value lies
// outside the colour map.
bool ImageTgaDecoder::StoreRow(const std::uint8_t* pucIn, std::uint32_t uiRow, std::uint8_t* pucImage,
                               std::size_t uiImageBytes) const {
    const std::uint32_t uiWidth = m_kHeader.m_usWidth;
    std::uint32_t uiIndex = 0;
    switch (m_eKind) {
        case RowKind::Pal8: {
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiWidth;
            for (std::uint32_t x = 0; x < uiWidth; ++x) {
                if (!MapIndex(pucIn[x], uiIndex)) return false;
                pucOut[x] = static_cast<std::uint8_t>(uiIndex);
            }
            return true;
        }
        case RowKind::Pal4FromBytes: {
            // Two indices per byte, high nibble first, packed across the whole image.
            std::size_t uiPixel = static_cast<std::size_t>(uiRow) * uiWidth;
            for (std::uint32_t x = 0; x < uiWidth; ++x, ++uiPixel) {
                if (!MapIndex(pucIn[x], uiIndex)) return false;
                // Pixels beyond the buffer are dropped without failing the image, although their
                // indices were checked up to this point.
                if (uiPixel / 2 >= uiImageBytes) break;
                std::uint8_t& rucByte = pucImage[uiPixel / 2];
                // Only one nibble changes, because neighbouring rows can share a byte: at width 5,
                // row 1 starts at pixel 5, the low nibble of byte 2. The index fits four bits as
                // this kind needs a 16-entry map.
                rucByte = (uiPixel & 1) ? static_cast<std::uint8_t>((rucByte & 0xF0) | uiIndex)
                                        : static_cast<std::uint8_t>((rucByte & 0x0F) | uiIndex << 4);
            }
            return true;
        }
        case RowKind::Pal4FromNibbles: {
            // Each nibble is an index of its own, counted from the map's first entry.
            const std::uint32_t uiBytes = uiWidth / 2;
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiBytes;
            std::uint32_t uiLow = 0;
            for (std::uint32_t x = 0; x < uiBytes; ++x) {
                if (!MapIndex(pucIn[x] >> 4, uiIndex) || !MapIndex(pucIn[x] & 0x0Fu, uiLow)) return false;
                pucOut[x] = static_cast<std::uint8_t>(uiIndex << 4 | uiLow);
            }
            return true;
        }
        case RowKind::Grey: {
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiWidth * 3;
            for (std::uint32_t x = 0; x < uiWidth; ++x, pucOut += 3) pucOut[0] = pucOut[1] = pucOut[2] = pucIn[x];
            return true;
        }
        case RowKind::Rgb555: {
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiWidth * 3;
            for (std::uint32_t x = 0; x < uiWidth; ++x, pucOut += 3, pucIn += 2) {
                // The pixel bytes are least significant first; the alpha that Rgb555 adds is
                // dropped, as this layout has three bytes.
                const ImageRgba kColour = Rgb555(static_cast<std::uint16_t>(pucIn[0] | pucIn[1] << 8));
                pucOut[0] = kColour.m_ucRed;
                pucOut[1] = kColour.m_ucGreen;
                pucOut[2] = kColour.m_ucBlue;
            }
            return true;
        }
        case RowKind::Bgr:
        case RowKind::Bgra: {
            const std::size_t uiRowBytes = static_cast<std::size_t>(uiWidth) * m_uiUnitBytes;
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiRowBytes;
            // Only run-length rows arrive here, as DecodeRows sends plain ones to
            // ReadTrueColourRows.
            std::memcpy(pucOut, pucIn, uiRowBytes);
            SwapRedAndBlue(pucOut, uiWidth, m_uiUnitBytes);
            return true;
        }
    }
    return true;
}

}  // namespace platform

#include "platform/image/ImageBmpDecoder.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

namespace {

constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;

// The colour masks of bit fields follow the first 40 bytes of the information header,
// inside a larger header or after a 40-byte one. Rows are decoded blue first, so only
// that layout is read.
constexpr std::uint32_t kMaskBytes = 12;
constexpr std::uint32_t kBlueFirstMasks[3] = {0xFF0000, 0xFF00, 0xFF};

bool IsPalettised(std::uint16_t usBitCount) { return usBitCount <= 8; }

// Bytes of one stored row: padded to a multiple of 4.
std::uint64_t RowBytes(std::uint32_t uiWidth, std::uint16_t usBitCount) {
    return ((static_cast<std::uint64_t>(uiWidth) * usBitCount + 7) / 8 + 3) & ~3ull;
}

}  // namespace

ImageLayout ImageBmpDecoder::Layout() const {
    switch (m_kHeader.m_usBitCount) {
        case 24: return ImageLayout::kRgb;
        case 32: return ImageLayout::kRgba;
        default: return ImageLayout::kIndex8;
    }
}

std::uint64_t ImageBmpDecoder::ImageBytes() const {
    const std::uint64_t ulPixels = static_cast<std::uint64_t>(m_kHeader.m_uiWidth) * m_kHeader.m_uiHeight;
    return Layout() == ImageLayout::kIndex8 ? ulPixels : ulPixels * (m_kHeader.m_usBitCount / 8);
}

bool ImageBmpDecoder::ReadHeader(ImageInput& kInput) {
    BmpHeader& h = m_kHeader;
    std::uint16_t usMagic = 0, usIgnored = 0, usPlanes = 0;
    std::uint32_t uiFileSize = 0, uiCompression = 0, uiImageSize = 0, uiImportant = 0;
    std::int32_t iWidth = 0, iHeight = 0, iResolution = 0;
    if (!kInput.ReadU16(usMagic) || usMagic != BmpHeader::MAGIC) return false;
    if (!kInput.ReadU32(uiFileSize) || !kInput.ReadU16(usIgnored) || !kInput.ReadU16(usIgnored) ||
        !kInput.ReadU32(h.m_uiDataOffset) || !kInput.ReadU32(h.m_uiInfoSize) || !kInput.ReadI32(iWidth) ||
        !kInput.ReadI32(iHeight) || !kInput.ReadU16(usPlanes) || !kInput.ReadU16(h.m_usBitCount) ||
        !kInput.ReadU32(uiCompression) || !kInput.ReadU32(uiImageSize) || !kInput.ReadI32(iResolution) ||
        !kInput.ReadI32(iResolution) || !kInput.ReadU32(h.m_uiColoursUsed) || !kInput.ReadU32(uiImportant)) {
        return false;
    }
    // Smaller information headers (the old 12-byte core header among them) have another
    // layout; larger ones extend this one.
    if (h.m_uiInfoSize < BmpHeader::INFO_HEADER_SIZE) return false;
    // Bit fields are uncompressed rows whose layout ReadColourTable checks.
    h.m_bBitFields = uiCompression == kBitFields;
    if (uiCompression != kUncompressed && !(h.m_bBitFields && h.m_usBitCount == 32)) return false;
    if (iWidth <= 0 || iHeight == 0 || iHeight == std::numeric_limits<std::int32_t>::min()) return false;
    h.m_uiWidth = static_cast<std::uint32_t>(iWidth);
    h.m_bTopDown = iHeight < 0;
    h.m_uiHeight = static_cast<std::uint32_t>(iHeight < 0 ? -iHeight : iHeight);
    switch (h.m_usBitCount) {
        case 4: case 8: case 24: case 32: break;
        default: return false;
    }
    if (IsPalettised(h.m_usBitCount)) {
        if (h.m_uiColoursUsed == 0) h.m_uiColoursUsed = 1u << h.m_usBitCount;
        if (h.m_uiColoursUsed > PALETTE_ENTRIES) return false;
    }
    return true;
}

bool ImageBmpDecoder::ReadColourTable(ImageInput& kInput) {
    const BmpHeader& h = m_kHeader;
    // The colour table follows the information header, whatever its size.
    const std::uint64_t ulTable = static_cast<std::uint64_t>(h.m_uiColoursUsed) * 4;
    std::uint64_t ulRead = BmpHeader::INFO_HEADER_SIZE;
    std::uint64_t ulHeaderEnd = h.m_uiInfoSize;
    if (h.m_bBitFields) {
        for (std::uint32_t uiExpected : kBlueFirstMasks) {
            std::uint32_t uiMask = 0;
            if (!kInput.ReadU32(uiMask) || uiMask != uiExpected) return false;
        }
        ulRead += kMaskBytes;
        ulHeaderEnd = std::max(ulHeaderEnd, ulRead);
    }
    const std::uint64_t ulTableStart = BmpHeader::FILE_HEADER_SIZE + ulHeaderEnd;
    if (!kInput.Skip(ulHeaderEnd - ulRead)) return false;
    m_kTable.clear();
    if (IsPalettised(h.m_usBitCount)) {
        std::vector<std::uint8_t> kTable(ulTable);
        if (!kInput.Read(kTable.data(), ulTable)) return false;
        // Entries the file does not give are opaque black.
        m_kTable.assign(PALETTE_ENTRIES, ImageRgba{0, 0, 0, 255});
        for (std::uint32_t i = 0; i < h.m_uiColoursUsed; ++i) {
            m_kTable[i] = {kTable[i * 4 + 2], kTable[i * 4 + 1], kTable[i * 4], 255};
        }
    } else if (!kInput.Skip(ulTable)) {
        return false;
    }
    // An offset inside the headers or the colour table names no pixel data.
    if (h.m_uiDataOffset < ulTableStart + ulTable || !kInput.Skip(h.m_uiDataOffset - ulTableStart - ulTable)) {
        return false;
    }
    return kInput.Holds(h.m_uiHeight, RowBytes(h.m_uiWidth, h.m_usBitCount));
}

bool ImageBmpDecoder::DecodeRows(ImageInput& kInput, std::uint8_t* pucImage, std::size_t uiImageBytes) {
    const BmpHeader& h = m_kHeader;
    if (uiImageBytes < ImageBytes()) return false;
    const std::uint64_t ulRowBytes = RowBytes(h.m_uiWidth, h.m_usBitCount);
    const std::size_t uiOutRow =
        static_cast<std::size_t>(h.m_uiWidth) * (Layout() == ImageLayout::kIndex8 ? 1u : h.m_usBitCount / 8u);
    std::vector<std::uint8_t> kRow(ulRowBytes);
    for (std::uint32_t r = 0; r < h.m_uiHeight; ++r) {
        if (!kInput.Read(kRow.data(), ulRowBytes)) return false;
        const std::uint32_t uiRow = h.m_bTopDown ? r : h.m_uiHeight - 1 - r;
        std::uint8_t* pucOut = pucImage + uiRow * uiOutRow;
        switch (h.m_usBitCount) {
            case 4:
                // High nibble first; an odd width leaves the last low nibble unused.
                for (std::uint32_t x = 0; x < h.m_uiWidth; ++x) {
                    const std::uint8_t ucByte = kRow[x / 2];
                    pucOut[x] = (x & 1) ? (ucByte & 0x0F) : (ucByte >> 4);
                }
                break;
            case 8: std::copy_n(kRow.data(), uiOutRow, pucOut); break;
            default: {
                const std::size_t uiStride = h.m_usBitCount / 8;
                std::copy_n(kRow.data(), uiOutRow, pucOut);
                for (std::size_t x = 0; x < uiOutRow; x += uiStride) std::swap(pucOut[x], pucOut[x + 2]);
                break;
            }
        }
    }
    return true;
}

}  // namespace platform

#include "engine/core/image/NiTgaReader.h"

#include "engine/core/image/NiImageInput.h"
#include "engine/core/pixels/NiPalette.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char* const kExtensions[] = {".tga", ".targa", nullptr};

constexpr std::uint8_t kTopDown = 0x20;
// First entry plus length of a colour map must stay below this.
constexpr std::uint32_t kColourMapLimit = 0x3FFF;

bool IsColourMapped(std::uint8_t ucType) { return ucType == 1 || ucType == 9; }
bool IsRunLength(std::uint8_t ucType) { return ucType >= 9; }

// What one file row turns into.
enum class RowKind { Pal8, Pal4FromBytes, Pal4FromNibbles, Grey, Rgb555, Bgr, Bgra };

// The pixel data of a run-length encoded image, decoded a row at a time. A packet may
// run on from one row into the next.
class RunLengthRows {
public:
    RunLengthRows(std::vector<std::uint8_t>&& kData, std::uint32_t uiUnitBytes)
        : m_kData(std::move(kData)), m_uiUnitBytes(uiUnitBytes) {}

    // False when the data ends before the row is full.
    bool NextRow(std::uint8_t* pucOut, std::uint32_t uiUnits) {
        const std::size_t uiSize = m_kData.size();
        while (uiUnits > 0) {
            if (m_uiCount == 0) {
                if (m_uiPos >= uiSize) return false;
                const std::uint8_t ucPacket = m_kData[m_uiPos++];
                m_bRun = ucPacket >= 128;
                m_uiCount = m_bRun ? ucPacket - 127u : ucPacket + 1u;
                if (m_bRun) {
                    if (uiSize - m_uiPos < m_uiUnitBytes) return false;
                    std::memcpy(m_aucRun, &m_kData[m_uiPos], m_uiUnitBytes);
                    m_uiPos += m_uiUnitBytes;
                }
            }
            const std::uint32_t uiTake = std::min(uiUnits, m_uiCount);
            const std::size_t uiBytes = static_cast<std::size_t>(uiTake) * m_uiUnitBytes;
            if (m_bRun) {
                for (std::uint32_t i = 0; i < uiTake; ++i, pucOut += m_uiUnitBytes) {
                    std::memcpy(pucOut, m_aucRun, m_uiUnitBytes);
                }
            } else {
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
    std::uint32_t m_uiCount = 0;
    bool m_bRun = false;
    std::uint8_t m_aucRun[4] = {};
};

NiPalette::PaletteEntry Rgb555(std::uint16_t usValue) {
    return {static_cast<std::uint8_t>((usValue >> 10 & 0x1F) << 3), static_cast<std::uint8_t>((usValue >> 5 & 0x1F) << 3),
            static_cast<std::uint8_t>((usValue & 0x1F) << 3), 255};
}

// One colour-map entry of `uiBytes` bytes: grey, 5-5-5, BGR or BGRA.
NiPalette::PaletteEntry MapEntry(const std::uint8_t* pucEntry, std::uint32_t uiBytes) {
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
            uiPixel = (uiPixel & 0xFF00FF00u) | (uiPixel & 0xFFu) << 16 | (uiPixel >> 16 & 0xFFu);
            std::memcpy(pucRow, &uiPixel, 4);
        }
        return;
    }
    for (std::uint32_t x = 0; x < uiWidth; ++x, pucRow += uiStride) std::swap(pucRow[0], pucRow[2]);
}

// Converts one file row into image row `uiRow`; false for a colour index outside the map.
bool ConvertRow(RowKind eKind, const std::uint8_t* pucIn, std::uint8_t* pucImage, std::size_t uiImageBytes,
                std::uint32_t uiWidth, std::uint32_t uiRow, std::uint32_t uiFirst, std::uint32_t uiMapLength) {
    switch (eKind) {
        case RowKind::Pal8: {
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiWidth;
            for (std::uint32_t x = 0; x < uiWidth; ++x) {
                const std::uint32_t uiIndex = pucIn[x] - uiFirst;
                if (pucIn[x] < uiFirst || uiIndex >= uiMapLength) return false;
                pucOut[x] = static_cast<std::uint8_t>(uiIndex);
            }
            return true;
        }
        case RowKind::Pal4FromBytes: {
            // Two indices per byte, high nibble first, packed across the whole image. An
            // image of an odd pixel count has no room for its last pixel.
            std::size_t uiPixel = static_cast<std::size_t>(uiRow) * uiWidth;
            for (std::uint32_t x = 0; x < uiWidth; ++x, ++uiPixel) {
                const std::uint32_t uiIndex = pucIn[x] - uiFirst;
                if (pucIn[x] < uiFirst || uiIndex >= uiMapLength) return false;
                if (uiPixel / 2 >= uiImageBytes) break;
                std::uint8_t& rucByte = pucImage[uiPixel / 2];
                rucByte = (uiPixel & 1) ? static_cast<std::uint8_t>((rucByte & 0xF0) | uiIndex)
                                        : static_cast<std::uint8_t>((rucByte & 0x0F) | uiIndex << 4);
            }
            return true;
        }
        case RowKind::Pal4FromNibbles: {
            // The map has 16 entries, so every nibble names one of them.
            const std::uint32_t uiBytes = uiWidth / 2;
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiBytes;
            for (std::uint32_t x = 0; x < uiBytes; ++x) pucOut[x] = static_cast<std::uint8_t>(pucIn[x] - uiFirst);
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
                const NiPalette::PaletteEntry kColour = Rgb555(static_cast<std::uint16_t>(pucIn[0] | pucIn[1] << 8));
                pucOut[0] = kColour.m_ucRed;
                pucOut[1] = kColour.m_ucGreen;
                pucOut[2] = kColour.m_ucBlue;
            }
            return true;
        }
        case RowKind::Bgr:
        case RowKind::Bgra: {
            const std::uint32_t uiStride = eKind == RowKind::Bgr ? 3 : 4;
            std::uint8_t* pucOut = pucImage + static_cast<std::size_t>(uiRow) * uiWidth * uiStride;
            std::memcpy(pucOut, pucIn, static_cast<std::size_t>(uiWidth) * uiStride);
            SwapRedAndBlue(pucOut, uiWidth, uiStride);
            return true;
        }
    }
    return false;
}

}  // namespace

bool NiTgaReader::AcceptsExtension(const char* pcExtension) const {
    return ExtensionIn(pcExtension, kExtensions);
}

bool NiTgaReader::ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat) {
    Header& h = rkHeader;
    if (!kInput.ReadU8(h.m_ucIdLength) || !kInput.ReadU8(h.m_ucColourMapType) || !kInput.ReadU8(h.m_ucImageType) ||
        !kInput.ReadU16(h.m_usColourMapFirst) || !kInput.ReadU16(h.m_usColourMapLength) ||
        !kInput.ReadU8(h.m_ucColourMapEntrySize) || !kInput.ReadU16(h.m_usXOrigin) ||
        !kInput.ReadU16(h.m_usYOrigin) || !kInput.ReadU16(h.m_usWidth) || !kInput.ReadU16(h.m_usHeight) ||
        !kInput.ReadU8(h.m_ucPixelDepth) || !kInput.ReadU8(h.m_ucDescriptor)) {
        return false;
    }
    switch (h.m_ucImageType) {
        case 1: case 2: case 3: case 9: case 10: case 11: break;
        default: return false;
    }
    if (h.m_usWidth == 0 || h.m_usHeight == 0) return false;
    if (IsColourMapped(h.m_ucImageType)) {
        const bool bAlpha = h.m_ucColourMapEntrySize == 32;
        if (h.m_usColourMapLength == 16) rkFormat = bAlpha ? NiTexelFormat::Pal4Alpha : NiTexelFormat::Pal4;
        else rkFormat = bAlpha ? NiTexelFormat::Pal8Alpha : NiTexelFormat::Pal8;
    } else {
        rkFormat = h.m_ucPixelDepth == 32 ? NiTexelFormat::R8G8B8A8 : NiTexelFormat::R8G8B8;
    }
    return true;
}

bool NiTgaReader::DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                               NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) {
    return DecodeSingleImageHeader<NiTgaReader>(kFile, &Header::m_usWidth, &Header::m_usHeight, ruiWidth, ruiHeight, rkFormat,
                                           rbMipmaps, ruiFaces);
}

NiPointer<NiPixelData> NiTgaReader::DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) {
    platform::ScopedLock kGuard(m_kLock);
    NiImageInput kInput(kFile);
    Header h;
    NiTexelFormat kFormat;
    if (!ReadHeader(kInput, h, kFormat) || !kInput.Skip(h.m_ucIdLength)) return nullptr;

    const bool bMapped = IsColourMapped(h.m_ucImageType);
    const std::uint32_t uiWidth = h.m_usWidth;
    const std::uint32_t uiHeight = h.m_usHeight;

    // The colour map; only a colour-mapped image keeps it.
    std::vector<NiPalette::PaletteEntry> kMap;
    if (h.m_ucColourMapType != 0) {
        if (static_cast<std::uint32_t>(h.m_usColourMapFirst) + h.m_usColourMapLength >= kColourMapLimit) return nullptr;
        const std::uint8_t ucEntryBits = h.m_ucColourMapEntrySize;
        if (ucEntryBits != 8 && ucEntryBits != 15 && ucEntryBits != 16 && ucEntryBits != 24 && ucEntryBits != 32) {
            return nullptr;
        }
        const std::uint32_t uiEntryBytes = (ucEntryBits + 7u) / 8u;
        std::vector<std::uint8_t> kEntries(static_cast<std::size_t>(h.m_usColourMapLength) * uiEntryBytes);
        if (!kInput.Read(kEntries.data(), kEntries.size())) return nullptr;
        if (bMapped) {
            kMap.resize(h.m_usColourMapLength);
            for (std::size_t i = 0; i < kMap.size(); ++i) kMap[i] = MapEntry(&kEntries[i * uiEntryBytes], uiEntryBytes);
        }
    }

    // How the rows decode; depths the produced format cannot hold are refused.
    RowKind eKind = RowKind::Bgr;
    std::uint32_t uiUnitBytes = 0;
    std::uint32_t uiUnitsPerRow = uiWidth;
    if (bMapped) {
        if (kMap.empty()) return nullptr;
        const bool bPal4 = kFormat.m_ucBitsPerPixel == 4;
        if (h.m_ucPixelDepth == 8) {
            eKind = bPal4 ? RowKind::Pal4FromBytes : RowKind::Pal8;
        } else if (h.m_ucPixelDepth == 4 && bPal4 && uiWidth % 2 == 0) {
            eKind = RowKind::Pal4FromNibbles;
            uiUnitsPerRow = uiWidth / 2;
        } else {
            return nullptr;
        }
        uiUnitBytes = 1;
    } else {
        switch (h.m_ucPixelDepth) {
            case 8: eKind = RowKind::Grey; uiUnitBytes = 1; break;
            case 15:
            case 16: eKind = RowKind::Rgb555; uiUnitBytes = 2; break;
            case 24: eKind = RowKind::Bgr; uiUnitBytes = 3; break;
            case 32: eKind = RowKind::Bgra; uiUnitBytes = 4; break;
            default: return nullptr;
        }
    }

    // The file must be able to hold every row before the image is made: verbatim rows
    // take their full size, run-length rows at least one packet per 128 units.
    const std::uint64_t ulUnits = static_cast<std::uint64_t>(uiUnitsPerRow) * uiHeight;
    const bool bRunLength = IsRunLength(h.m_ucImageType);
    if (bRunLength ? !kInput.Holds((ulUnits + 127) / 128, 1ull + uiUnitBytes) : !kInput.Holds(ulUnits, uiUnitBytes)) {
        return nullptr;
    }

    NiPointer<NiPixelData> spImage = MakeTarget(pkReuse, uiWidth, uiHeight, kFormat);
    if (!spImage) return nullptr;
    std::uint8_t* pucImage = spImage->GetPixels();
    const bool bTopDown = (h.m_ucDescriptor & kTopDown) != 0;
    const std::size_t uiRowBytes = static_cast<std::size_t>(uiUnitsPerRow) * uiUnitBytes;

    if (!bRunLength && (eKind == RowKind::Bgr || eKind == RowKind::Bgra)) {
        // True-colour rows have the image's own size: read each in place and reorder.
        for (std::uint32_t r = 0; r < uiHeight; ++r) {
            const std::uint32_t uiRow = bTopDown ? r : uiHeight - 1 - r;
            std::uint8_t* pucRow = pucImage + uiRow * uiRowBytes;
            if (!kInput.Read(pucRow, uiRowBytes)) return nullptr;
            SwapRedAndBlue(pucRow, uiWidth, uiUnitBytes);
        }
    } else {
        std::vector<std::uint8_t> kRow(uiRowBytes);
        std::vector<std::uint8_t> kPacked;
        if (bRunLength) {
            kPacked.resize(kInput.GetBytesLeft());
            if (!kInput.Read(kPacked.data(), kPacked.size())) return nullptr;
        }
        RunLengthRows kRuns(std::move(kPacked), uiUnitBytes);
        for (std::uint32_t r = 0; r < uiHeight; ++r) {
            const bool bRead = bRunLength ? kRuns.NextRow(kRow.data(), uiUnitsPerRow) : kInput.Read(kRow.data(), uiRowBytes);
            if (!bRead) return nullptr;
            const std::uint32_t uiRow = bTopDown ? r : uiHeight - 1 - r;
            if (!ConvertRow(eKind, kRow.data(), pucImage, spImage->GetSizeInBytes(0), uiWidth, uiRow, h.m_usColourMapFirst,
                            static_cast<std::uint32_t>(kMap.size()))) {
                return nullptr;
            }
        }
    }

    if (bMapped) {
        spImage->SetPalette(new NiPalette(h.m_ucColourMapEntrySize == 32, static_cast<std::uint32_t>(kMap.size()),
                                          kMap.data()));
    }
    return spImage;
}

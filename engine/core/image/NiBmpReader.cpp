#include "engine/core/image/NiBmpReader.h"

#include "engine/core/image/NiImageInput.h"
#include "engine/core/pixels/NiPalette.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

const char* const kExtensions[] = {".bmp", nullptr};

constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kPaletteEntries = 256;

bool IsPalettised(std::uint16_t usBitCount) { return usBitCount <= 8; }

// Bytes of one stored row: padded to a multiple of 4.
std::uint64_t RowBytes(std::uint32_t uiWidth, std::uint16_t usBitCount) {
    return ((static_cast<std::uint64_t>(uiWidth) * usBitCount + 7) / 8 + 3) & ~3ull;
}

}  // namespace

bool NiBmpReader::AcceptsExtension(const char* pcExtension) const {
    return ExtensionIn(pcExtension, kExtensions);
}

bool NiBmpReader::ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat) {
    std::uint16_t usMagic = 0, usIgnored = 0, usPlanes = 0;
    std::uint32_t uiFileSize = 0, uiCompression = 0, uiImageSize = 0, uiImportant = 0;
    std::int32_t iWidth = 0, iHeight = 0, iResolution = 0;
    if (!kInput.ReadU16(usMagic) || usMagic != MAGIC) return false;
    if (!kInput.ReadU32(uiFileSize) || !kInput.ReadU16(usIgnored) || !kInput.ReadU16(usIgnored) ||
        !kInput.ReadU32(rkHeader.m_uiDataOffset) || !kInput.ReadU32(rkHeader.m_uiInfoSize) ||
        !kInput.ReadI32(iWidth) || !kInput.ReadI32(iHeight) || !kInput.ReadU16(usPlanes) ||
        !kInput.ReadU16(rkHeader.m_usBitCount) || !kInput.ReadU32(uiCompression) || !kInput.ReadU32(uiImageSize) ||
        !kInput.ReadI32(iResolution) || !kInput.ReadI32(iResolution) || !kInput.ReadU32(rkHeader.m_uiColoursUsed) ||
        !kInput.ReadU32(uiImportant)) {
        return false;
    }
    // Smaller information headers (the old 12-byte core header among them) have another
    // layout; larger ones extend this one.
    if (rkHeader.m_uiInfoSize < INFO_HEADER_SIZE) return false;
    if (uiCompression == kRunLength8 || uiCompression == kRunLength4) return false;
    if (iWidth <= 0 || iHeight == 0 || iHeight == std::numeric_limits<std::int32_t>::min()) return false;
    rkHeader.m_uiWidth = static_cast<std::uint32_t>(iWidth);
    rkHeader.m_bTopDown = iHeight < 0;
    rkHeader.m_uiHeight = static_cast<std::uint32_t>(iHeight < 0 ? -iHeight : iHeight);
    switch (rkHeader.m_usBitCount) {
        case 4:
        case 8: rkFormat = NiTexelFormat::Pal8; break;
        case 24: rkFormat = NiTexelFormat::R8G8B8; break;
        case 32: rkFormat = NiTexelFormat::R8G8B8A8; break;
        default: return false;
    }
    if (IsPalettised(rkHeader.m_usBitCount)) {
        if (rkHeader.m_uiColoursUsed == 0) rkHeader.m_uiColoursUsed = 1u << rkHeader.m_usBitCount;
        if (rkHeader.m_uiColoursUsed > kPaletteEntries) return false;
    }
    return true;
}

bool NiBmpReader::DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                               NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) {
    return DecodeSingleImageHeader<NiBmpReader>(kFile, &Header::m_uiWidth, &Header::m_uiHeight, ruiWidth, ruiHeight, rkFormat,
                                           rbMipmaps, ruiFaces);
}

NiPointer<NiPixelData> NiBmpReader::DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) {
    platform::ScopedLock kGuard(m_kLock);
    NiImageInput kInput(kFile);
    Header h;
    NiTexelFormat kFormat;
    if (!ReadHeader(kInput, h, kFormat)) return nullptr;

    // The colour table follows the information header, whatever its size.
    const std::uint64_t ulTable = static_cast<std::uint64_t>(h.m_uiColoursUsed) * 4;
    const std::uint64_t ulTableStart = FILE_HEADER_SIZE + static_cast<std::uint64_t>(h.m_uiInfoSize);
    if (!kInput.Skip(h.m_uiInfoSize - INFO_HEADER_SIZE)) return nullptr;
    NiPointer<NiPalette> spPalette;
    if (IsPalettised(h.m_usBitCount)) {
        std::vector<std::uint8_t> kTable(ulTable);
        if (!kInput.Read(kTable.data(), ulTable)) return nullptr;
        // Entries the file does not give are opaque black.
        std::vector<NiPalette::PaletteEntry> kEntries(kPaletteEntries, NiPalette::PaletteEntry{0, 0, 0, 255});
        for (std::uint32_t i = 0; i < h.m_uiColoursUsed; ++i) {
            kEntries[i] = {kTable[i * 4 + 2], kTable[i * 4 + 1], kTable[i * 4], 255};
        }
        spPalette = new NiPalette(false, kPaletteEntries, kEntries.data());
    } else if (!kInput.Skip(ulTable)) {
        return nullptr;
    }
    // An offset inside the headers or the colour table names no pixel data.
    if (h.m_uiDataOffset < ulTableStart + ulTable || !kInput.Skip(h.m_uiDataOffset - ulTableStart - ulTable)) {
        return nullptr;
    }

    const std::uint64_t ulRowBytes = RowBytes(h.m_uiWidth, h.m_usBitCount);
    if (!kInput.Holds(h.m_uiHeight, ulRowBytes)) return nullptr;
    NiPointer<NiPixelData> spImage = MakeTarget(pkReuse, h.m_uiWidth, h.m_uiHeight, kFormat);
    if (!spImage) return nullptr;

    std::uint8_t* pucImage = spImage->GetPixels();
    const std::size_t uiOutRow = static_cast<std::size_t>(h.m_uiWidth) * spImage->GetPixelStride();
    std::vector<std::uint8_t> kRow(ulRowBytes);
    for (std::uint32_t r = 0; r < h.m_uiHeight; ++r) {
        if (!kInput.Read(kRow.data(), ulRowBytes)) return nullptr;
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
    spImage->SetPalette(spPalette);
    return spImage;
}

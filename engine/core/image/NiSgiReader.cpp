#include "engine/core/image/NiSgiReader.h"

#include "engine/core/image/NiImageInput.h"

#include <algorithm>
#include <vector>

namespace {

const char* const kExtensions[] = {".sgi", ".rgb", ".rgba", ".int", ".inta", nullptr};

constexpr std::uint8_t kVerbatim = 0;
constexpr std::uint8_t kRunLength = 1;

// The header fields read, magic number to channel count; the rest of the header is skipped.
constexpr std::uint32_t kHeaderFieldBytes = 12;

// A run-length image's table holds a 32-bit offset and a 32-bit length for every row.
constexpr std::uint32_t kTableBytesPerRow = 8;

// Decodes one run-length row of `uiWidth` values into byte `uiChannel` of each pixel.
// The row stops at a count of 0, when the width is filled or when its data end; a
// row cut short leaves the rest of its pixels as they were.
void DecodeRow(const std::uint8_t* pucData, std::size_t uiLength, std::uint32_t uiBytesPerChannel,
               std::uint8_t* pucOut, std::uint32_t uiStride, std::uint32_t uiWidth) {
    std::size_t uiPos = 0;
    std::uint32_t x = 0;
    while (x < uiWidth) {
        // With two bytes per channel every count and value is a 16-bit number whose
        // second byte holds the count and whose first byte holds the value.
        if (uiLength - uiPos < uiBytesPerChannel) return;
        const std::uint8_t ucCount = pucData[uiPos + uiBytesPerChannel - 1];
        uiPos += uiBytesPerChannel;
        const std::uint32_t uiCount = ucCount & 0x7Fu;
        if (uiCount == 0) return;
        const std::uint32_t uiTake = std::min(uiCount, uiWidth - x);
        if (ucCount & 0x80) {
            for (std::uint32_t i = 0; i < uiTake; ++i, ++x) {
                if (uiLength - uiPos < uiBytesPerChannel) return;
                pucOut[static_cast<std::size_t>(x) * uiStride] = pucData[uiPos];
                uiPos += uiBytesPerChannel;
            }
            uiPos += static_cast<std::size_t>(uiCount - uiTake) * uiBytesPerChannel;
        } else {
            if (uiLength - uiPos < uiBytesPerChannel) return;
            const std::uint8_t ucValue = pucData[uiPos];
            uiPos += uiBytesPerChannel;
            for (std::uint32_t i = 0; i < uiTake; ++i, ++x) pucOut[static_cast<std::size_t>(x) * uiStride] = ucValue;
        }
        if (uiPos > uiLength) return;
    }
}

// The image's stored rows: back to back when verbatim; when run-length encoded, the data
// after the table of each row's offset (from the start of the file) and length.
struct StoredRows {
    std::vector<std::uint8_t> m_kBytes;
    std::vector<std::uint32_t> m_kOffsets;
    std::vector<std::uint32_t> m_kLengths;
};

bool ReadVerbatimRows(NiImageInput& kInput, std::uint64_t ulBytes, StoredRows& rkRows) {
    if (!kInput.Holds(ulBytes, 1)) return false;
    rkRows.m_kBytes.resize(ulBytes);
    return kInput.Read(rkRows.m_kBytes.data(), ulBytes);
}

bool ReadRunLengthRows(NiImageInput& kInput, std::uint32_t uiRows, StoredRows& rkRows) {
    if (!kInput.Holds(uiRows, kTableBytesPerRow)) return false;
    rkRows.m_kOffsets.resize(uiRows);
    rkRows.m_kLengths.resize(uiRows);
    std::uint64_t ulTotal = 0;
    for (std::uint32_t& ruiOffset : rkRows.m_kOffsets) kInput.ReadU32(ruiOffset);
    for (std::uint32_t& ruiLength : rkRows.m_kLengths) {
        kInput.ReadU32(ruiLength);
        ulTotal += ruiLength;
    }
    if (!kInput.IsGood()) return false;
    // Rows may share their data, so the lengths can add up to more than the file holds;
    // each row is checked against what was read.
    rkRows.m_kBytes.resize(std::min(ulTotal, kInput.GetBytesLeft()));
    return kInput.Read(rkRows.m_kBytes.data(), rkRows.m_kBytes.size());
}

// Grey and grey-with-alpha images spread their first channel over red, green, blue.
void SpreadGrey(std::uint8_t* pucImage, std::size_t uiPixels, std::uint32_t uiChannels) {
    if (uiChannels == 1) {
        for (std::size_t i = 0; i < uiPixels; ++i) pucImage[i * 3 + 1] = pucImage[i * 3 + 2] = pucImage[i * 3];
    } else if (uiChannels == 2) {
        for (std::size_t i = 0; i < uiPixels; ++i) {
            std::uint8_t* pucPixel = pucImage + i * 4;
            pucPixel[3] = pucPixel[1];
            pucPixel[1] = pucPixel[2] = pucPixel[0];
        }
    }
}

}  // namespace

bool NiSgiReader::AcceptsExtension(const char* pcExtension) const {
    return ExtensionIn(pcExtension, kExtensions);
}

bool NiSgiReader::ReadHeader(NiImageInput& kInput, Header& rkHeader, NiTexelFormat& rkFormat) {
    kInput.SetBigEndian(true);
    std::uint16_t usMagic = 0;
    std::uint16_t usDimension = 0;
    if (!kInput.ReadU16(usMagic) || usMagic != MAGIC) return false;
    if (!kInput.ReadU8(rkHeader.m_ucStorage) || !kInput.ReadU8(rkHeader.m_ucBytesPerChannel) ||
        !kInput.ReadU16(usDimension) || !kInput.ReadU16(rkHeader.m_usWidth) ||
        !kInput.ReadU16(rkHeader.m_usHeight) || !kInput.ReadU16(rkHeader.m_usChannels) ||
        !kInput.Skip(HEADER_SIZE - kHeaderFieldBytes)) {
        return false;
    }
    if (rkHeader.m_ucStorage != kVerbatim && rkHeader.m_ucStorage != kRunLength) return false;
    if (rkHeader.m_ucBytesPerChannel != 1 && rkHeader.m_ucBytesPerChannel != 2) return false;
    if (rkHeader.m_usChannels == 0 || rkHeader.m_usChannels > 4) return false;
    if (rkHeader.m_usWidth == 0 || rkHeader.m_usHeight == 0) return false;
    rkFormat = rkHeader.m_usChannels % 2 == 0 ? NiTexelFormat::R8G8B8A8 : NiTexelFormat::R8G8B8;
    return true;
}

bool NiSgiReader::DecodeHeader(NiByteStream& kFile, std::uint32_t& ruiWidth, std::uint32_t& ruiHeight,
                               NiTexelFormat& rkFormat, bool& rbMipmaps, std::uint32_t& ruiFaces) {
    return DecodeSingleImageHeader<NiSgiReader>(kFile, &Header::m_usWidth, &Header::m_usHeight, ruiWidth, ruiHeight, rkFormat,
                                           rbMipmaps, ruiFaces);
}

NiPointer<NiPixelData> NiSgiReader::DecodeFile(NiByteStream& kFile, NiPixelData* pkReuse) {
    platform::ScopedLock kGuard(m_kLock);
    NiImageInput kInput(kFile);
    Header h;
    NiTexelFormat kFormat;
    if (!ReadHeader(kInput, h, kFormat)) return nullptr;

    const std::uint32_t uiWidth = h.m_usWidth;
    const std::uint32_t uiHeight = h.m_usHeight;
    const std::uint32_t uiChannels = h.m_usChannels;
    const std::uint32_t uiBpc = h.m_ucBytesPerChannel;
    const std::uint32_t uiRows = uiHeight * uiChannels;
    const bool bVerbatim = h.m_ucStorage == kVerbatim;

    StoredRows kStored;
    if (bVerbatim ? !ReadVerbatimRows(kInput, static_cast<std::uint64_t>(uiRows) * uiWidth * uiBpc, kStored)
                  : !ReadRunLengthRows(kInput, uiRows, kStored)) {
        return nullptr;
    }

    NiPointer<NiPixelData> spImage = MakeTarget(pkReuse, uiWidth, uiHeight, kFormat);
    if (!spImage) return nullptr;
    std::uint8_t* pucImage = spImage->GetPixels();
    const std::uint32_t uiStride = spImage->GetPixelStride();
    const std::uint64_t ulDataStart = HEADER_SIZE + std::uint64_t{kTableBytesPerRow} * uiRows;

    for (std::uint32_t c = 0; c < uiChannels; ++c) {
        for (std::uint32_t y = 0; y < uiHeight; ++y) {
            // Rows are stored bottom-up.
            std::uint8_t* pucOut = pucImage + (static_cast<std::size_t>(uiHeight - 1 - y) * uiWidth) * uiStride + c;
            const std::uint32_t uiRow = c * uiHeight + y;
            if (bVerbatim) {
                const std::uint8_t* pucIn = &kStored.m_kBytes[static_cast<std::size_t>(uiRow) * uiWidth * uiBpc];
                for (std::uint32_t x = 0; x < uiWidth; ++x) pucOut[static_cast<std::size_t>(x) * uiStride] = pucIn[x * uiBpc];
                continue;
            }
            const std::uint64_t ulOffset = kStored.m_kOffsets[uiRow];
            if (ulOffset < ulDataStart || ulOffset - ulDataStart > kStored.m_kBytes.size() ||
                kStored.m_kLengths[uiRow] > kStored.m_kBytes.size() - (ulOffset - ulDataStart)) {
                return nullptr;
            }
            DecodeRow(kStored.m_kBytes.data() + (ulOffset - ulDataStart), kStored.m_kLengths[uiRow], uiBpc, pucOut,
                      uiStride, uiWidth);
        }
    }
    SpreadGrey(pucImage, static_cast<std::size_t>(uiWidth) * uiHeight, uiChannels);
    return spImage;
}

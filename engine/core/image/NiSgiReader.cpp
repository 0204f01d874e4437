#include "engine/core/image/NiSgiReader.h"

#include "engine/core/image/NiImageInput.h"

#include <algorithm>
#include <vector>

namespace {

const char* const kExtensions[] = {".sgi", ".rgb", ".rgba", ".int", ".inta", nullptr};

constexpr std::uint8_t kVerbatim = 0;
constexpr std::uint8_t kRunLength = 1;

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
        !kInput.Skip(HEADER_SIZE - 12)) {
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

    std::vector<std::uint8_t> kData;
    std::vector<std::uint32_t> kOffsets;
    std::vector<std::uint32_t> kLengths;
    if (h.m_ucStorage == kVerbatim) {
        const std::uint64_t ulBytes = static_cast<std::uint64_t>(uiRows) * uiWidth * uiBpc;
        if (!kInput.Holds(ulBytes, 1)) return nullptr;
        kData.resize(ulBytes);
        if (!kInput.Read(kData.data(), ulBytes)) return nullptr;
    } else {
        if (!kInput.Holds(uiRows, 8)) return nullptr;
        kOffsets.resize(uiRows);
        kLengths.resize(uiRows);
        std::uint64_t ulTotal = 0;
        for (std::uint32_t& ruiOffset : kOffsets) kInput.ReadU32(ruiOffset);
        for (std::uint32_t& ruiLength : kLengths) {
            kInput.ReadU32(ruiLength);
            ulTotal += ruiLength;
        }
        if (!kInput.IsGood()) return nullptr;
        // Rows may share their data, so the lengths can add up to more than the file
        // holds; each row is checked against what was read.
        kData.resize(std::min(ulTotal, kInput.GetBytesLeft()));
        if (!kInput.Read(kData.data(), kData.size())) return nullptr;
    }

    NiPointer<NiPixelData> spImage = MakeTarget(pkReuse, uiWidth, uiHeight, kFormat);
    if (!spImage) return nullptr;
    std::uint8_t* pucImage = spImage->GetPixels();
    const std::uint32_t uiStride = spImage->GetPixelStride();
    const std::uint64_t ulDataStart = HEADER_SIZE + 8ull * uiRows;

    for (std::uint32_t c = 0; c < uiChannels; ++c) {
        for (std::uint32_t y = 0; y < uiHeight; ++y) {
            // Rows are stored bottom-up.
            std::uint8_t* pucOut = pucImage + (static_cast<std::size_t>(uiHeight - 1 - y) * uiWidth) * uiStride + c;
            const std::uint32_t uiRow = c * uiHeight + y;
            if (h.m_ucStorage == kVerbatim) {
                const std::uint8_t* pucIn = &kData[static_cast<std::size_t>(uiRow) * uiWidth * uiBpc];
                for (std::uint32_t x = 0; x < uiWidth; ++x) pucOut[static_cast<std::size_t>(x) * uiStride] = pucIn[x * uiBpc];
                continue;
            }
            const std::uint64_t ulOffset = kOffsets[uiRow];
            if (ulOffset < ulDataStart || ulOffset - ulDataStart > kData.size() ||
                kLengths[uiRow] > kData.size() - (ulOffset - ulDataStart)) {
                return nullptr;
            }
            DecodeRow(kData.data() + (ulOffset - ulDataStart), kLengths[uiRow], uiBpc, pucOut, uiStride, uiWidth);
        }
    }

    // Grey and grey-with-alpha images spread their first channel over red, green, blue.
    const std::size_t uiPixels = static_cast<std::size_t>(uiWidth) * uiHeight;
    if (uiChannels == 1) {
        for (std::size_t i = 0; i < uiPixels; ++i) pucImage[i * 3 + 1] = pucImage[i * 3 + 2] = pucImage[i * 3];
    } else if (uiChannels == 2) {
        for (std::size_t i = 0; i < uiPixels; ++i) {
            std::uint8_t* pucPixel = pucImage + i * 4;
            pucPixel[3] = pucPixel[1];
            pucPixel[1] = pucPixel[2] = pucPixel[0];
        }
    }
    return spImage;
}

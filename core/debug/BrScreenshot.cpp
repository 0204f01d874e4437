#include "core/debug/BrScreenshot.h"

#include "core/events/BrEventSources.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/renderer/NiRenderer.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformMessage.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constinit std::uint32_t g_uiScreenshotsTaken = 0;

constexpr std::uint32_t BYTES_PER_PIXEL = 4;
constexpr std::uint32_t MAX_SIDE = 0xFFFF;

// The TGA header's fields that are not 0, by byte offset.
constexpr std::size_t TGA_IMAGE_TYPE = 2;
constexpr std::size_t TGA_WIDTH = 12;
constexpr std::size_t TGA_HEIGHT = 14;
constexpr std::size_t TGA_BITS_PER_PIXEL = 16;
constexpr std::uint8_t TGA_UNCOMPRESSED_TRUE_COLOUR = 2;

void PutU16(std::uint8_t* pucAt, std::uint32_t uiValue) {
    pucAt[0] = static_cast<std::uint8_t>(uiValue & 0xFF);
    pucAt[1] = static_cast<std::uint8_t>(uiValue >> 8);
}

// Writes everything or reports failure; the caller removes what was written.
bool WriteTgaTo(platform::File& kFile, const NiPixelData& kPixels) {
    const std::uint32_t uiWidth = kPixels.GetWidth(0);
    const std::uint32_t uiHeight = kPixels.GetHeight(0);
    // The last byte, the image descriptor, stays 0: origin at the bottom left, rows bottom-up.
    std::uint8_t aucHeader[BrScreenshot::HEADER_SIZE] = {};
    aucHeader[TGA_IMAGE_TYPE] = TGA_UNCOMPRESSED_TRUE_COLOUR;
    PutU16(&aucHeader[TGA_WIDTH], uiWidth);
    PutU16(&aucHeader[TGA_HEIGHT], uiHeight);
    aucHeader[TGA_BITS_PER_PIXEL] = static_cast<std::uint8_t>(BYTES_PER_PIXEL * 8);
    if (kFile.Write(aucHeader, sizeof(aucHeader)) != sizeof(aucHeader)) return false;

    const std::size_t uiRowBytes = static_cast<std::size_t>(uiWidth) * BYTES_PER_PIXEL;
    const std::uint8_t* pucPixels = kPixels.GetPixels(0);
    for (std::uint32_t uiRow = uiHeight; uiRow-- > 0;) {
        if (kFile.Write(pucPixels + uiRow * uiRowBytes, uiRowBytes) != uiRowBytes) return false;
    }
    return kFile.Flush();
}

}  // namespace

void BrScreenshot::OnEvent(BrEventSource* pkSource) {
    if (!dynamic_cast<BrOverlaySource*>(pkSource)) return;
    const std::uint32_t uiNumber = ++g_uiScreenshotsTaken;
    NiRenderer* pkRenderer = NiRenderer::GetRenderer();
    if (!pkRenderer) return;
    // The whole screen target; held counted, so the image goes when this call is done with it.
    const NiPointer<NiPixelData> spPixels = pkRenderer->ReadTargetPixels(nullptr);
    if (!spPixels) return;

    char acPath[64];
    std::snprintf(acPath, sizeof(acPath), FILE_NAME_FORMAT, uiNumber);
    std::string kReason;
    if (!platform::CreateDirectory(FOLDER, &kReason)) {
        platform::DebugOutput("Screenshot: cannot create the folder \"" + std::string(FOLDER) + "\": " + kReason + "\n");
        return;
    }
    if (!WriteTga(acPath, *spPixels)) {
        platform::DebugOutput("Screenshot: cannot write \"" + std::string(acPath) + "\"\n");
    }
}

bool BrScreenshot::WriteTga(const char* pcPath, const NiPixelData& kPixels) {
    const std::uint32_t uiWidth = kPixels.GetWidth(0);
    const std::uint32_t uiHeight = kPixels.GetHeight(0);
    if (!pcPath || kPixels.GetPixelStride() != BYTES_PER_PIXEL || !kPixels.GetPixels(0) || uiWidth == 0 ||
        uiHeight == 0 || uiWidth > MAX_SIDE || uiHeight > MAX_SIDE ||
        kPixels.GetSizeInBytes(0) < static_cast<std::uint64_t>(uiWidth) * uiHeight * BYTES_PER_PIXEL) {
        return false;
    }
    std::string kOpenedPath;
    bool bWritten = false;
    {
        std::unique_ptr<platform::File> spFile = platform::File::Open(pcPath, "wb");
        if (!spFile) return false;
        kOpenedPath = spFile->Path();
        bWritten = WriteTgaTo(*spFile, kPixels);
    }
    // A cut-off image is worse than none: nothing would tell it from a whole one. Only a
    // file goes, never a device or pipe that stood at the path.
    if (!bWritten && platform::FileExists(kOpenedPath)) platform::RemoveFile(kOpenedPath);
    return bWritten;
}

std::uint32_t BrScreenshot::GetTakenCount() {
    return g_uiScreenshotsTaken;
}

void BrScreenshot::ResetTakenCount() {
    g_uiScreenshotsTaken = 0;
}

#pragma once
// Saves the rendered image as an uncompressed 32-bit TGA file each time the overlay
// source is raised while it listens: "screenshots/screenshot00001.tga" first, then on
// with a counter shared by every writer. Nothing subscribes it by default.

#include "core/events/BrListener.h"

#include <cstdint>

class NiPixelData;

class BrScreenshot : public BrListener {
public:
    static constexpr const char* FOLDER = "screenshots";
    static constexpr const char* FILE_NAME_FORMAT = "screenshots/screenshot%05u.tga";
    static constexpr std::uint32_t HEADER_SIZE = 18;

    BrScreenshot() = default;
    ~BrScreenshot() override = default;
    BrScreenshot(const BrScreenshot&) = delete;
    BrScreenshot& operator=(const BrScreenshot&) = delete;

    // On the overlay source: counts one more screenshot, reads the pixels of the
    // renderer's current target and writes them to the file of that number.
    void OnEvent(BrEventSource* pkSource) override;

    // The first level of the pixels, bottom row first, 4 bytes a pixel as they are. False,
    // with no file left behind, when the pixels are not 4 bytes each, a side is 0 or does
    // not fit the header's 16 bits, or the file cannot be opened or fully written.
    static bool WriteTga(const char* pcPath, const NiPixelData& kPixels);

    static std::uint32_t GetTakenCount();
    // Numbering starts again from 00001.
    static void ResetTakenCount();
};

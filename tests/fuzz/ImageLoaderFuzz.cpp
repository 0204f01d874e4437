// Reads the input as the graphics layer's image loader does: the image information, then
// every level of every face, turned into its stand-in format where one exists, each byte
// read so the sanitizer sees a level shorter than its size.

#include "platform/gfx/GfxImageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    gfx::GfxImageFile kInfo;
    kInfo.ReadInfo(pucData, uiSize);
    gfx::GfxImageFile kFile;
    if (!kFile.Read(pucData, uiSize)) return 0;
    for (const bool bStandIn : {false, true}) {
        if (bStandIn && !kFile.ConvertToStandIn()) break;
        volatile unsigned int uiSum = 0;
        for (std::uint32_t f = 0; f < kFile.FaceCount(); ++f) {
            for (std::uint32_t i = 0; i < kFile.LevelCount(); ++i) {
                for (const std::uint8_t ucByte : kFile.Level(f, i)) uiSum = uiSum + ucByte;
            }
        }
    }
    return 0;
}

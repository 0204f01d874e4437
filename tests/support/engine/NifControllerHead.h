#pragma once
// The fields every interpolator controller of a hand-written NIF file starts with, laid
// out as files of the file's version have them: the time controller's (no next
// controller), the direction byte of 10.0.1.1, the managed byte of 10.1.0.104 to
// 10.1.0.108 and, from 10.1.0.104 on, the interpolator link.

#include "tests/support/NifFile.h"

#include <cstdint>

namespace test_support {

struct NifControllerHead {
    // The flag word as the file stores it (files before 10.0.1.1 keep the direction bit
    // lower and so read their higher bits shifted up by one).
    std::uint16_t usFlags = 0x000C;
    float fLoKeyTime = 0.0f;
    float fHiKeyTime = 1.0f;
    std::uint32_t uiTarget = 0xFFFFFFFF;
    std::uint32_t uiInterpolator = 0xFFFFFFFF;

    NifBytes& Write(NifFile& kFile, std::uint32_t uiIndex) const {
        const std::uint32_t uiVersion = kFile.GetVersion();
        NifBytes& kBytes = kFile.Begin(uiIndex);
        kBytes.U32(0xFFFFFFFF).U16(usFlags).F32(1.0f).F32(0.0f).F32(fLoKeyTime).F32(fHiKeyTime).U32(uiTarget);
        if (uiVersion == 0x0A000101) kBytes.U8(0);
        if (uiVersion >= 0x0A010068 && uiVersion <= 0x0A01006C) kBytes.U8(0);
        if (uiVersion >= 0x0A010068) kBytes.U32(uiInterpolator);
        return kBytes;
    }
};

}  // namespace test_support

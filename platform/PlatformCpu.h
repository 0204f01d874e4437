#pragma once
// What the processor offers, from its identification instruction.

#include <string>

namespace platform {

struct CpuFeatures {
    std::string vendor;  // "GenuineIntel", "AuthenticAMD", ...; empty off x86
    bool hasCpuid = false;
    bool mmx = false;
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool avx = false;
    bool amd3dNow = false;
};

const CpuFeatures& DetectCpuFeatures();

}  // namespace platform

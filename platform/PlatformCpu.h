#pragma once
// What the processor offers, from its identification instruction.

#include <cstdint>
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
    bool avx2 = false;
    bool amd3dNow = false;
};

const CpuFeatures& DetectCpuFeatures();

// The four answer words (eax, ebx, ecx, edx) of identification leaf `leaf`; false where
// the processor has no identification instruction or does not offer that leaf.
bool QueryCpuLeaf(std::uint32_t leaf, std::uint32_t registers[4]);

// True where wide (AVX) code may run: the processor has it and the system saves its
// registers. The answer is found once; it may be asked while statics are made.
bool CanRunAvx();
// The same for the AVX2 integer and permute instructions (which need the same saved registers).
bool CanRunAvx2();
// The same for AVX-512 with its byte/word, double/quad-word and 128/256-bit forms
// (F, BW, DQ, VL).
bool CanRunAvx512();

}  // namespace platform

#include "platform/PlatformCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstring>

namespace platform {
namespace {

CpuFeatures Detect() {
    CpuFeatures features;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return features;
    features.hasCpuid = true;
    char vendor[13] = {};
    std::memcpy(vendor + 0, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    features.vendor = vendor;

    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        features.mmx = (edx & bit_MMX) != 0;
        features.sse = (edx & bit_SSE) != 0;
        features.sse2 = (edx & bit_SSE2) != 0;
        features.sse3 = (ecx & bit_SSE3) != 0;
        features.ssse3 = (ecx & bit_SSSE3) != 0;
        features.sse41 = (ecx & bit_SSE4_1) != 0;
        features.sse42 = (ecx & bit_SSE4_2) != 0;
        features.avx = (ecx & bit_AVX) != 0;
    }
    // Leaf 7 has sub-leaves: the extended features are in sub-leaf 0.
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
        features.avx2 = (ebx & bit_AVX2) != 0;
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0) {
        features.amd3dNow = (edx & bit_3DNOW) != 0;
    }
#endif
    return features;
}

}  // namespace

bool QueryCpuLeaf(std::uint32_t leaf, std::uint32_t registers[4]) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(leaf, &eax, &ebx, &ecx, &edx) == 0) return false;
    registers[0] = eax;
    registers[1] = ebx;
    registers[2] = ecx;
    registers[3] = edx;
    return true;
#else
    (void)leaf;
    (void)registers;
    return false;
#endif
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// The compiler run-time's answer, found once per question. The run-time answers no where the
// system does not save the registers the instructions use. It is started here because the
// question may come while statics are made, before its own start-up code has looked at the
// processor.
template <class Ask>
bool AnswerOnce(Ask kAsk) {
    static const bool bAnswer = [&] {
        __builtin_cpu_init();
        return kAsk();
    }();
    return bAnswer;
}

}  // namespace

bool CanRunAvx() {
    return AnswerOnce([] { return __builtin_cpu_supports("avx") != 0; });
}

bool CanRunAvx2() {
    return AnswerOnce([] { return __builtin_cpu_supports("avx2") != 0; });
}

bool CanRunAvx512() {
    // The foundation with the byte/word, double/quad-word and shorter-vector forms that every
    // AVX-512 processor but the first accelerator cards has.
    return AnswerOnce([] {
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512dq") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    });
}
#else
bool CanRunAvx() {
    return false;
}

bool CanRunAvx2() {
    return false;
}

bool CanRunAvx512() {
    return false;
}
#endif

const CpuFeatures& DetectCpuFeatures() {
    static const CpuFeatures features = Detect();
    return features;
}

}  // namespace platform

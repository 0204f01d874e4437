#pragma once
// Four floats worked on at once, one lane each, and the lane masks (all bits set or clear
// per lane) that comparisons give. Each lane rounds exactly as the same operation on one
// float would, so code that does per lane what scalar code does gets the same bits.

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

using NiFloatLanes = float __attribute__((vector_size(16)));
using NiLaneMask = std::int32_t __attribute__((vector_size(16)));

inline constexpr int NI_FLOAT_LANES = 4;

// Per lane: kIfSet where the mask is set, else kIfClear.
inline NiFloatLanes NiSelectLanes(NiLaneMask kMask, NiFloatLanes kIfSet, NiFloatLanes kIfClear) {
    return std::bit_cast<NiFloatLanes>((kMask & std::bit_cast<NiLaneMask>(kIfSet)) |
                                       (~kMask & std::bit_cast<NiLaneMask>(kIfClear)));
}

// std::min and std::max per lane, with their answers for NaNs and signed zeros: the first
// argument unless the second is less (greater).
inline NiFloatLanes NiMinLanes(NiFloatLanes kA, NiFloatLanes kB) {
#if defined(__SSE__)
    return _mm_min_ps(kB, kA);
#else
    return NiSelectLanes(kB < kA, kB, kA);
#endif
}

inline NiFloatLanes NiMaxLanes(NiFloatLanes kA, NiFloatLanes kB) {
#if defined(__SSE__)
    return _mm_max_ps(kB, kA);
#else
    return NiSelectLanes(kA < kB, kB, kA);
#endif
}

inline NiFloatLanes NiAbsLanes(NiFloatLanes kLanes) {
    return std::bit_cast<NiFloatLanes>(std::bit_cast<NiLaneMask>(kLanes) & 0x7fffffff);
}

inline NiFloatLanes NiSqrtLanes(NiFloatLanes kLanes) {
#if defined(__SSE__)
    return _mm_sqrt_ps(kLanes);
#else
    for (int i = 0; i < NI_FLOAT_LANES; ++i) kLanes[i] = std::sqrt(kLanes[i]);
    return kLanes;
#endif
}

inline bool NiAnyLane(NiLaneMask kMask) {
#if defined(__SSE__)
    return _mm_movemask_ps(std::bit_cast<__m128>(kMask)) != 0;
#else
    return (kMask[0] | kMask[1] | kMask[2] | kMask[3]) != 0;
#endif
}

// fValue in every lane, as it is (0 + fValue would turn -0 into +0).
inline NiFloatLanes NiFillLanes(float fValue) {
    return NiFloatLanes{fValue, fValue, fValue, fValue};
}

// Lane I in every lane. Where SSE2 is, one integer shuffle that writes a new register: the
// float shuffle overwrites its source, so keeping the source costs a copy per use.
template <int I>
inline NiFloatLanes NiSplatLane(NiFloatLanes kLanes) {
    static_assert(I >= 0 && I < NI_FLOAT_LANES);
#if defined(__SSE2__)
    return std::bit_cast<NiFloatLanes>(_mm_shuffle_epi32(std::bit_cast<__m128i>(kLanes), I * 0x55));
#else
    return __builtin_shufflevector(kLanes, kLanes, I, I, I, I);
#endif
}

/*
 * Produces many draws of a BrRandom at once, leaving the same values and the same final state as
 * repeated Next calls. With SSE2 and at least eight values wanted, eight consecutive states are
 * worked out from m_uiState and then moved on together. The scalar loop draws what is left over,
 * or everything when the vector path does not run.
 */
#include "core/random/BrRandom.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// The low 32 bits of each lane times the same factor.
__m128i MultiplyLanes(__m128i kLanes, __m128i kFactor) {
    // SSE2 has no 32-bit low multiply, so even and odd lanes are multiplied apart and their low
    // halves interleaved back into order.
    const __m128i kEven = _mm_mul_epu32(kLanes, kFactor);
    const __m128i kOdd = _mm_mul_epu32(_mm_srli_epi64(kLanes, 32), kFactor);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(kEven, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(kOdd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif

}  // namespace

void BrRandom::NextBatch(std::int32_t* piValues, std::uint32_t uiCount) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
    // Eight states side by side, the next eight steps, each moved on by eight steps at a
    // time: the multiplier a^8 and the increment c (a^7 + ... + a + 1).
    constexpr std::uint32_t LANES = 8;
    if (uiCount >= LANES) {
        alignas(16) std::uint32_t auiStates[LANES];
        std::uint32_t uiMultiplier = 1;
        std::uint32_t uiIncrement = 0;
        // After pass l, auiStates[l] is the state l + 1 Next calls would reach.
        for (std::uint32_t l = 0; l < LANES; ++l) {
            uiIncrement = m_uiMultiplier * uiIncrement + m_uiIncrement;
            uiMultiplier *= m_uiMultiplier;
            auiStates[l] = uiMultiplier * m_uiState + uiIncrement;
        }
        __m128i kLow = _mm_load_si128(reinterpret_cast<const __m128i*>(auiStates));
        __m128i kHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(auiStates + 4));
        const __m128i kStepMultiplier = _mm_set1_epi32(static_cast<int>(uiMultiplier));
        const __m128i kStepIncrement = _mm_set1_epi32(static_cast<int>(uiIncrement));
        const __m128i kMask = _mm_set1_epi32(0x7FFF);
        std::uint32_t uiLast = m_uiState;
        for (; i + LANES <= uiCount; i += LANES) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(piValues + i), _mm_and_si128(_mm_srli_epi32(kLow, 16), kMask));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(piValues + i + 4),
                             _mm_and_si128(_mm_srli_epi32(kHigh, 16), kMask));
            // The top lane is the state behind the last value stored, so it is taken before the
            // lanes advance. For uiCount 20 it ends at state 16, and four Next calls follow.
            uiLast = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(kHigh, _MM_SHUFFLE(3, 3, 3, 3))));
            kLow = _mm_add_epi32(MultiplyLanes(kLow, kStepMultiplier), kStepIncrement);
            kHigh = _mm_add_epi32(MultiplyLanes(kHigh, kStepMultiplier), kStepIncrement);
        }
        m_uiState = uiLast;
    }
#endif
    for (; i < uiCount; ++i) piValues[i] = Next();
}

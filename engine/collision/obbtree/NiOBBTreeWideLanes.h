#pragma once
// Lane steps the OBB tree's eight-lane (AVX) code shares: its leaf fits and its records move
// eight triangles' entries between rows and lanes.

#include "engine/core/math/NiWideLanes.h"

#if NI_EIGHT_LANES
NI_BEGIN_AVX_CODE

// Row i becomes lane i of every row: an 8 x 8 transpose.
inline void NiTransposeEight(__m256 (&akRow)[8]) {
    __m256 akPair[8];
    for (int r = 0; r < 8; r += 2) {
        akPair[r] = _mm256_unpacklo_ps(akRow[r], akRow[r + 1]);
        akPair[r + 1] = _mm256_unpackhi_ps(akRow[r], akRow[r + 1]);
    }
    __m256 akQuad[8];
    for (int r = 0; r < 8; r += 4) {
        for (int h = 0; h < 2; ++h) {
            akQuad[r + 2 * h] = _mm256_shuffle_ps(akPair[r + h], akPair[r + 2 + h], _MM_SHUFFLE(1, 0, 1, 0));
            akQuad[r + 2 * h + 1] = _mm256_shuffle_ps(akPair[r + h], akPair[r + 2 + h], _MM_SHUFFLE(3, 2, 3, 2));
        }
    }
    for (int r = 0; r < 4; ++r) {
        akRow[r] = _mm256_permute2f128_ps(akQuad[r], akQuad[r + 4], 0x20);
        akRow[r + 4] = _mm256_permute2f128_ps(akQuad[r], akQuad[r + 4], 0x31);
    }
}

NI_END_WIDE_CODE
#endif

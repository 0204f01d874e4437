#pragma once
// Whether this compiler can build the wide (AVX, AVX2 and AVX-512) forms of the lane code,
// the brackets around them, and the lane steps several of them share. Built is not run: each
// caller still takes a wide path only where platform::CanRunAvx(), CanRunAvx2() or
// CanRunAvx512() says its instructions may run.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define NI_EIGHT_LANES 1
#else
#define NI_EIGHT_LANES 0
#endif

// Brackets functions built for AVX (AVX2, or AVX-512 F, BW, DQ and VL, as
// platform::CanRunAvx512 checks) inside a file built for the base processor; GCC and clang
// spell this differently.
#if defined(__clang__)
#define NI_BEGIN_AVX_CODE _Pragma("clang attribute push(__attribute__((target(\"avx\"))), apply_to = function)")
#define NI_BEGIN_AVX2_CODE _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define NI_BEGIN_AVX512_CODE \
    _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512bw,avx512dq,avx512vl\"))), apply_to = function)")
#define NI_END_WIDE_CODE _Pragma("clang attribute pop")
#else
#define NI_BEGIN_AVX_CODE _Pragma("GCC push_options") _Pragma("GCC target(\"avx\")")
#define NI_BEGIN_AVX2_CODE _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define NI_BEGIN_AVX512_CODE \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512bw,avx512dq,avx512vl\")")
#define NI_END_WIDE_CODE _Pragma("GCC pop_options")
#endif

#if NI_EIGHT_LANES
NI_BEGIN_AVX_CODE

// Eight rows of eight floats become eight columns in place: afterwards akRow[k] holds entry k
// of every row (an 8 x 8 transpose).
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

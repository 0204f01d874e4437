#pragma once
// Whether this compiler can build the eight-lane (AVX) forms of the lane code. Built is not
// run: each caller still takes the eight-lane path only where platform::CanRunAvx() says so.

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

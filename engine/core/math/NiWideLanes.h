#pragma once
// Whether this compiler can build the eight-lane (AVX) forms of the lane code. Built is not
// run: each caller still takes the eight-lane path only where platform::CanRunAvx() says so.

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define NI_EIGHT_LANES 1
#else
#define NI_EIGHT_LANES 0
#endif

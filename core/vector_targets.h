// The target of the render's and the live bank's AVX-512 functions: 512-bit vectors where the compiler would
// otherwise prefer 256-bit ones.
#pragma once

#if defined(__clang__)
#define LT_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma"
#else
#define LT_AVX512 "avx512f,avx512vl,avx512dq,avx512bw,avx2,fma,prefer-vector-width=512"
#endif

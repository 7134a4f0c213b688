#pragma once

#include <cmath>

#include "CpuFeatures.h"

#if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define KESTRIN_LEVELS_AVX 1
#endif
#if defined (__x86_64__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace kestrin
{
#if KESTRIN_LEVELS_AVX
// Sixteen samples per round in four partial sums of four lanes each, for processors with AVX: the
// additions of one sum then wait on each other only every sixteenth sample. Returns the samples done.
__attribute__ ((target ("avx"))) inline int peakAndSumOfSquaresAvx (const double* x, int n, double& peak, double& sum) noexcept
{
    const __m256d signBit = _mm256_set1_pd (-0.0);
    __m256d m[4], s[4];
    for (int k = 0; k < 4; ++k)
        m[k] = s[k] = _mm256_setzero_pd();
    int i = 0;
    for (; i + 16 <= n; i += 16)
        for (int k = 0; k < 4; ++k)
        {
            const __m256d a = _mm256_loadu_pd (x + i + 4 * k);
            m[k] = _mm256_max_pd (m[k], _mm256_andnot_pd (signBit, a));
            s[k] = _mm256_add_pd (s[k], _mm256_mul_pd (a, a));
        }
    alignas (32) double lanesM[4], lanesS[4];
    _mm256_store_pd (lanesM, _mm256_max_pd (_mm256_max_pd (m[0], m[1]), _mm256_max_pd (m[2], m[3])));
    _mm256_store_pd (lanesS, _mm256_add_pd (_mm256_add_pd (s[0], s[1]), _mm256_add_pd (s[2], s[3])));
    for (int k = 0; k < 4; ++k)
    {
        peak = std::fmax (peak, lanesM[k]);
        sum += lanesS[k];
    }
    return i;
}
#endif

// A run's peak magnitude and mean square in one pass for the meters. The squares are summed in
// interleaved partial sums (four, sixteen with AVX) rather than one after the other (the framework's
// RMS waits on every addition): the same sum to within a few roundings, which the meters'
// single-precision dB absorbs.
inline void peakAndMeanSquare (const double* x, int n, double& peak, double& meanSquare) noexcept
{
    peak = 0.0;
    meanSquare = 0.0;
    if (n <= 0)
        return;

    int i = 0;
    double sum = 0.0;
   #if KESTRIN_LEVELS_AVX
    if (n >= 16 && cpu::hasAvx())
    {
        i = peakAndSumOfSquaresAvx (x, n, peak, sum);
        for (; i < n; ++i)
        {
            peak = std::fmax (peak, std::abs (x[i]));
            sum += x[i] * x[i];
        }
        meanSquare = sum / (double) n;
        return;
    }
   #endif
   #if defined (__x86_64__) || defined (_M_X64)
    const __m128d signBit = _mm_set1_pd (-0.0);
    __m128d m0 = _mm_setzero_pd(), m1 = _mm_setzero_pd(), s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4)
    {
        const __m128d a = _mm_loadu_pd (x + i), b = _mm_loadu_pd (x + i + 2);
        m0 = _mm_max_pd (m0, _mm_andnot_pd (signBit, a));
        m1 = _mm_max_pd (m1, _mm_andnot_pd (signBit, b));
        s0 = _mm_add_pd (s0, _mm_mul_pd (a, a));
        s1 = _mm_add_pd (s1, _mm_mul_pd (b, b));
    }
    const __m128d m = _mm_max_pd (m0, m1), s = _mm_add_pd (s0, s1);
    peak = std::fmax (_mm_cvtsd_f64 (m), _mm_cvtsd_f64 (_mm_unpackhi_pd (m, m)));
    sum = _mm_cvtsd_f64 (s) + _mm_cvtsd_f64 (_mm_unpackhi_pd (s, s));
   #endif
    for (; i < n; ++i)
    {
        peak = std::fmax (peak, std::abs (x[i]));
        sum += x[i] * x[i];
    }
    meanSquare = sum / (double) n;
}
} // namespace kestrin

#pragma once

#include <cmath>

#if defined (__x86_64__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace kestrin
{
// A run's peak magnitude and mean square in one pass for the meters. The squares are summed in four
// interleaved partial sums rather than one after the other (the framework's RMS waits on every
// addition): the same sum to within a few roundings, which the meters' single-precision dB absorbs.
inline void peakAndMeanSquare (const double* x, int n, double& peak, double& meanSquare) noexcept
{
    peak = 0.0;
    meanSquare = 0.0;
    if (n <= 0)
        return;

    int i = 0;
    double sum = 0.0;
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

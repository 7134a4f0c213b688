#pragma once

#include <cmath>

#if defined (__x86_64__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace kestrin
{
// Replaces NaN and infinities in a run of samples by 0. A block of finite audio (the usual case) costs
// one vectorised scan without a branch per sample: x - x is +0 for every finite x and NaN otherwise,
// so the bits of all the differences ORed together are zero exactly when the run is finite. Only a
// run with a non-finite sample is then walked sample by sample.
inline bool isAllFinite (const double* data, int n) noexcept
{
    int i = 0;
   #if defined (__x86_64__) || defined (_M_X64)
    __m128d a = _mm_setzero_pd(), b = _mm_setzero_pd();
    for (; i + 4 <= n; i += 4)
    {
        const __m128d x = _mm_loadu_pd (data + i);
        const __m128d y = _mm_loadu_pd (data + i + 2);
        a = _mm_or_pd (a, _mm_sub_pd (x, x));
        b = _mm_or_pd (b, _mm_sub_pd (y, y));
    }
    const __m128i bits = _mm_castpd_si128 (_mm_or_pd (a, b));
    if (_mm_movemask_epi8 (_mm_cmpeq_epi8 (bits, _mm_setzero_si128())) != 0xffff)
        return false;
   #endif
    for (; i < n; ++i)
        if (! std::isfinite (data[i]))
            return false;
    return true;
}

inline void zeroNonFinite (double* data, int n) noexcept
{
    if (isAllFinite (data, n))
        return;

    for (int i = 0; i < n; ++i)
        if (! std::isfinite (data[i]))
            data[i] = 0.0;
}
} // namespace kestrin

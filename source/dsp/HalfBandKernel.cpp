#include "HalfBandKernel.h"

#include "CpuFeatures.h"

#if defined (__x86_64__) || defined (_M_X64)
 #include <immintrin.h>
 #define KESTRIN_X86_64 1
#endif

namespace kestrin
{
void symmetricEvenFirPlain (const double* h, int count, const double* c, int numPairs, int span,
                            double* out, int outStride) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        double acc = 0.0;
        for (int j = 0; j < numPairs; ++j)
            acc += (h[i + j] + h[i + span - j]) * c[j];
        out[i * outStride] = acc;
    }
}

#if KESTRIN_X86_64
namespace
{
inline void storeSse (double* out, int outStride, __m128d v) noexcept
{
    if (outStride == 1)
    {
        _mm_storeu_pd (out, v);
    }
    else
    {
        _mm_storel_pd (out, v);
        _mm_storeh_pd (out + outStride, v);
    }
}

int firSse2 (const double* h, int count, const double* c, int numPairs, int span, double* out, int outStride) noexcept
{
    int i = 0;

    for (; i + 8 <= count; i += 8)
    {
        __m128d a0 = _mm_setzero_pd(), a1 = _mm_setzero_pd(), a2 = _mm_setzero_pd(), a3 = _mm_setzero_pd();
        const double* lo = h + i;
        const double* hi = h + i + span;

        for (int j = 0; j < numPairs; ++j)
        {
            const __m128d k = _mm_set1_pd (c[j]);
            a0 = _mm_add_pd (a0, _mm_mul_pd (_mm_add_pd (_mm_loadu_pd (lo + j),     _mm_loadu_pd (hi - j)),     k));
            a1 = _mm_add_pd (a1, _mm_mul_pd (_mm_add_pd (_mm_loadu_pd (lo + j + 2), _mm_loadu_pd (hi - j + 2)), k));
            a2 = _mm_add_pd (a2, _mm_mul_pd (_mm_add_pd (_mm_loadu_pd (lo + j + 4), _mm_loadu_pd (hi - j + 4)), k));
            a3 = _mm_add_pd (a3, _mm_mul_pd (_mm_add_pd (_mm_loadu_pd (lo + j + 6), _mm_loadu_pd (hi - j + 6)), k));
        }

        double* o = out + i * outStride;
        storeSse (o, outStride, a0);
        storeSse (o + 2 * outStride, outStride, a1);
        storeSse (o + 4 * outStride, outStride, a2);
        storeSse (o + 6 * outStride, outStride, a3);
    }

    for (; i + 2 <= count; i += 2)
    {
        __m128d a = _mm_setzero_pd();
        for (int j = 0; j < numPairs; ++j)
            a = _mm_add_pd (a, _mm_mul_pd (_mm_add_pd (_mm_loadu_pd (h + i + j), _mm_loadu_pd (h + i + span - j)),
                                           _mm_set1_pd (c[j])));
        storeSse (out + i * outStride, outStride, a);
    }

    return i;
}

__attribute__ ((target ("avx"))) inline void storeAvx (double* out, int outStride, __m256d v) noexcept
{
    if (outStride == 1)
    {
        _mm256_storeu_pd (out, v);
    }
    else
    {
        alignas (32) double lanes[4];
        _mm256_store_pd (lanes, v);
        for (int n = 0; n < 4; ++n)
            out[n * outStride] = lanes[n];
    }
}

__attribute__ ((target ("avx"))) int firAvx (const double* h, int count, const double* c, int numPairs, int span,
                                             double* out, int outStride) noexcept
{
    int i = 0;

    for (; i + 16 <= count; i += 16)
    {
        __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd(), a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
        const double* lo = h + i;
        const double* hi = h + i + span;

        for (int j = 0; j < numPairs; ++j)
        {
            const __m256d k = _mm256_broadcast_sd (c + j);
            a0 = _mm256_add_pd (a0, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j),      _mm256_loadu_pd (hi - j)),      k));
            a1 = _mm256_add_pd (a1, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j + 4),  _mm256_loadu_pd (hi - j + 4)),  k));
            a2 = _mm256_add_pd (a2, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j + 8),  _mm256_loadu_pd (hi - j + 8)),  k));
            a3 = _mm256_add_pd (a3, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j + 12), _mm256_loadu_pd (hi - j + 12)), k));
        }

        double* o = out + i * outStride;
        storeAvx (o, outStride, a0);
        storeAvx (o + 4 * outStride, outStride, a1);
        storeAvx (o + 8 * outStride, outStride, a2);
        storeAvx (o + 12 * outStride, outStride, a3);
    }

    return i;
}
// firAvx with each product added to its sum in one fused operation: a third fewer operations, a
// rounding less per tap (so not the framework's bits, but within roundings of a double of them).
__attribute__ ((target ("avx2,fma"))) int firFma (const double* h, int count, const double* c, int numPairs, int span,
                                                  double* out, int outStride) noexcept
{
    int i = 0;

    for (; i + 16 <= count; i += 16)
    {
        __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd(), a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
        const double* lo = h + i;
        const double* hi = h + i + span;

        for (int j = 0; j < numPairs; ++j)
        {
            const __m256d k = _mm256_broadcast_sd (c + j);
            a0 = _mm256_fmadd_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j),      _mm256_loadu_pd (hi - j)),      k, a0);
            a1 = _mm256_fmadd_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j + 4),  _mm256_loadu_pd (hi - j + 4)),  k, a1);
            a2 = _mm256_fmadd_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j + 8),  _mm256_loadu_pd (hi - j + 8)),  k, a2);
            a3 = _mm256_fmadd_pd (_mm256_add_pd (_mm256_loadu_pd (lo + j + 12), _mm256_loadu_pd (hi - j + 12)), k, a3);
        }

        double* o = out + i * outStride;
        storeAvx (o, outStride, a0);
        storeAvx (o + 4 * outStride, outStride, a1);
        storeAvx (o + 8 * outStride, outStride, a2);
        storeAvx (o + 12 * outStride, outStride, a3);
    }

    return i;
}
// firFma eight outputs per vector on processors with AVX-512 (chosen at run time): the same fused
// operations per output in the same order, so the same samples as firFma.
__attribute__ ((target ("avx512f"))) int firFma512 (const double* h, int count, const double* c, int numPairs, int span,
                                                   double* out, int outStride) noexcept
{
    int i = 0;

    for (; i + 32 <= count; i += 32)
    {
        __m512d a0 = _mm512_setzero_pd(), a1 = _mm512_setzero_pd(), a2 = _mm512_setzero_pd(), a3 = _mm512_setzero_pd();
        const double* lo = h + i;
        const double* hi = h + i + span;

        for (int j = 0; j < numPairs; ++j)
        {
            const __m512d k = _mm512_set1_pd (c[j]);
            a0 = _mm512_fmadd_pd (_mm512_add_pd (_mm512_loadu_pd (lo + j),      _mm512_loadu_pd (hi - j)),      k, a0);
            a1 = _mm512_fmadd_pd (_mm512_add_pd (_mm512_loadu_pd (lo + j + 8),  _mm512_loadu_pd (hi - j + 8)),  k, a1);
            a2 = _mm512_fmadd_pd (_mm512_add_pd (_mm512_loadu_pd (lo + j + 16), _mm512_loadu_pd (hi - j + 16)), k, a2);
            a3 = _mm512_fmadd_pd (_mm512_add_pd (_mm512_loadu_pd (lo + j + 24), _mm512_loadu_pd (hi - j + 24)), k, a3);
        }

        double* o = out + i * outStride;
        const __m512d sums[] { a0, a1, a2, a3 };
        for (int v = 0; v < 4; ++v)
        {
            if (outStride == 1)
            {
                _mm512_storeu_pd (o + 8 * v, sums[v]);
            }
            else
            {
                alignas (64) double lanes[8];
                _mm512_store_pd (lanes, sums[v]);
                for (int n = 0; n < 8; ++n)
                    o[(8 * v + n) * outStride] = lanes[n];
            }
        }
    }

    return i;
}
} // namespace
#endif

void symmetricEvenFir (const double* h, int count, const double* c, int numPairs, int span,
                       double* out, int outStride) noexcept
{
    int done = 0;

   #if KESTRIN_X86_64
    if (cpu::hasFma() && cpu::hasAvx512())
        done = firFma512 (h, count, c, numPairs, span, out, outStride);
    if (cpu::hasFma())
        done += firFma (h + done, count - done, c, numPairs, span, out + done * outStride, outStride);
    else if (cpu::hasAvx())
        done = firAvx (h, count, c, numPairs, span, out, outStride);

    done += firSse2 (h + done, count - done, c, numPairs, span, out + done * outStride, outStride);
   #endif

    symmetricEvenFirPlain (h + done, count - done, c, numPairs, span, out + done * outStride, outStride);
}
} // namespace kestrin

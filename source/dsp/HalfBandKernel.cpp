#include "HalfBandKernel.h"

#include "CpuFeatures.h"

#include <type_traits>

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
// The fused paths below take each output's taps residue by residue (j = r, r + W, r + 2W, ... for
// r = 0 .. W - 1, W the vector width) instead of in the order of j. In that order the A
// accumulators of a block share their loads: accumulator a at tap j = r + W t reads
// lo + r + W (t + a) and hi - r + W (a - t), so stepping t by one shifts both windows by one vector
// and each step loads two new vectors where the plain order loads 2 A. Each product is added to its
// sum in one fused operation (a rounding less per tap), so these paths give the framework's samples
// within roundings of a double, not its bits.

// Hides a loaded vector's origin from the compiler, which would otherwise fold the load into each
// use again (one split load per use instead of one per window step).
// (One overload per width, each compiled for the instructions its vector needs: some compilers
// check the register constraint against the function's own target.)
__attribute__ ((target ("avx"), always_inline)) inline void keepInRegister (__m256d& v) noexcept
{
    asm ("" : "+x" (v));
}

__attribute__ ((target ("avx512f"), always_inline)) inline void keepInRegister (__m512d& v) noexcept
{
    asm ("" : "+v" (v));
}

inline void storeLanes (double* out, int outStride, const double* lanes, int numLanes) noexcept
{
    for (int n = 0; n < numLanes; ++n)
        out[n * outStride] = lanes[n];
}

// Four accumulators of four outputs each, 16 vector registers (AVX2 has no more).
template <int FixedPairs>
__attribute__ ((target ("avx2,fma"))) int firFma (const double* h, int count, const double* c, int numPairs, int span,
                                                  double* out, int outStride) noexcept
{
    constexpr int W = 4, A = 4;
    const int pairs = FixedPairs > 0 ? FixedPairs : numPairs;
    int i = 0;

    for (; i + A * W <= count; i += A * W)
    {
        __m256d acc[(size_t) A];
        for (auto& a : acc)
            a = _mm256_setzero_pd();

       #pragma GCC unroll 4
        for (int r = 0; r < W && r < pairs; ++r)
        {
            const double* l = h + i + r;
            const double* u = h + i + span - r;
            __m256d lv[(size_t) A], uv[(size_t) A];
           #pragma GCC unroll 4
            for (int a = 0; a + 1 < A; ++a)
            {
                lv[a] = _mm256_loadu_pd (l + W * a);
                uv[a + 1] = _mm256_loadu_pd (u + W * (a + 1));
                keepInRegister (lv[a]);
                keepInRegister (uv[a + 1]);
            }

           #pragma GCC unroll 8
            for (int j = r; j < pairs; j += W)
            {
                lv[A - 1] = _mm256_loadu_pd (l + W * (A - 1));
                uv[0] = _mm256_loadu_pd (u);
                keepInRegister (lv[A - 1]);
                keepInRegister (uv[0]);
                const __m256d k = _mm256_broadcast_sd (c + j);
               #pragma GCC unroll 4
                for (int a = 0; a < A; ++a)
                    acc[a] = _mm256_fmadd_pd (_mm256_add_pd (lv[a], uv[a]), k, acc[a]);
               #pragma GCC unroll 4
                for (int a = 0; a + 1 < A; ++a)
                    lv[a] = lv[a + 1];
               #pragma GCC unroll 4
                for (int a = A - 1; a > 0; --a)
                    uv[a] = uv[a - 1];
                l += W;
                u -= W;
            }
        }

        double* o = out + i * outStride;
        for (int a = 0; a < A; ++a)
        {
            if (outStride == 1)
            {
                _mm256_storeu_pd (o + W * a, acc[a]);
            }
            else
            {
                alignas (32) double lanes[W];
                _mm256_store_pd (lanes, acc[a]);
                storeLanes (o + W * a * outStride, outStride, lanes, W);
            }
        }
    }

    return i;
}

// The same with eight outputs per vector on processors with AVX-512 (chosen at run time). Eight
// accumulators (64 outputs) load a fifth less than four and still fit the 32 registers.
template <int FixedPairs, int A>
__attribute__ ((target ("avx512f"))) int firFma512 (const double* h, int count, const double* c, int numPairs, int span,
                                                   double* out, int outStride) noexcept
{
    constexpr int W = 8;
    const int pairs = FixedPairs > 0 ? FixedPairs : numPairs;
    int i = 0;

    for (; i + A * W <= count; i += A * W)
    {
        __m512d acc[(size_t) A];
        for (auto& a : acc)
            a = _mm512_setzero_pd();

       #pragma GCC unroll 8
        for (int r = 0; r < W && r < pairs; ++r)
        {
            const double* l = h + i + r;
            const double* u = h + i + span - r;
            __m512d lv[(size_t) A], uv[(size_t) A];
           #pragma GCC unroll 8
            for (int a = 0; a + 1 < A; ++a)
            {
                lv[a] = _mm512_loadu_pd (l + W * a);
                uv[a + 1] = _mm512_loadu_pd (u + W * (a + 1));
                keepInRegister (lv[a]);
                keepInRegister (uv[a + 1]);
            }

           #pragma GCC unroll 8
            for (int j = r; j < pairs; j += W)
            {
                lv[A - 1] = _mm512_loadu_pd (l + W * (A - 1));
                uv[0] = _mm512_loadu_pd (u);
                keepInRegister (lv[A - 1]);
                keepInRegister (uv[0]);
                const __m512d k = _mm512_set1_pd (c[j]);
               #pragma GCC unroll 8
                for (int a = 0; a < A; ++a)
                    acc[a] = _mm512_fmadd_pd (_mm512_add_pd (lv[a], uv[a]), k, acc[a]);
               #pragma GCC unroll 8
                for (int a = 0; a + 1 < A; ++a)
                    lv[a] = lv[a + 1];
               #pragma GCC unroll 8
                for (int a = A - 1; a > 0; --a)
                    uv[a] = uv[a - 1];
                l += W;
                u -= W;
            }
        }

        double* o = out + i * outStride;
        for (int a = 0; a < A; ++a)
        {
            if (outStride == 1)
            {
                _mm512_storeu_pd (o + W * a, acc[a]);
            }
            else
            {
                alignas (64) double lanes[W];
                _mm512_store_pd (lanes, acc[a]);
                storeLanes (o + W * a * outStride, outStride, lanes, W);
            }
        }
    }

    return i;
}

// The filters' pair counts (30 up, 20 down) get fully unrolled copies; any other count runs the
// general loop.
int firFmaAny (const double* h, int count, const double* c, int numPairs, int span, double* out, int outStride) noexcept
{
    int done = 0;
    if (cpu::hasAvx512())
    {
        const auto run512 = [&] (auto accumulators)
        {
            constexpr int A = decltype (accumulators)::value;
            const auto* from = h + done;
            auto* to = out + done * outStride;
            if (numPairs == 30)
                done += firFma512<30, A> (from, count - done, c, numPairs, span, to, outStride);
            else if (numPairs == 20)
                done += firFma512<20, A> (from, count - done, c, numPairs, span, to, outStride);
            else
                done += firFma512<0, A> (from, count - done, c, numPairs, span, to, outStride);
        };
        run512 (std::integral_constant<int, 8>{});
        run512 (std::integral_constant<int, 4>{});
    }

    h += done;
    out += done * outStride;
    if (numPairs == 30)
        return done + firFma<30> (h, count - done, c, numPairs, span, out, outStride);
    if (numPairs == 20)
        return done + firFma<20> (h, count - done, c, numPairs, span, out, outStride);
    return done + firFma<0> (h, count - done, c, numPairs, span, out, outStride);
}
} // namespace
#endif

void symmetricEvenFir (const double* h, int count, const double* c, int numPairs, int span,
                       double* out, int outStride) noexcept
{
    int done = 0;

   #if KESTRIN_X86_64
    if (cpu::hasFma())
        done = firFmaAny (h, count, c, numPairs, span, out, outStride);
    else if (cpu::hasAvx())
        done = firAvx (h, count, c, numPairs, span, out, outStride);

    done += firSse2 (h + done, count - done, c, numPairs, span, out + done * outStride, outStride);
   #endif

    symmetricEvenFirPlain (h + done, count - done, c, numPairs, span, out + done * outStride, outStride);
}

// The polyphase plumbing around the kernel. Only multiplications, additions and permutations, each
// rounded on its own, so every path gives the same bits.
#if KESTRIN_X86_64
namespace
{
__attribute__ ((target ("avx512f"))) int interleaveScaledOdd512 (const double* even, const double* odd, double oddGain,
                                                                int count, double* out) noexcept
{
    const __m512i first = _mm512_setr_epi64 (0, 8, 1, 9, 2, 10, 3, 11);
    const __m512i second = _mm512_setr_epi64 (4, 12, 5, 13, 6, 14, 7, 15);
    const __m512d g = _mm512_set1_pd (oddGain);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m512d e = _mm512_loadu_pd (even + i);
        const __m512d o = _mm512_mul_pd (_mm512_loadu_pd (odd + i), g);
        _mm512_storeu_pd (out + 2 * i, _mm512_permutex2var_pd (e, first, o));
        _mm512_storeu_pd (out + 2 * i + 8, _mm512_permutex2var_pd (e, second, o));
    }
    return i;
}

int interleaveScaledOddSse2 (const double* even, const double* odd, double oddGain, int count, double* out) noexcept
{
    const __m128d g = _mm_set1_pd (oddGain);
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const __m128d e = _mm_loadu_pd (even + i);
        const __m128d o = _mm_mul_pd (_mm_loadu_pd (odd + i), g);
        _mm_storeu_pd (out + 2 * i, _mm_unpacklo_pd (e, o));
        _mm_storeu_pd (out + 2 * i + 2, _mm_unpackhi_pd (e, o));
    }
    return i;
}

__attribute__ ((target ("avx512f"))) int deinterleave512 (const double* in, int count, double* even, double* odd) noexcept
{
    const __m512i evens = _mm512_setr_epi64 (0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i odds = _mm512_setr_epi64 (1, 3, 5, 7, 9, 11, 13, 15);
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m512d a = _mm512_loadu_pd (in + 2 * i);
        const __m512d b = _mm512_loadu_pd (in + 2 * i + 8);
        _mm512_storeu_pd (even + i, _mm512_permutex2var_pd (a, evens, b));
        _mm512_storeu_pd (odd + i, _mm512_permutex2var_pd (a, odds, b));
    }
    return i;
}

int deinterleaveSse2 (const double* in, int count, double* even, double* odd) noexcept
{
    int i = 0;
    for (; i + 2 <= count; i += 2)
    {
        const __m128d a = _mm_loadu_pd (in + 2 * i);
        const __m128d b = _mm_loadu_pd (in + 2 * i + 2);
        _mm_storeu_pd (even + i, _mm_unpacklo_pd (a, b));
        _mm_storeu_pd (odd + i, _mm_unpackhi_pd (a, b));
    }
    return i;
}

__attribute__ ((target ("avx512f"))) int addScaled512 (const double* x, double gain, int count, double* out) noexcept
{
    const __m512d g = _mm512_set1_pd (gain);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd (out + i, _mm512_add_pd (_mm512_loadu_pd (out + i), _mm512_mul_pd (_mm512_loadu_pd (x + i), g)));
    return i;
}

__attribute__ ((target ("avx512f"))) int scale512 (const double* x, double gain, int count, double* out) noexcept
{
    const __m512d g = _mm512_set1_pd (gain);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd (out + i, _mm512_mul_pd (_mm512_loadu_pd (x + i), g));
    return i;
}
} // namespace
#endif

void interleaveScaledOdd (const double* even, const double* odd, double oddGain, int count, double* out) noexcept
{
    int i = 0;
   #if KESTRIN_X86_64
    if (cpu::hasAvx512())
        i = interleaveScaledOdd512 (even, odd, oddGain, count, out);
    i += interleaveScaledOddSse2 (even + i, odd + i, oddGain, count - i, out + 2 * i);
   #endif
    for (; i < count; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i] * oddGain;
    }
}

void deinterleave (const double* in, int count, double* even, double* odd) noexcept
{
    int i = 0;
   #if KESTRIN_X86_64
    if (cpu::hasAvx512())
        i = deinterleave512 (in, count, even, odd);
    i += deinterleaveSse2 (in + 2 * i, count - i, even + i, odd + i);
   #endif
    for (; i < count; ++i)
    {
        even[i] = in[2 * i];
        odd[i] = in[2 * i + 1];
    }
}

void addScaled (const double* x, double gain, int count, double* out) noexcept
{
    int i = 0;
   #if KESTRIN_X86_64
    if (cpu::hasAvx512())
        i = addScaled512 (x, gain, count, out);
   #endif
    for (; i < count; ++i)
        out[i] += x[i] * gain;
}

void scale (const double* x, double gain, int count, double* out) noexcept
{
    int i = 0;
   #if KESTRIN_X86_64
    if (cpu::hasAvx512())
        i = scale512 (x, gain, count, out);
   #endif
    for (; i < count; ++i)
        out[i] = x[i] * gain;
}
} // namespace kestrin

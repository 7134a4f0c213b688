#include "HalfBandKernel.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/HalfBandKernel.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<double>;
using V = hn::Vec<D>;
constexpr int W = (int) hn::MaxLanes (D());

HWY_INLINE void storeStrided (double* out, int outStride, V v)
{
    const D d;
    if (outStride == 1)
    {
        hn::StoreU (v, d, out);
        return;
    }
    HWY_ALIGN double lanes[(size_t) W];
    hn::Store (v, d, lanes);
    for (int n = 0; n < W; ++n)
        out[n * outStride] = lanes[n];
}

// Each output's sum from 0.0 in the order of j, every product and sum rounded on its own: the
// plain loop's bits. Four vectors of outputs per round, then one. Returns the outputs done.
int firInOrder (const double* h, int count, const double* c, int numPairs, int span, double* out, int outStride)
{
    const D d;
    int i = 0;
    for (; i + 4 * W <= count; i += 4 * W)
    {
        V a0 = hn::Zero (d), a1 = a0, a2 = a0, a3 = a0;
        const double* lo = h + i;
        const double* hi = h + i + span;
        for (int j = 0; j < numPairs; ++j)
        {
            const V k = hn::Set (d, c[j]);
            a0 = hn::Add (a0, hn::Mul (hn::Add (hn::LoadU (d, lo + j),         hn::LoadU (d, hi - j)),         k));
            a1 = hn::Add (a1, hn::Mul (hn::Add (hn::LoadU (d, lo + j + W),     hn::LoadU (d, hi - j + W)),     k));
            a2 = hn::Add (a2, hn::Mul (hn::Add (hn::LoadU (d, lo + j + 2 * W), hn::LoadU (d, hi - j + 2 * W)), k));
            a3 = hn::Add (a3, hn::Mul (hn::Add (hn::LoadU (d, lo + j + 3 * W), hn::LoadU (d, hi - j + 3 * W)), k));
        }
        double* o = out + i * outStride;
        storeStrided (o, outStride, a0);
        storeStrided (o + W * outStride, outStride, a1);
        storeStrided (o + 2 * W * outStride, outStride, a2);
        storeStrided (o + 3 * W * outStride, outStride, a3);
    }
    for (; i + W <= count; i += W)
    {
        V a = hn::Zero (d);
        for (int j = 0; j < numPairs; ++j)
            a = hn::Add (a, hn::Mul (hn::Add (hn::LoadU (d, h + i + j), hn::LoadU (d, h + i + span - j)), hn::Set (d, c[j])));
        storeStrided (out + i * outStride, outStride, a);
    }
    return i;
}

#if HWY_NATIVE_FMA
// Hides a loaded vector's origin from the compiler, which would otherwise fold the load into each
// use again (one load per use instead of one per window step): an empty statement that only claims
// to change the register.
HWY_INLINE void keepInRegister (V& v)
{
   #if HWY_ARCH_X86 && (defined (__GNUC__) || defined (__clang__))
    asm ("" : "+v" (v.raw));
   #elif HWY_ARCH_ARM_A64 && (defined (__GNUC__) || defined (__clang__))
    asm ("" : "+w" (v.raw));
   #else
    (void) v;
   #endif
}

// The fused order: each output's taps residue by residue (j = r, r + W, r + 2W, ... for
// r = 0 .. W - 1, W the vector's lanes). In that order the A accumulators of a block share their
// loads: accumulator a at tap j = r + W t reads lo + r + W (t + a) and hi - r + W (a - t), so
// stepping t by one shifts both windows by one vector, and each step loads two new vectors where
// the order of j loads 2 A. Each product joins its sum in one fused operation (a rounding less per
// tap). The filters' pair counts get fully unrolled copies.
template <int FixedPairs, int A>
int firFused (const double* h, int count, const double* c, int numPairs, int span, double* out, int outStride)
{
    const D d;
    const int pairs = FixedPairs > 0 ? FixedPairs : numPairs;
    int i = 0;
    for (; i + A * W <= count; i += A * W)
    {
        V acc[(size_t) A];
        for (auto& a : acc)
            a = hn::Zero (d);

       #pragma GCC unroll 8
        for (int r = 0; r < W && r < pairs; ++r)
        {
            const double* l = h + i + r;
            const double* u = h + i + span - r;
            V lv[(size_t) A], uv[(size_t) A];
           #pragma GCC unroll 8
            for (int a = 0; a + 1 < A; ++a)
            {
                lv[a] = hn::LoadU (d, l + W * a);
                uv[a + 1] = hn::LoadU (d, u + W * (a + 1));
                keepInRegister (lv[a]);
                keepInRegister (uv[a + 1]);
            }

           #pragma GCC unroll 8
            for (int j = r; j < pairs; j += W)
            {
                lv[A - 1] = hn::LoadU (d, l + W * (A - 1));
                uv[0] = hn::LoadU (d, u);
                keepInRegister (lv[A - 1]);
                keepInRegister (uv[0]);
                const V k = hn::Set (d, c[j]);
               #pragma GCC unroll 8
                for (int a = 0; a < A; ++a)
                    acc[a] = hn::MulAdd (hn::Add (lv[a], uv[a]), k, acc[a]);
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
            storeStrided (o + W * a * outStride, outStride, acc[a]);
    }
    return i;
}

template <int A>
int firFusedAnyPairs (const double* h, int count, const double* c, int numPairs, int span, double* out, int outStride)
{
    if (numPairs == 30)
        return firFused<30, A> (h, count, c, numPairs, span, out, outStride);
    if (numPairs == 20)
        return firFused<20, A> (h, count, c, numPairs, span, out, outStride);
    return firFused<0, A> (h, count, c, numPairs, span, out, outStride);
}
#endif

void symmetricEvenFirVector (const double* h, int count, const double* c, int numPairs, int span,
                             double* out, int outStride)
{
    int done = 0;
    const auto from = [&] (int (*kernel) (const double*, int, const double*, int, int, double*, int))
    {
        done += kernel (h + done, count - done, c, numPairs, span, out + done * outStride, outStride);
    };

   #if HWY_NATIVE_FMA
    // Eight accumulators where there are 32 vector registers (AVX-512, ARM64), four where there are
    // 16: a fifth fewer loads, all in registers.
    if constexpr (HWY_CAP_GE512 || HWY_ARCH_ARM_A64)
        from (&firFusedAnyPairs<8>);
    from (&firFusedAnyPairs<4>);
   #endif
    from (&firInOrder);

    for (int i = done; i < count; ++i)
    {
        double acc = 0.0;
        for (int j = 0; j < numPairs; ++j)
            acc += (h[i + j] + h[i + span - j]) * c[j];
        out[i * outStride] = acc;
    }
}

// The polyphase plumbing around the kernel. Only multiplications, additions and permutations, each
// rounded on its own, so every instruction set gives the same bits.
void interleaveScaledOddVector (const double* even, const double* odd, double oddGain, int count, double* out)
{
    const D d;
    const V g = hn::Set (d, oddGain);
    int i = 0;
    for (; i + W <= count; i += W)
        hn::StoreInterleaved2 (hn::LoadU (d, even + i), hn::Mul (hn::LoadU (d, odd + i), g), d, out + 2 * i);
    for (; i < count; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = odd[i] * oddGain;
    }
}

void deinterleaveVector (const double* in, int count, double* even, double* odd)
{
    const D d;
    int i = 0;
    for (; i + W <= count; i += W)
    {
        V e, o;
        hn::LoadInterleaved2 (d, in + 2 * i, e, o);
        hn::StoreU (e, d, even + i);
        hn::StoreU (o, d, odd + i);
    }
    for (; i < count; ++i)
    {
        even[i] = in[2 * i];
        odd[i] = in[2 * i + 1];
    }
}

void addScaledVector (const double* x, double gain, int count, double* out)
{
    const D d;
    const V g = hn::Set (d, gain);
    int i = 0;
    for (; i + W <= count; i += W)
        hn::StoreU (hn::Add (hn::LoadU (d, out + i), hn::Mul (hn::LoadU (d, x + i), g)), d, out + i);
    for (; i < count; ++i)
        out[i] += x[i] * gain;
}

void scaleVector (const double* x, double gain, int count, double* out)
{
    const D d;
    const V g = hn::Set (d, gain);
    int i = 0;
    for (; i + W <= count; i += W)
        hn::StoreU (hn::Mul (hn::LoadU (d, x + i), g), d, out + i);
    for (; i < count; ++i)
        out[i] = x[i] * gain;
}
} // namespace kestrin::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin
{
HWY_EXPORT (symmetricEvenFirVector);
HWY_EXPORT (interleaveScaledOddVector);
HWY_EXPORT (deinterleaveVector);
HWY_EXPORT (addScaledVector);
HWY_EXPORT (scaleVector);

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

void symmetricEvenFir (const double* h, int count, const double* c, int numPairs, int span,
                       double* out, int outStride) noexcept
{
    HWY_DYNAMIC_DISPATCH (symmetricEvenFirVector) (h, count, c, numPairs, span, out, outStride);
}

void interleaveScaledOdd (const double* even, const double* odd, double oddGain, int count, double* out) noexcept
{
    HWY_DYNAMIC_DISPATCH (interleaveScaledOddVector) (even, odd, oddGain, count, out);
}

void deinterleave (const double* in, int count, double* even, double* odd) noexcept
{
    HWY_DYNAMIC_DISPATCH (deinterleaveVector) (in, count, even, odd);
}

void addScaled (const double* x, double gain, int count, double* out) noexcept
{
    HWY_DYNAMIC_DISPATCH (addScaledVector) (x, gain, count, out);
}

void scale (const double* x, double gain, int count, double* out) noexcept
{
    HWY_DYNAMIC_DISPATCH (scaleVector) (x, gain, count, out);
}
} // namespace kestrin
#endif

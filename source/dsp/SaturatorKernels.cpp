#include "SaturatorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifndef KESTRIN_SATURATOR_KERNEL_CONSTANTS
#define KESTRIN_SATURATOR_KERNEL_CONSTANTS
namespace kestrin
{
namespace
{
// Quarter-period reduction constants: pi/4 in three parts, the first two short enough that their
// products with the quadrant count are exact.
constexpr float fourOverPi = 1.27323954473516f;
constexpr float dp1 = 0.78515625f;
constexpr float dp2 = 2.4187564849853515625e-4f;
constexpr float dp3 = 3.77489497744594108e-8f;
constexpr float largest = 256.0f;

// Minimax polynomials on [-pi/4, pi/4].
constexpr float sin1 = -1.9515295891e-4f, sin2 = 8.3321608736e-3f, sin3 = -1.6666654611e-1f;
constexpr float cos1 = 2.443315711809948e-5f, cos2 = -1.388731625493765e-3f, cos3 = 4.166664568298827e-2f;

constexpr float tenth = 0.1f;

// The clip cascade's third, as a product: at most one double ulp from the quotient of the per-sample
// path, which the rounding to single precision that follows almost always absorbs.
constexpr double oneThird = 1.0 / 3.0;
} // namespace
} // namespace kestrin
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/SaturatorKernels.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DD = hn::Repartition<double, DF>;   // half as many lanes of double
using VD = hn::Vec<DD>;
using DH = hn::Rebind<float, DD>;         // the floats of one vector of doubles
using VH = hn::Vec<DH>;
using DI = hn::RebindToSigned<DF>;
constexpr int LF = (int) hn::MaxLanes (DF());
constexpr int LD = (int) hn::MaxLanes (DD());
constexpr bool fusedHere = HWY_NATIVE_FMA != 0;

// a * b + c and c - a * b, fused or with the product and the sum each rounded.
template <bool Fused, class V>
HWY_INLINE V madd (V a, V b, V c)
{
    if constexpr (Fused)
        return hn::MulAdd (a, b, c);
    else
        return hn::Add (hn::Mul (a, b), c);
}

template <bool Fused, class V>
HWY_INLINE V nmadd (V a, V b, V c)
{
    if constexpr (Fused)
        return hn::NegMulAdd (a, b, c);
    else
        return hn::Sub (c, hn::Mul (a, b));
}

// Lanes within the first quarter period, which need no reduction: the usual case for the cascades'
// small drives.
HWY_INLINE hn::Mask<DF> inFirstQuarter (VF x)
{
    const DF d;
    return hn::Lt (hn::Mul (hn::Abs (x), hn::Set (d, fourOverPi)), hn::Set (d, 1.0f));
}

// The sine polynomial on x itself: it is odd and rounding to nearest is symmetric, so it gives the
// sign the full path puts back -- except for -0, whose sign bit is ORed in.
template <bool Fused>
HWY_INLINE VF sineQuarter (VF x)
{
    const DF d;
    const VF z = hn::Mul (x, x);
    VF s = madd<Fused> (hn::Set (d, sin1), z, hn::Set (d, sin2));
    s = madd<Fused> (s, z, hn::Set (d, sin3));
    s = madd<Fused> (hn::Mul (s, z), x, x);
    return hn::Or (s, hn::And (x, hn::Set (d, -0.0f)));
}

// sineSingle lane by lane (Fused false: the same operations; true: each multiply-add rounded once).
template <bool Fused>
HWY_INLINE VF sineFull (VF x)
{
    const DF d;
    const DI di;
    const VF signBit = hn::Set (d, -0.0f);
    const VF ax = hn::Abs (x);
    const auto inRange = hn::Le (ax, hn::Set (d, largest));

    auto j = hn::ConvertTo (di, hn::Mul (hn::IfThenElseZero (inRange, ax), hn::Set (d, fourOverPi)));
    j = hn::And (hn::Add (j, hn::Set (di, 1)), hn::Set (di, ~1));
    const VF y = hn::ConvertTo (d, j);

    VF r = nmadd<Fused> (y, hn::Set (d, dp1), ax);
    r = nmadd<Fused> (y, hn::Set (d, dp2), r);
    r = nmadd<Fused> (y, hn::Set (d, dp3), r);
    const VF z = hn::Mul (r, r);

    VF c = madd<Fused> (hn::Set (d, cos1), z, hn::Set (d, cos2));
    c = madd<Fused> (c, z, hn::Set (d, cos3));
    c = nmadd<Fused> (hn::Set (d, 0.5f), z, hn::Mul (hn::Mul (c, z), z));
    c = hn::Add (c, hn::Set (d, 1.0f));

    VF s = madd<Fused> (hn::Set (d, sin1), z, hn::Set (d, sin2));
    s = madd<Fused> (s, z, hn::Set (d, sin3));
    s = madd<Fused> (hn::Mul (s, z), r, r);

    const auto useCos = hn::RebindMask (d, hn::Ne (hn::And (j, hn::Set (di, 2)), hn::Zero (di)));
    VF p = hn::IfThenElse (useCos, c, s);
    const VF flip = hn::BitCast (d, hn::ShiftLeft<29> (hn::And (j, hn::Set (di, 4))));
    p = hn::Xor (p, hn::Xor (hn::And (x, signBit), flip));

    // Anything beyond the reduction's range (or not finite) is left to the C library.
    if (! hn::AllTrue (d, inRange))
    {
        HWY_ALIGN float in[(size_t) LF], out[(size_t) LF];
        hn::Store (x, d, in);
        hn::Store (p, d, out);
        for (int k = 0; k < LF; ++k)
            if (! (std::fabs (in[k]) <= largest))
                out[k] = std::sin (in[k]);
        p = hn::Load (d, out);
    }
    return p;
}

// Two independent vectors at once, so that their dependency chains overlap.
template <bool Fused>
HWY_INLINE void sine2 (VF x, VF y, VF& sx, VF& sy)
{
    const DF d;
    if (hn::AllTrue (d, hn::And (inFirstQuarter (x), inFirstQuarter (y))))
    {
        sx = sineQuarter<Fused> (x);
        sy = sineQuarter<Fused> (y);
    }
    else
    {
        sx = sineFull<Fused> (x);
        sy = sineFull<Fused> (y);
    }
}

// s^8 and s^4: by repeated multiplication as the per-sample cascade has them, or by squaring.
// The magnitudes are left out: a product of an even number of equal factors is never negative.
template <bool Fused>
HWY_INLINE VF eighthPower (VF s)
{
    if constexpr (Fused)
    {
        const VF s2 = hn::Mul (s, s), s4 = hn::Mul (s2, s2);
        return hn::Mul (s4, s4);
    }
    VF p = hn::Mul (s, s);
    for (int k = 0; k < 6; ++k)
        p = hn::Mul (p, s);
    return p;
}

template <bool Fused>
HWY_INLINE VF fourthPower (VF s)
{
    if constexpr (Fused)
    {
        const VF s2 = hn::Mul (s, s);
        return hn::Mul (s2, s2);
    }
    return hn::Mul (hn::Mul (hn::Mul (s, s), s), s);
}

// The sine cascade on two vectors of drives: s1 = sin(d), a = s1 + s1^8 - 0.1; s2 = sin(a),
// b = s2 + s2^4 - 0.1; s3 = sin(b), e = s3^2 + s3 - 0.1.
HWY_INLINE void cascade2 (VF dx, VF dy, VF& ex, VF& ey)
{
    const DF d;
    const VF t = hn::Set (d, tenth);
    VF s1x, s1y;
    sine2<fusedHere> (dx, dy, s1x, s1y);
    const VF ax = hn::Sub (hn::Add (s1x, eighthPower<fusedHere> (s1x)), t);
    const VF ay = hn::Sub (hn::Add (s1y, eighthPower<fusedHere> (s1y)), t);

    VF s2x, s2y;
    sine2<fusedHere> (ax, ay, s2x, s2y);
    const VF bx = hn::Sub (hn::Add (s2x, fourthPower<fusedHere> (s2x)), t);
    const VF by = hn::Sub (hn::Add (s2y, fourthPower<fusedHere> (s2y)), t);

    VF s3x, s3y;
    sine2<fusedHere> (bx, by, s3x, s3y);
    ex = hn::Sub (madd<fusedHere> (s3x, s3x, s3x), t);
    ey = hn::Sub (madd<fusedHere> (s3y, s3y, s3y), t);
}

// Runs `step (from, count)` over [0, n) in rounds of `round` samples; the last, shorter round
// once more on a zero-padded copy the step makes itself (count < round), so that every sample takes
// the vector operations.
template <typename Step>
HWY_INLINE void inRounds (int n, int round, Step&& step)
{
    int i = 0;
    for (; i + round <= n; i += round)
        step (i, round);
    if (i < n)
        step (i, n - i);
}

// Copies count values into a zeroed buffer of a whole round, or reads straight from `from`.
template <typename T, size_t Size>
HWY_INLINE const T* padded (const T* from, int count, T (&buffer)[Size])
{
    if (count == (int) Size)
        return from;
    std::fill (buffer, buffer + Size, T (0));
    std::copy (from, from + count, buffer);
    return buffer;
}

void sineBlockVector (const float* in, float* out, int n)
{
    const DF d;
    inRounds (n, 2 * LF, [&] (int i, int count)
    {
        HWY_ALIGN float inBuffer[(size_t) (2 * LF)], outBuffer[(size_t) (2 * LF)];
        const float* x = padded (in + i, count, inBuffer);
        VF sx, sy;
        sine2<false> (hn::LoadU (d, x), hn::LoadU (d, x + LF), sx, sy);
        float* o = count == 2 * LF ? out + i : outBuffer;
        hn::StoreU (sx, d, o);
        hn::StoreU (sy, d, o + LF);
        if (o == outBuffer)
            std::copy (outBuffer, outBuffer + count, out + i);
    });
}

void sineCascadeBlockVector (const float* drive, float* e, int n)
{
    const DF d;
    inRounds (n, 2 * LF, [&] (int i, int count)
    {
        HWY_ALIGN float inBuffer[(size_t) (2 * LF)], outBuffer[(size_t) (2 * LF)];
        const float* x = padded (drive + i, count, inBuffer);
        VF ex, ey;
        cascade2 (hn::LoadU (d, x), hn::LoadU (d, x + LF), ex, ey);
        float* o = count == 2 * LF ? e + i : outBuffer;
        hn::StoreU (ex, d, o);
        hn::StoreU (ey, d, o + LF);
        if (o == outBuffer)
            std::copy (outBuffer, outBuffer + count, e + i);
    });
}

// One soft-clip step, 1.5 u (1 - u^2 / 3), on the floats of one vector of doubles: the square in
// single precision and the rest in double, as the per-sample path rounds it.
HWY_INLINE VH clipStepExact (VH u)
{
    const DD dd;
    const DH dh;
    const VD w = hn::Sub (hn::Set (dd, 1.0), hn::Mul (hn::PromoteTo (dd, hn::Mul (u, u)), hn::Set (dd, oneThird)));
    return hn::DemoteTo (dh, hn::Mul (hn::Mul (hn::Set (dd, 1.5), hn::PromoteTo (dd, u)), w));
}

// The same step in single precision with a fused multiply-add, as u (1.5 - 0.5 u^2): the bracket
// rounded once by the fused operation and the product once more, where the exact step rounds the
// double formula once. Within an ulp or two of it (far below -120 dB of the signal) and free of
// the conversions to double that bound the exact step.
HWY_INLINE VF clipStepFused (VF u)
{
    const DF d;
    return hn::Mul (u, hn::MulAdd (hn::Mul (u, u), hn::Set (d, -0.5f), hn::Set (d, 1.5f)));
}

template <class V, class D>
HWY_INLINE V clamp (D d, V x)
{
    return hn::Max (hn::Min (x, hn::Set (d, 1.0f)), hn::Set (d, -1.0f));
}

#if HWY_NATIVE_FMA
// Stores the floats of a full vector as doubles.
HWY_INLINE void storeAsDouble (VF v, double* out)
{
    const DD dd;
    const DH dh;
    hn::StoreU (hn::PromoteTo (dd, hn::LowerHalf (dh, v)), dd, out);
    hn::StoreU (hn::PromoteTo (dd, hn::UpperHalf (dh, v)), dd, out + LD);
}
#endif

void clipCascadeBlockVector (const float* drive, double* shaped, int n, float makeUpGain)
{
   #if HWY_NATIVE_FMA
    {
        const DF d;
        const VF g = hn::Set (d, makeUpGain);
        inRounds (n, 2 * LF, [&] (int i, int count)
        {
            HWY_ALIGN float inBuffer[(size_t) (2 * LF)];
            HWY_ALIGN double outBuffer[(size_t) (2 * LF)];
            const float* x = padded (drive + i, count, inBuffer);
            VF u = clamp (d, hn::LoadU (d, x)), w = clamp (d, hn::LoadU (d, x + LF));
            for (int k = 0; k < 3; ++k)
            {
                u = clipStepFused (u);
                w = clipStepFused (w);
            }
            double* o = count == 2 * LF ? shaped + i : outBuffer;
            storeAsDouble (hn::Mul (u, g), o);
            storeAsDouble (hn::Mul (w, g), o + LF);
            if (o == outBuffer)
                std::copy (outBuffer, outBuffer + count, shaped + i);
        });
    }
   #else
    {
        // The conversions between float and double bound this kernel: two independent vectors of
        // doubles per round.
        const DD dd;
        const DH dh;
        const VH g = hn::Set (dh, makeUpGain);
        inRounds (n, 2 * LD, [&] (int i, int count)
        {
            HWY_ALIGN float inBuffer[(size_t) (2 * LD)];
            HWY_ALIGN double outBuffer[(size_t) (2 * LD)];
            const float* x = padded (drive + i, count, inBuffer);
            VH u = clamp (dh, hn::LoadU (dh, x)), w = clamp (dh, hn::LoadU (dh, x + LD));
            for (int k = 0; k < 3; ++k)
            {
                u = clipStepExact (u);
                w = clipStepExact (w);
            }
            double* o = count == 2 * LD ? shaped + i : outBuffer;
            hn::StoreU (hn::PromoteTo (dd, hn::Mul (u, g)), dd, o);
            hn::StoreU (hn::PromoteTo (dd, hn::Mul (w, g)), dd, o + LD);
            if (o == outBuffer)
                std::copy (outBuffer, outBuffer + count, shaped + i);
        });
    }
   #endif
}

// (float) (v * x) with the product in double, for the floats of one vector of doubles.
HWY_INLINE VH driveHalf (const float* v, const double* x)
{
    const DD dd;
    const DH dh;
    return hn::DemoteTo (dh, hn::Mul (hn::PromoteTo (dd, hn::LoadU (dh, v)), hn::LoadU (dd, x)));
}

void driveBlockVector (const float* v, const double* x, float* drive, int n)
{
    const DH dh;
    int i = 0;
    for (; i + LD <= n; i += LD)
        hn::StoreU (driveHalf (v + i, x + i), dh, drive + i);
    for (; i < n; ++i)
        drive[i] = (float) ((double) v[i] * x[i]);
}

// x = (1 - v) x + shaped, (1 - v) in single precision; the product and the sum rounded each or fused.
template <bool Fused>
HWY_INLINE void blendHalf (const float* v, double* x, VD shaped)
{
    const DD dd;
    const DH dh;
    const VD dry = hn::PromoteTo (dd, hn::Sub (hn::Set (dh, 1.0f), hn::LoadU (dh, v)));
    hn::StoreU (madd<Fused> (dry, hn::LoadU (dd, x), shaped), dd, x);
}

void blendBlockVector (const float* v, double* x, const double* shaped, int n)
{
    const DD dd;
    int i = 0;
    for (; i + LD <= n; i += LD)
        blendHalf<false> (v + i, x + i, hn::LoadU (dd, shaped + i));
    for (; i < n; ++i)
        x[i] = (double) (1.0f - v[i]) * x[i] + shaped[i];
}

#if HWY_NATIVE_FMA
// A full vector of drives.
HWY_INLINE VF driveFull (const float* v, const double* x)
{
    const DF d;
    return hn::Combine (d, driveHalf (v + LD, x + LD), driveHalf (v, x));
}
#endif

void driveSineCascadeBlockVector (const float* v, const double* x, float* e, int n)
{
   #if HWY_NATIVE_FMA
    {
        // The drive and the cascade in one pass: no drive is stored and loaded again.
        const DF d;
        inRounds (n, 2 * LF, [&] (int i, int count)
        {
            HWY_ALIGN float vBuffer[(size_t) (2 * LF)], outBuffer[(size_t) (2 * LF)];
            HWY_ALIGN double xBuffer[(size_t) (2 * LF)];
            const float* vi = padded (v + i, count, vBuffer);
            const double* xi = padded (x + i, count, xBuffer);
            VF ex, ey;
            cascade2 (driveFull (vi, xi), driveFull (vi + LF, xi + LF), ex, ey);
            float* o = count == 2 * LF ? e + i : outBuffer;
            hn::StoreU (ex, d, o);
            hn::StoreU (ey, d, o + LF);
            if (o == outBuffer)
                std::copy (outBuffer, outBuffer + count, e + i);
        });
    }
   #else
    {
        float drive[64];
        for (int i = 0; i < n; i += 64)
        {
            const int count = std::min (64, n - i);
            driveBlockVector (v + i, x + i, drive, count);
            sineCascadeBlockVector (drive, e + i, count);
        }
    }
   #endif
}

void driveClipBlendBlockVector (const float* v, double* x, int n, float makeUpGain)
{
   #if HWY_NATIVE_FMA
    {
        // The drive, the clip cascade and the blend in one pass over the samples.
        const DF d;
        const DD dd;
        const DH dh;
        const VF g = hn::Set (d, makeUpGain);
        inRounds (n, 2 * LF, [&] (int i, int count)
        {
            HWY_ALIGN float vBuffer[(size_t) (2 * LF)];
            HWY_ALIGN double xBuffer[(size_t) (2 * LF)];
            const float* vi = padded (v + i, count, vBuffer);
            double* xi = count == 2 * LF ? x + i : xBuffer;
            if (xi == xBuffer)
            {
                std::fill (xBuffer, xBuffer + 2 * LF, 0.0);
                std::copy (x + i, x + i + count, xBuffer);
            }
            VF u = clamp (d, driveFull (vi, xi)), w = clamp (d, driveFull (vi + LF, xi + LF));
            for (int k = 0; k < 3; ++k)
            {
                u = clipStepFused (u);
                w = clipStepFused (w);
            }
            u = hn::Mul (u, g);
            w = hn::Mul (w, g);
            blendHalf<true> (vi, xi, hn::PromoteTo (dd, hn::LowerHalf (dh, u)));
            blendHalf<true> (vi + LD, xi + LD, hn::PromoteTo (dd, hn::UpperHalf (dh, u)));
            blendHalf<true> (vi + LF, xi + LF, hn::PromoteTo (dd, hn::LowerHalf (dh, w)));
            blendHalf<true> (vi + LF + LD, xi + LF + LD, hn::PromoteTo (dd, hn::UpperHalf (dh, w)));
            if (xi == xBuffer)
                std::copy (xBuffer, xBuffer + count, x + i);
        });
    }
   #else
    {
        float drive[64];
        double shaped[64];
        for (int i = 0; i < n; i += 64)
        {
            const int count = std::min (64, n - i);
            driveBlockVector (v + i, x + i, drive, count);
            clipCascadeBlockVector (drive, shaped, count, makeUpGain);
            blendBlockVector (v + i, x + i, shaped, count);
        }
    }
   #endif
}
} // namespace kestrin::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin
{
float sineSingle (float x) noexcept
{
    const float ax = std::fabs (x);
    if (! (ax <= largest))
        return std::sin (x);

    int j = (int) (ax * fourOverPi);
    j = (j + 1) & ~1;
    const float y = (float) j;

    const float r = ((ax - y * dp1) - y * dp2) - y * dp3;
    const float z = r * r;

    float p;
    if ((j & 2) != 0)
    {
        p = ((cos1 * z + cos2) * z + cos3) * z * z;
        p = p - 0.5f * z;
        p = p + 1.0f;
    }
    else
    {
        p = ((sin1 * z + sin2) * z + sin3) * z * r + r;
    }

    const bool negative = std::signbit (x) != ((j & 4) != 0);
    return negative ? -p : p;
}

HWY_EXPORT (sineBlockVector);
HWY_EXPORT (sineCascadeBlockVector);
HWY_EXPORT (clipCascadeBlockVector);
HWY_EXPORT (driveBlockVector);
HWY_EXPORT (blendBlockVector);
HWY_EXPORT (driveSineCascadeBlockVector);
HWY_EXPORT (driveClipBlendBlockVector);

void sineBlock (const float* in, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (sineBlockVector) (in, out, n);
}

void sineCascadeBlock (const float* drive, float* e, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (sineCascadeBlockVector) (drive, e, n);
}

void clipCascadeBlock (const float* drive, double* shaped, int n, float makeUpGain) noexcept
{
    HWY_DYNAMIC_DISPATCH (clipCascadeBlockVector) (drive, shaped, n, makeUpGain);
}

void driveBlock (const float* v, const double* x, float* drive, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (driveBlockVector) (v, x, drive, n);
}

void blendBlock (const float* v, double* x, const double* shaped, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (blendBlockVector) (v, x, shaped, n);
}

void driveSineCascadeBlock (const float* v, const double* x, float* e, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (driveSineCascadeBlockVector) (v, x, e, n);
}

void driveClipBlendBlock (const float* v, double* x, int n, float makeUpGain) noexcept
{
    HWY_DYNAMIC_DISPATCH (driveClipBlendBlockVector) (v, x, n, makeUpGain);
}
} // namespace kestrin
#endif

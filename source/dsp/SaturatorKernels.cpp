#include "SaturatorKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "CpuFeatures.h"

#if defined (__x86_64__) || defined (_M_X64)
 #include <immintrin.h>
 #define KESTRIN_SSE2 1
#endif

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

#if KESTRIN_SSE2
namespace
{
inline __m128 absPs (__m128 v) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
}

// Four sines at once, the same operations as sineSingle lane by lane.
inline __m128 sinePs (__m128 x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 ax = _mm_andnot_ps (signBit, x);

    // Every lane within the first quarter period (no reduction, the sine polynomial): the usual case
    // for the cascades' small drives. The same operations as the full path with a quadrant of 0.
    if (_mm_movemask_ps (_mm_cmplt_ps (_mm_mul_ps (ax, _mm_set1_ps (fourOverPi)), _mm_set1_ps (1.0f))) == 0xf)
    {
        const __m128 z = _mm_mul_ps (ax, ax);
        __m128 s = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (sin1), z), _mm_set1_ps (sin2));
        s = _mm_add_ps (_mm_mul_ps (s, z), _mm_set1_ps (sin3));
        s = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (s, z), ax), ax);
        return _mm_xor_ps (s, _mm_and_ps (x, signBit));
    }

    // Anything beyond the reduction's range (or not finite) is left to the C library.
    const __m128 inRange = _mm_cmple_ps (ax, _mm_set1_ps (largest));

    __m128i j = _mm_cvttps_epi32 (_mm_mul_ps (_mm_and_ps (ax, inRange), _mm_set1_ps (fourOverPi)));
    j = _mm_and_si128 (_mm_add_epi32 (j, _mm_set1_epi32 (1)), _mm_set1_epi32 (~1));
    const __m128 y = _mm_cvtepi32_ps (j);

    __m128 r = _mm_sub_ps (ax, _mm_mul_ps (y, _mm_set1_ps (dp1)));
    r = _mm_sub_ps (r, _mm_mul_ps (y, _mm_set1_ps (dp2)));
    r = _mm_sub_ps (r, _mm_mul_ps (y, _mm_set1_ps (dp3)));
    const __m128 z = _mm_mul_ps (r, r);

    __m128 c = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (cos1), z), _mm_set1_ps (cos2));
    c = _mm_add_ps (_mm_mul_ps (c, z), _mm_set1_ps (cos3));
    c = _mm_mul_ps (_mm_mul_ps (c, z), z);
    c = _mm_sub_ps (c, _mm_mul_ps (_mm_set1_ps (0.5f), z));
    c = _mm_add_ps (c, _mm_set1_ps (1.0f));

    __m128 s = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (sin1), z), _mm_set1_ps (sin2));
    s = _mm_add_ps (_mm_mul_ps (s, z), _mm_set1_ps (sin3));
    s = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (s, z), r), r);

    const __m128 useCos = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (j, _mm_set1_epi32 (2)), _mm_set1_epi32 (2)));
    __m128 p = _mm_or_ps (_mm_and_ps (useCos, c), _mm_andnot_ps (useCos, s));

    const __m128 flip = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (j, _mm_set1_epi32 (4)), 29));
    p = _mm_xor_ps (p, _mm_xor_ps (_mm_and_ps (x, signBit), flip));

    if (_mm_movemask_ps (inRange) != 0xf)
    {
        alignas (16) float in[4], out[4];
        _mm_store_ps (in, x);
        _mm_store_ps (out, p);
        for (int k = 0; k < 4; ++k)
            if (! (std::fabs (in[k]) <= largest))
                out[k] = std::sin (in[k]);
        p = _mm_load_ps (out);
    }

    return p;
}
} // namespace
#endif

#if KESTRIN_SSE2
namespace
{
// Eight lanes of sinePs for processors with AVX2 (chosen at run time); the same operations.
__attribute__ ((target ("avx2"))) inline __m256 absPs8 (__m256 v) noexcept
{
    return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), v);
}

// Lanes within the first quarter period (no reduction, the sine polynomial): see sinePs.
__attribute__ ((target ("avx2"))) inline __m256 inFirstQuarter8 (__m256 x) noexcept
{
    const __m256 ax = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x);
    return _mm256_cmp_ps (_mm256_mul_ps (ax, _mm256_set1_ps (fourOverPi)), _mm256_set1_ps (1.0f), _CMP_LT_OQ);
}

// The polynomial is odd and rounding to nearest is symmetric, so on x itself it gives the sign the
// full path puts back -- except for -0, whose sign bit is ORed in.
__attribute__ ((target ("avx2"))) inline __m256 sineQuarter8 (__m256 x) noexcept
{
    const __m256 z = _mm256_mul_ps (x, x);
    __m256 s = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (sin1), z), _mm256_set1_ps (sin2));
    s = _mm256_add_ps (_mm256_mul_ps (s, z), _mm256_set1_ps (sin3));
    s = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (s, z), x), x);
    return _mm256_or_ps (s, _mm256_and_ps (x, _mm256_set1_ps (-0.0f)));
}

__attribute__ ((target ("avx2"))) inline __m256 sineFull8 (__m256 x) noexcept
{
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 ax = _mm256_andnot_ps (signBit, x);
    const __m256 inRange = _mm256_cmp_ps (ax, _mm256_set1_ps (largest), _CMP_LE_OQ);

    __m256i j = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_and_ps (ax, inRange), _mm256_set1_ps (fourOverPi)));
    j = _mm256_and_si256 (_mm256_add_epi32 (j, _mm256_set1_epi32 (1)), _mm256_set1_epi32 (~1));
    const __m256 y = _mm256_cvtepi32_ps (j);

    __m256 r = _mm256_sub_ps (ax, _mm256_mul_ps (y, _mm256_set1_ps (dp1)));
    r = _mm256_sub_ps (r, _mm256_mul_ps (y, _mm256_set1_ps (dp2)));
    r = _mm256_sub_ps (r, _mm256_mul_ps (y, _mm256_set1_ps (dp3)));
    const __m256 z = _mm256_mul_ps (r, r);

    __m256 c = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (cos1), z), _mm256_set1_ps (cos2));
    c = _mm256_add_ps (_mm256_mul_ps (c, z), _mm256_set1_ps (cos3));
    c = _mm256_mul_ps (_mm256_mul_ps (c, z), z);
    c = _mm256_sub_ps (c, _mm256_mul_ps (_mm256_set1_ps (0.5f), z));
    c = _mm256_add_ps (c, _mm256_set1_ps (1.0f));

    __m256 s = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (sin1), z), _mm256_set1_ps (sin2));
    s = _mm256_add_ps (_mm256_mul_ps (s, z), _mm256_set1_ps (sin3));
    s = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (s, z), r), r);

    const __m256 useCos = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (j, _mm256_set1_epi32 (2)), _mm256_set1_epi32 (2)));
    __m256 p = _mm256_blendv_ps (s, c, useCos);

    const __m256 flip = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_and_si256 (j, _mm256_set1_epi32 (4)), 29));
    p = _mm256_xor_ps (p, _mm256_xor_ps (_mm256_and_ps (x, signBit), flip));

    if (_mm256_movemask_ps (inRange) != 0xff)
    {
        alignas (32) float in[8], out[8];
        _mm256_store_ps (in, x);
        _mm256_store_ps (out, p);
        for (int k = 0; k < 8; ++k)
            if (! (std::fabs (in[k]) <= largest))
                out[k] = std::sin (in[k]);
        p = _mm256_load_ps (out);
    }

    return p;
}

__attribute__ ((target ("avx2"))) inline __m256 sinePs8 (__m256 x) noexcept
{
    return _mm256_movemask_ps (inFirstQuarter8 (x)) == 0xff ? sineQuarter8 (x) : sineFull8 (x);
}

// Two independent vectors at once, so that their dependency chains overlap.
__attribute__ ((target ("avx2"))) inline void sinePs8x2 (__m256 x, __m256 y, __m256& sx, __m256& sy) noexcept
{
    if (_mm256_movemask_ps (_mm256_and_ps (inFirstQuarter8 (x), inFirstQuarter8 (y))) == 0xff)
    {
        sx = sineQuarter8 (x);
        sy = sineQuarter8 (y);
    }
    else
    {
        sx = sineFull8 (x);
        sy = sineFull8 (y);
    }
}

// The sine cascade of sineCascadeBlock on two vectors of eight, interleaved. The magnitudes of the even
// powers are left out: a product of an even number of equal factors is never negative (nor -0).
__attribute__ ((target ("avx2"))) inline void cascade8x2 (__m256 dx, __m256 dy, __m256& ex, __m256& ey) noexcept
{
    const __m256 t = _mm256_set1_ps (tenth);
    __m256 s1x, s1y;
    sinePs8x2 (dx, dy, s1x, s1y);
    __m256 px = _mm256_mul_ps (s1x, s1x), py = _mm256_mul_ps (s1y, s1y);
    for (int k = 0; k < 6; ++k)
    {
        px = _mm256_mul_ps (px, s1x);
        py = _mm256_mul_ps (py, s1y);
    }
    const __m256 ax = _mm256_sub_ps (_mm256_add_ps (s1x, px), t);
    const __m256 ay = _mm256_sub_ps (_mm256_add_ps (s1y, py), t);

    __m256 s2x, s2y;
    sinePs8x2 (ax, ay, s2x, s2y);
    const __m256 qx = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (s2x, s2x), s2x), s2x);
    const __m256 qy = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (s2y, s2y), s2y), s2y);
    const __m256 bx = _mm256_sub_ps (_mm256_add_ps (s2x, qx), t);
    const __m256 by = _mm256_sub_ps (_mm256_add_ps (s2y, qy), t);

    __m256 s3x, s3y;
    sinePs8x2 (bx, by, s3x, s3y);
    ex = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (s3x, s3x), s3x), t);
    ey = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (s3y, s3y), s3y), t);
}

// Sixteen lanes for processors with AVX-512 (chosen at run time): sinePs8's operations, lane by lane.
#define KESTRIN_AVX512 __attribute__ ((target ("avx512f,avx512dq")))

KESTRIN_AVX512 inline __mmask16 inFirstQuarter16 (__m512 x) noexcept
{
    return _mm512_cmp_ps_mask (_mm512_mul_ps (_mm512_abs_ps (x), _mm512_set1_ps (fourOverPi)), _mm512_set1_ps (1.0f), _CMP_LT_OQ);
}

KESTRIN_AVX512 inline __m512 sineQuarter16 (__m512 x) noexcept
{
    const __m512 z = _mm512_mul_ps (x, x);
    __m512 s = _mm512_add_ps (_mm512_mul_ps (_mm512_set1_ps (sin1), z), _mm512_set1_ps (sin2));
    s = _mm512_add_ps (_mm512_mul_ps (s, z), _mm512_set1_ps (sin3));
    s = _mm512_add_ps (_mm512_mul_ps (_mm512_mul_ps (s, z), x), x);
    return _mm512_or_ps (s, _mm512_and_ps (x, _mm512_set1_ps (-0.0f)));
}

KESTRIN_AVX512 inline __m512 sineFull16 (__m512 x) noexcept
{
    const __m512 signBit = _mm512_set1_ps (-0.0f);
    const __m512 ax = _mm512_abs_ps (x);
    const __mmask16 inRange = _mm512_cmp_ps_mask (ax, _mm512_set1_ps (largest), _CMP_LE_OQ);

    __m512i j = _mm512_cvttps_epi32 (_mm512_mul_ps (_mm512_maskz_mov_ps (inRange, ax), _mm512_set1_ps (fourOverPi)));
    j = _mm512_and_si512 (_mm512_add_epi32 (j, _mm512_set1_epi32 (1)), _mm512_set1_epi32 (~1));
    const __m512 y = _mm512_cvtepi32_ps (j);

    __m512 r = _mm512_sub_ps (ax, _mm512_mul_ps (y, _mm512_set1_ps (dp1)));
    r = _mm512_sub_ps (r, _mm512_mul_ps (y, _mm512_set1_ps (dp2)));
    r = _mm512_sub_ps (r, _mm512_mul_ps (y, _mm512_set1_ps (dp3)));
    const __m512 z = _mm512_mul_ps (r, r);

    __m512 c = _mm512_add_ps (_mm512_mul_ps (_mm512_set1_ps (cos1), z), _mm512_set1_ps (cos2));
    c = _mm512_add_ps (_mm512_mul_ps (c, z), _mm512_set1_ps (cos3));
    c = _mm512_mul_ps (_mm512_mul_ps (c, z), z);
    c = _mm512_sub_ps (c, _mm512_mul_ps (_mm512_set1_ps (0.5f), z));
    c = _mm512_add_ps (c, _mm512_set1_ps (1.0f));

    __m512 s = _mm512_add_ps (_mm512_mul_ps (_mm512_set1_ps (sin1), z), _mm512_set1_ps (sin2));
    s = _mm512_add_ps (_mm512_mul_ps (s, z), _mm512_set1_ps (sin3));
    s = _mm512_add_ps (_mm512_mul_ps (_mm512_mul_ps (s, z), r), r);

    const __mmask16 useCos = _mm512_test_epi32_mask (j, _mm512_set1_epi32 (2));
    __m512 p = _mm512_mask_blend_ps (useCos, s, c);

    const __m512 flip = _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_and_si512 (j, _mm512_set1_epi32 (4)), 29));
    p = _mm512_xor_ps (p, _mm512_xor_ps (_mm512_and_ps (x, signBit), flip));

    if (inRange != 0xffff)
    {
        alignas (64) float in[16], out[16];
        _mm512_store_ps (in, x);
        _mm512_store_ps (out, p);
        for (int k = 0; k < 16; ++k)
            if (! (std::fabs (in[k]) <= largest))
                out[k] = std::sin (in[k]);
        p = _mm512_load_ps (out);
    }

    return p;
}

KESTRIN_AVX512 inline void sinePs16x2 (__m512 x, __m512 y, __m512& sx, __m512& sy) noexcept
{
    if ((inFirstQuarter16 (x) & inFirstQuarter16 (y)) == 0xffff)
    {
        sx = sineQuarter16 (x);
        sy = sineQuarter16 (y);
    }
    else
    {
        sx = sineFull16 (x);
        sy = sineFull16 (y);
    }
}

// cascade8x2 on two vectors of sixteen.
KESTRIN_AVX512 int sineCascadeAvx512 (const float* drive, float* e, int n) noexcept
{
    int i = 0;
    const __m512 t = _mm512_set1_ps (tenth);
    for (; i + 32 <= n; i += 32)
    {
        __m512 s1x, s1y;
        sinePs16x2 (_mm512_loadu_ps (drive + i), _mm512_loadu_ps (drive + i + 16), s1x, s1y);
        __m512 px = _mm512_mul_ps (s1x, s1x), py = _mm512_mul_ps (s1y, s1y);
        for (int k = 0; k < 6; ++k)
        {
            px = _mm512_mul_ps (px, s1x);
            py = _mm512_mul_ps (py, s1y);
        }
        const __m512 ax = _mm512_sub_ps (_mm512_add_ps (s1x, px), t);
        const __m512 ay = _mm512_sub_ps (_mm512_add_ps (s1y, py), t);

        __m512 s2x, s2y;
        sinePs16x2 (ax, ay, s2x, s2y);
        const __m512 qx = _mm512_mul_ps (_mm512_mul_ps (_mm512_mul_ps (s2x, s2x), s2x), s2x);
        const __m512 qy = _mm512_mul_ps (_mm512_mul_ps (_mm512_mul_ps (s2y, s2y), s2y), s2y);
        const __m512 bx = _mm512_sub_ps (_mm512_add_ps (s2x, qx), t);
        const __m512 by = _mm512_sub_ps (_mm512_add_ps (s2y, qy), t);

        __m512 s3x, s3y;
        sinePs16x2 (bx, by, s3x, s3y);
        _mm512_storeu_ps (e + i, _mm512_sub_ps (_mm512_add_ps (_mm512_mul_ps (s3x, s3x), s3x), t));
        _mm512_storeu_ps (e + i + 16, _mm512_sub_ps (_mm512_add_ps (_mm512_mul_ps (s3y, s3y), s3y), t));
    }
    return i;
}

// The sine cascade with fused multiply-adds, for processors with FMA. The same polynomials, reduction
// and quadrant logic, but each multiply-add rounded once; the powers by repeated squaring
// (s^8 = ((s^2)^2)^2); s3^2 + s3 as one fused operation. Each sine stays within a couple of ulps of
// the C library's, the cascade within a few ulps of the exact path: far below -120 dB of the signal.
// The first quarter period is tested against its bound directly (|x| < quarterBound is the same test
// as |x| * 4/pi < 1 in single precision).
float firstQuarterBound() noexcept
{
    float x = 0.78f;
    while (x * fourOverPi < 1.0f)
        x = std::nextafter (x, 1.0f);
    return x;
}

const float quarterBound = firstQuarterBound();

#define KESTRIN_FMA512 __attribute__ ((target ("avx512f,avx512dq,fma")))

KESTRIN_FMA512 inline __m512 sineQuarterFma16 (__m512 x) noexcept
{
    const __m512 z = _mm512_mul_ps (x, x);
    __m512 s = _mm512_fmadd_ps (_mm512_set1_ps (sin1), z, _mm512_set1_ps (sin2));
    s = _mm512_fmadd_ps (s, z, _mm512_set1_ps (sin3));
    s = _mm512_fmadd_ps (_mm512_mul_ps (s, z), x, x);
    return _mm512_or_ps (s, _mm512_and_ps (x, _mm512_set1_ps (-0.0f)));
}

KESTRIN_FMA512 inline __m512 sineFullFma16 (__m512 x) noexcept
{
    const __m512 signBit = _mm512_set1_ps (-0.0f);
    const __m512 ax = _mm512_abs_ps (x);
    const __mmask16 inRange = _mm512_cmp_ps_mask (ax, _mm512_set1_ps (largest), _CMP_LE_OQ);

    __m512i j = _mm512_cvttps_epi32 (_mm512_mul_ps (_mm512_maskz_mov_ps (inRange, ax), _mm512_set1_ps (fourOverPi)));
    j = _mm512_and_si512 (_mm512_add_epi32 (j, _mm512_set1_epi32 (1)), _mm512_set1_epi32 (~1));
    const __m512 y = _mm512_cvtepi32_ps (j);

    __m512 r = _mm512_fnmadd_ps (y, _mm512_set1_ps (dp1), ax);
    r = _mm512_fnmadd_ps (y, _mm512_set1_ps (dp2), r);
    r = _mm512_fnmadd_ps (y, _mm512_set1_ps (dp3), r);
    const __m512 z = _mm512_mul_ps (r, r);

    __m512 c = _mm512_fmadd_ps (_mm512_set1_ps (cos1), z, _mm512_set1_ps (cos2));
    c = _mm512_fmadd_ps (c, z, _mm512_set1_ps (cos3));
    c = _mm512_fnmadd_ps (_mm512_set1_ps (0.5f), z, _mm512_mul_ps (_mm512_mul_ps (c, z), z));
    c = _mm512_add_ps (c, _mm512_set1_ps (1.0f));

    __m512 s = _mm512_fmadd_ps (_mm512_set1_ps (sin1), z, _mm512_set1_ps (sin2));
    s = _mm512_fmadd_ps (s, z, _mm512_set1_ps (sin3));
    s = _mm512_fmadd_ps (_mm512_mul_ps (s, z), r, r);

    const __mmask16 useCos = _mm512_test_epi32_mask (j, _mm512_set1_epi32 (2));
    __m512 p = _mm512_mask_blend_ps (useCos, s, c);

    const __m512 flip = _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_and_si512 (j, _mm512_set1_epi32 (4)), 29));
    p = _mm512_xor_ps (p, _mm512_xor_ps (_mm512_and_ps (x, signBit), flip));

    if (inRange != 0xffff)
    {
        alignas (64) float in[16], out[16];
        _mm512_store_ps (in, x);
        _mm512_store_ps (out, p);
        for (int k = 0; k < 16; ++k)
            if (! (std::fabs (in[k]) <= largest))
                out[k] = std::sin (in[k]);
        p = _mm512_load_ps (out);
    }

    return p;
}

KESTRIN_FMA512 inline __mmask16 inFirstQuarterFma16 (__m512 x) noexcept
{
    return _mm512_cmp_ps_mask (_mm512_abs_ps (x), _mm512_set1_ps (quarterBound), _CMP_LT_OQ);
}

KESTRIN_FMA512 inline void sineFma16x2 (__m512 x, __m512 y, __m512& sx, __m512& sy) noexcept
{
    if ((inFirstQuarterFma16 (x) & inFirstQuarterFma16 (y)) == 0xffff)
    {
        sx = sineQuarterFma16 (x);
        sy = sineQuarterFma16 (y);
    }
    else
    {
        sx = sineFullFma16 (x);
        sy = sineFullFma16 (y);
    }
}

KESTRIN_FMA512 inline __m512 eighthPower16 (__m512 s) noexcept
{
    const __m512 s2 = _mm512_mul_ps (s, s), s4 = _mm512_mul_ps (s2, s2);
    return _mm512_mul_ps (s4, s4);
}

KESTRIN_FMA512 inline __m512 fourthPower16 (__m512 s) noexcept
{
    const __m512 s2 = _mm512_mul_ps (s, s);
    return _mm512_mul_ps (s2, s2);
}

// The cascade on two vectors of sixteen drives, interleaved.
KESTRIN_FMA512 inline void sineCascadeFma16x2 (__m512 dx, __m512 dy, __m512& ex, __m512& ey) noexcept
{
    const __m512 t = _mm512_set1_ps (tenth);
    __m512 s1x, s1y;
    sineFma16x2 (dx, dy, s1x, s1y);
    const __m512 ax = _mm512_sub_ps (_mm512_add_ps (s1x, eighthPower16 (s1x)), t);
    const __m512 ay = _mm512_sub_ps (_mm512_add_ps (s1y, eighthPower16 (s1y)), t);

    __m512 s2x, s2y;
    sineFma16x2 (ax, ay, s2x, s2y);
    const __m512 bx = _mm512_sub_ps (_mm512_add_ps (s2x, fourthPower16 (s2x)), t);
    const __m512 by = _mm512_sub_ps (_mm512_add_ps (s2y, fourthPower16 (s2y)), t);

    __m512 s3x, s3y;
    sineFma16x2 (bx, by, s3x, s3y);
    ex = _mm512_sub_ps (_mm512_fmadd_ps (s3x, s3x, s3x), t);
    ey = _mm512_sub_ps (_mm512_fmadd_ps (s3y, s3y, s3y), t);
}

KESTRIN_FMA512 int sineCascadeFma512 (const float* drive, float* e, int n) noexcept
{
    int i = 0;
    for (; i + 32 <= n; i += 32)
    {
        __m512 ex, ey;
        sineCascadeFma16x2 (_mm512_loadu_ps (drive + i), _mm512_loadu_ps (drive + i + 16), ex, ey);
        _mm512_storeu_ps (e + i, ex);
        _mm512_storeu_ps (e + i + 16, ey);
    }
    return i;
}

// Sixteen drives (float) (v * x) with the product in double, as driveBlock forms them.
KESTRIN_FMA512 inline __m512 drive16 (const float* v, const double* x) noexcept
{
    const __m512 volume = _mm512_loadu_ps (v);
    const __m256 lo = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_cvtps_pd (_mm512_castps512_ps256 (volume)), _mm512_loadu_pd (x)));
    const __m256 hi = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_cvtps_pd (_mm512_extractf32x8_ps (volume, 1)), _mm512_loadu_pd (x + 8)));
    return _mm512_insertf32x8 (_mm512_castps256_ps512 (lo), hi, 1);
}

// The drive and the sine cascade in one pass: no drive is stored and loaded again.
KESTRIN_FMA512 int driveSineCascadeFma512 (const float* v, const double* x, float* e, int n) noexcept
{
    int i = 0;
    for (; i + 32 <= n; i += 32)
    {
        __m512 ex, ey;
        sineCascadeFma16x2 (drive16 (v + i, x + i), drive16 (v + i + 16, x + i + 16), ex, ey);
        _mm512_storeu_ps (e + i, ex);
        _mm512_storeu_ps (e + i + 16, ey);
    }
    return i;
}

// x = (1 - v) x + shaped for sixteen samples, the product and the sum in one fused operation.
KESTRIN_FMA512 inline void blend16 (const float* v, double* x, __m512 shaped) noexcept
{
    const __m512 dry = _mm512_sub_ps (_mm512_set1_ps (1.0f), _mm512_loadu_ps (v));
    _mm512_storeu_pd (x, _mm512_fmadd_pd (_mm512_cvtps_pd (_mm512_castps512_ps256 (dry)), _mm512_loadu_pd (x),
                                          _mm512_cvtps_pd (_mm512_castps512_ps256 (shaped))));
    _mm512_storeu_pd (x + 8, _mm512_fmadd_pd (_mm512_cvtps_pd (_mm512_extractf32x8_ps (dry, 1)), _mm512_loadu_pd (x + 8),
                                              _mm512_cvtps_pd (_mm512_extractf32x8_ps (shaped, 1))));
}

// sineCascadeFma512's operations eight lanes at a time, for processors with AVX2 and FMA.
#define KESTRIN_FMA256 __attribute__ ((target ("avx2,fma")))

KESTRIN_FMA256 inline __m256 sineQuarterFma8 (__m256 x) noexcept
{
    const __m256 z = _mm256_mul_ps (x, x);
    __m256 s = _mm256_fmadd_ps (_mm256_set1_ps (sin1), z, _mm256_set1_ps (sin2));
    s = _mm256_fmadd_ps (s, z, _mm256_set1_ps (sin3));
    s = _mm256_fmadd_ps (_mm256_mul_ps (s, z), x, x);
    return _mm256_or_ps (s, _mm256_and_ps (x, _mm256_set1_ps (-0.0f)));
}

KESTRIN_FMA256 inline __m256 sineFullFma8 (__m256 x) noexcept
{
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 ax = _mm256_andnot_ps (signBit, x);
    const __m256 inRange = _mm256_cmp_ps (ax, _mm256_set1_ps (largest), _CMP_LE_OQ);

    __m256i j = _mm256_cvttps_epi32 (_mm256_mul_ps (_mm256_and_ps (ax, inRange), _mm256_set1_ps (fourOverPi)));
    j = _mm256_and_si256 (_mm256_add_epi32 (j, _mm256_set1_epi32 (1)), _mm256_set1_epi32 (~1));
    const __m256 y = _mm256_cvtepi32_ps (j);

    __m256 r = _mm256_fnmadd_ps (y, _mm256_set1_ps (dp1), ax);
    r = _mm256_fnmadd_ps (y, _mm256_set1_ps (dp2), r);
    r = _mm256_fnmadd_ps (y, _mm256_set1_ps (dp3), r);
    const __m256 z = _mm256_mul_ps (r, r);

    __m256 c = _mm256_fmadd_ps (_mm256_set1_ps (cos1), z, _mm256_set1_ps (cos2));
    c = _mm256_fmadd_ps (c, z, _mm256_set1_ps (cos3));
    c = _mm256_fnmadd_ps (_mm256_set1_ps (0.5f), z, _mm256_mul_ps (_mm256_mul_ps (c, z), z));
    c = _mm256_add_ps (c, _mm256_set1_ps (1.0f));

    __m256 s = _mm256_fmadd_ps (_mm256_set1_ps (sin1), z, _mm256_set1_ps (sin2));
    s = _mm256_fmadd_ps (s, z, _mm256_set1_ps (sin3));
    s = _mm256_fmadd_ps (_mm256_mul_ps (s, z), r, r);

    const __m256 useCos = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (j, _mm256_set1_epi32 (2)), _mm256_set1_epi32 (2)));
    __m256 p = _mm256_blendv_ps (s, c, useCos);

    const __m256 flip = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_and_si256 (j, _mm256_set1_epi32 (4)), 29));
    p = _mm256_xor_ps (p, _mm256_xor_ps (_mm256_and_ps (x, signBit), flip));

    if (_mm256_movemask_ps (inRange) != 0xff)
    {
        alignas (32) float in[8], out[8];
        _mm256_store_ps (in, x);
        _mm256_store_ps (out, p);
        for (int k = 0; k < 8; ++k)
            if (! (std::fabs (in[k]) <= largest))
                out[k] = std::sin (in[k]);
        p = _mm256_load_ps (out);
    }

    return p;
}

KESTRIN_FMA256 inline void sineFma8x2 (__m256 x, __m256 y, __m256& sx, __m256& sy) noexcept
{
    const __m256 signBit = _mm256_set1_ps (-0.0f), bound = _mm256_set1_ps (quarterBound);
    const __m256 inX = _mm256_cmp_ps (_mm256_andnot_ps (signBit, x), bound, _CMP_LT_OQ);
    const __m256 inY = _mm256_cmp_ps (_mm256_andnot_ps (signBit, y), bound, _CMP_LT_OQ);
    if (_mm256_movemask_ps (_mm256_and_ps (inX, inY)) == 0xff)
    {
        sx = sineQuarterFma8 (x);
        sy = sineQuarterFma8 (y);
    }
    else
    {
        sx = sineFullFma8 (x);
        sy = sineFullFma8 (y);
    }
}

KESTRIN_FMA256 inline __m256 powerOfTwo8 (__m256 s, int squarings) noexcept
{
    for (int k = 0; k < squarings; ++k)
        s = _mm256_mul_ps (s, s);
    return s;
}

// The cascade on two vectors of eight drives, interleaved.
KESTRIN_FMA256 inline void sineCascadeFma8x2 (__m256 dx, __m256 dy, __m256& ex, __m256& ey) noexcept
{
    const __m256 t = _mm256_set1_ps (tenth);
    __m256 s1x, s1y;
    sineFma8x2 (dx, dy, s1x, s1y);
    const __m256 ax = _mm256_sub_ps (_mm256_add_ps (s1x, powerOfTwo8 (s1x, 3)), t);
    const __m256 ay = _mm256_sub_ps (_mm256_add_ps (s1y, powerOfTwo8 (s1y, 3)), t);

    __m256 s2x, s2y;
    sineFma8x2 (ax, ay, s2x, s2y);
    const __m256 bx = _mm256_sub_ps (_mm256_add_ps (s2x, powerOfTwo8 (s2x, 2)), t);
    const __m256 by = _mm256_sub_ps (_mm256_add_ps (s2y, powerOfTwo8 (s2y, 2)), t);

    __m256 s3x, s3y;
    sineFma8x2 (bx, by, s3x, s3y);
    ex = _mm256_sub_ps (_mm256_fmadd_ps (s3x, s3x, s3x), t);
    ey = _mm256_sub_ps (_mm256_fmadd_ps (s3y, s3y, s3y), t);
}

KESTRIN_FMA256 int sineCascadeFma (const float* drive, float* e, int n, int i) noexcept
{
    for (; i + 16 <= n; i += 16)
    {
        __m256 ex, ey;
        sineCascadeFma8x2 (_mm256_loadu_ps (drive + i), _mm256_loadu_ps (drive + i + 8), ex, ey);
        _mm256_storeu_ps (e + i, ex);
        _mm256_storeu_ps (e + i + 8, ey);
    }
    return i;
}

// Eight drives (float) (v * x) with the product in double, as driveBlock forms them.
KESTRIN_FMA256 inline __m256 drive8 (const float* v, const double* x) noexcept
{
    const __m128 lo = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (v)), _mm256_loadu_pd (x)));
    const __m128 hi = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (v + 4)), _mm256_loadu_pd (x + 4)));
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (lo), hi, 1);
}

// driveSineCascadeFma512 eight lanes at a time: the same operations lane by lane.
KESTRIN_FMA256 int driveSineCascadeFma (const float* v, const double* x, float* e, int n) noexcept
{
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        __m256 ex, ey;
        sineCascadeFma8x2 (drive8 (v + i, x + i), drive8 (v + i + 8, x + i + 8), ex, ey);
        _mm256_storeu_ps (e + i, ex);
        _mm256_storeu_ps (e + i + 8, ey);
    }
    return i;
}

// blend16's operations on eight samples.
KESTRIN_FMA256 inline void blend8 (const float* v, double* x, __m256 shaped) noexcept
{
    const __m256 dry = _mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_loadu_ps (v));
    _mm256_storeu_pd (x, _mm256_fmadd_pd (_mm256_cvtps_pd (_mm256_castps256_ps128 (dry)), _mm256_loadu_pd (x),
                                          _mm256_cvtps_pd (_mm256_castps256_ps128 (shaped))));
    _mm256_storeu_pd (x + 4, _mm256_fmadd_pd (_mm256_cvtps_pd (_mm256_extractf128_ps (dry, 1)), _mm256_loadu_pd (x + 4),
                                              _mm256_cvtps_pd (_mm256_extractf128_ps (shaped, 1))));
}

__attribute__ ((target ("avx2"))) int sineCascadeAvx2 (const float* drive, float* e, int n, int i) noexcept
{
    for (; i + 16 <= n; i += 16)
    {
        __m256 ex, ey;
        cascade8x2 (_mm256_loadu_ps (drive + i), _mm256_loadu_ps (drive + i + 8), ex, ey);
        _mm256_storeu_ps (e + i, ex);
        _mm256_storeu_ps (e + i + 8, ey);
    }

    const __m256 t = _mm256_set1_ps (tenth);
    for (; i + 8 <= n; i += 8)
    {
        const __m256 s1 = sinePs8 (_mm256_loadu_ps (drive + i));
        __m256 p = _mm256_mul_ps (s1, s1);
        for (int k = 0; k < 6; ++k)
            p = _mm256_mul_ps (p, s1);
        const __m256 a = _mm256_sub_ps (_mm256_add_ps (s1, absPs8 (p)), t);

        const __m256 s2 = sinePs8 (a);
        const __m256 q = _mm256_mul_ps (_mm256_mul_ps (_mm256_mul_ps (s2, s2), s2), s2);
        const __m256 b = _mm256_sub_ps (_mm256_add_ps (s2, absPs8 (q)), t);

        const __m256 s3 = sinePs8 (b);
        _mm256_storeu_ps (e + i, _mm256_sub_ps (_mm256_add_ps (absPs8 (_mm256_mul_ps (s3, s3)), s3), t));
    }
    return i;
}

__attribute__ ((target ("avx2"))) int sineAvx2 (const float* in, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (out + i, sinePs8 (_mm256_loadu_ps (in + i)));
    return i;
}

// Four lanes of one clip cascade for processors with AVX (chosen at run time); the same operations.
// The square and the make-up gain are products of two floats: exact in double, so a float product
// rounds them the same way.
__attribute__ ((target ("avx"))) inline __m128 clipStep4 (__m128 u) noexcept
{
    const __m256d u2 = _mm256_cvtps_pd (_mm_mul_ps (u, u));
    const __m256d w = _mm256_sub_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (u2, _mm256_set1_pd (oneThird)));
    return _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_mul_pd (_mm256_set1_pd (1.5), _mm256_cvtps_pd (u)), w));
}

// The conversions between float and double are the kernel's bottleneck (they share one port), so it
// stays at four lanes per conversion, two independent vectors interleaved.
__attribute__ ((target ("avx"))) int clipCascadeAvx (const float* drive, double* shaped, int n, float makeUpGain, int i) noexcept
{
    const __m128 g = _mm_set1_ps (makeUpGain);
    const __m128 hi1 = _mm_set1_ps (1.0f), lo1 = _mm_set1_ps (-1.0f);
    for (; i + 8 <= n; i += 8)
    {
        __m128 u = _mm_max_ps (_mm_min_ps (_mm_loadu_ps (drive + i), hi1), lo1);
        __m128 w = _mm_max_ps (_mm_min_ps (_mm_loadu_ps (drive + i + 4), hi1), lo1);
        for (int k = 0; k < 3; ++k)
        {
            u = clipStep4 (u);
            w = clipStep4 (w);
        }
        _mm256_storeu_pd (shaped + i, _mm256_cvtps_pd (_mm_mul_ps (u, g)));
        _mm256_storeu_pd (shaped + i + 4, _mm256_cvtps_pd (_mm_mul_ps (w, g)));
    }

    for (; i + 4 <= n; i += 4)
    {
        const __m128 d = _mm_loadu_ps (drive + i);
        __m128 u = _mm_max_ps (_mm_min_ps (d, _mm_set1_ps (1.0f)), _mm_set1_ps (-1.0f));
        u = clipStep4 (clipStep4 (clipStep4 (u)));
        _mm256_storeu_pd (shaped + i, _mm256_cvtps_pd (_mm_mul_ps (u, g)));
    }
    return i;
}

// clipStep4 on eight lanes with AVX-512's eight-double conversions (chosen at run time).
KESTRIN_AVX512 inline __m256 clipStep8 (__m256 u) noexcept
{
    const __m512d u2 = _mm512_cvtps_pd (_mm256_mul_ps (u, u));
    const __m512d w = _mm512_sub_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (u2, _mm512_set1_pd (oneThird)));
    return _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_mul_pd (_mm512_set1_pd (1.5), _mm512_cvtps_pd (u)), w));
}

KESTRIN_AVX512 int clipCascadeAvx512 (const float* drive, double* shaped, int n, float makeUpGain) noexcept
{
    int i = 0;
    const __m256 g = _mm256_set1_ps (makeUpGain);
    const __m256 hi1 = _mm256_set1_ps (1.0f), lo1 = _mm256_set1_ps (-1.0f);
    for (; i + 16 <= n; i += 16)
    {
        __m256 u = _mm256_max_ps (_mm256_min_ps (_mm256_loadu_ps (drive + i), hi1), lo1);
        __m256 w = _mm256_max_ps (_mm256_min_ps (_mm256_loadu_ps (drive + i + 8), hi1), lo1);
        for (int k = 0; k < 3; ++k)
        {
            u = clipStep8 (u);
            w = clipStep8 (w);
        }
        _mm512_storeu_pd (shaped + i, _mm512_cvtps_pd (_mm256_mul_ps (u, g)));
        _mm512_storeu_pd (shaped + i + 8, _mm512_cvtps_pd (_mm256_mul_ps (w, g)));
    }
    return i;
}

// The clip cascade in single precision with fused multiply-adds, for processors with FMA: each step
// 1.5 u (1 - u^2 / 3) as u (1.5 - 0.5 u^2), the bracket rounded once by the fused operation and the
// product once more, where the exact path rounds the double formula once. Within an ulp or two of
// it (far below -120 dB of the signal) and free of the conversions to double that bound that path.
__attribute__ ((target ("avx2,fma"))) inline __m256 clipStepFma8 (__m256 u) noexcept
{
    return _mm256_mul_ps (u, _mm256_fmadd_ps (_mm256_mul_ps (u, u), _mm256_set1_ps (-0.5f), _mm256_set1_ps (1.5f)));
}

__attribute__ ((target ("avx2,fma"))) inline void storeShaped8 (double* out, __m256 u) noexcept
{
    _mm256_storeu_pd (out, _mm256_cvtps_pd (_mm256_castps256_ps128 (u)));
    _mm256_storeu_pd (out + 4, _mm256_cvtps_pd (_mm256_extractf128_ps (u, 1)));
}

__attribute__ ((target ("avx2,fma"))) int clipCascadeFma (const float* drive, double* shaped, int n, float makeUpGain) noexcept
{
    int i = 0;
    const __m256 g = _mm256_set1_ps (makeUpGain);
    const __m256 hi1 = _mm256_set1_ps (1.0f), lo1 = _mm256_set1_ps (-1.0f);
    for (; i + 16 <= n; i += 16)
    {
        __m256 u = _mm256_max_ps (_mm256_min_ps (_mm256_loadu_ps (drive + i), hi1), lo1);
        __m256 w = _mm256_max_ps (_mm256_min_ps (_mm256_loadu_ps (drive + i + 8), hi1), lo1);
        for (int k = 0; k < 3; ++k)
        {
            u = clipStepFma8 (u);
            w = clipStepFma8 (w);
        }
        storeShaped8 (shaped + i, _mm256_mul_ps (u, g));
        storeShaped8 (shaped + i + 8, _mm256_mul_ps (w, g));
    }
    for (; i + 8 <= n; i += 8)
    {
        __m256 u = _mm256_max_ps (_mm256_min_ps (_mm256_loadu_ps (drive + i), hi1), lo1);
        u = clipStepFma8 (clipStepFma8 (clipStepFma8 (u)));
        storeShaped8 (shaped + i, _mm256_mul_ps (u, g));
    }
    return i;
}

// driveClipBlendFma512 eight lanes at a time: the same operations lane by lane.
__attribute__ ((target ("avx2,fma"))) int driveClipBlendFma (const float* v, double* x, int n, float makeUpGain) noexcept
{
    int i = 0;
    const __m256 g = _mm256_set1_ps (makeUpGain);
    const __m256 hi1 = _mm256_set1_ps (1.0f), lo1 = _mm256_set1_ps (-1.0f);
    for (; i + 16 <= n; i += 16)
    {
        __m256 u = _mm256_max_ps (_mm256_min_ps (drive8 (v + i, x + i), hi1), lo1);
        __m256 w = _mm256_max_ps (_mm256_min_ps (drive8 (v + i + 8, x + i + 8), hi1), lo1);
        for (int k = 0; k < 3; ++k)
        {
            u = clipStepFma8 (u);
            w = clipStepFma8 (w);
        }
        blend8 (v + i, x + i, _mm256_mul_ps (u, g));
        blend8 (v + i + 8, x + i + 8, _mm256_mul_ps (w, g));
    }
    return i;
}

// clipCascadeFma sixteen lanes at a time with AVX-512: the same operations lane by lane.
__attribute__ ((target ("avx512f,avx512dq,fma"))) inline __m512 clipStepFma16 (__m512 u) noexcept
{
    return _mm512_mul_ps (u, _mm512_fmadd_ps (_mm512_mul_ps (u, u), _mm512_set1_ps (-0.5f), _mm512_set1_ps (1.5f)));
}

__attribute__ ((target ("avx512f,avx512dq,fma"))) int clipCascadeFma512 (const float* drive, double* shaped, int n, float makeUpGain) noexcept
{
    int i = 0;
    const __m512 g = _mm512_set1_ps (makeUpGain);
    const __m512 hi1 = _mm512_set1_ps (1.0f), lo1 = _mm512_set1_ps (-1.0f);
    for (; i + 32 <= n; i += 32)
    {
        __m512 u = _mm512_max_ps (_mm512_min_ps (_mm512_loadu_ps (drive + i), hi1), lo1);
        __m512 w = _mm512_max_ps (_mm512_min_ps (_mm512_loadu_ps (drive + i + 16), hi1), lo1);
        for (int k = 0; k < 3; ++k)
        {
            u = clipStepFma16 (u);
            w = clipStepFma16 (w);
        }
        u = _mm512_mul_ps (u, g);
        w = _mm512_mul_ps (w, g);
        _mm512_storeu_pd (shaped + i, _mm512_cvtps_pd (_mm512_castps512_ps256 (u)));
        _mm512_storeu_pd (shaped + i + 8, _mm512_cvtps_pd (_mm512_extractf32x8_ps (u, 1)));
        _mm512_storeu_pd (shaped + i + 16, _mm512_cvtps_pd (_mm512_castps512_ps256 (w)));
        _mm512_storeu_pd (shaped + i + 24, _mm512_cvtps_pd (_mm512_extractf32x8_ps (w, 1)));
    }
    return i;
}

// The drive, the clip cascade and the blend in one pass over the samples.
__attribute__ ((target ("avx512f,avx512dq,fma"))) int driveClipBlendFma512 (const float* v, double* x, int n, float makeUpGain) noexcept
{
    int i = 0;
    const __m512 g = _mm512_set1_ps (makeUpGain);
    const __m512 hi1 = _mm512_set1_ps (1.0f), lo1 = _mm512_set1_ps (-1.0f);
    for (; i + 32 <= n; i += 32)
    {
        __m512 u = _mm512_max_ps (_mm512_min_ps (drive16 (v + i, x + i), hi1), lo1);
        __m512 w = _mm512_max_ps (_mm512_min_ps (drive16 (v + i + 16, x + i + 16), hi1), lo1);
        for (int k = 0; k < 3; ++k)
        {
            u = clipStepFma16 (u);
            w = clipStepFma16 (w);
        }
        blend16 (v + i, x + i, _mm512_mul_ps (u, g));
        blend16 (v + i + 16, x + i + 16, _mm512_mul_ps (w, g));
    }
    return i;
}

// driveAvx and blendAvx eight doubles at a time with AVX-512.
KESTRIN_AVX512 int driveAvx512 (const float* v, const double* x, float* drive, int n) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (drive + i, _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_cvtps_pd (_mm256_loadu_ps (v + i)), _mm512_loadu_pd (x + i))));
    return i;
}

KESTRIN_AVX512 int blendAvx512 (const float* v, double* x, const double* shaped, int n) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m512d dry = _mm512_cvtps_pd (_mm256_sub_ps (_mm256_set1_ps (1.0f), _mm256_loadu_ps (v + i)));
        _mm512_storeu_pd (x + i, _mm512_add_pd (_mm512_mul_pd (dry, _mm512_loadu_pd (x + i)), _mm512_loadu_pd (shaped + i)));
    }
    return i;
}

// The saturators' drive, (float) (v * x) in double, and blend, (1 - v) in float times x plus the
// shaped sample in double: four lanes of double at a time.
__attribute__ ((target ("avx"))) int driveAvx (const float* v, const double* x, float* drive, int n, int i) noexcept
{
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (drive + i, _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (_mm_loadu_ps (v + i)), _mm256_loadu_pd (x + i))));
    return i;
}

__attribute__ ((target ("avx"))) int blendAvx (const float* v, double* x, const double* shaped, int n, int i) noexcept
{
    for (; i + 4 <= n; i += 4)
    {
        const __m256d dry = _mm256_cvtps_pd (_mm_sub_ps (_mm_set1_ps (1.0f), _mm_loadu_ps (v + i)));
        _mm256_storeu_pd (x + i, _mm256_add_pd (_mm256_mul_pd (dry, _mm256_loadu_pd (x + i)), _mm256_loadu_pd (shaped + i)));
    }
    return i;
}
} // namespace
#endif

void sineBlock (const float* in, float* out, int n) noexcept
{
    int i = 0;
   #if KESTRIN_SSE2
    if (cpu::hasAvx2())
        i = sineAvx2 (in, out, n);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, sinePs (_mm_loadu_ps (in + i)));
   #endif
    for (; i < n; ++i)
        out[i] = sineSingle (in[i]);
}

void sineCascadeBlock (const float* drive, float* e, int n) noexcept
{
    int i = 0;

   #if KESTRIN_SSE2
    if (cpu::hasFma())
    {
        if (cpu::hasAvx512())
            i = sineCascadeFma512 (drive, e, n);
        i = sineCascadeFma (drive, e, n, i);
    }
    else if (cpu::hasAvx512())
        i = sineCascadeAvx512 (drive, e, n);
    if (cpu::hasAvx2())
        i = sineCascadeAvx2 (drive, e, n, i);

    const __m128 t = _mm_set1_ps (tenth);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 s1 = sinePs (_mm_loadu_ps (drive + i));
        __m128 p = _mm_mul_ps (s1, s1);
        for (int k = 0; k < 6; ++k)
            p = _mm_mul_ps (p, s1);
        const __m128 a = _mm_sub_ps (_mm_add_ps (s1, absPs (p)), t);

        const __m128 s2 = sinePs (a);
        const __m128 q = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (s2, s2), s2), s2);
        const __m128 b = _mm_sub_ps (_mm_add_ps (s2, absPs (q)), t);

        const __m128 s3 = sinePs (b);
        _mm_storeu_ps (e + i, _mm_sub_ps (_mm_add_ps (absPs (_mm_mul_ps (s3, s3)), s3), t));
    }
   #endif

    for (; i < n; ++i)
    {
        const float s1 = sineSingle (drive[i]);
        const float a = s1 + std::abs (s1 * s1 * s1 * s1 * s1 * s1 * s1 * s1) - tenth;
        const float s2 = sineSingle (a);
        const float b = s2 + std::abs (s2 * s2 * s2 * s2) - tenth;
        const float s3 = sineSingle (b);
        e[i] = std::abs (s3 * s3) + s3 - tenth;
    }
}

namespace
{
inline double clipScalar (float drive, float makeUpGain) noexcept
{
    float u = drive < -1.0f ? -1.0f : (1.0f < drive ? 1.0f : drive);

    for (int k = 0; k < 3; ++k)
    {
        const float u2 = u * u;
        u = (float) (1.5 * (double) u * (1.0 - (double) u2 * oneThird));
    }

    return (double) (u * makeUpGain);
}

#if KESTRIN_SSE2
// Four lanes of one soft-clip step: the float square and product as in clipStep4, the rest in two
// double halves.
inline __m128 clipStep (__m128 u) noexcept
{
    const __m128 u2 = _mm_mul_ps (u, u);
    const __m128d one = _mm_set1_pd (1.0), third = _mm_set1_pd (oneThird), half3 = _mm_set1_pd (1.5);
    const __m128d wLo = _mm_sub_pd (one, _mm_mul_pd (_mm_cvtps_pd (u2), third));
    const __m128d wHi = _mm_sub_pd (one, _mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (u2, u2)), third));
    const __m128d lo = _mm_mul_pd (_mm_mul_pd (half3, _mm_cvtps_pd (u)), wLo);
    const __m128d hi = _mm_mul_pd (_mm_mul_pd (half3, _mm_cvtps_pd (_mm_movehl_ps (u, u))), wHi);
    return _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi));
}
#endif
} // namespace

void clipCascadeBlock (const float* drive, double* shaped, int n, float makeUpGain) noexcept
{
    int i = 0;

   #if KESTRIN_SSE2
    if (cpu::hasFma())
    {
        if (cpu::hasAvx512())
            i = clipCascadeFma512 (drive, shaped, n, makeUpGain);
        i += clipCascadeFma (drive + i, shaped + i, n - i, makeUpGain);
    }
    else if (cpu::hasAvx512())
        i = clipCascadeAvx512 (drive, shaped, n, makeUpGain);
    if (cpu::hasAvx())
        i = clipCascadeAvx (drive, shaped, n, makeUpGain, i);

    const __m128 g = _mm_set1_ps (makeUpGain);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 d = _mm_loadu_ps (drive + i);
        __m128 u = _mm_max_ps (_mm_min_ps (d, _mm_set1_ps (1.0f)), _mm_set1_ps (-1.0f));
        u = clipStep (clipStep (clipStep (u)));
        const __m128 out = _mm_mul_ps (u, g);
        _mm_storeu_pd (shaped + i, _mm_cvtps_pd (out));
        _mm_storeu_pd (shaped + i + 2, _mm_cvtps_pd (_mm_movehl_ps (out, out)));
    }
   #endif

    for (; i < n; ++i)
        shaped[i] = clipScalar (drive[i], makeUpGain);
}
void driveBlock (const float* v, const double* x, float* drive, int n) noexcept
{
    int i = 0;
   #if KESTRIN_SSE2
    if (cpu::hasAvx512())
        i = driveAvx512 (v, x, drive, n);
    if (cpu::hasAvx())
        i = driveAvx (v, x, drive, n, i);
   #endif
    for (; i < n; ++i)
        drive[i] = (float) ((double) v[i] * x[i]);
}

void blendBlock (const float* v, double* x, const double* shaped, int n) noexcept
{
    int i = 0;
   #if KESTRIN_SSE2
    if (cpu::hasAvx512())
        i = blendAvx512 (v, x, shaped, n);
    if (cpu::hasAvx())
        i = blendAvx (v, x, shaped, n, i);
   #endif
    for (; i < n; ++i)
        x[i] = (double) (1.0f - v[i]) * x[i] + shaped[i];
}

void driveSineCascadeBlock (const float* v, const double* x, float* e, int n) noexcept
{
    int i = 0;
   #if KESTRIN_SSE2
    if (cpu::hasFma())
    {
        if (cpu::hasAvx512())
            i = driveSineCascadeFma512 (v, x, e, n);
        i += driveSineCascadeFma (v + i, x + i, e + i, n - i);
    }
   #endif
    if (i == n)
        return;

    float drive[64];
    for (; i < n; i += 64)
    {
        const int count = std::min (64, n - i);
        driveBlock (v + i, x + i, drive, count);
        sineCascadeBlock (drive, e + i, count);
    }
}

void driveClipBlendBlock (const float* v, double* x, int n, float makeUpGain) noexcept
{
    int i = 0;
   #if KESTRIN_SSE2
    if (cpu::hasFma())
    {
        if (cpu::hasAvx512())
            i = driveClipBlendFma512 (v, x, n, makeUpGain);
        i += driveClipBlendFma (v + i, x + i, n - i, makeUpGain);
    }
   #endif

    float drive[64];
    double shaped[64];
    for (; i < n; i += 64)
    {
        const int count = std::min (64, n - i);
        driveBlock (v + i, x + i, drive, count);
        clipCascadeBlock (drive, shaped, count, makeUpGain);
        blendBlock (v + i, x + i, shaped, count);
    }
}
} // namespace kestrin

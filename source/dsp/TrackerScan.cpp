/*
 * Runs a DC tracker's one-pole recursion along a run of samples and outputs each sample minus its
 * tracked value, dispatched to the widest instruction set at run time. TrackerPowers::update fills
 * in the pole's powers whenever the pole changes. trackerScanHere reads those powers to turn each
 * vector of samples into a prefix scan, then finishes the run with the scalar recursion and
 * returns the state for the next call.
 */
#include "TrackerScan.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/TrackerScan.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace kestrin::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

float trackerScanHere (const float* e, double* shaped, int n, const TrackerPowers& powers, float z, float gain)
{
    const float p = powers.pole, q = 1.0f - p;
    int i = 0;

    // Without fused multiply-adds the scan's extra roundings would bring the whole chain's error up
    // from 151 to 124 dB below the signal: those instruction sets run the recursion itself, with the
    // reference's roundings.
   #if HWY_TARGET != HWY_SCALAR && HWY_NATIVE_FMA
    const hn::ScalableTag<float> d;
    const hn::Half<decltype (d)> dh;
    const hn::Rebind<double, decltype (dh)> dd;
    constexpr int N = (int) hn::MaxLanes (d);
    static_assert (N >= 4 && N <= 16);
    // One doubling step per power of two below the lane count: 4 lanes take 2 steps, 8 take 3, 16
    // take 4.
    constexpr int steps = N == 4 ? 2 : N == 8 ? 3 : 4;

    // Lane j of step k takes lane j - 2^k (lane 0 where there is none: its weight is 0).
    HWY_ALIGN static constexpr std::int32_t shifted[4][16] {
        { 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 },
        { 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 },
        { 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
        { 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7 },
    };
    HWY_ALIGN static constexpr std::int32_t last[16] { N - 1, N - 1, N - 1, N - 1, N - 1, N - 1, N - 1, N - 1,
                                                       N - 1, N - 1, N - 1, N - 1, N - 1, N - 1, N - 1, N - 1 };

    const auto Q = hn::Set (d, q), G = hn::Set (d, gain), carry = hn::Load (d, powers.carry);
    const auto w0 = hn::Load (d, powers.doubling[0]), w1 = hn::Load (d, powers.doubling[1]);
    const auto w2 = hn::Load (d, powers.doubling[2]), w3 = hn::Load (d, powers.doubling[3]);
    const auto s0 = hn::SetTableIndices (d, shifted[0]), s1 = hn::SetTableIndices (d, shifted[1]);
    // Where there are fewer steps, row 0 stands in only to keep the indices valid; the if
    // constexpr blocks below never use them.
    const auto s2 = hn::SetTableIndices (d, shifted[steps > 2 ? 2 : 0]), s3 = hn::SetTableIndices (d, shifted[steps > 3 ? 3 : 0]);
    const auto toLast = hn::SetTableIndices (d, last);
    auto Z = hn::Set (d, z);

    for (; i + N <= n; i += N)
    {
        const auto E = hn::LoadU (d, e + i);
        // With N = 4, the two steps leave lane 3 = q e3 + p q e2 + p^2 q e1 + p^3 q e0; adding
        // carry times the previous state then gives each lane j its p^(j + 1) z share.
        auto y = hn::Mul (Q, E);
        y = hn::MulAdd (w0, hn::TableLookupLanes (y, s0), y);
        y = hn::MulAdd (w1, hn::TableLookupLanes (y, s1), y);
        if constexpr (steps > 2)
            y = hn::MulAdd (w2, hn::TableLookupLanes (y, s2), y);
        if constexpr (steps > 3)
            y = hn::MulAdd (w3, hn::TableLookupLanes (y, s3), y);
        const auto tracked = hn::MulAdd (carry, Z, y);
        // Broadcasts lane N - 1, the state after this vector, as the carried state for the next
        // one.
        Z = hn::TableLookupLanes (tracked, toLast);

        const auto out = hn::Mul (hn::Sub (E, tracked), G);
        hn::StoreU (hn::PromoteTo (dd, hn::LowerHalf (dh, out)), dd, shaped + i);
        hn::StoreU (hn::PromoteTo (dd, hn::UpperHalf (dh, out)), dd, shaped + i + N / 2);
    }
    // Every lane of Z holds the same state, so lane 0 hands it to the tail loop.
    z = hn::GetLane (Z);
   #endif

    for (; i < n; ++i)
    {
        z = q * e[i] + p * z;
        shaped[i] = (double) ((e[i] - z) * gain);
    }
    return z;
}
} // namespace kestrin::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin
{
HWY_EXPORT (trackerScanHere);

float trackerScan (const float* e, double* shaped, int n, const TrackerPowers& powers, float z, float gain) noexcept
{
    return HWY_DYNAMIC_DISPATCH (trackerScanHere) (e, shaped, n, powers, z, gain);
}

void TrackerPowers::update (float newPole) noexcept
{
    if (newPole == pole)
        return;
    pole = newPole;
    // Each power formed in double and rounded once.
    double power = 1.0;
    for (int k = 0; k < 16; ++k)
    {
        // Powers accumulate in double, so even p^16 is rounded to float only once.
        power *= (double) newPole;
        carry[k] = (float) power;
    }
    for (int k = 0; k < 4; ++k)
    {
        const int distance = 1 << k;
        // Example, k = 2: lanes 0-3 get weight 0 and all the rest get carry[3] = p^4.
        for (int j = 0; j < 16; ++j)
            doubling[k][j] = j >= distance ? carry[distance - 1] : 0.0f;
    }
}
} // namespace kestrin
#endif

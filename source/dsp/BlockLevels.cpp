/*
 * Computes a run's peak magnitude and mean square in one pass. Highway rebuilds this file once for
 * each vector target, and peakAndMeanSquare picks the best build at run time. The main loop keeps
 * four max and four sum accumulators across four vectors per step. A single-vector loop follows,
 * then a reduction across lanes, then scalar code for the leftover samples.
 */
#include "BlockLevels.h"

#include <cmath>

#undef HWY_TARGET_INCLUDE
// foreach_target re-includes the file this macro names once per target, so it must name this file.
#define HWY_TARGET_INCLUDE "dsp/BlockLevels.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Four partial sums of a vector each: the additions of one sum wait on each other only every
// fourth vector.
void peakAndMeanSquareVector (const double* x, int n, double& peak, double& meanSquare)
{
    peak = 0.0;
    meanSquare = 0.0;
    // An empty or negative count leaves both outputs at 0 and never reaches the division by n.
    if (n <= 0)
        return;

    const hn::ScalableTag<double> d;
    const int lanes = (int) hn::Lanes (d);
    auto m0 = hn::Zero (d), m1 = m0, m2 = m0, m3 = m0;
    auto s0 = m0, s1 = m0, s2 = m0, s3 = m0;
    int i = 0;
    for (; i + 4 * lanes <= n; i += 4 * lanes)
    {
        const auto a = hn::LoadU (d, x + i), b = hn::LoadU (d, x + i + lanes);
        const auto c = hn::LoadU (d, x + i + 2 * lanes), e = hn::LoadU (d, x + i + 3 * lanes);
        m0 = hn::Max (m0, hn::Abs (a));
        m1 = hn::Max (m1, hn::Abs (b));
        m2 = hn::Max (m2, hn::Abs (c));
        m3 = hn::Max (m3, hn::Abs (e));
        s0 = hn::Add (s0, hn::Mul (a, a));
        s1 = hn::Add (s1, hn::Mul (b, b));
        s2 = hn::Add (s2, hn::Mul (c, c));
        s3 = hn::Add (s3, hn::Mul (e, e));
    }
    // With 4 lanes and n = 23, the main loop covers 16 samples, this loop covers 4 more (i reaches
    // 20), and the scalar tail takes the last 3.
    for (; i + lanes <= n; i += lanes)
    {
        const auto a = hn::LoadU (d, x + i);
        m0 = hn::Max (m0, hn::Abs (a));
        s0 = hn::Add (s0, hn::Mul (a, a));
    }

    // The four accumulators are merged before the lanes are reduced; the scalar tail then
    // continues from these reduced values.
    double p = hn::GetLane (hn::MaxOfLanes (d, hn::Max (hn::Max (m0, m1), hn::Max (m2, m3))));
    double sum = hn::GetLane (hn::SumOfLanes (d, hn::Add (hn::Add (s0, s1), hn::Add (s2, s3))));
    for (; i < n; ++i)
    {
        p = std::fmax (p, std::abs (x[i]));
        sum += x[i] * x[i];
    }
    peak = p;
    meanSquare = sum / (double) n;
}
} // namespace kestrin::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin
{
HWY_EXPORT (peakAndMeanSquareVector);

void peakAndMeanSquare (const double* x, int n, double& peak, double& meanSquare) noexcept
{
    HWY_DYNAMIC_DISPATCH (peakAndMeanSquareVector) (x, n, peak, meanSquare);
}
} // namespace kestrin
#endif

/*
 * Checks, on each vector target this processor offers, that peakAndMeanSquare returns exactly the
 * peak a plain loop of absolute values finds, and a mean square within a relative 1e-14 of the
 * summed squares over the length, for lengths from zero through strides and tails.
 */
#include "BlockLevels.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

TEST (BlockLevels, PeakExactAndMeanSquareWithinRoundingsOfTheSampleBySampleSum)
{
    std::mt19937 rng (3u);
    std::normal_distribution<double> noise (0.0, 0.5);

    for (const auto target : kestrin::simd::availableTargets())
    for (int n : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 31, 33, 64, 511, 4096 })
    {
        const kestrin::simd::ScopedTarget pinned (target);
        SCOPED_TRACE (kestrin::simd::targetName (target));
        std::vector<double> x ((size_t) n);
        for (auto& v : x)
            v = noise (rng);
        // Forcing the last element to -3.0 makes the peak come from the tail and from an absolute
        // value.
        if (n > 2)
            x[(size_t) n - 1] = -3.0;   // the peak in the tail, negative

        double peak = 0.0, sum = 0.0;
        for (double v : x)
        {
            peak = std::max (peak, std::abs (v));
            sum += v * v;
        }
        const double meanSquare = n > 0 ? sum / n : 0.0;

        // Both outputs start at -1 so an unwritten one fails; for n = 0 both must come back
        // exactly 0, since the tolerance is then zero.
        double blockPeak = -1.0, blockMeanSquare = -1.0;
        kestrin::peakAndMeanSquare (x.data(), n, blockPeak, blockMeanSquare);
        EXPECT_EQ (blockPeak, peak) << n;
        EXPECT_NEAR (blockMeanSquare, meanSquare, 1.0e-14 * meanSquare) << n;
    }
}

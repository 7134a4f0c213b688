/*
 * Checks, on each vector target, that zeroNonFinite replaces NaN and either infinity with 0.0
 * wherever it lies and leaves finite samples alone. It also checks that isAllFinite reports false
 * before the call and true after. A second test runs finite extremes through both calls and
 * expects them unchanged.
 */
#include "FiniteGuard.h"
#include "VectorTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (FiniteGuard, ZeroesEveryNonFiniteSampleWhereverItSitsAndLeavesTheRest)
{
    const double bad[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity() };

    // Lengths around the strides of every instruction set (two vectors of two to eight lanes), bad
    // samples in the vector part and in the tail.
    for (const auto target : kestrin::simd::availableTargets())
    for (int n : { 1, 3, 4, 5, 8, 11, 16, 17, 35, 512 })
        for (int at : { 0, n / 2, n - 1 })
            for (double value : bad)
            {
                const kestrin::simd::ScopedTarget pinned (target);
                SCOPED_TRACE (kestrin::simd::targetName (target));
                std::vector<double> data ((size_t) n);
                for (int i = 0; i < n; ++i)
                    data[(size_t) i] = i % 3 == 0 ? 1.0e300 * (i % 2 == 0 ? 1.0 : -1.0) : 0.25 * i;
                auto expected = data;
                data[(size_t) at] = value;
                expected[(size_t) at] = 0.0;

                // Checking false first shows the bad value was seen before it is zeroed.
                EXPECT_FALSE (kestrin::isAllFinite (data.data(), n)) << n << " " << at;
                kestrin::zeroNonFinite (data.data(), n);
                EXPECT_EQ (data, expected) << n << " " << at << " " << value;
                EXPECT_TRUE (kestrin::isAllFinite (data.data(), n));
            }
}

TEST (FiniteGuard, FiniteExtremesPassUntouched)
{
    // The largest, smallest normal and smallest subnormal values and both zeros, all finite.
    std::vector<double> data { std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(), -0.0, 0.0, std::numeric_limits<double>::min() };
    for (int copies = 0; copies < 3; ++copies)   // long enough for the widest vectors
        data.insert (data.end(), data.begin(), data.begin() + 6);
    const auto expected = data;
    for (const auto target : kestrin::simd::availableTargets())
    {
        const kestrin::simd::ScopedTarget pinned (target);
        EXPECT_TRUE (kestrin::isAllFinite (data.data(), (int) data.size())) << kestrin::simd::targetName (target);
        kestrin::zeroNonFinite (data.data(), (int) data.size());
        EXPECT_EQ (data, expected);
    }
}

#include "FiniteGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST (FiniteGuard, ZeroesEveryNonFiniteSampleWhereverItSitsAndLeavesTheRest)
{
    const double bad[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity() };

    // Lengths around the four-sample stride, bad samples in the vector part and in the tail.
    for (int n : { 1, 3, 4, 5, 8, 11, 512 })
        for (int at : { 0, n / 2, n - 1 })
            for (double value : bad)
            {
                std::vector<double> data ((size_t) n);
                for (int i = 0; i < n; ++i)
                    data[(size_t) i] = i % 3 == 0 ? 1.0e300 * (i % 2 == 0 ? 1.0 : -1.0) : 0.25 * i;
                auto expected = data;
                data[(size_t) at] = value;
                expected[(size_t) at] = 0.0;

                EXPECT_FALSE (kestrin::isAllFinite (data.data(), n)) << n << " " << at;
                kestrin::zeroNonFinite (data.data(), n);
                EXPECT_EQ (data, expected) << n << " " << at << " " << value;
                EXPECT_TRUE (kestrin::isAllFinite (data.data(), n));
            }
}

TEST (FiniteGuard, FiniteExtremesPassUntouched)
{
    std::vector<double> data { std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(), -0.0, 0.0, std::numeric_limits<double>::min() };
    const auto expected = data;
    EXPECT_TRUE (kestrin::isAllFinite (data.data(), (int) data.size()));
    kestrin::zeroNonFinite (data.data(), (int) data.size());
    EXPECT_EQ (data, expected);
}

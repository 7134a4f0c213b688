#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrin
{
// The "same target" test of the ramps: equal within the smallest normal value absolutely or
// one machine epsilon relatively.
template <typename T>
inline bool nearlyEqual (T a, T b) noexcept
{
    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<T>::epsilon() * std::max (std::abs (a), std::abs (b))
        || diff < std::numeric_limits<T>::min();
}
} // namespace kestrin

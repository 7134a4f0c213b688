#pragma once

#include <cmath>

namespace kestrin
{
// Whether a run of samples holds no NaN and no infinity. A block of finite audio (the usual case)
// costs one vector scan without a branch per sample.
bool isAllFinite (const double* data, int n) noexcept;

// Replaces NaN and infinities in a run of samples by 0; only a run with a non-finite sample is
// walked sample by sample.
inline void zeroNonFinite (double* data, int n) noexcept
{
    if (isAllFinite (data, n))
        return;

    for (int i = 0; i < n; ++i)
        if (! std::isfinite (data[i]))
            data[i] = 0.0;
}
} // namespace kestrin

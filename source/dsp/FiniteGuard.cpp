#include "FiniteGuard.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/FiniteGuard.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// x - x is +0 for every finite x and NaN otherwise, so the bits of all the differences ORed
// together are zero exactly when the run is finite.
bool isAllFiniteVector (const double* data, int n)
{
    const hn::ScalableTag<double> d;
    const int lanes = (int) hn::Lanes (d);
    auto a = hn::Zero (d), b = hn::Zero (d);
    int i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes)
    {
        const auto x = hn::LoadU (d, data + i);
        const auto y = hn::LoadU (d, data + i + lanes);
        a = hn::Or (a, hn::Sub (x, x));
        b = hn::Or (b, hn::Sub (y, y));
    }
    const hn::RebindToUnsigned<decltype (d)> du;
    if (! hn::AllTrue (du, hn::Eq (hn::BitCast (du, hn::Or (a, b)), hn::Zero (du))))
        return false;

    for (; i < n; ++i)
        if (! std::isfinite (data[i]))
            return false;
    return true;
}
} // namespace kestrin::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin
{
HWY_EXPORT (isAllFiniteVector);

bool isAllFinite (const double* data, int n) noexcept
{
    return HWY_DYNAMIC_DISPATCH (isAllFiniteVector) (data, n);
}
} // namespace kestrin
#endif

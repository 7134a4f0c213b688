#pragma once

#include <cmath>

namespace kestrin
{
// 10^x in single precision, the way the saturators' constants are defined.
inline float exp10Single (float x) noexcept
{
   #if defined (__GLIBC__)
    return ::exp10f (x);
   #elif defined (__APPLE__)
    return ::__exp10f (x);
   #else
    return std::pow (10.0f, x);
   #endif
}
} // namespace kestrin

#pragma once

#include <atomic>

namespace kestrin::cpu
{
// Whether the wider vector paths may run. Decided once from the processor's own report; tests can
// force the baseline path to compare the two.
inline std::atomic<int>& avxOverride() noexcept
{
    static std::atomic<int> value { -1 };   // -1: ask the processor; 0: never; 1: when present
    return value;
}

inline bool hasAvx() noexcept
{
   #if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
    static const bool present = __builtin_cpu_supports ("avx");
    return present && avxOverride().load (std::memory_order_relaxed) != 0;
   #else
    return false;
   #endif
}
inline bool hasAvx2() noexcept
{
   #if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
    static const bool present = __builtin_cpu_supports ("avx2");
    return present && avxOverride().load (std::memory_order_relaxed) != 0;
   #else
    return false;
   #endif
}
} // namespace kestrin::cpu

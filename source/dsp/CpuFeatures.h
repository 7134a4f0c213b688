#pragma once

#include <atomic>

namespace kestrin::cpu
{
// Whether the wider vector paths may run. Decided once from the processor's own report; tests can
// force the baseline path to compare the two.
inline std::atomic<int>& avxOverride() noexcept
{
    static std::atomic<int> value { -1 };   // -1: ask the processor; 0: never; 1: when present; 2: up to AVX2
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
inline bool hasAvx512() noexcept
{
   #if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
    static const bool present = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq");
    const auto override = avxOverride().load (std::memory_order_relaxed);
    return present && override != 0 && override != 2;
   #else
    return false;
   #endif
}

// Fused multiply-adds round once where a product and a sum round twice: the paths that use them give
// slightly different samples (within roundings of a double), so tests can switch them off to compare
// the other paths bit for bit.
inline std::atomic<int>& fmaOverride() noexcept
{
    static std::atomic<int> value { -1 };   // -1: ask the processor; 0: never
    return value;
}

inline bool hasFma() noexcept
{
   #if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
    static const bool present = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return present && avxOverride().load (std::memory_order_relaxed) != 0
                   && fmaOverride().load (std::memory_order_relaxed) != 0;
   #else
    return false;
   #endif
}
} // namespace kestrin::cpu

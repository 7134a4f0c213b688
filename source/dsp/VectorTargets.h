#pragma once

#include <cstdint>
#include <vector>

namespace kestrin::simd
{
// The DSP kernels are written once on a portable vector library and compiled for every instruction
// set it knows of on this architecture (SSSE3, SSE4, AVX2 with FMA, AVX-512 on x86-64; NEON on
// ARM64; a portable fallback everywhere); the widest one the processor runs is chosen at run time.
// Tests and benchmarks can pin any of them.

// The instruction sets compiled in and supported by this processor, widest first.
std::vector<std::int64_t> availableTargets();
const char* targetName (std::int64_t target);

// Pins the kernels to one instruction set (0: the processor's widest again). Not for the audio
// thread: tests and benchmarks only.
void useTarget (std::int64_t target);

// Whether the kernels now running use fused multiply-adds (a rounding less per product and sum).
// Without them every kernel keeps the straightforward code's roundings.
bool kernelsFuse();

// Pins a target for a scope and gives the processor its own choice back afterwards.
struct ScopedTarget
{
    explicit ScopedTarget (std::int64_t target) { useTarget (target); }
    ~ScopedTarget() { useTarget (0); }
    ScopedTarget (const ScopedTarget&) = delete;
    ScopedTarget& operator= (const ScopedTarget&) = delete;
};
} // namespace kestrin::simd

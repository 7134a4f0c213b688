#pragma once

#include <atomic>
#include <cstdint>

namespace kestrin
{
// A per-object random generator that any thread may draw from at the same time: the state is one
// atomic counter advanced with fetch_add (splitmix64), so no two draws share a value and nothing
// locks. juce::Random's shared generator is not safe to call from several threads.
class DriftRandom
{
public:
    explicit DriftRandom (std::uint64_t seed) noexcept : state (seed) {}

    // A uniform whole number from 0 to limit - 1.
    int nextInt (int limit) noexcept
    {
        constexpr std::uint64_t gamma = 0x9e3779b97f4a7c15u, mul1 = 0xbf58476d1ce4e5b9u, mul2 = 0x94d049bb133111ebu;
        std::uint64_t z = state.fetch_add (gamma, std::memory_order_relaxed) + gamma;
        z = (z ^ (z >> 30)) * mul1;
        z = (z ^ (z >> 27)) * mul2;
        z ^= z >> 31;
        // Multiply-shift maps the top 32 bits onto [0, limit) with a bias far below 1e-5.
        return (int) (((z >> 32) * (std::uint64_t) (unsigned) limit) >> 32);
    }

    // Restarts the sequence: the same seed gives the same draws.
    void reseed (std::uint64_t seed) noexcept { state.store (seed, std::memory_order_relaxed); }

    static std::uint64_t freshSeed() noexcept;

    // A well-mixed seed for one of several streams derived from one user seed.
    static std::uint64_t streamSeed (std::uint64_t seed, std::uint64_t stream) noexcept
    {
        std::uint64_t z = seed + 0x9e3779b97f4a7c15u * (stream + 1);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }

private:
    std::atomic<std::uint64_t> state;
};
} // namespace kestrin

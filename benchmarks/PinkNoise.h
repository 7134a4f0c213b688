#pragma once

#include <cstdint>

namespace kestrin::bench
{
// Deterministic pink noise (white noise from a 32-bit xorshift through a fixed bank of one-pole
// filters, about -3 dB per octave from 10 Hz up), so that every plug-in under test hears the same
// signal. Peak level stays below about 0.5.
class PinkNoise
{
public:
    explicit PinkNoise (std::uint32_t seed = 0x2545F491u) noexcept : state (seed != 0 ? seed : 1u) {}

    float next() noexcept
    {
        const float white = nextWhite();
        b0 = 0.99886f * b0 + white * 0.0555179f;
        b1 = 0.99332f * b1 + white * 0.0750759f;
        b2 = 0.96900f * b2 + white * 0.1538520f;
        b3 = 0.86650f * b3 + white * 0.3104856f;
        b4 = 0.55000f * b4 + white * 0.5329522f;
        b5 = -0.7616f * b5 - white * 0.0168980f;
        const float pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362f;
        b6 = white * 0.115926f;
        return pink * 0.05f;
    }

private:
    float nextWhite() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) state / 4294967295.0 * 2.0 - 1.0);
    }

    std::uint32_t state;
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};
} // namespace kestrin::bench

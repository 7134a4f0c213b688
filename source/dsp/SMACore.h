#pragma once

#include <array>
#include <cstddef>

// A fixed-size second-order IIR filter with the numerics of juce::dsp::IIR::Filter<double>: the
// coefficients are normalised by a0 (multiplied by its reciprocal) when assigned, the filter runs
// as a transposed direct form II, and after every block each state within +-1e-8 (the float 1e-8
// widened) is set to 0. Unlike the JUCE class it holds its coefficients by value and never
// allocates, and the flush happens on every platform.
namespace smacore
{
struct Coefficients
{
    Coefficients() noexcept = default;

    Coefficients (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
    {
        const double a0Inv = a0 != 0.0 ? 1.0 / a0 : 0.0;
        raw = { b0 * a0Inv, b1 * a0Inv, b2 * a0Inv, a1 * a0Inv, a2 * a0Inv };
    }

    // b0, b1, b2, a1, a2 after normalisation; the default passes the input through.
    std::array<double, 5> raw { 1.0, 0.0, 0.0, 0.0, 0.0 };
};

class Filter
{
public:
    void reset() noexcept { state = { 0.0, 0.0 }; }

    // In place over numSamples samples, followed by the state flush.
    void process (double* data, int numSamples) noexcept
    {
        const auto [b0, b1, b2, a1, a2] = coefficients.raw;
        auto lv1 = state[0];
        auto lv2 = state[1];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = data[i];
            const auto output = (input * b0) + lv1;
            data[i] = output;

            lv1 = (input * b1) - (output * a1) + lv2;
            lv2 = (input * b2) - (output * a2);
        }

        state[0] = lv1;
        state[1] = lv2;
        snapToZero();
    }

    void snapToZero() noexcept
    {
        for (auto& s : state)
            if (! (s < -1.0e-8f || s > 1.0e-8f))
                s = 0.0;
    }

    Coefficients coefficients;
    std::array<double, 2> state { 0.0, 0.0 };
};
} // namespace smacore

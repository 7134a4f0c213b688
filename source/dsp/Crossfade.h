#pragma once

#include <algorithm>

namespace kestrin
{
// The position of a crossfade that runs over a fixed number of samples. The weight of the new
// signal follows 3u^2 - 2u^3 (u the fraction done): it leaves and reaches each end with zero slope,
// so neither end adds a corner to the sound, and it costs no transcendental function per sample.
class Crossfade
{
public:
    void setLength (int samples) noexcept  { length = std::max (1, samples); position = length; }
    int getLength() const noexcept         { return length; }

    void start() noexcept                  { position = 0; }
    void finish() noexcept                 { position = length; }
    bool isActive() const noexcept         { return position < length; }
    int remaining() const noexcept         { return length - position; }

    // The weight of the new signal at the k-th sample from now (k = 0 is the next sample).
    double weightAt (int k) const noexcept
    {
        const auto done = position + k + 1;
        if (done >= length)
            return 1.0;
        const auto u = (double) done / (double) length;
        return u * u * (3.0 - 2.0 * u);
    }

    void advance (int samples) noexcept    { position = std::min (length, position + samples); }

    // The weight of the new signal for the next sample, then one step on.
    double next() noexcept
    {
        const auto w = weightAt (0);
        advance (1);
        return w;
    }

    // How long Kestrin's crossfades last: long enough that even a polarity flip of a 100 Hz tone
    // changes the signal no faster than the tone itself does.
    static constexpr double seconds = 0.02;

private:
    int length = 1, position = 1;
};
} // namespace kestrin

#pragma once

// The frequency response of one equaliser band, evaluated exactly as BandFilter runs it.
//
// BandFilter is a TPT state-variable filter with g = tan(pi f / fs) and R2 = 1 / q. Its three outputs
// are the bilinear transform of the analog prototype, so at a probe frequency F, with
// x = tan(pi F / fs) / tan(pi f / fs) and D = 1 - x^2 + j R2 x:
//     lp = 1 / D,   bp = j x / D,   hp = -x^2 / D.
// The band mixes them with its dry input by shape (t = wet gain, drift left out):
//     peak       bandMixGain + t bp / q       (t >= 0)
//                bandMixGain + t bp / (3 q)   (t <  0)
//     lowShelf   bandMixGain + t lp / q
//     highShelf  bandMixGain + t hp / q
// Shared by the table fitter and the response plotter; plain C++, no JUCE.

#include <cmath>
#include <complex>

namespace kestrin::bandmodel
{
    enum class Shape { peak, lowShelf, highShelf };

    struct BandSetting
    {
        Shape shape = Shape::peak;
        double frequency = 1000.0; // the filter's own frequency (Hz)
        double resonance = 0.5;    // q
        double wetGain = 0.0;      // t
        double dryGain = 1.0;      // bandMixGain, linear
    };

    inline double dbToGain (double dB) { return std::pow (10.0, 0.05 * dB); }
    inline double gainToDb (double g)  { return 20.0 * std::log10 (g); }

    // Complex transfer of the band at probeHz for a working rate fs.
    inline std::complex<double> transfer (const BandSetting& s, double probeHz, double fs)
    {
        const double pi = 3.14159265358979323846;
        const double g  = std::tan (pi * s.frequency / fs);
        const double x  = std::tan (pi * probeHz / fs) / g;
        const double r2 = 1.0 / s.resonance;
        const std::complex<double> d (1.0 - x * x, r2 * x);
        const std::complex<double> lp = 1.0 / d;
        const std::complex<double> bp = std::complex<double> (0.0, x) / d;
        const std::complex<double> hp = -x * x / d;

        switch (s.shape)
        {
            case Shape::lowShelf:  return s.dryGain + s.wetGain * lp / s.resonance;
            case Shape::highShelf: return s.dryGain + s.wetGain * hp / s.resonance;
            case Shape::peak:
            default:
                return s.dryGain + s.wetGain * bp / (s.wetGain >= 0.0 ? s.resonance : 3.0 * s.resonance);
        }
    }

    inline double responseDb (const BandSetting& s, double probeHz, double fs)
    {
        return gainToDb (std::abs (transfer (s, probeHz, fs)));
    }

    // Gain at the band's own frequency (bp / q = 1 there): the height of a bell.
    inline double centreDb (const BandSetting& s)
    {
        return gainToDb (s.dryGain + (s.wetGain >= 0.0 ? s.wetGain : s.wetGain / 3.0));
    }

    // A shelf's two ends: lp is 1 at 0 Hz and 0 at half the rate, hp the other way round.
    inline double shelfPassDb (const BandSetting& s) { return gainToDb (s.dryGain); }
    inline double shelfFarDb (const BandSetting& s)  { return gainToDb (s.dryGain + s.wetGain / s.resonance); }
}

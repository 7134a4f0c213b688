#pragma once

#include "BandFilter.h"
#include "BandLaneKernel.h"

#include <algorithm>

namespace kestrin
{
// Several equaliser bands in series over a mono or stereo run, with the results of calling each
// band's processSample on every sample in the given order:
//  - FrameOrder: for each sample index, channel 0 then channel 1 (the oversampled path);
//  - ChannelOrder: the whole run of channel 0, then of channel 1 (the host-rate path), followed
//    by each band's snapToZero.
// The two channels of a band share a pair of vector lanes, so their recursions run side by side;
// all bands advance sample by sample together, so their recursions overlap (see BandLaneKernel.h). Each band's drift ramp
// still advances once per processSample call it stands for (twice per stereo frame), and the output
// formula is chosen once per block from the band's mode. Coefficients, mode and drift target are
// taken at the start of the block. The arithmetic differs from processSample's (see Lanes): outputs
// and states agree with the per-sample path's to within roundings of a double, some 250 dB below
// the signal, never bit for bit.
class BandBlock
{
public:
    enum class Order { frame, channel };
    static constexpr int maxBands = 8;

    static void process (BandFilter<double>* const* bands, int numBands, double* left, double* right,
                         int numSamples, Order order) noexcept
    {
        const int numChannels = right != nullptr ? 2 : 1;

        // Bands prepared for fewer channels pass those channels through, and a band in a crossfade
        // runs its old and new sound side by side; the per-sample path knows how to do both.
        bool blockable = numBands <= maxBands;
        for (int b = 0; b < numBands; ++b)
            blockable = blockable && bands[b]->s1.size() >= (size_t) numChannels && ! bands[b]->isCrossfading();

        if (! blockable || numSamples <= 0)
        {
            processPerSample (bands, numBands, left, right, numSamples, order);
            return;
        }

        Setup setups[maxBands];
        bool anyRamp = false;
        for (int b = 0; b < numBands; ++b)
        {
            setups[b] = begin (*bands[b], numChannels, numSamples, order);
            // Only a ramp the output uses needs the ramping kernels; a stepped band's ramp jumps
            // over the block afterwards.
            anyRamp = anyRamp || (setups[b].smoothed && (setups[b].rampL.countdown > 0 || setups[b].rampR.countdown > 0));
        }

        // Two or four bands in stereo (the equaliser, the transformer) run in the vector kernel; other
        // counts and mono in the plain loop.
        const bool vectorised = numChannels == 2 && runLanes (setups, numBands, left, right, numSamples, order, anyRamp);
        if (! vectorised)
        {
            if (anyRamp)
                runBody<true, 0> (setups, numBands, left, right, numSamples, numChannels, order);
            else
                runBody<false, 0> (setups, numBands, left, right, numSamples, numChannels, order);
        }
        for (int b = 0; b < numBands; ++b)
        {
            auto& band = *bands[b];
            band.s1[0] = setups[b].s1[0];
            band.s2[0] = setups[b].s2[0];
            if (numChannels == 2)
            {
                band.s1[1] = setups[b].s1[1];
                band.s2[1] = setups[b].s2[1];
            }

            // The ramp ends where the last call of the block left it. Without the ramping kernels the
            // ramps the output does not use (stepped drift) jump over the block's calls at once: the
            // same end within roundings, and the ramp is where the smoothed gain takes over from.
            auto& ramp = band.smoothedRandGain;
            if (! anyRamp)
            {
                if (ramp.countdown > 0)
                    ramp.skip (numSamples * numChannels * setups[b].stepsPerCall);
            }
            else
            {
                const auto& last = (numChannels == 2 && order == Order::channel) ? setups[b].rampR : setups[b].rampL;
                ramp.current = last.current;
                ramp.countdown = last.countdown;
                if (last.countdown == 0)
                    ramp.current = ramp.target;
            }

            if (order == Order::channel)
                band.snapToZero();
        }
    }

    // The reference: processSample call by call.
    static void processPerSample (BandFilter<double>* const* bands, int numBands, double* left, double* right,
                                  int numSamples, Order order) noexcept
    {
        double* channels[] { left, right };
        const int numChannels = right != nullptr ? 2 : 1;

        for (int b = 0; b < numBands; ++b)
        {
            auto& band = *bands[b];
            if (order == Order::frame)
            {
                for (int i = 0; i < numSamples; ++i)
                    for (int c = 0; c < numChannels; ++c)
                        channels[c][i] = band.processSample (c, channels[c][i]);
            }
            else
            {
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < numSamples; ++i)
                        channels[c][i] = band.processSample (c, channels[c][i]);
                band.snapToZero();
            }
        }
    }

private:
    // What one band needs for a block.
    struct Setup
    {
        double g, h, R2g, bandMixGain;
        double divisorUp, divisorDown;         // the wet path's divisor for t >= 0 and t < 0
        bool mixes;                            // the dry input is added
        int output;                            // 0 lp, 1 bp, 2 hp
        bool smoothed;
        double steppedGain;
        int stepsPerCall;
        LinearRamp rampL, rampR;               // the ramp as channel 0's and channel 1's calls see it
        double s1[2], s2[2];
    };

    static void advance (LinearRamp& r, int n) noexcept
    {
        if (r.countdown > 0)
        {
            if (n >= r.countdown)
            {
                r.current = r.target;
                r.countdown = 0;
            }
            else
            {
                r.current += r.step * (double) n;
                r.countdown -= n;
            }
        }
    }

    static Setup begin (BandFilter<double>& band, int numChannels, int numSamples, Order order) noexcept
    {
        band.coefficients.update();
        band.adoptDriftTarget();

        const auto& c = band.coefficients.read();
        Setup s {};
        s.g = c.g;
        s.h = c.h;
        s.R2g = c.R2 + c.g;
        s.bandMixGain = c.bandMixGain;

        switch (band.mode.load (std::memory_order_relaxed))
        {
            case BandFilter<double>::lowPass:   s.output = 0; s.mixes = false; s.divisorUp = s.divisorDown = 1.0; break;
            case BandFilter<double>::highPass:  s.output = 2; s.mixes = false; s.divisorUp = s.divisorDown = 1.0; break;
            case BandFilter<double>::lowShelf:  s.output = 0; s.mixes = true;  s.divisorUp = s.divisorDown = c.q; break;
            case BandFilter<double>::highShelf: s.output = 2; s.mixes = true;  s.divisorUp = s.divisorDown = c.q; break;
            case BandFilter<double>::bandPass:  s.output = 1; s.mixes = false; s.divisorUp = s.divisorDown = 1.0; break;
            default:                            s.output = 1; s.mixes = true;  s.divisorUp = c.q; s.divisorDown = 3.0 * c.q; break;
        }

        s.smoothed = band.useSmoothedGain.load (std::memory_order_relaxed);
        s.steppedGain = band.randGain.load (std::memory_order_relaxed);
        s.stepsPerCall = band.stepsPerCall.load (std::memory_order_relaxed);

        const auto& ramp = band.smoothedRandGain;
        s.rampL = ramp;
        if (ramp.countdown == 0)
            s.rampL.current = ramp.target;
        s.rampR = s.rampL;

        // In channel order the second channel's calls follow all of the first channel's.
        if (numChannels == 2 && order == Order::channel)
            for (int i = 0; i < numSamples && s.rampR.countdown > 0; ++i)
                advance (s.rampR, s.stepsPerCall);

        for (int ch = 0; ch < 2; ++ch)
        {
            s.s1[ch] = ch < numChannels ? band.s1[(size_t) ch] : 0.0;
            s.s2[ch] = ch < numChannels ? band.s2[(size_t) ch] : 0.0;
        }
        return s;
    }

    struct Pair { double a, b; };
    static Pair pair (double a, double b) noexcept          { return { a, b }; }
    static Pair splat (double a) noexcept                   { return { a, a }; }
    static Pair add (Pair x, Pair y) noexcept               { return { x.a + y.a, x.b + y.b }; }
    static Pair mul (Pair x, Pair y) noexcept               { return { x.a * y.a, x.b * y.b }; }
    static Pair nonNegative (Pair t, Pair x, Pair y) noexcept { return { t.a >= 0.0 ? x.a : y.a, t.b >= 0.0 ? x.b : y.b }; }
    static double lane0 (Pair p) noexcept { return p.a; }
    static double lane1 (Pair p) noexcept { return p.b; }

    // One band's recursion written out as a two-state update: s' = A s + b x, y = c s + d x. The same
    // filter as processSample's chain of eleven dependent operations, but the state's own loop is three
    // deep (a product and two sums), so the band no longer waits on its previous sample's output
    // formula. The coefficients are processSample's g, h and R2 + g multiplied out in double: the
    // states drift from the per-sample path's by roundings only, far below anything audible.
    struct Lanes
    {
        Pair a11, a12, a21, a22, b1, b2;     // the state update
        Pair c1, c2, cx;                     // the output with the block's wet gain folded in
        Pair w1, w2, wx, mix;                // the wet output before the gain, and the dry gain
        Pair s1, s2;
        Pair upReciprocal, downReciprocal;
    };

    // The output formula's wet term (lp, bp or hp) as a combination of the states and the input.
    static void wetWeights (const Setup& s, double& w1, double& w2, double& wx) noexcept
    {
        const double g = s.g, h = s.h, R2g = s.R2g;
        switch (s.output)
        {
            case 0:  wx = g * g * h; w1 = g - g * g * h * R2g; w2 = 1.0 - g * g * h; break;   // lp
            case 1:  wx = g * h;     w1 = 1.0 - g * h * R2g;   w2 = -g * h;          break;   // bp
            default: wx = h;         w1 = -h * R2g;            w2 = -h;              break;   // hp
        }
    }

    static void fold (Lanes& l, Pair k) noexcept
    {
        l.c1 = mul (k, l.w1);
        l.c2 = mul (k, l.w2);
        l.cx = add (l.mix, mul (k, l.wx));
    }

    // One band, one frame, both lanes.
    static Pair step (Lanes& l, Pair x) noexcept
    {
        const Pair y = add (mul (l.cx, x), add (mul (l.c1, l.s1), mul (l.c2, l.s2)));
        const Pair n1 = add (add (mul (l.a11, l.s1), mul (l.a12, l.s2)), mul (l.b1, x));
        const Pair n2 = add (add (mul (l.a21, l.s1), mul (l.a22, l.s2)), mul (l.b2, x));
        l.s1 = n1;
        l.s2 = n2;
        return y;
    }

    // A band's two-state update and its output with a held gain folded in: runBody's and fold's
    // arithmetic for one lane.
    static void heldCoefficients (const Setup& s, double& a11, double& a12, double& a21, double& a22, double& b1,
                                  double& b2, double& c1, double& c2, double& cx) noexcept
    {
        const double g = s.g, h = s.h, R2g = s.R2g;
        const double gh2 = 2.0 * g * h, ggh2 = 2.0 * g * g * h;
        a11 = 1.0 - gh2 * R2g;
        a12 = -gh2;
        b1 = gh2;
        a21 = 2.0 * g - ggh2 * R2g;
        a22 = 1.0 - ggh2;
        b2 = ggh2;

        double w1, w2, wx;
        wetWeights (s, w1, w2, wx);
        const double mix = s.mixes ? s.bandMixGain : 0.0;
        const double t = s.smoothed ? s.rampL.current : s.steppedGain;
        const double k = t / (t >= 0.0 ? s.divisorUp : s.divisorDown);
        c1 = k * w1;
        c2 = k * w2;
        cx = mix + k * wx;
    }

    // Where a ramp stands after `calls` more calls, worked out at once: the position the calls reach,
    // or the target once they have used up the countdown. The per-sample path adds the step call by
    // call; the product differs from that sum by roundings of a double only.
    static void jumpRamp (LinearRamp& r, long long calls, int stepsPerCall) noexcept
    {
        if (r.countdown <= 0 || calls <= 0)
            return;
        const long long steps = calls * (long long) stepsPerCall;
        if (steps >= r.countdown)
        {
            r.current = r.target;
            r.countdown = 0;
            return;
        }
        r.current = r.current + (r.step * (double) stepsPerCall) * (double) calls;
        r.countdown -= (int) steps;
    }

    // Band b's two lanes of the vector kernel's table (set-up s): the band's values once, each
    // channel's states and ramp.
    static void fillBand (BandLaneTable& t, const Setup& s, int b, bool frameOrder) noexcept
    {
        double a11, a12, a21, a22, b1, b2, c1, c2, cx, w1, w2, wx;
        heldCoefficients (s, a11, a12, a21, a22, b1, b2, c1, c2, cx);
        wetWeights (s, w1, w2, wx);
        const double wa1 = w1 * a11 + w2 * a21, wa2 = w1 * a12 + w2 * a22, wb = w1 * b1 + w2 * b2;
        const double mix = s.mixes ? s.bandMixGain : 0.0, up = 1.0 / s.divisorUp, down = 1.0 / s.divisorDown;
        const int delay = BandLaneTable::delayOf (b);

        for (int c = 0; c < 2; ++c)
        {
            const int lane = BandLaneTable::lane (b, c);
            t.a11[lane] = a11; t.a12[lane] = a12; t.a21[lane] = a21; t.a22[lane] = a22;
            t.b1[lane] = b1;   t.b2[lane] = b2;   t.c1[lane] = c1;   t.c2[lane] = c2;   t.cx[lane] = cx;
            t.w1[lane] = w1;   t.w2[lane] = w2;   t.wx[lane] = wx;
            t.wa1[lane] = wa1; t.wa2[lane] = wa2; t.wb[lane] = wb;
            t.mix[lane] = mix; t.up[lane] = up;   t.down[lane] = down;
            t.s1[lane] = s.s1[c];
            t.s2[lane] = s.s2[c];

            // The call a lane's sample stands for at step i, the band working `delay` samples
            // behind: in frame order channel 0's call of sample j is the (2j + 1)th of the block and
            // channel 1's the (2j + 2)th; in channel order each channel has its own ramp (channel
            // 1's starting where channel 0's block ends) and sample j makes its (j + 1)th call.
            t.delay[lane] = (double) delay;
            const auto& ramp = (! frameOrder && c == 1) ? s.rampR : s.rampL;
            t.firstCall[lane] = frameOrder ? (double) (1 + c - 2 * delay) : (double) (1 - delay);
            if (s.smoothed && ramp.countdown > 0)
            {
                t.start[lane] = ramp.current;
                t.increment[lane] = ramp.step * (double) s.stepsPerCall;
                t.lastCall[lane] = (double) ((ramp.countdown + s.stepsPerCall - 1) / s.stepsPerCall);
                t.target[lane] = ramp.target;
            }
            else
            {
                t.start[lane] = t.increment[lane] = 0.0;
                t.target[lane] = s.smoothed ? ramp.target : s.steppedGain;
                t.lastCall[lane] = -1.0e300;
            }
        }
    }

    // Two or four stereo bands through the vector kernel. Each band then takes its lanes' states
    // back, and its ramp moves past the block's calls -- in frame order the one ramp after both
    // channels' calls, in channel order channel 1's after its run. Returns false for other counts.
    static bool runLanes (Setup* setups, int numBands, double* left, double* right, int numSamples, Order order,
                          bool ramping) noexcept
    {
        if (numBands != 2 && numBands != 4)
            return false;

        BandLaneTable t;
        const bool frameOrder = order == Order::frame;
        for (int b = 0; b < numBands; ++b)
            fillBand (t, setups[b], b, frameOrder);

        if (! runBandLanes (t, numBands, ramping, frameOrder, left, right, numSamples))
            return false;

        for (int b = 0; b < numBands; ++b)
        {
            auto& s = setups[b];
            for (int c = 0; c < 2; ++c)
            {
                s.s1[c] = t.s1[BandLaneTable::lane (b, c)];
                s.s2[c] = t.s2[BandLaneTable::lane (b, c)];
            }
            if (frameOrder)
                jumpRamp (s.rampL, 2LL * numSamples, s.stepsPerCall);
            else
                jumpRamp (s.rampR, numSamples, s.stepsPerCall);
        }
        return true;
    }

    // The plain loop for the shapes the vector kernel does not take (mono, other band counts), both
    // channels of a band side by side. FixedBands: the band count known when compiled, or 0.
    template <bool Ramping, int FixedBands>
    static void runBody (Setup* setups, int numBandsGiven, double* left, double* right, int numSamples,
                         int numChannels, Order order) noexcept
    {
        const int numBands = FixedBands > 0 ? FixedBands : numBandsGiven;
        Lanes lanes[(size_t) (FixedBands > 0 ? FixedBands : maxBands)];

        for (int b = 0; b < numBands; ++b)
        {
            const auto& s = setups[b];
            auto& l = lanes[b];
            const double g = s.g, h = s.h, R2g = s.R2g;
            const double gh2 = 2.0 * g * h, ggh2 = 2.0 * g * g * h;
            l.a11 = splat (1.0 - gh2 * R2g);
            l.a12 = splat (-gh2);
            l.b1 = splat (gh2);
            l.a21 = splat (2.0 * g - ggh2 * R2g);
            l.a22 = splat (1.0 - ggh2);
            l.b2 = splat (ggh2);

            double w1, w2, wx;
            wetWeights (s, w1, w2, wx);
            l.w1 = splat (w1);
            l.w2 = splat (w2);
            l.wx = splat (wx);
            l.mix = splat (s.mixes ? s.bandMixGain : 0.0);
            l.upReciprocal = splat (1.0 / s.divisorUp);
            l.downReciprocal = splat (1.0 / s.divisorDown);
            l.s1 = pair (s.s1[0], s.s1[1]);
            l.s2 = pair (s.s2[0], s.s2[1]);
            const double t = s.smoothed ? s.rampL.current : s.steppedGain;
            fold (l, splat (t / (t >= 0.0 ? s.divisorUp : s.divisorDown)));
        }

        const bool frameOrder = order == Order::frame;

        for (int i = 0; i < numSamples; ++i)
        {
            Pair x = pair (left[i], numChannels == 2 ? right[i] : 0.0);

            for (int b = 0; b < numBands; ++b)
            {
                auto& s = setups[b];

                if constexpr (Ramping)
                {
                    // Channel 0's call, then channel 1's: in frame order both come from one ramp.
                    advance (s.rampL, s.stepsPerCall);
                    double tL = s.rampL.current, tR = tL;
                    if (numChannels == 2)
                    {
                        if (frameOrder)
                        {
                            advance (s.rampL, s.stepsPerCall);
                            tR = s.rampL.current;
                        }
                        else
                        {
                            advance (s.rampR, s.stepsPerCall);
                            tR = s.rampR.current;
                        }
                    }
                    if (s.smoothed)
                    {
                        const Pair t = pair (tL, tR);
                        fold (lanes[b], mul (t, nonNegative (t, lanes[b].upReciprocal, lanes[b].downReciprocal)));
                    }
                }

                x = step (lanes[b], x);
            }

            left[i] = lane0 (x);
            if (numChannels == 2)
                right[i] = lane1 (x);
        }

        for (int b = 0; b < numBands; ++b)
        {
            setups[b].s1[0] = lane0 (lanes[b].s1);
            setups[b].s1[1] = lane1 (lanes[b].s1);
            setups[b].s2[0] = lane0 (lanes[b].s2);
            setups[b].s2[1] = lane1 (lanes[b].s2);
        }
    }
};
} // namespace kestrin

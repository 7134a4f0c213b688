#pragma once

#include "BandFilter.h"
#include "CpuFeatures.h"

#include <algorithm>

#if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define KESTRIN_BAND_SSE2 1
 #define KESTRIN_BAND_INLINE __attribute__ ((always_inline)) inline
#else
 #define KESTRIN_BAND_INLINE inline
#endif

namespace kestrin
{
// Several equaliser bands in series over a mono or stereo run, with the results of calling each
// band's processSample on every sample in the given order:
//  - FrameOrder: for each sample index, channel 0 then channel 1 (the oversampled path);
//  - ChannelOrder: the whole run of channel 0, then of channel 1 (the host-rate path), followed
//    by each band's snapToZero.
// The two channels of a band share one pair of vector lanes, so their recursions run side by side;
// all bands advance sample by sample together, so their recursions overlap. Each band's drift ramp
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

       #if KESTRIN_BAND_SSE2
        if (numChannels == 2 && (numBands == 4 || numBands == 2) && cpu::hasFma())
        {
            if (cpu::hasAvx512())
            {
                if (numBands == 4)
                    anyRamp ? runFma512<4, true> (setups, left, right, numSamples, order)
                            : runFma512<4, false> (setups, left, right, numSamples, order);
                else
                    anyRamp ? runFma512<2, true> (setups, left, right, numSamples, order)
                            : runFma512<2, false> (setups, left, right, numSamples, order);
            }
            else if (numBands == 4)
                anyRamp ? runFma256<4, true> (setups, left, right, numSamples, order)
                        : runFma256<4, false> (setups, left, right, numSamples, order);
            else
                anyRamp ? runFma256<2, true> (setups, left, right, numSamples, order)
                        : runFma256<2, false> (setups, left, right, numSamples, order);
        }
        else
       #endif
        if (anyRamp)
            run<true> (setups, numBands, left, right, numSamples, numChannels, order);
       #if KESTRIN_BAND_SSE2
        else if (numBands == 4 && numChannels == 2 && cpu::hasAvx2())
            runStaggered4 (setups, left, right, numSamples);
        else if (numBands == 2 && numChannels == 2 && cpu::hasAvx())
            runStaggered2 (setups, left, right, numSamples);
       #endif
        else
            run<false> (setups, numBands, left, right, numSamples, numChannels, order);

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

   #if KESTRIN_BAND_SSE2
    using Pair = __m128d;
    static Pair pair (double a, double b) noexcept          { return _mm_set_pd (b, a); }
    static Pair splat (double a) noexcept                   { return _mm_set1_pd (a); }
    static Pair add (Pair a, Pair b) noexcept               { return _mm_add_pd (a, b); }
    static Pair sub (Pair a, Pair b) noexcept               { return _mm_sub_pd (a, b); }
    static Pair mul (Pair a, Pair b) noexcept               { return _mm_mul_pd (a, b); }
    static Pair nonNegative (Pair t, Pair a, Pair b) noexcept
    {
        const Pair m = _mm_cmpge_pd (t, _mm_setzero_pd());
        return _mm_or_pd (_mm_and_pd (m, a), _mm_andnot_pd (m, b));
    }
    static double lane0 (Pair p) noexcept { return _mm_cvtsd_f64 (p); }
    static double lane1 (Pair p) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (p, p)); }
   #else
    struct Pair { double a, b; };
    static Pair pair (double a, double b) noexcept          { return { a, b }; }
    static Pair splat (double a) noexcept                   { return { a, a }; }
    static Pair add (Pair x, Pair y) noexcept               { return { x.a + y.a, x.b + y.b }; }
    static Pair sub (Pair x, Pair y) noexcept               { return { x.a - y.a, x.b - y.b }; }
    static Pair mul (Pair x, Pair y) noexcept               { return { x.a * y.a, x.b * y.b }; }
    static Pair nonNegative (Pair t, Pair x, Pair y) noexcept { return { t.a >= 0.0 ? x.a : y.a, t.b >= 0.0 ? x.b : y.b }; }
    static double lane0 (Pair p) noexcept { return p.a; }
    static double lane1 (Pair p) noexcept { return p.b; }
   #endif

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

    template <bool Ramping>
    static void run (Setup* setups, int numBands, double* left, double* right, int numSamples, int numChannels,
                     Order order) noexcept
    {
        // The usual counts (the four bands, the transformer's two) with the band loop unrolled; with AVX
        // the same arithmetic in the three-operand encoding.
       #if KESTRIN_BAND_SSE2
        if (cpu::hasAvx())
        {
            switch (numBands)
            {
                case 4:  runAvx<Ramping, 4> (setups, numBands, left, right, numSamples, numChannels, order); return;
                case 2:  runAvx<Ramping, 2> (setups, numBands, left, right, numSamples, numChannels, order); return;
                default: runAvx<Ramping, 0> (setups, numBands, left, right, numSamples, numChannels, order); return;
            }
        }
       #endif
        switch (numBands)
        {
            case 4:  runBody<Ramping, 4> (setups, numBands, left, right, numSamples, numChannels, order); return;
            case 2:  runBody<Ramping, 2> (setups, numBands, left, right, numSamples, numChannels, order); return;
            default: runBody<Ramping, 0> (setups, numBands, left, right, numSamples, numChannels, order); return;
        }
    }

   #if KESTRIN_BAND_SSE2
    template <bool Ramping, int FixedBands>
    __attribute__ ((target ("avx"))) static void runAvx (Setup* setups, int numBands, double* left, double* right,
                                                          int numSamples, int numChannels, Order order) noexcept
    {
        runBody<Ramping, FixedBands> (setups, numBands, left, right, numSamples, numChannels, order);
    }
   #endif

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

   #if KESTRIN_BAND_SSE2
    // The lanes of runStaggered4 that hold a sample of the run at step i: lane b holds sample i - b.
    __attribute__ ((target ("avx2"), always_inline)) static inline __m256d staggerMask (int i, int numSamples) noexcept
    {
        const __m256d lane = _mm256_set_pd (3.0, 2.0, 1.0, 0.0);
        return _mm256_and_pd (_mm256_cmp_pd (lane, _mm256_set1_pd ((double) i), _CMP_LE_OQ),
                              _mm256_cmp_pd (lane, _mm256_set1_pd ((double) (i - numSamples)), _CMP_GT_OQ));
    }

    // One step of runStaggered4 for both channels: step()'s arithmetic lane by lane; with `masked`,
    // only the lanes of `active` move their states.
    __attribute__ ((target ("avx2"), always_inline)) static inline void stagger4Step (
        const __m256d* k, double inL, double inR, __m256d& YL, __m256d& YR, __m256d& S1L, __m256d& S2L,
        __m256d& S1R, __m256d& S2R, __m256d active, bool masked) noexcept
    {
        const __m256d A11 = k[0], A12 = k[1], A21 = k[2], A22 = k[3], B1 = k[4], B2 = k[5], C1 = k[6], C2 = k[7], CX = k[8];
        const __m256d XL = _mm256_blend_pd (_mm256_permute4x64_pd (YL, _MM_SHUFFLE (2, 1, 0, 0)), _mm256_set1_pd (inL), 1);
        const __m256d XR = _mm256_blend_pd (_mm256_permute4x64_pd (YR, _MM_SHUFFLE (2, 1, 0, 0)), _mm256_set1_pd (inR), 1);

        YL = _mm256_add_pd (_mm256_mul_pd (CX, XL), _mm256_add_pd (_mm256_mul_pd (C1, S1L), _mm256_mul_pd (C2, S2L)));
        YR = _mm256_add_pd (_mm256_mul_pd (CX, XR), _mm256_add_pd (_mm256_mul_pd (C1, S1R), _mm256_mul_pd (C2, S2R)));
        const __m256d N1L = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (A11, S1L), _mm256_mul_pd (A12, S2L)), _mm256_mul_pd (B1, XL));
        const __m256d N2L = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (A21, S1L), _mm256_mul_pd (A22, S2L)), _mm256_mul_pd (B2, XL));
        const __m256d N1R = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (A11, S1R), _mm256_mul_pd (A12, S2R)), _mm256_mul_pd (B1, XR));
        const __m256d N2R = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (A21, S1R), _mm256_mul_pd (A22, S2R)), _mm256_mul_pd (B2, XR));

        if (masked)
        {
            S1L = _mm256_blendv_pd (S1L, N1L, active);
            S2L = _mm256_blendv_pd (S2L, N2L, active);
            S1R = _mm256_blendv_pd (S1R, N1R, active);
            S2R = _mm256_blendv_pd (S2R, N2R, active);
        }
        else
        {
            S1L = N1L; S2L = N2L; S1R = N1R; S2R = N2R;
        }
    }

    // Four bands with held gains over a stereo run, the bands in the four lanes of one vector per
    // channel, a sample apart: at step i band b works on sample i - b, taking band b - 1's output of
    // the step before. A band then waits only on its neighbour's output formula (a product and a
    // sum) instead of on the whole chain of bands before it. Each lane does step's arithmetic in the
    // same order, so the samples are those of run<false>; the three steps at either end keep the
    // lanes with no sample of this run from moving their states.
    __attribute__ ((target ("avx2"))) static void runStaggered4 (Setup* setups, double* left, double* right,
                                                                 int numSamples) noexcept
    {
        alignas (32) double a11[4], a12[4], a21[4], a22[4], b1[4], b2[4], c1[4], c2[4], cx[4];
        alignas (32) double s1L[4], s2L[4], s1R[4], s2R[4];
        for (int b = 0; b < 4; ++b)
        {
            const auto& s = setups[b];
            heldCoefficients (s, a11[b], a12[b], a21[b], a22[b], b1[b], b2[b], c1[b], c2[b], cx[b]);
            s1L[b] = s.s1[0];
            s2L[b] = s.s2[0];
            s1R[b] = s.s1[1];
            s2R[b] = s.s2[1];
        }

        const __m256d A11 = _mm256_load_pd (a11), A12 = _mm256_load_pd (a12), A21 = _mm256_load_pd (a21),
                      A22 = _mm256_load_pd (a22), B1 = _mm256_load_pd (b1), B2 = _mm256_load_pd (b2),
                      C1 = _mm256_load_pd (c1), C2 = _mm256_load_pd (c2), CX = _mm256_load_pd (cx);
        __m256d S1L = _mm256_load_pd (s1L), S2L = _mm256_load_pd (s2L), S1R = _mm256_load_pd (s1R), S2R = _mm256_load_pd (s2R);
        __m256d YL = _mm256_setzero_pd(), YR = _mm256_setzero_pd();

        const __m256d coefficients[9] { A11, A12, A21, A22, B1, B2, C1, C2, CX };
        // The first three steps fill the stagger; the middle runs without masks or tests; the last
        // three drain it.
        const int head = std::min (3, numSamples);
        int i = 0;
        for (; i < head; ++i)
            stagger4Step (coefficients, left[i], right[i], YL, YR, S1L, S2L, S1R, S2R, staggerMask (i, numSamples), true);
        for (; i < numSamples; ++i)
        {
            stagger4Step (coefficients, left[i], right[i], YL, YR, S1L, S2L, S1R, S2R, _mm256_setzero_pd(), false);
            _mm_storeh_pd (left + i - 3, _mm256_extractf128_pd (YL, 1));
            _mm_storeh_pd (right + i - 3, _mm256_extractf128_pd (YR, 1));
        }
        for (; i < numSamples + 3; ++i)
        {
            const double inL = i < numSamples ? left[i] : 0.0, inR = i < numSamples ? right[i] : 0.0;
            stagger4Step (coefficients, inL, inR, YL, YR, S1L, S2L, S1R, S2R, staggerMask (i, numSamples), true);
            if (i >= 3)
            {
                _mm_storeh_pd (left + i - 3, _mm256_extractf128_pd (YL, 1));
                _mm_storeh_pd (right + i - 3, _mm256_extractf128_pd (YR, 1));
            }
        }

        _mm256_store_pd (s1L, S1L);
        _mm256_store_pd (s2L, S2L);
        _mm256_store_pd (s1R, S1R);
        _mm256_store_pd (s2R, S2R);
        for (int b = 0; b < 4; ++b)
        {
            setups[b].s1[0] = s1L[b];
            setups[b].s2[0] = s2L[b];
            setups[b].s1[1] = s1R[b];
            setups[b].s2[1] = s2R[b];
        }
    }
   #endif

   #if KESTRIN_BAND_SSE2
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

    // The fused kernels' per-lane values, eight lanes at most, each lane one band's one channel.
    struct FmaLaneTable
    {
        alignas (64) double a11[8] {}, a12[8] {}, a21[8] {}, a22[8] {}, b1[8] {}, b2[8] {}, c1[8] {}, c2[8] {}, cx[8] {};
        alignas (64) double w1[8] {}, w2[8] {}, wx[8] {}, wa1[8] {}, wa2[8] {}, wb[8] {}, mix[8] {}, up[8] {}, down[8] {};
        alignas (64) double start[8] {}, increment[8] {}, lastCall[8] {}, target[8] {}, firstCall[8] {};
        alignas (64) double s1[8] {}, s2[8] {};

        // Lane `lane` holds channel c of band b (set-up s).
        void set (int lane, const Setup& s, int b, int c, bool frameOrder) noexcept
        {
            heldCoefficients (s, a11[lane], a12[lane], a21[lane], a22[lane], b1[lane], b2[lane], c1[lane], c2[lane], cx[lane]);
            wetWeights (s, w1[lane], w2[lane], wx[lane]);
            wa1[lane] = w1[lane] * a11[lane] + w2[lane] * a21[lane];
            wa2[lane] = w1[lane] * a12[lane] + w2[lane] * a22[lane];
            wb[lane] = w1[lane] * b1[lane] + w2[lane] * b2[lane];
            mix[lane] = s.mixes ? s.bandMixGain : 0.0;
            up[lane] = 1.0 / s.divisorUp;
            down[lane] = 1.0 / s.divisorDown;
            s1[lane] = s.s1[c];
            s2[lane] = s.s2[c];

            // The call a lane's sample stands for at step i: in frame order channel 0's call of
            // sample j is the (2j + 1)th of the block and channel 1's the (2j + 2)th; in channel
            // order each channel has its own ramp (channel 1's starting where channel 0's block
            // ends) and sample j makes its (j + 1)th call.
            const auto& ramp = (! frameOrder && c == 1) ? s.rampR : s.rampL;
            firstCall[lane] = frameOrder ? (double) (1 + c - 2 * b) : (double) (1 - b);
            if (s.smoothed && ramp.countdown > 0)
            {
                start[lane] = ramp.current;
                increment[lane] = ramp.step * (double) s.stepsPerCall;
                lastCall[lane] = (double) ((ramp.countdown + s.stepsPerCall - 1) / s.stepsPerCall);
                target[lane] = ramp.target;
            }
            else
            {
                target[lane] = s.smoothed ? ramp.target : s.steppedGain;
                lastCall[lane] = -1.0e300;
            }
        }
    };

    // The fused kernels' end: each band takes its lanes' states back, and its ramp moves past the
    // block's calls -- in frame order the one ramp after both channels' calls, in channel order
    // channel 1's after its run.
    template <typename LaneOf>
    static void handBack (Setup* setups, int numBands, const FmaLaneTable& t, LaneOf laneOf, bool frameOrder,
                          int numSamples) noexcept
    {
        for (int b = 0; b < numBands; ++b)
        {
            auto& s = setups[b];
            for (int c = 0; c < 2; ++c)
            {
                s.s1[c] = t.s1[laneOf (b, c)];
                s.s2[c] = t.s2[laneOf (b, c)];
            }
            if (frameOrder)
                jumpRamp (s.rampL, 2LL * numSamples, s.stepsPerCall);
            else
                jumpRamp (s.rampR, numSamples, s.stepsPerCall);
        }
    }

    // Eight lanes' drift ramps: the gain a lane's output takes at a given call of the block.
    struct RampLanes
    {
        __m512d start, increment, lastCall, target, up, down;

        __attribute__ ((target ("avx512f,avx512dq,fma"), always_inline)) inline __m512d gainAt (__m512d call) const noexcept
        {
            const __m512d position = _mm512_fmadd_pd (increment, call, start);
            const __m512d t = _mm512_mask_blend_pd (_mm512_cmp_pd_mask (call, lastCall, _CMP_GE_OQ), position, target);
            return _mm512_mul_pd (t, _mm512_mask_blend_pd (_mm512_cmp_pd_mask (t, _mm512_setzero_pd(), _CMP_GE_OQ), down, up));
        }
    };

    // Two or four bands over a stereo run on processors with AVX-512 and FMA, held or ramping drift
    // gains alike: one vector of eight lanes { band 0 left, band 0 right, band 1 left, ... }, band b a
    // sample behind band b - 1 as in runStaggered4, so both channels and all bands advance in one
    // vector per step.
    //
    // The output's state part P = c1 s1 + c2 s2 is worked out a step ahead, from the states and the
    // input the update takes (P' = (c A) s + (c b) x), so a step's output waits on its input for one
    // fused multiply-add only and the stagger's chain stays short. While a drift ramp moves, each
    // lane works out its ramp position for the call its sample stands for (the ramp's start plus the
    // calls made, or the target once the countdown is spent) and scales its weights itself: moving
    // ramps cost a few operations per step instead of a scalar pass. Outputs agree with
    // processSample's to within roundings of a double.
    template <int NB, bool Ramping>
    __attribute__ ((target ("avx512f,avx512dq,fma"))) static void runFma512 (Setup* setups, double* left, double* right,
                                                                             int numSamples, Order order) noexcept
    {
        static_assert (NB == 2 || NB == 4);
        FmaLaneTable t;
        const bool frameOrder = order == Order::frame;
        for (int b = 0; b < NB; ++b)
            for (int c = 0; c < 2; ++c)
                t.set (2 * b + c, setups[b], b, c, frameOrder);

        const __m512d A11 = _mm512_load_pd (t.a11), A12 = _mm512_load_pd (t.a12), A21 = _mm512_load_pd (t.a21),
                      A22 = _mm512_load_pd (t.a22), B1 = _mm512_load_pd (t.b1), B2 = _mm512_load_pd (t.b2);
        const __m512d W1 = _mm512_load_pd (t.w1), W2 = _mm512_load_pd (t.w2), WX = _mm512_load_pd (t.wx), MIX = _mm512_load_pd (t.mix),
                      WA1 = _mm512_load_pd (t.wa1), WA2 = _mm512_load_pd (t.wa2), WB = _mm512_load_pd (t.wb),
                      UP = _mm512_load_pd (t.up), DOWN = _mm512_load_pd (t.down);
        const __m512d START = _mm512_load_pd (t.start), INCREMENT = _mm512_load_pd (t.increment),
                      LAST = _mm512_load_pd (t.lastCall), TARGET = _mm512_load_pd (t.target),
                      CALLS_PER_STEP = _mm512_set1_pd (frameOrder ? 2.0 : 1.0);

        // A step's gain: the held one, or the ramp's position at the step's call.
        __m512d call = _mm512_load_pd (t.firstCall);
        const RampLanes ramps { START, INCREMENT, LAST, TARGET, UP, DOWN };

        __m512d C1 = _mm512_load_pd (t.c1), C2 = _mm512_load_pd (t.c2), CX = _mm512_load_pd (t.cx);
        __m512d D1, D2, E;
        if constexpr (Ramping)
        {
            const __m512d k = ramps.gainAt (call);
            C1 = _mm512_mul_pd (k, W1);
            C2 = _mm512_mul_pd (k, W2);
            CX = _mm512_fmadd_pd (k, WX, MIX);
            call = _mm512_add_pd (call, CALLS_PER_STEP);
        }
        else
        {
            // The held gain k folded into the weights: k = c1 / w1 is not needed, the products are
            // formed from the folded weights directly.
            D1 = _mm512_fmadd_pd (C1, A11, _mm512_mul_pd (C2, A21));
            D2 = _mm512_fmadd_pd (C1, A12, _mm512_mul_pd (C2, A22));
            E = _mm512_fmadd_pd (C1, B1, _mm512_mul_pd (C2, B2));
        }

        __m512d S1 = _mm512_load_pd (t.s1), S2 = _mm512_load_pd (t.s2);
        __m512d P = _mm512_fmadd_pd (C1, S1, _mm512_mul_pd (C2, S2));
        __m512d Y = _mm512_setzero_pd();

        // Lanes 0 and 1 take the new input, the others the output of the band before them.
        const __m512i shiftIn = _mm512_set_epi64 (5, 4, 3, 2, 1, 0, 9, 8);
        constexpr int lag = NB - 1;
        const int steps = numSamples + lag;

        for (int i = 0; i < steps; ++i)
        {
            __m128d in = _mm_setzero_pd();
            if (i < numSamples)
                in = _mm_loadh_pd (_mm_load_sd (left + i), right + i);
            const __m512d X = _mm512_permutex2var_pd (Y, shiftIn, _mm512_castpd128_pd512 (in));

            Y = _mm512_fmadd_pd (CX, X, P);

            // The next step's weights.
            if constexpr (Ramping)
            {
                const __m512d k = ramps.gainAt (call);
                call = _mm512_add_pd (call, CALLS_PER_STEP);
                C1 = _mm512_mul_pd (k, W1);
                C2 = _mm512_mul_pd (k, W2);
                CX = _mm512_fmadd_pd (k, WX, MIX);
                D1 = _mm512_mul_pd (k, WA1);
                D2 = _mm512_mul_pd (k, WA2);
                E = _mm512_mul_pd (k, WB);
            }

            const __m512d N1 = _mm512_fmadd_pd (A11, S1, _mm512_fmadd_pd (B1, X, _mm512_mul_pd (A12, S2)));
            const __m512d N2 = _mm512_fmadd_pd (A22, S2, _mm512_fmadd_pd (B2, X, _mm512_mul_pd (A21, S1)));

            if (i >= lag && i < numSamples)
            {
                P = _mm512_fmadd_pd (D1, S1, _mm512_fmadd_pd (E, X, _mm512_mul_pd (D2, S2)));
                S1 = N1;
                S2 = N2;
            }
            else
            {
                // The stagger's ends: only lanes holding a sample of this run move their states, and
                // the next output's state part comes from the states as they stand.
                __mmask8 active = 0;
                for (int b = 0; b < NB; ++b)
                    if (i - b >= 0 && i - b < numSamples)
                        active = (__mmask8) (active | (3u << (2 * b)));
                S1 = _mm512_mask_mov_pd (S1, active, N1);
                S2 = _mm512_mask_mov_pd (S2, active, N2);
                P = _mm512_fmadd_pd (C1, S1, _mm512_mul_pd (C2, S2));
            }

            if (i >= lag)
            {
                const __m128d out = _mm512_extractf64x2_pd (Y, lag);
                _mm_store_sd (left + i - lag, out);
                _mm_storeh_pd (right + i - lag, out);
            }
        }

        _mm512_store_pd (t.s1, S1);
        _mm512_store_pd (t.s2, S2);
        handBack (setups, NB, t, [] (int b, int c) { return 2 * b + c; }, frameOrder, numSamples);
    }
   #endif

   #if KESTRIN_BAND_SSE2
    // runFma512's kernel in 256-bit vectors, for processors with AVX2 and FMA but no AVX-512. Bands
    // 2v and 2v + 1 share vector v, lanes { band 2v left, band 2v + 1 left, band 2v right, band
    // 2v + 1 right } as in runStaggered2, so a lane takes its input from its neighbour in the same
    // half of a vector (or of the vector before) with a one-cycle shuffle. Each lane does
    // runFma512's arithmetic in the same order: the samples, states and ramps are runFma512's bit
    // for bit.
    struct Fma256Lanes
    {
        __m256d a11, a12, a21, a22, b1, b2;
        __m256d w1, w2, wx, mix, wa1, wa2, wb;
        __m256d start, increment, lastCall, target, up, down;
        __m256d c1, c2, cx, d1, d2, e;
        __m256d s1, s2, p, y, call;
        __m256d band;                           // the band each lane holds, for the stagger's ends
    };

    // The lane of FmaLaneTable holding channel c of band b: vector b / 2 takes lanes 4 (b / 2) onwards.
    static constexpr int fma256Lane (int b, int c) noexcept { return 4 * (b / 2) + 2 * c + b % 2; }

    __attribute__ ((target ("avx2,fma"), always_inline)) static inline __m256d gainAt256 (const Fma256Lanes& v) noexcept
    {
        const __m256d position = _mm256_fmadd_pd (v.increment, v.call, v.start);
        const __m256d t = _mm256_blendv_pd (position, v.target, _mm256_cmp_pd (v.call, v.lastCall, _CMP_GE_OQ));
        return _mm256_mul_pd (t, _mm256_blendv_pd (v.down, v.up, _mm256_cmp_pd (t, _mm256_setzero_pd(), _CMP_GE_OQ)));
    }

    // One step of one vector, with x its lanes' inputs (the new sample, or the outputs of the bands
    // before). With `Masked`, at the stagger's ends, only lanes holding a sample of the run (band
    // b at step i works on sample i - b) move their states.
    template <bool Ramping, bool Masked>
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void fma256Step (
        Fma256Lanes& v, __m256d x, __m256d callsPerStep, int i, int numSamples) noexcept
    {
        v.y = _mm256_fmadd_pd (v.cx, x, v.p);

        if constexpr (Ramping)
        {
            const __m256d k = gainAt256 (v);
            v.call = _mm256_add_pd (v.call, callsPerStep);
            v.c1 = _mm256_mul_pd (k, v.w1);
            v.c2 = _mm256_mul_pd (k, v.w2);
            v.cx = _mm256_fmadd_pd (k, v.wx, v.mix);
            v.d1 = _mm256_mul_pd (k, v.wa1);
            v.d2 = _mm256_mul_pd (k, v.wa2);
            v.e = _mm256_mul_pd (k, v.wb);
        }

        const __m256d n1 = _mm256_fmadd_pd (v.a11, v.s1, _mm256_fmadd_pd (v.b1, x, _mm256_mul_pd (v.a12, v.s2)));
        const __m256d n2 = _mm256_fmadd_pd (v.a22, v.s2, _mm256_fmadd_pd (v.b2, x, _mm256_mul_pd (v.a21, v.s1)));

        if constexpr (Masked)
        {
            const __m256d active = _mm256_and_pd (_mm256_cmp_pd (v.band, _mm256_set1_pd ((double) i), _CMP_LE_OQ),
                                                  _mm256_cmp_pd (v.band, _mm256_set1_pd ((double) (i - numSamples)), _CMP_GT_OQ));
            v.s1 = _mm256_blendv_pd (v.s1, n1, active);
            v.s2 = _mm256_blendv_pd (v.s2, n2, active);
            v.p = _mm256_fmadd_pd (v.c1, v.s1, _mm256_mul_pd (v.c2, v.s2));
        }
        else
        {
            v.p = _mm256_fmadd_pd (v.d1, v.s1, _mm256_fmadd_pd (v.e, x, _mm256_mul_pd (v.d2, v.s2)));
            v.s1 = n1;
            v.s2 = n2;
        }
    }

    // Step i of all vectors: the new input enters lanes 0 and 2 of vector 0, every other lane takes
    // the output its left neighbour gave a step before.
    template <size_t NV, bool Ramping, bool Masked>
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void fma256Steps (
        Fma256Lanes (&v)[NV], __m256d input, __m256d callsPerStep, int i, int numSamples) noexcept
    {
        __m256d x[NV];
        x[0] = _mm256_shuffle_pd (input, v[0].y, 0b0000);
        for (size_t j = 1; j < NV; ++j)
            x[j] = _mm256_shuffle_pd (v[j - 1].y, v[j].y, 0b0101);
        for (size_t j = 0; j < NV; ++j)
            fma256Step<Ramping, Masked> (v[j], x[j], callsPerStep, i, numSamples);
    }

    // The last band's outputs: lane 1 (left) and lane 3 (right) of the last vector.
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void storeLast256 (double* l, double* r, __m256d y) noexcept
    {
        _mm_storeh_pd (l, _mm256_castpd256_pd128 (y));
        _mm_storeh_pd (r, _mm256_extractf128_pd (y, 1));
    }

    template <int NB, bool Ramping>
    __attribute__ ((target ("avx2,fma"))) static void runFma256 (Setup* setups, double* left, double* right,
                                                                 int numSamples, Order order) noexcept
    {
        static_assert (NB == 2 || NB == 4);
        constexpr size_t NV = NB / 2;
        FmaLaneTable t;
        const bool frameOrder = order == Order::frame;
        for (int b = 0; b < NB; ++b)
            for (int c = 0; c < 2; ++c)
                t.set (fma256Lane (b, c), setups[b], b, c, frameOrder);

        const __m256d callsPerStep = _mm256_set1_pd (frameOrder ? 2.0 : 1.0);
        Fma256Lanes v[NV];
        for (size_t j = 0; j < NV; ++j)
        {
            auto& l = v[j];
            const size_t o = 4 * j;
            l.a11 = _mm256_load_pd (t.a11 + o); l.a12 = _mm256_load_pd (t.a12 + o);
            l.a21 = _mm256_load_pd (t.a21 + o); l.a22 = _mm256_load_pd (t.a22 + o);
            l.b1 = _mm256_load_pd (t.b1 + o);   l.b2 = _mm256_load_pd (t.b2 + o);
            l.w1 = _mm256_load_pd (t.w1 + o);   l.w2 = _mm256_load_pd (t.w2 + o);   l.wx = _mm256_load_pd (t.wx + o);
            l.mix = _mm256_load_pd (t.mix + o);
            l.wa1 = _mm256_load_pd (t.wa1 + o); l.wa2 = _mm256_load_pd (t.wa2 + o); l.wb = _mm256_load_pd (t.wb + o);
            l.start = _mm256_load_pd (t.start + o);       l.increment = _mm256_load_pd (t.increment + o);
            l.lastCall = _mm256_load_pd (t.lastCall + o); l.target = _mm256_load_pd (t.target + o);
            l.up = _mm256_load_pd (t.up + o);             l.down = _mm256_load_pd (t.down + o);
            l.call = _mm256_load_pd (t.firstCall + o);
            l.c1 = _mm256_load_pd (t.c1 + o); l.c2 = _mm256_load_pd (t.c2 + o); l.cx = _mm256_load_pd (t.cx + o);
            l.s1 = _mm256_load_pd (t.s1 + o); l.s2 = _mm256_load_pd (t.s2 + o);
            l.band = _mm256_set_pd (2.0 * (double) j + 1.0, 2.0 * (double) j, 2.0 * (double) j + 1.0, 2.0 * (double) j);
            l.y = _mm256_setzero_pd();

            // As runFma512: the first step's weights, and the state part of its output.
            if constexpr (Ramping)
            {
                const __m256d k = gainAt256 (l);
                l.c1 = _mm256_mul_pd (k, l.w1);
                l.c2 = _mm256_mul_pd (k, l.w2);
                l.cx = _mm256_fmadd_pd (k, l.wx, l.mix);
                l.call = _mm256_add_pd (l.call, callsPerStep);
            }
            else
            {
                l.d1 = _mm256_fmadd_pd (l.c1, l.a11, _mm256_mul_pd (l.c2, l.a21));
                l.d2 = _mm256_fmadd_pd (l.c1, l.a12, _mm256_mul_pd (l.c2, l.a22));
                l.e = _mm256_fmadd_pd (l.c1, l.b1, _mm256_mul_pd (l.c2, l.b2));
            }
            l.p = _mm256_fmadd_pd (l.c1, l.s1, _mm256_mul_pd (l.c2, l.s2));
        }

        constexpr int lag = NB - 1;

        // The first steps fill the stagger, the middle runs without masks, the last steps drain it.
        const int head = std::min (lag, numSamples);
        int i = 0;
        for (; i < head; ++i)
        {
            const __m256d in = _mm256_blend_pd (_mm256_broadcast_sd (left + i), _mm256_broadcast_sd (right + i), 0b1100);
            fma256Steps<NV, Ramping, true> (v, in, callsPerStep, i, numSamples);
        }
        for (; i < numSamples; ++i)
        {
            const __m256d in = _mm256_blend_pd (_mm256_broadcast_sd (left + i), _mm256_broadcast_sd (right + i), 0b1100);
            fma256Steps<NV, Ramping, false> (v, in, callsPerStep, i, numSamples);
            storeLast256 (left + i - lag, right + i - lag, v[NV - 1].y);
        }
        for (; i < numSamples + lag; ++i)
        {
            fma256Steps<NV, Ramping, true> (v, _mm256_setzero_pd(), callsPerStep, i, numSamples);
            if (i >= lag)
                storeLast256 (left + i - lag, right + i - lag, v[NV - 1].y);
        }

        for (size_t j = 0; j < NV; ++j)
        {
            _mm256_store_pd (t.s1 + 4 * j, v[j].s1);
            _mm256_store_pd (t.s2 + 4 * j, v[j].s2);
        }
        handBack (setups, NB, t, fma256Lane, frameOrder, numSamples);
    }
   #endif

   #if KESTRIN_BAND_SSE2
    // Two bands with held gains over a stereo run (the transformer): one vector of lanes
    // { band 0 left, band 1 left, band 0 right, band 1 right }, band 1 a sample behind band 0, as in
    // runStaggered4. Same samples as run<false>.
    __attribute__ ((target ("avx"))) static void runStaggered2 (Setup* setups, double* left, double* right,
                                                                int numSamples) noexcept
    {
        alignas (32) double a11[4], a12[4], a21[4], a22[4], b1[4], b2[4], c1[4], c2[4], cx[4];
        alignas (32) double s1[4], s2[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const auto& s = setups[lane % 2];
            heldCoefficients (s, a11[lane], a12[lane], a21[lane], a22[lane], b1[lane], b2[lane], c1[lane], c2[lane], cx[lane]);
            s1[lane] = s.s1[lane / 2];
            s2[lane] = s.s2[lane / 2];
        }

        const __m256d A11 = _mm256_load_pd (a11), A12 = _mm256_load_pd (a12), A21 = _mm256_load_pd (a21),
                      A22 = _mm256_load_pd (a22), B1 = _mm256_load_pd (b1), B2 = _mm256_load_pd (b2),
                      C1 = _mm256_load_pd (c1), C2 = _mm256_load_pd (c2), CX = _mm256_load_pd (cx);
        __m256d S1 = _mm256_load_pd (s1), S2 = _mm256_load_pd (s2);
        __m256d Y = _mm256_setzero_pd();
        const __m256d bandIndex = _mm256_set_pd (1.0, 0.0, 1.0, 0.0);

        const int steps = numSamples + 1;
        for (int i = 0; i < steps; ++i)
        {
            const double inL = i < numSamples ? left[i] : 0.0;
            const double inR = i < numSamples ? right[i] : 0.0;
            // Lanes 1 and 3 take lanes 0 and 2 of the last step; lanes 0 and 2 the new input.
            const __m256d X = _mm256_blend_pd (_mm256_permute_pd (Y, 0), _mm256_set_pd (inR, inR, inL, inL), 0b0101);

            Y = _mm256_add_pd (_mm256_mul_pd (CX, X), _mm256_add_pd (_mm256_mul_pd (C1, S1), _mm256_mul_pd (C2, S2)));
            const __m256d N1 = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (A11, S1), _mm256_mul_pd (A12, S2)), _mm256_mul_pd (B1, X));
            const __m256d N2 = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (A21, S1), _mm256_mul_pd (A22, S2)), _mm256_mul_pd (B2, X));

            if (i >= 1 && i < numSamples)
            {
                S1 = N1;
                S2 = N2;
            }
            else
            {
                const __m256d active = _mm256_and_pd (_mm256_cmp_pd (bandIndex, _mm256_set1_pd ((double) i), _CMP_LE_OQ),
                                                      _mm256_cmp_pd (bandIndex, _mm256_set1_pd ((double) (i - numSamples)), _CMP_GT_OQ));
                S1 = _mm256_blendv_pd (S1, N1, active);
                S2 = _mm256_blendv_pd (S2, N2, active);
            }

            if (i >= 1)
            {
                const __m128d lo = _mm256_castpd256_pd128 (Y), hi = _mm256_extractf128_pd (Y, 1);
                left[i - 1] = _mm_cvtsd_f64 (_mm_unpackhi_pd (lo, lo));
                right[i - 1] = _mm_cvtsd_f64 (_mm_unpackhi_pd (hi, hi));
            }
        }

        _mm256_store_pd (s1, S1);
        _mm256_store_pd (s2, S2);
        for (int lane = 0; lane < 4; ++lane)
        {
            setups[lane % 2].s1[lane / 2] = s1[lane];
            setups[lane % 2].s2[lane / 2] = s2[lane];
        }
    }
   #endif

    // FixedBands: the band count known when compiled, or 0 for numBands.
    template <bool Ramping, int FixedBands>
    KESTRIN_BAND_INLINE static void runBody (Setup* setups, int numBandsGiven, double* left, double* right, int numSamples,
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

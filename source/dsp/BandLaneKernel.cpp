#include "BandLaneKernel.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/BandLaneKernel.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kestrin::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
template <class D>
struct LaneVectors
{
    using V = hn::Vec<D>;
    V a11, a12, a21, a22, b1, b2;
    V w1, w2, wx, mix, wa1, wa2, wb;
    V start, increment, lastCall, target, up, down;
    V c1, c2, cx, d1, d2, e;       // held gains folded in (cx also for a moving gain)
    V s1, s2, p, call, delay;
    V y1, y2;   // the outputs of the last step and of the step before it

    // Written out so that it is compiled for the target (an implicit one is not, on every compiler).
    HWY_ATTR LaneVectors() {}
};

// The gain a lane's output takes at its current call: the ramp's position, or its target once the
// countdown is spent, over the wet path's divisor for its sign.
template <class D>
HWY_INLINE hn::Vec<D> gainAt (const LaneVectors<D>& v)
{
    const D d;
    const auto position = hn::MulAdd (v.increment, v.call, v.start);
    const auto t = hn::IfThenElse (v.call >= v.lastCall, v.target, position);
    return hn::Mul (t, hn::IfThenElse (t >= hn::Zero (d), v.up, v.down));
}

// One step of one vector with x its lanes' inputs. The output's state part p = c1 s1 + c2 s2 is
// worked out a step ahead from the states and the input the update takes (p' = (c A) s + (c b) x),
// so an output waits on its input for one multiply-add only. With `Masked`, at the stagger's ends,
// only lanes holding a sample of the run move their states, and p comes from the states as they
// stand.
template <bool Ramping, bool Masked, class D>
HWY_INLINE hn::Vec<D> step (LaneVectors<D>& v, hn::Vec<D> x, hn::Vec<D> callsPerStep, int i, int numSamples)
{
    const D d;
    const auto y = hn::MulAdd (v.cx, x, v.p);

    // A moving gain scales the weights as they are used; held ones were scaled once.
    auto k = hn::Zero (d);
    if constexpr (Ramping)
    {
        k = gainAt (v);
        v.call = hn::Add (v.call, callsPerStep);
        v.cx = hn::MulAdd (k, v.wx, v.mix);
    }

    // Each state reaches the other's update through one multiply-add and its own through two: a
    // step's states wait eight cycles on the last ones, not twelve.
    const auto n1 = hn::MulAdd (v.a12, v.s2, hn::MulAdd (v.a11, v.s1, hn::Mul (v.b1, x)));
    const auto n2 = hn::MulAdd (v.a21, v.s1, hn::MulAdd (v.a22, v.s2, hn::Mul (v.b2, x)));

    if constexpr (Masked)
    {
        const auto active = hn::And (v.delay <= hn::Set (d, (double) i), v.delay > hn::Set (d, (double) (i - numSamples)));
        v.s1 = hn::IfThenElse (active, n1, v.s1);
        v.s2 = hn::IfThenElse (active, n2, v.s2);
        const auto c1 = Ramping ? hn::Mul (k, v.w1) : v.c1, c2 = Ramping ? hn::Mul (k, v.w2) : v.c2;
        v.p = hn::MulAdd (c1, v.s1, hn::Mul (c2, v.s2));
    }
    else
    {
        // The input enters last: the next output waits on this one's input for one multiply-add.
        const auto d1 = Ramping ? hn::Mul (k, v.wa1) : v.d1, d2 = Ramping ? hn::Mul (k, v.wa2) : v.d2;
        const auto e = Ramping ? hn::Mul (k, v.wb) : v.e;
        v.p = hn::MulAdd (e, x, hn::MulAdd (d1, v.s1, hn::Mul (d2, v.s2)));
        v.s1 = n1;
        v.s2 = n2;
    }
    return y;
}

// Step i of all vectors. A lane's input is, per 128-bit block, the first lane of its own block a
// step ago (the band before it in the pair) for the pair's second band, and for the first band the
// new sample or the second lane of the previous pair's block two steps ago.
template <int NB, bool Ramping, bool Masked, class D, size_t NV>
HWY_INLINE void stepAll (LaneVectors<D> (&v)[NV], hn::Mask<D> rightBlocks, double inL, double inR,
                         hn::Vec<D> callsPerStep, int i, int numSamples)
{
    const D d;
    constexpr size_t N = hn::MaxLanes (d);
    hn::Vec<D> z[NV];
    if constexpr (N == 2)
    {
        // A vector per block: pair j / 2, channel j % 2.
        for (size_t j = 0; j < NV; ++j)
            z[j] = j < 2 ? hn::Set (d, j == 0 ? inL : inR) : v[j - 2].y2;
    }
    else
    {
        const auto in = hn::IfThenElse (rightBlocks, hn::Set (d, inR), hn::Set (d, inL));
        if constexpr (N == 4)
        {
            // A vector per pair.
            for (size_t j = 0; j < NV; ++j)
                z[j] = j == 0 ? in : v[j - 1].y2;
        }
        else
        {
            // Both pairs in one vector: the second pair's blocks take the first's.
            static_assert (N == 8 && NV == 1);
            z[0] = hn::ConcatLowerLower (d, v[0].y2, in);
        }
    }

    hn::Vec<D> x[NV];
    for (size_t j = 0; j < NV; ++j)
        x[j] = hn::CombineShiftRightBytes<8> (d, v[j].y1, z[j]);
    for (size_t j = 0; j < NV; ++j)
    {
        const auto y = step<Ramping, Masked> (v[j], x[j], callsPerStep, i, numSamples);
        v[j].y2 = v[j].y1;
        v[j].y1 = y;
    }
}

template <int NB, bool Ramping>
void runLanes (BandLaneTable& t, bool frameOrder, double* left, double* right, int numSamples)
{
    const hn::CappedTag<double, 2 * NB> d;
    constexpr size_t N = hn::MaxLanes (d);
    constexpr size_t NV = 2 * NB / N;
    static_assert (N >= 2 && NV * N == 2 * NB);

    const auto callsPerStep = hn::Set (d, frameOrder ? 2.0 : 1.0);
    LaneVectors<decltype (d)> v[NV];
    for (size_t j = 0; j < NV; ++j)
    {
        auto& l = v[j];
        const size_t o = N * j;
        l.a11 = hn::Load (d, t.a11 + o); l.a12 = hn::Load (d, t.a12 + o);
        l.a21 = hn::Load (d, t.a21 + o); l.a22 = hn::Load (d, t.a22 + o);
        l.b1 = hn::Load (d, t.b1 + o);   l.b2 = hn::Load (d, t.b2 + o);
        l.w1 = hn::Load (d, t.w1 + o);   l.w2 = hn::Load (d, t.w2 + o);   l.wx = hn::Load (d, t.wx + o);
        l.mix = hn::Load (d, t.mix + o);
        l.wa1 = hn::Load (d, t.wa1 + o); l.wa2 = hn::Load (d, t.wa2 + o); l.wb = hn::Load (d, t.wb + o);
        l.start = hn::Load (d, t.start + o);       l.increment = hn::Load (d, t.increment + o);
        l.lastCall = hn::Load (d, t.lastCall + o); l.target = hn::Load (d, t.target + o);
        l.up = hn::Load (d, t.up + o);             l.down = hn::Load (d, t.down + o);
        l.call = hn::Load (d, t.firstCall + o);
        l.c1 = hn::Load (d, t.c1 + o); l.c2 = hn::Load (d, t.c2 + o); l.cx = hn::Load (d, t.cx + o);
        l.s1 = hn::Load (d, t.s1 + o); l.s2 = hn::Load (d, t.s2 + o);
        l.delay = hn::Load (d, t.delay + o);
        l.y1 = l.y2 = hn::Zero (d);

        // The first step's weights, and the state part of its output.
        if constexpr (Ramping)
        {
            const auto k = gainAt (l);
            l.c1 = hn::Mul (k, l.w1);
            l.c2 = hn::Mul (k, l.w2);
            l.cx = hn::MulAdd (k, l.wx, l.mix);
            l.call = hn::Add (l.call, callsPerStep);
        }
        else
        {
            l.d1 = hn::MulAdd (l.c1, l.a11, hn::Mul (l.c2, l.a21));
            l.d2 = hn::MulAdd (l.c1, l.a12, hn::Mul (l.c2, l.a22));
            l.e = hn::MulAdd (l.c1, l.b1, hn::Mul (l.c2, l.b2));
        }
        l.p = hn::MulAdd (l.c1, l.s1, hn::Mul (l.c2, l.s2));
    }

    // The lanes of the right channel's blocks, for the input's blend.
    HWY_ALIGN static constexpr double rightPattern[8] { 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0 };
    const auto rightBlocks = hn::Load (d, rightPattern) > hn::Zero (d);

    // The last band's outputs: its lanes for the two channels.
    constexpr int lastL = BandLaneTable::lane (NB - 1, 0), lastR = BandLaneTable::lane (NB - 1, 1);
    constexpr int lag = BandLaneTable::delayOf (NB - 1);
    auto store = [&] (int sample)
    {
        left[sample] = hn::ExtractLane (v[(size_t) lastL / N].y1, (size_t) lastL % N);
        right[sample] = hn::ExtractLane (v[(size_t) lastR / N].y1, (size_t) lastR % N);
    };

    // The first steps fill the stagger, the middle runs without masks, the last steps drain it.
    const int head = std::min (lag, numSamples);
    int i = 0;
    for (; i < head; ++i)
        stepAll<NB, Ramping, true> (v, rightBlocks, left[i], right[i], callsPerStep, i, numSamples);
    for (; i < numSamples; ++i)
    {
        stepAll<NB, Ramping, false> (v, rightBlocks, left[i], right[i], callsPerStep, i, numSamples);
        store (i - lag);
    }
    for (; i < numSamples + lag; ++i)
    {
        stepAll<NB, Ramping, true> (v, rightBlocks, 0.0, 0.0, callsPerStep, i, numSamples);
        if (i >= lag)
            store (i - lag);
    }

    for (size_t j = 0; j < NV; ++j)
    {
        hn::Store (v[j].s1, d, t.s1 + N * j);
        hn::Store (v[j].s2, d, t.s2 + N * j);
    }
}
#endif

bool runBandLanesHere (BandLaneTable& t, int numBands, bool ramping, bool frameOrder, double* left, double* right,
                       int numSamples)
{
   #if HWY_TARGET == HWY_SCALAR
    (void) t; (void) numBands; (void) ramping; (void) frameOrder; (void) left; (void) right; (void) numSamples;
    return false;
   #else
    if (numBands == 4)
        ramping ? runLanes<4, true> (t, frameOrder, left, right, numSamples)
                : runLanes<4, false> (t, frameOrder, left, right, numSamples);
    else if (numBands == 2)
        ramping ? runLanes<2, true> (t, frameOrder, left, right, numSamples)
                : runLanes<2, false> (t, frameOrder, left, right, numSamples);
    else
        return false;
    return true;
   #endif
}
} // namespace kestrin::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kestrin
{
HWY_EXPORT (runBandLanesHere);

bool runBandLanes (BandLaneTable& table, int numBands, bool ramping, bool frameOrder, double* left, double* right,
                   int numSamples) noexcept
{
    return HWY_DYNAMIC_DISPATCH (runBandLanesHere) (table, numBands, ramping, frameOrder, left, right, numSamples);
}
} // namespace kestrin
#endif

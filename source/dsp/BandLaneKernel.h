#pragma once

namespace kestrin
{
// Two or four equaliser bands over a stereo run, each band's recursion written as a two-state
// update (s' = A s + b x, y = c s + d x) and every band's two channels in vector lanes, so all
// bands and both channels advance in the same instructions. Written once on the portable vector
// library and dispatched at run time (see VectorTargets.h).
//
// Lanes come in pairs of neighbouring bands of one channel: lane 4 p + 2 c + w holds channel c of
// band 2 p + w. Band b works `delay (b)` samples behind the input (0 and 1 for the first pair, 3
// and 4 for the second), taking the output the band before it gave a step or two earlier: a band
// then waits only on its neighbour's output formula, and a lane's input comes from within its own
// 128-bit block or from a result two steps old, never through a slow shuffle.
struct BandLaneTable
{
    static constexpr int maxLanes = 8;   // only the 2 x numBands lanes of the bands run are read

    // The update, and the output with the block's held gain folded in.
    alignas (64) double a11[maxLanes], a12[maxLanes], a21[maxLanes], a22[maxLanes], b1[maxLanes],
        b2[maxLanes], c1[maxLanes], c2[maxLanes], cx[maxLanes];
    // The wet output's weights before the gain, the dry gain, and the weights of the output a step
    // ahead (w A and w b), for a gain that moves.
    alignas (64) double w1[maxLanes], w2[maxLanes], wx[maxLanes], wa1[maxLanes], wa2[maxLanes],
        wb[maxLanes], mix[maxLanes], up[maxLanes], down[maxLanes];
    // A moving drift ramp: its gain at call k of the block is start + k increment until lastCall,
    // then target.
    alignas (64) double start[maxLanes], increment[maxLanes], lastCall[maxLanes], target[maxLanes],
        firstCall[maxLanes];
    alignas (64) double delay[maxLanes];
    alignas (64) double s1[maxLanes], s2[maxLanes];

    static constexpr int lane (int band, int channel) noexcept { return 4 * (band / 2) + 2 * channel + band % 2; }
    static constexpr int delayOf (int band) noexcept { return 3 * (band / 2) + band % 2; }
};

// Runs the bands (numBands 2 or 4) over the run in place. The table's states are updated; `ramping`
// evaluates each lane's ramp per call (frame order: two calls per stereo frame, else one). Returns
// false, doing nothing, for other band counts or where vectors hold a single double.
bool runBandLanes (BandLaneTable& table, int numBands, bool ramping, bool frameOrder, double* left, double* right,
                   int numSamples) noexcept;
} // namespace kestrin

#pragma once

namespace kestrin
{
// A DC tracker's pole and the powers its scan needs, renewed when the pole changes.
struct TrackerPowers
{
    float pole = -1.0f;
    alignas (64) float carry[16] {};        // lane k: p^(k + 1)
    alignas (64) float doubling[4][16] {};  // step k, lane j: p^(2^k) where j >= 2^k, else 0
    void update (float newPole) noexcept;
};

// One tracker chain along a run, z[i] = q e[i] + p z[i - 1] with q = 1 - p, and shaped[i] =
// (e[i] - z[i]) gain, as a prefix scan a vector of samples at a time: each lane gathers its
// predecessors' terms in doubling steps (weights p, p^2, p^4, ...), then takes the last vector's
// state times p^(k + 1). The sums group the terms differently from the sample-by-sample recursion,
// so the values agree with it to within a few single-precision roundings of its level. A tail short
// of a whole vector, and every run on instruction sets without fused multiply-adds, runs the
// recursion itself. Returns the state after the run.
float trackerScan (const float* e, double* shaped, int n, const TrackerPowers& powers, float z, float gain) noexcept;
} // namespace kestrin

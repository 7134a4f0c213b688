#pragma once

namespace kestrin
{
// A run's peak magnitude and mean square in one pass for the meters. The squares are summed in
// interleaved partial sums (four vectors' lanes) rather than one after the other (the framework's
// RMS waits on every addition): the same sum to within a few roundings, which the meters'
// single-precision dB absorbs.
void peakAndMeanSquare (const double* x, int n, double& peak, double& meanSquare) noexcept;
} // namespace kestrin

#pragma once

namespace kestrin
{
// The symmetric even-tap convolution of the half-band filters:
//
//     out[i * outStride] = sum over j = 0 .. numPairs - 1 of (h[i + j] + h[i + span - j]) * c[j]
//
// for i = 0 .. count - 1. Consecutive outputs are independent, so they run side by side in vector
// registers, the widest the processor has (chosen at run time, see VectorTargets.h). Where the
// instruction set has no fused multiply-adds (simd::kernelsFuse() false) each sum starts from 0.0
// and runs in the order of j, the order (and so the rounding) of juce::dsp::Oversampling's FIR
// stages. With them the sums of each group of four vectors of outputs are fused and taken in
// another order that lets the loads be shared between outputs (a shorter tail runs unfused): the
// same samples within roundings of a double.
void symmetricEvenFir (const double* h, int count, const double* c, int numPairs, int span,
                       double* out, int outStride) noexcept;

// The plain path alone, for tests.
void symmetricEvenFirPlain (const double* h, int count, const double* c, int numPairs, int span,
                            double* out, int outStride) noexcept;

// The oversampler's polyphase steps around the kernel, vectorised. Each product and sum rounds on
// its own (no fused operations), so they give the same bits on every path.

// out[2 i] = even[i] and out[2 i + 1] = odd[i] * oddGain for i < count.
void interleaveScaledOdd (const double* even, const double* odd, double oddGain, int count, double* out) noexcept;

// even[i] = in[2 i] and odd[i] = in[2 i + 1] for i < count.
void deinterleave (const double* in, int count, double* even, double* odd) noexcept;

// out[i] += x[i] * gain for i < count.
void addScaled (const double* x, double gain, int count, double* out) noexcept;

// out[i] = x[i] * gain for i < count.
void scale (const double* x, double gain, int count, double* out) noexcept;
} // namespace kestrin

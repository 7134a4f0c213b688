#pragma once

namespace kestrin
{
// The symmetric even-tap convolution of the half-band filters:
//
//     out[i * outStride] = sum over j = 0 .. numPairs - 1 of (h[i + j] + h[i + span - j]) * c[j]
//
// for i = 0 .. count - 1, each sum started from 0.0 and taken in the order of j, which is the
// order (and so the rounding) of juce::dsp::Oversampling's FIR stages. Consecutive outputs are
// independent, so they run side by side in vector registers: AVX when the processor has it (chosen
// at run time), SSE2 on every other x86-64, plain code elsewhere. No fused multiply-adds anywhere,
// so every path gives the same bits.
void symmetricEvenFir (const double* h, int count, const double* c, int numPairs, int span,
                       double* out, int outStride) noexcept;

// The plain path alone, for tests.
void symmetricEvenFirPlain (const double* h, int count, const double* c, int numPairs, int span,
                            double* out, int outStride) noexcept;
} // namespace kestrin

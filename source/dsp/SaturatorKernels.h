#pragma once

namespace kestrin
{
// Block versions of the saturators' memoryless shaping, with every single-precision rounding where
// the per-sample cascades have it, in the widest vectors the processor has (see VectorTargets.h).
// Where the instruction set has fused multiply-adds (simd::kernelsFuse()) the two cascades use them
// instead: within a few single-precision ulps of the exact kernels. Every sample, the last of a
// run included, takes the same operations, so the exact kernels give the same bits on every
// instruction set, and so do the fused ones among themselves.

// Single-precision sine: reduction by quarter periods in three parts, minimax polynomials on
// [-pi/4, pi/4]. Within a couple of ulps of the C library's sinf; magnitudes beyond 256 (and
// non-finite values) go to the C library itself.
float sineSingle (float x) noexcept;
void sineBlock (const float* in, float* out, int n) noexcept;

// The sine cascade before its DC tracker: s1 = sin(d), a = s1 + |s1^8| - 0.1; s2 = sin(a),
// b = s2 + |s2^4| - 0.1; s3 = sin(b), e = |s3^2| + s3 - 0.1.
void sineCascadeBlock (const float* drive, float* e, int n) noexcept;

// The whole clip cascade: clamp to [-1, 1], three cubic soft clips, the make-up gain.
void clipCascadeBlock (const float* drive, double* shaped, int n, float makeUpGain) noexcept;
// The saturator's drive, drive = (float) (v * x), and blend, x = (1 - v) * x + shaped, with the
// per-sample path's roundings.
void driveBlock (const float* v, const double* x, float* drive, int n) noexcept;
void blendBlock (const float* v, double* x, const double* shaped, int n) noexcept;

// driveBlock then sineCascadeBlock, and driveBlock, clipCascadeBlock and blendBlock, each in one pass
// where the kernels fuse (the blend's product and sum then fused too; otherwise the kernels above
// one after the other).
void driveSineCascadeBlock (const float* v, const double* x, float* e, int n) noexcept;
void driveClipBlendBlock (const float* v, double* x, int n, float makeUpGain) noexcept;
} // namespace kestrin

#include "H617.h"

#include "NearlyEqual.h"
#include "SaturatorKernels.h"
#include "SinglePrecision.h"

#include "CpuFeatures.h"

#include <algorithm>

#if (defined (__x86_64__) || defined (_M_X64)) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define KESTRIN_H617_AVX 1
#endif
#include <cmath>
#include <cstring>

const float kGainCompensate = kestrin::exp10Single (-0.2f);
const float kAltGainCompensate = kestrin::exp10Single (0.2f);

std::uint64_t H_617::pack (std::uint32_t sequence, float target) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &target, sizeof (bits));
    return ((std::uint64_t) sequence << 32) | bits;
}

void H_617::prepare (double fs, float dcCornerHz, int newStageMode, stk::Stk& context) noexcept
{
    sampleRateInt = (int) fs;

    for (auto& tracker : dcTracker)
        tracker.setCorner (context, dcCornerHz);

    for (auto& ramp : volumeRamp)
    {
        ramp.reset ((int) std::floor (0.05 * fs));
        ramp.setCurrentAndTargetValue (0.0);
    }

    // The published target starts from the ramps' 0, already adopted.
    volumeTarget.store (pack (adoptedSequence, 0.0f));

    if (newStageMode == sineCascade)
    {
        stage = &H_617::satStageCascade;
        stageMode = sineCascade;
    }
    else
    {
        stage = &H_617::satClipCascade;
        stageMode = clipCascade;
    }
}

void H_617::setVolume (float v) noexcept
{
    const float newVolume = v > 0.0001f ? std::min (v, 1.0f) : 0.0f;
    volume.store (newVolume);

    if (render != &H_617::satRender)
        render = &H_617::satRender;

    // Publish the ramp target. A target equal to the current one is ignored (as the ramp itself would
    // ignore it); otherwise the sequence moves on and the audio thread restarts the ramps towards it.
    auto current = volumeTarget.load();

    for (;;)
    {
        std::uint32_t bits = (std::uint32_t) current;
        float currentTarget;
        std::memcpy (&currentTarget, &bits, sizeof (currentTarget));

        if (kestrin::nearlyEqual ((double) currentTarget, (double) newVolume))
            return;

        if (volumeTarget.compare_exchange_weak (current, pack ((std::uint32_t) (current >> 32) + 1, newVolume)))
            return;
    }
}

void H_617::adoptVolumeTarget() noexcept
{
    const auto published = volumeTarget.load (std::memory_order_relaxed);
    const auto sequence = (std::uint32_t) (published >> 32);

    if (sequence == adoptedSequence)
        return;

    adoptedSequence = sequence;
    const auto bits = (std::uint32_t) published;
    float target;
    std::memcpy (&target, &bits, sizeof (target));

    // Each published target restarts both ramps from where they stand over the full ramp length.
    for (auto& ramp : volumeRamp)
    {
        ramp.setCurrentAndTargetValue (ramp.getCurrentValue());
        ramp.setTargetValue ((double) target);
    }
}

void H_617::cleanRender (double&, int) noexcept
{
}

void H_617::satRender (double& x, int channel) noexcept
{
    if (channel != 0 && channel != 1)
        return;

    adoptVolumeTarget();

    const float v = (float) volumeRamp[channel].getNextValue();
    const float drive = (float) ((double) v * x);
    const double shaped = (this->*stage) ((double) drive, channel);
    x = (double) (1.0f - v) * x + shaped;
}

double H_617::satClipCascade (double x, int) noexcept
{
    float u = juce::jlimit (-1.0f, 1.0f, (float) x);

    for (int i = 0; i < 3; ++i)
    {
        const float u2 = u * u;
        u = (float) (1.5 * (double) u * (1.0 - (double) u2 / 3.0));
    }

    return (double) (u * kGainCompensate);
}

double H_617::satStageCascade (double x, int channel) noexcept
{
    const float s1 = std::sin ((float) x);
    const float a = s1 + std::abs (s1 * s1 * s1 * s1 * s1 * s1 * s1 * s1) - 0.1f;

    const float s2 = std::sin (a);
    const float b = s2 + std::abs (s2 * s2 * s2 * s2) - 0.1f;

    const float s3 = std::sin (b);
    float e = std::abs (s3 * s3) + s3 - 0.1f;

    if (channel == 0 || channel == 1)
    {
        auto& tracker = dcTracker[channel];
        const float p = tracker.pole;
        const float wet = (1.0f - p) * e;
        const float held = p * tracker.state;
        tracker.state = (float) ((double) wet + (double) held);
        e = e - tracker.state;
    }

    return (double) (e * kAltGainCompensate);
}

void H_617::renderBlock (double* samples, int numSamples, int channel) noexcept
{
    if (channel != 0 && channel != 1)
        return;

    double* channels[2] { nullptr, nullptr };
    channels[channel] = samples;
    renderChannels (channels[0], channels[1], numSamples);
}

void H_617::renderStereo (double* left, double* right, int numSamples) noexcept
{
    renderChannels (left, right, numSamples);
}

void H_617::renderChannels (double* left, double* right, int numSamples) noexcept
{
    if (! isRendering())
        return;

    adoptVolumeTarget();

    Chunk chunk;
    H_617* self[] { this };
    Chunk* chunks[] { &chunk };

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        shape (chunk, left != nullptr ? left + start : nullptr, right != nullptr ? right + start : nullptr, n);
        if (isSineCascade())
            trackDc (self, chunks, 1);
        finish (chunk);
    }
}

void H_617::shape (Chunk& chunk, double* left, double* right, int n) noexcept
{
    chunk.io[0] = left;
    chunk.io[1] = right;
    chunk.n = n;
    chunk.blended = ! isSineCascade();

    for (int c = 0; c < 2; ++c)
    {
        double* x = chunk.io[c];
        if (x == nullptr)
        {
            // A missing channel still runs through the joint tracker loop: on zeros, and its state is
            // not kept.
            std::fill (chunk.e[c], chunk.e[c] + n, 0.0f);
            continue;
        }

        float* v = chunk.v[c];
        auto& ramp = volumeRamp[c];
        int i = 0;
        for (; i < n && ramp.isSmoothing(); ++i)
            v[i] = (float) ramp.getNextValue();
        const float held = (float) ramp.getTargetValue();
        for (; i < n; ++i)
            v[i] = held;

        // The clip cascade is memoryless: it drives, shapes and blends at once. The sine cascade's
        // shaped samples wait for the DC trackers.
        if (isSineCascade())
            kestrin::driveSineCascadeBlock (v, x, chunk.e[c], n);
        else
            kestrin::driveClipBlendBlock (v, x, n, kGainCompensate);
    }
}

namespace
{
#if KESTRIN_H617_AVX
inline __attribute__ ((target ("avx"))) void transpose8 (__m256* r) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

// Four saturators' eight tracker chains in the eight lanes of one vector: eight samples of each
// chain are loaded, turned so that each vector holds one sample of every chain, run through the
// recursion (the scalar loop's operations, lane by lane) and turned back. Returns the samples done.
__attribute__ ((target ("avx"))) int trackEightAvx (H_617::Chunk* const* chunks, const float (*p)[2],
                                                   const float (*q)[2], float (*z)[2], int common) noexcept
{
    alignas (32) float lanesP[8], lanesQ[8], lanesZ[8];
    for (int r = 0; r < 8; ++r)
    {
        lanesP[r] = p[r / 2][r % 2];
        lanesQ[r] = q[r / 2][r % 2];
        lanesZ[r] = z[r / 2][r % 2];
    }
    const __m256 P = _mm256_load_ps (lanesP), Q = _mm256_load_ps (lanesQ), gain = _mm256_set1_ps (kAltGainCompensate);
    __m256 Z = _mm256_load_ps (lanesZ);

    int i = 0;
    for (; i + 8 <= common; i += 8)
    {
        __m256 rows[8];
        for (int r = 0; r < 8; ++r)
            rows[r] = _mm256_loadu_ps (chunks[r / 2]->e[r % 2] + i);
        transpose8 (rows);
        for (int j = 0; j < 8; ++j)
        {
            const __m256 e = rows[j];
            Z = _mm256_add_ps (_mm256_mul_ps (Q, e), _mm256_mul_ps (P, Z));
            rows[j] = _mm256_mul_ps (_mm256_sub_ps (e, Z), gain);
        }
        transpose8 (rows);
        for (int r = 0; r < 8; ++r)
        {
            double* out = chunks[r / 2]->shaped[r % 2] + i;
            _mm256_storeu_pd (out, _mm256_cvtps_pd (_mm256_castps256_ps128 (rows[r])));
            _mm256_storeu_pd (out + 4, _mm256_cvtps_pd (_mm256_extractf128_ps (rows[r], 1)));
        }
    }

    _mm256_store_ps (lanesZ, Z);
    for (int r = 0; r < 8; ++r)
        z[r / 2][r % 2] = lanesZ[r];
    return i;
}
#endif

// The DC trackers of Count saturators, both channels each: the one recursion, in single precision,
// all 2 * Count chains side by side. Up to `common` samples every chunk takes part.
template <int Count>
void trackTogether (H_617* const* saturators, H_617::Chunk* const* chunks, int common) noexcept
{
    float p[(size_t) Count][2], q[(size_t) Count][2], z[(size_t) Count][2];
    for (int s = 0; s < Count; ++s)
        for (int c = 0; c < 2; ++c)
        {
            p[s][c] = saturators[s]->dcTracker[c].pole;
            q[s][c] = 1.0f - p[s][c];
            z[s][c] = saturators[s]->dcTracker[c].state;
        }

    int i = 0;
   #if KESTRIN_H617_AVX
    if constexpr (Count == 4)
        if (kestrin::cpu::hasAvx())
            i = trackEightAvx (chunks, p, q, z, common);
   #endif

    for (; i < common; ++i)
        for (int s = 0; s < Count; ++s)
            for (int c = 0; c < 2; ++c)
            {
                const float e = chunks[s]->e[c][i];
                z[s][c] = q[s][c] * e + p[s][c] * z[s][c];
                chunks[s]->shaped[c][i] = (double) ((e - z[s][c]) * kAltGainCompensate);
            }

    for (int s = 0; s < Count; ++s)
        for (int c = 0; c < 2; ++c)
            if (chunks[s]->io[c] != nullptr)
                saturators[s]->dcTracker[c].state = z[s][c];
}
} // namespace

void H_617::PolePowers::update (float newPole) noexcept
{
    if (newPole == pole)
        return;
    pole = newPole;
    // Each power formed in double and rounded once.
    double power = 1.0;
    for (int k = 0; k < 16; ++k)
    {
        power *= (double) newPole;
        carry[k] = (float) power;
    }
    p1 = carry[0];
    p2 = carry[1];
    p4 = carry[3];
    p8 = carry[7];
}

#if KESTRIN_H617_AVX
namespace
{
// Lane k takes lane k - lanes of v, the first lanes 0.
__attribute__ ((target ("avx512f"), always_inline)) inline __m512 shiftUp (__m512 v, int lanes) noexcept
{
    const __m512i zero = _mm512_setzero_si512(), bits = _mm512_castps_si512 (v);
    switch (lanes)
    {
        case 1:  return _mm512_castsi512_ps (_mm512_alignr_epi32 (bits, zero, 15));
        case 2:  return _mm512_castsi512_ps (_mm512_alignr_epi32 (bits, zero, 14));
        case 4:  return _mm512_castsi512_ps (_mm512_alignr_epi32 (bits, zero, 12));
        default: return _mm512_castsi512_ps (_mm512_alignr_epi32 (bits, zero, 8));
    }
}

// One tracker chain along a run, sixteen samples per vector, on processors with AVX-512 and FMA:
// z[i] = q e[i] + p z[i - 1] as a prefix scan. Each lane gathers its predecessors' terms in four
// doubling steps (weights p, p^2, p^4, p^8), then takes the last vector's carry times p^(k + 1).
// The sums group the terms differently from the sample-by-sample recursion, so the tracker's
// values agree with it to within a few single-precision roundings of its level. The tail beyond the
// last whole vector runs the recursion itself. Returns the state after the run.
__attribute__ ((target ("avx512f,avx512dq,fma"))) float trackScan (const float* e, double* shaped, int n, float p,
                                                                  const float* carry, float p1, float p2, float p4,
                                                                  float p8, float z) noexcept
{
    const float q = 1.0f - p;
    const __m512 Q = _mm512_set1_ps (q), P1 = _mm512_set1_ps (p1), P2 = _mm512_set1_ps (p2), P4 = _mm512_set1_ps (p4),
                 P8 = _mm512_set1_ps (p8), CARRY = _mm512_load_ps (carry), gain = _mm512_set1_ps (kAltGainCompensate);
    __m512 Z = _mm512_set1_ps (z);

    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        const __m512 E = _mm512_loadu_ps (e + i);
        __m512 y = _mm512_mul_ps (Q, E);
        y = _mm512_fmadd_ps (P1, shiftUp (y, 1), y);
        y = _mm512_fmadd_ps (P2, shiftUp (y, 2), y);
        y = _mm512_fmadd_ps (P4, shiftUp (y, 4), y);
        y = _mm512_fmadd_ps (P8, shiftUp (y, 8), y);
        const __m512 tracked = _mm512_fmadd_ps (CARRY, Z, y);
        Z = _mm512_permutexvar_ps (_mm512_set1_epi32 (15), tracked);

        const __m512 out = _mm512_mul_ps (_mm512_sub_ps (E, tracked), gain);
        _mm512_storeu_pd (shaped + i, _mm512_cvtps_pd (_mm512_castps512_ps256 (out)));
        _mm512_storeu_pd (shaped + i + 8, _mm512_cvtps_pd (_mm512_extractf32x8_ps (out, 1)));
    }

    z = _mm_cvtss_f32 (_mm512_castps512_ps128 (Z));
    for (; i < n; ++i)
    {
        z = q * e[i] + p * z;
        shaped[i] = (double) ((e[i] - z) * kAltGainCompensate);
    }
    return z;
}
} // namespace
#endif

void H_617::trackDc (H_617* const* saturators, Chunk* const* chunks, int count) noexcept
{
   #if KESTRIN_H617_AVX
    // Along time, chain by chain: no chains need to run side by side, and channels a chunk does not
    // have (the chain's idle padding among them) are skipped.
    if (kestrin::cpu::hasAvx512() && kestrin::cpu::hasFma())
    {
        for (int s = 0; s < count; ++s)
            for (int c = 0; c < 2; ++c)
            {
                auto& chunk = *chunks[s];
                if (chunk.io[c] == nullptr)
                    continue;
                auto& tracker = saturators[s]->dcTracker[c];
                auto& powers = saturators[s]->polePowers[c];
                powers.update (tracker.pole);
                tracker.state = trackScan (chunk.e[c], chunk.shaped[c], chunk.n, tracker.pole, powers.carry, powers.p1,
                                           powers.p2, powers.p4, powers.p8, tracker.state);
            }
        return;
    }
   #endif

    if (count <= 0 || count > 4)
        return;

    int common = chunkSize;
    for (int s = 0; s < count; ++s)
        common = std::min (common, chunks[s]->n);

    // Side by side: fewer than four trackers are padded with idle ones (a tracker run on silence
    // whose results are dropped: no channels, so no state is written back), so the loop always runs
    // at full width.
    static H_617 idleSaturator;   // only its trackers' pole and state are read, never written
    Chunk idle;
    idle.n = chunkSize;
    for (auto& e : idle.e)
        std::fill (e, e + common, 0.0f);

    H_617* padded[4];
    Chunk* paddedChunks[4];
    for (int s = 0; s < 4; ++s)
    {
        padded[s] = s < count ? saturators[s] : &idleSaturator;
        paddedChunks[s] = s < count ? chunks[s] : &idle;
    }
    trackTogether<4> (padded, paddedChunks, common);

    // Chunks longer than the shortest finish on their own.
    for (int s = 0; s < count; ++s)
    {
        auto& chunk = *chunks[s];
        for (int c = 0; c < 2; ++c)
        {
            if (chunk.io[c] == nullptr || chunk.n <= common)
                continue;
            auto& tracker = saturators[s]->dcTracker[c];
            const float p = tracker.pole, q = 1.0f - p;
            float z = tracker.state;
            for (int i = common; i < chunk.n; ++i)
            {
                const float e = chunk.e[c][i];
                z = q * e + p * z;
                chunk.shaped[c][i] = (double) ((e - z) * kAltGainCompensate);
            }
            tracker.state = z;
        }
    }
}

void H_617::finish (const Chunk& chunk) noexcept
{
    if (chunk.blended)
        return;

    for (int c = 0; c < 2; ++c)
    {
        double* x = chunk.io[c];
        if (x == nullptr)
            continue;
        kestrin::blendBlock (chunk.v[c], x, chunk.shaped[c], chunk.n);
    }
}

void H_617::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    if (channels > 0)
        renderStereo (buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr, buffer.getNumSamples());
}

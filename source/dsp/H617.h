#pragma once

#include "OnePoleLP.h"
#include "Stk.h"
#include "TrackerScan.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// Make-up gains of the two cascades, single precision, computed once at program start.
extern const float kGainCompensate;     // 10^-0.2
extern const float kAltGainCompensate;  // 10^+0.2

// One saturator: blends the dry sample with a shaped copy of a scaled-down sample. The shape is
// either three cubic soft clips or three sine shapers followed by per-channel DC removal; the
// shape is picked at preparation through a member-function pointer, never tested per sample.
//
// Threads. render/satRender run on the audio thread. setVolume may run on any thread: it stores the
// new volume and publishes the ramp target in one atomic word (target plus a sequence number); the
// audio thread adopts it at its next sample. The one exception is the very first setVolume, which
// switches `render` from cleanRender to satRender: it has to happen while audio is stopped or on the
// audio thread (the processor's preparation does it). prepare runs while audio is stopped.
class H_617
{
public:
    enum StageMode
    {
        clipCascade = 0,
        sineCascade = 1
    };

    H_617() noexcept = default;
    virtual ~H_617() = default;

    // fs: the host rate; dcCornerHz: the DC tracker's corner; stageMode: clipCascade or sineCascade.
    // The trackers' poles come from the context's rate. Both volume ramps restart from 0 with a
    // 50 ms length, so the saturator fades in to its volume after every preparation.
    void prepare (double fs, float dcCornerHz, int newStageMode, stk::Stk& context) noexcept;

    void setVolume (float v) noexcept;
    float getVolume() const noexcept { return volume.load(); }

    // Audio thread: renders a run of one channel's samples in place, the same as calling `render` on
    // each in turn. The shaping runs over the whole run at once (vectorised; the sine cascade through
    // sineSingle), only the volume ramp and the DC tracker step sample by sample. Channels other than
    // 0 and 1 are left untouched.
    void renderBlock (double* samples, int numSamples, int channel) noexcept;
    // Audio thread: renderBlock of channel 0 and channel 1 at once (right may be null).
    void renderStereo (double* left, double* right, int numSamples) noexcept;
    // Audio thread: renderStereo over channels 0 and 1 of the buffer.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // The block path in pieces, so that a chain of saturators can run several DC trackers (the one
    // recursion) in one loop: per run of at most chunkSize samples of channels 0 and 1, `shape` takes
    // the ramp, drive and cascade (a clip cascade blends its samples there and then), `trackDc` the
    // sine saturators' trackers, `finish` the sine cascade's blend back into the samples.
    // beginBlock adopts a new volume, as every render call does.
    static constexpr int chunkSize = 64;
    struct Chunk
    {
        double* io[2] { nullptr, nullptr };
        int n = 0;
        bool blended = false;   // the clip cascade blends as it shapes: nothing left for finish
        float v[2][chunkSize];
        float e[2][chunkSize];
        double shaped[2][chunkSize];
    };

    bool isRendering() const noexcept   { return render == &H_617::satRender; }
    bool isSineCascade() const noexcept { return stageMode == sineCascade; }
    void beginBlock() noexcept          { adoptVolumeTarget(); }
    void shape (Chunk& chunk, double* left, double* right, int n) noexcept;
    // The trackers of `count` (at most 4) sine-cascade saturators, each with its chunk.
    static void trackDc (H_617* const* saturators, Chunk* const* chunks, int count) noexcept;
    static void finish (const Chunk& chunk) noexcept;

    // The per-sample path: renderSample calls the render the saturator is set to.
    void renderSample (double& x, int channel) noexcept { (this->*render) (x, channel); }
    void satRender (double& x, int channel) noexcept;
    void cleanRender (double& x, int channel) noexcept;
    double satClipCascade (double x, int channel) noexcept;
    double satStageCascade (double x, int channel) noexcept;

    // Audio thread (or a test with no audio running).
    double getRampValue (int channel) noexcept        { adoptVolumeTarget(); return volumeRamp[channel].getCurrentValue(); }
    double getRampTarget (int channel) noexcept       { adoptVolumeTarget(); return volumeRamp[channel].getTargetValue(); }

private:
    std::atomic<float> volume { 0.5f };

public:
    void (H_617::*render) (double&, int) = &H_617::cleanRender;
    double (H_617::*stage) (double, int) = &H_617::satClipCascade;
    int stageMode = clipCascade;
    OnePoleLP dcTracker[2];
    int sampleRateInt = 44100;

private:
    void renderChannels (double* left, double* right, int numSamples) noexcept;
    static std::uint64_t pack (std::uint32_t sequence, float target) noexcept;
    void adoptVolumeTarget() noexcept;

    // Each tracker's pole and its powers for the scan (see trackDc).
    kestrin::TrackerPowers polePowers[2];   // audio thread only

    juce::SmoothedValue<double> volumeRamp[2];        // audio thread only
    std::atomic<std::uint64_t> volumeTarget { 0 };    // high half: sequence; low half: float bits
    std::uint32_t adoptedSequence = 0;                // audio thread only

    JUCE_DECLARE_NON_COPYABLE (H_617)
};

#pragma once

#include "H617.h"
#include "Stk.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A fixed saturator pair: a clip cascade then a sine cascade at a low volume, then a small trim.
class Soul
{
public:
    explicit Soul (stk::Stk& contextToUse) noexcept : context (&contextToUse) {}
    virtual ~Soul() = default;

    // Applies the fixed settings (sine, then clip; corner dcCutoff; volume 0 then 0.023) for the host
    // rate. Audio stopped.
    void prepare (double sampleRate) noexcept;

    // Audio thread: every sample through the clip saturator, then through the sine saturator, then the
    // trim unless the buffer is marked silent.
    void process (juce::AudioBuffer<double>& buffer) noexcept;
    // The same, sample by sample through each saturator's `render` (the reference for the tests).
    void processPerSample (juce::AudioBuffer<double>& buffer) noexcept;

    float getTrimGain() const noexcept;
    // The trim after both saturators; a buffer marked silent is left alone.
    void applyTrim (juce::AudioBuffer<double>& buffer) const noexcept;

    stk::Stk* context;
    H_617 sineSat;
    H_617 clipSat;
    float trimDb = -0.1f;
    float dcCutoff = 20.0f;

    static constexpr float fixedVolume = 0.023f;

    JUCE_DECLARE_NON_COPYABLE (Soul)
};

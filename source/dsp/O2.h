#pragma once

#include "H617.h"
#include "Stk.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The dry signal plus the difference between a slightly hotter and a slightly cooler saturator
// chain (clip then sine in each), scaled by a fixed mix.
class O2
{
public:
    explicit O2 (stk::Stk& contextToUse) noexcept : context (&contextToUse) {}
    virtual ~O2() = default;

    // Applies the fixed settings: clip/sine cascades with corner dcCutoff; volume 0, then 0.023 for
    // the cool pair and 0.02718 for the hot pair; the mix. Audio stopped.
    void prepare (double sampleRate) noexcept;

    // Audio thread.
    void process (juce::AudioBuffer<double>& buffer) noexcept;
    // The same, sample by sample through each saturator's `render` (the reference for the tests).
    void processPerSample (juce::AudioBuffer<double>& buffer) noexcept;

    float dcCutoff = 20.0f;
    stk::Stk* context;
    H_617 coolClip;
    H_617 hotClip;
    H_617 coolSine;
    H_617 hotSine;
    float mix = 1.0f;

    static constexpr float coolVolume = 0.023f;
    static constexpr float hotVolume = 0.02718f;

    JUCE_DECLARE_NON_COPYABLE (O2)
};

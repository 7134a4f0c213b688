#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The level read-out between the BIAS and OUTPUT knobs: the output level in the plate's upper
// window and the input level in the lower one (both clear of the filter grids' frame), as peak or RMS numbers in dB, with a fast rise, a
// one-second hold and a quick fall; red from 0 dB upward.
class IOMeter : public juce::Component,
                public juce::MultiTimer
{
public:
    IOMeter();
    ~IOMeter() override;

    void paint (juce::Graphics&) override;
    void timerCallback (int timerID) override;

    enum TimerIds { updateTimer = 0, inputHoldTimer = 10, outputHoldTimer = 11 };

    // Readings of the processor in dB, assigned by the panel.
    std::function<float()> inputLevelSource, inputPeakSource, outputLevelSource, outputPeakSource;

    int bypassed = 0;

    float inputLevel = -100.0f, outputLevel = -100.0f;
    juce::SmoothedValue<float> inputLevelShown, outputLevelShown;
    int inputHoldExpired = 1, outputHoldExpired = 1;
    float inputPeakShown = -60.0f, outputPeakShown = -60.0f;

    // 0 shows peaks, 1 RMS levels.
    int mode = 0;

    // What paint draws for one side: its number and its colour (before the 0.75 opacity).
    juce::String getShownText (bool input) const;
    juce::Colour getShownColour (bool input) const;

    // Where one side's number is drawn: over the plate's printed window.
    juce::Rectangle<int> windowArea (bool input) const;

private:
    struct Side
    {
        std::function<float()>& levelSource;
        std::function<float()>& peakSource;
        float& level;
        juce::SmoothedValue<float>& levelShown;
        int& holdExpired;
        float& peakShown;
        int holdTimer;
    };

    void updateSide (Side side);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};

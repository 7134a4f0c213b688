#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The editor's tooltip window. A control that edits a parameter (its component name is the
// parameter's identifier, or it sits inside a component that is) shows the parameter's name and its
// current value as the host shows it, followed by the control's own hint when it has one; every
// other control shows its own tooltip.
class PanelTooltipWindow : public juce::TooltipWindow
{
public:
    PanelTooltipWindow (juce::Component* parent, juce::AudioProcessorValueTreeState& tree);

    juce::String getTipFor (juce::Component&) override;

    // The parameter's name and current text, e.g. "EQ L Freq: 200 Hz"; empty for an unknown identifier.
    static juce::String describeParameter (juce::AudioProcessorValueTreeState&, const juce::String& parameterId);

private:
    juce::AudioProcessorValueTreeState& tree;
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The about panel the editor shows over a blurred picture of itself: logo, name and version, build
// date, plug-in format and system, and a link to the maker's web site. The editor places it and
// applies showRequested on its 100 ms timer.
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    explicit VersionWindowGui (PluginProcessor&);
    ~VersionWindowGui() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The three paragraphs the window prints.
    juce::String getAboutText() const;
    float getTextHeight() const noexcept   { return (float) getHeight() * 15.0f / (float) designHeight; }

    juce::HyperlinkButton webLink;
    juce::String versionText;
    juce::String buildDate;
    int showRequested = 0;
    int shownState = -1;
    int designWidth = 500;
    int designHeight = 250;
    PluginProcessor& processor;
    juce::Image logoImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};

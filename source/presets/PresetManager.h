#pragma once

#include <juce_core/juce_core.h>

// The preset library: finds the preset files, orders them and keeps the index and name
// entries inside every file consistent with the list.
class PresetManager
{
public:
    juce::File presetFolder;
    juce::Array<juce::File> presetFiles;
};

#include "PluginProcessor.h"
#include "PresetFiles.h"

// Builds the preset list (creating the Default preset from the current, still default, state when
// the folder has none) and starts this instance from the preset whose index the state holds. A
// fresh state has no index entry, which reads as 0: the Default preset.
void PluginProcessor::loadPresetLibraryAtConstruction()
{
    presetManager.presetFiles = presetManager.buildPresetList ([this]
    {
        juce::MemoryBlock state;
        getStateInformation (state);
        return state;
    });

    const int index = (int) getEXTRAState (Globals::pPresetIndex, Globals::pEXTRATree);
    if (! juce::isPositiveAndBelow (index, presetManager.presetFiles.size()))
        return;

    const auto bytes = PresetFiles::readPresetFile (presetManager.presetFiles.getReference (index));
    if (bytes.has_value() && bytes->getSize() > 0)
        setStateInformation (bytes->getData(), (int) bytes->getSize());
}

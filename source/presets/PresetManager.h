#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The preset library: finds the preset files, orders them and keeps the index and name
// entries inside every file consistent with the list.
//
// The list operations take a list by value and return the new one. A listed file whose content
// does not decode as a preset stays in the list (so positions stay the same for every instance)
// but is never written: the rewrite passes leave it byte for byte as it was.
class PresetManager
{
public:
    juce::File presetFolder;
    juce::Array<juce::File> presetFiles;

    // Appends every "*.K318Preset" file directly inside presetFolder, in directory order, after
    // deleting those whose name starts with "." (side files some file systems leave behind).
    juce::Array<juce::File> fillTheFileArray (juce::Array<juce::File> files);

    // Swaps the first file named "Default.K318Preset" (any letter case) with entry 0.
    juce::Array<juce::File> pushTheDefaultToTop (juce::Array<juce::File> files);

    // Bubble sort of entries 1 … n−1 by name, case-insensitively; entry 0 never moves. Equal
    // names swap whenever they meet, so their order follows the number of passes.
    juce::Array<juce::File> sortThePresetsAlphabetically (juce::Array<juce::File> files);

    // Writes each file's list position into its existing "qx_k318_presetindex" entries.
    juce::Array<juce::File> parseAndChangeTheIndexNumOFPresets (juce::Array<juce::File> files);

    // Writes each file's preset name into its "qx_k318_presetname" entries, adding one if missing.
    juce::Array<juce::File> setPresetNames (juce::Array<juce::File> files);

    // The full scan: list, Default to the top, sort, then the two rewrite passes. When
    // defaultStateWhenMissing is given and the listing holds no Default preset, the Default
    // preset is created with that state blob (folders included) and joins the list before it is
    // ordered.
    juce::Array<juce::File> buildPresetList (const std::function<juce::MemoryBlock()>& defaultStateWhenMissing = nullptr);

    // The same order as buildPresetList without rewriting anything: maps a list position to its
    // file for loading and overwriting.
    juce::Array<juce::File> listInOrder();

    // "Default.K318Preset" inside presetFolder.
    juce::File defaultPresetFile() const;

    // The file name without its last 11 characters, whatever they are; "" for short names. Code
    // points that no preset could store (see readableName) are replaced.
    static juce::String presetNameOf (const juce::File& file);
    // The name with lone surrogates and code points beyond Unicode replaced by U+FFFD.
    static juce::String readableName (const juce::String& name);
    static bool isDefaultPreset (const juce::File& file);
    static bool containsDefaultPreset (const juce::Array<juce::File>& files);

private:
    // Creates the Default preset (and its folders) unless one appeared meanwhile; returns the
    // Default preset now on disk, or File() when it could not be written.
    juce::File createDefaultPreset (const juce::MemoryBlock& state) const;
};

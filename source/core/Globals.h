#pragma once

#include <juce_core/juce_core.h>

// Constants shared by the processor, the preset library and the editor.
namespace Globals
{
    extern const juce::String ProjectName;
    extern const juce::String PluginFolderName;
    extern const juce::String MakerFolderName;
    extern const juce::String PresetExtention;
    extern const juce::String PluginNameInPresetFile;
    extern const int NumOfCharsToDrop;
    extern const juce::String VersionString;
    extern const juce::String MakerWebAddress;

    extern const juce::String pOldThemeValue;
    extern const juce::String pNewThemeValue;
    extern const juce::String pPresetThemeValue;

    extern const juce::String pEXTRATree;
    extern const juce::String pVersion;
    extern const juce::String pPresetIndex;
    extern const juce::String pRedDotState;
    extern const juce::String pWindowHeight;
    extern const juce::String pWindowWidth;
    extern const juce::String pThemeBtn;
    extern const juce::String pThemeOpt;
    extern const juce::String pPresetName;
    extern const juce::String pIOMeterMode;

    // High-pass and low-pass steps (0 to 4): corner, resonance and the text the host shows.
    extern const float HPFFreqPointsArray[5];
    extern const float HPFResPointsArray[5];
    extern const float LPFFreqPointsArray[5];
    extern const float LPFResPointsArray[5];
    extern const juce::StringArray HPFDisplayFreqPointsArray;
    extern const juce::StringArray LPFDisplayFreqPointsArray;

    // The measure a level computation takes of a block.
    enum class LevelType { Peak = 0, RMS = 1 };
}

// Frequency steps of the four bands (Hz) and the gain steps of the gain knobs.
extern const float LBandFreqPointsArray[7];
extern const float LMBandFreqPointsArray[7];
extern const float MHBandFreqPointsArray[7];
extern const float HBandFreqPointsArray[7];
extern const float GainPointsArray[11];

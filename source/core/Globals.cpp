/*
 * Defines the shared constants that Globals.h declares: the strings used for names, folders and
 * the preset extension, the property keys stored in the EXTRA tree, and the step tables for the
 * filters, the four bands and the gain knobs. In each table, an index is a parameter step.
 */
#include "Globals.h"

namespace Globals
{
    const juce::String ProjectName           { "Kestrin" };
    const juce::String PluginFolderName      { "Kestrin" };
    const juce::String MakerFolderName       { "Orvane" };
    const juce::String PresetExtention       { ".K318Preset" };
    const juce::String PluginNameInPresetFile { "K318" };
    // Initialised from PresetExtention, which works because that string is defined above it in
    // this file and so is built first.
    const int NumOfCharsToDrop = PresetExtention.length();
    const juce::String VersionString         { "1.3.1" };
    const juce::String MakerWebAddress       { "https://orvane.example" };

    const juce::String pOldThemeValue    { "oldtheme" };
    const juce::String pNewThemeValue    { "newtheme" };
    const juce::String pPresetThemeValue { "preset" };

    const juce::String pEXTRATree    { "EXTRA" };
    const juce::String pVersion      { "qx_k318_version" };
    const juce::String pPresetIndex  { "qx_k318_presetindex" };
    const juce::String pRedDotState  { "qx_k318_reddotstate" };
    const juce::String pWindowHeight { "qx_k318_height" };
    const juce::String pWindowWidth  { "qx_k318_width" };
    const juce::String pThemeBtn     { "qx_k318_theme_btn" };
    const juce::String pThemeOpt     { "qx_k318_globaltheme_opt" };
    const juce::String pPresetName   { "qx_k318_presetname" };
    const juce::String pIOMeterMode  { "qx_k318_iometermode_btn" };

    // The three high-pass tables line up by index; step 0 shows "OFF", although its corner is 20
    // Hz.
    const float HPFFreqPointsArray[5] { 20.0f, 31.05f, 50.105f, 79.03f, 124.0f };
    const float HPFResPointsArray[5]  { 0.707f, 0.707f, 0.71f, 0.815f, 0.84f };
    // Step 4 of the low-pass tables shows "OFF", with a corner of 20000 Hz.
    const float LPFFreqPointsArray[5] { 815.803f, 3547.531f, 7850.0f, 15100.415f, 20000.0f };
    const float LPFResPointsArray[5]  { 0.7114f, 0.7135f, 0.71f, 0.71f, 0.51f };
    const juce::StringArray HPFDisplayFreqPointsArray { "OFF", "30.0", "50.0", "80", "120" };
    const juce::StringArray LPFDisplayFreqPointsArray { "800", "3K", "8K", "15K", "OFF" };
}

// These band tables lie outside the namespace and have seven steps each; ParameterText::frequency
// clamps its index to 0 through 6.
const float LBandFreqPointsArray[7]  { 30.0f, 40.0f, 50.0f, 100.0f, 200.0f, 300.0f, 400.0f };
const float LMBandFreqPointsArray[7] { 75.0f, 150.0f, 180.0f, 240.0f, 500.0f, 700.0f, 1000.0f };
const float MHBandFreqPointsArray[7] { 800.0f, 1500.0f, 3000.0f, 5000.0f, 8000.0f, 10000.0f, 12500.0f };
const float HBandFreqPointsArray[7]  { 2500.0f, 5000.0f, 7000.0f, 10000.0f, 12500.0f, 15000.0f, 20000.0f };
// The eleven gain steps, from -5 to 5, which ParameterText::stepGainDb turns into decibels.
const float GainPointsArray[11]      { -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5 };

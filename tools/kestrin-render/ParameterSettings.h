#pragma once

#include "PluginProcessor.h"

#include <vector>

// The parameters as a user addresses them on the command line: by name or identifier, and by the
// text a step shows ("100 Hz", "+6 dB", "Highshelf", "15K") or an explicit step ("#3").
namespace ParameterSettings
{
    struct Request
    {
        juce::String key;    // as typed: a display name or an identifier, any case
        juce::String text;   // as typed: a step's text, with or without its unit, or "#N"
    };

    struct Resolved
    {
        juce::RangedAudioParameter* parameter = nullptr;
        juce::String typed;   // what the user gave
        float step = 0.0f;    // the parameter's own value (its step)
        juce::String text;    // what that step shows
    };

    // The parameter a key names: display name (case, spaces and dots ignored) or identifier.
    juce::RangedAudioParameter* find (PluginProcessor& processor, const juce::String& key);

    // Every step of a stepped parameter: its value and its text as the parameter shows it now.
    struct Step { float value; float normalised; juce::String text; };
    std::vector<Step> stepsOf (const juce::RangedAudioParameter& parameter);

    // Finds the step a text names. False with a one-line refusal listing the valid texts.
    bool match (const juce::RangedAudioParameter& parameter, const juce::String& text, Step& result, juce::String& error);

    // Applies the requests in order and returns what each resolved to. A gain's text depends on
    // "EQ Mult.", so texts are matched again once everything is set: every text is read against
    // the final settings, whatever the order they were given in.
    bool apply (PluginProcessor& processor, const std::vector<Request>& requests, std::vector<Resolved>& resolved, juce::String& error);

    // --preset: a file path, or the name of a preset in the user's preset folder (read only).
    bool loadPreset (PluginProcessor& processor, const juce::String& nameOrPath, juce::String& loadedName, juce::String& error);

    // --list-params: every parameter, its current text and every step's text.
    juce::String describe (PluginProcessor& processor);
    juce::var describeAsJson (PluginProcessor& processor);
}

#pragma once

#include <juce_core/juce_core.h>

// The stepped parameters' arithmetic and the texts a host shows for them.
namespace ParameterText
{
    // The "EQ Mult." step (0, 1, 2) as the gain multiplier 0.25, 0.5, 1.0.
    double gainMultiplierForStep (float step);

    // A gain step (-5 … 5) as its nominal gain in dB before the multiplier: 0, ±2, ±4, ±6, ±9, ±12.
    int stepGainDb (float step);

    juce::String blank (float);                                  // always one space
    juce::String onOff (float value);                            // "ON" / "OFF"
    juce::String fromTable (const juce::StringArray& table, float value);
    juce::String multiplier (float value);                       // "0.25", "0.50", "1.00"
    juce::String bandShape (float value, const juce::String& shelfName);
    juce::String frequency (const float* table, float value);    // "30", "12500"
    juce::String gain (float value, float eqGainMultiplier);     // "-9.00"
    juce::String decibels (float value);                         // "-12.00 dB"
    juce::String twoDecimals (float value);                      // "-36.00"

    // Reads a leading decimal number (white space, sign, digits, point, exponent) and ignores
    // whatever follows; text without a leading number gives 0.
    float parsePlainNumber (const juce::String& text);
}

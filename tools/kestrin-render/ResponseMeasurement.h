#pragma once

#include "PluginProcessor.h"

// Measures the magnitude response of the processor's current settings with stepped sines and
// writes it as a CSV table or a PNG plot.
namespace ResponseMeasurement
{
    struct Point { double frequency, gainDb; };

    std::vector<Point> measure (PluginProcessor& processor, double sampleRate = 48000.0);

    bool writeCsv (const juce::File& file, const std::vector<Point>& points, juce::String& error);
    bool writePng (const juce::File& file, const std::vector<Point>& points, const juce::String& title, juce::String& error);
}

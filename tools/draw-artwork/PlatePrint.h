#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

// Everything the plate prints as text, and the plate's other drawn features that the layout check
// needs, in pixels of the background artwork (twice the design size). The painter draws exactly
// these items and the layout check measures exactly these items, so the two cannot drift apart.
namespace Art
{
    struct PrintedText
    {
        juce::String text;
        juce::Point<float> centre;     // centre of the capital height, background pixels
        float height;                  // font height, background pixels
        float horizontalScale = 1.0f;
        bool dim = false;              // the plate's second ink
        bool vertical = false;         // reads upwards
        juce::String owner;            // the control whose scale or legend it is
        int step = -1;                 // the step of a stepped knob's scale mark, else -1
    };

    // Label texts of the frequency scales, low band first.
    juce::StringArray frequencyLabels (int band);
    juce::StringArray gainLabels();
    juce::String frequencyLabel (float hz);

    // The plate's print: scales, legends, titles and maker's marks.
    std::vector<PrintedText> plateTexts();

    // Legends printed in the artwork of controls that sit on the plate (lever legends, the meter
    // mode keys), placed where the panel draws them.
    std::vector<PrintedText> controlLegends();

    // Tight bounds of the text's ink.
    juce::Rectangle<float> inkBounds (const PrintedText&);

    // The frame around both filter grids, as the rectangle it outlines, the gaps left in its top
    // edge for the titles, and the divider between the grids.
    juce::Rectangle<float> gridFrame();
    std::vector<juce::Rectangle<float>> gridFrameGaps();
    float gridFrameLineWidth();
    // The frame's lines as thin rectangles (without the gaps), for the layout check.
    std::vector<juce::Rectangle<float>> gridFrameLines();

    // The meter's two printed windows.
    juce::Rectangle<float> meterWindow (bool input);
}

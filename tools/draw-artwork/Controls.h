#pragma once

#include <juce_graphics/juce_graphics.h>

// Painters for the individual controls: knobs, levers, push buttons, lamps and keys.
namespace Art
{
    struct KnobStyle
    {
        juce::Colour cap;
        float gloss = 0.55f;
    };

    // One knob frame, `size` pixels square, pointer at `angle` (radians clockwise from twelve).
    void paintKnob (juce::Graphics&, float size, float angle, const KnobStyle&);

    // A toggle lever on its bushing; position -1 down, 0 centred (towards the viewer), +1 up.
    void paintLever (juce::Graphics&, juce::Point<float> pivot, float length, int position, float scale);

    enum class ShapeSymbol { bell, lowShelf, highShelf };
    void paintShapeSymbol (juce::Graphics&, juce::Rectangle<float> area, ShapeSymbol, bool lit);

    // Lever legends: lit ones glow amber.
    void paintLegend (juce::Graphics&, const juce::String&, juce::Point<float> centre, float height, bool lit);

    void paintPushButton (juce::Graphics&, int width, int height, const juce::String& legend,
                          juce::Colour capColour, juce::Colour unlitColour, bool lit);

    void paintLamp (juce::Graphics&, int width, juce::Colour lensColour, bool lit);

    void paintKeyBody (juce::Graphics&, juce::Rectangle<float> area);
    juce::Colour keyInk (bool lit);
    void paintGlowText (juce::Graphics&, const juce::String&, juce::Point<float> centre, float height, bool lit,
                        float horizontalScale = 1.0f);
}

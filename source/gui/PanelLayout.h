#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>

// The front plate's geometry in design units (the 265.5 x 686.5 design; the background artwork is
// drawn at twice this size). The editor scales these rectangles to the window, and the artwork
// generator prints its scales from the same numbers, so a knob always sits on its own marks.
namespace PanelLayout
{
    struct Rect { float x, y, w, h; };

    constexpr float designWidth  = 265.5f;
    constexpr float designHeight = 686.5f;
    constexpr int pixelsPerUnit  = 2;   // background pixels per design unit

    // Control rectangles of the panel.
    constexpr Rect presetBar           { 3.5f,   3.5f,   225.0f, 19.0f };
    constexpr Rect menuButton          { 233.5f, 3.5f,   31.0f,  19.0f };
    constexpr Rect biasSlider          { 51.0f,  63.0f,  55.5f,  75.0f };
    constexpr Rect outputSlider        { 158.5f, 63.0f,  55.5f,  75.0f };
    constexpr Rect inOutButton         { 190.0f, 138.5f, 41.0f,  48.0f };
    constexpr Rect polarityButton      { 190.0f, 179.5f, 41.0f,  48.0f };
    constexpr Rect lowPassSlider       { 112.5f, 136.0f, 82.5f,  98.5f };
    constexpr Rect highPassSlider      { 30.5f,  136.0f, 82.5f,  98.5f };
    constexpr Rect lowFreqSlider       { 51.0f,  535.0f, 55.5f,  55.5f };
    constexpr Rect lowMidFreqSlider    { 51.0f,  440.5f, 55.5f,  55.5f };
    constexpr Rect midHighFreqSlider   { 51.0f,  348.0f, 55.5f,  55.5f };
    constexpr Rect highFreqSlider      { 51.0f,  252.5f, 55.5f,  55.5f };
    constexpr Rect lowGainSlider       { 158.5f, 535.0f, 55.5f,  75.0f };
    constexpr Rect lowMidGainSlider    { 158.5f, 440.5f, 55.5f,  75.0f };
    constexpr Rect midHighGainSlider   { 158.5f, 348.0f, 55.5f,  75.0f };
    constexpr Rect highGainSlider      { 158.5f, 252.5f, 55.5f,  75.0f };
    constexpr Rect highShapePeakButton { 123.0f, 298.0f, 19.0f,  15.5f };
    constexpr Rect highShapeShelfButton{ 123.0f, 340.0f, 19.0f,  15.5f };
    constexpr Rect highShapeSlider     { 109.0f, 298.0f, 47.0f,  77.0f };
    constexpr Rect gainRangeTopButton  { 122.5f, 391.0f, 20.0f,  15.0f };
    constexpr Rect gainRangeLeftButton { 100.0f, 413.0f, 20.0f,  15.0f };
    constexpr Rect gainRangeBottomButton { 122.5f, 434.0f, 20.0f, 15.0f };
    constexpr Rect gainRangeSlider     { 96.0f,  384.0f, 60.0f,  78.5f };
    constexpr Rect lowShapePeakButton  { 123.0f, 484.5f, 19.0f,  15.5f };
    constexpr Rect lowShapeShelfButton { 123.0f, 530.0f, 19.0f,  15.5f };
    constexpr Rect lowShapeSlider      { 109.0f, 484.5f, 47.0f,  77.0f };
    constexpr Rect compareButton       { 3.5f,   665.0f, 48.0f,  19.0f };
    constexpr Rect copyButton          { 53.5f,  665.0f, 32.0f,  19.0f };
    constexpr Rect boostEngineButton   { 87.5f,  665.0f, 24.0f,  19.0f };
    constexpr Rect oversamplingButton  { 113.5f, 665.0f, 30.0f,  19.0f };
    constexpr Rect themeButton         { 175.0f, 665.0f, 48.0f,  19.0f };
    constexpr Rect sizeButton          { 232.0f, 668.0f, 32.5f,  16.0f };
    constexpr Rect ioMeter             { 119.5f, 54.0f,  29.0f,  82.0f };
    // The meter mode keys are printed legends over the meter's windows, each key's text in the
    // middle of its frame: "RMS OUT" above the output window, "RMS IN" above the input window.
    constexpr Rect meterModeOutButton  { 115.0f, 34.0f,  37.5f,  30.0f };
    constexpr Rect meterModeInButton   { 115.0f, 84.5f,  37.5f,  30.0f };

    // The four bands from low to high: frequency knob and gain knob.
    constexpr std::array<Rect, 4> frequencyKnobs { lowFreqSlider, lowMidFreqSlider, midHighFreqSlider, highFreqSlider };
    constexpr std::array<Rect, 4> gainKnobs      { lowGainSlider, lowMidGainSlider, midHighGainSlider, highGainSlider };

    // The printed scale marks of the stepped knobs are evenly spaced and symmetric about the
    // vertical: step i of n sits at (i - (n - 1) / 2) x spacing, clockwise from twelve o'clock. Each
    // label sits outside the ticks on a curve that widens towards the sides, where the labels are
    // read across their width. The step buttons (the click targets) are centred on the labels.
    constexpr int numFrequencySteps = 7;
    constexpr int numGainSteps = 11;
    constexpr float frequencyMarkSpacing = 0.785398163f;   // 45 degrees: 270 degrees in all
    constexpr float gainMarkSpacing = 0.506145483f;        // 29 degrees: 290 degrees in all
    constexpr float frequencyLabelRadius = 33.5f, frequencyLabelWidening = 5.0f;   // design units
    constexpr float gainLabelRadius = 35.0f, gainLabelWidening = 2.0f;

    constexpr float frequencyStepWidth = 25.0f, frequencyStepHeight = 20.0f;
    constexpr float gainStepWidth = 16.0f, gainStepHeight = 12.0f, gainCentreStepHeight = 12.0f;
    constexpr int gainCentreStep = 5;

    // Radius of a stepped knob's skirt and of its printed ticks (design units).
    constexpr float knobSkirtRadius = 20.0f;
    constexpr float tickInnerRadius = 21.5f, tickOuterRadius = 25.0f;

    enum class StepKind { frequency, gain };

    // Step i's top-left corner relative to the knob, as fractions of the knob's width and height:
    // the editor scales these with the knob's pixel bounds.
    float stepKx (StepKind, int step);
    float stepKy (StepKind, int step);

    // Design-unit rectangle of step button i around a knob with the given design bounds.
    Rect stepButtonRect (Rect knob, StepKind kind, int step);

    // Pixel bounds of step button i of a knob with the given design bounds, in a panel of the given
    // size: centred on the label's scaled centre (rounded), the size scaled and truncated, so the
    // target stays on its label whatever the knob's own rounding.
    juce::Rectangle<int> stepButtonPixels (Rect knob, StepKind kind, int step, int panelWidth, int panelHeight);

    // Where a knob's face is centred inside its control, in design units relative to the control's
    // top-left corner: frequency knobs fill their square, the taller knobs keep their face at the
    // top (the value read-out sits below it).
    juce::Point<float> knobFaceCentre (Rect knob, StepKind kind);

    // The printed mark of step i: centre of its label (and of its step button), and its angle around
    // the knob face in radians, clockwise from twelve o'clock. Knob frames point at these angles.
    juce::Point<float> stepMarkCentre (Rect knob, StepKind kind, int step);
    float stepMarkAngle (Rect knob, StepKind kind, int step);

    // The value read-out under the bias, output and gain knobs, as fractions of the control's width
    // and height: below the knob's lowest labels and clear of the plate's print under the control.
    struct Fractions { float x, y, w, h; };
    constexpr Fractions continuousReadout { 0.21f, 0.65f, 0.58f, 0.15f };
    constexpr Fractions gainReadout       { 0.12f, 0.85f, 0.76f, 0.15f };

    // The meter's two windows inside its bounds (fractions of its width and height): the output
    // level above, the input level below, both clear of the filter grids' frame.
    constexpr Fractions outputMeterWindow { 0.0f, 0.0f, 1.0f, 0.17f };
    constexpr Fractions inputMeterWindow  { 0.0f, 0.655f, 1.0f, 0.17f };

    // The windows of the lever masks through which presses reach the levers.
    constexpr Fractions shapeLeverOpening     { 0.27f, 0.26f, 0.48f, 0.33f };
    constexpr Fractions gainRangeLeverOpening { 0.42f, 0.3f, 0.4f, 0.36f };

    // The window's resize grip sits in the bottom-right corner, this many pixels square at any
    // size; the size tag's artwork ends left of it.
    constexpr int resizeGripSize = 9;
    constexpr Fractions sizeTagArtwork { 0.0f, 0.0f, 0.74f, 1.0f };

    Rect fractionOf (Rect area, Fractions f);
    juce::Rectangle<int> fractionOf (juce::Rectangle<int> area, Fractions f);

    // Continuous knobs (bias and output) sweep this angle range from minimum to maximum.
    constexpr float continuousKnobStartAngle = -2.356194490192345f;   // -135 degrees
    constexpr float continuousKnobEndAngle   =  2.356194490192345f;   // +135 degrees

    // Scales a design-unit value to pixels of a component of the given size, truncating like the
    // panel layout does.
    juce::Rectangle<int> toPixels (Rect r, int width, int height);
}

/*
 * Places the step buttons around the frequency and gain knobs in design units. Each step gets an
 * angle, spread evenly around the top of the knob face, and a label radius that widens with the
 * angle's sine. stepKx and stepKy express a button's corner as fractions of a reference knob, so
 * stepButtonRect can apply them to any knob of that kind. fractionOf, toPixels and
 * stepButtonPixels map design rectangles to pixels or sub-areas.
 */
#include "PanelLayout.h"

#include <cmath>

namespace PanelLayout
{
    namespace
    {
        bool isFrequency (StepKind kind) { return kind == StepKind::frequency; }
        int stepCount (StepKind kind)    { return isFrequency (kind) ? numFrequencySteps : numGainSteps; }

        float markAngle (StepKind kind, int step)
        {
            // Steps out of range clamp to the first or the last.
            step = juce::jlimit (0, stepCount (kind) - 1, step);
            const float spacing = isFrequency (kind) ? frequencyMarkSpacing : gainMarkSpacing;
            // Angles are centred on zero, straight up. With 5 steps, step 0 sits 2 spacings left
            // of centre and step 4 sits 2 spacings right.
            return ((float) step - (float) (stepCount (kind) - 1) * 0.5f) * spacing;
        }

        // Offset of a label's centre from the knob face's centre.
        juce::Point<float> labelOffset (StepKind kind, int step)
        {
            const float angle = markAngle (kind, step);
            // Labels toward the sides sit further out: the radius grows by the widening times |sin
            // angle|, which is zero straight up.
            const float radius = isFrequency (kind) ? frequencyLabelRadius + frequencyLabelWidening * std::abs (std::sin (angle))
                                                    : gainLabelRadius + gainLabelWidening * std::abs (std::sin (angle));
            // Angles run clockwise from straight up in the y-down design space, so angle 0 gives
            // (0, -radius), directly above the face centre.
            return { radius * std::sin (angle), -radius * std::cos (angle) };
        }

        juce::Point<float> buttonSize (StepKind kind, int step)
        {
            if (isFrequency (kind))
                return { frequencyStepWidth, frequencyStepHeight };
            // Only the gain knob's centre step has its own height.
            return { gainStepWidth, step == gainCentreStep ? gainCentreStepHeight : gainStepHeight };
        }

        // Every knob of a kind has the same size, so the fractions are the same for all of them.
        constexpr Rect referenceKnob (StepKind kind) { return kind == StepKind::frequency ? lowFreqSlider : lowGainSlider; }
    }

    float stepKx (StepKind kind, int step)
    {
        const auto knob = referenceKnob (kind);
        const auto face = knobFaceCentre (knob, kind);
        // The button's left edge is the face centre plus the label offset minus half the button
        // width, taken from the knob's left and divided by the knob's width.
        const float left = face.x - knob.x + labelOffset (kind, step).x - buttonSize (kind, step).x * 0.5f;
        return left / knob.w;
    }

    float stepKy (StepKind kind, int step)
    {
        const auto knob = referenceKnob (kind);
        const auto face = knobFaceCentre (knob, kind);
        const float top = face.y - knob.y + labelOffset (kind, step).y - buttonSize (kind, step).y * 0.5f;
        return top / knob.h;
    }

    Rect stepButtonRect (Rect knob, StepKind kind, int step)
    {
        // Clamps here too, so the button size uses the same step the angle was computed for.
        step = juce::jlimit (0, stepCount (kind) - 1, step);
        const auto size = buttonSize (kind, step);
        return { knob.x + stepKx (kind, step) * knob.w, knob.y + stepKy (kind, step) * knob.h, size.x, size.y };
    }

    juce::Rectangle<int> stepButtonPixels (Rect knob, StepKind kind, int step, int panelWidth, int panelHeight)
    {
        const auto r = stepButtonRect (knob, kind, step);
        const float sx = (float) panelWidth / designWidth, sy = (float) panelHeight / designHeight;
        // The size is scaled and truncated, then the button is placed so that its centre follows
        // the scaled centre.
        const int w = (int) (r.w * sx), h = (int) (r.h * sy);
        const auto centre = juce::Point<float> ((r.x + r.w * 0.5f) * sx, (r.y + r.h * 0.5f) * sy);
        return { juce::roundToInt (centre.x - (float) w * 0.5f), juce::roundToInt (centre.y - (float) h * 0.5f), w, h };
    }

    juce::Point<float> knobFaceCentre (Rect knob, StepKind kind)
    {
        // The knob companion draws a square frame as wide as the control, centred horizontally and
        // at 0.75 of the half height for gain knobs (1 for frequency knobs).
        const float k = kind == StepKind::gain ? 0.75f : 1.0f;
        return { knob.x + knob.w * 0.5f, knob.y + knob.h * 0.5f * k };
    }

    juce::Point<float> stepMarkCentre (Rect knob, StepKind kind, int step)
    {
        const auto r = stepButtonRect (knob, kind, step);
        return { r.x + r.w * 0.5f, r.y + r.h * 0.5f };
    }

    // The knob rectangle is unused: the angle depends only on kind and step.
    float stepMarkAngle (Rect, StepKind kind, int step)
    {
        return markAngle (kind, step);
    }

    Rect fractionOf (Rect a, Fractions f)
    {
        // Example: a = (10, 20, 100, 50) and f = (0.1, 0.2, 0.5, 0.4) give (20, 30, 50, 20).
        return { a.x + f.x * a.w, a.y + f.y * a.h, f.w * a.w, f.h * a.h };
    }

    juce::Rectangle<int> fractionOf (juce::Rectangle<int> a, Fractions f)
    {
        const float w = (float) a.getWidth(), h = (float) a.getHeight();
        // Each product is truncated toward zero on its own, so the right edge can differ from a
        // truncated f.x + f.w.
        return { a.getX() + (int) (f.x * w), a.getY() + (int) (f.y * h), (int) (f.w * w), (int) (f.h * h) };
    }

    juce::Rectangle<int> toPixels (Rect r, int width, int height)
    {
        // Each coordinate is scaled by the panel-to-design ratio and truncated; a panel twice the
        // design width doubles every x and width.
        const auto fx = [width] (float v) { return (int) (v * (float) width / designWidth); };
        const auto fy = [height] (float v) { return (int) (v * (float) height / designHeight); };
        return { fx (r.x), fy (r.y), fx (r.w), fy (r.h) };
    }
}

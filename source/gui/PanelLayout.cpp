#include "PanelLayout.h"

#include <cmath>

namespace PanelLayout
{
    Rect stepButtonRect (Rect knob, StepKind kind, int step)
    {
        if (kind == StepKind::frequency)
        {
            step = juce::jlimit (0, numFrequencySteps - 1, step);
            return { knob.x + frequencyStepKx[(size_t) step] * knob.w,
                     knob.y + frequencyStepKy[(size_t) step] * knob.h,
                     frequencyStepWidth, frequencyStepHeight };
        }

        step = juce::jlimit (0, numGainSteps - 1, step);
        return { knob.x + gainStepKx[(size_t) step] * knob.w,
                 knob.y + gainStepKy[(size_t) step] * knob.h,
                 gainStepWidth,
                 step == gainCentreStep ? gainCentreStepHeight : gainStepHeight };
    }

    juce::Rectangle<int> stepButtonBounds (juce::Rectangle<int> knobBounds, StepKind kind, int step,
                                           int buttonWidth, int buttonHeight)
    {
        const bool freq = kind == StepKind::frequency;
        step = juce::jlimit (0, (freq ? numFrequencySteps : numGainSteps) - 1, step);
        const float kx = freq ? frequencyStepKx[(size_t) step] : gainStepKx[(size_t) step];
        const float ky = freq ? frequencyStepKy[(size_t) step] : gainStepKy[(size_t) step];
        const float x = (float) knobBounds.getX() + kx * (float) knobBounds.getWidth();
        const float y = (float) knobBounds.getY() + ky * (float) knobBounds.getHeight();
        return { (int) x, (int) y, buttonWidth, buttonHeight };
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
        return { stepButtonRect (knob, kind, step).x + stepButtonRect (knob, kind, step).w * 0.5f,
                 stepButtonRect (knob, kind, step).y + stepButtonRect (knob, kind, step).h * 0.5f };
    }

    float stepMarkAngle (Rect knob, StepKind kind, int step)
    {
        const auto c = knobFaceCentre (knob, kind);
        const auto m = stepMarkCentre (knob, kind, step);
        return (float) std::atan2 ((double) (m.x - c.x), (double) (c.y - m.y));
    }

    juce::Rectangle<int> toPixels (Rect r, int width, int height)
    {
        const auto fx = [width] (float v) { return (int) (v * (float) width / designWidth); };
        const auto fy = [height] (float v) { return (int) (v * (float) height / designHeight); };
        return { fx (r.x), fy (r.y), fx (r.w), fy (r.h) };
    }
}

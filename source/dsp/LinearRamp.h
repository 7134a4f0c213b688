#pragma once

namespace kestrin
{
// A linear ramp with exactly the arithmetic of juce::SmoothedValue<double, Linear> (the same step,
// the same additions, the same end), whose state the band filters' block path can carry in
// registers and hand back.
struct LinearRamp
{
    double current = 0.0, target = 0.0, step = 0.0;
    int countdown = 0, stepsToTarget = 0;

    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (double v) noexcept
    {
        target = current = v;
        countdown = 0;
    }

    void setTargetValue (double v) noexcept
    {
        if (v == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (v);
            return;
        }

        target = v;
        countdown = stepsToTarget;
        step = (target - current) / (double) countdown;
    }

    double skip (int numSteps) noexcept
    {
        if (numSteps >= countdown)
        {
            setCurrentAndTargetValue (target);
            return target;
        }

        current += step * (double) numSteps;
        countdown -= numSteps;
        return current;
    }

    bool isSmoothing() const noexcept        { return countdown > 0; }
    double getCurrentValue() const noexcept  { return current; }
    double getTargetValue() const noexcept   { return target; }
};
} // namespace kestrin

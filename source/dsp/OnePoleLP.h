#pragma once

#include "Stk.h"

// The one-pole low-pass that tracks the DC of the sine cascade, one per channel of a saturator.
class OnePoleLP : public stk::DSPClient
{
public:
    // The sine cascade's output for silence: a fresh tracker starts settled on it.
    static constexpr float silentCascadeOutput = -0.2590427f;

    explicit OnePoleLP (stk::Stk* contextToUse = nullptr) noexcept : context (contextToUse) {}

    // Sets the pole for a corner frequency at the context's rate. The state is kept.
    void setCorner (stk::Stk& contextToUse, float cornerHz) noexcept;

    stk::Stk* context = nullptr;
    float pole = 1.0f;
    float state = silentCascadeOutput;
};

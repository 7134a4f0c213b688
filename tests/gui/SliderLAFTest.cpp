/*
 * Exercises SliderLAF in its two modes: standard knobs, whose frame, value read-out and drag
 * settings follow the slider, and the button grid, where four buttons in two rows map onto slider
 * values 0 to 4. The Knob helper binds a look to a real slider, sizes both alike and paints once
 * before any check. Presses go straight to the look's mouseDown, and its timers are ticked by
 * hand, so fades are checked tick by tick without waiting.
 */
#include <gtest/gtest.h>

#include "GuiTestHelpers.h"
#include "SliderLAF.h"

using LAFs::SliderLAF;

namespace
{
    // A slider with its companion, sized and painted once so the companion is bound.
    struct Knob
    {
        // The range step of 1 makes every position a whole step, which the frame and grid values
        // rely on.
        Knob (SliderLAF::SliderTypes type, SliderLAF::SliderModes mode, double min, double max, double value,
              int width, int height)
            : laf (type, mode)
        {
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setRange (min, max, 1.0);
            slider.setValue (value, juce::dontSendNotification);
            slider.setLookAndFeel (&laf);
            slider.setSize (width, height);
            // The look gets the same size as the slider so its layout and hit areas match what is
            // painted.
            laf.setControlSize ((float) width, (float) height);
            GuiTest::paint (slider);
        }
        // Detaches the look so the slider holds no pointer to it while the members are torn down.
        ~Knob() { slider.setLookAndFeel (nullptr); }

        // Declared before the slider, so it is built first and destroyed last.
        SliderLAF laf;
        juce::Slider slider;
    };

    // Centre of grid button i (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
    juce::Point<float> gridCentre (const Knob& k, int index, float leftShare)
    {
        // leftShare is the left column's part of the width; e.g. 165 wide at 0.575757 gives a
        // 95-pixel left column, centres at x 47.5 and 95 + 70 / 2 = 130, rows at a quarter and
        // three quarters of the height.
        const float w = (float) k.slider.getWidth(), h = (float) k.slider.getHeight();
        const float x = index % 2 == 0 ? leftShare * w * 0.5f : leftShare * w + (1.0f - leftShare) * w * 0.5f;
        return { x, index < 2 ? h * 0.25f : h * 0.75f };
    }

    void press (Knob& k, juce::Point<float> at)
    {
        k.laf.mouseDown (GuiTest::mouseEvent (k.slider, at));
    }
}

TEST (SliderLAF, FrameFollowsThePositionWithOneFramePerStep)
{
    Knob gain (SliderLAF::gainKnob, SliderLAF::standard, -5, 5, 5, 111, 150);
    EXPECT_EQ (gain.laf.getAttachedSlider(), &gain.slider);
    // Gain -5..5 has 11 steps, so 5 is frame 10 and -5 frame 0.
    EXPECT_EQ (gain.laf.getCurrentFrame(), 10);
    gain.slider.setValue (-5, juce::dontSendNotification);
    GuiTest::paint (gain.slider);
    EXPECT_EQ (gain.laf.getCurrentFrame(), 0);

    Knob bias (SliderLAF::biasKnob, SliderLAF::standard, -36, 36, 0, 111, 150);
    // 0 is the midpoint of -36..36 and lands on frame 70, the middle of the bias strip's 141
    // frames.
    EXPECT_EQ (bias.laf.getCurrentFrame(), 70);

    Knob freq (SliderLAF::frequencyKnob, SliderLAF::standard, 0, 6, 4, 111, 111);
    EXPECT_EQ (freq.laf.getCurrentFrame(), 4);
}

TEST (SliderLAF, ControlSizeAppliesTheTypesSettings)
{
    Knob freq (SliderLAF::frequencyKnob, SliderLAF::standard, 0, 6, 0, 111, 111);
    EXPECT_FALSE (freq.laf.isShowingValueLabel());
    EXPECT_EQ (freq.slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    Knob lever (SliderLAF::gainRangeSwitch, SliderLAF::standard, 0, 2, 0, 120, 157);
    EXPECT_FALSE (lever.laf.isShowingValueLabel());
    EXPECT_EQ (lever.slider.getMouseDragSensitivity(), 60);

    Knob gain (SliderLAF::gainKnob, SliderLAF::standard, -5, 5, 0, 111, 150);
    EXPECT_TRUE (gain.laf.isValueShownOnChange());
    ASSERT_NE (gain.laf.getValueLabel(), nullptr);
    EXPECT_EQ (gain.laf.getValueLabel()->getAlpha(), 0.0f);   // hidden until the value changes
}

TEST (SliderLAF, GridPressesSelectAButtonOrSwitchTheLitOneOff)
{
    // The two grids split their width differently, so each needs its own left share to hit the
    // right button.
    constexpr float hpLeft = 0.575757f, lpLeft = 0.4606f;
    // The same button is pressed once per listed value, and the slider must hold that value after
    // each press.
    struct Case { SliderLAF::SliderTypes type; float leftShare; double startValue; int button; std::vector<int> valuesAfterEachPress; };
    const Case cases[] {
        // High-pass off: a press on 50 selects it, a second press switches the filter off.
        { SliderLAF::highPassButtons, hpLeft, 0, 1, { 2, 0 } },
        // Low-pass already at 800 (a preset, the host): the lit button's first press switches it off.
        { SliderLAF::lowPassButtons, lpLeft, 0, 3, { 4, 0, 4 } },
        { SliderLAF::lowPassButtons, lpLeft, 4, 0, { 3, 4 } },
        { SliderLAF::highPassButtons, hpLeft, 0, 3, { 4, 0, 4 } },
    };

    // Traced from the light table: high-pass button 1 lights at value 2 and a repeat press gives
    // 0, off; low-pass at 0 already lights button 3, so its first press gives 4, off, then 0, then
    // 4 again.
    for (const auto& c : cases)
    {
        Knob grid (c.type, SliderLAF::buttonGrid, 0, 4, c.startValue, 165, 197);
        for (size_t i = 0; i < c.valuesAfterEachPress.size(); ++i)
        {
            press (grid, gridCentre (grid, c.button, c.leftShare));
            const int value = (int) grid.slider.getValue();
            EXPECT_EQ (value, c.valuesAfterEachPress[i]) << "type " << c.type << ", press " << i;
            // Each button's light must agree with litGridButtonFor for the new value, so at most
            // one is lit and a stale light fails.
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ (grid.laf.getButtonLit (b), grid.laf.litGridButtonFor (value) == b ? 1 : 0) << "press " << i;
        }
    }
}

TEST (SliderLAF, TypedEntriesSitOnAnOpaqueField)
{
    Knob bias (SliderLAF::biasKnob, SliderLAF::standard, -36, 36, 0, 111, 150);
    juce::TextEditor entry;
    entry.setSize (60, 20);
    juce::Image image (juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        bias.laf.fillTextEditorBackground (g, 60, 20, entry);
        bias.laf.drawTextEditorOutline (g, 60, 20, entry);
    }
    for (const auto& p : { juce::Point<int> (30, 10), juce::Point<int> (2, 2), juce::Point<int> (0, 0) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();
    // The typed entry is centred as well as opaque.
    EXPECT_EQ (entry.getJustificationType(), juce::Justification::centred);
}

TEST (SliderLAF, PressingAnotherGridButtonClearsTheOtherFlags)
{
    Knob grid (SliderLAF::highPassButtons, SliderLAF::buttonGrid, 0, 4, 0, 165, 197);
    // High-pass button 0 gives value 1, then button 2 gives 3; only button 2 may stay lit.
    press (grid, gridCentre (grid, 0, 0.575757f));
    press (grid, gridCentre (grid, 2, 0.575757f));
    EXPECT_EQ ((int) grid.slider.getValue(), 3);
    EXPECT_EQ (grid.laf.getButtonLit (0), 0);
    EXPECT_EQ (grid.laf.getButtonLit (2), 1);
    // A press outside the grid changes nothing.
    press (grid, { 400.0f, 10.0f });
    EXPECT_EQ ((int) grid.slider.getValue(), 3);
}

TEST (SliderLAF, GridLightsFollowTheValue)
{
    SliderLAF lowPass (SliderLAF::lowPassButtons, SliderLAF::buttonGrid);
    SliderLAF highPass (SliderLAF::highPassButtons, SliderLAF::buttonGrid);
    // -1 means no button lit: low-pass 4 and high-pass 0 are the "off" values, and the two filters
    // light the buttons in opposite order.
    const int lowPassLit[5]  { 3, 2, 1, 0, -1 };
    const int highPassLit[5] { -1, 0, 1, 2, 3 };
    for (int v = 0; v < 5; ++v)
    {
        EXPECT_EQ (lowPass.litGridButtonFor (v), lowPassLit[v]);
        EXPECT_EQ (highPass.litGridButtonFor (v), highPassLit[v]);
    }
}

TEST (SliderLAF, LightsOffDrawsEveryGridButtonUnlit)
{
    // Value 4 lights nothing on low-pass, so this paint is the all-unlit reference.
    Knob off (SliderLAF::lowPassButtons, SliderLAF::buttonGrid, 0, 4, 4, 165, 197);   // filter off: none lit
    const auto unlit = GuiTest::paint (off.slider);

    Knob lit (SliderLAF::lowPassButtons, SliderLAF::buttonGrid, 0, 4, 2, 165, 197);
    EXPECT_FALSE (GuiTest::samePixels (GuiTest::paint (lit.slider), unlit));
    lit.laf.setLightsOff (true);
    // Lights-off changes only the drawing; the value stays at 2.
    EXPECT_TRUE (GuiTest::samePixels (GuiTest::paint (lit.slider), unlit));
    EXPECT_EQ ((int) lit.slider.getValue(), 2);
    lit.laf.setLightsOff (false);
    EXPECT_FALSE (GuiTest::samePixels (GuiTest::paint (lit.slider), unlit));
}

TEST (SliderLAF, ReadOutFadesInOnHoverAndOutAfterLeaving)
{
    Knob bias (SliderLAF::biasKnob, SliderLAF::standard, -36, 36, 0, 111, 150);
    auto* label = bias.laf.getValueLabel();
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getAlpha(), 0.0f);

    // Hovering a bias knob starts the fade-in; five ticks reach full opacity and stop the timer,
    // and a visible read-out can be edited with one click.
    bias.laf.mouseEnter (GuiTest::mouseEvent (bias.slider, { 50, 50 }));
    EXPECT_TRUE (bias.laf.isTimerRunning (SliderLAF::fadeInTimer));
    for (int i = 0; i < 5; ++i)
        bias.laf.timerCallback (SliderLAF::fadeInTimer);
    EXPECT_EQ (label->getAlpha(), 1.0f);
    EXPECT_FALSE (bias.laf.isTimerRunning (SliderLAF::fadeInTimer));
    EXPECT_TRUE (label->isEditableOnSingleClick());

    bias.laf.mouseExit (GuiTest::mouseEvent (bias.slider, { 500, 500 }));
    // After the pointer leaves, the hold tick starts the fade-out, which takes twelve ticks to
    // reach zero.
    bias.laf.timerCallback (SliderLAF::holdTimer);   // the pointer is gone: start fading
    EXPECT_TRUE (bias.laf.isTimerRunning (SliderLAF::fadeOutTimer));
    for (int i = 0; i < 12; ++i)
        bias.laf.timerCallback (SliderLAF::fadeOutTimer);
    EXPECT_EQ (label->getAlpha(), 0.0f);
    EXPECT_FALSE (bias.laf.isTimerRunning (SliderLAF::fadeOutTimer));
    bias.laf.timerCallback (SliderLAF::fadeInTimer);   // any tick re-reads editability
    EXPECT_FALSE (label->isEditableOnSingleClick());
}

TEST (SliderLAF, GainReadOutShowsOnValueChange)
{
    Knob gain (SliderLAF::gainKnob, SliderLAF::standard, -5, 5, 0, 111, 150);
    gain.laf.mouseEnter (GuiTest::mouseEvent (gain.slider, { 50, 50 }));
    // A gain knob's read-out ignores hovering and appears only when the value changes, then holds
    // once faded in.
    EXPECT_FALSE (gain.laf.isTimerRunning (SliderLAF::fadeInTimer));   // hovering does nothing

    gain.slider.setValue (3, juce::sendNotificationSync);
    EXPECT_TRUE (gain.laf.isTimerRunning (SliderLAF::fadeInTimer));
    for (int i = 0; i < 5; ++i)
        gain.laf.timerCallback (SliderLAF::fadeInTimer);
    EXPECT_TRUE (gain.laf.isTimerRunning (SliderLAF::holdTimer));
}

TEST (SliderLAF, PressSetsTheFineDragParameters)
{
    Knob bias (SliderLAF::biasKnob, SliderLAF::standard, -36, 36, 0, 111, 150);
    press (bias, { 50, 50 });
    // A swappable velocity mode lets a modifier key toggle between normal and velocity dragging
    // during the drag.
    EXPECT_TRUE (bias.slider.getVelocityModeIsSwappable());
    EXPECT_DOUBLE_EQ (bias.slider.getVelocitySensitivity(), 0.01);
    EXPECT_EQ (bias.slider.getVelocityThreshold(), 0);
    EXPECT_DOUBLE_EQ (bias.slider.getVelocityOffset(), 0.1);
}

TEST (SliderLAF, KeysTravelOn)
{
    Knob bias (SliderLAF::biasKnob, SliderLAF::standard, -36, 36, 0, 111, 150);
    // Returning false leaves the key unconsumed, so juce passes it on to the next key listener or
    // parent.
    EXPECT_FALSE (bias.laf.keyPressed (juce::KeyPress ('a'), &bias.slider));
}

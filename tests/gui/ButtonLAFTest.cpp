/*
 * Tests ButtonLAF, a look-and-feel that picks the image to draw from a strip of frames according
 * to its button type, the toggle state and its blinking, momentary and lights-off settings. The
 * Key fixture ties a ToggleButton to its own ButtonLAF and paints once, which attaches the
 * look-and-feel to the button. Its click() replays a press in the order the framework delivers it,
 * so tests can drive mouse handlers and timer callbacks directly. Frames are compared by
 * pixel-data address, so a check proves which frame object is shown, not merely that the pixels
 * look alike.
 */
#include <gtest/gtest.h>

#include "GuiTestHelpers.h"
#include "ButtonLAF.h"

using LAFs::ButtonLAF;

namespace
{
    // Deriving from Button::Listener lets the fixture count the clicks that reach listeners, which
    // the momentary test uses to show that the look-and-feel's own reset sends no notification.
    struct Key : juce::Button::Listener
    {
        Key (ButtonLAF::ButtonTypes type, bool blink, bool momentary, int width, int height)
            : laf (type, blink, momentary)
        {
            button.setClickingTogglesState (true);
            button.setLookAndFeel (&laf);
            button.setSize (width, height);
            button.addListener (this);
            // The look-and-feel is given the same size as the component so that its geometry, such
            // as the hit region tested below, matches the button.
            laf.setControlSize ((float) width, (float) height);
            // This paint is what attaches the look-and-feel to the button; BindsAtFirstPaint
            // checks getAttachedButton right after construction.
            GuiTest::paint (button);
        }
        ~Key() override { button.removeListener (this); button.setLookAndFeel (nullptr); }

        // A press and release at a point, in the order the framework delivers them: the button's
        // own toggle and click, then the companion as its mouse listener.
        void click (juce::Point<float> at)
        {
            const auto e = GuiTest::mouseEvent (button, at);
            laf.mouseDown (e);
            // Stands in for the button's own toggle, since clicking toggles state; it is flipped
            // without notification because the listener call is made explicitly two lines below.
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);
            laf.buttonClicked (&button);
            buttonClicked (&button);
            laf.mouseUp (e);
        }

        void buttonClicked (juce::Button*) override { ++clicks; }

        // laf is declared before button, so it is destroyed after it and the button never outlives
        // the look-and-feel it draws with.
        ButtonLAF laf;
        juce::ToggleButton button;
        int clicks = 0;
    };

    // juce::Image copies that share pixel data report the same address, so true means both images
    // are the same frame.
    bool shares (const juce::Image& a, const juce::Image& b) { return GuiTest::pixelAddress (a) == GuiTest::pixelAddress (b); }
}

TEST (ButtonLAF, BindsAtFirstPaintAndDrawsTheStateImage)
{
    Key lamp (ButtonLAF::lampYellow, false, false, 82, 96);
    // The constructor's paint has already bound the look-and-feel to this button.
    EXPECT_EQ (lamp.laf.getAttachedButton(), &lamp.button);
    const auto dark = GuiTest::paint (lamp.button);
    lamp.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (GuiTest::samePixels (GuiTest::paint (lamp.button), dark));
}

TEST (ButtonLAF, CopyKeyShowsThePairOfTheActiveSlot)
{
    ButtonLAF copy (ButtonLAF::copyAB, false, true);
    ASSERT_EQ (copy.getFrames().size(), 4);
    // For copyAB, slot n uses frame 2n as the off image and 2n+1 as the on image: slot 1 gives
    // frames 2 and 3, and slot 0 gives frames 0 and 1.
    copy.changeImageOfLAF (ButtonLAF::copyAB, 1);
    EXPECT_TRUE (shares (copy.getOffImage(), copy.getFrames()[2]));
    EXPECT_TRUE (shares (copy.getOnImage(), copy.getFrames()[3]));
    copy.changeImageOfLAF (ButtonLAF::copyAB, 0);
    EXPECT_TRUE (shares (copy.getOffImage(), copy.getFrames()[0]));
    EXPECT_TRUE (shares (copy.getOnImage(), copy.getFrames()[1]));

    ButtonLAF compare (ButtonLAF::compareAB, false, false);
    compare.changeImageOfLAF (ButtonLAF::copyAB, 1);   // other types ignore the call
    EXPECT_TRUE (shares (compare.getOnImage(), compare.getFrames()[1]));
}

TEST (ButtonLAF, LightsOffShowsTheUnlitFrameInBothStates)
{
    Key lamp (ButtonLAF::lampGreen, false, false, 82, 96);
    // With lights off, the on image is the unlit frame 0, so switching the toggle on repaints
    // identical pixels; setLightsOff (0) restores frame 1.
    lamp.laf.setLightsOff (1);
    EXPECT_TRUE (shares (lamp.laf.getOnImage(), lamp.laf.getFrames()[0]));
    const auto off = GuiTest::paint (lamp.button);
    lamp.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (GuiTest::samePixels (GuiTest::paint (lamp.button), off));
    lamp.laf.setLightsOff (0);
    EXPECT_TRUE (shares (lamp.laf.getOnImage(), lamp.laf.getFrames()[1]));
}

TEST (ButtonLAF, PressLeftOfTheSizeTagsSlantIsUndone)
{
    Key size (ButtonLAF::sizeTag, false, true, 65, 16);
    // (2, 3) on a 65 x 16 tag lies left of its slanted edge: the toggle ends off and no momentary
    // timer is left running.
    size.click ({ 2.0f, 3.0f });
    EXPECT_FALSE (size.button.getToggleState());
    EXPECT_FALSE (size.laf.isTimerRunning (ButtonLAF::momentaryTimer));

    // A press on the tag itself counts and is released later.
    size.click ({ 30.0f, 8.0f });
    EXPECT_TRUE (size.button.getToggleState());
    EXPECT_TRUE (size.laf.isTimerRunning (ButtonLAF::momentaryTimer));
}

TEST (ButtonLAF, MomentaryKeySwitchesItselfOffWithoutTellingListeners)
{
    Key copy (ButtonLAF::copyAB, false, true, 64, 38);
    // With 100 ms, the 400 ms dispatch loop below gives the timer ample time to fire. The toggle
    // then goes off while clicks stays at 1, so the reset reaches no listener.
    copy.laf.setMomentaryMs (100);
    copy.click ({ 20.0f, 10.0f });
    EXPECT_TRUE (copy.button.getToggleState());
    EXPECT_EQ (copy.clicks, 1);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_FALSE (copy.button.getToggleState());
    EXPECT_EQ (copy.clicks, 1);
    EXPECT_FALSE (copy.laf.isTimerRunning (ButtonLAF::momentaryTimer));
}

TEST (ButtonLAF, BlinkingKeyAlternatesItsOnFrame)
{
    Key key (ButtonLAF::oversampling, true, false, 60, 38);
    key.click ({ 10.0f, 10.0f });
    EXPECT_TRUE (key.laf.isTimerRunning (ButtonLAF::blinkTimer));
    // The blink timer's callback is invoked directly rather than waited for. Successive ticks
    // alternate the on image between frames 0 and 1, starting with frame 0.
    key.laf.timerCallback (ButtonLAF::blinkTimer);
    EXPECT_TRUE (shares (key.laf.getOnImage(), key.laf.getFrames()[0]));
    key.laf.timerCallback (ButtonLAF::blinkTimer);
    EXPECT_TRUE (shares (key.laf.getOnImage(), key.laf.getFrames()[1]));
    key.laf.timerCallback (ButtonLAF::blinkTimer);
    EXPECT_TRUE (shares (key.laf.getOnImage(), key.laf.getFrames()[0]));
}

TEST (ButtonLAF, TypesWithoutArtworkDrawNothing)
{
    Key hidden (ButtonLAF::none, false, false, 20, 20);
    hidden.button.setToggleState (true, juce::dontSendNotification);
    const auto image = GuiTest::paint (hidden.button);
    // The centre pixel stays fully transparent even in the on state, because the none type has no
    // frames to draw.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
}

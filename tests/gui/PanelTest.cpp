/*
 * Drives the whole editor the way a user or host would and checks what the panel then shows and
 * stores. Each test gets a fresh processor in a temporary home from Fixture, and SetUp opens and
 * paints the editor. Controls are changed by triggerClick, by synthetic mouse events sent straight
 * to a control or its look-and-feel, or by setParameter. The tests then pump the message loop so
 * that asynchronous updates land before parameter values or GUI state are read. Coverage spans
 * layout against the PanelLayout design table, the mapping from controls to parameters, step
 * marks, lever masks, filter grids, tooltips, meters, A/B slots, bypass, oversampling visibility,
 * band silencing and the meter mode.
 */
#include "EditorTestSupport.h"
#include "PanelLayout.h"
#include "PresetManager.h"

#include <cmath>
#include <functional>

using namespace EditorTest;
namespace L = PanelLayout;

namespace
{
    // SetUp opens the editor, so every test starts with the first paint already done and each
    // companion bound to its control.
    class Panel : public Fixture
    {
    protected:
        void SetUp() override { openEditor(); }

        // The child of the panel that a press at a point of the panel reaches.
        juce::Component* hitAt (juce::Point<int> p) { return gui().getComponentAt (p); }

        // Gives the centre in the parent's coordinates, so it matches hitAt's panel coordinates
        // only for direct children of the panel.
        static juce::Point<int> centreOf (const juce::Component& c) { return c.getBounds().getCentre(); }
    };
}

// At the default 265 by 686 size, every panel control must sit exactly on its design rectangle
// converted by toPixels.
TEST_F (Panel, DefaultSizeLayoutFollowsTheDesignTable)
{
    ASSERT_EQ (editor->getWidth(), 265);
    ASSERT_EQ (editor->getHeight(), 686);
    EXPECT_EQ (gui().getBounds(), editor->getLocalBounds());

    const auto px = [] (L::Rect r) { return L::toPixels (r, 265, 686); };
    EXPECT_EQ (gui().presetBar.getBounds(), px (L::presetBar));
    EXPECT_EQ (gui().biasSlider.getBounds(), px (L::biasSlider));
    EXPECT_EQ (gui().lowPassSlider.getBounds(), px (L::lowPassSlider));
    EXPECT_EQ (gui().lowFreqSlider.getBounds(), px (L::lowFreqSlider));
    EXPECT_EQ (gui().highGainSlider.getBounds(), px (L::highGainSlider));
    EXPECT_EQ (gui().gainRangeSlider.getBounds(), px (L::gainRangeSlider));
    EXPECT_EQ (gui().ioMeter.getBounds(), px (L::ioMeter));
    EXPECT_EQ (gui().sizeButton.getBounds(), px (L::sizeButton));
    EXPECT_EQ (gui().lowShapeMask.getBounds(), gui().lowShapeSlider.getBounds());
    // The menu button belongs to the editor rather than the panel, and its rectangle is checked as
    // fixed pixels.
    EXPECT_EQ (editor->menuButton.getBounds(), juce::Rectangle<int> (233, 3, 30, 18));

    // Step targets sit on their printed labels: the design rectangle scaled like the rest.
    const std::pair<juce::Slider*, juce::OwnedArray<juce::ToggleButton>*> freqKnobs[] {
        { &gui().lowFreqSlider, &gui().lowFreqSteps }, { &gui().highFreqSlider, &gui().highFreqSteps } };
    // The expected centre is the design centre scaled by 265/265.5 and 686/686.5; for example, a
    // design x of 132.75 maps to about 132.5. One pixel of tolerance absorbs rounding, and every
    // frequency step target is 24 by 19.
    for (const auto& [knob, steps] : freqKnobs)
        for (int i = 0; i < steps->size(); ++i)
        {
            const auto design = L::stepButtonRect (knob == &gui().lowFreqSlider ? L::lowFreqSlider : L::highFreqSlider,
                                                   L::StepKind::frequency, i);
            EXPECT_NEAR ((*steps)[i]->getBounds().toFloat().getCentreX(), (design.x + design.w * 0.5f) * 265.0f / 265.5f, 1.0f) << i;
            EXPECT_NEAR ((*steps)[i]->getBounds().toFloat().getCentreY(), (design.y + design.h * 0.5f) * 686.0f / 686.5f, 1.0f) << i;
            EXPECT_EQ ((*steps)[i]->getWidth(), 24);
            EXPECT_EQ ((*steps)[i]->getHeight(), 19);
        }
    for (int i = 0; i < gui().lowGainSteps.size(); ++i)
        EXPECT_EQ (gui().lowGainSteps[i]->getBounds().getWidth(), 15);

    // The value read-outs sit where the plate leaves room for them, under the knob.
    const auto readout = [] (juce::Slider& s)
    {
        // Returns the slider's first Label child, shifted into panel coordinates by the slider's
        // position; with no label it returns an empty rectangle, which fails the comparison.
        for (auto* child : s.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getBounds() + s.getPosition();
        return juce::Rectangle<int>();
    };
    EXPECT_EQ (readout (gui().biasSlider), L::fractionOf (gui().biasSlider.getBounds(), L::continuousReadout));
    EXPECT_EQ (readout (gui().highGainSlider), L::fractionOf (gui().highGainSlider.getBounds(), L::gainReadout));

    // The meter's numbers are drawn in the plate's windows, clear of the filter grids' frame.
    const auto inputWindow = gui().ioMeter.windowArea (true) + gui().ioMeter.getPosition();
    // The input number window must end more than 4 pixels above the top of the high-pass grid.
    EXPECT_LT (inputWindow.getBottom(), gui().highPassSlider.getY() - 4);

    // Invisible until given bounds.
    EXPECT_TRUE (gui().infoButton.getBounds().isEmpty());
    // Both buttons exist but have empty bounds, which the tooltip walk below also treats as
    // hidden.
    EXPECT_TRUE (gui().bypassButton.getBounds().isEmpty());
}

// Each control's component name equals its parameter ID, and the editor maps it to the parameter
// index carrying that same paramID.
TEST_F (Panel, ControlsAreNamedAfterTheirParametersAndTheEditorMapsThem)
{
    const std::pair<juce::Component*, juce::String> named[] {
        { &gui().polarityButton, PluginProcessor::pPhaseBtn },     { &gui().bypassButton, PluginProcessor::pBypassBtn },
        { &gui().lowPassSlider, PluginProcessor::pLpfSlider },     { &gui().highPassSlider, PluginProcessor::pHpfSlider },
        { &gui().biasSlider, PluginProcessor::pBiasSlider },       { &gui().outputSlider, PluginProcessor::pOutputSlider },
        { &gui().lowShapeSlider, PluginProcessor::pPeakLowShelfSlider },
        { &gui().highShapeSlider, PluginProcessor::pPeakHighShelfSlider },
        { &gui().lowFreqSlider, PluginProcessor::pEqLFreqSlider }, { &gui().highFreqSlider, PluginProcessor::pEqHFreqSlider },
        { &gui().lowMidGainSlider, PluginProcessor::pEqLMGainSlider },
        { &gui().gainRangeSlider, PluginProcessor::pEqGainXSlider },
        { &gui().oversamplingButton, PluginProcessor::pOsButton }, { &gui().boostEngineButton, PluginProcessor::pBoostEngineBtn },
    };

    for (const auto& [control, id] : named)
    {
        EXPECT_EQ (control->getName(), id);
        const int index = editor->getControlParameterIndex (*control);
        ASSERT_GE (index, 0) << id;
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters()[index])->paramID, id);
    }

    // The theme and menu buttons edit no parameter, so the editor maps them to -1; step buttons
    // are named from their knob, their value and "btn".
    EXPECT_EQ (gui().themeButton.getName(), "qx_k318_theme_btn");
    EXPECT_EQ (editor->getControlParameterIndex (gui().themeButton), -1);
    EXPECT_EQ (editor->getControlParameterIndex (editor->menuButton), -1);
    EXPECT_EQ (gui().lowFreqSteps[4]->getName(), "LFreq200btn");
    EXPECT_EQ (gui().highGainSteps[0]->getName(), "HGain-5btn");
}

TEST_F (Panel, PrintedStepMarksSetTheirKnobsStep)
{
    // The printed 200 next to the low frequency knob is step 4; a press there reaches its target.
    auto* mark200 = gui().lowFreqSteps[4];
    // The hit test first proves that nothing covers the mark, so a real press would reach it; step
    // index 4 sets the parameter to 4.
    EXPECT_EQ (hitAt (centreOf (*mark200)), mark200);
    mark200->triggerClick();
    pump (50);
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pEqLFreqSlider), 4.0f);

    // The lowest printed gain mark of each band is -5; the highest +5.
    const std::pair<juce::OwnedArray<juce::ToggleButton>*, juce::String> gains[] {
        { &gui().lowGainSteps, PluginProcessor::pEqLGainSlider }, { &gui().lowMidGainSteps, PluginProcessor::pEqLMGainSlider },
        { &gui().midHighGainSteps, PluginProcessor::pEqMHGainSlider }, { &gui().highGainSteps, PluginProcessor::pEqHGainSlider } };
    // For every band, step button 0 gives -5 and button 10 gives +5.
    for (const auto& [steps, id] : gains)
    {
        (*steps)[0]->triggerClick();
        pump (30);
        EXPECT_EQ (parameterValue (*processor, id), -5.0f) << id;
        (*steps)[10]->triggerClick();
        pump (30);
        EXPECT_EQ (parameterValue (*processor, id), 5.0f) << id;
    }

    // High-frequency step 6 sets the parameter to 6.
    gui().highFreqSteps[6]->triggerClick();
    pump (30);
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pEqHFreqSlider), 6.0f);
}

// Shelf and peak labels set their lever to 0 and 1, and the gain-range labels bottom, left and top
// set it to 0, 1 and 2.
TEST_F (Panel, LeverLabelsSetTheLeverAndTheMaskOnlyLetsTheLeverWindowThrough)
{
    struct Case { juce::ToggleButton* label; juce::String id; float value; };
    const Case cases[] {
        { &gui().lowShapeShelfButton, PluginProcessor::pPeakLowShelfSlider, 0.0f },
        { &gui().lowShapePeakButton, PluginProcessor::pPeakLowShelfSlider, 1.0f },
        { &gui().highShapeShelfButton, PluginProcessor::pPeakHighShelfSlider, 0.0f },
        { &gui().highShapePeakButton, PluginProcessor::pPeakHighShelfSlider, 1.0f },
        { &gui().gainRangeBottomButton, PluginProcessor::pEqGainXSlider, 0.0f },
        { &gui().gainRangeLeftButton, PluginProcessor::pEqGainXSlider, 1.0f },
        { &gui().gainRangeTopButton, PluginProcessor::pEqGainXSlider, 2.0f },
    };
    for (const auto& c : cases)
    {
        // Each label must be the component reached at its own centre, so no mask block covers it.
        EXPECT_EQ (hitAt (centreOf (*c.label)), c.label) << c.label->getName();
        c.label->triggerClick();
        pump (30);
        EXPECT_EQ (parameterValue (*processor, c.id), c.value) << c.id;
    }

    // The lever's middle reaches the lever, its rim only a mask block.
    const auto lever = gui().lowShapeSlider.getBounds();
    // The centre of the low-shape lever reaches the slider itself, while one pixel in from its
    // left edge reaches the mask's left block.
    EXPECT_EQ (hitAt (lever.getCentre()), &gui().lowShapeSlider);
    const auto* rim = hitAt ({ lever.getX() + 1, lever.getCentre().y });
    EXPECT_EQ (rim, &gui().lowShapeMask.leftBlock);

    const auto range = gui().gainRangeSlider.getBounds();
    // The opening is in mask coordinates and is moved into panel coordinates by the slider's
    // position, so this checks the opening against the panel's hit test.
    const auto opening = gui().gainRangeMask.getOpening() + range.getPosition();
    EXPECT_EQ (hitAt (opening.getCentre()), &gui().gainRangeSlider);
    // Three pixels inside the right edge must land on the right block; the failure message names
    // whatever was hit instead.
    auto* edge = hitAt ({ range.getRight() - 3, range.getCentreY() });
    EXPECT_EQ (edge, &gui().gainRangeMask.rightBlock) << (edge != nullptr ? edge->getName() + " " + edge->getBounds().toString() : juce::String());
}

TEST_F (Panel, FilterGridPressesSetTheFilterSteps)
{
    auto& grid = gui().highPassSlider;
    // Sends a mouse-down straight to the grid's look-and-feel at a point given as fractions of the
    // slider's size, then pumps so the parameter change lands.
    const auto pressAt = [&] (LAFs::SliderLAF& laf, juce::Slider& slider, float fx, float fy)
    {
        laf.mouseDown (GuiTest::mouseEvent (slider, { fx * (float) slider.getWidth(), fy * (float) slider.getHeight() }));
        pump (30);
    };

    // On the high-pass grid, (0.8, 0.25) is step 2 and a second press on the lit step switches the
    // filter to 0 (off), while (0.3, 0.75) is step 3; on the low-pass grid, (0.2, 0.75) is step 1.
    pressAt (gui().highPassLAF, grid, 0.8f, 0.25f);   // 50
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pHpfSlider), 2.0f);
    pressAt (gui().highPassLAF, grid, 0.8f, 0.25f);   // 50 again: off
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pHpfSlider), 0.0f);
    pressAt (gui().highPassLAF, grid, 0.3f, 0.75f);   // 80
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pHpfSlider), 3.0f);

    pressAt (gui().lowPassLAF, gui().lowPassSlider, 0.2f, 0.75f);   // 3K
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pLpfSlider), 1.0f);
}

TEST_F (Panel, FilterGridLightsFollowTheFilterWhateverChangesIt)
{
    // Each way of changing the low-pass leaves it at 800 (step 0): the 800 button is lit and the
    // first press on it switches the filter off.
    const auto lpf = PluginProcessor::pLpfSlider;
    // (0.75, 0.75) is the 800 button, index 3 in getButtonLit; the low-pass is off at 4, so a
    // press on the lit 800 sets 4.
    const auto pressOn800 = [this]
    {
        auto& s = gui().lowPassSlider;
        gui().lowPassLAF.mouseDown (GuiTest::mouseEvent (s, { 0.75f * (float) s.getWidth(), 0.75f * (float) s.getHeight() }));
        pump (30);
    };

    struct Way { const char* name; std::function<void()> change; };
    const Way ways[] {
        { "mouse wheel", [&]
          {
              // Starts at step 1 and sends downward wheel notches until the value reaches 0 or
              // eight notches have gone. Each notch gets its own later event time, because the
              // slider ignores a wheel event whose time repeats the previous one.
              setParameter (*processor, lpf, 1.0f);   // 3K
              pump (30);
              auto& s = gui().lowPassSlider;
              for (int notch = 0; notch < 8 && s.getValue() > 0.0; ++notch)
              {
                  const auto at = juce::Time::getCurrentTime() + juce::RelativeTime::milliseconds (100 * (notch + 1));
                  const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {},
                                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &s, &s, at, { 10.0f, 10.0f }, at, 0, false);
                  s.mouseWheelMove (e, { 0.0f, -0.25f, false, false, false });
              }
              pump (30);
          } },
        { "host automation", [&] { setParameter (*processor, lpf, 0.0f); pump (30); } },
        { "preset load", [&]
          {
              // Saves "Warm" with the low-pass at 800 and then moves away to 4. The preset index
              // is set to 0 and the editor reopened, so the next button steps from Default to
              // Warm.
              setParameter (*processor, lpf, 0.0f);
              writePreset ("Warm", 0.0f);
              setParameter (*processor, lpf, 4.0f);
              PresetManager library;
              library.presetFolder = presetFolder;
              library.buildPresetList();
              processor->setEXTRAState (0, Globals::pPresetIndex, Globals::pEXTRATree);
              openEditor();
              pump (100);
              presetBar().nextButton.triggerClick();   // Default -> Warm
              pump (100);
          } },
        { "A/B switch", [&]
          {
              // At the end, slot A holds the 0 set just before the first switch.
              setParameter (*processor, lpf, 0.0f);
              gui().compareButton.triggerClick();   // to B, which holds the starting settings
              pump (50);
              gui().compareButton.triggerClick();   // back to A, with the low-pass at 800
              pump (50);
          } },
    };

    // Each way starts from off (4) and must end at 0 with only button 3 lit; pressing 800 must
    // then turn the filter off again with no button lit.
    for (const auto& way : ways)
    {
        setParameter (*processor, lpf, 4.0f);
        pump (30);
        way.change();
        ASSERT_EQ (parameterValue (*processor, lpf), 0.0f) << way.name;
        for (int button = 0; button < 4; ++button)
            EXPECT_EQ (gui().lowPassLAF.getButtonLit (button), button == 3 ? 1 : 0) << way.name << ", button " << button;
        pressOn800();
        EXPECT_EQ (parameterValue (*processor, lpf), 4.0f) << way.name;
        for (int button = 0; button < 4; ++button)
            EXPECT_EQ (gui().lowPassLAF.getButtonLit (button), 0) << way.name << ", button " << button;
    }
}

TEST_F (Panel, EveryControlExplainsItselfWithItsNameAndValue)
{
    auto& tips = editor->tooltipWindow;

    // Controls that edit a parameter: its name and its current text, then the control's hint.
    setParameter (*processor, PluginProcessor::pEqLFreqSlider, 4.0f);
    pump (30);
    const auto lowFreqTip = tips.getTipFor (gui().lowFreqSlider);
    // The tip starts with describeParameter's text; step 4 reads 200, and step 5 reads 300 right
    // away without pumping, so the tip is built from the live value.
    EXPECT_TRUE (lowFreqTip.startsWith (PanelTooltipWindow::describeParameter (processor->apvts, PluginProcessor::pEqLFreqSlider)));
    EXPECT_TRUE (lowFreqTip.contains ("200")) << lowFreqTip;
    setParameter (*processor, PluginProcessor::pEqLFreqSlider, 5.0f);
    EXPECT_TRUE (tips.getTipFor (gui().lowFreqSlider).contains ("300"));   // always the current value

    // A press around a lever lands on its mask, which answers for the lever.
    for (auto* block : gui().gainRangeMask.getChildren())
        EXPECT_TRUE (tips.getTipFor (*block).startsWith (processor->apvts.getParameter (PluginProcessor::pEqGainXSlider)->getName (64)));

    // Every visible control of the panel, the preset bar and the editor says something.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            const bool isControl = dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
                                || dynamic_cast<juce::ComboBox*> (child) != nullptr;
            const bool hidden = ! child->isVisible() || child->getBounds().isEmpty() || child->getAlpha() == 0.0f;
            if (isControl && ! hidden)
                EXPECT_TRUE (tips.getTipFor (*child).isNotEmpty()) << child->getName() << " at " << child->getBounds().toString();
            if (dynamic_cast<juce::Slider*> (child) == nullptr)
                visit (*child);
        }
    };
    visit (*editor);

    // Save and save-as, and the keys without a printed word, say what they do.
    EXPECT_NE (tips.getTipFor (presetBar().saveButton), tips.getTipFor (presetBar().saveAsButton));
    // These three keys must give tips longer than 12 characters.
    for (auto* key : { &gui().boostEngineButton, &gui().sizeButton, &gui().copyButton })
        EXPECT_GT (tips.getTipFor (*key).length(), 12);
}

TEST_F (Panel, MetersShowTheirFloorUntilTheProcessorIsPrepared)
{
    // A Standalone without an audio device never prepares the processor.
    auto& meter = gui().ioMeter;
    // Without prepareToPlay, timer ticks alone leave both sides at the white floor.
    for (int tick = 0; tick < 5; ++tick)
        meter.timerCallback (IOMeter::updateTimer);
    for (const bool input : { false, true })
    {
        EXPECT_EQ (meter.getShownText (input), "-60.0") << input;
        EXPECT_EQ (meter.getShownColour (input), juce::Colours::white) << input;
    }

    // Once prepared and playing, the meters read the signal.
    processor->setRateAndBufferSizeDetails (48000.0, 480);
    // Feeds 40 blocks of a continuous 0.25-amplitude sine, about -12 dBFS and well above the -60
    // floor, pumping 55 ms every fifth block so the meter's timer runs between blocks.
    processor->prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 480; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * 480 + i)));
        processor->processBlock (buffer, midi);
        if (block % 5 == 0)
            pump (55);
    }
    pump (120);
    EXPECT_NE (meter.getShownText (true), "-60.0");
}

// Slot A is captured as a whole state blob, so switching away and back must reproduce it byte for
// byte.
TEST_F (Panel, CompareSlotsRestoreBothSettingsExactly)
{
    setParameter (*processor, PluginProcessor::pEqLGainSlider, 2.0f);
    setParameter (*processor, PluginProcessor::pBiasSlider, 7.25f);
    juce::MemoryBlock settingsA;
    processor->getStateInformation (settingsA);

    // Slot B still holds the construction state, so the low gain reads 0 there.
    gui().compareButton.triggerClick();   // to B: the state the slot held since construction
    pump (50);
    ASSERT_TRUE (gui().compareButton.getToggleState());
    EXPECT_EQ (processor->activeStateSlot, 1);
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pEqLGainSlider), 0.0f);

    setParameter (*processor, PluginProcessor::pEqLGainSlider, -3.0f);
    setParameter (*processor, PluginProcessor::pOutputSlider, -4.5f);
    juce::MemoryBlock settingsB;
    processor->getStateInformation (settingsB);

    gui().compareButton.triggerClick();   // back to A
    pump (50);
    EXPECT_EQ (processor->activeStateSlot, 0);
    juce::MemoryBlock now;
    processor->getStateInformation (now);
    EXPECT_EQ (now, settingsA);
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pBiasSlider), 7.25f);
    // The slider also follows the restored value, not only the parameter.
    EXPECT_EQ (gui().lowGainSlider.getValue(), 2.0);

    gui().compareButton.triggerClick();   // and B again
    pump (50);
    now.reset();
    processor->getStateInformation (now);
    EXPECT_EQ (now, settingsB);

    // Copy while B is active puts B's settings into A.
    gui().copyButton.triggerClick();
    pump (50);
    // Copy writes the active slot's state into slot A.
    EXPECT_EQ (processor->stateSlotA, settingsB);
}

TEST_F (Panel, BypassDarkensGridsAndPolarityLampAndTurnsTheInOutLampOff)
{
    // With the high-pass set to 2 and polarity on, the grid lights and the polarity lamp start
    // lit.
    setParameter (*processor, PluginProcessor::pHpfSlider, 2.0f);
    setParameter (*processor, PluginProcessor::pPhaseBtn, 1.0f);
    pump (30);
    EXPECT_TRUE (gui().inOutButton.getToggleState());
    EXPECT_FALSE (gui().highPassLAF.areLightsOff());

    // Bypass only changes what is shown: the grids go dark, the meter is flagged bypassed and the
    // lamp's shown image shares pixels with frame 0, while the high-pass and polarity parameters
    // keep their values.
    gui().inOutButton.triggerClick();   // the lamp is the inverse of "Bypass"
    pump (50);
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pBypassBtn), 1.0f);
    EXPECT_TRUE (gui().bypassButton.getToggleState());
    EXPECT_FALSE (gui().inOutButton.getToggleState());
    EXPECT_TRUE (gui().highPassLAF.areLightsOff());
    EXPECT_TRUE (gui().lowPassLAF.areLightsOff());
    EXPECT_EQ (gui().ioMeter.bypassed, 1);
    const auto& lamp = gui().polarityLAF;
    EXPECT_EQ (GuiTest::pixelAddress (lamp.getOnImage()), GuiTest::pixelAddress (lamp.getFrames()[0]));
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pHpfSlider), 2.0f);
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pPhaseBtn), 1.0f);

    // From the host: the lights come back.
    setParameter (*processor, PluginProcessor::pBypassBtn, 0.0f);
    pump (30);
    EXPECT_TRUE (gui().inOutButton.getToggleState());
    EXPECT_FALSE (gui().highPassLAF.areLightsOff());
    EXPECT_EQ (GuiTest::pixelAddress (lamp.getOnImage()), GuiTest::pixelAddress (lamp.getFrames()[1]));
}

// A bypass stored before the editor opens must already show on the first paint.
TEST_F (Panel, AStoredBypassIsShownWhenTheEditorOpens)
{
    setParameter (*processor, PluginProcessor::pBypassBtn, 1.0f);
    openEditor();
    EXPECT_FALSE (gui().inOutButton.getToggleState());
    EXPECT_TRUE (gui().lowPassLAF.areLightsOff());
}

// At 48 kHz the key is hidden; within 550 ms of pumping after a re-prepare at 96 kHz it shows and
// is enabled, and at 44.1 kHz it hides again.
TEST_F (Panel, OversamplingKeyShowsOnlyFromHighSampleRates)
{
    processor->prepareToPlay (48000.0, 512);
    openEditor();
    EXPECT_FALSE (gui().oversamplingButton.isVisible());

    processor->prepareToPlay (96000.0, 512);
    pump (550);
    EXPECT_TRUE (gui().oversamplingButton.isVisible());
    EXPECT_TRUE (gui().oversamplingButton.isEnabled());

    processor->prepareToPlay (44100.0, 512);
    pump (550);
    EXPECT_FALSE (gui().oversamplingButton.isVisible());
}

TEST_F (Panel, BandSilencingSwitchesTheBandOffAndBackOn)
{
    using M = juce::ModifierKeys;
   #if JUCE_MAC
    // On Mac the gesture is alt, command and shift, and ctrl in place of shift does not count;
    // elsewhere it is alt and ctrl, with or without shift. Alt alone never counts, and the gesture
    // counts as released once alt is no longer held.
    EXPECT_TRUE (PluginGUI::isSilencingGesture (M (M::altModifier | M::commandModifier | M::shiftModifier)));
    EXPECT_FALSE (PluginGUI::isSilencingGesture (M (M::altModifier | M::commandModifier | M::ctrlModifier)));
   #else
    EXPECT_TRUE (PluginGUI::isSilencingGesture (M (M::altModifier | M::ctrlModifier)));
    EXPECT_TRUE (PluginGUI::isSilencingGesture (M (M::altModifier | M::ctrlModifier | M::shiftModifier)));
   #endif
    EXPECT_FALSE (PluginGUI::isSilencingGesture (M (M::altModifier)));
    EXPECT_FALSE (PluginGUI::isGestureReleased (M (M::altModifier)));
    EXPECT_TRUE (PluginGUI::isGestureReleased (M (M::shiftModifier)));

    setParameter (*processor, PluginProcessor::pEqHGainSlider, 4.0f);
    // Silencing switches the band's on parameters off, disables its gain knob and dims its
    // frequency knob to half alpha, while the stored gain of 4 is kept.
    gui().setBandSections (gui().highFreqSlider, gui().highGainSlider, false);
    EXPECT_FALSE (processor->getParam (PluginProcessor::pEqHFreqSlider));
    EXPECT_FALSE (processor->getParam (PluginProcessor::pEqHGainSlider));
    EXPECT_FALSE (gui().highGainSlider.isEnabled());
    EXPECT_NEAR (gui().highFreqSlider.getAlpha(), 0.5f, 0.01f);
    EXPECT_EQ (parameterValue (*processor, PluginProcessor::pEqHGainSlider), 4.0f);   // the value stays

    // With no keys held the band timer restores it.
    pump (250);
    EXPECT_TRUE (processor->getParam (PluginProcessor::pEqHFreqSlider));
    EXPECT_TRUE (processor->getParam (PluginProcessor::pEqHGainSlider));
    EXPECT_TRUE (gui().highGainSlider.isEnabled());
    EXPECT_EQ (gui().highGainSlider.getAlpha(), 1.0f);
}

TEST_F (Panel, MeterModeKeysFollowEachOtherAndAreStored)
{
    // A fresh state shows RMS (mode 1). Pressing the in key switches the meter to mode 0, turns
    // the out key on and stores 1 in the extra state; a reopened editor reads that stored value
    // and shows mode 0 with the in key on.
    EXPECT_EQ (gui().ioMeter.mode, 1);   // a fresh state shows RMS
    gui().meterModeInButton.triggerClick();
    pump (50);
    EXPECT_TRUE (gui().meterModeOutButton.getToggleState());
    EXPECT_EQ (gui().ioMeter.mode, 0);
    EXPECT_EQ ((int) processor->getEXTRAState (Globals::pIOMeterMode, Globals::pEXTRATree), 1);

    openEditor();
    EXPECT_TRUE (gui().meterModeInButton.getToggleState());
    EXPECT_EQ (gui().ioMeter.mode, 0);
}

/*
 * Builds and runs the plug-in's front panel. The constructor binds each control to its parameter
 * through an attachment, gives it a look-and-feel and this editor as listener, and sets the lamps,
 * A/B keys and meter mode from the processor's current state. resized places every control from
 * the layout and tells each look-and-feel its pixel size. Every click reaches buttonClicked, which
 * handles the panel keys and then offers the button to the step lookup that moves a knob to a
 * printed value. Two timers share timerCallback: one applies pending refreshes and shows or hides
 * the oversampling key, the other polls keys and pointer for band silencing.
 */
#include "PluginGUI.h"
#include "PanelLayout.h"
#include "PluginProcessor.h"
#include "Resources.h"

#include <tuple>

namespace L = PanelLayout;

PluginGUI::PluginGUI (PluginProcessor& p)
    : AudioProcessorEditor (p), processor (p), presetBar (p)
{
    // The panel starts on the new-theme plate; the theme key swaps the image later.
    backgroundImage = Resources::loadImage (Resources::Id::panelNewTheme);

    // Controls carry their parameter's identifier: the editor answers the host's question which
    // parameter a control edits from it, and the band silencing addresses the processor by it.
    polarityButton.setName (PluginProcessor::pPhaseBtn);
    // The theme key carries a Globals identifier and gets no attachment below; a click stores its
    // state through setEXTRAState instead.
    themeButton.setName (Globals::pThemeBtn);
    lowPassSlider.setName (PluginProcessor::pLpfSlider);
    highPassSlider.setName (PluginProcessor::pHpfSlider);
    bypassButton.setName (PluginProcessor::pBypassBtn);
    biasSlider.setName (PluginProcessor::pBiasSlider);
    lowShapeSlider.setName (PluginProcessor::pPeakLowShelfSlider);
    highShapeSlider.setName (PluginProcessor::pPeakHighShelfSlider);
    lowFreqSlider.setName (PluginProcessor::pEqLFreqSlider);
    lowMidFreqSlider.setName (PluginProcessor::pEqLMFreqSlider);
    midHighFreqSlider.setName (PluginProcessor::pEqMHFreqSlider);
    highFreqSlider.setName (PluginProcessor::pEqHFreqSlider);
    outputSlider.setName (PluginProcessor::pOutputSlider);
    gainRangeSlider.setName (PluginProcessor::pEqGainXSlider);
    lowGainSlider.setName (PluginProcessor::pEqLGainSlider);
    lowMidGainSlider.setName (PluginProcessor::pEqLMGainSlider);
    midHighGainSlider.setName (PluginProcessor::pEqMHGainSlider);
    highGainSlider.setName (PluginProcessor::pEqHGainSlider);
    oversamplingButton.setName (PluginProcessor::pOsButton);
    boostEngineButton.setName (PluginProcessor::pBoostEngineBtn);

    addAndMakeVisible (presetBar);

    // The attachments first, so every control already shows its parameter when the lights and
    // lamps below are derived from it.
    auto& tree = processor.apvts;
    // Each attachment loads the parameter's current value into its control when it is created.
    infoAttachment         = std::make_unique<ButtonAttachment> (tree, PluginProcessor::pInfoDump, infoButton);
    polarityAttachment     = std::make_unique<ButtonAttachment> (tree, PluginProcessor::pPhaseBtn, polarityButton);
    bypassAttachment       = std::make_unique<ButtonAttachment> (tree, PluginProcessor::pBypassBtn, bypassButton);
    oversamplingAttachment = std::make_unique<ButtonAttachment> (tree, PluginProcessor::pOsButton, oversamplingButton);
    lowPassAttachment      = std::make_unique<SliderAttachment> (tree, PluginProcessor::pLpfSlider, lowPassSlider);
    highPassAttachment     = std::make_unique<SliderAttachment> (tree, PluginProcessor::pHpfSlider, highPassSlider);
    lowShapeAttachment     = std::make_unique<SliderAttachment> (tree, PluginProcessor::pPeakLowShelfSlider, lowShapeSlider);
    highShapeAttachment    = std::make_unique<SliderAttachment> (tree, PluginProcessor::pPeakHighShelfSlider, highShapeSlider);
    lowFreqAttachment      = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqLFreqSlider, lowFreqSlider);
    lowMidFreqAttachment   = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqLMFreqSlider, lowMidFreqSlider);
    midHighFreqAttachment  = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqMHFreqSlider, midHighFreqSlider);
    highFreqAttachment     = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqHFreqSlider, highFreqSlider);
    lowGainAttachment      = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqLGainSlider, lowGainSlider);
    lowMidGainAttachment   = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqLMGainSlider, lowMidGainSlider);
    midHighGainAttachment  = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqMHGainSlider, midHighGainSlider);
    highGainAttachment     = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqHGainSlider, highGainSlider);
    gainRangeAttachment    = std::make_unique<SliderAttachment> (tree, PluginProcessor::pEqGainXSlider, gainRangeSlider);
    biasAttachment         = std::make_unique<SliderAttachment> (tree, PluginProcessor::pBiasSlider, biasSlider);
    outputAttachment       = std::make_unique<SliderAttachment> (tree, PluginProcessor::pOutputSlider, outputSlider);
    boostEngineAttachment  = std::make_unique<ButtonAttachment> (tree, PluginProcessor::pBoostEngineBtn, boostEngineButton);

    // The hidden info switch never toggles: a click only re-sends its value.
    infoButton.setClickingTogglesState (false);
    infoButton.addListener (this);
    // Added as a child but not made visible, so the refresh timer can click it without it showing
    // on the plate.
    addChildComponent (infoButton);

    setupButton (polarityButton, polarityLAF);
    setupButton (compareButton, compareLAF);
    // Shows which A/B slot is active without notifying, so no slot swap runs during construction.
    compareButton.setToggleState (processor.activeStateSlot != 0, juce::dontSendNotification);
    // The copy key's image follows the active slot: 0 for A, 1 for B.
    copyLAF.changeImageOfLAF (LAFs::ButtonLAF::copyAB, processor.activeStateSlot);
    setupButton (copyButton, copyLAF);
    setupButton (themeButton, themeLAF);

    setupSlider (lowPassSlider, lowPassLAF);
    setupSlider (highPassSlider, highPassLAF);

    setupButton (inOutButton, inOutLAF);
    setupButton (bypassButton, bypassLAF);
    // Runs the bypass branch once by hand, so the lights, the meter and the IN/OUT lamp match the
    // bypass value the attachment has just loaded.
    buttonClicked (&bypassButton);

    setupSlider (biasSlider, biasLAF);

    setupSlider (lowShapeSlider, lowShapeLAF);
    setupSlider (highShapeSlider, highShapeLAF);
    // Added after the levers, the masks lie above them and take their presses; the bell and shelf
    // targets added next lie above the masks.
    addAndMakeVisible (lowShapeMask);
    addAndMakeVisible (highShapeMask);
    // Each label target gets its own look-and-feel, chosen by matching the button's address.
    for (auto* b : { &lowShapePeakButton, &highShapePeakButton, &lowShapeShelfButton, &highShapeShelfButton })
        setupButton (*b, b == &lowShapePeakButton ? lowShapePeakLAF : b == &highShapePeakButton ? highShapePeakLAF
                                : b == &lowShapeShelfButton ? lowShapeShelfLAF : highShapeShelfLAF);

    setupSlider (lowFreqSlider, lowFreqLAF);
    setupSlider (lowMidFreqSlider, lowMidFreqLAF);
    setupSlider (midHighFreqSlider, midHighFreqLAF);
    setupSlider (highFreqSlider, highFreqLAF);
    setupSlider (outputSlider, outputLAF);

    setupSlider (gainRangeSlider, gainRangeLAF);
    addAndMakeVisible (gainRangeMask);
    setupButton (gainRangeTopButton, gainRangeTopLAF);
    setupButton (gainRangeLeftButton, gainRangeLeftLAF);
    setupButton (gainRangeBottomButton, gainRangeBottomLAF);

    setupSlider (lowGainSlider, lowGainLAF);
    setupSlider (lowMidGainSlider, lowMidGainLAF);
    setupSlider (midHighGainSlider, midHighGainLAF);
    setupSlider (highGainSlider, highGainLAF);

    setupButton (sizeButton, sizeLAF);
    setupButton (oversamplingButton, oversamplingLAF);
    setupButton (boostEngineButton, boostEngineLAF);

    // One printed target per frequency step from each band's own table, and one per gain step from
    // the shared gain table.
    setupButtonArray (lowFreqSteps, "LFreq", LBandFreqPointsArray, L::numFrequencySteps);
    setupButtonArray (lowMidFreqSteps, "LMFreq", LMBandFreqPointsArray, L::numFrequencySteps);
    setupButtonArray (midHighFreqSteps, "MHFreq", MHBandFreqPointsArray, L::numFrequencySteps);
    setupButtonArray (highFreqSteps, "HFreq", HBandFreqPointsArray, L::numFrequencySteps);
    setupButtonArray (lowGainSteps, "LGain", GainPointsArray, L::numGainSteps);
    setupButtonArray (lowMidGainSteps, "LMGain", GainPointsArray, L::numGainSteps);
    setupButtonArray (midHighGainSteps, "MHGain", GainPointsArray, L::numGainSteps);
    setupButtonArray (highGainSteps, "HGain", GainPointsArray, L::numGainSteps);

    // Until the processor has been prepared nothing has been measured (a Standalone without an
    // audio device never prepares): the meters then show their floor.
    ioMeter.inputLevelSource  = [&p] { return p.hasBeenPrepared() ? p.getInputLevelReading() : -100.0f; };
    ioMeter.inputPeakSource   = [&p] { return p.hasBeenPrepared() ? p.getInputPeakReading() : -100.0f; };
    ioMeter.outputLevelSource = [&p] { return p.hasBeenPrepared() ? p.getOutputLevelReading() : -100.0f; };
    ioMeter.outputPeakSource  = [&p] { return p.hasBeenPrepared() ? p.getOutputPeakReading() : -100.0f; };
    // The meter polls its four sources on its own 50 ms timer.
    ioMeter.startTimer (IOMeter::updateTimer, 50);
    addAndMakeVisible (ioMeter);

    setupButton (meterModeInButton, meterModeInLAF);
    setupButton (meterModeOutButton, meterModeOutLAF);
    // A non-zero stored meter mode lights both mode keys and selects IOMeter mode 0. Zero leaves
    // them dark and selects mode 1, the same mapping buttonClicked uses later.
    const int meterMode = (int) processor.getEXTRAState (Globals::pIOMeterMode, Globals::pEXTRATree);
    meterModeInButton.setToggleState (meterMode != 0, juce::dontSendNotification);
    meterModeOutButton.setToggleState (meterMode != 0, juce::dontSendNotification);
    ioMeter.mode = meterMode == 0 ? 1 : 0;

    setTooltips();

    // Refresh runs every 500 ms and silencing every 100 ms. One refresh tick runs at once, so a
    // pending host update and the oversampling key's visibility are settled before the first timer
    // fires.
    startTimer (refreshTimer, 500);
    startTimer (bandSilencingTimer, 100);
    timerCallback (refreshTimer);
}

// Hints shown under each control's name and value (controls that edit a parameter), or alone (the
// keys, lamps and printed targets that do not).
void PluginGUI::setTooltips()
{
    // Returns the parameter's host-visible name, cut to 64 characters; an id with no parameter is
    // shown as it is.
    const auto nameOf = [this] (const juce::String& id)
    {
        auto* parameter = processor.apvts.getParameter (id);
        return parameter != nullptr ? parameter->getName (64) : id;
    };

   #if JUCE_MAC
    // The key names here match what isSilencingGesture tests on each platform.
    const juce::String silence ("hold Command+Option over a band's knobs to hear it flat");
   #else
    const juce::String silence ("hold Ctrl+Alt over a band's knobs to hear it flat");
   #endif
    const juce::String fine ("Drag to set; Ctrl-drag or right-drag for fine steps");
    biasSlider.setTooltip (fine + "; click the value to type one");
    outputSlider.setTooltip (fine + "; click the value to type one");
    for (auto* knob : { &lowFreqSlider, &lowMidFreqSlider, &midHighFreqSlider, &highFreqSlider })
        knob->setTooltip ("Drag, or click a printed frequency; " + silence);
    for (auto* knob : { &lowGainSlider, &lowMidGainSlider, &midHighGainSlider, &highGainSlider })
        knob->setTooltip ("Drag, or click a printed gain; " + silence);
    lowPassSlider.setTooltip ("Click a button to set the low-pass; click the lit one to switch it off");
    highPassSlider.setTooltip ("Click a button to set the high-pass; click the lit one to switch it off");
    for (auto* lever : { &lowShapeSlider, &highShapeSlider })
        lever->setTooltip ("Flip the lever, or click the printed bell or shelf");
    gainRangeSlider.setTooltip ("Scales every band's gain: flip the lever, or click x 1, x .5 or x .25");

    // The masks over the levers take the presses around them: they answer for their lever.
    lowShapeMask.setName (lowShapeSlider.getName());
    highShapeMask.setName (highShapeSlider.getName());
    gainRangeMask.setName (gainRangeSlider.getName());

    const auto low = nameOf (PluginProcessor::pPeakLowShelfSlider), high = nameOf (PluginProcessor::pPeakHighShelfSlider);
    const auto range = nameOf (PluginProcessor::pEqGainXSlider);
    lowShapePeakButton.setTooltip (low + ": set bell");
    lowShapeShelfButton.setTooltip (low + ": set shelf");
    highShapePeakButton.setTooltip (high + ": set bell");
    highShapeShelfButton.setTooltip (high + ": set shelf");
    gainRangeTopButton.setTooltip (range + ": set x 1");
    gainRangeLeftButton.setTooltip (range + ": set x .5");
    gainRangeBottomButton.setTooltip (range + ": set x .25");

    // Each frequency hint quotes its value from the same table setupButtonArray named the button
    // from, so hint i and button i agree.
    const std::tuple<juce::OwnedArray<juce::ToggleButton>*, juce::String, const float*> frequencySteps[] {
        { &lowFreqSteps, PluginProcessor::pEqLFreqSlider, LBandFreqPointsArray },
        { &lowMidFreqSteps, PluginProcessor::pEqLMFreqSlider, LMBandFreqPointsArray },
        { &midHighFreqSteps, PluginProcessor::pEqMHFreqSlider, MHBandFreqPointsArray },
        { &highFreqSteps, PluginProcessor::pEqHFreqSlider, HBandFreqPointsArray } };
    for (const auto& [steps, id, table] : frequencySteps)
        for (int i = 0; i < steps->size(); ++i)
            (*steps)[i]->setTooltip (nameOf (id) + ": set " + juce::String (table[i]) + " Hz");

    const std::pair<juce::OwnedArray<juce::ToggleButton>*, juce::String> gainSteps[] {
        { &lowGainSteps, PluginProcessor::pEqLGainSlider }, { &lowMidGainSteps, PluginProcessor::pEqLMGainSlider },
        { &midHighGainSteps, PluginProcessor::pEqMHGainSlider }, { &highGainSteps, PluginProcessor::pEqHGainSlider } };
    // Printed gain labels by step index; the hint for step i reads gainMarks[i].
    const juce::StringArray gainMarks { "-12", "-9", "-6", "-4", "-2", "0", "+2", "+4", "+6", "+9", "+12" };
    for (const auto& [steps, id] : gainSteps)
        for (int i = 0; i < steps->size(); ++i)
            (*steps)[i]->setTooltip (nameOf (id) + ": set the " + gainMarks[i] + " mark (dB at x 1)");

    polarityButton.setTooltip ("Inverts the output's polarity");
    inOutButton.setTooltip ("IN/OUT: lit while the unit processes; click to bypass it");
    compareButton.setTooltip ("A/B: switches between two settings; the other one is kept");
    copyButton.setTooltip ("Copies the current settings into the other slot (A to B, or B to A)");
    themeButton.setTooltip ("Panel look: the new or the old plate");
    sizeButton.setTooltip ("S (size): stores this window size; the plug-in opens at it");
    oversamplingButton.setTooltip ("Runs the bands at twice the rate (at 88.2 kHz and above; below that they always do)");
    boostEngineButton.setTooltip ("The bands' gain drift: in steps (STEP) or smoothly (SMOOTH)");
    meterModeInButton.setTooltip ("Meters: click to switch between RMS and peak levels");
    meterModeOutButton.setTooltip ("Meters: click to switch between RMS and peak levels");

    presetBar.presetCombo.setTooltip ("Presets: choose one to load it");
    presetBar.saveButton.setTooltip ("Save: overwrites the current preset with these settings");
    presetBar.saveAsButton.setTooltip ("Save as: stores these settings as a new preset");
    presetBar.previousButton.setTooltip ("Loads the previous preset");
    presetBar.nextButton.setTooltip ("Loads the next preset");
}

PluginGUI::~PluginGUI()
{
    // Both timers stop here, before the controls and attachments their callbacks touch are
    // destroyed.
    stopTimer (refreshTimer);
    stopTimer (bandSilencingTimer);
}

void PluginGUI::setupButton (juce::ToggleButton& button, juce::LookAndFeel& laf)
{
    button.setClickingTogglesState (true);
    // The look-and-feel is held by pointer. Each one is a member declared before its control, so
    // it outlives the control.
    button.setLookAndFeel (&laf);
    addAndMakeVisible (button);
    button.addListener (this);
}

void PluginGUI::setupSlider (juce::Slider& slider, LAFs::SliderLAF& laf)
{
    // Drags in either direction turn the control.
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&laf);
    slider.addListener (this);
    addAndMakeVisible (slider);
}

void PluginGUI::setupButtonArray (juce::OwnedArray<juce::ToggleButton>& buttonArray, juce::String namePrefix,
                                  const float* stepValues, int numSteps)
{
    for (int i = 0; i < numSteps; ++i)
    {
        // Named from the prefix, the step's value as printed by juce::String and the suffix btn,
        // so names differ within a band only as far as its table's values do.
        auto* button = new juce::ToggleButton (namePrefix + juce::String (stepValues[i]) + "btn");
        button->setAlpha (0.5f);
        button->addListener (this);
        button->setLookAndFeel (&stepButtonLAF);
        addAndMakeVisible (button);
        // The array owns the button and deletes it when the editor goes.
        buttonArray.add (button);
    }
}

//==============================================================================
void PluginGUI::mouseDown (const juce::MouseEvent&) {}
void PluginGUI::mouseUp (const juce::MouseEvent&) {}
void PluginGUI::paint (juce::Graphics&) {}
void PluginGUI::paintOverChildren (juce::Graphics&) {}
void PluginGUI::sliderValueChanged (juce::Slider*) {}

void PluginGUI::placeButton (juce::ToggleButton& button, LAFs::ButtonLAF& laf, juce::Rectangle<int> bounds)
{
    button.setBounds (bounds);
    // The look-and-feel draws at the size it is told here, so every placement goes through these
    // helpers to keep drawing and bounds in step.
    laf.setControlSize ((float) bounds.getWidth(), (float) bounds.getHeight());
}

void PluginGUI::placeSlider (juce::Slider& slider, LAFs::SliderLAF& laf, juce::Rectangle<int> bounds)
{
    slider.setBounds (bounds);
    laf.setControlSize ((float) bounds.getWidth(), (float) bounds.getHeight());
}

void PluginGUI::resized()
{
    const int W = getWidth(), H = getHeight();
    // Converts a layout rectangle to pixels using the current width and height, so every resize
    // rescales the whole plate.
    const auto px = [W, H] (L::Rect r) { return L::toPixels (r, W, H); };

    presetBar.setBounds (px (L::presetBar));
    placeSlider (biasSlider, biasLAF, px (L::biasSlider));
    placeSlider (outputSlider, outputLAF, px (L::outputSlider));
    placeButton (inOutButton, inOutLAF, px (L::inOutButton));
    placeButton (polarityButton, polarityLAF, px (L::polarityButton));
    placeSlider (lowPassSlider, lowPassLAF, px (L::lowPassSlider));
    placeSlider (highPassSlider, highPassLAF, px (L::highPassSlider));

    placeSlider (lowFreqSlider, lowFreqLAF, px (L::lowFreqSlider));
    placeSlider (lowMidFreqSlider, lowMidFreqLAF, px (L::lowMidFreqSlider));
    placeSlider (midHighFreqSlider, midHighFreqLAF, px (L::midHighFreqSlider));
    placeSlider (highFreqSlider, highFreqLAF, px (L::highFreqSlider));
    // The knob argument only picks the band; the target positions come from the layout tables, not
    // from the knob's bounds.
    setFreqButtonsPos (lowFreqSlider, lowFreqSteps);
    setFreqButtonsPos (lowMidFreqSlider, lowMidFreqSteps);
    setFreqButtonsPos (midHighFreqSlider, midHighFreqSteps);
    setFreqButtonsPos (highFreqSlider, highFreqSteps);

    placeSlider (lowGainSlider, lowGainLAF, px (L::lowGainSlider));
    placeSlider (lowMidGainSlider, lowMidGainLAF, px (L::lowMidGainSlider));
    placeSlider (midHighGainSlider, midHighGainLAF, px (L::midHighGainSlider));
    placeSlider (highGainSlider, highGainLAF, px (L::highGainSlider));
    setGainButtonsPos (lowGainSlider, lowGainSteps);
    setGainButtonsPos (lowMidGainSlider, lowMidGainSteps);
    setGainButtonsPos (midHighGainSlider, midHighGainSteps);
    setGainButtonsPos (highGainSlider, highGainSteps);

    placeButton (highShapePeakButton, highShapePeakLAF, px (L::highShapePeakButton));
    placeButton (highShapeShelfButton, highShapeShelfLAF, px (L::highShapeShelfButton));
    placeSlider (highShapeSlider, highShapeLAF, px (L::highShapeSlider));
    // The mask copies the bounds of the lever just placed, so the lever must be placed first;
    // placeBlocks then lays out the mask for that kind of lever.
    highShapeMask.setBounds (highShapeSlider.getBounds());
    highShapeMask.placeBlocks (ComponentMask::Lever::bandShape);

    placeButton (gainRangeTopButton, gainRangeTopLAF, px (L::gainRangeTopButton));
    placeButton (gainRangeLeftButton, gainRangeLeftLAF, px (L::gainRangeLeftButton));
    placeButton (gainRangeBottomButton, gainRangeBottomLAF, px (L::gainRangeBottomButton));
    placeSlider (gainRangeSlider, gainRangeLAF, px (L::gainRangeSlider));
    gainRangeMask.setBounds (gainRangeSlider.getBounds());
    gainRangeMask.placeBlocks (ComponentMask::Lever::gainRange);

    placeButton (lowShapePeakButton, lowShapePeakLAF, px (L::lowShapePeakButton));
    placeButton (lowShapeShelfButton, lowShapeShelfLAF, px (L::lowShapeShelfButton));
    placeSlider (lowShapeSlider, lowShapeLAF, px (L::lowShapeSlider));
    lowShapeMask.setBounds (lowShapeSlider.getBounds());
    lowShapeMask.placeBlocks (ComponentMask::Lever::bandShape);

    placeButton (compareButton, compareLAF, px (L::compareButton));
    placeButton (copyButton, copyLAF, px (L::copyButton));
    placeButton (boostEngineButton, boostEngineLAF, px (L::boostEngineButton));
    placeButton (oversamplingButton, oversamplingLAF, px (L::oversamplingButton));
    placeButton (themeButton, themeLAF, px (L::themeButton));
    placeButton (sizeButton, sizeLAF, px (L::sizeButton));

    ioMeter.setBounds (px (L::ioMeter));
    placeButton (meterModeOutButton, meterModeOutLAF, px (L::meterModeOutButton));
    placeButton (meterModeInButton, meterModeInLAF, px (L::meterModeInButton));
}

// The step buttons are placed from the design: each is centred on its printed label.
void PluginGUI::setFreqButtonsPos (juce::Component& knob, juce::OwnedArray<juce::ToggleButton>& buttonArray)
{
    // Finds the band by the knob's address, and a knob that is not among the four places nothing.
    // Example: midHighFreqSlider is index 2, so its targets use L::frequencyKnobs[2].
    const juce::Component* knobs[4] { &lowFreqSlider, &lowMidFreqSlider, &midHighFreqSlider, &highFreqSlider };
    for (size_t band = 0; band < 4; ++band)
        if (knobs[band] == &knob)
            for (int i = 0; i < buttonArray.size(); ++i)
                buttonArray[i]->setBounds (L::stepButtonPixels (L::frequencyKnobs[band], L::StepKind::frequency, i, getWidth(), getHeight()));
}

void PluginGUI::setGainButtonsPos (juce::Component& knob, juce::OwnedArray<juce::ToggleButton>& buttonArray)
{
    // Same band lookup as for frequency, over the gain knobs and L::gainKnobs.
    const juce::Component* knobs[4] { &lowGainSlider, &lowMidGainSlider, &midHighGainSlider, &highGainSlider };
    for (size_t band = 0; band < 4; ++band)
        if (knobs[band] == &knob)
            for (int i = 0; i < buttonArray.size(); ++i)
                buttonArray[i]->setBounds (L::stepButtonPixels (L::gainKnobs[band], L::StepKind::gain, i, getWidth(), getHeight()));
}

//==============================================================================
void PluginGUI::saveCurrentPluginWindowSize()
{
    // The size goes into the processor's extra state, not a parameter; the pending flag makes the
    // next refresh tick tell the host that state changed.
    processor.setEXTRAState (getWidth(), Globals::pWindowWidth, Globals::pEXTRATree);
    processor.setEXTRAState (getHeight(), Globals::pWindowHeight, Globals::pEXTRATree);
    processor.guiRefreshPending = true;
}

void PluginGUI::compareSlots (bool slotB)
{
    copyLAF.changeImageOfLAF (LAFs::ButtonLAF::copyAB, slotB ? 1 : 0);
    // Going to B saves the current state into A and then loads B; going to A saves into B and then
    // loads A. Saving comes first, or the settings being left would be lost.
    auto& store = slotB ? processor.stateSlotA : processor.stateSlotB;
    const auto& restore = slotB ? processor.stateSlotB : processor.stateSlotA;
    processor.activeStateSlot = slotB ? 1 : 0;
    // The slot is emptied before the current state is written into it.
    store.reset();
    processor.getStateInformation (store);
    processor.setStateInformation (restore.getData(), (int) restore.getSize());
    copyButton.repaint();
}

void PluginGUI::buttonClicked (juce::Button* button)
{
    // Label targets set their lever with an asynchronous notification. Bell sets a shape lever to
    // 1 and shelf to 0. The gain range's top target sets 2, the left 1 and the bottom 0, which the
    // tooltips call x 1, x .5 and x .25.
    const auto setAsync = [] (juce::Slider& slider, double value) { slider.setValue (value, juce::sendNotificationAsync); };

    if (button == &compareButton)
    {
        // The compare key's new toggle state names the slot to switch to: lit means B.
        compareSlots (compareButton.getToggleState());
    }
    else if (button == &copyButton)
    {
        // Copies into the slot not in use: with B active (key lit) the current settings go to A,
        // otherwise to B.
        auto& target = compareButton.getToggleState() ? processor.stateSlotA : processor.stateSlotB;
        target.reset();
        processor.getStateInformation (target);
    }
    else if (button == &themeButton)
    {
        const bool newTheme = themeButton.getToggleState();
        backgroundImage = Resources::loadImage (newTheme ? Resources::Id::panelNewTheme : Resources::Id::panelOldTheme);
        processor.setEXTRAState (newTheme ? Globals::pNewThemeValue : Globals::pOldThemeValue, Globals::pThemeBtn,
                                 Globals::pEXTRATree);
        // Re-running the layout sends every control's size to its look-and-feel again; the pending
        // flag passes the state change on to the host at the next refresh tick.
        resized();
        processor.guiRefreshPending = true;
        repaint();
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
    else if (button == &lowShapePeakButton)    setAsync (lowShapeSlider, 1.0);
    else if (button == &lowShapeShelfButton)   setAsync (lowShapeSlider, 0.0);
    else if (button == &highShapePeakButton)   setAsync (highShapeSlider, 1.0);
    else if (button == &highShapeShelfButton)  setAsync (highShapeSlider, 0.0);
    else if (button == &gainRangeTopButton)    setAsync (gainRangeSlider, 2.0);
    else if (button == &gainRangeLeftButton)   setAsync (gainRangeSlider, 1.0);
    else if (button == &gainRangeBottomButton) setAsync (gainRangeSlider, 0.0);
    else if (button == &sizeButton)
    {
        // Both pending flags are raised on the processor for it to act on later.
        saveCurrentPluginWindowSize();
        processor.guiRefreshPending = true;
        processor.redDotPending = true;
    }
    else if (button == &inOutButton)
    {
        // IN/OUT is the inverse of bypass. Setting the bypass key with notification runs its
        // branch below, which sets IN/OUT to the value it already has; a toggle state that does
        // not change sends nothing, so the two keys stop there.
        bypassButton.setToggleState (! inOutButton.getToggleState(), juce::sendNotification);
    }
    else if (button == &bypassButton)
    {
        const bool bypassed = bypassButton.getToggleState();
        // The meter, both filter grids and the polarity lamp follow the bypass state.
        ioMeter.bypassed = bypassed ? 1 : 0;
        highPassLAF.setLightsOff (bypassed);
        lowPassLAF.setLightsOff (bypassed);
        polarityLAF.setLightsOff (bypassed ? 1 : 0);
        inOutButton.setToggleState (! bypassed, juce::sendNotification);
    }
    else if (button == &meterModeInButton || button == &meterModeOutButton)
    {
        const bool state = button->getToggleState();
        // The two meter mode keys mirror each other; the other one is set without notification, so
        // this branch runs only once per click.
        auto& other = button == &meterModeInButton ? meterModeOutButton : meterModeInButton;
        if (other.getToggleState() != state)
            other.setToggleState (state, juce::dontSendNotification);
        // Lit keys select meter mode 0 and dark keys mode 1, the same mapping the constructor
        // uses.
        ioMeter.mode = state ? 0 : 1;
        processor.setEXTRAState (state, Globals::pIOMeterMode, Globals::pEXTRATree);
        processor.guiRefreshPending = true;
    }

    // Every click, panel key or not, is also offered to the step lookup; a button in no step array
    // leaves it with false and changes nothing.
    handleStepButton (button);
}

bool PluginGUI::handleStepButton (juce::Button* button)
{
    // Pairs each band's step array with the knob it moves.
    const std::pair<juce::OwnedArray<juce::ToggleButton>*, juce::Slider*> frequencyArrays[] {
        { &lowFreqSteps, &lowFreqSlider }, { &lowMidFreqSteps, &lowMidFreqSlider },
        { &midHighFreqSteps, &midHighFreqSlider }, { &highFreqSteps, &highFreqSlider } };
    const std::pair<juce::OwnedArray<juce::ToggleButton>*, juce::Slider*> gainArrays[] {
        { &lowGainSteps, &lowGainSlider }, { &lowMidGainSteps, &lowMidGainSlider },
        { &midHighGainSteps, &midHighGainSlider }, { &highGainSteps, &highGainSlider } };

    for (const auto& [steps, slider] : frequencyArrays)
        if (const int i = steps->indexOf (static_cast<juce::ToggleButton*> (button)); i >= 0)
        {
            // A frequency knob's value is the step index itself: the third target sets 2.
            slider->setValue ((double) i, juce::sendNotificationAsync);
            return true;
        }

    for (const auto& [steps, slider] : gainArrays)
        if (const int i = steps->indexOf (static_cast<juce::ToggleButton*> (button)); i >= 0)
        {
            // A gain knob is set to the step's value from GainPointsArray, not to its index.
            slider->setValue ((double) GainPointsArray[i], juce::sendNotificationAsync);
            return true;
        }

    return false;
}

//==============================================================================
bool PluginGUI::isSilencingGesture (juce::ModifierKeys m)
{
   #if JUCE_MAC
    // Ctrl must be up on macOS, so Control with Command and Option does not count.
    return m.isAltDown() && m.isCommandDown() && ! m.isCtrlDown();
   #else
    // Ctrl stands in for Command here (the framework maps Command onto Ctrl).
    return m.isAltDown() && m.isCtrlDown();
   #endif
}

bool PluginGUI::isGestureReleased (juce::ModifierKeys m)
{
    // Released only when both keys are up. With one of them still held, neither this test nor the
    // silencing test passes, and the bands stay as they are.
    return ! m.isAltDown() && ! m.isCommandDown();
}

// Switches both band sections of a band off (silenced, knobs greyed) or on again; nothing happens
// when silencing a band that is already fully off or restoring one that is already fully on.
void PluginGUI::setBandSections (juce::Component& freqKnob, juce::Component& gainKnob, bool on)
{
    // Knob names are the parameter ids set in the constructor. The processor's getParam and
    // setParam are addressed by them, and the values are read here as on or off.
    const auto f = freqKnob.getName(), g = gainKnob.getName();
    const bool fOn = processor.getParam (f), gOn = processor.getParam (g);
    // Example: silencing with the frequency section on and the gain section already off still goes
    // on and switches both off; it returns early only when both already match.
    if (on ? (fOn && gOn) : (! fOn && ! gOn))
        return;

    processor.setParam (f, on ? 1 : 0);
    processor.setParam (g, on ? 1 : 0);
    for (auto* knob : { &freqKnob, &gainKnob })
    {
        // Greyed to half opacity and disabled, so a silenced knob cannot be dragged.
        knob->setAlpha (on ? 1.0f : 0.5f);
        knob->setEnabled (on);
        knob->repaint();
    }
}

void PluginGUI::disableParam (juce::Component& freqKnob, juce::Component& gainKnob)
{
    // Keys are read at this instant, because the timer has no event to carry them.
    if (! isSilencingGesture (juce::ModifierKeys::getCurrentModifiersRealtime()))
        return;
    // isMouseOverOrDragging(true) also counts the knob's children, so the pointer anywhere on
    // either knob of the band is enough.
    if (freqKnob.isMouseOverOrDragging (true) || gainKnob.isMouseOverOrDragging (true))
        setBandSections (freqKnob, gainKnob, false);
}

void PluginGUI::enableParam (juce::Component& freqKnob, juce::Component& gainKnob)
{
    // Restores every band on release, including bands never silenced; setBandSections returns
    // early for those that are already on.
    if (isGestureReleased (juce::ModifierKeys::getCurrentModifiersRealtime()))
        setBandSections (freqKnob, gainKnob, true);
}

void PluginGUI::timerCallback (int timerID)
{
    if (timerID == refreshTimer)
    {
        // The flag is cleared before the work, so a flag raised during it is kept for the next
        // tick.
        if (processor.guiRefreshPending)
        {
            processor.guiRefreshPending = false;
            infoButton.triggerClick();
            // The attachment sends nothing for an unchanged value, so tell the host directly that
            // the state changed outside the parameters.
            processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
        }

        // Below 88.2 kHz the bands always run oversampled: the key is hidden there.
        const bool highRate = processor.getPreparedSampleRate() >= 88200.0;
        // Visibility and enabled state change only when the rate crosses the threshold, so the
        // panel is not repainted on every tick.
        if (! highRate && oversamplingButton.isVisible())
        {
            oversamplingButton.setVisible (false);
            oversamplingButton.setEnabled (false);
            repaint();
        }
        else if (highRate && ! oversamplingButton.isVisible())
        {
            oversamplingButton.setVisible (true);
            oversamplingButton.setEnabled (true);
            repaint();
        }
    }
    else if (timerID == bandSilencingTimer)
    {
        const std::pair<juce::Slider*, juce::Slider*> bands[] {
            { &lowFreqSlider, &lowGainSlider }, { &lowMidFreqSlider, &lowMidGainSlider },
            { &midHighFreqSlider, &midHighGainSlider }, { &highFreqSlider, &highGainSlider } };
        // All bands are tried for silencing first, then for restoring. The two key tests exclude
        // each other, so at most one pass changes anything in a tick.
        for (const auto& [f, g] : bands)
            disableParam (*f, *g);
        for (const auto& [f, g] : bands)
            enableParam (*f, *g);
    }
}

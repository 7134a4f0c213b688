/*
 * Declares the panel editor: the controls with a look-and-feel for each, the owned step-target
 * arrays and the parameter attachments, together with the listener and timer hooks the panel
 * answers. Member order matters: each look-and-feel comes before the control it draws, and the
 * attachments come after all controls, so destruction runs attachments, then controls, then looks.
 * The constructor wires everything, resized places it, and buttonClicked and timerCallback react
 * to clicks and to the two timers.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ButtonLAF.h"
#include "ComponentMask.h"
#include "IOMeter.h"
#include "PresetManagerGui.h"
#include "SliderLAF.h"

// Held only by reference here, so the full type is not needed.
class PluginProcessor;

// The front plate: every control that edits a parameter, laid out over the printed background, the
// preset bar and the meters, plus the plate's conveniences (scale-mark and lever-label targets,
// A/B compare with copy, theme and size keys, meter mode keys, bypass lights, band silencing).
class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Button::Listener,
                  public juce::Slider::Listener,
                  public juce::MultiTimer
{
public:
    explicit PluginGUI (PluginProcessor&);
    ~PluginGUI() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerID) override;

    // MultiTimer ids: refresh runs every 500 ms and band silencing every 100 ms; timerCallback
    // tells them apart by these values.
    enum TimerIds { refreshTimer = 0, bandSilencingTimer = 7 };

    // Writes the window size into the processor's extra state and raises its refresh flag.
    void saveCurrentPluginWindowSize();

    // Creates numSteps targets, reading the first numSteps entries of stepValues for their names.
    void setupButtonArray (juce::OwnedArray<juce::ToggleButton>& buttonArray, juce::String namePrefix,
                           const float* stepValues, int numSteps);
    // knob only picks which band's layout the targets follow; it must be one of the four frequency
    // knobs, or nothing is placed.
    void setFreqButtonsPos (juce::Component& knob, juce::OwnedArray<juce::ToggleButton>& buttonArray);
    // Same rule as above, with the four gain knobs.
    void setGainButtonsPos (juce::Component& knob, juce::OwnedArray<juce::ToggleButton>& buttonArray);

    // Band silencing: while the gesture's keys are held and the pointer is on a band's knob, the
    // band's section switches are off; releasing the keys switches them on again.
    void disableParam (juce::Component& freqKnob, juce::Component& gainKnob);
    void enableParam (juce::Component& freqKnob, juce::Component& gainKnob);
    // The two halves without reading the keyboard and the pointer.
    void setBandSections (juce::Component& freqKnob, juce::Component& gainKnob, bool on);
    // Command and Option held (on Linux and Windows: Ctrl and Alt), Ctrl not held on macOS; Shift ignored.
    static bool isSilencingGesture (juce::ModifierKeys);
    // True only with both keys up: Option and Command on macOS, Alt and Ctrl elsewhere.
    static bool isGestureReleased (juce::ModifierKeys);

    //==============================================================================
    juce::Image backgroundImage;
    PluginProcessor& processor;
    PresetManagerGui presetBar;

    // Shared by every step target in all eight arrays.
    LAFs::ButtonLAF stepButtonLAF { LAFs::ButtonLAF::none, false, false };
    // Hidden and never toggled by a click; bound to pInfoDump and clicked by the refresh timer.
    juce::ToggleButton infoButton;

    // Each look-and-feel is declared before its control, so it is destroyed after it and the
    // control never points at a destroyed look-and-feel.
    LAFs::ButtonLAF polarityLAF { LAFs::ButtonLAF::lampGreen, false, false };
    juce::ToggleButton polarityButton;
    LAFs::ButtonLAF compareLAF { LAFs::ButtonLAF::compareAB, false, false };
    juce::ToggleButton compareButton;
    // Its image switches with the active A/B slot.
    LAFs::ButtonLAF copyLAF { LAFs::ButtonLAF::copyAB, false, true };
    juce::ToggleButton copyButton;
    LAFs::ButtonLAF themeLAF { LAFs::ButtonLAF::theme, false, false };
    juce::ToggleButton themeButton;

    // The low-pass and high-pass filters are sliders drawn as button grids.
    LAFs::SliderLAF lowPassLAF { LAFs::SliderLAF::lowPassButtons, LAFs::SliderLAF::buttonGrid };
    juce::Slider lowPassSlider;
    LAFs::SliderLAF highPassLAF { LAFs::SliderLAF::highPassButtons, LAFs::SliderLAF::buttonGrid };
    juce::Slider highPassSlider;

    LAFs::ButtonLAF inOutLAF { LAFs::ButtonLAF::lampYellow, false, false };
    juce::ToggleButton inOutButton;
    LAFs::ButtonLAF bypassLAF { LAFs::ButtonLAF::bypass, false, false };
    juce::ToggleButton bypassButton;

    LAFs::SliderLAF biasLAF { LAFs::SliderLAF::biasKnob, LAFs::SliderLAF::standard };
    juce::Slider biasSlider;

    LAFs::SliderLAF lowShapeLAF { LAFs::SliderLAF::lowShapeSwitch, LAFs::SliderLAF::standard };
    juce::Slider lowShapeSlider;
    LAFs::SliderLAF highShapeLAF { LAFs::SliderLAF::highShapeSwitch, LAFs::SliderLAF::standard };
    juce::Slider highShapeSlider;
    // They lie over the levers and carry their names, so presses and hints around a lever answer
    // for it.
    ComponentMask lowShapeMask, highShapeMask;
    LAFs::ButtonLAF lowShapePeakLAF { LAFs::ButtonLAF::none, false, false };
    juce::ToggleButton lowShapePeakButton;
    LAFs::ButtonLAF highShapePeakLAF { LAFs::ButtonLAF::none, false, false };
    juce::ToggleButton highShapePeakButton;
    LAFs::ButtonLAF lowShapeShelfLAF { LAFs::ButtonLAF::none, false, false };
    juce::ToggleButton lowShapeShelfButton;
    LAFs::ButtonLAF highShapeShelfLAF { LAFs::ButtonLAF::none, false, false };
    juce::ToggleButton highShapeShelfButton;

    LAFs::SliderLAF lowFreqLAF { LAFs::SliderLAF::frequencyKnob, LAFs::SliderLAF::standard };
    juce::Slider lowFreqSlider;
    LAFs::SliderLAF lowMidFreqLAF { LAFs::SliderLAF::frequencyKnob, LAFs::SliderLAF::standard };
    juce::Slider lowMidFreqSlider;
    LAFs::SliderLAF midHighFreqLAF { LAFs::SliderLAF::frequencyKnob, LAFs::SliderLAF::standard };
    juce::Slider midHighFreqSlider;
    LAFs::SliderLAF highFreqLAF { LAFs::SliderLAF::frequencyKnob, LAFs::SliderLAF::standard };
    juce::Slider highFreqSlider;

    LAFs::SliderLAF outputLAF { LAFs::SliderLAF::outputKnob, LAFs::SliderLAF::standard };
    juce::Slider outputSlider;

    LAFs::SliderLAF gainRangeLAF { LAFs::SliderLAF::gainRangeSwitch, LAFs::SliderLAF::standard };
    juce::Slider gainRangeSlider;
    ComponentMask gainRangeMask;
    LAFs::ButtonLAF gainRangeTopLAF { LAFs::ButtonLAF::none, false, false };
    juce::ToggleButton gainRangeTopButton;
    LAFs::ButtonLAF gainRangeLeftLAF { LAFs::ButtonLAF::none, false, false };
    juce::ToggleButton gainRangeLeftButton;
    LAFs::ButtonLAF gainRangeBottomLAF { LAFs::ButtonLAF::none, false, false };
    juce::ToggleButton gainRangeBottomButton;

    LAFs::SliderLAF lowGainLAF { LAFs::SliderLAF::gainKnob, LAFs::SliderLAF::standard };
    juce::Slider lowGainSlider;
    LAFs::SliderLAF lowMidGainLAF { LAFs::SliderLAF::gainKnob, LAFs::SliderLAF::standard };
    juce::Slider lowMidGainSlider;
    LAFs::SliderLAF midHighGainLAF { LAFs::SliderLAF::gainKnob, LAFs::SliderLAF::standard };
    juce::Slider midHighGainSlider;
    LAFs::SliderLAF highGainLAF { LAFs::SliderLAF::gainKnob, LAFs::SliderLAF::standard };
    juce::Slider highGainSlider;

    LAFs::ButtonLAF sizeLAF { LAFs::ButtonLAF::sizeTag, false, true };
    juce::ToggleButton sizeButton;
    LAFs::ButtonLAF oversamplingLAF { LAFs::ButtonLAF::oversampling, false, false };
    juce::ToggleButton oversamplingButton;
    LAFs::ButtonLAF boostEngineLAF { LAFs::ButtonLAF::boostEngine, false, false };
    juce::ToggleButton boostEngineButton;
    LAFs::ButtonLAF meterModeInLAF { LAFs::ButtonLAF::meterModeIn, false, false };
    juce::ToggleButton meterModeInButton;
    LAFs::ButtonLAF meterModeOutLAF { LAFs::ButtonLAF::meterModeOut, false, false };
    juce::ToggleButton meterModeOutButton;

    // Reads levels through the four sources set in the constructor, polled on its own 50 ms timer.
    IOMeter ioMeter;

    // Own their step targets; each array holds the layout's step count of buttons for one band.
    juce::OwnedArray<juce::ToggleButton> lowFreqSteps, lowMidFreqSteps, midHighFreqSteps, highFreqSteps,
                                         lowGainSteps, lowMidGainSteps, midHighGainSteps, highGainSteps;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    // Declared after every control, so they are destroyed first, while their controls still exist.
    std::unique_ptr<ButtonAttachment> infoAttachment, polarityAttachment, bypassAttachment, oversamplingAttachment;
    std::unique_ptr<SliderAttachment> lowPassAttachment, highPassAttachment, lowShapeAttachment, highShapeAttachment,
                                      lowFreqAttachment, lowMidFreqAttachment, midHighFreqAttachment, highFreqAttachment,
                                      lowGainAttachment, lowMidGainAttachment, midHighGainAttachment, highGainAttachment,
                                      gainRangeAttachment, biasAttachment, outputAttachment;
    std::unique_ptr<ButtonAttachment> boostEngineAttachment;

private:
    void setupButton (juce::ToggleButton&, juce::LookAndFeel&);
    void setupSlider (juce::Slider&, LAFs::SliderLAF&);
    void placeButton (juce::ToggleButton&, LAFs::ButtonLAF&, juce::Rectangle<int>);
    void placeSlider (juce::Slider&, LAFs::SliderLAF&, juce::Rectangle<int>);
    bool handleStepButton (juce::Button*);
    void compareSlots (bool slotB);
    void setTooltips();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};

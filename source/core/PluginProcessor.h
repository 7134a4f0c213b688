#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "Globals.h"
#include "PresetManager.h"

#include <atomic>

class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void timerCallback (int timerID) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // Parameter identifiers, in host order of definition.
    static juce::String pInfoDump;
    static juce::String pBypassBtn;
    static juce::String pPhaseBtn;
    static juce::String pOsButton;
    static juce::String pPeakLowShelfSlider;
    static juce::String pPeakHighShelfSlider;
    static juce::String pLpfSlider;
    static juce::String pHpfSlider;
    static juce::String pEqLFreqSlider;
    static juce::String pEqLMFreqSlider;
    static juce::String pEqMHFreqSlider;
    static juce::String pEqHFreqSlider;
    static juce::String pEqLGainSlider;
    static juce::String pEqLMGainSlider;
    static juce::String pEqMHGainSlider;
    static juce::String pEqHGainSlider;
    static juce::String pEqGainXSlider;
    static juce::String pOutputSlider;
    static juce::String pBiasSlider;
    static juce::String pTXEmuSlider;
    static juce::String pBoostEngineBtn;

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void addToTree (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                    juce::String& id, juce::String name, juce::Atomic<float>& mirror,
                    float min, float max, float interval,
                    std::function<juce::String (float, int)> valueToText,
                    std::function<float (const juce::String&)> textToValue = defaultTextToValue);
    static float defaultTextToValue (const juce::String& text);

    // Band section switches of the control panel.
    bool getParam (juce::String id);
    void setParam (juce::String id, int value);

    // Extra-state entries of the state tree.
    void setEXTRAState (juce::var value, juce::String key, juce::String type);
    juce::var getEXTRAState (juce::String key, juce::String type);

    // Construction: builds the preset list and loads the preset at the stored index.
    void loadPresetLibraryAtConstruction();

    //==============================================================================
    const float defaultEditorWidth = 265.5f;
    juce::StringArray parameterIDs;

    // Parameter mirrors: the last value dispatched for each parameter.
    juce::Atomic<float> infoDumpValue { 0.0f };
    juce::Atomic<float> bypassValue { 0.0f };
    juce::Atomic<float> phaseValue { 0.0f };
    juce::Atomic<float> lpfValue { 4.0f };
    juce::Atomic<float> hpfValue { 0.0f };
    juce::Atomic<float> peakLowShelfValue { 1.0f };
    juce::Atomic<float> peakHighShelfValue { 1.0f };
    juce::Atomic<float> eqLFreqValue { 0.0f };
    juce::Atomic<float> eqLMFreqValue { 0.0f };
    juce::Atomic<float> eqMHFreqValue { 0.0f };
    juce::Atomic<float> eqHFreqValue { 0.0f };
    juce::Atomic<float> eqLGainValue { 0.0f };
    juce::Atomic<float> eqLMGainValue { 0.0f };
    juce::Atomic<float> eqMHGainValue { 0.0f };
    juce::Atomic<float> eqHGainValue { 0.0f };
    juce::Atomic<float> eqGainXValue { 2.0f };
    juce::Atomic<float> biasValue { 0.0f };
    juce::Atomic<float> outputValue { 0.0f };
    juce::Atomic<float> osButtonValue { 1.0f };
    juce::Atomic<float> txEmuValue { 0.0f };
    juce::Atomic<float> boostEngineValue { 0.0f };

    // Band section switches, message thread only.
    int eqLFreqOn = 1, eqLMFreqOn = 1, eqMHFreqOn = 1, eqHFreqOn = 1;
    int eqLGainOn = 1, eqLMGainOn = 1, eqMHGainOn = 1, eqHGainOn = 1;

    PresetManager presetManager;
    std::atomic<bool> redDotPending { false };
    juce::MemoryBlock stateSlotB;
    juce::MemoryBlock stateSlotA;
    int activeStateSlot = 0;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    bool guiRefreshPending = false;

    // The gain multiplier of the "EQ Mult." step; the gain texts follow it.
    juce::Atomic<float> eqGainMultiplier { 1.0f };

    juce::dsp::ProcessSpec workingSpec { 44100.0, 512, 2 };

private:
    // Sets a band to 0 dB at once (a band section switched off).
    void silenceBand (int band);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

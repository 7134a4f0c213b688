#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "BoundedUndoManager.h"
#include "Globals.h"
#include "HostParameters.h"
#include "PresetManager.h"

#include "BandFilter.h"
#include "Crossfade.h"
#include "FilterCrossfade.h"
#include "H617.h"
#include "MDelayLine2.h"
#include "MSIIR.h"
#include "MasterGain.h"
#include "O2.h"
#include "OversamplingStage.h"
#include "Soul.h"
#include "Stk.h"

#include <atomic>
#include <cstdint>

class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    // The plug-in starts from the user's preset library (the Default preset); an offline tool that
    // must leave the library alone starts from the factory defaults and touches no preset file.
    enum class PresetLibrary { load, leaveAlone };

    explicit PluginProcessor (PresetLibrary library = PresetLibrary::load);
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
    // A change of a parameter's value: raises the modified marker's request (while timer 0 runs)
    // and dispatches the value.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // The dispatch alone, for re-sending current values (preparation), which is no edit.
    void dispatchParameter (const juce::String& parameterID, float newValue);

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
    // Tells hosts the values the parameters really hold (declared before the parameter tree it serves).
    HostValueEcho hostValueEcho { *this };
    BoundedUndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    bool guiRefreshPending = false;

    // The gain multiplier of the "EQ Mult." step; the gain texts follow it.
    juce::Atomic<float> eqGainMultiplier { 1.0f };

    //==============================================================================
    // Parameter dispatch. parameterChanged stores the mirror and marks what must be reconfigured;
    // the audio thread applies the marks at the start of its next block, so it is the only thread
    // that reconfigures the chain and no block ever runs half a change.
    void prepareAPI();
    void updateLpfFilter();

    // Applies every pending reconfiguration now, without crossfades. Called by prepareToPlay; anyone
    // else may call it only while no audio is being processed. The audio thread applies the changes
    // at the start of each block with crossfades instead (applyChanges).
    void applyPendingChanges();

    // Restarts the random sequences of the drifting gains (the four bands and the transformer) from
    // one seed: the same input, settings and seed then give the same output on every run. Without a
    // seed every instance draws its own sequence. Call it before prepareToPlay.
    void setDriftSeed (std::uint64_t seed);

    // The render path.
    void processBlockInDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi);

    // Level readings for the editor's meters, in dB (message thread). Each reading first brings the
    // meters' fall and hold up to date with the time that passed: the meters run no timer, so nothing
    // of theirs can outlive the editor that reads them.
    float getInputPeakReading();
    float getInputLevelReading();
    float getOutputPeakReading();
    float getOutputLevelReading();

    //==============================================================================
    // The signal chain.
    juce::dsp::ProcessSpec workingSpec { 44100.0, 512, 2 };
    std::unique_ptr<MDelayLine2> dryDelay;
    stk::Stk stkContext;
    juce::dsp::StateVariableTPTFilter<double> hpf, lpf;
    BandFilter<double> lBand { "LBand" }, lmBand { "LMBand" }, mhBand { "MHBand" }, hBand { "HBand" };
    OversamplingStage oversampler { 2 };
    std::unique_ptr<MasterGain> outputGain, driveInGain, driveOutGain;
    juce::SmoothedValue<double> biasSmoothed;
    BandFilter<double> txTrBand { "TXTR" }, txHpBand { "TXHP" };
    Soul soul { stkContext };
    O2 o2 { stkContext };
    H_617 biasSaturator;
    MSIIR ultrasonicFilter;

    // Meter state: the twelve level smoothers live on the message thread, moved on by meter ticks of
    // 50 ms (timerCallback (7), or the ticks that passed since the last one when the editor reads a
    // level); the audio thread only publishes each block's measured levels.
    int holdExpired[2] { 0, 0 };
    float meterFloor = -60.0f;
    juce::SmoothedValue<double> inRmsL, inRmsR, outRmsL, outRmsR, inPeakL, inPeakR, outPeakL, outPeakR,
                                inFastL, inFastR, outFastL, outFastR;

    // Latency of the oversampled path while it is active, else 0; also sets the dry delay. Any
    // thread: the framework's latency value is not thread-safe and hosts read it on the message
    // thread, so it is published there (at once when called there or from prepareToPlay, else by an
    // asynchronous update on the message thread, or when the editor next reads the meters).
    void updateLatency (bool publishNow = false);

    // Whether the bands currently run at twice the host rate (as last prepared).
    bool bandsOversampled() const noexcept { return bandsAtTwiceTheRate.load(); }

    // The sample rate of the last preparation (the editor shows the OS key from 88.2 kHz up).
    double getPreparedSampleRate() const noexcept { return preparedSampleRate.load(); }

    // Whether a host (or a preset load) has prepared the processor at least once: until then no
    // level has been measured, and the editor's meters show their floor.
    bool hasBeenPrepared() const noexcept { return preparedOnce.load(); }

private:
    // Sets a band to 0 dB at once (a band section switched off).
    void silenceBand (int band);

    enum PendingGroup : juce::uint32
    {
        pendingTransformer  = 1u << 0,
        pendingHighPass     = 1u << 1,
        pendingLowPass      = 1u << 2,
        pendingBias         = 1u << 3,
        pendingOversampling = 1u << 4,
        pendingSmoothing    = 1u << 5,
    };
    enum BandAction : int { bandIdle = 0, bandRecompute = 1, bandSilence = 2 };

    void requestGroups (juce::uint32 groups) noexcept { pendingGroups.fetch_or (groups); }
    void requestBand (int band, BandAction action) noexcept { pendingBandActions[band].store (action); }

    BandFilter<double>& bandAt (int band) noexcept;
    void applyBand (int band);
    void applyTransformer (float step);
    void resetMetersToFloor();
    void meterTick();
    void advanceMetersToNow();
    void setDryDelayForPath();
    void reportLatency (bool publishNow);
    // Applies the pending reconfigurations. With fade (the audio thread, while audio runs) every
    // change crossfades, and a change that arrives during its group's crossfade waits for a block
    // after it; without, everything applies at once.
    void applyChanges (bool fade);
    void switchBandPath();
    int nextSliceLength (int remaining) const noexcept;
    void applyOutputFades (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& dry);
    void prepareMeters();   // message thread: smoother lengths for the prepared rate, meters to the floor
    void publishLevels (const juce::AudioBuffer<double>& buffer, bool input);
    void applyPublishedLevels();

    std::atomic<juce::uint32> pendingGroups { 0 };
    std::atomic<int> pendingBandActions[4] {};
    std::atomic<bool> bandsAtTwiceTheRate { true };

    // Crossfades of the render path, audio thread (reset by prepareToPlay). The high- and low-pass
    // fade between their old and new step, polarity and bypass between the two signals; a switch of
    // the bands' rate (which changes the latency) fades the output out, switches, and fades it in.
    kestrin::FilterCrossfade hpfFade, lpfFade;
    bool hpfOn = false, lpfOn = false;
    kestrin::Crossfade polarityFade, bypassFade, pathFadeOut, pathFadeIn;
    bool polarityInverted = false, bypassEngaged = false, pathFadingOut = false;

    // Publishes a latency change made off the message thread, on the message thread.
    struct LatencyPublisher : juce::AsyncUpdater
    {
        explicit LatencyPublisher (PluginProcessor& p) : processor (p) {}
        ~LatencyPublisher() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { processor.publishLatency(); }
        PluginProcessor& processor;
    };
    LatencyPublisher latencyPublisher { *this };
    std::atomic<double> preparedSampleRate { 44100.0 };
    std::atomic<bool> preparedOnce { false };

    // Render buffers, sized in prepareToPlay.
    juce::AudioBuffer<double> doubleBuffer, dryBuffer;
    double biasStepCarry = 0.0;

    // Levels measured by the audio thread, consumed by the meter ticks: linear magnitudes (the tick
    // turns them into dB, so the audio thread takes no logarithms); a negative maximum means none
    // since the last tick.
    struct PublishedLevels
    {
        std::atomic<double> maxRms[2], maxPeak[2], maxFast[2];
        std::atomic<bool> fresh { false };
    };
    PublishedLevels inputLevels, outputLevels;
    std::atomic<bool> meterResetRequested { false };
    std::atomic<bool> meterPreparePending { false };
    int holdTicks[2] { 0, 0 };
    double lastMeterTickMs = -1.0;
    std::atomic<int> meteredInputChannels { 2 };
    std::atomic<int> latencyToReport { 0 };
    std::atomic<bool> latencyReportPending { false };
    void publishLatency();
    std::atomic<int> totalInputChannels { 2 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};

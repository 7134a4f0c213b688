/*
 * Creates the processor with matching mono or stereo buses and a parameter tree whose writes go
 * through the bounded undo manager. It builds the signal chain, registers for every listed
 * parameter, can load the preset library, and then copies the resulting state into both A/B slots.
 * The destructor stops timer 0 before it unregisters. timerCallback handles the red-dot flag and
 * the meter and hold ids. setDriftSeed derives one random stream per band.
 */
#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "PresetFiles.h"

// These IDs are the keys that the parameter tree, and so any saved state, stores values under;
// renaming one leaves older states without a value for it.
juce::String PluginProcessor::pInfoDump            { "qx_k318_infodump_btn" };
juce::String PluginProcessor::pBypassBtn           { "qx_k318_bypass_btn" };
juce::String PluginProcessor::pPhaseBtn            { "qx_k318_pol_btn" };
juce::String PluginProcessor::pOsButton            { "qx_w627_os_btn" };
juce::String PluginProcessor::pPeakLowShelfSlider  { "qx_k318_eq_peaklowshelf_sldr" };
juce::String PluginProcessor::pPeakHighShelfSlider { "qx_k318_eq_peakhighshelf_sldr" };
juce::String PluginProcessor::pLpfSlider           { "qx_k318_eq_lpf_sldr" };
juce::String PluginProcessor::pHpfSlider           { "qx_k318_eq_hpf_sldr" };
juce::String PluginProcessor::pEqLFreqSlider       { "qx_k318_eq_lfreq_sldr" };
juce::String PluginProcessor::pEqLMFreqSlider      { "qx_k318_eq_lmfreq_sldr" };
juce::String PluginProcessor::pEqMHFreqSlider      { "qx_k318_eq_mhfreq_sldr" };
juce::String PluginProcessor::pEqHFreqSlider       { "qx_k318_eq_hfreq_sldr" };
juce::String PluginProcessor::pEqLGainSlider       { "qx_k318_eq_lgain_sldr" };
juce::String PluginProcessor::pEqLMGainSlider      { "qx_k318_eq_lmgain_sldr" };
juce::String PluginProcessor::pEqMHGainSlider      { "qx_k318_eq_mhgain_sldr" };
juce::String PluginProcessor::pEqHGainSlider       { "qx_k318_eq_hgain_sldr" };
juce::String PluginProcessor::pEqGainXSlider       { "qx_k318_eq_gainx_sldr" };
juce::String PluginProcessor::pOutputSlider        { "qx_k318_output_sldr" };
juce::String PluginProcessor::pBiasSlider          { "qx_k318_bias_sldr" };
juce::String PluginProcessor::pTXEmuSlider         { "qx_k318_txemu_sldr" };
juce::String PluginProcessor::pBoostEngineBtn      { "qx_k318_boostengine_sldr" };

PluginProcessor::PluginProcessor (PresetLibrary library)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, Globals::PluginNameInPresetFile, createParameterLayout())
{
    // With the tree watched, each parameter write becomes its own undo transaction, so the
    // manager's size limit applies.
    undoManager.watch (apvts.state);
    presetManager.presetFolder = PresetFiles::presetFolder();

    // The signal chain with its defaults.
    dryDelay = std::make_unique<MDelayLine2>();
    outputGain = std::make_unique<MasterGain>();
    driveInGain = std::make_unique<MasterGain>();
    driveOutGain = std::make_unique<MasterGain>();
    hpf.setCutoffFrequency (1000.0);
    hpf.setResonance (1.0 / std::sqrt (2.0));
    lpf.setCutoffFrequency (1000.0);
    lpf.setResonance (1.0 / std::sqrt (2.0));
    eqGainMultiplier = 1.0f;

    for (auto& id : parameterIDs)
        apvts.addParameterListener (id, this);

    // These are prepared with workingSpec's current values so the chain can be used before the
    // host prepares playback.
    oversampler.prepare (getTotalNumInputChannels(), (int) workingSpec.maximumBlockSize);
    dryDelay->prepare (workingSpec);

    // The library loads before the slots are filled, so the loaded state is what both slots
    // capture.
    if (library == PresetLibrary::load)
        loadPresetLibraryAtConstruction();

    // Both slots start with the same state, and slot 0 is then made active.
    getStateInformation (stateSlotB);
    getStateInformation (stateSlotA);
    activeStateSlot = 0;

    // The window lengths are in samples: 2 s for RMS, 4 s for peak and 0.4 s for the fast reading.
    // At 48000 Hz these give 96000, 192000 and 19200.
    for (auto* s : { &inRmsL, &inRmsR, &outRmsL, &outRmsR })
        s->reset ((int) std::floor (2.0 * workingSpec.sampleRate));
    for (auto* s : { &inPeakL, &inPeakR, &outPeakL, &outPeakR })
        s->reset ((int) std::floor (4.0 * workingSpec.sampleRate));
    for (auto* s : { &inFastL, &inFastR, &outFastL, &outFastR })
        s->reset ((int) std::floor ((double) 0.4f * workingSpec.sampleRate));

    setProcessingPrecision (doublePrecision);
}

PluginProcessor::~PluginProcessor()
{
    // Timer 0 stops first so the red-dot callback cannot run while the listeners are removed and
    // the members are destroyed.
    stopTimer (0);
    for (auto& id : parameterIDs)
        apvts.removeParameterListener (id, this);
}

//==============================================================================
const juce::String PluginProcessor::getName() const      { return "Kestrin"; }
bool PluginProcessor::acceptsMidi() const                { return false; }
bool PluginProcessor::producesMidi() const               { return false; }
bool PluginProcessor::isMidiEffect() const               { return false; }
bool PluginProcessor::supportsDoublePrecisionProcessing() const { return true; }
double PluginProcessor::getTailLengthSeconds() const     { return 0.0; }
int PluginProcessor::getNumPrograms()                    { return 1; }
int PluginProcessor::getCurrentProgram()                 { return 0; }
void PluginProcessor::setCurrentProgram (int)            {}
const juce::String PluginProcessor::getProgramName (int) { return {}; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}
bool PluginProcessor::hasEditor() const                  { return true; }
void PluginProcessor::releaseResources()                 {}

// The host's bypass maps onto the bypass parameter, so the host keeps calling processBlock and
// the render path does the bypassing; these only run for hosts that ignore the parameter.
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&)  {}
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

// Handing the host this parameter as its bypass means the host's bypass writes pBypassBtn instead
// of switching to processBlockBypassed.
juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return apvts.getParameter (pBypassBtn);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

// Only mono to mono and stereo to stereo pass; a mono input with a stereo output, for example, is
// rejected.
bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void PluginProcessor::timerCallback (int timerID)
{
    switch (timerID)
    {
        case 0:
            // Another thread raises redDotPending; here, on the timer's thread, the value 1 is
            // written under the red-dot key in the EXTRA tree, and the flag is then cleared.
            if (redDotPending.load())
            {
                setEXTRAState (juce::var (1), Globals::pRedDotState, Globals::pEXTRATree);
                redDotPending = false;
            }
            break;

        // The meters' tick and hold ids; nothing starts them as timers any more (the readings
        // advance the meters by the time that passed), but a call still does what a tick did.
        case 7:
            meterTick();
            // Records when this tick ran, so the next reading can measure the time since it.
            lastMeterTickMs = juce::Time::getMillisecondCounterHiRes();
            break;

        // Ids 8 and 9 mark hold expiry for meter sides 0 and 1.
        case 8: holdExpired[0] = 1; break;
        case 9: holdExpired[1] = 1; break;

        default:
            break;
    }
}

void PluginProcessor::setDriftSeed (std::uint64_t seed)
{
    std::uint64_t stream = 0;
    // The bands take stream numbers 0 to 5 in list order, so reordering the list changes which
    // band gets which random sequence from the same seed.
    for (auto* band : { &lBand, &lmBand, &mhBand, &hBand, &txTrBand, &txHpBand })
        band->setDriftSeed (kestrin::DriftRandom::streamSeed (seed, stream++));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The factory that JUCE's plug-in wrappers call to make each instance.
    return new PluginProcessor();
}

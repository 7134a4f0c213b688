#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "PresetFiles.h"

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

PluginProcessor::PluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, Globals::PluginNameInPresetFile, createParameterLayout())
{
    presetManager.presetFolder = PresetFiles::presetFolder();

    eqGainMultiplier = 1.0f;

    for (auto& id : parameterIDs)
        apvts.addParameterListener (id, this);

    loadPresetLibraryAtConstruction();

    getStateInformation (stateSlotB);
    getStateInformation (stateSlotA);
    activeStateSlot = 0;

    setProcessingPrecision (doublePrecision);
}

PluginProcessor::~PluginProcessor() = default;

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

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const
{
    return apvts.getParameter (pBypassBtn);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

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
            if (redDotPending.load())
            {
                setEXTRAState (juce::var (1), Globals::pRedDotState, Globals::pEXTRATree);
                redDotPending = false;
            }
            break;

        default:
            break;
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}

/*
 * Checks what the processor tells a host: which bus layouts it accepts, its fixed answers on name,
 * MIDI, precision and programs, and how its two compare slots start. It also tests that the
 * preset-modified flag is raised only while timer 0 runs and is cleared by that timer's callback.
 * The last test checks that no timer runs without an editor, and that the meters decay by the time
 * that has passed between readings.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"

TEST (HostContract, BusLayouts)
{
    PluginProcessor p;
    using Set = juce::AudioChannelSet;
    // Only matching mono-to-mono or stereo-to-stereo layouts are accepted. A mismatched, surround
    // or disabled bus is refused.
    const struct { Set in, out; bool accepted; } cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (HostContract, Answers)
{
    PluginProcessor p;
    EXPECT_EQ (p.getName(), "Kestrin");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (p.isUsingDoublePrecision());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    // There is a single program: an out-of-range name reads as empty, and setCurrentProgram leaves
    // the current program at 0.
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getProgramName (5), juce::String());
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
}

TEST (HostContract, CompareSlotsStartEqual)
{
    PluginProcessor p;
    // The processor starts on slot A, and A holds a non-empty state equal to B's.
    EXPECT_EQ (p.activeStateSlot, 0);
    EXPECT_GT (p.stateSlotA.getSize(), 0u);
    EXPECT_EQ (p.stateSlotA, p.stateSlotB);
}

TEST (HostContract, PresetModifiedWatchOnlyWhileTimerZeroRuns)
{
    PluginProcessor p;
    auto* gain = p.apvts.getParameter (PluginProcessor::pEqLGainSlider);

    // Without timer 0 running, a parameter change must not raise the pending flag.
    gain->setValueNotifyingHost (gain->convertTo0to1 (2.0f));
    EXPECT_FALSE (p.redDotPending.load());

    p.startTimer (0, 1000);
    gain->setValueNotifyingHost (gain->convertTo0to1 (3.0f));
    EXPECT_TRUE (p.redDotPending.load());

    // Firing timer 0 clears the flag and records a red-dot state of 1 in the EXTRA tree.
    p.timerCallback (0);
    EXPECT_FALSE (p.redDotPending.load());
    EXPECT_EQ ((int) p.getEXTRAState (Globals::pRedDotState, Globals::pEXTRATree), 1);

    const auto before = p.apvts.state.createXml()->toString();
    p.timerCallback (5);   // unknown ids do nothing
    EXPECT_EQ (p.apvts.state.createXml()->toString(), before);
    p.stopTimer (0);
}

TEST (HostContract, NoTimerRunsWithoutAnEditorAndTheMetersFollowTheClock)
{
    // A host may free an instance from any thread, so nothing of the processor's runs on a timer
    // while no editor exists; the meters move by the time that passed whenever they are read.
    PluginProcessor p;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // The stereo layout and the rate are set before prepareToPlay, so the processor is prepared at
    // 48 kHz with 480-sample blocks.
    p.setBusesLayout (stereo);
    p.setRateAndBufferSizeDetails (48000.0, 480);
    p.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<double> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 480; ++i)
            buffer.setSample (c, i, 0.5 * std::sin (i * 0.3));
    p.processBlock (buffer, midi);
    // Timer ids 0 to 15 are checked, and none may be running after audio has been processed
    // without an editor.
    for (int id = 0; id < 16; ++id)
        EXPECT_FALSE (p.isTimerRunning (id)) << id;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::ignoreUnused (p.getInputLevelReading());   // the meters' clock starts with the first reading
    juce::Thread::sleep (70);
    // The sine has an amplitude of 0.5, so its peak is 20*log10(0.5), about -6.02 dB. The level
    // reading must be above -12 dB after 70 ms.
    EXPECT_GT (p.getInputLevelReading(), -12.0f);
    EXPECT_NEAR (p.getInputPeakReading(), 20.0 * std::log10 (0.5), 0.1);

    buffer.clear();
    p.processBlock (buffer, midi);
    juce::Thread::sleep (350);
    EXPECT_LT (p.getInputLevelReading(), -99.0f);   // the fast meter falls within 0.2 s
    if (juce::Time::getMillisecondCounterHiRes() - start < 900.0)   // a busy machine may sleep longer
        EXPECT_NEAR (p.getInputPeakReading(), 20.0 * std::log10 (0.5), 0.1);   // the peak holds for 1 s
}

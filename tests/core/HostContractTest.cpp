#include <gtest/gtest.h>
#include "PluginProcessor.h"

TEST (HostContract, BusLayouts)
{
    PluginProcessor p;
    using Set = juce::AudioChannelSet;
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
    EXPECT_EQ (p.activeStateSlot, 0);
    EXPECT_GT (p.stateSlotA.getSize(), 0u);
    EXPECT_EQ (p.stateSlotA, p.stateSlotB);
}

TEST (HostContract, PresetModifiedWatchOnlyWhileTimerZeroRuns)
{
    PluginProcessor p;
    auto* gain = p.apvts.getParameter (PluginProcessor::pEqLGainSlider);

    gain->setValueNotifyingHost (gain->convertTo0to1 (2.0f));
    EXPECT_FALSE (p.redDotPending.load());

    p.startTimer (0, 1000);
    gain->setValueNotifyingHost (gain->convertTo0to1 (3.0f));
    EXPECT_TRUE (p.redDotPending.load());

    p.timerCallback (0);
    EXPECT_FALSE (p.redDotPending.load());
    EXPECT_EQ ((int) p.getEXTRAState (Globals::pRedDotState, Globals::pEXTRATree), 1);

    const auto before = p.apvts.state.createXml()->toString();
    p.timerCallback (5);   // unknown ids do nothing
    EXPECT_EQ (p.apvts.state.createXml()->toString(), before);
    p.stopTimer (0);
}

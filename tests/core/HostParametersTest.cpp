#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

#include <thread>

// What the parameters tell a host: which are stepped, their texts per step, and the value a
// parameter really took when a host set one between its steps.
namespace
{
    // The values a host wrapper hears from the processor (as JUCE's VST3 and LV2 wrappers do).
    struct HostEar : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> heard;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { heard.push_back ({ index, value }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    // A processor as the given plug-in wrapper creates it.
    std::unique_ptr<PluginProcessor> createAs (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<PluginProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }
}

TEST (HostParameters, SteppedControlsAreDiscreteWithOneTextPerStep)
{
    PluginProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 20);

    for (int i = 0; i < 20; ++i)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        const auto& range = param->getNormalisableRange();
        const auto steps = juce::roundToInt ((range.end - range.start) / range.interval) + 1;
        const bool continuous = i == 17 || i == 18;   // "M. Out", "BIAS"
        EXPECT_EQ (param->isDiscrete(), ! continuous) << param->getName (100);
        EXPECT_EQ (param->getNumSteps(), steps) << param->getName (100);

        const auto texts = param->getAllValueStrings();
        if (continuous)
        {
            EXPECT_TRUE (texts.isEmpty()) << param->getName (100);
            continue;
        }
        ASSERT_EQ (texts.size(), steps) << param->getName (100);
        for (int k = 0; k < steps; ++k)
            EXPECT_EQ (texts[k], param->getText ((float) k / (float) (steps - 1), 1024)) << param->getName (100) << " " << k;
    }

    // The gain texts follow "EQ Mult." in the list too: it is not cached.
    auto& gain = *p.apvts.getParameter (PluginProcessor::pEqLGainSlider);
    EXPECT_EQ (gain.getAllValueStrings()[10], "12.00");
    auto& multiplier = *p.apvts.getParameter (PluginProcessor::pEqGainXSlider);
    multiplier.setValueNotifyingHost (0.0f);
    EXPECT_EQ (gain.getAllValueStrings()[10], "3.00");
    EXPECT_EQ (gain.getAllValueStrings()[0], "-3.00");
}

TEST (HostParameters, AValueBetweenStepsIsAnsweredWithTheStepTaken)
{
    PluginProcessor p;
    HostEar ear;
    p.addListener (&ear);

    const struct { const char* id; float set; float taken; bool answered; } cases[] {
        { "qx_k318_eq_lfreq_sldr", 0.37f, 2.0f / 6.0f, true },    // between steps 2 and 3
        { "qx_k318_eq_lfreq_sldr", 4.0f / 6.0f, 4.0f / 6.0f, false },
        { "qx_k318_eq_gainx_sldr", 0.8f, 1.0f, true },
        { "qx_k318_bypass_btn", 0.37f, 0.0f, true },
        { "qx_k318_bypass_btn", 0.5f, 1.0f, true },
        { "qx_k318_bypass_btn", 0.0f, 0.0f, false },
        { "qx_k318_output_sldr", 0.5f, 0.5f, false },
        { "qx_k318_output_sldr", 0.123456f, (-12.0f + 24.0f * 0.123456f + 12.0f) / 24.0f, true },
    };

    for (const auto& c : cases)
    {
        auto* param = p.apvts.getParameter (c.id);
        pump();
        ear.heard.clear();
        param->setValueNotifyingHost (c.set);
        EXPECT_NEAR (param->getValue(), c.taken, 1.0e-3f) << c.id << " " << c.set;
        pump();

        // First the host's own value, as the wrappers expect; then, if it was not kept, the value taken.
        ASSERT_FALSE (ear.heard.empty()) << c.id;
        EXPECT_EQ (ear.heard.front().second, c.set) << c.id;
        ASSERT_EQ (ear.heard.size(), c.answered ? 2u : 1u) << c.id << " " << c.set;
        if (c.answered)
        {
            EXPECT_EQ (ear.heard.back().first, param->getParameterIndex());
            EXPECT_EQ (ear.heard.back().second, param->getValue()) << c.id;
        }
    }
    p.removeListener (&ear);
}

// As a VST3 host sees it: automation the host plays from the audio thread is its own curve and is
// not answered; a value it sets from its message thread is.
TEST (HostParameters, AVst3HostsAudioThreadAutomationIsNotAnswered)
{
    auto processor = createAs (juce::AudioProcessor::wrapperType_VST3);
    auto& p = *processor;
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_VST3);
    HostEar ear;
    p.addListener (&ear);
    auto* param = p.apvts.getParameter (PluginProcessor::pEqLFreqSlider);

    std::thread audio ([param] { param->setValueNotifyingHost (0.37f); });
    audio.join();
    pump();
    p.hostValueEcho.tick();
    EXPECT_EQ (ear.heard.size(), 1u);

    ear.heard.clear();
    param->setValueNotifyingHost (0.61f);
    pump();
    ASSERT_EQ (ear.heard.size(), 2u);
    EXPECT_EQ (ear.heard.back().second, 4.0f / 6.0f);
    p.removeListener (&ear);
}

// As an LV2 host sees it: every value when the plug-in is prepared, then at every tenth meter tick
// (twice a second while an editor shows the meters).
TEST (HostParameters, AnLv2HostHearsEveryValueWhenPreparedAndTwiceASecond)
{
    auto processor = createAs (juce::AudioProcessor::wrapperType_LV2);
    auto& p = *processor;
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_LV2);
    HostEar ear;
    p.addListener (&ear);

    const auto announcedEveryParameter = [&]
    {
        std::map<int, float> last;
        for (const auto& [index, value] : ear.heard)
            last[index] = value;
        if (last.size() != 20u)
            return false;
        for (const auto& [index, value] : last)
            if (value != p.getParameters()[index]->getValue())
                return false;
        return true;
    };

    p.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (announcedEveryParameter());

    ear.heard.clear();
    for (int tick = 1; tick < 10; ++tick)
        p.hostValueEcho.tick();
    EXPECT_TRUE (ear.heard.empty());
    p.hostValueEcho.tick();
    EXPECT_TRUE (announcedEveryParameter());

    p.releaseResources();
    p.removeListener (&ear);
}

/*
 * Checks the processor's parameter layout: the 20 parameters in host order with their ids, names,
 * ranges and default texts. It also tests how the gain texts scale with EQ Mult., how typed text
 * is turned back into values, and the per-step display texts. The band-section switches are looked
 * up by id without regard to case. The helpers look parameters up by id and set them by plain step
 * value, the way a host would notify them.
 */
#include <gtest/gtest.h>
#include "PluginProcessor.h"
#include "ProcessorTestSupport.h"

namespace
{
    // One expected parameter: its id, its name, its plain range and default, and the text shown at
    // that default.
    struct ParameterRow
    {
        const char* id;
        const char* name;
        float min, max, defaultValue;
        const char* defaultText;
    };

    // Looks a parameter up by id, and records a test failure if the id is absent.
    juce::RangedAudioParameter& parameter (PluginProcessor& p, const juce::String& id)
    {
        auto* param = p.apvts.getParameter (id);
        EXPECT_NE (param, nullptr) << id;
        return *param;
    }

    // Converts a plain value such as a step number to the normalised 0..1 value and sets it with a
    // host notification.
    void setStep (PluginProcessor& p, const juce::String& id, float value)
    {
        auto& param = parameter (p, id);
        param.setValueNotifyingHost (param.convertTo0to1 (value));
    }
}

TEST (ParameterLayout, TwentyParametersInHostOrderWithDefaults)
{
    PluginProcessor p;
    const ParameterRow rows[] {
        { "qx_k318_infodump_btn", "InfoDump", 0, 1, 0, " " },
        { "qx_k318_bypass_btn", "Bypass", 0, 1, 0, "Off" },
        { "qx_k318_pol_btn", "Polarity Flip", 0, 1, 0, "OFF" },
        { "qx_w627_os_btn", "OS SW", 0, 1, 1, "ON" },
        { "qx_k318_eq_hpf_sldr", "HPF", 0, 4, 0, "OFF" },
        { "qx_k318_eq_lpf_sldr", "LPF", 0, 4, 4, "OFF" },
        { "qx_k318_eq_gainx_sldr", "EQ Mult.", 0, 2, 2, "1.00" },
        { "qx_k318_eq_peaklowshelf_sldr", "EQ L Band", 0, 1, 1, "Peak" },
        { "qx_k318_eq_peakhighshelf_sldr", "EQ H Band", 0, 1, 1, "Peak" },
        { "qx_k318_eq_lfreq_sldr", "EQ L Freq", 0, 6, 0, "30" },
        { "qx_k318_eq_lmfreq_sldr", "EQ LM Freq", 0, 6, 0, "75" },
        { "qx_k318_eq_mhfreq_sldr", "EQ MH Freq", 0, 6, 0, "800" },
        { "qx_k318_eq_hfreq_sldr", "EQ H Freq", 0, 6, 0, "2500" },
        { "qx_k318_eq_lgain_sldr", "EQ L Gain", -5, 5, 0, "0.00" },
        { "qx_k318_eq_lmgain_sldr", "EQ LM Gain", -5, 5, 0, "0.00" },
        { "qx_k318_eq_mhgain_sldr", "EQ MH Gain", -5, 5, 0, "0.00" },
        { "qx_k318_eq_hgain_sldr", "EQ H Gain", -5, 5, 0, "0.00" },
        { "qx_k318_output_sldr", "M. Out", -12, 12, 0, "0.00 dB" },
        { "qx_k318_bias_sldr", "BIAS", -36, 36, 0, "0.00" },
        { "qx_k318_boostengine_sldr", "Smooth", 0, 1, 0, "OFF" },
    };

    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 20);
    // parameterIDs must list the same ids in the same order as getParameters.
    ASSERT_EQ (p.parameterIDs.size(), 20);

    for (int i = 0; i < 20; ++i)
    {
        const auto& row = rows[i];
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getParameterID(), row.id) << i;
        EXPECT_EQ (p.parameterIDs[i], row.id) << i;
        EXPECT_EQ (param->getName (100), row.name) << i;
        const auto& range = param->getNormalisableRange();
        EXPECT_EQ (range.start, row.min) << row.id;
        EXPECT_EQ (range.end, row.max) << row.id;
        // The default is compared in plain units, by converting the normalised default through the
        // range.
        EXPECT_EQ (range.convertFrom0to1 (param->getDefaultValue()), row.defaultValue) << row.id;
        EXPECT_EQ (param->getCurrentValueAsText(), row.defaultText) << row.id;
    }

    EXPECT_EQ (p.getBypassParameter(), p.apvts.getParameter (PluginProcessor::pBypassBtn));
    // M. Out spans -12..12 dB and BIAS spans -36..36, so 2401 and 7201 steps both mean an interval
    // of 0.01 (24/0.01+1 and 72/0.01+1).
    EXPECT_EQ (params[17]->getNumSteps(), 2401);
    EXPECT_EQ (params[18]->getNumSteps(), 7201);
}

TEST (ParameterLayout, GainTextsFollowTheMultiplier)
{
    PluginProcessor p;
    auto& lowGain = parameter (p, PluginProcessor::pEqLGainSlider);

    // The gain steps are not linear: at multiplier 1.00, steps 1 to 5 show 2, 4, 6, 9 and 12. The
    // multiplier then scales that value, so step 5 at 0.25 shows 3.00, step -4 at 0.25 shows
    // -2.25, and step 3 at 0.50 shows 3.00.
    const struct { float multiplierStep; float gainStep; const char* text; } cases[] {
        { 2, -4, "-9.00" }, { 0, -4, "-2.25" }, { 2, 5, "12.00" }, { 0, 5, "3.00" }, { 1, 3, "3.00" },
        { 2, -5, "-12.00" }, { 2, 1, "2.00" }, { 2, 2, "4.00" }, { 2, 3, "6.00" }, { 2, 4, "9.00" },
        { 0, 0, "0.00" }, { 1, 0, "0.00" }, { 2, 0, "0.00" },
    };

    for (const auto& c : cases)
    {
        setStep (p, PluginProcessor::pEqGainXSlider, c.multiplierStep);
        setStep (p, PluginProcessor::pEqLGainSlider, c.gainStep);
        EXPECT_EQ (lowGain.getCurrentValueAsText(), c.text) << c.multiplierStep << " " << c.gainStep;
    }

    auto& mult = parameter (p, PluginProcessor::pEqGainXSlider);
    const char* multTexts[] { "0.25", "0.50", "1.00" };
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ (mult.getText (mult.convertTo0to1 ((float) step), 0), multTexts[step]);
}

TEST (ParameterLayout, TextsAndTextToValue)
{
    PluginProcessor p;
    auto& info = parameter (p, PluginProcessor::pInfoDump);
    EXPECT_EQ (info.getText (0.0f, 0), " ");
    EXPECT_EQ (info.getText (1.0f, 0), " ");

    // The leading number in the text is read as a plain value and clamped to the range, and text
    // without a number reads as 0. For example, "8k" gives 8, clamped to LPF step 4. "3.456 dB"
    // rounds to the 0.01 interval, giving 3.46. In "  -12.5e0xyz" the spaces are skipped, the
    // exponent is read and the trailing letters are ignored.
    const struct { const juce::String& id; const char* text; float expected; } cases[] {
        { PluginProcessor::pOutputSlider, "3.456 dB", 3.46f },
        { PluginProcessor::pHpfSlider, "50.0", 4.0f },          // a step number, not the display text
        { PluginProcessor::pHpfSlider, " off ", 0.0f },
        { PluginProcessor::pEqLFreqSlider, "200", 6.0f },       // step 200, clamped
        { PluginProcessor::pEqGainXSlider, "1.00", 1.0f },
        { PluginProcessor::pEqGainXSlider, "1", 1.0f },
        { PluginProcessor::pLpfSlider, "8k", 4.0f },
        { PluginProcessor::pEqLGainSlider, "3", 3.0f },         // the renderer's "EQ L Gain=3"
        { PluginProcessor::pBiasSlider, "  -12.5e0xyz", -12.5f },
        { PluginProcessor::pBiasSlider, "abc", 0.0f },
        { PluginProcessor::pEqLGainSlider, "-7", -5.0f },
        // Numbers too small for a double read as 0, too large as the nearest end.
        { PluginProcessor::pOutputSlider, "1e-400", 0.0f },
        { PluginProcessor::pOutputSlider, "-1e-400 dB", 0.0f },
        { PluginProcessor::pOutputSlider, "0.0000001e-320", 0.0f },
        { PluginProcessor::pOutputSlider, "1e-310", 0.0f },
        { PluginProcessor::pOutputSlider, "1e400", 12.0f },
        { PluginProcessor::pOutputSlider, "-1e400", -12.0f },
        { PluginProcessor::pOutputSlider, "100000e-5", 1.0f },
    };

    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        const auto value = param.convertFrom0to1 (param.getValueForText (c.text));
        EXPECT_NEAR (value, c.expected, 1.0e-4f) << c.id << " " << c.text;
    }

    auto& hpf = parameter (p, PluginProcessor::pHpfSlider);
    // The HPF and LPF steps show cutoff labels, and HPF step 0 and LPF step 4 both read OFF.
    const char* hpfTexts[] { "OFF", "30.0", "50.0", "80", "120" };
    auto& lpf = parameter (p, PluginProcessor::pLpfSlider);
    const char* lpfTexts[] { "800", "3K", "8K", "15K", "OFF" };
    for (int step = 0; step < 5; ++step)
    {
        EXPECT_EQ (hpf.getText (hpf.convertTo0to1 ((float) step), 0), hpfTexts[step]);
        EXPECT_EQ (lpf.getText (lpf.convertTo0to1 ((float) step), 0), lpfTexts[step]);
    }

    auto& freq = parameter (p, PluginProcessor::pEqHFreqSlider);
    EXPECT_EQ (freq.getText (freq.convertTo0to1 (4.0f), 0), "12500");
    auto& out = parameter (p, PluginProcessor::pOutputSlider);
    EXPECT_EQ (out.getText (out.convertTo0to1 (-12.0f), 0), "-12.00 dB");
    auto& lowShape = parameter (p, PluginProcessor::pPeakLowShelfSlider);
    EXPECT_EQ (lowShape.getText (0.0f, 0), "Lowshelf");
    auto& highShape = parameter (p, PluginProcessor::pPeakHighShelfSlider);
    EXPECT_EQ (highShape.getText (0.0f, 0), "Highshelf");
}

TEST (ParameterLayout, BandSectionSwitchesMatchIgnoringCase)
{
    PluginProcessor p;
    // getParam reports true for an id that names no band section, such as BIAS.
    EXPECT_TRUE (p.getParam (PluginProcessor::pBiasSlider));
    EXPECT_TRUE (p.getParam (PluginProcessor::pEqLGainSlider.toUpperCase()));

    // The upper-case id still matches the low band's gain switch. Turning it off clears eqLGainOn
    // and leaves eqLFreqOn at 1.
    p.setParam (PluginProcessor::pEqLGainSlider.toUpperCase(), 0);
    EXPECT_EQ (p.eqLGainOn, 0);
    EXPECT_FALSE (p.getParam (PluginProcessor::pEqLGainSlider));
    EXPECT_EQ (p.eqLFreqOn, 1);

    p.setParam (PluginProcessor::pBiasSlider, 0);   // names no band section: ignored
    EXPECT_TRUE (p.getParam (PluginProcessor::pBiasSlider));
}

TEST (ParameterLayout, TextsReadBackByTheirNumber)
{
    // Text entry reads the number in the text as the parameter's own value: the continuous
    // controls show their value, so their texts round-trip; a stepped control's step number does.
    PluginProcessor p;
    for (auto* base : p.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (base);
        ASSERT_NE (param, nullptr);
        // On/off parameters are skipped, since their texts hold no number.
        if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
            continue;
        const auto& range = param->getNormalisableRange();
        const bool showsItsValue = param->getParameterID() == PluginProcessor::pOutputSlider
                                    || param->getParameterID() == PluginProcessor::pBiasSlider;
        // The two continuous controls are walked 37 intervals at a time (0.37 per step) to keep
        // the loop short. Stepped controls are walked one step at a time.
        for (auto step = range.start; step <= range.end; step += range.interval * (showsItsValue ? 37.0f : 1.0f))
        {
            const auto text = showsItsValue ? param->getText (param->convertTo0to1 (step), 0) : juce::String ((int) step);
            const auto back = param->convertFrom0to1 (param->getValueForText (text));
            // A value read back within a quarter interval counts as the same step.
            EXPECT_NEAR (back, step, 0.25f * range.interval) << param->getParameterID() << " '" << text << "'";
        }
    }
}

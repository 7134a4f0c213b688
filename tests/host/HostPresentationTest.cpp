// What hosts see of the parameters: stepped controls with their step counts and every step's text
// (through JUCE's VST3 hosting and in the LV2 data hosts read), and a state round trip after random
// automation that gives a fresh instance exactly the normalised values the host held.
#include "HostTestSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>

using namespace HostTest;

namespace
{
    struct Stepped
    {
        const char* id;
        const char* name;
        float minimum;
        std::vector<const char*> texts;   // one per step, at "EQ Mult." ×1
    };

    const std::vector<const char*> onOff { "OFF", "ON" };
    const std::vector<const char*> gains { "-12.00", "-9.00", "-6.00", "-4.00", "-2.00", "0.00",
                                           "2.00", "4.00", "6.00", "9.00", "12.00" };

    const std::vector<Stepped> stepped {
        { "qx_k318_infodump_btn", "InfoDump", 0, { " ", " " } },
        { "qx_k318_pol_btn", "Polarity Flip", 0, onOff },
        { "qx_w627_os_btn", "OS SW", 0, onOff },
        { "qx_k318_eq_hpf_sldr", "HPF", 0, { "OFF", "30.0", "50.0", "80", "120" } },
        { "qx_k318_eq_lpf_sldr", "LPF", 0, { "800", "3K", "8K", "15K", "OFF" } },
        { "qx_k318_eq_gainx_sldr", "EQ Mult.", 0, { "0.25", "0.50", "1.00" } },
        { "qx_k318_eq_peaklowshelf_sldr", "EQ L Band", 0, { "Lowshelf", "Peak" } },
        { "qx_k318_eq_peakhighshelf_sldr", "EQ H Band", 0, { "Highshelf", "Peak" } },
        { "qx_k318_eq_lfreq_sldr", "EQ L Freq", 0, { "30", "40", "50", "100", "200", "300", "400" } },
        { "qx_k318_eq_lmfreq_sldr", "EQ LM Freq", 0, { "75", "150", "180", "240", "500", "700", "1000" } },
        { "qx_k318_eq_mhfreq_sldr", "EQ MH Freq", 0, { "800", "1500", "3000", "5000", "8000", "10000", "12500" } },
        { "qx_k318_eq_hfreq_sldr", "EQ H Freq", 0, { "2500", "5000", "7000", "10000", "12500", "15000", "20000" } },
        { "qx_k318_eq_lgain_sldr", "EQ L Gain", -5, gains },
        { "qx_k318_eq_lmgain_sldr", "EQ LM Gain", -5, gains },
        { "qx_k318_eq_mhgain_sldr", "EQ MH Gain", -5, gains },
        { "qx_k318_eq_hgain_sldr", "EQ H Gain", -5, gains },
        { "qx_k318_boostengine_sldr", "Smooth", 0, onOff },
    };

    const char* const continuous[] { "M. Out", "BIAS" };

    //==============================================================================
    // The LV2 data as hosts read it: the bundle's dsp.ttl through serd (sordi), as N-Triples.
    struct Triples
    {
        std::multimap<juce::String, std::pair<juce::String, juce::String>> bySubject;

        std::vector<juce::String> objects (const juce::String& subject, const juce::String& predicate) const
        {
            std::vector<juce::String> result;
            const auto range = bySubject.equal_range (subject);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second.first == predicate)
                    result.push_back (it->second.second);
            return result;
        }
    };

    // A literal's lexical form ("30", "-5"^^<…integer>), or the node itself.
    juce::String lexical (const juce::String& node)
    {
        return node.startsWithChar ('"') ? node.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false)
                                         : node;
    }

    Triples readLv2Data()
    {
        const juce::File dsp (juce::String (KESTRIN_LV2_BUNDLE_DIR) + "/Kestrin.lv2/dsp.ttl");
        juce::ChildProcess sordi;
        Triples triples;
        if (! sordi.start (juce::StringArray { "sordi", "-i", "turtle", "-o", "ntriples", dsp.getFullPathName(),
                                               "file://" + dsp.getFullPathName() }))
        {
            ADD_FAILURE() << "sordi did not start";
            return triples;
        }
        const auto text = sordi.readAllProcessOutput();
        for (auto line : juce::StringArray::fromLines (text))
        {
            line = line.trim();
            if (! line.endsWith (" ."))
                continue;
            line = line.dropLastCharacters (2);
            const auto subject = line.upToFirstOccurrenceOf (" ", false, false);
            const auto rest = line.fromFirstOccurrenceOf (" ", false, false);
            const auto predicate = rest.upToFirstOccurrenceOf (" ", false, false);
            const auto object = rest.fromFirstOccurrenceOf (" ", false, false);
            triples.bySubject.insert ({ subject, { predicate, object } });
        }
        return triples;
    }

    const juce::String lv2Ns ("<http://lv2plug.in/ns/lv2core#");
    juce::String propertyNode (const char* id) { return "<" + juce::String (KESTRIN_LV2_URI) + ":" + id + ">"; }

    // Lets a host setting reach the plug-in and the plug-in's answer reach the host: the VST3
    // host's edit controller is updated on the message thread; an LV2 plug-in takes a value with
    // the next block and announces its values twice a second, in the block after that.
    void settle (juce::AudioPluginInstance& plugin)
    {
        const bool lv2 = plugin.getPluginDescription().pluginFormatName == "LV2";
        for (int round = 0; round < (lv2 ? 8 : 3); ++round)
        {
            render (plugin, round, 256, 256, 44100.0);
            pumpMessages (lv2 ? 100 : 70);
        }
    }
}

//==============================================================================
TEST (HostPresentation, Vst3SeesEveryStepWithItsText)
{
    auto plugin = load (Format::vst3);
    ASSERT_NE (plugin, nullptr);

    for (const auto& s : stepped)
    {
        auto* p = byName (*plugin, s.name);
        ASSERT_NE (p, nullptr) << s.name;
        const auto steps = (int) s.texts.size();
        EXPECT_TRUE (p->isDiscrete()) << s.name;
        EXPECT_EQ (p->getNumSteps(), steps) << s.name;
        for (int k = 0; k < steps; ++k)
            EXPECT_EQ (p->getText ((float) k / (float) (steps - 1), 100), juce::String (s.texts[(size_t) k])) << s.name << " step " << k;
    }

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_TRUE (bypass->isDiscrete());
    EXPECT_EQ (bypass->getNumSteps(), 2);

    for (const auto* name : continuous)
    {
        auto* p = byName (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        EXPECT_FALSE (p->isDiscrete()) << name;
    }

    // The gain texts follow "EQ Mult.".
    auto* multiplier = byName (*plugin, "EQ Mult.");
    multiplier->setValueNotifyingHost (0.0f);
    settle (*plugin);
    EXPECT_EQ (byName (*plugin, "EQ L Gain")->getText (1.0f, 100), "3.00");
    EXPECT_EQ (byName (*plugin, "EQ L Gain")->getText (0.1f, 100), "-2.25");
}

TEST (HostPresentation, Lv2DataLabelsEveryStepAndOffersOneBypass)
{
    const auto data = readLv2Data();
    ASSERT_FALSE (data.bySubject.empty());

    for (const auto& s : stepped)
    {
        const auto property = propertyNode (s.id);
        std::map<float, juce::String> points;
        for (const auto& point : data.objects (property, lv2Ns + "scalePoint>"))
        {
            const auto labels = data.objects (point, "<http://www.w3.org/2000/01/rdf-schema#label>");
            const auto values = data.objects (point, "<http://www.w3.org/1999/02/22-rdf-syntax-ns#value>");
            ASSERT_EQ (labels.size(), 1u) << s.name;
            ASSERT_EQ (values.size(), 1u) << s.name;
            points[lexical (values[0]).getFloatValue()] = lexical (labels[0]);
        }

        // One point per step, on the plug-in's own values (the property's range is in steps).
        ASSERT_EQ (points.size(), s.texts.size()) << s.name;
        int k = 0;
        for (const auto& [value, label] : points)
        {
            EXPECT_EQ (value, s.minimum + (float) k) << s.name;
            EXPECT_EQ (label, juce::String (s.texts[(size_t) k])) << s.name << " step " << k;
            ++k;
        }
        EXPECT_EQ (lexical (data.objects (property, lv2Ns + "minimum>").at (0)).getFloatValue(), s.minimum) << s.name;
        EXPECT_EQ (lexical (data.objects (property, lv2Ns + "maximum>").at (0)).getFloatValue(),
                   s.minimum + (float) s.texts.size() - 1.0f) << s.name;
    }

    // The continuous controls: no scale points; "M. Out" in decibels.
    EXPECT_TRUE (data.objects (propertyNode ("qx_k318_output_sldr"), lv2Ns + "scalePoint>").empty());
    EXPECT_TRUE (data.objects (propertyNode ("qx_k318_bias_sldr"), lv2Ns + "scalePoint>").empty());
    EXPECT_EQ (data.objects (propertyNode ("qx_k318_output_sldr"), "<http://lv2plug.in/ns/extensions/units#unit>"),
               std::vector<juce::String> { "<http://lv2plug.in/ns/extensions/units#db>" });

    // Nineteen properties; the bypass is the host's enabled port alone.
    const auto plugin = "<" + juce::String (KESTRIN_LV2_URI) + ">";
    const auto writable = data.objects (plugin, "<http://lv2plug.in/ns/ext/patch#writable>");
    EXPECT_EQ (writable.size(), 19u);
    EXPECT_EQ (std::count (writable.begin(), writable.end(), propertyNode ("qx_k318_bypass_btn")), 0);
    EXPECT_TRUE (data.objects (propertyNode ("qx_k318_bypass_btn"), "<http://www.w3.org/1999/02/22-rdf-syntax-ns#type>").empty());
}

//==============================================================================
// Random automation, also between the steps and on the bypass, then save and restore into a fresh
// instance: the host's values of the first instance come back exactly, and sit on the steps.
class HostRoundTrip : public PerFormat {};

TEST_P (HostRoundTrip, RandomAutomationRoundTripsExactlyIntoAFreshInstance)
{
    std::mt19937 random (1717);
    std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);

    for (int round = 0; round < 3; ++round)
    {
        auto first = load (GetParam());
        ASSERT_NE (first, nullptr);
        prepare (*first, 44100.0, 256);
        for (int k = 0; k < 2; ++k)
        {
            for (auto* p : ownParameters (*first))
                p->setValueNotifyingHost (anywhere (random));
            settle (*first);
        }

        juce::MemoryBlock state;
        first->getStateInformation (state);

        auto fresh = load (GetParam());
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (state.getData(), (int) state.getSize());
        prepare (*fresh, 44100.0, 256);
        settle (*fresh);

        const auto held = ownParameters (*first), restored = ownParameters (*fresh);
        ASSERT_EQ (held.size(), GetParam() == Format::vst3 ? 20u : 19u);
        ASSERT_EQ (restored.size(), held.size());
        for (size_t i = 0; i < held.size(); ++i)
        {
            const auto name = held[i]->getName (100).toStdString();
            EXPECT_EQ (restored[i]->getName (100), held[i]->getName (100));
            EXPECT_EQ (restored[i]->getValue(), held[i]->getValue()) << name << " round " << round;

            // On a step of the plug-in's own range.
            const auto last = (float) (stepsOf (held[i]) - 1);
            const auto step = held[i]->getValue() * last;
            EXPECT_NEAR (step, std::round (step), 1.0e-3f * juce::jmax (1.0f, last / 100.0f)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostRoundTrip, ::testing::Values (Format::vst3, Format::lv2), formatTestName);

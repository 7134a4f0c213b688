/*
 * Hosts the built plug-in binaries in both VST3 and LV2 form through JUCE's plug-in format classes
 * and checks what a host sees: the parameter list with names, default texts and normalised
 * defaults, state that round-trips byte for byte between instances, finite audio, and limits on
 * hostile state and oversized window heights. Every test is parameterised on Format and begins
 * with load(), which returns null when no description is found, while render() pushes a fixed
 * stereo sine through processBlock. main() points HOME at a temporary directory before JUCE's GUI
 * initialiser runs, so preset files read and written during the tests stay inside it.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>

#include "HostDisplay.h"

// Loads the built plug-in binaries through JUCE's hosting classes, the way a host does.
namespace
{
    // Chooses the format class load() uses; it is also the value each parameterised test runs
    // with.
    enum class Format { vst3, lv2 };

    // Three parallel tables of 20 entries, indexed together: the identifier suffix, the display
    // name and the default-value text of each parameter, in the order the VST3 instance lists
    // them.
    const char* const expectedIds[] {
        "qx_k318_infodump_btn", "qx_k318_bypass_btn", "qx_k318_pol_btn", "qx_w627_os_btn",
        "qx_k318_eq_hpf_sldr", "qx_k318_eq_lpf_sldr", "qx_k318_eq_gainx_sldr",
        "qx_k318_eq_peaklowshelf_sldr", "qx_k318_eq_peakhighshelf_sldr",
        "qx_k318_eq_lfreq_sldr", "qx_k318_eq_lmfreq_sldr", "qx_k318_eq_mhfreq_sldr", "qx_k318_eq_hfreq_sldr",
        "qx_k318_eq_lgain_sldr", "qx_k318_eq_lmgain_sldr", "qx_k318_eq_mhgain_sldr", "qx_k318_eq_hgain_sldr",
        "qx_k318_output_sldr", "qx_k318_bias_sldr", "qx_k318_boostengine_sldr",
    };
    const char* const expectedNames[] {
        "InfoDump", "Bypass", "Polarity Flip", "OS SW", "HPF", "LPF", "EQ Mult.", "EQ L Band", "EQ H Band",
        "EQ L Freq", "EQ LM Freq", "EQ MH Freq", "EQ H Freq", "EQ L Gain", "EQ LM Gain", "EQ MH Gain",
        "EQ H Gain", "M. Out", "BIAS", "Smooth",
    };
    // The first entry is a single space, not an empty text.
    const char* const expectedDefaultTexts[] {
        " ", "Off", "OFF", "ON", "OFF", "OFF", "1.00", "Peak", "Peak", "30", "75", "800", "2500",
        "0.00", "0.00", "0.00", "0.00", "0.00 dB", "0.00", "OFF",
    };

    // Runs the message loop on this thread for the given time, so that asynchronous work posted by
    // a hosted instance (parameter updates, editor events) gets handled.
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // VST3 scans the bundle file directly, whereas LV2 first needs the bundle directory as a
    // search path and is then found by URI. Only the first description is instantiated. Returns
    // null when nothing is found; a non-empty creation error fails the current test, but the
    // instance, possibly null, is still returned.
    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        std::unique_ptr<juce::AudioPluginFormat> pluginFormat;

        if (format == Format::vst3)
        {
            pluginFormat = std::make_unique<juce::VST3PluginFormat>();
            pluginFormat->findAllTypesForFile (descriptions, KESTRIN_VST3_BUNDLE);
        }
        else
        {
            pluginFormat = std::make_unique<juce::LV2PluginFormat>();
            // Searches recursively and leaves out plug-ins that need asynchronous instantiation.
            pluginFormat->searchPathsForPlugins (juce::FileSearchPath (KESTRIN_LV2_BUNDLE_DIR), true, false);
            pluginFormat->findAllTypesForFile (descriptions, KESTRIN_LV2_URI);
        }

        if (descriptions.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = pluginFormat->createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    // Matches by suffix because a hosted parameter's identifier can carry more in front of the
    // plug-in's own ID. Only parameters that expose an identifier are checked, and the first match
    // wins.
    juce::AudioProcessorParameter* findById (juce::AudioPluginInstance& plugin, const juce::String& id)
    {
        for (auto* p : plugin.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (withId->getParameterID().endsWith (id))
                    return p;
        return nullptr;
    }

    // An LV2 host names the enabled port "Bypass" too, so names are looked up through identifiers
    // where the format keeps them (VST3 hosts see numeric identifiers instead).
    juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        // First maps the name to its identifier through the parallel tables; when no identifier
        // matches, it falls back to the first parameter with that exact name. Under LV2, "Bypass"
        // finds no bypass identifier and so resolves by name to the enabled port at index 0.
        for (int i = 0; i < 20; ++i)
            if (name == expectedNames[i])
                if (auto* p = findById (plugin, expectedIds[i]))
                    return p;

        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Both channels carry a 440 Hz sine of amplitude 0.25 computed at 44.1 kHz, with the right
    // channel inverted; the counter n keeps the phase running across blocks. Only the left output
    // is collected, giving blocks × blockSize samples, e.g. 40 × 512 = 20480 in ProcessesAudio.
    std::vector<float> render (juce::AudioPluginInstance& plugin, int blocks, int blockSize = 512)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int n = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++n)
            {
                const auto x = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * n / 44100.0);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, -x);
            }
            // processBlock overwrites the buffer in place, and the next iteration refills it; no
            // MIDI is sent.
            plugin.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    // Empty fixture: GetParam() supplies the format.
    class HostedPlugin : public ::testing::TestWithParam<Format> {};
}

TEST_P (HostedPlugin, ListsTheTwentyParameters)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    EXPECT_EQ (plugin->getName(), "Kestrin");

    if (GetParam() == Format::vst3)
    {
        ASSERT_EQ (params.size(), 20);
        // VST3 keeps the plug-in's own order and texts.
        for (int i = 0; i < 20; ++i)
        {
            EXPECT_EQ (params[i]->getName (100), expectedNames[i]) << i;
            // Compares the text each parameter shows for its own default value.
            EXPECT_EQ (params[i]->getText (params[i]->getDefaultValue(), 100), expectedDefaultTexts[i]) << i;
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]))
                EXPECT_FALSE (withId->getParameterID().isEmpty());
        }
        EXPECT_NE (plugin->getBypassParameter(), nullptr);
    }
    else
    {
        // JUCE's LV2 host lists the parameters by URI, and the designated "enabled" port through
        // which an LV2 host bypasses: the plug-in's own bypass parameter is not offered a second time.
        ASSERT_EQ (params.size(), 20);
        juce::StringArray names;
        for (auto* p : params)
            names.add (p->getName (100));
        // The enabled port must come first under that name.
        EXPECT_EQ (names.indexOf ("Bypass"), 0) << names.joinIntoString (", ");   // the enabled port
        // Searching again from index 1 proves "Bypass" appears only once.
        EXPECT_EQ (names.indexOf ("Bypass", false, 1), -1) << names.joinIntoString (", ");
        for (int i = 0; i < 20; ++i)
        {
            auto* param = findById (*plugin, expectedIds[i]);
            // Under LV2 the plug-in's bypass identifier must be absent, because the enabled port
            // replaces it.
            if (juce::String (expectedIds[i]) == "qx_k318_bypass_btn")
            {
                EXPECT_EQ (param, nullptr);
                continue;
            }
            ASSERT_NE (param, nullptr) << expectedIds[i];
            EXPECT_EQ (param->getName (100), expectedNames[i]);
        }
    }

    // Default values, read as a host sees them (normalised).
    const struct { const char* name; float normalised; } defaults[] {
        { "OS SW", 1.0f }, { "LPF", 1.0f }, { "HPF", 0.0f }, { "EQ Mult.", 1.0f }, { "EQ L Gain", 0.5f },
        { "BIAS", 0.5f }, { "M. Out", 0.5f }, { "EQ L Band", 1.0f }, { "Bypass", 0.0f },
    };
    // Each value must match within 1e-6; a name that resolves to no parameter would be
    // dereferenced here.
    for (const auto& d : defaults)
        EXPECT_NEAR (findByName (*plugin, d.name)->getValue(), d.normalised, 1.0e-6f) << d.name;
}

TEST_P (HostedPlugin, StateRoundTripsBetweenInstances)
{
    auto first = load (GetParam());
    auto second = load (GetParam());
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const struct { const char* name; float normalised; } changes[] {
        { "EQ L Gain", 0.8f }, { "BIAS", 0.25f }, { "LPF", 0.5f }, { "EQ Mult.", 0.0f }, { "Polarity Flip", 1.0f },
    };
    // Under LV2 these changes only reach the plug-in during a processed block, which is why
    // prepare, one block and a message pump come before the state is read.
    for (const auto& c : changes)
        findByName (*first, c.name)->setValueNotifyingHost (c.normalised);

    // Parameter changes reach an LV2 plug-in with the next block.
    first->prepareToPlay (44100.0, 512);
    render (*first, 1);
    pumpMessages (50);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    // A blob larger than 8 bytes must carry content beyond a bare header.
    ASSERT_GT (state.getSize(), 8u);
    // The second instance is also prepared and run for one block after restoring, so its LV2
    // values are updated before the comparison.
    second->setStateInformation (state.getData(), (int) state.getSize());
    second->prepareToPlay (44100.0, 512);
    render (*second, 1);
    pumpMessages (50);

    for (const auto& c : changes)
        EXPECT_NEAR (findByName (*second, c.name)->getValue(), findByName (*first, c.name)->getValue(), 1.0e-6f) << c.name;

    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Equal bytes after re-saving show the restore lost nothing and that saving gives the same
    // result from the same settings.
    EXPECT_EQ (again, state);
}

TEST_P (HostedPlugin, ProcessesAudio)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin->prepareToPlay (44100.0, 512);
    pumpMessages (100);

    const auto out = render (*plugin, 40);
    double energy = 0.0;
    for (auto x : out)
    {
        ASSERT_TRUE (std::isfinite (x));
        energy += (double) x * x;
    }
    // The left input alone carries about 20480 × 0.25² / 2 = 640 of energy, so this threshold only
    // rules out near-silence.
    EXPECT_GT (energy, 1.0);
    plugin->releaseResources();
}

namespace
{
    // Identifiers written into the hostile state, matched by position to the values of each case;
    // the eighth is the bypass switch.
    const char* const hostileIds[] {
        "qx_k318_output_sldr", "qx_k318_bias_sldr", "qx_k318_eq_lgain_sldr", "qx_k318_eq_hfreq_sldr",
        "qx_k318_eq_lpf_sldr", "qx_k318_eq_hpf_sldr", "qx_k318_eq_gainx_sldr", "qx_k318_bypass_btn",
    };

    // A state blob whose parameter children carry the given values (one per entry of hostileIds)
    // and whose window height is the given text.
    juce::MemoryBlock hostileState (const std::vector<const char*>& values, const char* height)
    {
        // A "K318" root with one PARAM child per given value (id and value attributes) and one
        // EXTRA child for the height, wrapped by copyXmlToBinary, the form getXmlFromBinary reads
        // back.
        juce::XmlElement root ("K318");
        for (size_t i = 0; i < values.size(); ++i)
        {
            auto* param = root.createNewChildElement ("PARAM");
            param->setAttribute ("id", hostileIds[i]);
            param->setAttribute ("value", values[i]);
        }
        auto* size = root.createNewChildElement ("EXTRA");
        size->setAttribute ("id", "qx_k318_height");
        size->setAttribute ("value", height);

        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        return blob;
    }

    // Opens the plug-in's editor in a window, as a host does, and returns its size.
    juce::Rectangle<int> editorSize (juce::AudioPluginInstance& plugin)
    {
        // Returns an empty rectangle when there is no editor, and fitsTheDisplay rejects that
        // because 0 < 265. The size is read before the editor goes into a window. The window is
        // hidden and its events handled before it is destroyed, which also deletes the editor it
        // owns.
        auto* editor = plugin.createEditorIfNeeded();
        if (editor == nullptr)
            return {};
        pumpMessages (50);
        const auto size = editor->getLocalBounds();
        auto window = std::make_unique<juce::DocumentWindow> ("Kestrin", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (editor, true);
        window->setVisible (true);
        pumpMessages (60);
        window->setVisible (false);
        pumpMessages (60);
        window.reset();
        pumpMessages (20);
        return size;
    }

    // Requires at least 265 × 686 and at most the total display area, but never rejects 265 × 686
    // itself. For example, on an 800 × 600 display a 265 × 686 editor passes while 265 × 700
    // fails.
    bool fitsTheDisplay (juce::Rectangle<int> size)
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        return size.getWidth() >= 265 && size.getHeight() >= 686
                && size.getWidth() <= juce::jmax (265, area.getWidth()) && size.getHeight() <= juce::jmax (686, area.getHeight());
    }
}

// Host chunks from a damaged project or a hostile file: every parameter the host reads stays a
// number in range, audio stays finite, and the editor opens at a size that fits the screen.
TEST_P (HostedPlugin, HostileStateIsLimited)
{
    // Each case gives all eight parameters non-finite, out-of-range or non-integer values,
    // together with a non-finite or very large height. All of them are stored as text and left to
    // the plug-in's parsing.
    const struct { std::vector<const char*> values; const char* height; } cases[] {
        { { "nan", "nan", "nan", "nan", "nan", "nan", "nan", "nan" }, "nan" },
        { { "inf", "inf", "inf", "inf", "inf", "inf", "inf", "inf" }, "inf" },
        { { "-inf", "-inf", "-inf", "-inf", "-inf", "-inf", "-inf", "-inf" }, "100000" },
        { { "1e9", "-1e9", "77", "-77", "1e39", "-1e39", "5.5", "3e38" }, "30000" },
        { { "0", "1", "2", "1", "0", "1", "3", "4" }, "1e30" },
    };

    for (const auto& c : cases)
    {
        // A fresh instance per case, so no earlier case's state carries over.
        auto plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr);
        const auto blob = hostileState (c.values, c.height);
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        plugin->setPlayConfigDetails (2, 2, 44100.0, 512);
        plugin->prepareToPlay (44100.0, 512);
        const auto out = render (*plugin, 4);   // LV2 takes parameter changes with a block
        pumpMessages (50);

        for (auto* p : plugin->getParameters())
        {
            const auto v = p->getValue();
            // Every hosted parameter, the LV2 enabled port included, must report a finite
            // normalised value in [0, 1].
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (100) << " " << v << " " << c.height;
        }
        for (auto x : out)
            ASSERT_TRUE (std::isfinite (x)) << c.height;

        // The editor is only opened when an X display is set; otherwise the size check is skipped.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            EXPECT_TRUE (fitsTheDisplay (editorSize (*plugin))) << editorSize (*plugin).toString() << " " << c.height;
        plugin->releaseResources();
    }
}

// A Default preset with a huge window height (every new instance starts from it) opens new
// instances' editors at a size that fits the screen.
TEST_P (HostedPlugin, HugeHeightInTheDefaultPresetOpensAFittingEditor)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display (run under xvfb-run)";

    // This instance exists only for its side effect and is destroyed at once.
    load (GetParam());   // makes sure the Default preset exists
    // Lies under the temporary HOME that main sets.
    const auto presetFile = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                .getChildFile ("Orvane/Kestrin/Presets/Default.K318Preset");
    juce::MemoryBlock original;
    ASSERT_TRUE (presetFile.loadFileAsData (original));

    for (const auto* height : { "100000", "1e30", "inf" })
    {
        // Each height starts again from the original bytes. Every existing height entry is
        // removed, walking backwards so removals don't shift entries still to be visited, and
        // exactly one new entry is appended.
        auto xml = juce::AudioProcessor::getXmlFromBinary (original.getData(), (int) original.getSize());
        ASSERT_NE (xml, nullptr);
        for (int i = xml->getNumChildElements(); --i >= 0;)
            if (xml->getChildElement (i)->getStringAttribute ("id") == "qx_k318_height")
                xml->removeChildElement (xml->getChildElement (i), true);
        auto* entry = xml->createNewChildElement ("EXTRA");
        entry->setAttribute ("id", "qx_k318_height");
        entry->setAttribute ("value", height);
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        // The preset is overwritten before the next load, so that instance starts from the edited
        // height.
        ASSERT_TRUE (presetFile.replaceWithData (edited.getData(), edited.getSize()));

        auto plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr);
        plugin->setPlayConfigDetails (2, 2, 44100.0, 512);
        plugin->prepareToPlay (44100.0, 512);
        EXPECT_TRUE (fitsTheDisplay (editorSize (*plugin))) << height;
        plugin->releaseResources();
    }
    // Puts the original preset back; an earlier failed assertion returns before reaching this.
    ASSERT_TRUE (presetFile.replaceWithData (original.getData(), original.getSize()));
}

// Runs every HostedPlugin test once per format, with the suffixes VST3 and LV2.
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return info.param == Format::vst3 ? "VST3" : "LV2"; });

int main (int argc, char** argv)
{
    // The plug-in writes its preset folder under the user's documents: keep the run inside a
    // throwaway home, which also keeps installed LV2 copies in ~/.lv2 out of the search.
    const auto home = juce::File::createTempFile ("kestrin-host-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Removed so that neither can direct the documents or configuration lookup away from the new
    // HOME.
    unsetenv ("XDG_DOCUMENTS_DIR");
    unsetenv ("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest (&argc, argv);
    HostTest::createWindowManagerAtoms();
    int result = 0;
    {
        // The initialiser lives only for the test run, so JUCE shuts down before the temporary
        // home is deleted.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}

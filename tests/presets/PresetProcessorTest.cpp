/*
 * Tests what a PluginProcessor does with the preset folder while it is being constructed. On a
 * fresh install it creates the folder and a default preset holding the parameter defaults.
 * Otherwise it loads the stored default into the parameters and both compare slots. It leaves the
 * files alone when the default's name differs only in case, when a file does not decode, or when
 * the folder cannot be written. Each test starts from PresetFolderTest's own temporary home, so
 * the folder is missing at first, and files are seeded before the processor is built because
 * loading happens inside the constructor.
 */
#include "PresetTestSupport.h"
#include "PluginProcessor.h"
#include "PresetManager.h"

using namespace PresetTest;

namespace
{
    class PresetAtConstruction : public PresetFolderTest
    {
    protected:
        // Lists only files whose names end in the preset extension, ignoring case, and sorts them
        // ignoring case, so "Another.K318Preset" comes before "default.k318preset" whatever order
        // the directory returns.
        juce::StringArray presetFileNames() const
        {
            juce::StringArray names;
            for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
                if (f.getFileName().endsWithIgnoreCase (Globals::PresetExtention))
                    names.add (f.getFileName());
            names.sort (true);
            return names;
        }

        // Reads the plain, unnormalised value from the tree's atomic; id must name an existing
        // parameter because the pointer is used directly.
        static float valueOf (PluginProcessor& p, const juce::String& id)
        {
            return p.apvts.getRawParameterValue (id)->load();
        }

        // Converts the plain value into the 0..1 range and sets it with host notification, so
        // listeners see it as they would see a host change.
        static void setValue (PluginProcessor& p, const juce::String& id, float value)
        {
            auto* param = p.apvts.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        // Returns the first PARAM child whose id matches exactly, or nullptr; tests use it both to
        // read and to edit a preset's XML.
        static juce::XmlElement* paramNode (juce::XmlElement& root, const juce::String& id)
        {
            for (auto* child : root.getChildWithTagNameIterator ("PARAM"))
                if (child->getStringAttribute ("id") == id)
                    return child;
            return nullptr;
        }
    };
}

TEST_F (PresetAtConstruction, FreshInstallCreatesTheFolderAndADefaultPresetOfTheDefaults)
{
    ASSERT_FALSE (folder.exists());

    PluginProcessor processor;

    EXPECT_EQ (presetFileNames().joinIntoString ("|"), "Default.K318Preset");
    ASSERT_EQ (processor.presetManager.presetFiles.size(), 1);
    EXPECT_EQ (processor.presetManager.presetFiles[0], folder.getChildFile ("Default.K318Preset"));
    EXPECT_EQ (processor.presetManager.presetFolder, folder);

    auto xml = PresetFiles::readPresetXml (preset ("Default"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "K318");
    EXPECT_EQ (xml->getNumChildElements(), 21);   // twenty parameters and the added name entry
    // A default written at first start carries only the name entry, never an index entry.
    EXPECT_TRUE (extrasWithId (*xml, Globals::pPresetIndex).isEmpty());
    const auto names = extrasWithId (*xml, Globals::pPresetName);
    ASSERT_EQ (names.size(), 1);
    EXPECT_EQ (names[0]->getStringAttribute ("value"), "Default");

    // Every parameter must be stored in the file and live in the processor at its default,
    // converted from the normalised default to the plain range.
    for (auto* param : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);
        auto* node = paramNode (*xml, ranged->getParameterID());
        ASSERT_NE (node, nullptr) << ranged->getParameterID();
        const auto defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        EXPECT_EQ ((float) node->getDoubleAttribute ("value"), defaultValue) << ranged->getParameterID();
        EXPECT_EQ (valueOf (processor, ranged->getParameterID()), defaultValue) << ranged->getParameterID();
    }

    // Both compare slots hold the state the construction ended with.
    EXPECT_EQ (processor.activeStateSlot, 0);
    EXPECT_EQ (processor.stateSlotA, processor.stateSlotB);
    // Serialising the current state and comparing it to slot A shows that the slot holds exactly
    // the state the processor has now.
    juce::MemoryBlock now;
    processor.getStateInformation (now);
    EXPECT_EQ (processor.stateSlotA, now);
}

TEST_F (PresetAtConstruction, NewInstanceStartsFromTheStoredDefaultPreset)
{
    { PluginProcessor first; }

    // The first processor, destroyed at once, has created the default file; its low EQ gain is
    // then edited to 3 so that the second processor can only get 3 by reading the file.
    ASSERT_TRUE (PresetFiles::rewritePresetFile (preset ("Default"), [] (juce::XmlElement& xml)
    {
        paramNode (xml, PluginProcessor::pEqLGainSlider)->setAttribute ("value", 3.0);
    }));

    PluginProcessor second;
    EXPECT_EQ (valueOf (second, PluginProcessor::pEqLGainSlider), 3.0f);
    EXPECT_EQ (second.eqLGainValue.get(), 3.0f);   // reached the dispatch through the listener
    EXPECT_EQ (second.getEXTRAState (Globals::pPresetName, Globals::pEXTRATree).toString(), "Default");

    juce::MemoryBlock now;
    second.getStateInformation (now);
    EXPECT_EQ (second.stateSlotA, now);
    EXPECT_EQ (second.stateSlotB, now);
}

// A default stored in lower case is taken as the default, so no second "Default" file is made, and
// its gain of -2 is loaded; the manager lists it first, ahead of "Another".
TEST_F (PresetAtConstruction, DefaultInAnotherLetterCaseIsNotDuplicated)
{
    auto state = makeState (-2.0f);
    writeBlob (folder.getChildFile ("default.k318preset"), *state);
    writeBlob (preset ("Another"), *makeState());

    PluginProcessor processor;

    EXPECT_EQ (presetFileNames().joinIntoString ("|"), "Another.K318Preset|default.k318preset");
    EXPECT_EQ (fileNames (processor.presetManager.presetFiles).joinIntoString ("|"), "default.k318preset|Another.K318Preset");
    EXPECT_EQ (valueOf (processor, PluginProcessor::pEqLGainSlider), -2.0f);
}

TEST_F (PresetAtConstruction, UndecodableDefaultIsKeptAndLoadsNothing)
{
    // A fixed 16-byte block that the test expects not to decode; the file must survive byte for
    // byte, and parameters keep their declared defaults (LPF 4, low gain 0).
    const juce::MemoryBlock junk ("VC2!\0\0\0\0<K318/>", 16);
    writeBytes (preset ("Default"), junk);

    PluginProcessor processor;

    EXPECT_EQ (readBytes (preset ("Default")), junk);
    EXPECT_EQ (presetFileNames().joinIntoString ("|"), "Default.K318Preset");
    EXPECT_EQ (valueOf (processor, PluginProcessor::pLpfSlider), 4.0f);
    EXPECT_EQ (valueOf (processor, PluginProcessor::pEqLGainSlider), 0.0f);
}

TEST_F (PresetAtConstruction, StoredIndexOutsideTheListLoadsNothing)
{
    writeBlob (preset ("Default"), *makeState (1.0f));
    writeBlob (preset ("Loud"), *makeState (5.0f));

    PluginProcessor processor;
    ASSERT_EQ (processor.presetManager.presetFiles.size(), 2);
    ASSERT_EQ (valueOf (processor, PluginProcessor::pEqLGainSlider), 1.0f);

    // With two presets, indices -1, 2 and 1000 fall outside the list, so the -3 set before each
    // call stays; 1 loads Loud (5) and 0 loads Default (1).
    const struct { int index; float expectedGain; } cases[] {
        { -1, -3.0f }, { 2, -3.0f }, { 1000, -3.0f }, { 1, 5.0f }, { 0, 1.0f },
    };

    for (const auto& c : cases)
    {
        // Reset before each case, so a case that loads nothing is visible as -3.
        setValue (processor, PluginProcessor::pEqLGainSlider, -3.0f);
        processor.setEXTRAState (c.index, Globals::pPresetIndex, Globals::pEXTRATree);

        processor.loadPresetLibraryAtConstruction();

        EXPECT_EQ (valueOf (processor, PluginProcessor::pEqLGainSlider), c.expectedGain) << "index " << c.index;
    }
}

TEST_F (PresetAtConstruction, UnwritableFolderLeavesTheDefaults)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";

    // Three levels above the preset folder is taken as the documents folder; making it 0555 keeps
    // the preset folder from being created beneath it.
    const auto documents = folder.getParentDirectory().getParentDirectory().getParentDirectory();
    ASSERT_TRUE (documents.createDirectory());
    ASSERT_EQ (::chmod (documents.getFullPathName().toRawUTF8(), 0555), 0);

    // Permissions are restored right after construction, so the temporary home can still be
    // deleted when the test ends.
    PluginProcessor processor;
    ::chmod (documents.getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (processor.presetManager.presetFiles.isEmpty());
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (valueOf (processor, PluginProcessor::pLpfSlider), 4.0f);
}

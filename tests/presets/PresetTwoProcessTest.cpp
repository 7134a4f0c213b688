/*
 * A stress test, built only when a helper program's path is defined at compile time. It seeds a
 * preset folder with seven valid presets that carry a stale index, plus two files that must not
 * decode. It then runs the helper twice at once on that folder and waits for both. Afterwards it
 * checks exit codes and reported round counts, that every seeded preset still exists and decodes,
 * that the junk files are byte-identical and no temporaries remain, and that one more scan leaves
 * every index and name entry consistent with the list.
 */
#include "PresetTestSupport.h"
#include "PresetManager.h"

using namespace PresetTest;

#ifdef KESTRIN_PRESET_STRESS_PATH

// An empty fixture, used only for its temporary home and preset folder.
class PresetTwoProcesses : public PresetFolderTest {};

// Two processes scan, load, overwrite and save presets in one folder at the same time, as two
// plug-in instances in two hosts would. Afterwards no preset may be missing or fail to decode,
// the undecodable file must be untouched and no temporary may be left behind.
TEST_F (PresetTwoProcesses, HammeringOneFolderLosesAndCorruptsNothing)
{
    const juce::StringArray seeded { "Default", "Air", "Bass", "Crunch", "Drums", "Echo", "Fat" };
    for (int i = 0; i < seeded.size(); ++i)
    {
        // Low gains cycle through 0 to 4 so that presets differ; index 99 matches no position, so
        // any scan must rewrite it.
        auto state = makeState ((float) (i % 5));
        addExtra (*state, Globals::pPresetIndex, 99);
        writeBlob (preset (seeded[i]), *state);
    }

    juce::MemoryBlock junk (300);
    // A fixed seed gives the same noise on every run.
    juce::Random (6).fillBitsRandomly (junk.getData(), junk.getSize());
    writeBytes (preset ("Junk Noise"), junk);
    const juce::MemoryBlock junkZeroLength ("VC2!\0\0\0\0<K318/>", 16);
    writeBytes (preset ("Junk Zero"), junkZeroLength);

    const juce::String helper (KESTRIN_PRESET_STRESS_PATH);
    ASSERT_TRUE (juce::File (helper).existsAsFile()) << helper;

    juce::ChildProcess first, second;
    // Both helpers get the same arguments except the last, so the two processes differ.
    ASSERT_TRUE (first.start (juce::StringArray { helper, folder.getFullPathName(), "4", "1" }));
    ASSERT_TRUE (second.start (juce::StringArray { helper, folder.getFullPathName(), "4", "2" }));

    const auto firstOutput = first.readAllProcessOutput();    // returns when the process exits
    const auto secondOutput = second.readAllProcessOutput();
    ASSERT_TRUE (first.waitForProcessToFinish (60000));
    ASSERT_TRUE (second.waitForProcessToFinish (60000));

    EXPECT_EQ (first.getExitCode(), 0u) << firstOutput;
    EXPECT_EQ (second.getExitCode(), 0u) << secondOutput;
    for (auto* output : { &firstOutput, &secondOutput })
        EXPECT_GT (output->fromFirstOccurrenceOf ("rounds ", false, false).getIntValue(), 2) << *output;

    for (auto& name : seeded)
        EXPECT_TRUE (preset (name).existsAsFile()) << name << " went missing";

    int presets = 0;
    for (auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
    {
        const auto fileName = file.getFileName();
        EXPECT_FALSE (PresetFiles::isTemporaryFileName (fileName)) << "left behind: " << fileName;

        // Skips files without the exact, case-sensitive extension and the two junk files, which
        // are checked byte for byte below.
        if (! fileName.endsWith (Globals::PresetExtention) || fileName.startsWith ("Junk"))
            continue;

        ++presets;
        auto xml = PresetFiles::readPresetXml (file);
        ASSERT_NE (xml, nullptr) << fileName << " does not decode";
        EXPECT_EQ (xml->getTagName(), "K318") << fileName;
    }
    // At least as many as were seeded; more are allowed, since the helpers may save new presets.
    EXPECT_GE (presets, seeded.size());

    EXPECT_EQ (readBytes (preset ("Junk Noise")), junk);
    EXPECT_EQ (readBytes (preset ("Junk Zero")), junkZeroLength);

    // One more scan from here settles every index and name entry.
    PresetManager manager;
    manager.presetFolder = folder;
    const auto list = manager.buildPresetList();
    // Each index entry must equal the file's position in the new list, and there must be exactly
    // one name entry, equal to the name derived from the file.
    for (int i = 0; i < list.size(); ++i)
    {
        if (list[i].getFileName().startsWith ("Junk"))
            continue;
        auto xml = PresetFiles::readPresetXml (list[i]);
        ASSERT_NE (xml, nullptr);
        for (auto* entry : extrasWithId (*xml, Globals::pPresetIndex))
            EXPECT_EQ (entry->getIntAttribute ("value"), i) << list[i].getFileName();
        ASSERT_EQ (extrasWithId (*xml, Globals::pPresetName).size(), 1);
        EXPECT_EQ (extrasWithId (*xml, Globals::pPresetName)[0]->getStringAttribute ("value"), PresetManager::presetNameOf (list[i]));
    }
}

#endif

/*
 * Tests how PresetManager orders and lists presets. It moves the first file named Default, in any
 * letter case, to the front and bubble-sorts the rest case-insensitively. It derives a preset name
 * by cutting the last eleven characters. Listing a folder keeps only files with the preset
 * extension in any letter case, deletes dot-files that carry it, appends to a given list and
 * leaves file contents as they were. Ordering cases use made-up paths that are never opened, while
 * listing tests work in the PresetFolderTest folder.
 */
#include "PresetTestSupport.h"
#include "PresetManager.h"

using namespace PresetTest;

namespace
{
    struct OrderingCase
    {
        const char* what;
        juce::StringArray listed;     // names without extension, in directory order
        juce::StringArray expected;   // after moving Default to the top and sorting
    };

    juce::Array<juce::File> filesNamed (const juce::StringArray& names)
    {
        // The path need not exist, since ordering looks only at names.
        const auto folder = juce::File ("/nowhere/Presets");
        juce::Array<juce::File> files;
        for (auto& name : names)
            files.add (folder.getChildFile (name + Globals::PresetExtention));
        return files;
    }

    juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (auto& file : files)
            names.add (file.getFileNameWithoutExtension());
        return names;
    }
}

TEST (PresetOrdering, DefaultFirstThenBubbleSortOfTheRest)
{
    // Example trace: {c, b, Default, a} swaps c into Default's place, giving {Default, b, c, a},
    // and then the sort, which never moves the first entry, turns b, c, a into a, b, c. Names that
    // compare equal ignoring case swap each time they meet, so a and A trade places once in one
    // pass and twice in two passes.
    const OrderingCase cases[] {
        { "swap then sort", { "b", "Default", "a" }, { "Default", "a", "b" } },
        { "Default in any letter case", { "x", "DEFAULT", "c" }, { "DEFAULT", "c", "x" } },
        { "swap moves the first file to Default's place", { "c", "b", "Default", "a" }, { "Default", "a", "b", "c" } },
        { "only the first Default moves", { "a", "default", "Default" }, { "default", "a", "Default" } },
        { "reverse order needs every pass", { "Default", "d", "c", "b", "a" }, { "Default", "a", "b", "c", "d" } },
        { "sort ignores letter case", { "Default", "beta", "Alpha", "alpine" }, { "Default", "Alpha", "alpine", "beta" } },
        { "without Default the first listed stays first", { "m", "c", "a" }, { "m", "a", "c" } },
        { "equal names swap on every meeting (one pass)", { "Default", "a", "A" }, { "Default", "A", "a" } },
        { "equal names swap on every meeting (two passes)", { "Default", "a", "A", "b" }, { "Default", "a", "A", "b" } },
        { "Default alone", { "Default" }, { "Default" } },
        { "two entries are never sorted", { "b", "a" }, { "b", "a" } },
        { "empty list", {}, {} },
    };

    PresetManager manager;
    for (const auto& c : cases)
    {
        const auto ordered = manager.sortThePresetsAlphabetically (manager.pushTheDefaultToTop (filesNamed (c.listed)));
        // Whole orders are compared as joined strings, so a failure shows the full result labelled
        // with its case.
        EXPECT_EQ (namesOf (ordered).joinIntoString (", "), c.expected.joinIntoString (", ")) << c.what;
    }
}

TEST (PresetOrdering, PushingWithoutDefaultChangesNothing)
{
    PresetManager manager;
    // "Defaults" does not match, so a prefix of Default is not enough.
    const auto files = filesNamed ({ "z", "y", "Defaults" });
    EXPECT_EQ (manager.pushTheDefaultToTop (files), files);
}

TEST (PresetOrdering, PresetNameDropsElevenCharactersWhateverTheyAre)
{
    // The cut is a fixed eleven characters, the length of the preset extension with its dot. Names
    // of eleven characters or fewer give an empty string.
    const struct { const char* fileName; const char* name; } cases[] {
        { "Warm Bus.K318Preset", "Warm Bus" },
        { ".K318Preset", "" },                 // the whole name is the extension
        { "abcdefghijk", "" },                 // eleven characters, no extension at all
        { "short", "" },
        { "Vocal.something1", "Vocal" },       // cut blindly, not checked to be the extension
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::presetNameOf (juce::File ("/p").getChildFile (c.fileName)), juce::String (c.name)) << c.fileName;

    // Counted in characters, not bytes.
    const auto accented = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe6\x98\xa5.K318Preset"));
    EXPECT_EQ (PresetManager::presetNameOf (juce::File ("/p").getChildFile (accented)),
               juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe6\x98\xa5")));
}

//==============================================================================
class PresetListing : public PresetFolderTest {};

TEST_F (PresetListing, MissingFolderGivesNoFiles)
{
    PresetManager manager;
    // Set directly so the manager lists the test folder.
    manager.presetFolder = folder;
    // Listing a missing folder gives an empty result and, as checked below, does not create it.
    EXPECT_TRUE (manager.fillTheFileArray ({}).isEmpty());
    EXPECT_TRUE (manager.buildPresetList().isEmpty());
    EXPECT_FALSE (folder.exists());
}

TEST_F (PresetListing, ListsPresetFilesOnlyAndAppendsToTheGivenList)
{
    writeBlob (preset ("a"), *makeState());
    // The extension is matched in any letter case.
    writeBlob (folder.getChildFile ("b.k318preset"), *makeState());   // extension in another letter case
    writeBlob (folder.getChildFile ("notes.txt"), *makeState());
    // A folder named with the extension and the file inside it are both left out, because only
    // files directly in the folder are listed.
    ASSERT_TRUE (folder.getChildFile ("Sub" + Globals::PresetExtention).createDirectory());
    writeBlob (folder.getChildFile ("Sub" + Globals::PresetExtention).getChildFile ("deep" + Globals::PresetExtention), *makeState());

    PresetManager manager;
    manager.presetFolder = folder;
    const juce::File earlier ("/elsewhere/x.K318Preset");
    const auto files = manager.fillTheFileArray ({ earlier });

    // Three entries: the given file, a and b. notes.txt, the folder and the nested file are left
    // out.
    ASSERT_EQ (files.size(), 3);
    EXPECT_EQ (files[0], earlier);
    auto names = fileNames (files);
    names.remove (0);
    // The order in which the directory lists its files is not fixed, so the names after the given
    // entry are sorted before they are compared.
    names.sort (true);
    EXPECT_EQ (names.joinIntoString ("|"), "a.K318Preset|b.k318preset");
}

TEST_F (PresetListing, DeletesDotFilesWithTheExtensionButNothingElse)
{
    const char* deleted[] { "._Warm.K318Preset", ".hidden.K318Preset", "._x.k318preset" };
    // The kept names either lack the extension or have it followed by another suffix, like the
    // lock file and the temporaries.
    const char* kept[] { "Warm.K318Preset", ".notes.txt", "kestrin-write-4242-00ff.tmp", "._side.K318Preset.tmp", ".kestrin-presets.lock" };

    for (auto* name : deleted)  writeBlob (folder.getChildFile (name), *makeState());
    for (auto* name : kept)     writeBlob (folder.getChildFile (name), *makeState());

    PresetManager manager;
    manager.presetFolder = folder;
    const auto files = manager.fillTheFileArray ({});

    // The deleted dot-files are not listed either.
    EXPECT_EQ (fileNames (files).joinIntoString ("|"), "Warm.K318Preset");
    for (auto* name : deleted)  EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (auto* name : kept)     EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
}

TEST_F (PresetListing, ListInOrderRewritesNothing)
{
    writeBlob (preset ("b"), *makeState());
    writeBlob (preset ("Default"), *makeState());
    writeBlob (preset ("a"), *makeState());
    // The bytes are saved so that a rewrite during listing would show up.
    const auto before = readBytes (preset ("a"));

    PresetManager manager;
    manager.presetFolder = folder;
    // Default comes first, then the rest in sorted order.
    EXPECT_EQ (fileNames (manager.listInOrder()).joinIntoString ("|"), "Default.K318Preset|a.K318Preset|b.K318Preset");
    EXPECT_EQ (readBytes (preset ("a")), before);
}

#include "PresetTestSupport.h"
#include "PresetManager.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace PresetTest;

namespace
{
    class PresetRewrite : public PresetFolderTest
    {
    protected:
        PresetManager manager;

        void SetUp() override
        {
            PresetFolderTest::SetUp();
            manager.presetFolder = folder;
        }

        std::unique_ptr<juce::XmlElement> decoded (const juce::String& name) const
        {
            return PresetFiles::readPresetXml (preset (name));
        }
    };

    juce::MemoryBlock bytesOf (std::initializer_list<const char*> parts, bool terminate = true)
    {
        juce::MemoryOutputStream out;
        for (auto* part : parts)
            out.write (part, std::strlen (part));
        if (terminate)
            out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock blobWithHeader (juce::uint32 magic, juce::uint32 length, const char* text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);    // little-endian, as the format has it
        out.writeInt ((int) length);
        out.write (text, std::strlen (text));
        out.writeByte (0);
        return out.getMemoryBlock();
    }
}

TEST_F (PresetRewrite, IndexEntriesAreRewrittenOnlyWhereTheyExist)
{
    auto withIndex = makeState();
    addExtra (*withIndex, Globals::pPresetIndex, 7);
    writeBlob (preset ("b"), *withIndex);

    auto twoEntriesOtherCase = makeState();
    addExtra (*twoEntriesOtherCase, "QX_K318_PRESETINDEX", 3);
    twoEntriesOtherCase->createNewChildElement ("extra")->setAttribute ("id", Globals::pPresetIndex);
    writeBlob (preset ("a"), *twoEntriesOtherCase);

    writeBlob (preset ("Default"), *makeState());   // as created at first start: no index entry

    const auto files = manager.buildPresetList();
    ASSERT_EQ (fileNames (files).joinIntoString ("|"), "Default.K318Preset|a.K318Preset|b.K318Preset");

    auto def = decoded ("Default");
    EXPECT_TRUE (extrasWithId (*def, Globals::pPresetIndex).isEmpty());

    auto a = decoded ("a");
    const auto aEntries = extrasWithId (*a, Globals::pPresetIndex);
    ASSERT_EQ (aEntries.size(), 2);
    for (auto* entry : aEntries)
        EXPECT_EQ (entry->getDoubleAttribute ("value", -1.0), 1.0);

    auto b = decoded ("b");
    const auto bEntries = extrasWithId (*b, Globals::pPresetIndex);
    ASSERT_EQ (bEntries.size(), 1);
    juce::XmlElement asDouble ("x");
    asDouble.setAttribute ("value", 2.0);
    EXPECT_EQ (bEntries[0]->getStringAttribute ("value"), asDouble.getStringAttribute ("value"));   // written as a double
}

TEST_F (PresetRewrite, NameEntriesAreCorrectedOrAddedAsTheLastChild)
{
    auto wrongName = makeState();
    addExtra (*wrongName, Globals::pPresetName, "something else");
    addExtra (*wrongName, "QX_K318_PRESETNAME", "Bright Vox");   // right apart from the key's case
    writeBlob (preset ("Bright Vox"), *wrongName);

    auto caseOnly = makeState();
    addExtra (*caseOnly, Globals::pPresetName, "BASS");
    writeBlob (preset ("Bass"), *caseOnly);

    writeBlob (preset ("Default"), *makeState());
    writeBlob (preset ("Bare"), juce::XmlElement ("k318"));   // no children at all

    manager.buildPresetList();

    auto vox = decoded ("Bright Vox");
    const auto voxNames = extrasWithId (*vox, Globals::pPresetName);
    ASSERT_EQ (voxNames.size(), 2);
    for (auto* entry : voxNames)
        EXPECT_EQ (entry->getStringAttribute ("value"), "Bright Vox");

    auto bass = decoded ("Bass");
    ASSERT_EQ (extrasWithId (*bass, Globals::pPresetName).size(), 1);
    EXPECT_EQ (extrasWithId (*bass, Globals::pPresetName)[0]->getStringAttribute ("value"), "Bass");   // case-sensitive

    for (auto* name : { "Default", "Bare" })
    {
        auto xml = decoded (name);
        auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
        ASSERT_NE (last, nullptr) << name;
        EXPECT_EQ (last->getTagName(), Globals::pEXTRATree);
        EXPECT_EQ (last->getStringAttribute ("id"), Globals::pPresetName);
        EXPECT_EQ (last->getStringAttribute ("value"), juce::String (name));
        EXPECT_EQ (extrasWithId (*xml, Globals::pPresetName).size(), 1) << name;
    }

    // A second scan changes nothing more.
    const auto once = readBytes (preset ("Bare"));
    manager.buildPresetList();
    EXPECT_EQ (readBytes (preset ("Bare")), once);
}

TEST_F (PresetRewrite, ElevenCharacterFileNameGetsTheEmptyName)
{
    // The scan deletes ".K318Preset" itself (a dot-file), so the pass is run on the list directly.
    const auto wholeExtension = folder.getChildFile (Globals::PresetExtention);
    const auto elevenCharacters = folder.getChildFile ("abcdefghijk");
    auto state = makeState();
    addExtra (*state, Globals::pPresetName, "old");
    writeBlob (wholeExtension, *state);
    writeBlob (elevenCharacters, *state);

    manager.setPresetNames ({ wholeExtension, elevenCharacters });

    for (auto& file : { wholeExtension, elevenCharacters })
    {
        auto xml = PresetFiles::readPresetXml (file);
        ASSERT_NE (xml, nullptr);
        const auto names = extrasWithId (*xml, Globals::pPresetName);
        ASSERT_EQ (names.size(), 1);
        EXPECT_TRUE (names[0]->hasAttribute ("value"));
        EXPECT_EQ (names[0]->getStringAttribute ("value", "missing"), "");
    }
}

TEST_F (PresetRewrite, ForeignRootIsKeptButNotEdited)
{
    auto foreign = std::make_unique<juce::XmlElement> ("SomethingElse");
    addExtra (*foreign, Globals::pPresetIndex, 9);
    writeBlob (preset ("Foreign"), *foreign);

    manager.buildPresetList();

    auto xml = decoded ("Foreign");
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->isEquivalentTo (foreign.get(), false));
}

TEST_F (PresetRewrite, UndecodableFilesStayListedAndByteIdentical)
{
    juce::Random random (318);
    juce::MemoryBlock noise (600);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    const struct { const char* name; juce::MemoryBlock bytes; } cases[] {
        { "Wrong Magic", blobWithHeader (0x21324357, 20, "<K318><PARAM/></K318>") },
        { "Zero Length", blobWithHeader (0x21324356, 0, "<K318/>") },
        { "Malformed XML", blobWithHeader (0x21324356, 20, "<K318><PARAM></K318>") },
        { "Hanging XML", blobWithHeader (0x21324356, 13, "<a><??>x</a>") },
        { "Truncated", blobWithHeader (0x21324356, 400, "<K318><PARAM id=\"x\"") },
        { "Plain Text", bytesOf ({ "just some notes about a mix" }, false) },
        { "Header Only", blobWithHeader (0x21324356, 5, "") },
        { "Empty", juce::MemoryBlock() },
        { "Random Bytes", noise },
    };

    const auto oldTime = juce::Time (2001, 0, 1, 12, 0);
    for (const auto& c : cases)
    {
        writeBytes (preset (c.name), c.bytes);
        ASSERT_TRUE (preset (c.name).setLastModificationTime (oldTime));
    }
    writeBlob (preset ("Default"), *makeState());

    const auto files = manager.buildPresetList();
    EXPECT_EQ (files.size(), (int) std::size (cases) + 1);

    for (const auto& c : cases)
    {
        EXPECT_TRUE (files.contains (preset (c.name))) << c.name;
        // As strings of bytes: MemoryBlock's == hands null pointers to memcmp for empty blocks.
        const auto bytes = readBytes (preset (c.name));
        EXPECT_EQ (std::string (static_cast<const char*> (bytes.getData()), bytes.getSize()),
                   std::string (static_cast<const char*> (c.bytes.getData()), c.bytes.getSize())) << c.name;
        EXPECT_EQ (preset (c.name).getLastModificationTime(), oldTime) << c.name << " was rewritten";
    }

    // The good file next to them went through both passes.
    ASSERT_NE (decoded ("Default"), nullptr);
    EXPECT_EQ (extrasWithId (*decoded ("Default"), Globals::pPresetName).size(), 1);
}

TEST_F (PresetRewrite, OversizedAndSpecialFilesAreNeverRead)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = preset ("Pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    // A valid blob padded past the size limit.
    auto big = StateBlob::encode (*makeState());
    big.setSize ((size_t) PresetFiles::maxPresetFileBytes + 1, true);
    writeBytes (preset ("Huge"), big);

    writeBlob (preset ("Default"), *makeState());

    const auto files = manager.buildPresetList();   // must neither block on the pipe nor touch it
    EXPECT_TRUE (files.contains (preset ("Huge")));
    EXPECT_EQ (preset ("Huge").getSize(), big.getSize());
    EXPECT_EQ (readBytes (preset ("Huge")), big);

    struct stat info {};
    ASSERT_EQ (::stat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
}

namespace
{
    // Inode and modification time of every file in the folder: a rename or a write changes them.
    std::map<juce::String, std::pair<ino_t, juce::int64>> fileIdentities (const juce::File& folder)
    {
        std::map<juce::String, std::pair<ino_t, juce::int64>> ids;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            struct stat info {};
            if (::stat (f.getFullPathName().toRawUTF8(), &info) == 0)
                ids[f.getFileName()] = { info.st_ino, f.getLastModificationTime().toMilliseconds() };
        }
        return ids;
    }
}

// A scan writes a preset only when its bytes change: a second scan of the same folder writes
// nothing at all.
TEST_F (PresetRewrite, ScanningAnUnchangedFolderWritesNothing)
{
    for (const auto* name : { "Default", "Echo", "Air", "Bass" })
    {
        auto state = makeState();
        addExtra (*state, Globals::pPresetIndex, 7);
        writeBlob (preset (name), *state);
    }
    manager.buildPresetList();
    const auto afterFirst = fileIdentities (folder);

    juce::Thread::sleep (20);
    manager.buildPresetList();
    EXPECT_EQ (fileIdentities (folder), afterFirst);

    // A file that needs a change is still rewritten.
    auto state = makeState();
    addExtra (*state, Globals::pPresetIndex, 9);
    addExtra (*state, Globals::pPresetName, "stale");
    writeBlob (preset ("Air"), *state);
    manager.buildPresetList();
    const auto air = decoded ("Air");
    ASSERT_NE (air, nullptr);
    EXPECT_EQ (extrasWithId (*air, Globals::pPresetIndex)[0]->getIntAttribute ("value"), 1);
    EXPECT_EQ (extrasWithId (*air, Globals::pPresetName)[0]->getStringAttribute ("value"), "Air");
}

// File names that are not valid Unicode become names that every reader accepts.
TEST_F (PresetRewrite, NamesFromUnreadableFileNamesReadBack)
{
    const struct { juce::juce_wchar c; } odd[] { { 0xd800 }, { 0xdfff }, { 0x110000 } };
    for (const auto& o : odd)
    {
        const auto fileName = "Odd" + juce::String::charToString (o.c) + Globals::PresetExtention;
        const auto name = PresetManager::presetNameOf (folder.getChildFile (fileName));
        EXPECT_EQ (name, "Odd" + juce::String::charToString (0xfffd)) << (int) o.c;

        // The name written into a preset reads back.
        auto state = makeState();
        addExtra (*state, Globals::pPresetName, name);
        EXPECT_NE (StateBlob::decode (StateBlob::encode (*state)), nullptr) << (int) o.c;
    }
    EXPECT_EQ (PresetManager::presetNameOf (preset (juce::String::fromUTF8 ("Plain \xc3\xa9"))), juce::String::fromUTF8 ("Plain \xc3\xa9"));
}

// Temporaries of a write that a killed process never finished are cleared by a later scan;
// those a running process may still own are not.
TEST_F (PresetRewrite, ScansRemoveTemporariesThatNoLiveWriteCanOwn)
{
    ASSERT_TRUE (folder.createDirectory());
    writeBlob (preset ("Default"), *makeState());

    // A process id that no process has.
    int deadPid = 999999;
    for (int pid = 4000000; pid > 300000; pid -= 7919)
        if (::kill (pid, 0) != 0 && errno == ESRCH) { deadPid = pid; break; }

    const auto old = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1);
    const auto ancient = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const struct { juce::String name; juce::Time time; bool removed; } cases[] {
        { "kestrin-write-" + juce::String (deadPid) + "-1a2b.tmp", old, true },
        { "kestrin-write-" + juce::String (deadPid) + "-3c4d.tmp", juce::Time::getCurrentTime(), false },  // may be in flight elsewhere
        { "kestrin-write-" + juce::String ((int) ::getpid()) + "-5e6f.tmp", old, false },           // a live process
        { "kestrin-write-" + juce::String ((int) ::getpid()) + "-7a8b.tmp", ancient, true },        // no write lasts an hour
        { "kestrin-write-junk.tmp", old, false },
        { "notes.tmp", ancient, false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (folder.getChildFile (c.name).replaceWithText ("partial"));
        ASSERT_TRUE (folder.getChildFile (c.name).setLastModificationTime (c.time));
    }

    manager.buildPresetList();
    for (const auto& c : cases)
        EXPECT_EQ (! folder.getChildFile (c.name).exists(), c.removed) << c.name;
}

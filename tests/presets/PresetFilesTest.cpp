/*
 * Tests the preset file layer on Linux. It covers finding the folders under a temporary home,
 * including the XDG documents entry, and bounded reads that accept regular files and symbolic
 * links but refuse folders, pipes and oversized files. It also covers atomic replacement that
 * keeps permissions and leaves no temporaries, the folder lock that makes saves wait for a scan,
 * and the refusal to save states the reader would reject. The PresetFileAccess fixture creates the
 * test folder before each test and can list any temporary files a write left there, so writing
 * tests end by checking that list is empty.
 */
#include "PresetTestSupport.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace PresetTest;

namespace
{
    class PresetFileAccess : public PresetFolderTest
    {
    protected:
        void SetUp() override
        {
            PresetFolderTest::SetUp();
            // Creating the folder here lets every test write into it at once; the ASSERT ends the
            // test if creation fails.
            ASSERT_TRUE (folder.createDirectory());
        }

        juce::StringArray temporariesLeft() const
        {
            juce::StringArray names;
            // The scan is not recursive and takes files and folders alike, so a leftover temporary
            // of either kind is reported by name.
            for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                if (PresetFiles::isTemporaryFileName (f.getFileName()))
                    names.add (f.getFileName());
            return names;
        }
    };

    // Holds the string's bytes without the terminating zero, so it compares equal to what
    // readBytes returns for a file holding those characters.
    juce::MemoryBlock text (const char* s)   { return juce::MemoryBlock (s, std::strlen (s)); }
}

TEST (PresetFolders, ResolveInsideHomeOnLinux)
{
    const TemporaryHome home;

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    ASSERT_TRUE (documents.isAChildOf (home.folder())) << documents.getFullPathName();
    // The documents folder is the one the asserted check above placed inside the temporary home,
    // so every folder below is resolved from there.
    EXPECT_EQ (PresetFiles::sharedDocumentsFolder(), documents);
    EXPECT_EQ (PresetFiles::presetFolder(), documents.getChildFile ("Orvane/Kestrin/Presets"));
    EXPECT_EQ (PresetFiles::userGuideFolder(), documents.getChildFile ("Orvane/Kestrin/User Guides"));
    EXPECT_FALSE (PresetFiles::presetFolder().exists());   // resolving creates nothing
}

TEST (PresetFolders, FollowTheXdgDocumentsEntry)
{
    const TemporaryHome home;
    const auto elsewhere = home.folder().getChildFile ("Dokumente");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (home.folder().getChildFile (".config/user-dirs.dirs").create());
    // The entry names $HOME, so the expectation below holds only if the resolver expands it
    // against the temporary home.
    ASSERT_TRUE (home.folder().getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"));

    EXPECT_EQ (PresetFiles::presetFolder(), elsewhere.getChildFile ("Orvane/Kestrin/Presets"));
}

TEST_F (PresetFileAccess, ReadsRegularFilesUpToTheLimit)
{
    EXPECT_FALSE (PresetFiles::readPresetFile (preset ("Missing")).has_value());
    EXPECT_FALSE (PresetFiles::readPresetFile (folder).has_value());

    // A zero-byte file is still a successful read with an empty block, unlike a missing file or a
    // folder, which give no value.
    writeBytes (preset ("Empty"), {});
    const auto empty = PresetFiles::readPresetFile (preset ("Empty"));
    ASSERT_TRUE (empty.has_value());
    EXPECT_TRUE (empty->isEmpty());

    // The limit is inclusive: exactly maxPresetFileBytes zero bytes read back whole, and one byte
    // more, appended below, makes the read give no value.
    juce::MemoryBlock atLimit ((size_t) PresetFiles::maxPresetFileBytes, true);
    writeBytes (preset ("At Limit"), atLimit);
    const auto read = PresetFiles::readPresetFile (preset ("At Limit"));
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->getSize(), atLimit.getSize());

    atLimit.append ("x", 1);
    writeBytes (preset ("Over Limit"), atLimit);
    EXPECT_FALSE (PresetFiles::readPresetFile (preset ("Over Limit")).has_value());

    const auto fifo = preset ("Pipe");
    // A FIFO is not a regular file, so the read must reject it instead of opening it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_FALSE (PresetFiles::readPresetFile (fifo).has_value());   // returns at once, no writer needed

    // Symbolic links are followed to regular files.
    writeBlob (preset ("Target"), *makeState (3.0f));
    ASSERT_TRUE (preset ("Target").createSymbolicLink (preset ("Link"), false));
    const auto linked = PresetFiles::readPresetXml (preset ("Link"));
    ASSERT_NE (linked, nullptr);
    EXPECT_EQ (linked->getChildElement (0)->getDoubleAttribute ("value"), 3.0);
}

TEST_F (PresetFileAccess, AtomicReplaceWritesAllBytesAndLeavesNoTemporary)
{
    const auto target = preset ("Song");
    // The raw overload takes a pointer and a length, and 5 is the length of "first".
    ASSERT_TRUE (PresetFiles::replaceFileAtomically (target, "first", 5));
    EXPECT_EQ (readBytes (target), text ("first"));

    // The mode is set by hand before the second write, so finding it unchanged afterwards shows
    // the replacement kept the old file's permissions.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE (PresetFiles::writePresetFile (target, text ("second, longer")));
    EXPECT_EQ (readBytes (target), text ("second, longer"));

    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0640u);   // a replaced file keeps its permissions

    // The streamed names appear only when the expectation fails.
    EXPECT_TRUE (temporariesLeft().isEmpty()) << temporariesLeft().joinIntoString (", ");
}

TEST_F (PresetFileAccess, FailedReplaceReportsFalseAndKeepsTheOldFile)
{
    // A target whose parent folder does not exist gives false.
    EXPECT_FALSE (PresetFiles::replaceFileAtomically (folder.getChildFile ("No Such Folder/x.K318Preset"), "abc", 3));

    const auto aFolder = preset ("Folder");
    ASSERT_TRUE (aFolder.createDirectory());
    // A folder standing at the target path is refused and stays a folder.
    EXPECT_FALSE (PresetFiles::replaceFileAtomically (aFolder, "abc", 3));
    EXPECT_TRUE (aFolder.isDirectory());

    const auto target = preset ("Kept");
    writeBytes (target, text ("original"));

    if (::geteuid() != 0)   // root writes into read-only folders anyway
    {
        // A read-only folder makes the write fail. The mode is restored before the contents are
        // checked, so the folder is writable again for the rest of the test.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        EXPECT_FALSE (PresetFiles::writePresetFile (target, text ("replacement")));
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
        EXPECT_EQ (readBytes (target), text ("original"));
    }

    EXPECT_TRUE (temporariesLeft().isEmpty()) << temporariesLeft().joinIntoString (", ");
}

TEST_F (PresetFileAccess, TemporaryNamesCannotBeMistakenForPresets)
{
    // Only the write prefix together with the .tmp suffix counts. The same stem with the preset
    // extension, plain preset names and names starting with "._" are not temporaries.
    EXPECT_TRUE (PresetFiles::isTemporaryFileName ("kestrin-write-123-abcdef.tmp"));
    EXPECT_FALSE (PresetFiles::isTemporaryFileName ("kestrin-write-123-abcdef.K318Preset"));
    EXPECT_FALSE (PresetFiles::isTemporaryFileName ("Song.K318Preset"));
    EXPECT_FALSE (PresetFiles::isTemporaryFileName ("._Song.K318Preset"));
}

TEST_F (PresetFileAccess, RewriteEditsDecodableFilesOnly)
{
    writeBlob (preset ("Good"), *makeState (1.0f));
    // These 13 bytes are a file the reader refuses; the rewrite must leave them unchanged byte for
    // byte.
    writeBytes (preset ("Bad"), juce::MemoryBlock ("VC2!\x05\0\0\0<K318", 13));
    const auto badBefore = readBytes (preset ("Bad"));

    // The edit sets the first child's value attribute, so success can be read back through
    // readPresetXml.
    const auto setGain = [] (juce::XmlElement& xml) { xml.getChildElement (0)->setAttribute ("value", 4.0); };
    EXPECT_TRUE (PresetFiles::rewritePresetFile (preset ("Good"), setGain));
    EXPECT_FALSE (PresetFiles::rewritePresetFile (preset ("Bad"), setGain));
    // A missing file gives false and, as checked below, is not created.
    EXPECT_FALSE (PresetFiles::rewritePresetFile (preset ("Missing"), setGain));

    EXPECT_EQ (PresetFiles::readPresetXml (preset ("Good"))->getChildElement (0)->getDoubleAttribute ("value"), 4.0);
    EXPECT_EQ (readBytes (preset ("Bad")), badBefore);
    EXPECT_FALSE (preset ("Missing").exists());
}

TEST_F (PresetFileAccess, FolderLockExcludesASecondHolder)
{
    {
        const PresetFiles::FolderLock first (folder);
        ASSERT_TRUE (first.isLocked());

        // A second holder (another thread here; another instance in practice) is refused.
        bool secondLocked = true;
        // Run on its own thread and joined at once. The 20 ms argument bounds the wait, and the
        // temporary lock is released at the end of the expression.
        std::thread ([&] { secondLocked = PresetFiles::FolderLock (folder, 20).isLocked(); }).join();
        EXPECT_FALSE (secondLocked);
    }

    // Leaving the block above released the first lock, so taking it again succeeds within the same
    // bound.
    const PresetFiles::FolderLock afterRelease (folder, 20);
    EXPECT_TRUE (afterRelease.isLocked());

    // A missing folder is not created just to lock it.
    const PresetFiles::FolderLock missing (folder.getChildFile ("gone"), 20);
    EXPECT_FALSE (missing.isLocked());
    EXPECT_FALSE (folder.getChildFile ("gone").exists());
}

TEST_F (PresetFileAccess, WritesWaitForTheFolderLockHolder)
{
    // A scan holds the lock from reading a file to replacing it; a save arriving in between must
    // land after that replacement, not be overwritten by the scan's stale copy.
    const auto target = preset ("Shared");
    writeBytes (target, text ("scan's copy"));

    // Held through a unique_ptr so that reset() releases the lock at a chosen point while the save
    // thread is waiting.
    std::unique_ptr<PresetFiles::FolderLock> scan = std::make_unique<PresetFiles::FolderLock> (folder);
    ASSERT_TRUE (scan->isLocked());

    std::atomic<bool> saved { false };
    std::thread save ([&] { saved = PresetFiles::writePresetFile (target, text ("user's save")); });

    // 200 ms gives the save thread time to reach the lock. A write that ignored the lock would
    // have finished by now and changed the text.
    juce::Thread::sleep (200);
    EXPECT_FALSE (saved.load());
    EXPECT_EQ (readBytes (target), text ("scan's copy"));

    // Releasing the lock lets the waiting save go on. The join comes before the checks so that
    // both the result and the file are final.
    scan.reset();
    save.join();
    EXPECT_TRUE (saved.load());
    EXPECT_EQ (readBytes (target), text ("user's save"));
}

// The lock file is shared by everyone who writes presets but writable by none but its owner, and
// a lock taken inside an operation that already holds it shares the outer outcome at once.
TEST_F (PresetFileAccess, TheFolderLockIsPrivateAndTakenOncePerOperation)
{
    {
        const PresetFiles::FolderLock lock (folder);
        ASSERT_TRUE (lock.isLocked());
    }
    const auto lockFile = folder.getChildFile (PresetFiles::FolderLock::lockFileName).getFullPathName();
    struct stat info {};
    ASSERT_EQ (::stat (lockFile.toRawUTF8(), &info), 0);
    // Only the write bit for others is checked.
    EXPECT_EQ (info.st_mode & 0002, 0u);

    // One left world-writable by an earlier version is made private by its owner.
    ASSERT_EQ (::chmod (lockFile.toRawUTF8(), 0666), 0);
    { const PresetFiles::FolderLock lock (folder); }
    ASSERT_EQ (::stat (lockFile.toRawUTF8(), &info), 0);
    // Exactly 0644: the owner keeps read and write, and group and others can only read.
    EXPECT_EQ (info.st_mode & 0777, 0644u);

    // Held by another thread (as another instance would): the outer lock waits its bounded time
    // and goes on without it; inner locks neither wait (a minute here) nor lock.
    std::atomic<bool> held { false }, release { false };
    // The holder keeps its lock until release is set, polling every millisecond.
    std::thread holder ([&]
    {
        const PresetFiles::FolderLock other (folder);
        held = other.isLocked();
        while (! release)
            juce::Thread::sleep (1);
    });
    while (! held)
        juce::Thread::sleep (1);

    {
        // The holder has the lock, so this one gives up after its 20 ms.
        const PresetFiles::FolderLock operation (folder, 20);
        EXPECT_FALSE (operation.isLocked());
        for (int i = 0; i < 50; ++i)
        {
            // If these waited their 60000 ms each, the loop would take fifty minutes. They return
            // at once with the failed outer outcome.
            const PresetFiles::FolderLock inner (folder, 60000);
            EXPECT_FALSE (inner.isLocked());
        }
    }
    release = true;
    holder.join();

    // Free again: an operation and everything inside it hold the lock.
    const PresetFiles::FolderLock operation (folder);
    EXPECT_TRUE (operation.isLocked());
    // A zero timeout still succeeds, because the enclosing operation already holds the lock.
    const PresetFiles::FolderLock inner (folder, 0);
    EXPECT_TRUE (inner.isLocked());
}

// A state the reader would refuse, or larger than a preset may be, is never written.
TEST_F (PresetFileAccess, UnstorableStatesAreNotWritten)
{
    const auto target = preset ("Huge");
    auto state = makeState();
    // The padding alone is maxPresetFileBytes characters, so the encoded state is bound to exceed
    // the limit.
    addExtra (*state, "qx_k318_padding", juce::String::repeatedString ("x", (int) PresetFiles::maxPresetFileBytes));
    const auto huge = StateBlob::encode (*state);
    EXPECT_TRUE (PresetFiles::savePresetState (target, huge).failed());

    const juce::MemoryBlock refused ("VC2!\x05\0\0\0<K318", 13);
    EXPECT_TRUE (PresetFiles::savePresetState (target, refused).failed());
    // Neither refused save created the target.
    EXPECT_FALSE (target.exists());

    // A normal state saves to the same target, so the two refusals above came from the content and
    // not from the path.
    EXPECT_TRUE (PresetFiles::savePresetState (target, StateBlob::encode (*makeState (2.0f))).wasOk());
    EXPECT_NE (PresetFiles::readPresetXml (target), nullptr);
}

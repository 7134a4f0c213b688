#include "PresetFiles.h"
#include "Globals.h"
#include "StateBlob.h"

#include <atomic>
#include <csignal>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace PresetFiles
{
    namespace
    {
        // No leading "~": JUCE's getChildFile would take such a name for a home folder.
        const juce::String temporaryPrefix { "kestrin-write-" };
        const juce::String temporarySuffix { ".tmp" };

        std::atomic<juce::int64> replacements { 0 };

        juce::File kestrinFolder()
        {
            return sharedDocumentsFolder().getChildFile (Globals::MakerFolderName + "/" + Globals::PluginFolderName);
        }

        int processToken()
        {
           #if JUCE_WINDOWS
            static const int token = juce::Random().nextInt (1 << 30);
            return token;
           #else
            return (int) ::getpid();
           #endif
        }

        // Unique across processes (the pid) and calls (the counter and the clock); the exclusive
        // create settles any remaining clash. The name neither starts with "." nor ends with the
        // preset extension, so the scan's dot-file clean-up can never delete one in flight.
        juce::String makeTemporaryName()
        {
            static std::atomic<juce::uint32> counter { 0 };
            juce::Random random (juce::Time::getHighResolutionTicks() ^ ((juce::int64) counter.fetch_add (1) << 32));
            return temporaryPrefix + juce::String (processToken()) + "-"
                     + juce::String::toHexString (random.nextInt64()) + temporarySuffix;
        }
    }

    juce::File sharedDocumentsFolder()
    {
       #if JUCE_LINUX || JUCE_BSD
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
       #else
        return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
       #endif
    }

    juce::File presetFolder()     { return kestrinFolder().getChildFile ("Presets"); }
    juce::File userGuideFolder()  { return kestrinFolder().getChildFile ("User Guides"); }

    juce::int64 replacementCount() noexcept   { return replacements.load(); }

    bool isTemporaryFileName (const juce::String& fileName)
    {
        return fileName.startsWith (temporaryPrefix) && fileName.endsWith (temporarySuffix);
    }

    std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
    {
        if (const auto bytes = readPresetFile (file))
            return StateBlob::decode (*bytes);
        return nullptr;
    }

    bool writePresetFile (const juce::File& target, const juce::MemoryBlock& blob)
    {
        const FolderLock lock (target.getParentDirectory());
        return replaceFileAtomically (target, blob.getData(), blob.getSize());
    }

    juce::String whyNotStorable (const juce::MemoryBlock& blob)
    {
        if ((juce::int64) blob.getSize() > maxPresetFileBytes)
            return juce::translate ("The settings take more than the largest preset size (4 MB).");
        if (StateBlob::decode (blob) == nullptr)
            return juce::translate ("The settings could not be read back from the preset file.");
        return {};
    }

    juce::Result savePresetState (const juce::File& target, const juce::MemoryBlock& blob)
    {
        if (const auto why = whyNotStorable (blob); why.isNotEmpty())
            return juce::Result::fail (why);
        if (! writePresetFile (target, blob))
            return juce::Result::fail (juce::translate ("Couldn't write to the specified file!"));
        return juce::Result::ok();
    }

    bool rewritePresetFile (const juce::File& file, const std::function<void (juce::XmlElement&)>& edit)
    {
        const FolderLock lock (file.getParentDirectory());

        // Read inside the lock: another instance's rewrite of the same file cannot slip in
        // between this read and the write below and be lost.
        const auto bytes = readPresetFile (file);
        if (! bytes.has_value())
            return false;

        auto xml = StateBlob::decode (*bytes);
        if (xml == nullptr)
            return false;

        if (edit)
            edit (*xml);

        const auto blob = StateBlob::encode (*xml);
        if (blob == *bytes)
            return true;   // an unchanged file costs no write, no flush and no new time stamp

        if (whyNotStorable (blob).isNotEmpty())
            return false;
        return replaceFileAtomically (file, blob.getData(), blob.getSize());
    }

    void removeStaleTemporaries (const juce::File& folder)
    {
        if (! folder.isDirectory())
            return;

        const auto now = juce::Time::getCurrentTime();
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, temporaryPrefix + "*" + temporarySuffix,
                                                       juce::File::FollowSymlinks::no))
        {
            const auto name = file.getFileName();
            if (! isTemporaryFileName (name))
                continue;

            const auto age = now - file.getLastModificationTime();
            bool ownerGone = false;
           #if ! JUCE_WINDOWS
            // "kestrin-write-<pid>-<random>.tmp"
            const auto pid = name.fromFirstOccurrenceOf (temporaryPrefix, false, false).upToFirstOccurrenceOf ("-", false, false);
            if (pid.containsOnly ("0123456789") && pid.isNotEmpty() && pid.length() < 10)
                ownerGone = ::kill ((pid_t) pid.getIntValue(), 0) != 0 && errno == ESRCH;
           #endif

            if ((ownerGone && age.inSeconds() > 5.0) || age.inMinutes() > 10.0)
                file.deleteFile();
        }
    }

   #if ! JUCE_WINDOWS
    //==============================================================================
    namespace
    {
        bool writeAll (int fd, const char* data, size_t numBytes)
        {
            while (numBytes > 0)
            {
                const auto written = ::write (fd, data, numBytes);
                if (written < 0)
                {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                data += written;
                numBytes -= (size_t) written;
            }
            return true;
        }
    }

    std::optional<juce::MemoryBlock> readPresetFile (const juce::File& file)
    {
        // Non-blocking so that a pipe carrying the preset extension cannot stall the open.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;

        struct stat info {};
        std::optional<juce::MemoryBlock> result;

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxPresetFileBytes)
        {
            // Read to the end rather than trusting the size: the file may have changed since.
            juce::MemoryBlock block ((size_t) info.st_size + 1, false);
            size_t total = 0;
            bool failed = false;

            for (;;)
            {
                if (total == block.getSize())
                {
                    if ((juce::int64) total > maxPresetFileBytes)
                    {
                        failed = true;
                        break;
                    }
                    block.ensureSize (juce::jmin ((size_t) maxPresetFileBytes + 1, total * 2 + 4096), false);
                }

                const auto got = ::read (fd, static_cast<char*> (block.getData()) + total, block.getSize() - total);
                if (got < 0)
                {
                    if (errno == EINTR)
                        continue;
                    failed = true;
                    break;
                }
                if (got == 0)
                    break;
                total += (size_t) got;
            }

            if (! failed && (juce::int64) total <= maxPresetFileBytes)
            {
                block.setSize (total, false);
                result = std::move (block);
            }
        }

        ::close (fd);
        return result;
    }

    bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
    {
        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory() || target.isDirectory())
            return false;

        juce::File temporary;
        int fd = -1;

        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
        {
            temporary = folder.getChildFile (makeTemporaryName());
            fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return false;
        }
        if (fd < 0)
            return false;

        // A replaced preset keeps the permissions it had, so a shared file stays shared.
        struct stat targetInfo {};
        if (::stat (target.getFullPathName().toRawUTF8(), &targetInfo) == 0 && S_ISREG (targetInfo.st_mode))
            ::fchmod (fd, targetInfo.st_mode & 07777);

        // Flushed before the rename, so that after a crash the name holds the old or the new
        // content, never an empty or partly written file.
        bool ok = writeAll (fd, static_cast<const char*> (data), numBytes);
        ok = (::fsync (fd) == 0) && ok;
        ok = (::close (fd) == 0) && ok;

        if (ok)
            ok = ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
        replacements.fetch_add (1);

        if (! ok)
        {
            ::unlink (temporary.getFullPathName().toRawUTF8());
            return false;
        }

        // The folder itself is not synced: if the rename is lost in a crash, the old file stays.
        return true;
    }

    namespace
    {
        // The folder lock this thread holds (or waited for in vain), so that inner locks on the
        // same folder share its outcome instead of waiting again or blocking on their own lock.
        struct HeldFolderLock
        {
            juce::String folderPath;
            int depth = 0;
            bool locked = false;
        };
        thread_local HeldFolderLock heldFolderLock;
    }

    FolderLock::FolderLock (const juce::File& folder, int timeoutMs)
    {
        if (! folder.isDirectory())
            return;

        auto& held = heldFolderLock;
        if (held.depth > 0)
        {
            if (held.folderPath == folder.getFullPathName())
            {
                nested = true;
                locked = held.locked;
                ++held.depth;
            }
            // A lock on another folder inside an operation is taken on its own (not tracked).
        }

        if (nested)
            return;

        const auto outermost = held.depth == 0;

        // Read access is enough for flock, so every user of the shared folder can take the lock;
        // the lock file itself is nobody's to write (the umask decides, never world-writable),
        // and a link planted in its place is not followed.
        const auto path = folder.getChildFile (lockFileName).getFullPathName();
        handle = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (handle >= 0)
        {
            // Earlier versions made the lock file writable by everyone; its owner takes that back.
            struct stat info {};
            if (::fstat (handle, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0002) != 0)
                ::fchmod (handle, info.st_mode & 07755);
        }
        else
        {
            handle = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }

        if (handle >= 0)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
            for (;;)
            {
                if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
                {
                    locked = true;
                    break;
                }
                if ((errno != EWOULDBLOCK && errno != EINTR) || juce::Time::getMillisecondCounter() >= deadline)
                    break;
                juce::Thread::sleep (1);
            }
        }

        if (outermost)
        {
            held.folderPath = folder.getFullPathName();
            held.locked = locked;
            held.depth = 1;
            tracked = true;
        }
    }

    FolderLock::~FolderLock()
    {
        if (nested)
        {
            --heldFolderLock.depth;
            return;
        }

        if (tracked)
            heldFolderLock = {};

        if (handle >= 0)
        {
            if (locked)
                ::flock (handle, LOCK_UN);
            ::close (handle);
        }
    }

   #else
    //==============================================================================
    std::optional<juce::MemoryBlock> readPresetFile (const juce::File& file)
    {
        if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
            return std::nullopt;

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return std::nullopt;

        juce::MemoryBlock block;
        const auto got = in.readIntoMemoryBlock (block, maxPresetFileBytes + 1);
        if ((juce::int64) got > maxPresetFileBytes || in.getStatus().failed())
            return std::nullopt;
        return block;
    }

    bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
    {
        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory() || target.isDirectory())
            return false;

        const auto temporary = folder.getChildFile (makeTemporaryName());
        bool ok = false;
        {
            juce::FileOutputStream out (temporary);
            ok = out.openedOk() && out.write (data, numBytes);
            out.flush();
            ok = ok && out.getStatus().wasOk();
        }

        // replaceFileIn swaps the content in with ReplaceFile; the target never goes missing.
        ok = ok && temporary.replaceFileIn (target);
        if (! ok)
            temporary.deleteFile();
        return ok;
    }

    // Windows: writes are still atomic; the cross-process lock is not provided there.
    FolderLock::FolderLock (const juce::File&, int) {}
    FolderLock::~FolderLock() {}
   #endif
}

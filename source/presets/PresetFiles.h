#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

// Everything that touches preset files on disk goes through here: where the shared folders are,
// how a preset file is read without trusting it, and how one is replaced without ever leaving a
// half-written file behind.
namespace PresetFiles
{
    // The machine's shared documents location: JUCE's common documents folder on macOS
    // (/Users/Shared) and Windows. On Linux JUCE maps that to /opt, which users cannot write, so
    // there the user's documents folder is used (it follows XDG_DOCUMENTS_DIR and HOME).
    juce::File sharedDocumentsFolder();

    juce::File presetFolder();      // <shared documents>/Orvane/Kestrin/Presets
    juce::File userGuideFolder();   // <shared documents>/Orvane/Kestrin/User Guides

    // Far above any real preset (a few kilobytes); anything larger is not a preset.
    constexpr juce::int64 maxPresetFileBytes = 4 * 1024 * 1024;

    // The whole content of a regular file of at most maxPresetFileBytes, or nothing (missing,
    // a folder, a pipe or device, too large, unreadable). An empty file gives an empty block.
    std::optional<juce::MemoryBlock> readPresetFile (const juce::File& file);

    // readPresetFile, then the strict state-blob decoder; nullptr when either refuses.
    std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

    // Replaces target's content with the given bytes: a temporary file in the same folder is
    // written, flushed to disk and renamed over the target. On any failure the old file is left
    // as it was, the temporary is removed and false is returned. Takes no folder lock.
    bool replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes);

    // How many files replaceFileAtomically has replaced in this process (each costs one flush to
    // disk and one rename); the start-up benchmark reads it.
    juce::int64 replacementCount() noexcept;

    // replaceFileAtomically under the folder lock, so that it cannot interleave with another
    // instance's read-modify-write of the same file.
    bool writePresetFile (const juce::File& target, const juce::MemoryBlock& blob);

    // Why a state blob cannot be stored as a preset (larger than a preset may be, or refused by
    // the reader), or an empty string when it can. Nothing is written that would not read back.
    juce::String whyNotStorable (const juce::MemoryBlock& blob);

    // whyNotStorable, then writePresetFile; the failure says why in words for the user.
    juce::Result savePresetState (const juce::File& target, const juce::MemoryBlock& blob);

    // Under the folder lock: read and decode the file, let edit change the element, encode and
    // replace the file atomically. A file that does not decode is never written; returns false.
    // When the encoded bytes equal the file's bytes nothing is written (and true is returned), as
    // when the result would not be storable (false).
    bool rewritePresetFile (const juce::File& file, const std::function<void (juce::XmlElement&)>& edit);

    // Removes the temporaries that a killed process left in the folder: those of a process that no
    // longer runs on this machine, once a few seconds old, and any older than ten minutes (no
    // write lasts that long, and the writer may be on another machine sharing the folder).
    void removeStaleTemporaries (const juce::File& folder);

    // True for the names of the temporaries replaceFileAtomically creates ("kestrin-write-….tmp").
    // They never end with the preset extension, so no preset listing or clean-up can see them.
    bool isTemporaryFileName (const juce::String& fileName);

    // An advisory lock on a folder, shared by every process and user that writes presets there.
    // Best effort: when the lock file cannot be created or the lock is not granted within the
    // timeout, the holder goes on without it (writes stay atomic either way).
    //
    // A lock taken on a thread that already holds one on the same folder neither waits nor locks
    // again: it shares the outer one's outcome. An operation over many files (a scan) takes the
    // lock once around all of them, so a lock held elsewhere costs it one bounded wait, not one
    // per file.
    class FolderLock
    {
    public:
        explicit FolderLock (const juce::File& folder, int timeoutMs = 3000);
        ~FolderLock();

        bool isLocked() const noexcept   { return locked; }

        static constexpr const char* lockFileName = ".kestrin-presets.lock";

    private:
        int handle = -1;
        bool locked = false;
        bool nested = false;
        bool tracked = false;

        JUCE_DECLARE_NON_COPYABLE (FolderLock)
    };
}

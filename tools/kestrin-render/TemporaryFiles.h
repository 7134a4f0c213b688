#pragma once

#include <juce_core/juce_core.h>

// Temporary files the renderer writes before it renames them into place. They are registered
// here so that SIGINT and SIGTERM remove them before the process dies: an interrupted run leaves
// nothing behind.
namespace TemporaryFiles
{
    // Installs the SIGINT/SIGTERM/SIGHUP/SIGPIPE handlers (a closed pipe on -o - ends the run like
    // an interrupt). Call once, early in main.
    void removeOnInterrupt();

    // A registered temporary file: removed by the destructor unless released, and by the signal
    // handler while registered.
    class Guard
    {
    public:
        Guard() = default;
        explicit Guard (const juce::File& file);
        ~Guard();

        Guard (Guard&&) noexcept;
        Guard& operator= (Guard&&) noexcept;

        const juce::File& getFile() const noexcept   { return file; }

        // The file has been renamed into place (or handed on): keep it.
        void release();

    private:
        juce::File file;
        int slot = -1;

        JUCE_DECLARE_NON_COPYABLE (Guard)
    };

    // An unused name beside `target` for its temporary: hidden, and ending in ".part". The process
    // id keeps two renderers writing the same target from sharing a temporary.
    juce::File besideTarget (const juce::File& target);

    // An unused name in the system's temporary folder, also unique to this process.
    juce::File inTemporaryFolder (const juce::String& stem, const juce::String& extension);
}

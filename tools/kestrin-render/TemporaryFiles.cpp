/*
 * Keeps a fixed table of temporary paths that a signal handler can delete, and hands out unused
 * temporary names. A Guard claims a slot when built, deletes its file and frees the slot when
 * destroyed, and a move hands both to the new owner; release keeps the file. removeOnInterrupt
 * installs removeTemporariesAndDie, which unlinks the path in every live slot and then dies of the
 * same signal. A path too long for a slot, or a full table, leaves a Guard with slot -1: its
 * destructor still deletes the file, but an interrupt does not.
 */
#include "TemporaryFiles.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace TemporaryFiles
{
    namespace
    {
        // Fixed storage the signal handler can walk without allocating: a slot is claimed by a
        // compare-and-swap, filled, then marked live; the handler unlinks live slots only.
        constexpr int numSlots = 256;
        constexpr size_t maxPathBytes = 4096;

        enum SlotState : int { freeSlot = 0, filling = 1, live = 2 };

        struct Slot
        {
            std::atomic<int> state { freeSlot };
            char path[maxPathBytes] {};
        };

        std::array<Slot, numSlots> slots;

        int claim (const juce::File& file)
        {
            const auto utf8 = file.getFullPathName().toStdString();
            if (utf8.size() + 1 > maxPathBytes)
                return -1;

            for (int i = 0; i < numSlots; ++i)
            {
                int expected = freeSlot;
                // The swap lets concurrent claims race without a lock, and a slot turns live only
                // after the copy, so the handler never reads a half-written path.
                if (slots[(size_t) i].state.compare_exchange_strong (expected, filling))
                {
                    std::memcpy (slots[(size_t) i].path, utf8.c_str(), utf8.size() + 1);
                    slots[(size_t) i].state.store (live);
                    return i;
                }
            }
            return -1;
        }

        void unclaim (int slot)
        {
            if (slot >= 0)
                slots[(size_t) slot].state.store (freeSlot);
        }

        extern "C" void removeTemporariesAndDie (int signalNumber)
        {
            for (auto& slot : slots)
                if (slot.state.load() == live)
                    ::unlink (slot.path);

            // Die of the same signal, so the caller sees how the run ended.
            std::signal (signalNumber, SIG_DFL);
            // While the handler runs its own signal stays blocked, so the raised one is delivered
            // on return, now with the default action that ends the process.
            std::raise (signalNumber);
        }
    }

    void removeOnInterrupt()
    {
        // Only lock-free atomics may be read from inside a signal handler.
        static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slots");

        struct sigaction action {};
        action.sa_handler = removeTemporariesAndDie;
        sigemptyset (&action.sa_mask);
        for (int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
            sigaction (signalNumber, &action, nullptr);
    }

    Guard::Guard (const juce::File& f) : file (f), slot (claim (f)) {}

    Guard::~Guard()
    {
        // Deleting before unclaiming keeps the file registered until it is gone, so an interrupt
        // in between still removes it.
        if (file != juce::File())
            file.deleteFile();
        unclaim (slot);
    }

    Guard::Guard (Guard&& other) noexcept : file (other.file), slot (other.slot)
    {
        other.file = juce::File();
        other.slot = -1;
    }

    Guard& Guard::operator= (Guard&& other) noexcept
    {
        if (this != &other)
        {
            if (file != juce::File())
                file.deleteFile();
            unclaim (slot);
            file = other.file;
            slot = other.slot;
            other.file = juce::File();
            other.slot = -1;
        }
        return *this;
    }

    void Guard::release()
    {
        unclaim (slot);
        slot = -1;
        file = juce::File();
    }

    static juce::String processTag()
    {
        static std::atomic<int> counter { 0 };
        // The counter keeps names apart within one process and across its threads, e.g. "4321-1",
        // then "4321-2".
        return juce::String ((int) ::getpid()) + "-" + juce::String (++counter);
    }

    juce::File besideTarget (const juce::File& target)
    {
        return target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName() + ".kestrin-" + processTag(), ".part", false);
    }

    juce::File inTemporaryFolder (const juce::String& stem, const juce::String& extension)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (stem + "-" + processTag(), extension, false);
    }
}

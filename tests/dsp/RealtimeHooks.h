#pragma once

// Counts what a real-time thread must never do: heap calls (operator new/delete, malloc/free and
// friends) and blocking synchronisation (pthread mutexes, POSIX semaphores). The hooks replace the
// global functions for the whole test binary (RealtimeHooks.cpp) and count only on a thread that
// has armed them, so everything else in the binary runs as usual.
namespace RealtimeHooks
{
    struct Counts
    {
        long allocations = 0;    // operator new, malloc, calloc, realloc, the aligned variants
        long deallocations = 0;  // operator delete, free (of anything but nullptr)
        long locks = 0;          // pthread_mutex_lock/trylock/unlock, sem_wait/timedwait/trywait/post

        long total() const noexcept { return allocations + deallocations + locks; }
    };

    // Arms the calling thread for its lifetime and clears that thread's counts.
    class ArmedScope
    {
    public:
        ArmedScope();
        ~ArmedScope();
        Counts counts() const;   // what this thread did since the scope began
    };

    // False where a sanitizer owns malloc and the pthread calls: only operator new/delete are
    // counted then.
    bool countsMallocAndLocks() noexcept;
}

#pragma once

#include <atomic>

namespace kestrin
{
// Serialises the writers of a lock-free snapshot among themselves. The reader (the audio thread's
// processing call) never takes it, so it can never block audio; a writer only spins while another
// writer is publishing, which is a handful of instructions.
class WriterSpin
{
public:
    void lock() noexcept
    {
        while (flag.test_and_set (std::memory_order_acquire))
        {
           #if defined (__x86_64__) || defined (__i386__)
            __builtin_ia32_pause();
           #endif
        }
    }

    void unlock() noexcept { flag.clear (std::memory_order_release); }

    struct Scoped
    {
        explicit Scoped (WriterSpin& s) noexcept : spin (s) { spin.lock(); }
        ~Scoped() { spin.unlock(); }
        Scoped (const Scoped&) = delete;
        Scoped& operator= (const Scoped&) = delete;
        WriterSpin& spin;
    };

private:
    std::atomic_flag flag = ATOMIC_FLAG_INIT;
};
} // namespace kestrin

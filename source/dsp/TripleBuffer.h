#pragma once

#include "WriterSpin.h"

#include <atomic>
#include <cstdint>

namespace kestrin
{
// Hands a whole value (a set of filter coefficients, a ramp target) from any number of writers to
// exactly one reader without locks on the reader's side and without tearing: the reader always
// sees one complete published value. Writers serialise among themselves with a WriterSpin.
//
// Three slots: the reader owns `front`, the writers own `back`, and `middle` holds the most
// recently published slot plus a "fresh" bit. Publishing swaps back and middle; reading swaps
// middle and front when the fresh bit is set.
template <typename T>
class TripleBuffer
{
public:
    explicit TripleBuffer (const T& initial = T {}) noexcept
    {
        for (auto& s : slots)
            s = initial;
    }

    // Any thread. Never called concurrently with itself thanks to the spin.
    void publish (const T& value) noexcept
    {
        WriterSpin::Scoped scoped (writers);
        slots[back] = value;
        back = middle.exchange (back | freshBit, std::memory_order_acq_rel) & indexMask;
    }

    // Reader thread only. Picks up the newest published value if there is one; returns true then.
    bool update() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & freshBit) == 0)
            return false;

        front = middle.exchange (front, std::memory_order_acq_rel) & indexMask;
        return true;
    }

    // Reader thread only: the value picked up by the last update().
    const T& read() const noexcept { return slots[front]; }

    // Only while no other thread touches the object (construction, preparation with audio stopped).
    void resetTo (const T& value) noexcept
    {
        publish (value);
        update();
    }

private:
    static constexpr std::uint32_t freshBit = 4, indexMask = 3;

    T slots[3];
    std::uint32_t front = 0;          // reader's
    std::uint32_t back = 1;           // writers', guarded by `writers`
    std::atomic<std::uint32_t> middle { 2 };
    WriterSpin writers;
};
} // namespace kestrin

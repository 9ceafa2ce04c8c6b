#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>

/** A stack of an instance's own for the work of its blocks, in memory that no fork of the host copies.

    A block runs on the host's audio thread, on that thread's stack, and the engine's calls go tens of kilobytes
    below what the host itself uses. A fork anywhere in the host write-protects every page of that stack, and
    the first write to each after it is a page fault, which waits for the fork to end when it meets one under
    way: a block that a fork meets halfway would sleep for the rest of the fork. On this stack the block's calls
    write pages that no fork touches (MADV_DONTFORK), mapped as it is made, above a guard page that ends a run
    past its end rather than let it write whatever lies below. A forked child has none of it (forgetInChild).

    Made and freed on any thread but the audio thread; run on the audio thread (one block at a time). */
class BlockStack
{
public:
    /** Room for the deepest block the product runs (17 kB at Insane, offline), many times over, for what the
        host does when the block calls it back (a play head's position). */
    static constexpr std::size_t bytes = 256 * 1024;

    BlockStack() noexcept;
    ~BlockStack();
    BlockStack (const BlockStack&) = delete;
    BlockStack& operator= (const BlockStack&) = delete;

    /** Runs `work()` on this stack, on the calling thread, and returns once it has returned; an exception it
        throws goes on from here. On the caller's own stack where the system had no memory for this one, and
        under ThreadSanitizer, which follows a thread's calls by its stack. Allocates nothing, takes no lock and
        no page fault; the switch costs a few system calls (the signal mask). */
    template <typename Work>
    void run (Work&& work)
    {
        using W = std::remove_reference_t<Work>;
        runFunction ([] (void* w) { (*static_cast<W*> (w))(); }, const_cast<void*> (static_cast<const void*> (&work)));
    }

    /** False where the system had no memory for the stack, and in a forked child (run() then uses the
        caller's). */
    bool isMapped() const noexcept { return stack != nullptr; }

    /** In a child made by fork, which the stack's memory did not reach: forgotten (whatever the child maps there
        later is not its own), so that the child's blocks run on their threads' own stacks. A fork's child
        handler. */
    void forgetInChild() noexcept
    {
        mapping = nullptr;
        stack = nullptr;
    }

private:
    void runFunction (void (*function) (void*), void* argument);

    unsigned char* mapping = nullptr; // the guard page, then the stack
    unsigned char* stack = nullptr;
};

/*
 * Keeps, for each thread, a list of the watched mutexes it holds with their ranks, and notes a
 * blocking lock of one ranked before another that the thread holds. The replaced pthread functions
 * call beforeBlockingLock ahead of the wait, acquired once a mutex is taken and released just
 * before it is let go. Each of the three runs between enter() and leave(), and does nothing while
 * no check is active. The watched locks and the notes are shared by the process in `check`; the
 * held lists are thread-local, so they need no lock of their own.
 */
#include "tests/support/LockOrderChecker.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <sstream>

#include <dlfcn.h>
#include <execinfo.h>

namespace
{
constexpr int maxFrames = 32, maxHeld = 16;

// One step out of order, filled in by the thread that claimed its slot. `ready` is set last, so a
// reader that sees it finds the other fields written.
struct Noted
{
    std::atomic<bool> ready { false };
    int waitedFor = -1, held = -1;
    void* frames[maxFrames] {};
    int depth = 0;
};

/** The one check that runs: its locks are written before `active` is set and read only after it was seen. */
struct Check
{
    std::atomic<bool> active { false };
    std::atomic<unsigned> generation { 0 };
    ScopedLockOrderCheck::Lock locks[ScopedLockOrderCheck::maxLocks] {};
    int lockCount = 0;
    std::atomic<std::size_t> outOfOrder { 0 };
    Noted noted[ScopedLockOrderCheck::maxNoted];
};

Check check;

// `rank` is the mutex's index in check.locks, and `count` how often the thread has taken it
// without letting go, so a recursive mutex has one entry.
struct Held
{
    const void* mutex;
    int rank;
    int count;
};

// What this thread holds of the watched locks; forgotten when another check starts.
thread_local Held held[maxHeld];
thread_local int heldCount = 0;
thread_local unsigned heldGeneration = 0;
thread_local bool inside = false; // a stack walk may lock: that must not count, nor recurse

/** Whether this thread takes part now; if so it must call leave() after. */
bool enter() noexcept
{
    if (! check.active.load (std::memory_order_acquire) || inside)
        return false;
    inside = true;
    // Entries left from an earlier check carry ranks of its list, which mean nothing in the new
    // one.
    if (const auto g = check.generation.load(); heldGeneration != g)
    {
        heldCount = 0;
        heldGeneration = g;
    }
    return true;
}

void leave() noexcept { inside = false; }

int rankOf (const void* mutex) noexcept
{
    const auto* p = static_cast<const char*> (mutex);
    for (int i = 0; i < check.lockCount; ++i)
    {
        // A mutex matches anywhere inside the watched object: with an address of 1000 and a size
        // of 40, 1000 to 1039 match and 1040 does not.
        const auto* begin = static_cast<const char*> (check.locks[i].address);
        if (p >= begin && p < begin + check.locks[i].size)
            return i;
    }
    return -1;
}

Held* find (const void* mutex) noexcept
{
    for (int i = 0; i < heldCount; ++i)
        if (held[i].mutex == mutex)
            return &held[i];
    return nullptr;
}
} // namespace

ScopedLockOrderCheck::ScopedLockOrderCheck (std::initializer_list<Lock> order) noexcept
{
    check.active.store (false);
    check.lockCount = 0;
    for (const auto& l : order)
        if (check.lockCount < maxLocks)
            check.locks[check.lockCount++] = l;
    check.outOfOrder.store (0);
    for (auto& n : check.noted)
        n.ready.store (false);
    // Raised before `active` is set, so a thread that sees the new check also drops what it held
    // under the old one.
    ++check.generation;
    check.active.store (true, std::memory_order_release);
}

ScopedLockOrderCheck::~ScopedLockOrderCheck() noexcept { check.active.store (false); }

std::size_t ScopedLockOrderCheck::count() const noexcept { return check.outOfOrder.load(); }

std::string ScopedLockOrderCheck::describe() const
{
    std::ostringstream out;
    for (const auto& n : check.noted)
    {
        if (! n.ready.load())
            continue;
        out << "waited for the " << check.locks[n.waitedFor].name << " while holding the " << check.locks[n.held].name << ":\n";
        for (int f = 0; f < n.depth; ++f)
        {
            Dl_info info {};
            out << "    " << n.frames[f];
            if (dladdr (n.frames[f], &info) != 0)
                out << " " << (info.dli_sname != nullptr ? info.dli_sname : "?") << " in "
                    << (info.dli_fname != nullptr ? info.dli_fname : "?") << " +0x" << std::hex
                    << (reinterpret_cast<std::uintptr_t> (n.frames[f]) - reinterpret_cast<std::uintptr_t> (info.dli_fbase)) << std::dec;
            out << "\n";
        }
    }
    return out.str();
}

void ScopedLockOrderCheck::beforeBlockingLock (const void* mutex) noexcept
{
    if (! enter())
        return;
    if (const int rank = rankOf (mutex); rank >= 0 && find (mutex) == nullptr)
    {
        int later = -1;
        for (int i = 0; i < heldCount; ++i)
            later = std::max (later, held[i].rank);
        // Only the highest held rank matters: holding ranks 0 and 2, a wait for 1 is noted (2 >
        // 1), a wait for 3 is not.
        if (later > rank)
        {
            // Each thread gets a slot of its own from the counter, which goes on counting when the
            // slots are used up.
            const auto index = check.outOfOrder.fetch_add (1);
            if (index < (std::size_t) maxNoted)
            {
                auto& n = check.noted[index];
                n.waitedFor = rank;
                n.held = later;
                n.depth = backtrace (n.frames, maxFrames);
                n.ready.store (true);
            }
        }
    }
    leave();
}

void ScopedLockOrderCheck::acquired (const void* mutex) noexcept
{
    if (! enter())
        return;
    if (auto* h = find (mutex))
        ++h->count;
    else if (const int rank = rankOf (mutex); rank >= 0 && heldCount < maxHeld)
        held[heldCount++] = { mutex, rank, 1 };
    leave();
}

void ScopedLockOrderCheck::released (const void* mutex) noexcept
{
    if (! enter())
        return;
    // The last entry fills the gap: letting go of A in A, B, C leaves C, B. The order of entries
    // carries no meaning, as the check looks at all of them.
    if (auto* h = find (mutex); h != nullptr && --h->count == 0)
        *h = held[--heldCount];
    leave();
}

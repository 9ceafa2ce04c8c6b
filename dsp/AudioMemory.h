#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/** Memory the audio thread writes, shared with no process but the one that made it.

    A fork anywhere in the host process (the host's children, JUCE's, another plug-in's, a script's worker
    pool) copies the page tables of every private mapping the child inherits while it holds the process's
    mappings, and leaves each such page write-protected until its next write: an audio thread that writes one
    meanwhile sleeps in the page fault until the fork is done, and afterwards takes one fault per page it
    writes. These blocks lie in a few large shared mappings (regions of a memory file of the process's own),
    whose page tables a fork neither copies nor write-protects, zeroed by the system and mapped by the
    allocating thread (prefaultPages).

    What a child made by fork finds: its regions become private mappings of the same memory as the fork
    returns there, so a child that execs or exits at once copies nothing. Every block that holds more than
    sample history (objects, small blocks, coefficient tables) is copied while the parent waits: no block is
    made, and no hand-over (ScopedChange) happens, until the child has its copy, so the copy is one picture
    of what the blocks point to. A block made with InChild::copiedLater (delay rings and other sample history)
    is copied by a thread of the child's own shortly after: until then the child reads the samples the
    parent's audio thread writes meanwhile, and the parent gives no such block back to the system, nor out
    again, before every child has its copy (or execs, or exits). A block made with InChild::zeroed (a
    display's history, hundreds of megabytes) starts zeroed there. The child may go on using everything made
    of them; what it writes never reaches the process it came from, and its own later forks copy its
    inherited blocks as any private memory is copied.

    Blocks start on a 64-byte boundary; one of up to 4 KB shares a slab of 64 KB with blocks of its size. The
    book of blocks is kept in the heap. Where the system has no such memory files, the regions are shared
    anonymous mappings that a child copies whole as the fork returns there. Allocates: design and prepare
    steps, never the audio thread. Any thread. */
struct AudioMemory
{
    /** Alignment of every block, in bytes. */
    static constexpr std::size_t alignment = 64;

    /** What a child process made by fork finds in a block: a copy of it as the fork found it; a copy taken
        shortly after, for sample history (delay rings, windows of recent samples: what the parent's audio thread
        wrote meanwhile heals within the history's own length), scratch written before it is read, and tables
        that never change once made, but nothing that points anywhere or is set in place; or zeros (memory only
        a display reads, whose owner copes with zeros). */
    enum class InChild
    {
        copied,
        copiedLater,
        zeroed
    };

    /** A zero-filled block of `bytes` (0 gives a valid block); nullptr when the system has no memory for it. */
    static void* allocate (std::size_t bytes, InChild inChild = InChild::copied) noexcept;

    /** Releases a block from allocate; nullptr is ignored. */
    static void release (void* block) noexcept;

    /** Functions a child made by fork calls once what it writes to the blocks is its own and every block but
        sample history is copied, before fork returns there (in the order they were added; the process's other
        threads do not exist there): what owns such blocks puts what its threads left behind right. At most maxForkHandlers; the first call makes the process's fork
        handlers. They must not allocate with a lock another thread might have held at the fork. Any thread. */
    static void addChildHandler (void (*handler)()) noexcept;
    static constexpr int maxForkHandlers = 8;

    /** A lock of the process's own that a child must find free and what it guards whole. A fork calls `take`
        once no hand-over is under way and the book of blocks is held, after the locks added before; `take`
        waits only for work that waits for nothing else (or only tries the lock). The parent calls `letGo` as
        fork returns there, in reverse order; the child calls `remake` before its child handlers (what it
        guards is as `take` found it). At most maxForkHandlers; any thread. */
    static void addForkLock (void (*take)(), void (*letGo)(), void (*remake)()) noexcept;

    /** Whether [object, object + bytes) lies within one block this process holds (in a child handler: one the
        book of blocks held at the fork). */
    static bool holdsMemoryAt (const void* object, std::size_t bytes) noexcept;

    /** A change of what blocks point to that a fork must not split (a hand-over of engines or planners): a
        fork waits for the scopes under way to end before it copies, and a scope waits for a fork's child to
        have its copy. Short: it must not wait for a fork, nor for another thread that may. Never the audio
        thread. */
    class ScopedChange
    {
    public:
        ScopedChange() noexcept;
        ~ScopedChange();
        ScopedChange (const ScopedChange&) = delete;
        ScopedChange& operator= (const ScopedChange&) = delete;
    };

    /** In a child handler: the lock starts free, whatever thread held it at the fork (that thread does not exist
        in the child, and nothing waits for the lock there yet). */
    template <typename Lock>
    static void remakeInChild (Lock& lock) noexcept
    {
        ::new (static_cast<void*> (&lock)) Lock();
    }

    /** An owned block of zero-filled T (plain data whose zero bytes are its starting value), empty until
        allocated. */
    template <typename T>
    class Array
    {
    public:
        static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

        Array() noexcept = default;
        explicit Array (std::size_t count) noexcept { allocate (count); }
        ~Array() { AudioMemory::release (data); }
        Array (Array&& other) noexcept : data (std::exchange (other.data, nullptr)) {}
        Array& operator= (Array&& other) noexcept
        {
            std::swap (data, other.data);
            return *this;
        }
        Array (const Array&) = delete;
        Array& operator= (const Array&) = delete;

        /** Replaces the block with a new zero-filled one; false, and empty, when the system has none. */
        bool allocate (std::size_t count, InChild inChild = InChild::copied) noexcept
        {
            AudioMemory::release (std::exchange (data, nullptr));
            if (count <= ~std::size_t (0) / sizeof (T))
                data = static_cast<T*> (AudioMemory::allocate (count * sizeof (T), inChild));
            return data != nullptr;
        }

        T* get() const noexcept { return data; }
        T& operator[] (std::size_t index) const noexcept { return data[index]; }
        explicit operator bool() const noexcept { return data != nullptr; }

    private:
        T* data = nullptr;
    };

    /** A standard allocator over AudioMemory, for the containers whose elements the audio thread writes
        (AudioVector). */
    template <typename T>
    struct Allocator
    {
        using value_type = T;

        Allocator() noexcept = default;
        template <typename U>
        Allocator (const Allocator<U>&) noexcept {}

        T* allocate (std::size_t count)
        {
            static_assert (alignof (T) <= alignment);
            if (count <= ~std::size_t (0) / sizeof (T))
                if (auto* block = AudioMemory::allocate (count * sizeof (T)))
                    return static_cast<T*> (block);
            throw std::bad_alloc();
        }

        void deallocate (T* block, std::size_t) noexcept { AudioMemory::release (block); }

        template <typename U>
        bool operator== (const Allocator<U>&) const noexcept { return true; }
        template <typename U>
        bool operator!= (const Allocator<U>&) const noexcept { return false; }
    };

    /** A base that puts the objects of a class the audio thread writes into AudioMemory when they are made with
        new (make_unique). */
    struct Object
    {
        static void* operator new (std::size_t bytes);
        static void operator delete (void* block) noexcept;
    };
};

/** A vector whose elements the audio thread writes: its storage in AudioMemory. */
template <typename T>
using AudioVector = std::vector<T, AudioMemory::Allocator<T>>;

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/** Memory the audio thread writes, shared with no process but the one that made it.

    A fork anywhere in the host process (the host's children, JUCE's, another plug-in's, a script's worker
    pool) copies the page tables of every private mapping the child inherits while it holds the process's
    mappings, and leaves each such page write-protected until its next write: an audio thread that writes one
    meanwhile sleeps in the page fault until the fork is done, and afterwards takes one fault per page it
    writes. These blocks lie in a few large mappings that no fork copies (MADV_DONTFORK), zeroed by the system
    and mapped by the allocating thread (prefaultPages).

    What a child made by fork finds in them, whatever becomes of its parent: most blocks zeroed (InChild::zeroed,
    the default: sample history, scratch, and whatever their owners build anew there, an engine and its tables),
    and a copy of the few blocks nothing could build again (InChild::copied: the objects the heap and the host
    point at). The fork's prepare handler copies those into memory a fork copies as it copies the heap, while no
    block is made and no hand-over (ScopedChange) happens; the child takes the copies in their place, and the
    parent drops its copy as fork returns there. Nothing else passes between them: the parent neither waits for
    the child nor keeps anything for it. The child may go on using its blocks; what it writes never reaches the
    process it came from, and its own forks treat its blocks as its parent treats its own.

    Blocks start on a 64-byte boundary; one of up to 4 KB shares a slab of 64 KB with blocks of its size and
    kind. The book of blocks is kept in the heap. Allocates: design and prepare steps, never the audio thread.
    Any thread. */
struct AudioMemory
{
    /** Alignment of every block, in bytes. */
    static constexpr std::size_t alignment = 64;

    /** What a child process made by fork finds in a block. Zeros, as a rule: sample history and scratch start
        silent there, and an object made in such a block (an engine, a planner) is gone: whoever points at it
        forgets it there, never destroying it, and builds it anew. A copy as the fork found it only for what
        nothing could build again (the processor and parameter objects the host holds, the values the audio
        thread keeps): every fork copies these before it forks, so they must stay few and small. */
    enum class InChild
    {
        copied,
        zeroed
    };

    /** A zero-filled block of `bytes` (0 gives a valid block); nullptr when the system has no memory for it. */
    static void* allocate (std::size_t bytes, InChild inChild = InChild::zeroed) noexcept;

    /** Releases a block from allocate; nullptr is ignored. */
    static void release (void* block) noexcept;

    /** Functions a child made by fork calls once its blocks are in place, before fork returns
        there (in the order they were added; the process's other threads do not exist there): what owns such
        blocks puts what its threads left behind right. At most maxForkHandlers. They must not allocate with
        a lock another thread might have held at the fork. Any thread. */
    static void addChildHandler (void (*handler)()) noexcept;
    static constexpr int maxForkHandlers = 16;

    /** A lock of the process's own that a child must find free and what it guards whole. A fork calls `take`
        once no other thread's hand-over is under way and the book of blocks is held (unless the thread that
        forks holds it, a signal handler's fork), after the locks added before; `take` waits only for work that
        waits for nothing else (or only tries the lock), never for the thread that forks. The parent calls `letGo` as
        fork returns there, in reverse order; the child calls `remake` before its child handlers (what it
        guards is as `take` found it). At most maxForkHandlers; any thread. */
    static void addForkLock (void (*take)(), void (*letGo)(), void (*remake)()) noexcept;

    /** Whether [object, object + bytes) lies within one block this process holds (in a child handler: one the
        book of blocks held at the fork). */
    static bool holdsMemoryAt (const void* object, std::size_t bytes) noexcept;

    /** False in a child made by a fork that found no room for a copy of its InChild::copied blocks (the address
        space used up in the process that forked, itself a child that could not set room aside): it has zeros in
        their place, and what lay in them is gone; false too in a child of a fork made by a signal handler on a
        thread halfway through making or releasing a block, which found the book of blocks halfway through a
        change: it has none of its parent's blocks (nothing where they were) and a book of its own; true
        otherwise. For child handlers. */
    static bool hasCopies() noexcept;

    /** The bytes of InChild::copied blocks held, which each fork copies. Any thread. */
    static std::size_t getCopiedBytes() noexcept;

    /** A change of what blocks point to that a fork must not split (a hand-over of engines or planners): a fork
        waits for the changes under way to end before it copies, and a change begun while a fork is under way
        waits for that fork to return. Short: it must wait for nothing else (above all not for the audio
        thread), nor fork. What it hands over lies in zeroed blocks, which a child builds anew: a fork made on
        this thread inside the change (by a signal handler) does not wait for it, and its child, which never
        resumes it, finds the copies as the change left them. Never the audio thread, which has
        ScopedChangeUnlessForking. */
    class ScopedChange
    {
    public:
        ScopedChange() noexcept;
        ~ScopedChange();
        ScopedChange (const ScopedChange&) = delete;
        ScopedChange& operator= (const ScopedChange&) = delete;

    private:
        std::atomic<std::uintptr_t>* slot = nullptr;
    };

    /** The audio thread's change: begun unless a fork is under way, which it never waits for (the change then
        waits for a later block). Short, as ScopedChange. */
    class ScopedChangeUnlessForking
    {
    public:
        ScopedChangeUnlessForking() noexcept;
        ~ScopedChangeUnlessForking();
        ScopedChangeUnlessForking (const ScopedChangeUnlessForking&) = delete;
        ScopedChangeUnlessForking& operator= (const ScopedChangeUnlessForking&) = delete;
        /** Whether the change may go on. */
        bool began = true;

    private:
        std::atomic<std::uintptr_t>* slot = nullptr;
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
        explicit Array (std::size_t count, InChild inChild = InChild::zeroed) noexcept { allocate (count, inChild); }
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
        bool allocate (std::size_t count, InChild inChild = InChild::zeroed) noexcept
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
        (AudioVector, CopiedAudioVector). */
    template <typename T, InChild inChild = InChild::zeroed>
    struct Allocator
    {
        using value_type = T;
        template <typename U>
        struct rebind
        {
            using other = Allocator<U, inChild>;
        };

        Allocator() noexcept = default;
        template <typename U>
        Allocator (const Allocator<U, inChild>&) noexcept {}

        T* allocate (std::size_t count)
        {
            static_assert (alignof (T) <= alignment);
            if (count <= ~std::size_t (0) / sizeof (T))
                if (auto* block = AudioMemory::allocate (count * sizeof (T), inChild))
                    return static_cast<T*> (block);
            throw std::bad_alloc();
        }

        void deallocate (T* block, std::size_t) noexcept { AudioMemory::release (block); }

        template <typename U>
        bool operator== (const Allocator<U, inChild>&) const noexcept { return true; }
        template <typename U>
        bool operator!= (const Allocator<U, inChild>&) const noexcept { return false; }
    };

    /** A base that puts the objects of a class the audio thread writes into AudioMemory when they are made with
        new (make_unique), in blocks of the given kind. */
    template <InChild inChild>
    struct ObjectIn
    {
        static void* operator new (std::size_t bytes)
        {
            if (auto* block = allocate (bytes, inChild))
                return block;
            throw std::bad_alloc();
        }

        static void operator delete (void* block) noexcept { release (block); }
    };

    /** An object a forked child finds gone (an engine, a planner): its owner there builds another. */
    using Object = ObjectIn<InChild::zeroed>;
    /** An object a forked child finds as the fork found it (a processor, a parameter: the host holds them). */
    using CopiedObject = ObjectIn<InChild::copied>;
};

/** A vector whose elements the audio thread writes: its storage in AudioMemory, zeroed in a forked child. */
template <typename T>
using AudioVector = std::vector<T, AudioMemory::Allocator<T>>;

/** The same for the few values a forked child must find as they were (a side's parameter values). */
template <typename T>
using CopiedAudioVector = std::vector<T, AudioMemory::Allocator<T, AudioMemory::InChild::copied>>;

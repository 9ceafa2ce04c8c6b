#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/** Memory the audio thread writes: each block an anonymous mapping of its own, zeroed by the system, its pages
    mapped by the allocating thread (prefaultPages), shared with no process but the one that made it.

    A fork anywhere in the host process (the host's children, JUCE's, another plug-in's, a script's worker
    pool) copies the page tables of every private mapping the child inherits while it holds the process's
    mappings, and leaves each such page write-protected until its next write: an audio thread that writes one
    meanwhile sleeps in the page fault until the fork is done, and afterwards takes one fault per page it
    writes. These blocks are shared mappings, whose page tables a fork neither copies nor write-protects. The
    child that inherits them gets a copy of its own at the same address as soon as it starts (a fork handler,
    before fork returns there): it may go on using everything made of them, and what it writes never reaches
    the process it came from. A block made with InChild::zeroed (a display's history, hundreds of megabytes)
    starts zeroed there instead, copying nothing. The cost of the copy is the child's, never the audio thread's.

    Blocks start on a 64-byte boundary, each after a small header. A large one takes whole pages of its own (its
    header keeps the mapping's length and the list of mappings a child copies); one of up to 4 KB shares a slab of
    64 KB with blocks of its size, since the kernel merges no two shared mappings and a process may hold only so
    many. Where the system has no such mappings, blocks come
    from calloc, mapped the same way. Allocates: design and prepare steps, never the audio thread. Any thread. */
struct AudioMemory
{
    /** Alignment of every block, in bytes. */
    static constexpr std::size_t alignment = 64;

    /** What a child process made by fork finds in a block: a copy of it, or zeros (memory only a display reads,
        whose owner copes with zeros). */
    enum class InChild
    {
        copied,
        zeroed
    };

    /** A zero-filled block of `bytes` (0 gives a valid block); nullptr when the system has no memory for it. */
    static void* allocate (std::size_t bytes, InChild inChild = InChild::copied) noexcept;

    /** Releases a block from allocate; nullptr is ignored. */
    static void release (void* block) noexcept;

    /** Functions a child made by fork calls once every block is its own, before fork returns there (in the
        order they were added; the process's other threads do not exist there): what owns such blocks puts
        what its threads left behind right. At most maxForkHandlers; the first call makes the process's fork
        handlers. They must not allocate with a lock another thread might have held at the fork. Any thread. */
    static void addChildHandler (void (*handler)()) noexcept;
    static constexpr int maxForkHandlers = 8;

    /** In a child handler: whether this process holds memory at every byte of [object, object + bytes). The
        parent's other threads go on while the child copies its blocks, so a pointer the child finds in one may
        name a block made since the fork, which the child does not hold. */
    static bool holdsMemoryAt (const void* object, std::size_t bytes) noexcept;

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
        (AudioVector): each allocation a mapping of its own. */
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

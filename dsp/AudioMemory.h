#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

/** Memory the audio thread writes: each block an anonymous mapping of its own, zeroed by the system, its pages
    mapped by the allocating thread (prefaultPages) and kept out of child processes.

    A fork anywhere in the host process (the host's children, JUCE's, another plug-in's) copies the page tables
    of every mapping the child inherits while it holds the process's mappings, and leaves each such page
    write-protected until its next write: an audio thread that writes one meanwhile sleeps in the page fault
    until the fork is done, and afterwards takes one fault per page it writes. A child inherits none of these
    blocks, so a fork neither waits for them nor touches them. No child needs them: the children a plug-in
    process makes exec another program at once. The heap is never marked that way, since a child may use it
    before it execs.

    Blocks start on a 64-byte boundary and take whole pages (a small header before the start keeps the
    mapping's length). Where the system has no such mappings, blocks come from calloc, mapped the same way.
    Allocates: design and prepare steps, never the audio thread. Any thread. */
struct AudioMemory
{
    /** Alignment of every block, in bytes. */
    static constexpr std::size_t alignment = 64;

    /** A zero-filled block of `bytes` (0 gives a valid block); nullptr when the system has no memory for it. */
    static void* allocate (std::size_t bytes) noexcept;

    /** Releases a block from allocate; nullptr is ignored. */
    static void release (void* block) noexcept;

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
        bool allocate (std::size_t count) noexcept
        {
            AudioMemory::release (std::exchange (data, nullptr));
            if (count <= ~std::size_t (0) / sizeof (T))
                data = static_cast<T*> (AudioMemory::allocate (count * sizeof (T)));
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

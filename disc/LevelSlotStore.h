#pragma once

#include "dsp/AudioMemory.h"
#include "disc/LevelSlot.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

/** The measured levels of one disc side: one LevelSlot per 1/195 s of side time, with a bit per slot for
    "holds measured data" (stored), "fed or confirmed in this pass" (fed) and "lies in a track marker"
    (marker), and running sums over the stored slots, so unmeasured slots can stand in as the side's
    average level.

    Plain data with one owner at a time: the planner guards its live store with its store lock; the model
    computation reads a private copy. Only resize, the copy and the blob functions allocate. */
class LevelSlotStore
{
public:
    /** A slot is replaced only when one of its first four values moves by more than this. */
    static constexpr float tolerance = 1.0f / 1024.0f;

    /** Value of every field of an unstored slot in a saved blob. */
    static constexpr float emptyValue = -1.0f;

    static constexpr int bytesPerSlot = LevelSlot::numValues * 4;

    LevelSlotStore() = default;
    LevelSlotStore (const LevelSlotStore& other);
    LevelSlotStore& operator= (const LevelSlotStore& other);

    /** Zeroes every slot, clears the stored and fed bits, the sums and the count; sets dirty. The marker
        bits stay. */
    void clear() noexcept;

    /** New slot count; new slots are zero and unmarked. Unchanged n does nothing. Allocates. */
    void resize (std::int32_t n);

    /** The side's begin moved by `slots` slots of side time (later: positive) and the side has n slots now:
        every slot takes what was measured over the same side time, and slots that no measured one covers stay
        unstored. A new slot straddling two measured ones takes their extremes (unstored unless both are
        stored); a fed bit needs every slot it came from fed. The marker bits stay by index, for the owner to
        mark again. Counts as a clear for slots finished before it (generation). Allocates. */
    void moveBegin (double slots, std::int32_t n);

    /** Per-value mean over the stored slots (zeros when none is stored). */
    LevelSlot average() const noexcept;

    /** The stored slot; zeros for an unmeasured marker slot; else the average. */
    LevelSlot getOrAverage (std::int32_t i) const noexcept;

    /** Removes a stored slot from the sums and clears it. */
    void eraseSlot (std::int32_t i) noexcept;

    /** Writes s into slot i unless the slot is stored and none of its first four values moves by more
        than the tolerance (non-finite slots are refused). Either way a stored slot gets its fed bit.
        Returns whether s was written. */
    bool setSlot (std::int32_t i, const LevelSlot& s) noexcept;

    /** Clears every fed bit (a new measuring pass) when any was set. */
    void clearFedMarks() noexcept;

    void setMarker (std::int32_t i, bool isMarker) noexcept;
    void clearMarkers() noexcept;

    enum class LoadResult
    {
        loaded,        ///< one group of six floats per slot
        empty,         ///< an empty blob: the store was cleared, nothing stored
        truncated,     ///< fewer groups than slots: the groups there were loaded, the rest left unstored
        oversized,     ///< more groups than slots: the side's slots were loaded, the extra groups ignored
        invalidValues  ///< groups with a non-finite value were left unstored, the others loaded
    };

    /** Reads a blob of groups of six little-endian floats (an unstored slot as six -1.0), as many whole
        groups as the blob and the store hold: a side whose length changed since it was saved keeps the
        levels it can, and a trailing partial group is ignored. A group with a non-finite value is left
        unstored. The fed bits then equal the stored bits and dirty is set. */
    LoadResult loadFloats (const void* data, size_t numBytes);
    LoadResult loadFloats (const juce::MemoryBlock& blob) { return loadFloats (blob.getData(), blob.getSize()); }

    /** The same, with a blob of numBytes bytes read a piece at a time: `read (destination, size)` gives its next
        bytes, in pieces of whole groups (as many as the store takes, the rest never asked for). Every slot is
        written once, so a blob kept elsewhere (a state's text) goes into the store with no copy of its own. */
    LoadResult loadFloats (size_t numBytes, const std::function<void (void* destination, size_t size)>& read);

    /** slotCount x six little-endian floats; unstored slots as six -1.0. */
    juce::MemoryBlock saveFloats() const;

    /** Slots first .. first + count - 1 of that blob into `destination` (count x bytesPerSlot bytes); slots
        beyond the store's as unstored ones. */
    void saveFloats (std::int32_t first, std::int32_t count, void* destination) const noexcept;

    std::int32_t getSlotCount() const noexcept { return slotCount; }
    std::int32_t getStoredCount() const noexcept { return storedCount; }
    double getSum (int value) const noexcept { return sums[(size_t) value]; }

    bool isStored (std::int32_t i) const noexcept { return inRange (i) && stored[(size_t) i] != 0; }
    bool isFed (std::int32_t i) const noexcept { return inRange (i) && fed[(size_t) i] != 0; }
    bool isMarker (std::int32_t i) const noexcept { return inRange (i) && marker[(size_t) i] != 0; }

    /** Slot i as stored (zeros when out of range or never stored). */
    LevelSlot getSlot (std::int32_t i) const noexcept { return inRange (i) ? slots[(size_t) i] : LevelSlot {}; }

    /** Set by every change that affects the model; the planner's refresh exchanges it with false. */
    std::atomic<bool> dirty { true };

    /** Set when a fed bit was set. */
    std::atomic<bool> fedChanged { false };

    /** Counts clears, so a slot finished before a clear but written after it can be recognised. */
    std::atomic<std::uint32_t> generation { 0 };

private:
    bool inRange (std::int32_t i) const noexcept { return i >= 0 && i < slotCount; }
    void addToSums (const LevelSlot& s, double sign) noexcept { addTo (sums, s, sign); }
    static void addTo (std::array<double, LevelSlot::numValues>& sums, const LevelSlot& s, double sign) noexcept;

    /** AudioMemory whose new elements are the zeros already there: a store of a side of two hours (38 MB) is
        written once as it is made, not zeroed again first. The store keeps what lies past each vector's size
        zero (a shrink or a shorter copy zeroes what it leaves behind). */
    template <typename T>
    struct ZeroedTail : AudioMemory::Allocator<T>
    {
        static_assert (std::is_trivially_copyable_v<T>);
        template <typename U>
        struct rebind
        {
            using other = ZeroedTail<U>;
        };

        ZeroedTail() noexcept = default;
        template <typename U>
        ZeroedTail (const ZeroedTail<U>&) noexcept {}

        template <typename U>
        void construct (U*) noexcept {}
        template <typename U, typename... Args>
        void construct (U* at, Args&&... args)
        {
            ::new (static_cast<void*> (at)) U (std::forward<Args> (args)...);
        }
    };
    template <typename T>
    using Slots = std::vector<T, ZeroedTail<T>>;

    /** Zeroes the elements from `size` on, as the vector leaves them behind when it shrinks to `size`. */
    template <typename T>
    static void zeroFrom (Slots<T>& v, std::size_t size) noexcept
    {
        if (size < v.size())
            std::fill (v.begin() + (std::ptrdiff_t) size, v.end(), T {});
    }

    // Written as the cut goes on (AudioMemory: a fork of the host leaves them alone).
    Slots<LevelSlot> slots;
    Slots<std::uint8_t> stored, fed, marker;
    std::int32_t slotCount = 0;
    std::array<double, LevelSlot::numValues> sums {};
    std::int32_t storedCount = 0;
};

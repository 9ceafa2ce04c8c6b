/*
 * Holds the levels of a side's slots together with flags for stored, fed and marker slots. The
 * sums and storedCount always describe exactly the stored slots, which makes the average available
 * without a scan; code that writes a slot directly must update them too. A slot that is not stored
 * holds zeros and is not fed. Changes raise dirty, while clearing and loading also advance
 * generation. Loading and saving use little-endian floats, with a reserved value for slots without
 * levels.
 */
#include "disc/LevelSlotStore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
    // A single NaN or infinity would spoil the running sums for good, since subtracting the slot
    // later does not bring them back.
    bool isFinite (const LevelSlot& s) noexcept
    {
        for (int k = 0; k < LevelSlot::numValues; ++k)
            if (! std::isfinite (s.get (k)))
                return false;

        return true;
    }

    // Goes through an integer and memcpy, so the bytes need no alignment and mean the same on
    // machines of either byte order.
    float readFloatLE (const std::uint8_t* p) noexcept
    {
        const auto bits = juce::ByteOrder::littleEndianInt (p);
        float v;
        std::memcpy (&v, &bits, sizeof (v));
        return v;
    }

    void writeFloatLE (std::uint8_t* p, float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits = juce::ByteOrder::swapIfBigEndian (bits);
        std::memcpy (p, &bits, sizeof (bits));
    }
}

LevelSlotStore::LevelSlotStore (const LevelSlotStore& other)
{
    *this = other;
}

LevelSlotStore& LevelSlotStore::operator= (const LevelSlotStore& other)
{
    if (this == &other)
        return *this;

    zeroFrom (slots, other.slots.size());
    zeroFrom (stored, other.stored.size());
    zeroFrom (fed, other.fed.size());
    zeroFrom (marker, other.marker.size());
    slots = other.slots;
    stored = other.stored;
    fed = other.fed;
    marker = other.marker;
    slotCount = other.slotCount;
    sums = other.sums;
    storedCount = other.storedCount;
    // Atomics cannot be copied as members, so their values are carried over one by one. generation
    // is not copied; the target keeps its own.
    dirty.store (other.dirty.load());
    fedChanged.store (other.fedChanged.load());
    return *this;
}

void LevelSlotStore::clear() noexcept
{
    // Only a stored slot holds anything but zeros, and only a stored slot is fed: a store that holds none (a
    // new side's, a restored one's before its levels arrive) is clear already, however many slots it has.
    if (storedCount > 0)
    {
        std::fill (slots.begin(), slots.end(), LevelSlot {});
        std::fill (stored.begin(), stored.end(), std::uint8_t (0));
        std::fill (fed.begin(), fed.end(), std::uint8_t (0));
    }
    sums = {};
    storedCount = 0;
    fedChanged.store (false);
    // Advanced even when there was nothing to zero, so each clear can be noticed. Marker flags are
    // left as they are.
    generation.fetch_add (1);
    dirty.store (true);
}

void LevelSlotStore::resize (std::int32_t n)
{
    n = std::max (0, n);

    if (n == slotCount)
        return;

    // slots cut off at the end leave the sums first, so the invariant holds
    for (auto i = n; i < slotCount; ++i)
        eraseSlot (i);

    // Changes only after the cut slots have been erased, because erasing still needs their levels
    // and flags.
    slotCount = n;
    zeroFrom (slots, (size_t) n);
    zeroFrom (stored, (size_t) n);
    zeroFrom (fed, (size_t) n);
    zeroFrom (marker, (size_t) n);
    slots.resize ((size_t) n);
    stored.resize ((size_t) n);
    fed.resize ((size_t) n);
    marker.resize ((size_t) n);
    dirty.store (true);
}

// New slot i takes the levels found at old position i + moved. With moved = 2, slot 0 gets old
// slot 2; with moved = 0.5, it straddles old slots 0 and 1 and merges both. Positions outside the
// old side stay empty.
void LevelSlotStore::moveBegin (double moved, std::int32_t n)
{
    // The old levels are read from a copy, since the store is resized and emptied before it is
    // filled again.
    const LevelSlotStore before (*this);
    resize (n);
    clear();
    if (! std::isfinite (moved))
        return;

    const auto whole = moved == std::floor (moved);
    for (std::int32_t i = 0; i < slotCount; ++i)
    {
        // Compared as a double before the conversion, because casting a value outside the integer
        // range is undefined.
        const auto first = std::floor ((double) i + moved);
        if (first < 0.0 || first >= (double) before.slotCount)
            continue;
        const auto k = (std::int32_t) first;
        // A fractional move needs both old slots; if one was never measured, the new slot stays
        // empty rather than half known.
        if (! before.isStored (k) || ! (whole || before.isStored (k + 1)))
            continue;

        auto s = before.slots[(size_t) k];
        auto wasFed = before.isFed (k);
        if (! whole)
        {
            const auto& next = before.slots[(size_t) k + 1];
            // Taking the outer extremes of both slots can overstate the new slot's level but never
            // understate it.
            s.lateralMin = std::min (s.lateralMin, next.lateralMin);
            s.lateralMax = std::max (s.lateralMax, next.lateralMax);
            s.verticalMax = std::max (s.verticalMax, next.verticalMax);
            s.verticalMin = std::min (s.verticalMin, next.verticalMin);
            s.lateralVelocity = std::max (s.lateralVelocity, next.lateralVelocity);
            s.verticalVelocity = std::max (s.verticalVelocity, next.verticalVelocity);
            // A merged slot counts as fed only when both of its sources were.
            wasFed = wasFed && before.isFed (k + 1);
        }

        slots[(size_t) i] = s;
        stored[(size_t) i] = 1;
        fed[(size_t) i] = wasFed ? 1 : 0;
        fedChanged.store (fedChanged.load() || wasFed);
        // The slot is written without setSlot, so the sums and the count are updated by hand here.
        addToSums (s, 1.0);
        ++storedCount;
    }
}

LevelSlot LevelSlotStore::average() const noexcept
{
    LevelSlot a;

    // Without stored slots the result is all zeros and nothing is divided by zero.
    if (storedCount > 0)
        for (int k = 0; k < LevelSlot::numValues; ++k)
            a.set (k, (float) (sums[(size_t) k] / storedCount));

    return a;
}

LevelSlot LevelSlotStore::getOrAverage (std::int32_t i) const noexcept
{
    if (isStored (i))
        return slots[(size_t) i];

    // A marker slot without a measurement counts as silent instead of taking the average.
    if (isMarker (i))
        return {};

    return average();
}

// A sign of 1 adds a slot and -1 takes it out again. The sums are doubles, which keeps rounding
// small over many additions and removals.
void LevelSlotStore::addTo (std::array<double, LevelSlot::numValues>& sums, const LevelSlot& s, double sign) noexcept
{
    for (int k = 0; k < LevelSlot::numValues; ++k)
        sums[(size_t) k] += sign * (double) s.get (k);
}

void LevelSlotStore::eraseSlot (std::int32_t i) noexcept
{
    if (! isStored (i))
        return;

    // Must come before the slot is zeroed, or zeros would be subtracted and the sums would keep
    // its levels.
    addToSums (slots[(size_t) i], -1.0);
    --storedCount;
    slots[(size_t) i] = {};
    stored[(size_t) i] = 0;
    fed[(size_t) i] = 0;
    dirty.store (true);
}

bool LevelSlotStore::setSlot (std::int32_t i, const LevelSlot& s) noexcept
{
    if (! inRange (i) || ! isFinite (s))
        return false;

    const auto index = (size_t) i;
    auto written = false;
    auto differs = stored[index] == 0;

    // Only the four extremes decide. If all lie within the tolerance, the stored slot is kept,
    // velocities included, so feeding nearly the same signal again does not rewrite it.
    if (! differs)
        for (int k = 0; k < 4; ++k)
            if (std::abs (s.get (k) - slots[index].get (k)) > tolerance)
                differs = true;

    if (differs)
    {
        // Replacing a slot first takes out its old share, otherwise it would count twice in the
        // average.
        if (stored[index] != 0)
        {
            addToSums (slots[index], -1.0);
            --storedCount;
        }

        slots[index] = s;
        stored[index] = 1;
        addToSums (s, 1.0);
        ++storedCount;
        dirty.store (true);
        written = true;
    }

    // A slot whose levels were kept is still marked as fed in this pass. That sets dirty although
    // the method returns false.
    if (fed[index] == 0)
    {
        fed[index] = 1;
        fedChanged.store (true);
        dirty.store (true);
    }

    return written;
}

void LevelSlotStore::clearFedMarks() noexcept
{
    // Resets the flag and reads it in one step; if no slot was marked since the last call, the
    // whole fill is skipped.
    if (! fedChanged.exchange (false))
        return;

    std::fill (fed.begin(), fed.end(), std::uint8_t (0));
    dirty.store (true);
}

void LevelSlotStore::setMarker (std::int32_t i, bool isMarker) noexcept
{
    if (inRange (i) && (marker[(size_t) i] != 0) != isMarker)
    {
        marker[(size_t) i] = isMarker ? 1 : 0;
        dirty.store (true);
    }
}

void LevelSlotStore::clearMarkers() noexcept
{
    std::fill (marker.begin(), marker.end(), std::uint8_t (0));
    dirty.store (true);
}

LevelSlotStore::LoadResult LevelSlotStore::loadFloats (const void* data, size_t numBytes)
{
    // A null pointer is treated as zero bytes, so the reader is never called. The reader moves the
    // pointer forward, which makes successive calls return consecutive pieces.
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    return loadFloats (data != nullptr ? numBytes : 0, [&bytes] (void* destination, size_t size) {
        std::memcpy (destination, bytes, size);
        bytes += size;
    });
}

LevelSlotStore::LoadResult LevelSlotStore::loadFloats (size_t numBytes, const std::function<void (void*, size_t)>& read)
{
    // What clear() does, but that every slot is written once below rather than zeroed first.
    sums = {};
    storedCount = 0;
    generation.fetch_add (1);

    // The integer division drops an incomplete last group, which the result reports as truncated.
    const auto groupsInBlob = numBytes / (size_t) bytesPerSlot;
    const auto groupCount = std::min (groupsInBlob, (size_t) slotCount);
    auto skippedBadGroup = false;

    // A piece of groups at a time, into memory that stays in the cache. The sums, the count and the arrays are
    // held in locals: a byte written through a flag array may alias anything, and the members would be read
    // back from memory after each slot (a side of two hours restored in 56 ms rather than 49).
    auto sumsHere = sums;
    std::int32_t storedHere = 0;
    auto* const slotsOut = slots.data();
    auto* const storedOut = stored.data();
    auto* const fedOut = fed.data();
    constexpr size_t piece = 2048;
    std::array<std::uint8_t, piece * (size_t) bytesPerSlot> buffer;
    for (size_t first = 0; first < (size_t) slotCount; first += piece)
    {
        const auto count = std::min (piece, (size_t) slotCount - first);
        // With 5000 slots and 3000 groups, the pieces take 2048, 952 and 0 groups from the blob;
        // the remaining slots are emptied. Groups beyond slotCount are never read.
        const auto inBlob = first < groupCount ? std::min (count, groupCount - first) : 0;
        if (inBlob > 0)
            read (buffer.data(), inBlob * (size_t) bytesPerSlot);

        for (size_t k = 0; k < count; ++k)
        {
            const auto g = first + k;
            LevelSlot group;
            auto isStoredGroup = false;
            if (k < inBlob)
            {
                auto allEmpty = true;
                auto finite = true;
                for (int v = 0; v < LevelSlot::numValues; ++v)
                {
                    const auto value = readFloatLE (buffer.data() + k * (size_t) bytesPerSlot + (size_t) v * 4);
                    finite = finite && std::isfinite (value);
                    group.set (v, value);
                    // Only a group made up entirely of emptyValue means an unstored slot; a single
                    // value equal to it is an ordinary level.
                    allEmpty = allEmpty && value == emptyValue;
                }
                skippedBadGroup = skippedBadGroup || ! finite;
                isStoredGroup = finite && ! allEmpty;
            }

            if (isStoredGroup)
            {
                slotsOut[g] = group;
                addTo (sumsHere, group, 1.0);
                ++storedHere;
            }
            else
            {
                slotsOut[g] = {};
            }
            storedOut[g] = isStoredGroup ? 1 : 0;
            // Loaded slots count as fed until clearFedMarks is called.
            fedOut[g] = isStoredGroup ? 1 : 0;
        }
    }
    sums = sumsHere;
    storedCount = storedHere;

    fedChanged.store (true);
    dirty.store (true);

    // The usable groups are already loaded whatever is returned. The first matching result wins: a
    // blob with a bad group is reported as invalid even if it is also too short.
    if (numBytes == 0)
        return LoadResult::empty;

    if (skippedBadGroup)
        return LoadResult::invalidValues;

    if (groupsInBlob < (size_t) slotCount || numBytes % (size_t) bytesPerSlot != 0)
        return LoadResult::truncated;

    return groupsInBlob > (size_t) slotCount ? LoadResult::oversized : LoadResult::loaded;
}

juce::MemoryBlock LevelSlotStore::saveFloats() const
{
    juce::MemoryBlock blob ((size_t) slotCount * (size_t) bytesPerSlot);
    saveFloats (0, slotCount, blob.getData());
    return blob;
}

// The destination must have room for count x bytesPerSlot bytes.
void LevelSlotStore::saveFloats (std::int32_t first, std::int32_t count, void* destination) const noexcept
{
    auto* bytes = static_cast<std::uint8_t*> (destination);
    for (std::int32_t i = first; i < first + count; ++i, bytes += bytesPerSlot)
    {
        // An unstored slot is written as six emptyValue floats, which loadFloats turns back into
        // an unstored slot; plain zeros would come back as measured silence.
        const auto isStoredSlot = isStored (i);
        for (int k = 0; k < LevelSlot::numValues; ++k)
            writeFloatLE (bytes + (size_t) k * 4, isStoredSlot ? slots[(size_t) i].get (k) : emptyValue);
    }
}

/*
 * Keeps a run of `length` frames contiguous in memory while its start, index, moves down through a
 * buffer of about twice that size. When there is no room left below, the run is copied back to the
 * top, so most advances only subtract.
 */
#include "dsp/StereoHistory.h"

#include "dsp/AlignedBlock64.h"

#include <cstring>
#include <utility>

namespace
{
    // 2n + 32 frames plus room for the dot products, which step four taps at a time past the last tap.
    std::uint32_t storageFrames (std::uint32_t n) noexcept
    {
        // For n = 10 and 32 spare frames: 55 rounds down to 52, plus 8 is 60.
        return ((2 * n + StereoHistory::spareFrames + 3) & ~3u) + 8;
    }
}

StereoHistory::~StereoHistory()
{
    freeAligned64 (storage);
}

StereoHistory::StereoHistory (StereoHistory&& other) noexcept
    : storage (std::exchange (other.storage, nullptr)),
      window (std::exchange (other.window, nullptr)),
      length (std::exchange (other.length, 0)),
      index (std::exchange (other.index, 0))
{
}

StereoHistory& StereoHistory::operator= (StereoHistory&& other) noexcept
{
    // Moving onto itself would free the storage and keep the pointer to it.
    if (this != &other)
    {
        freeAligned64 (storage);
        storage = std::exchange (other.storage, nullptr);
        window = std::exchange (other.window, nullptr);
        length = std::exchange (other.length, 0);
        index = std::exchange (other.index, 0);
    }

    return *this;
}

void StereoHistory::setLength (std::uint32_t n)
{
    freeAligned64 (storage);
    storage = nullptr;
    window = nullptr;
    length = 0;
    index = 0;

    if (n == 0)
        return;

    storage = static_cast<StereoFrame*> (allocateAligned64 (storageFrames (n) * sizeof (StereoFrame), AudioMemory::InChild::zeroed));

    // On failure the length stays 0, which makes advance do nothing.
    if (storage == nullptr)
        return;

    window = storage + spareFrames;
    length = n;
    index = n;
}

void StereoHistory::clear() noexcept
{
    if (storage != nullptr)
        std::memset (static_cast<void*> (storage), 0, storageFrames (length) * sizeof (StereoFrame));
}

void StereoHistory::advance (std::uint32_t frames) noexcept
{
    if (length == 0)
        return;

    // With index 10 and 32 frames, the copy starts at -22, inside the spare frames; advancing by
    // more than spareFrames could start before the storage.
    if (index < frames)
        copyUp ((std::int64_t) index - (std::int64_t) frames);
    else
        index -= frames;
}

void StereoHistory::copyUp (std::int64_t from) noexcept
{
    std::memmove (static_cast<void*> (window + length), window + from, length * sizeof (StereoFrame));
    index = length;
}

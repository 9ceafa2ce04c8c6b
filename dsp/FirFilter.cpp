/*
 * Stores taps in plain and doubled form and runs them over a stereo history, in which newer frames
 * lie at lower addresses. Both forms share one allocation owned by the plain pointer, so only that
 * one is freed. Taps and history are set separately, and both must be in place before
 * processBlock() runs.
 */
#include "dsp/FirFilter.h"

#include "dsp/AlignedBlock64.h"
#include "dsp/StereoDotProduct.h"

#include <cstring>
#include <utility>

FirFilter::~FirFilter()
{
    freeAligned64 (taps);
}

// The source is left with null pointers and 0 taps, so the storage has one owner and is freed
// once.
FirFilter::FirFilter (FirFilter&& other) noexcept
    : taps (std::exchange (other.taps, nullptr)),
      pairedTaps (std::exchange (other.pairedTaps, nullptr)),
      tapCount (std::exchange (other.tapCount, 0)),
      history (std::move (other.history))
{
}

FirFilter& FirFilter::operator= (FirFilter&& other) noexcept
{
    if (this != &other)
    {
        freeAligned64 (taps);
        taps = std::exchange (other.taps, nullptr);
        pairedTaps = std::exchange (other.pairedTaps, nullptr);
        tapCount = std::exchange (other.tapCount, 0);
        history = std::move (other.history);
    }

    return *this;
}

void FirFilter::setTaps (const double* newTaps, std::uint32_t count)
{
    // A new set of the same size is written in place, without allocating.
    if (count != tapCount || taps == nullptr)
    {
        freeAligned64 (taps);
        // 5 taps pad to 8, so 24 doubles are taken: 8 plain, then 16 paired. A count of 0 still
        // gets storage.
        const std::uint32_t padded = count > 0 ? (count + 7) & ~7u : 8;
        taps = static_cast<double*> (allocateAligned64 (3 * padded * sizeof (double)));
        pairedTaps = taps != nullptr ? taps + padded : nullptr;
        // A failed allocation leaves 0 taps, which skips the copy and the loop below.
        tapCount = taps != nullptr ? count : 0;
    }

    if (tapCount > 0 && newTaps != taps)
        std::memcpy (taps, newTaps, tapCount * sizeof (double));

    for (std::uint32_t i = 0; i < tapCount; ++i)
        pairedTaps[2 * i] = pairedTaps[2 * i + 1] = taps[i];
}

void FirFilter::setHistoryLength (std::uint32_t n)
{
    history.setLength (n);
}

void FirFilter::assign (const FirFilter& other)
{
    setTaps (other.taps, other.tapCount);

    if (history.getLength() != other.history.getLength())
        history.setLength (other.history.getLength());
}

void FirFilter::processBlock (const StereoFrame* in, StereoFrame* out, std::uint32_t frames) noexcept
{
    const std::uint32_t dotLength = getDotLength();
    StereoFrame* h = history.view();

    // A short block goes into the history whole before any output is written, so in and out may be
    // the same buffer.
    if (frames <= StereoHistory::spareFrames)
    {
        history.writeBlock (in, frames);
        // Signed, so an index of 0 gives -1 instead of wrapping. From index 100, frame 0 is read
        // at 99, frame 1 at 98.
        const std::int64_t newest = (std::int64_t) history.getIndex() - 1;

        std::uint32_t k = 0;

        for (; k + 2 <= frames; k += 2)
            stereoDotProductPairedTwo (pairedTaps, h + newest - k, pairedTaps, h + newest - k - 1, dotLength, out + k);

        // An odd frame count leaves one frame over from the pairs.
        if (k < frames)
            out[k] = stereoDotProductPaired (pairedTaps, h + newest - k, dotLength);

        // Moved only now, because the reads above count from the old index.
        history.advance (frames);
        return;
    }

    // Longer blocks go frame by frame; each input is stored before its output can overwrite it.
    for (std::uint32_t k = 0; k < frames; ++k)
    {
        history.pushFrame (in[k]);
        out[k] = stereoDotProductPaired (pairedTaps, h + history.getIndex(), dotLength);
    }
}

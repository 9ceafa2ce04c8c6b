#pragma once

#include "dsp/StereoFrame.h"
#include "dsp/StereoHistory.h"

#include <cstdint>

/** A stereo FIR filter with one set of real taps: out[k] = sum_j taps[j] x in[k - j] per channel.

    Taps are zero-padded to a multiple of 8 in 64-byte aligned storage, once as they are and once with every
    tap twice in a row (getPairedTaps, what the dot products read); the history is a double-length window
    (StereoHistory) of n >= tapCount frames. setTaps, setHistoryLength and assign allocate (prepare time);
    processBlock does not and belongs to the audio thread. A filter whose history length is 0 holds taps only
    (the phases of the resamplers, which share one history).
*/
class FirFilter
{
public:
    FirFilter() = default;
    ~FirFilter();

    FirFilter (const FirFilter&) = delete;
    FirFilter& operator= (const FirFilter&) = delete;
    FirFilter (FirFilter&& other) noexcept;
    FirFilter& operator= (FirFilter&& other) noexcept;

    /** Copies count taps (count may be 0). The history is left alone. */
    void setTaps (const double* newTaps, std::uint32_t count);

    /** Gives the filter a zeroed history of n frames, index = n. */
    void setHistoryLength (std::uint32_t n);

    /** Takes a copy of other's taps; the history is replaced by a zeroed one only when the lengths differ,
        so a running filter keeps its signal when only the taps change. */
    void assign (const FirFilter& other);

    /** Zeroes the history. */
    void reset() noexcept { history.clear(); }

    /** Filters frames stereo frames; in and out may be the same buffer. Needs a history of at least
        tapCount frames. */
    void processBlock (const StereoFrame* in, StereoFrame* out, std::uint32_t frames) noexcept;

    const double* getTaps() const noexcept { return taps; }

    /** The taps with each one twice in a row (t0, t0, t1, t1, ...), for stereoDotProductPaired; 2 x
        getDotLength() values, 64-byte aligned. */
    const double* getPairedTaps() const noexcept { return pairedTaps; }
    std::uint32_t getTapCount() const noexcept { return tapCount; }

    /** The tap count rounded up to the dot product's step of 4 (the extra taps are 0). */
    std::uint32_t getDotLength() const noexcept { return (tapCount + 3) & ~3u; }

    StereoHistory& getHistory() noexcept { return history; }
    const StereoHistory& getHistory() const noexcept { return history; }

private:
    double* taps = nullptr; // one allocation: the padded taps, then the paired taps
    double* pairedTaps = nullptr;
    std::uint32_t tapCount = 0;
    StereoHistory history;
};

#pragma once

#include "dsp/FirFilter.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/StereoHistory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** A 2:1 half-band filter (windowed sinc with zeros every 2 taps, 7-term Blackman-Harris window, cutoff a
    quarter of the rate) split into its centre tap and the phase of taps on the other parity, for 1:2
    interpolation (pushFrame, then interpolateFrame) or 2:1 decimation (decimatePair).

    design and prepareDecimation allocate (prepare time); the per-frame and block operations do not (audio thread).
*/
class HalfbandFilter
{
public:
    /** Designs `taps` taps (odd, at least 3) scaled by gain: 2 for interpolation, 1 for decimation. The shared
        history gets taps / 2 + 1 frames. */
    void design (int taps, double gain);

    /** Sets the centre path's delay to floor((phase taps + 1) / 2) - 1 frames of silence and the decimation
        gain to the centre gain. Call after design, before decimatePair. */
    void prepareDecimation();

    /** Zeroes the history and the centre delay. */
    void reset() noexcept;

    /** One input frame into the shared history. */
    void pushFrame (const StereoFrame& frame) noexcept { history.pushFrame (frame); }

    /** After pushFrame: out[0] = centreGain x the input floor(n / 2) frames back, out[1] = the phase output. */
    void interpolateFrame (StereoFrame* out) const noexcept;

    /** Two input frames in, one output frame out: the full-rate filter output two frames after the first. */
    StereoFrame decimatePair (const StereoFrame* twoFrames) noexcept;

    /** The largest stretch the block forms take in one call. */
    static constexpr std::uint32_t maxBlockFrames = StereoHistory::spareFrames;

    /** pushFrame then interpolateFrame for each of in[0, n) (n <= maxBlockFrames; after design): out[2i], out[2i + 1] get
        frame i's two outputs, with the same bits. Neighbouring frames' dot products run two per pass. */
    void interpolateBlock (const StereoFrame* in, StereoFrame* out, std::uint32_t n) noexcept;

    /** decimatePair for each pair (in[2i], in[2i + 1]), i < n (n <= maxBlockFrames), into out[i], with the same
        bits. Neighbouring outputs' dot products run two per pass. */
    void decimateBlock (const StereoFrame* in, StereoFrame* out, std::uint32_t n) noexcept;

    const std::vector<double>& getPrototype() const noexcept { return prototype; }
    const FirFilter& getPhase() const noexcept { return phase; }
    double getCentreGain() const noexcept { return centreGain; }
    std::uint32_t getCentreDelay() const noexcept { return centreDelay.getLength(); }

private:
    StereoFrame decimatePairOutput (StereoFrame p, StereoFrame delayed) const noexcept
    {
        return { p.left + decimationGain * delayed.left, p.right + decimationGain * delayed.right };
    }

    std::vector<double> prototype;
    FirFilter phase;
    StereoHistory history;
    double centreGain = 0.0;
    StereoDelayLine centreDelay;
    double decimationGain = 0.0;
};

#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/FirFilter.h"
#include "dsp/StereoHistory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** Stereo up-sampler by an integer factor: a windowed-sinc image filter split into factor phases that share
    one input history. Every input frame yields factor output frames.

    When phase 0 of the prototype is a single centre tap (an odd windowed sinc whose centre falls into
    phase 0), that phase is a pure delay times centreGain and costs one multiplication.

    design and setPrototype allocate (prepare time); process does not (audio thread).
*/
class PolyphaseInterpolator
{
public:
    /** A windowed sinc of `taps` taps with its cutoff at half the input rate (spacing 2 x factor), scaled by
        factor so the pass band keeps unity gain. */
    void design (int factor, int taps, int windowType);

    /** Splits count prototype taps into factor phases (phase i takes taps i, i + factor, ..., times gain); a
        trailing exact-zero tap of an odd-length phase is dropped; the shared history gets ceil(count / factor)
        frames. */
    void setPrototype (const double* taps, std::uint32_t count, int factor, double gain);

    /** Zeroes the shared history. */
    void reset() noexcept { history.clear(); }

    /** Reads frames input frames and writes factor x frames output frames (out must not overlap in). */
    void process (const StereoFrame* in, StereoFrame* out, std::uint32_t frames) noexcept;

    int getFactor() const noexcept { return (int) phases.size(); }
    const FirFilter& getPhase (int i) const noexcept { return phases[(std::size_t) i]; }
    bool isCentreOnly() const noexcept { return centreOnly; }
    double getCentreGain() const noexcept { return centreGain; }
    int getPrototypeLength() const noexcept { return prototypeLength; }
    const StereoHistory& getHistory() const noexcept { return history; }

private:
    void detectCentreOnly (std::vector<double>& phase0);
    void processFrame (const StereoFrame* newest, StereoFrame* out) const noexcept;

    AudioVector<FirFilter> phases; // written every frame
    StereoHistory history;
    bool centreOnly = false;
    double centreGain = 0.0;
    int prototypeLength = 0;
};

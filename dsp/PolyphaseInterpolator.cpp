#include "dsp/PolyphaseInterpolator.h"

#include "dsp/StereoDotProduct.h"
#include "dsp/WindowedSinc.h"

#include <cmath>

void PolyphaseInterpolator::design (int factor, int taps, int windowType)
{
    const auto prototype = designWindowedSinc (taps, 2.0 * factor, windowType);
    setPrototype (prototype.data(), (std::uint32_t) prototype.size(), factor, (double) factor);
    prototypeLength = taps;
}

void PolyphaseInterpolator::setPrototype (const double* taps, std::uint32_t count, int factor, double gain)
{
    const auto f = (std::uint32_t) factor;
    const std::uint32_t per = count / f, rem = count % f;
    history.setLength (per + (rem != 0 ? 1 : 0));
    phases.clear();
    phases.resize (f);
    prototypeLength = (int) count;

    std::vector<double> phaseTaps;

    for (std::uint32_t i = 0; i < f; ++i)
    {
        phaseTaps.clear();

        for (std::uint32_t j = 0; j < per + (i < rem ? 1 : 0); ++j)
            phaseTaps.push_back (taps[i + f * j] * gain);

        if (phaseTaps.size() % 2 == 1 && phaseTaps.back() == 0.0)
            phaseTaps.pop_back();

        if (i == 0)
            detectCentreOnly (phaseTaps);

        phases[i].setTaps (phaseTaps.data(), (std::uint32_t) phaseTaps.size());
    }
}

void PolyphaseInterpolator::detectCentreOnly (std::vector<double>& phase0)
{
    // Phase 0 is a pure (scaled) delay when everything but its middle tap vanishes.
    const size_t middle = phase0.size() / 2;
    centreOnly = ! phase0.empty();
    centreGain = 0.0;

    for (size_t j = 0; j < phase0.size(); ++j)
        if (j != middle && std::abs (phase0[j]) > 1e-10)
            centreOnly = false;

    if (! centreOnly)
        return;

    centreGain = phase0[middle];

    for (auto& t : phase0)
        if (std::abs (t) < 1e-10)
            t = 0.0;
}

void PolyphaseInterpolator::processFrame (const StereoFrame* newest, StereoFrame* out) const noexcept
{
    const auto f = phases.size();
    size_t p = 0;

    if (centreOnly)
    {
        const StereoFrame& delayed = newest[phases[0].getTapCount() / 2];
        out[0] = { centreGain * delayed.left, centreGain * delayed.right };
        p = 1;
    }

    for (; p + 2 <= f && phases[p].getDotLength() == phases[p + 1].getDotLength(); p += 2)
        stereoDotProductPairedTwo (phases[p].getPairedTaps(), newest, phases[p + 1].getPairedTaps(), newest,
                                   phases[p].getDotLength(), out + p);

    for (; p < f; ++p)
        out[p] = stereoDotProductPaired (phases[p].getPairedTaps(), newest, phases[p].getDotLength());
}

void PolyphaseInterpolator::process (const StereoFrame* in, StereoFrame* out, std::uint32_t frames) noexcept
{
    const auto f = phases.size();

    if (frames <= StereoHistory::spareFrames)
    {
        history.writeBlock (in, frames);
        const StereoFrame* newest = history.view() + history.getIndex() - 1;

        for (std::uint32_t k = 0; k < frames; ++k)
            processFrame (newest - k, out + k * f);

        history.advance (frames);
        return;
    }

    for (std::uint32_t k = 0; k < frames; ++k)
    {
        history.pushFrame (in[k]);
        processFrame (history.view() + history.getIndex(), out + k * f);
    }
}

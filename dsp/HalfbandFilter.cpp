#include "dsp/HalfbandFilter.h"

#include "dsp/StereoDotProduct.h"
#include "dsp/WindowedSinc.h"

void HalfbandFilter::design (int taps, double gain)
{
    prototype = designWindowedSinc (taps, 4.0, windowBlackmanHarris7);
    const int centre = taps / 2;
    centreGain = gain * prototype[(size_t) centre];

    std::vector<double> phaseTaps;

    for (int i = 0; i < taps; ++i)
        if ((i - centre) % 2 != 0)
            phaseTaps.push_back (prototype[(size_t) i] * gain);

    phase.setTaps (phaseTaps.data(), (std::uint32_t) phaseTaps.size());
    history.setLength ((std::uint32_t) (taps / 2 + 1));
}

void HalfbandFilter::prepareDecimation()
{
    const auto delay = (phase.getTapCount() + 1) / 2;
    centreRing.assign (delay > 0 ? delay - 1 : 0, LanePair { 0.0, 0.0 });
    centrePosition = 0;
    decimationGain = centreGain;
}

void HalfbandFilter::reset() noexcept
{
    history.clear();

    for (auto& f : centreRing)
        f = { 0.0, 0.0 };

    centrePosition = 0;
}

void HalfbandFilter::interpolateFrame (LanePair* out) const noexcept
{
    const LanePair* newest = history.view() + history.getIndex();
    const LanePair& delayed = newest[history.getLength() / 2];
    out[0] = { centreGain * delayed.left, centreGain * delayed.right };
    out[1] = stereoDotProduct (phase.getTaps(), newest, phase.getDotLength());
}

LanePair HalfbandFilter::decimatePair (const LanePair* twoFrames) noexcept
{
    LanePair delayed = twoFrames[0];

    if (! centreRing.empty())
    {
        delayed = centreRing[centrePosition];
        centreRing[centrePosition] = twoFrames[0];

        if (++centrePosition == centreRing.size())
            centrePosition = 0;
    }

    history.pushFrame (twoFrames[1]);
    const LanePair p = stereoDotProduct (phase.getTaps(), history.view() + history.getIndex(), phase.getDotLength());
    return { p.left + decimationGain * delayed.left, p.right + decimationGain * delayed.right };
}

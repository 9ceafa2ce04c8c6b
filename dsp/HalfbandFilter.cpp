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
    centreDelay.setDelay (0.0, 0.0, delay > 0 ? delay - 1 : 0, StereoFrame {});
    decimationGain = centreGain;
}

void HalfbandFilter::reset() noexcept
{
    history.clear();

    centreDelay.reset(); // clears in place: reset runs on the audio thread and must not allocate
}

void HalfbandFilter::interpolateFrame (StereoFrame* out) const noexcept
{
    const StereoFrame* newest = history.view() + history.getIndex();
    const StereoFrame& delayed = newest[history.getLength() / 2];
    out[0] = { centreGain * delayed.left, centreGain * delayed.right };
    out[1] = stereoDotProductPaired (phase.getPairedTaps(), newest, phase.getDotLength());
}

StereoFrame HalfbandFilter::decimatePair (const StereoFrame* twoFrames) noexcept
{
    const StereoFrame delayed = centreDelay.processSample (twoFrames[0]);

    history.pushFrame (twoFrames[1]);
    const StereoFrame p = stereoDotProductPaired (phase.getPairedTaps(), history.view() + history.getIndex(), phase.getDotLength());
    return { p.left + decimationGain * delayed.left, p.right + decimationGain * delayed.right };
}

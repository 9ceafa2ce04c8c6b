#include "dsp/PolyphaseDecimator.h"

#include "dsp/StereoDotProduct.h"
#include "dsp/WindowedSinc.h"

void PolyphaseDecimator::design (int newFactor, int taps, int windowType)
{
    const auto prototype = designWindowedSinc (taps, 2.0 * newFactor, windowType);
    setTaps (prototype.data(), (std::uint32_t) prototype.size(), false);
    factor = newFactor;
}

void PolyphaseDecimator::setTaps (const double* taps, std::uint32_t count, bool noHistory)
{
    filter.setHistoryLength (noHistory ? 0 : count);

    if (count % 2 == 1 && taps[count - 1] == 0.0)
        --count;

    filter.setTaps (taps, count);
}

void PolyphaseDecimator::process (const StereoFrame* in, StereoFrame* out, std::uint32_t outFrames) noexcept
{
    auto& history = filter.getHistory();
    const auto step = (std::uint32_t) factor;
    const auto dotLength = filter.getDotLength();
    const double* taps = filter.getPairedTaps();

    std::uint32_t m = 0;

    // Two outputs per pass where both groups fit below the history's index at once.
    if (2 * step <= StereoHistory::spareFrames)
    {
        for (; m + 2 <= outFrames; m += 2)
        {
            history.writeBlock (in + m * step, 2 * step);
            const StereoFrame* first = history.view() + history.getIndex() - 1;
            stereoDotProductPairedTwo (taps, first, taps, first - step, dotLength, out + m);
            history.advance (2 * step);
        }
    }

    for (; m < outFrames; ++m)
    {
        history.writeBlock (in + m * step, step);
        // The first frame of the group: output m is the filter output at input frame m x factor.
        out[m] = stereoDotProductPaired (taps, history.view() + history.getIndex() - 1, dotLength);
        history.advance (step);
    }
}

/*
 * Runs a half-band filter as two cheap parts: the centre tap, a plain gain on a delayed frame, and
 * the taps at odd distances from it, a dot product over the history. Interpolation reads both
 * parts from the one history, while decimation sends the first frame of each pair through
 * centreDelay and the second through the history. The block methods write their input below the
 * history's index, compute the outputs two at a time and advance the index last.
 */
#include "dsp/HalfbandFilter.h"

#include "dsp/StereoDotProduct.h"
#include "dsp/WindowedSinc.h"

void HalfbandFilter::design (int taps, double gain)
{
    prototype = designWindowedSinc (taps, 4.0, windowBlackmanHarris7);
    const int centre = taps / 2;
    centreGain = gain * prototype[(size_t) centre];

    std::vector<double> phaseTaps;

    // Taps at even distances from the centre are the sinc's zeros and are left out: 7 taps keep 0,
    // 2, 4 and 6. The test is against 0 because the remainder is -1 for odd distances before the
    // centre.
    for (int i = 0; i < taps; ++i)
        if ((i - centre) % 2 != 0)
            phaseTaps.push_back (prototype[(size_t) i] * gain);

    phase.setTaps (phaseTaps.data(), (std::uint32_t) phaseTaps.size());
    history.setLength ((std::uint32_t) (taps / 2 + 1));
}

void HalfbandFilter::prepareDecimation()
{
    // With 4 phase taps the centre lies 3 full-rate frames behind the pair's second frame, which
    // is the first frame of the previous pair, so the delay is 1. With no phase taps the guard
    // keeps the unsigned subtraction from wrapping.
    const auto delay = (phase.getTapCount() + 1) / 2;
    centreDelay.setDelay (0.0, 0.0, delay > 0 ? delay - 1 : 0, StereoFrame {});
    // This is a copy: after another design, decimation keeps the old centre gain until this method
    // runs again, while interpolation reads centreGain directly.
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
    // With 4 phase taps the dot product is centred 1.5 input frames back and this frame lies 2
    // back, half an input frame earlier, which makes it the output just before out[1].
    const StereoFrame& delayed = newest[history.getLength() / 2];
    out[0] = { centreGain * delayed.left, centreGain * delayed.right };
    out[1] = stereoDotProductPaired (phase.getPairedTaps(), newest, phase.getDotLength());
}

StereoFrame HalfbandFilter::decimatePair (const StereoFrame* twoFrames) noexcept
{
    const StereoFrame delayed = centreDelay.processSample (twoFrames[0]);

    history.pushFrame (twoFrames[1]);
    const StereoFrame p = stereoDotProductPaired (phase.getPairedTaps(), history.view() + history.getIndex(), phase.getDotLength());
    return decimatePairOutput (p, delayed);
}

void HalfbandFilter::interpolateBlock (const StereoFrame* in, StereoFrame* out, std::uint32_t n) noexcept
{
    if (n == 0)
        return;

    // Frame i's newest input lands at base[-1 - i], with everything older above it, as pushFrame leaves it.
    history.writeBlock (in, n);
    const StereoFrame* base = history.view() + history.getIndex();
    const auto half = history.getLength() / 2;
    const double* taps = phase.getPairedTaps();
    const auto count = phase.getDotLength();

    std::uint32_t i = 0;
    for (; i + 1 < n; i += 2)
    {
        const StereoFrame* first = base - 1 - i;
        // Newer frames lie at lower addresses, so the next frame's window starts one below.
        const StereoFrame* second = first - 1;
        StereoFrame p[2];
        stereoDotProductPairedTwo (taps, first, taps, second, count, p);
        out[2 * i] = { centreGain * first[half].left, centreGain * first[half].right };
        out[2 * i + 1] = p[0];
        out[2 * i + 2] = { centreGain * second[half].left, centreGain * second[half].right };
        out[2 * i + 3] = p[1];
    }

    // An odd n leaves one frame over: with n = 5 the loop takes 0 to 3 and this takes 4.
    if (i < n)
    {
        const StereoFrame* newest = base - 1 - i;
        out[2 * i] = { centreGain * newest[half].left, centreGain * newest[half].right };
        out[2 * i + 1] = stereoDotProductPaired (taps, newest, count);
    }

    history.advance (n);
}

void HalfbandFilter::decimateBlock (const StereoFrame* in, StereoFrame* out, std::uint32_t n) noexcept
{
    if (n == 0)
        return;

    // These hold one block, so n must not exceed maxBlockFrames. All of in is read before out is
    // written.
    StereoFrame delayed[maxBlockFrames], odd[maxBlockFrames];
    for (std::uint32_t i = 0; i < n; ++i)
    {
        delayed[i] = in[2 * i];
        odd[i] = in[2 * i + 1];
    }
    centreDelay.process (delayed, delayed, (int) n);

    history.writeBlock (odd, n);
    const StereoFrame* base = history.view() + history.getIndex();
    const double* taps = phase.getPairedTaps();
    const auto count = phase.getDotLength();

    std::uint32_t i = 0;
    for (; i + 1 < n; i += 2)
    {
        StereoFrame p[2];
        stereoDotProductPairedTwo (taps, base - 1 - i, taps, base - 2 - i, count, p);
        out[i] = decimatePairOutput (p[0], delayed[i]);
        out[i + 1] = decimatePairOutput (p[1], delayed[i + 1]);
    }

    if (i < n)
        out[i] = decimatePairOutput (stereoDotProductPaired (taps, base - 1 - i, count), delayed[i]);

    // The index moves only now, because the offsets from base count from its position before the
    // block.
    history.advance (n);
}

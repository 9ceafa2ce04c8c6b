#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Turns float samples into the integer codes of a 16 or 24 bit file (or the 32 bit codes JUCE's Ogg Vorbis
    writer takes), the way JUCE's writers scale them (full scale 1.0 = 2^(bits-1) codes): rounded to the
    nearest code and, when dithering, with TPDF dither of +-1 LSB (two uniform draws) added first, as
    mastering tools do, so a signal a few codes tall keeps its spectrum instead of becoming a staircase with
    odd harmonics. Codes beyond the format's range are clipped; the clipped samples are counted and the
    largest magnitude kept.

    The dither sequence follows the seed, so the same seed gives the same file. One object per file;
    no allocation. */
class OutputQuantiser
{
public:
    /** bitsPerSample 16, 24 or 32. */
    OutputQuantiser (int bitsPerSample, bool dither, std::uint64_t seed) noexcept;

    /** n samples of one channel into 32-bit codes as JUCE's integer writers take them (the file's code in
        the top bits). Channels of a file are passed in turn, block by block. */
    void process (const float* in, int* out, int n) noexcept;

    juce::int64 getClippedSamples() const noexcept { return clipped; }
    /** Largest magnitude of the samples given (1.0 = full scale). */
    double getPeak() const noexcept { return peak; }

private:
    double nextUniform() noexcept;

    double scale;
    std::int64_t lowest, highest;
    int shift;
    bool dither;
    std::uint64_t state;
    juce::int64 clipped = 0;
    double peak = 0.0;
};

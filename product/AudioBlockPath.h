#pragma once

#include "dsp/StereoBlock.h"
#include "dsp/StereoCappedDelayLine.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/SwitchRamp.h"

#include <cmath>
#include <cstdint>

/** The product's host-block loop around the lathe engine.

    A host block is cut into sub-blocks of at most 32 frames. Each sub-block is interleaved from the main
    input (a mono input feeds both lanes); a sub-block holding a non-finite sample or one of magnitude
    100000 or more is replaced by silence before anything else sees it. The wet copy is trimmed and handed
    to the engine; the dry copy runs through a delay of exactly the engine latency, so the bypass crossfade
    (150 ms at the prepared rate) is sample-aligned and the reported latency never depends on bypass. The
    result goes to the main output (a mono output takes the left lane) and, when a second output is in use,
    through the preview delay to it.

    Threads: prepare, setLatency and preparePreviewDelay allocate and run while no block runs; the dry delay's
    exchange takes a delay line made beforehand, and the preview delay's length changes, in between blocks;
    everything else runs on the audio thread and allocates nothing. */
class AudioBlockPath
{
public:
    static constexpr int subBlockSize = StereoBlock::maxFrames;
    static constexpr double runawayLevel = 100000.0;
    static constexpr double bypassFadeSeconds = 0.15;

    AudioBlockPath() = default;

    /** Dry delay = latencySamples (cleared); crossfade length round (0.15 x rate) frames, resting at
        its dry end when bypassed, its wet end otherwise. */
    void prepare (double sampleRate, int latencySamples, bool bypassed);

    /** A new engine latency (Quality change): the dry delay follows, keeping its newest history. */
    void setLatency (int latencySamples);
    int getLatency() const noexcept { return latency; }

    /** Room in the second output bus's delay for up to `longestSeconds` (allocates when that changes; the
        delay's history goes either way), its delay set to `seconds`. Prepare step. */
    void preparePreviewDelay (double longestSeconds, double seconds, double sampleRate);
    /** A new delay of the second output bus, within the prepared room: no allocation, no copy, between
        blocks. The history goes on as a delay line's resized with its newest history kept. */
    void setPreviewLength (std::uint32_t frames) noexcept { previewDelay.setLength (frames); }
    std::uint32_t getPreviewLength() const noexcept { return previewDelay.getLength(); }
    /** The preview delay's length in frames for a time and rate. */
    static std::uint32_t previewLengthFor (double seconds, double sampleRate) noexcept;

    /** Puts a dry delay made beforehand (latencySamples long) in place of the current one, continuing its
        history; `delay` then holds the old one. No allocation: between blocks. */
    void exchangeDryDelay (StereoDelayLine& delay, int latencySamples) noexcept;
    void clearPreviewDelay() noexcept { previewDelay.reset(); }

    /** Linear input gain applied to the wet path only. */
    void setInputTrim (double gain) noexcept { inputTrim = gain; }
    double getInputTrim() const noexcept { return inputTrim; }

    /** Target of the bypass crossfade; the fade runs one position per frame. */
    void setBypassed (bool bypassed) noexcept { crossfade.setOff (bypassed); }

    /** True while bypassed and fully faded: the engine is not run. */
    bool isEngineIdle() const noexcept { return crossfade.isFullyOff(); }

    const SwitchRamp& getCrossfade() const noexcept { return crossfade; }

    /** Where a host block comes from and goes to. Channel pointers may alias (in-place host buffers):
        each sub-block is read completely before it is written. */
    struct Buses
    {
        const double* const* input = nullptr;
        int inputChannels = 0;
        double* const* output = nullptr;
        int outputChannels = 0;
        double* const* preview = nullptr; ///< null when the second output is not fed
        int previewChannels = 0;
        int numFrames = 0;
    };

    /** Runs one host block. runEngine (StereoBlock& wet) processes the trimmed wet block in place;
        afterSubBlock (int frames) runs once after every sub-block (parameter polling, editor requests,
        position). Both are skipped / still called as described above. */
    template <typename RunEngine, typename AfterSubBlock>
    void process (const Buses& buses, RunEngine&& runEngine, AfterSubBlock&& afterSubBlock) noexcept
    {
        for (int start = 0; start < buses.numFrames; start += subBlockSize)
        {
            const int n = std::min (subBlockSize, buses.numFrames - start);
            readInput (buses, start, n);
            dry.copyFrom (wet);

            if (! crossfade.isFullyOff())
            {
                wet.multiply (inputTrim);
                runEngine (wet);
            }

            dryDelay.process (dry);
            crossfade.process (dry, wet);
            writeOutput (wet, buses.output, buses.outputChannels, start);

            if (buses.preview != nullptr && buses.previewChannels > 0)
            {
                previewDelay.process (wet);
                writeOutput (wet, buses.preview, buses.previewChannels, start);
            }

            afterSubBlock (n);
        }
    }

private:
    void readInput (const Buses& buses, int start, int n) noexcept;
    static void writeOutput (const StereoBlock& block, double* const* channels, int numChannels, int start) noexcept;

    StereoBlock wet, dry;
    StereoDelayLine dryDelay;
    StereoCappedDelayLine previewDelay;
    SwitchRamp crossfade; // 1600 frames and off until prepared
    double inputTrim = 1.0;
    int latency = 0;
};

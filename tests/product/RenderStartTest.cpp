// A render through the product is right from its first sample: every factory preset at every Quality and
// two rates, offline as a host bounces, with the latency and the playback look-ahead taken out as the
// render tool does. Before, every stage that was on faded in after prepare: the first 0.3 to 3 s came
// out up to 12 dB off, and filters that were on let their first 50 ms through unfiltered.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "tests/support/TestSupport.h"

#include <complex>

namespace
{
using P = ProductParameters;

/** Level (dB) of the component at `hz` over `count` samples from `begin`: one DFT bin, which separates
    the tones exactly when the window holds whole periods of each. */
double toneLevelDb (const std::vector<double>& x, size_t begin, size_t count, double hz, double rate)
{
    std::complex<double> sum;
    for (size_t i = 0; i < count; ++i)
        sum += x[begin + i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);
    return juce::Decibels::gainToDecibels (2.0 * std::abs (sum) / (double) count, -300.0);
}

struct Row
{
    int preset;    // factory preset index, 0 = "Default"
    int quality;   // 0 Eco, 1 Precise, 2 Insane
    double rate;
    bool playback; // "Pickup: Hifi" in place of the preset's own pickup type
};

const char* const qualityNames[] { "Eco", "Precise", "Insane" };

std::string describe (const Row& r)
{
    return "Preset" + std::to_string (r.preset + 1) + qualityNames[r.quality] + std::to_string ((int) r.rate)
           + (r.playback ? "Hifi" : "OwnPickup");
}

std::string rowName (const ::testing::TestParamInfo<Row>& info) { return describe (info.param); }

[[maybe_unused]] void PrintTo (const Row& r, std::ostream* os) { *os << describe (r); }

std::vector<Row> allRows()
{
    std::vector<Row> rows;
    for (int preset = 0; preset < 8; ++preset)
    {
#if SULCATO_SANITIZED
        // The sanitizer tree is there for memory faults, which one preset with nearly every stage on
        // finds as well as eight, at every Quality and rate.
        if (preset != 1)
            continue;
#endif
        for (int quality = 0; quality < 3; ++quality)
            for (double rate : { 44100.0, 96000.0 })
                for (bool playback : { false, true })
                    rows.push_back ({ preset, quality, rate, playback });
    }
    return rows;
}

class RenderStart : public ::testing::TestWithParam<Row>
{
protected:
    void setText (int index, const juce::String& text)
    {
        float n = 0.0f;
        ASSERT_TRUE (processor->getStateManager().parameterTextToNormalised (index, text, n)) << text;
        processor->getStateManager().setParameterNormalised (index, n);
    }

    testsupport::ScopedGuiInit gui;
    std::unique_ptr<VekSulcatoCvAudioProcessor> processor = std::make_unique<VekSulcatoCvAudioProcessor>();
};
}

TEST_P (RenderStart, TheFirst50MillisecondsHaveTheSettledLevelAndTheSafetyFilterWorksFromTheStart)
{
    const auto row = GetParam();
    const double rate = row.rate;
    processor->getStateManager().selectPreset (row.preset);
    setText (P::Quality, qualityNames[row.quality]);
    setText (P::SafetyBandwidth, "On");
    if (row.playback)
        setText (P::PickupType, "Pickup: Hifi");
    // No preset carries the look-ahead; the shortest keeps the pickup's late start (rendered, then dropped)
    // short.
    setText (P::PreviewLookaheadR, "1/16");
    processor->setSeed (1);

    constexpr int block = 1024;
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);

    // The longest start-up ramp there was: the gain compensation's, 3 s at the base rate run at F x rate
    // (every other ramp or fade takes 0.15 s at most). Past it the level has settled, so the reference
    // window need not lie 5 s in.
    const auto& engine = processor->getEngine();
    const double longestRamp = std::max (0.15, engine.getMonitorGainRamp().getLength() / (engine.getOversamplingFactor() * rate));
    const auto delay = (size_t) processor->getLatencySamples() + engine.getBypassLookaheadFrames();
    const auto window = (size_t) (0.05 * rate); // whole periods of 1 kHz and of 20 kHz at both rates
    const auto settled = (size_t) ((longestRamp + 0.05) * rate);
    const auto length = settled + window;

    // 1 kHz and 20 kHz, each at -30 dBFS, in both channels.
    auto input = [rate] (size_t i) {
        const double w = 2.0 * juce::MathConstants<double>::pi * (double) i / rate;
        return 0.03162277660168379 * (std::sin (1000.0 * w) + std::sin (20000.0 * w));
    };

    std::vector<double> out;
    out.reserve (length);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t done = 0; out.size() < length; done += block)
    {
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, (float) input (done + (size_t) i));
        {
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
        for (int i = 0; i < block && out.size() < length; ++i)
            if (done + (size_t) i >= delay)
                out.push_back (buffer.getSample (0, i));
    }

    const double first = toneLevelDb (out, 0, window, 1000.0, rate);
    const double later = toneLevelDb (out, settled, window, 1000.0, rate);
    EXPECT_NEAR (first, later, 0.1);

    // Unfiltered, the top of the band would pass at -30 dBFS and over until the ramp had moved.
    const double topFirst = toneLevelDb (out, 0, window, 20000.0, rate);
    const double topLater = toneLevelDb (out, settled, window, 20000.0, rate);
    EXPECT_LT (topLater, -55.0);
    EXPECT_LT (topFirst, topLater + 1.0);
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, RenderStart, ::testing::ValuesIn (allRows()), rowName);

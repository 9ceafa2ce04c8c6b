/*
 * Drives a whole LatheEngine through its setters and block processing, and checks what can be seen
 * from outside: delays, side bookkeeping, level histories, meters, allocations and the audio
 * itself. Most tests bring an engine to rest with start(), build a signal with sine() or slice(),
 * and push it through run() in blocks of 32 frames. The engine keeps its state between run()
 * calls, so a test that plays in several parts passes the next host position itself; a wrong one
 * would look like a jump of the play head. Expected values are derived from the sample rate, the
 * disc speed and the look-ahead in revolutions.
 */
#include "dsp/LevelConversion.h"
#include "engine/LatheEngine.h"
#include "engine/PickupType.h"

#include "tests/support/AllocationCounter.h"
#include "tests/engine/LatheEngineFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>

using namespace latheengine;

namespace
{
    constexpr double pi = 3.141592653589793;

    // Both channels carry the same tone, and its phase starts at zero on each call. A tone that
    // must continue across two runs is therefore made once and cut with slice(), since two
    // separate calls would click at the seam.
    Signal sine (double hz, double rate, size_t n, double amplitude)
    {
        Signal s { std::vector<double> (n), std::vector<double> (n) };
        for (size_t i = 0; i < n; ++i)
            s.left[i] = s.right[i] = amplitude * std::sin (2.0 * pi * hz * (double) i / rate);
        return s;
    }

    // Copies frames begin up to but not including end; needs begin <= end <= s.size(), as nothing
    // is clamped here. The casts turn the unsigned indices into signed iterator offsets.
    Signal slice (const Signal& s, size_t begin, size_t end)
    {
        return { std::vector<double> (s.left.begin() + (long) begin, s.left.begin() + (long) end),
                 std::vector<double> (s.right.begin() + (long) begin, s.right.begin() + (long) end) };
    }

    // Packs the floats back to back without header or padding, so the position of a value in the
    // list alone decides which slot and field it loads.
    juce::MemoryBlock floatBlob (std::initializer_list<float> values)
    {
        juce::MemoryBlock blob;
        for (float v : values)
            blob.append (&v, sizeof (v)); // little-endian on every platform we build for
        return blob;
    }
}

//==================================================================================================
TEST (LatheEngineControlsTest, BypassFollowsThePlaybackLookaheadAndAPickupChangeFadesIntoIt)
{
    const double rate = 44100.0;
    LatheEngine engine;
    Switches s = Switches::allOn();
    s.bypass = true;
    // The look-ahead of 0.0625 revolutions at 33.33 rpm (1.8 s per revolution) is 0.1125 s, about
    // 4961 frames. Pickup type 0 from allOn() adds none of it to the bypass path, hence the zero
    // below.
    start (engine, 0, rate, s, 1, 33.333333333333336, 0.0625);
    ASSERT_EQ (engine.getBypassLookaheadFrames(), 0u);

    const auto latency = engine.getLatencySamples();
    const auto in = sine (100.0, rate, 30000, 0.5);
    auto out = run (engine, slice (in, 0, 10000));

    // A variable-pitch groove played back by a pickup lags by the look-ahead; the dry path follows it.
    engine.setPickupType (3, 11, rate);
    // The simulator counts look-ahead in oversampled samples while the bypass path counts host
    // frames, so the two agree after dividing by the oversampling factor.
    const auto lookahead = (std::uint32_t) engine.getGrooveSimulator().getLookaheadSamples();
    EXPECT_EQ (engine.getBypassLookaheadFrames(), lookahead / (std::uint32_t) engine.getOversamplingFactor());
    const auto rest = run (engine, slice (in, 10000, in.size()), 32, 10000);
    out.left.insert (out.left.end(), rest.left.begin(), rest.left.end());

    // A hard switch between the two dry delays would show as a jump between neighbouring samples;
    // a crossfade keeps the steps near the slope of the tone itself.
    double largestStep = 0.0;
    for (size_t i = latency + 1; i < out.left.size(); ++i)
        largestStep = std::max (largestStep, std::abs (out.left[i] - out.left[i - 1]));
    EXPECT_LT (largestStep, 0.02); // a 100 Hz tone of 0.5 moves at most 0.0071 per sample

    const auto delay = latency + engine.getBypassLookaheadFrames();
    // 2205 samples are 50 ms at 44100 Hz and 64 are two more blocks, so checking starts at 12269,
    // once the fade is over. From there the dry path is a pure delay and must match exactly. With
    // a look-ahead of about 4961 frames, the first samples compared are still input from before
    // the pickup change.
    for (size_t i = 10000 + 2205 + 64; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], in.left[i - delay]) << i;

    // The reported latency must not move with the pickup: the look-ahead is a separate delay on
    // top of it.
    EXPECT_EQ (engine.getLatencySamples(), latency);
}

// Switches one condition at a time and watches two delays in different units: the compensation
// delay in oversampled samples, the bypass look-ahead in host frames. The look-ahead counts in
// both when a pickup plays a variable-pitch groove with the lathe on.
TEST (LatheEngineControlsTest, DelaysFollowThePickupTheLatheSwitchAndThePitchMode)
{
    LatheEngine engine;
    Switches s;
    s.lathe = true;
    s.pickupType = 2;
    start (engine, 1, 48000.0, s);

    const auto f = (std::uint32_t) engine.getOversamplingFactor();
    // This part of the delay stays whatever is monitored; the look-ahead comes on top of it or
    // drops out.
    const auto os = engine.getGrooveSimulatorLatency() + engine.getLimiterLatency();
    const auto lookahead = (std::uint32_t) engine.getGrooveSimulator().getLookaheadSamples();
    EXPECT_EQ (engine.getCompensationDelay(), os + lookahead);
    EXPECT_EQ (engine.getBypassLookaheadFrames(), lookahead / f);

    // Type 0 monitors the lathe's input, which does not wait for the groove, so the look-ahead
    // drops out of both delays.
    engine.setPickupType (0, 11, 48000.0);
    EXPECT_EQ (engine.getCompensationDelay(), os);
    EXPECT_EQ (engine.getBypassLookaheadFrames(), 0u);

    engine.setPickupType (1, 11, 48000.0);
    EXPECT_EQ (engine.getBypassLookaheadFrames(), lookahead / f);

    engine.setLatheActive (false);
    EXPECT_EQ (engine.getBypassLookaheadFrames(), 0u);
    engine.setLatheActive (true);

    LatheEngine::PlannerSettings fixed;
    fixed.fixedPitch = 1e-4;
    // Side -1 addresses the active side. Unlike setDisc(), the test does not call updateDelays()
    // afterwards, so the setter has to bring the delays up to date itself. A fixed pitch needs no
    // look-ahead, even though a pickup is still selected.
    engine.setPlannerSettings (fixed, -1);
    EXPECT_EQ (engine.getCompensationDelay(), os);
    EXPECT_EQ (engine.getBypassLookaheadFrames(), 0u);
}

//==================================================================================================
TEST (LatheEngineControlsTest, SidesStayIndexAlignedThroughCountTimelineAndErase)
{
    const double rate = 44100.0;
    LatheEngine engine;
    engine.prepare (rate, 1);
    const auto f = (std::int64_t) engine.getOversamplingFactor();
    engine.setSideCount (3);
    ASSERT_EQ (engine.getSideLevelHistoryCount(), 3);
    ASSERT_EQ (engine.getGrooveSimulator().getSideCount(), 3);

    const auto tenMinutes = (std::int64_t) (600.0 * rate);
    engine.setSideTimeline (0, tenMinutes, 33.333333333333336, 0.5, rate, 1);
    engine.setSideTimeline ((std::int64_t) (60.0 * rate), (std::int64_t) (120.0 * rate), 45.0, 0.5, rate, 2);

    // A level slot spans 3 s here: 600 s give 200 slots, and the 60 s of side 2 give 20. The
    // differing counts tell the two sides apart after the erase.
    EXPECT_EQ (engine.getSideLevelHistory (1).getSlotCount(), 200);
    EXPECT_EQ (engine.getGrooveSimulator().getSidePlanner (1)->getBeginSample(), 0);
    // Planners keep their bounds in oversampled samples, while the level history below keeps its
    // start in host samples.
    EXPECT_EQ (engine.getGrooveSimulator().getSidePlanner (1)->getEndSample(), tenMinutes * f);
    EXPECT_EQ (engine.getSideLevelHistory (2).getSlotCount(), 20);
    EXPECT_EQ (engine.getSideLevelHistory (2).getStart(), (std::int64_t) (60.0 * rate));

    auto ranges = engine.getSideTimeRanges();
    ASSERT_EQ (ranges.size(), 3u);
    EXPECT_DOUBLE_EQ (ranges[1].second, 600.0);
    EXPECT_DOUBLE_EQ (ranges[2].first, 60.0);
    EXPECT_DOUBLE_EQ (ranges[2].second, 120.0);

    // Side 2 moves down to index 1 and must bring its time range and its 20 slots along.
    engine.eraseSide (1);
    ranges = engine.getSideTimeRanges();
    ASSERT_EQ (ranges.size(), 2u);
    EXPECT_DOUBLE_EQ (ranges[1].first, 60.0);
    EXPECT_EQ (engine.getSideLevelHistoryCount(), 2);
    EXPECT_EQ (engine.getSideLevelHistory (1).getSlotCount(), 20);

    // The last side is never erased.
    engine.setSideCount (1);
    engine.eraseSide (0);
    EXPECT_EQ (engine.getSideLevelHistoryCount(), 1);
    EXPECT_EQ (engine.getGrooveSimulator().getSideCount(), 1);
}

TEST (LatheEngineControlsTest, LoadedSideLevelsGiveTheSummaryAndClearEmptiesThem)
{
    const double rate = 44100.0;
    LatheEngine engine;
    engine.prepare (rate, 1);
    // Nine seconds make three slots, which the blob below fills with four floats each: peak left,
    // peak right, mean square left, mean square right. A negative value marks a missing entry.
    engine.setSideTimeline (0, (std::int64_t) (9.0 * rate), 33.333333333333336, 0.5, rate, -1);
    ASSERT_EQ (engine.getSideLevelHistory (0).getSlotCount(), 3);

    // Slot 1 is empty; slot 2 lacks one mean square, so only slot 0 counts for the RMS.
    engine.loadSideLevels (floatBlob ({ 0.5f, 0.25f, 0.0625f, 0.015625f, -1.f, -1.f, -1.f, -1.f, 0.75f, 0.125f, 0.25f, -1.f }), 0);
    const auto [peak, rms] = engine.getSideLevelSummary (0);
    // The peak comes from slot 2, although that slot is left out of the RMS. The RMS averages both
    // channels of slot 0: (0.0625 + 0.015625) / 2 = 0.0390625, whose root is about 0.198.
    EXPECT_DOUBLE_EQ (peak, 0.75);
    EXPECT_DOUBLE_EQ (rms, std::sqrt ((0.0625 + 0.015625) * 0.5));

    // An index beyond the last side yields zeros instead of failing.
    EXPECT_EQ (engine.getSideLevelSummary (5), std::make_pair (0.0, 0.0));

    engine.clearActiveSideLevels();
    EXPECT_TRUE (engine.getSideLevelHistory (0).getSlot (0).isEmpty());
    EXPECT_EQ (engine.getSideLevelSummary (0), std::make_pair (0.0, 0.0));
}

TEST (LatheEngineControlsTest, SideLevelsAreRecordedOnlyWhileFollowingThePlayingHost)
{
    const double rate = 48000.0;

    for (const bool hostTimeline : { true, false })
    {
        SCOPED_TRACE (hostTimeline ? "host timeline" : "free-running");
        LatheEngine engine;
        Switches s;
        s.lathe = true;
        s.hostTimeline = hostTimeline;
        start (engine, 0, rate, s);
        engine.setSideTimeline (0, (std::int64_t) (60.0 * rate), 33.333333333333336, 0.5, rate, -1);

        // With 3 s slots, 6.5 s play slots 0 and 1 to their ends and just half a second of slot 2.
        // An unfinished slot must stay empty in either mode.
        run (engine, sine (1000.0, rate, (size_t) (6.5 * rate), 0.5));

        const auto& history = engine.getSideLevelHistory (0);
        ASSERT_EQ (history.getSlotCount(), 20);

        if (hostTimeline)
        {
            for (int slot : { 0, 1 })
            {
                EXPECT_NEAR (history.getSlot (slot).peakLeft, 0.5, 0.01) << slot;
                // A sine of amplitude 0.5 has a mean square of 0.5 * 0.5 / 2 = 0.125.
                EXPECT_NEAR (history.getSlot (slot).meanSquareRight, 0.125, 0.01) << slot;
            }
        }
        else
        {
            // run() reports the host as playing here too, so it is the switch, not the transport,
            // that keeps the history empty.
            EXPECT_TRUE (history.getSlot (0).isEmpty());
        }

        EXPECT_TRUE (history.getSlot (2).isEmpty());
    }
}

// Renders the same input once in real time and once offline, monitoring the lathe's input.
// Comparing index by index also catches a shift in delay, which a level comparison would miss.
TEST (LatheEngineControlsTest, OfflineLatheInputSkipsTheSimulatorWithTheSameDelay)
{
    const double rate = 48000.0;
    const auto in = sine (700.0, rate, 12000, 0.3);
    Signal results[2];

    for (const bool offline : { false, true })
    {
        LatheEngine engine;
        Switches s;
        s.lathe = true;
        start (engine, 1, rate, s);
        results[offline ? 1 : 0] = run (engine, in, 32, 0, true, offline);
    }

    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (results[0].left[i], results[1].left[i], 1e-12) << i;
}

//==================================================================================================
TEST (LatheEngineControlsTest, PlaybackValueChangesAllocateNothing)
{
    const double rate = 44100.0;
    LatheEngine engine;
    Switches s = Switches::allOn();
    s.pickupType = 3;
    s.hostTimeline = true;
    start (engine, 2, rate, s);
    engine.setWearSettings (true, 0.1);
    engine.setDustSettings (true, 0.1, 0.1, 1.0);
    engine.setNoiseSettings (true, 1.0);
    engine.setCircuitBreaker (2);
    const auto in = sine (300.0, rate, 8192, 0.9);

    size_t allocations = 0;
    {
        // The input vector exists already, and the count is read before the scope ends and checked
        // outside it, so the test's own allocations stay out of the result.
        ScopedAllocationCount counter;
        std::int64_t position = 0;

        for (size_t pos = 0, b = 0; pos + 32 <= in.size(); pos += 32, ++b)
        {
            // The 8192 frames make 256 blocks, a little over ten rounds of 24. Changes sit on odd
            // numbers, so at least one block runs undisturbed after each. The pickup index b / 24
            // % 5 reaches all five types: block 1 sets type 0, block 25 type 1, block 97 type 4.
            switch (b % 24)
            {
                case 1: engine.setPickupType ((int) (b / 24) % 5, 11, rate); break;
                case 3: engine.setWearSettings (b % 2 == 0, 0.3); engine.setNoiseSettings (b % 3 == 0, 0.5); break;
                case 5: engine.setDustSettings (true, 0.5, 0.2, 2.0); engine.setTrackingAngle (b % 2 == 0, 2.0); break;
                case 7: engine.setRiaaDecoderMode ((int) (b % 3)); engine.setPickupDelta (b % 2 == 0); break;
                case 9: engine.setLevelMeterType ((int) (b % 2)); engine.setMeterCalibration (1.2, 0.8); break;
                case 11: engine.setCircuitBreaker ((int) (b % 3)); engine.setFreeRunningRadius (0.1); break;
                case 13: position += 100000; break; // a jump: the groove is sought again
                case 15: engine.setHostPlayheadSync (b % 2 == 0); break;
                case 17: engine.setLatheActive (b % 3 != 0); break;
                case 19: (void) engine.getRotationDegrees(); (void) engine.getDistortion(); break;
                default: break;
            }

            StereoBlock block;
            block.count = 32;
            for (int i = 0; i < 32; ++i)
                block.frames[i] = { in.left[pos + (size_t) i], in.right[pos + (size_t) i] };
            engine.processBlock (block, position, true, false);
            position += 32;
        }

        allocations = counter.get();
    }

    EXPECT_EQ (allocations, 0u);
}

//==================================================================================================
using PlaybackCase = std::tuple<int, double, int>; // pickup type, rpm, Quality

// Holds no state of its own; each case builds its engine from the parameter tuple.
class LatheEnginePlaybackRobustnessTest : public ::testing::TestWithParam<PlaybackCase> {};

// Gives each case a readable name. The speed is rounded to one decimal and a trailing ".0" is cut:
// 33.333 becomes "33.3", 45.0 becomes "45". The quality indexes the array directly and must be 0
// to 2.
std::string playbackCaseName (const ::testing::TestParamInfo<PlaybackCase>& tested)
{
    const auto [type, rpm, quality] = tested.param;
    static const char* const qualities[] { "Eco", "Precise", "Insane" };
    return testsupport::caseName (std::string (getPickupTypeName ((PickupType) type)) + " "
                                  + juce::String (rpm, 1).upToFirstOccurrenceOf (".0", false, false).toStdString() + " rpm "
                                  + qualities[quality]);
}

TEST_P (LatheEnginePlaybackRobustnessTest, HostileInputGivesFiniteBoundedOutputAndRecovers)
{
    const auto [type, rpm, quality] = GetParam();
    const double rate = 48000.0;
    // Structured bindings cannot be captured by name in C++17, hence the init-captures. The lambda
    // also prepares the twin further down, so both engines get identical settings.
    const auto setUp = [&, type = type, rpm = rpm, quality = quality] (LatheEngine& engine) {
        Switches s = Switches::allOn();
        s.pickupType = type;
        s.hostTimeline = true;
        start (engine, quality, rate, s, 3, rpm, 0.25);
        engine.setWearSettings (true, 0.1);
        engine.setDustSettings (true, 0.5, 0.5, 1.0);
        engine.setNoiseSettings (true, 1.0);
        engine.setCircuitBreaker (1);
    };
    LatheEngine engine;
    setUp (engine);

    // A segment is 40 ms, or 60 whole blocks of 32. The seven segments are noise, an
    // opposite-phase sweep, silence, full-scale DC, non-finite values, silence and a 500 Hz tone;
    // the two silent ones keep the zeros set here.
    const size_t segment = 1920;
    Signal in { std::vector<double> (7 * segment, 0.0), std::vector<double> (7 * segment, 0.0) };
    std::mt19937 random (5);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto sweep = testsupport::sweep (20.0, 20000.0, rate, (int) segment);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (size_t i = 0; i < segment; ++i)
    {
        in.left[i] = noise (random);
        in.right[i] = noise (random);
        in.left[segment + i] = sweep[i];
        in.right[segment + i] = -sweep[i];
        in.left[3 * segment + i] = in.right[3 * segment + i] = 1.0;
        // The patterns of three and two make the channels meet in all six combinations, and no
        // frame of this segment is finite in either channel.
        in.left[4 * segment + i] = i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf);
        in.right[4 * segment + i] = i % 2 == 0 ? -inf : nan;
        in.left[6 * segment + i] = in.right[6 * segment + i] = 0.5 * std::sin (2.0 * pi * 500.0 * (double) i / rate);
    }

    const auto out = run (engine, in);
    double peak = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        // This must come before the peak is taken: std::max keeps the old value when compared with
        // a NaN, so the peak alone would hide one.
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        peak = std::max ({ peak, std::abs (out.left[i]), std::abs (out.right[i]) });
    }
    // A bound against runaway feedback rather than a level target: 16 is about 24 dB above full
    // scale.
    EXPECT_LT (peak, 16.0);

    // After the garbage, nothing non-finite is left in the state: a second pass is as finite.
    const auto again = run (engine, in, 32, (std::int64_t) in.size());
    for (size_t i = 0; i < again.size(); ++i)
        ASSERT_TRUE (std::isfinite (again.left[i]) && std::isfinite (again.right[i])) << i;

    // And the engine works on: a tone after the garbage comes out at the level at which a twin, given
    // silence in its place (what the engine's own input guard makes of it), plays it. The monitor of the
    // lathe's input shows it at once; the other monitors hear the same stages only after the lathe's feed
    // has waited a look-ahead (up to 0.9 s here). The product's block path has a guard of its own, tested
    // with a stand-in engine.
    if ((PickupType) type != PickupType::latheInput)
        return;
    // The twin runs the same two passes at the same host positions, so groove, wear and filter
    // state match except for what the garbage left behind.
    LatheEngine twin;
    setUp (twin);
    auto clean = in;
    std::fill_n (clean.left.begin() + 4 * (long) segment, segment, 0.0);
    std::fill_n (clean.right.begin() + 4 * (long) segment, segment, 0.0);
    run (twin, clean);
    run (twin, clean, 32, (std::int64_t) in.size());

    // 2400 frames are 50 ms, or 25 full periods of 500 Hz, so the RMS does not depend on the
    // phase. The tone lasts for the latency plus two windows, and measuring the last one gives the
    // stages a full window to settle.
    const size_t window = 2400;
    const auto tone = sine (500.0, rate, engine.getLatencySamples() + 2 * window, 0.5);
    const auto position = 2 * (std::int64_t) in.size();
    const auto heard = run (engine, tone, 32, position);
    const auto expected = run (twin, tone, 32, position);
    const auto from = tone.size() - window;
    const auto expectedLevel = testsupport::rms (expected.left, from);
    // A sine of 0.5 has an RMS of about 0.354. The check makes sure the twin really plays, so the
    // ratio below is not formed from near silence.
    ASSERT_GT (expectedLevel, 0.3);
    // Levels are compared, not samples: noise generators draw their seeds from a process-wide
    // counter, so two engines in one process do not produce the same noise.
    EXPECT_NEAR (gainToDecibels (testsupport::rms (heard.left, from) / expectedLevel), 0.0, 0.1);
    EXPECT_NEAR (gainToDecibels (testsupport::rms (heard.right, from) / testsupport::rms (expected.right, from)), 0.0, 0.1);
}

// Every pickup at every speed (Eco), and every pickup at every Quality at the slowest speed, where the
// look-ahead rings are longest.
INSTANTIATE_TEST_SUITE_P (PickupsAndSpeeds, LatheEnginePlaybackRobustnessTest,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3, 4),
                                              ::testing::Values (16.666666666666668, 22.5, 33.333333333333336, 45.0, 78.0),
                                              ::testing::Values (0)),
                          playbackCaseName);
// Quality 0 at this speed is already in the first suite, so listing 1 and 2 adds ten new cases to
// its 25 without repeating any.
INSTANTIATE_TEST_SUITE_P (PickupsAndQualities, LatheEnginePlaybackRobustnessTest,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3, 4), ::testing::Values (16.666666666666668),
                                              ::testing::Values (1, 2)),
                          playbackCaseName);

TEST (LatheEngineControlsTest, GrooveHistoryFillsWhileRecording)
{
    const double rate = 44100.0;
    LatheEngine engine;
    Switches s;
    s.lathe = true;
    s.pickupType = 3;
    start (engine, 0, rate, s, 1, 33.333333333333336, 0.0625); // the feed waits one look-ahead first
    EXPECT_EQ (engine.getGrooveHistorySeconds(), 0.0);

    // A request takes effect when it is applied, so both calls must come before the audio that is
    // to be recorded.
    engine.requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest::recording);
    engine.applyGrooveHistoryRequest();
    run (engine, sine (440.0, rate, (size_t) rate, 0.3));
    const double recorded = engine.getGrooveHistorySeconds();
    // Of the one second played, the look-ahead of 0.1125 s passes before the first cut, which
    // leaves roughly 0.89 s. The bounds allow for that without fixing the exact figure.
    EXPECT_GT (recorded, 0.5);
    EXPECT_LE (recorded, 1.0);

    engine.clearGrooveHistory();
    EXPECT_EQ (engine.getGrooveHistorySeconds(), 0.0);
    engine.requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest::released);
    engine.applyGrooveHistoryRequest();
}

// When the lathe goes off at frame 6400, about 4961 frames of tone are still waiting between
// cutting and playback. The test makes sure that this remainder is dropped and not played when the
// lathe returns.
TEST (LatheEngineControlsTest, SwitchingTheLatheOnAgainPlaysNothingCutBeforeItWasOff)
{
    const double rate = 44100.0;
    LatheEngine engine;
    Switches s;
    s.lathe = true;
    s.pickupType = 3;
    start (engine, 0, rate, s, 1, 33.333333333333336, 0.0625);
    // Wear, dust and noise would add sound of their own and blur the small threshold at the end.
    engine.setWearSettings (false, 0.0);
    engine.setDustSettings (false, 0.0, 0.0, 1.0);
    engine.setNoiseSettings (false, 1.0);

    // A tone while the lathe is on, then silence from before the lathe comes back on.
    Signal in = sine (300.0, rate, 32 * 900, 0.5);
    // The tone stops at 12000 while the lathe is off, and 4000 frames of silence follow before it
    // returns at 16000. Any tone heard after that must come from old state.
    std::fill (in.left.begin() + 12000, in.left.end(), 0.0);
    std::fill (in.right.begin() + 12000, in.right.end(), 0.0);

    Signal out;
    // Pieces of 3200 frames are 100 whole blocks, and both switching points are multiples of it,
    // so the lathe changes state exactly between two blocks.
    for (size_t pos = 0; pos < in.size(); pos += 3200)
    {
        if (pos == 6400)
            engine.setLatheActive (false);
        if (pos == 16000)
            engine.setLatheActive (true);

        const auto part = run (engine, slice (in, pos, std::min (in.size(), pos + 3200)), 32, (std::int64_t) pos);
        out.left.insert (out.left.end(), part.left.begin(), part.left.end());
    }

    double after = 0.0;
    // Skips the latency, since output up to there still belongs to input from before the switch.
    for (size_t i = 16000 + engine.getLatencySamples(); i < out.left.size(); ++i)
        after = std::max (after, std::abs (out.left[i]));
    // The replayed tone would come back near 0.5; what remains is the decay of the playback filters.
    EXPECT_LT (after, 0.02);
}

// Walks the meters through their states in order: never read, read, hold expired, read again,
// gating off. The steps build on each other, as each starts from the values the previous one left.
TEST (LatheEngineControlsTest, GatedDisplayMetersRunOnlyWhileReadAndRestartWhenReadAgain)
{
    const double rate = 44100.0;
    LatheEngine engine;
    start (engine, 0, rate, Switches::allOn());
    engine.setMeterGating (true, 0.05);
    const auto in = sine (1000.0, rate, (size_t) (0.6 * rate), 0.5);
    size_t pos = 0;
    std::int64_t position = 0;
    Signal out { std::vector<double> (in.size()), std::vector<double> (in.size()) };

    // Plays on from where the last call stopped and rounds up to whole blocks: 0.1 s is 4410
    // frames, played as 138 blocks or 4416. All calls together use 20320 of the 26460 input
    // frames, so a longer or additional step has to be checked against the 0.6 s of input.
    const auto play = [&] (double seconds, bool reading)
    {
        for (const auto end = pos + (size_t) (seconds * rate); pos < end; pos += 32, position += 32)
        {
            if (reading)
                engine.markMetersRead();
            runBlock (engine, in, out, pos, 32, position);
        }
    };

    // Nobody reads: the meters stay where a reset left them while the audio plays.
    const auto restLevel = engine.getGrooveSimulator().getPeakLevel();
    play (0.1, false);
    EXPECT_FALSE (engine.areMetersRunning());
    EXPECT_EQ (engine.getOutputPeak().first, 0.0);
    EXPECT_EQ (engine.getGrooveSimulator().getPeakLevel().left, restLevel.left);

    play (0.1, true);
    EXPECT_TRUE (engine.areMetersRunning());
    EXPECT_GT (engine.getOutputPeak().first, 0.01);
    EXPECT_GT (engine.getGrooveSimulator().getPeakLevel().left, restLevel.left);

    // Reads stop: the meters run out their hold time, then freeze.
    play (0.06, false);
    // The 0.06 s without reads outlast the hold time of 0.05 s, so the meters have stopped and the
    // values taken next can no longer change.
    EXPECT_FALSE (engine.areMetersRunning());
    const auto frozenPeak = engine.getOutputPeak();
    const auto frozenLevel = engine.getGrooveSimulator().getPeakLevel();
    play (0.1, false);
    EXPECT_EQ (engine.getOutputPeak(), frozenPeak);
    EXPECT_EQ (engine.getGrooveSimulator().getPeakLevel().left, frozenLevel.left);

    // Read again, they restart from rest rather than from the frozen values.
    engine.markMetersRead();
    // A single frame is too short to build the peak up again, so a lower value proves the restart.
    // pos and position are not advanced, and the next play() begins at this same frame.
    runBlock (engine, in, out, pos, 1, position);
    EXPECT_TRUE (engine.areMetersRunning());
    EXPECT_LT (engine.getOutputPeak().first, frozenPeak.first);

    // Gating off: they always run.
    engine.setMeterGating (false);
    play (0.1, false);
    EXPECT_TRUE (engine.areMetersRunning());
}

/*
 * Runs the whole groove simulator on generated signals and checks what comes out: sound, radius,
 * pitch, predictions, groove history, planner feed and breaker. The helper struct configures a
 * simulator, then pushes frames through process in place, block by block, while it advances a host
 * position that survives between runs. Tests shift that position to provoke seeks, or read the
 * simulator's state after a block or a run. Mode 0 follows the host transport and mode 1 runs
 * freely; a pitch of 0 selects variable pitch, which needs lookahead. Allocations are counted
 * around process alone.
 */
#include "engine/groove/GrooveSimulator.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    constexpr double rate = 88200.0;
    constexpr double pi = 3.141592653589793;

    using Source = std::function<StereoFrame (std::int64_t)>;

    // Has the shape of a Source, so run can use it as its default input.
    StereoFrame silence (std::int64_t) { return {}; }

    Source sine (double frequency, double left, double right)
    {
        // The phase comes from the absolute frame index, not from an accumulator. A test can
        // therefore recompute the exact sample for an earlier frame and compare it bit for bit
        // with a delayed output.
        return [=] (std::int64_t n)
        {
            const auto x = std::sin (2.0 * pi * frequency * (double) n / rate);
            return StereoFrame { left * x, right * x };
        };
    }

    /** A simulator at the test rate on a ten-minute side with the planner's default geometry. */
    struct Simulator
    {
        GrooveSimulator sim;
        // Host position of the next frame. It advances even while the transport is stopped, and
        // tests add to it to make a jump.
        std::int64_t position = 0;
        std::size_t allocationsInProcess = 0; ///< counted around the process calls only

        explicit Simulator (std::int32_t mode, double pitch = 0.0, std::int32_t pickup = 3)
        {
            // The planner's own settings get the pitch first, then the simulator gets the same
            // value through setFixedPitch. The closing reset lets the run start from the finished
            // configuration.
            auto settings = sim.getSidePlanner (0)->getSettings();
            settings.fixedPitch = pitch;
            sim.getSidePlanner (0)->setSettings (settings);
            sim.prepare (rate, 7);
            sim.setTimeline (0, (std::int64_t) (600 * rate), 33.333333333333336, 0.5, rate);
            sim.setPickupType (pickup, 7, rate);
            sim.setFixedPitch (pitch);
            sim.setMode (mode);
            sim.reset();
        }

        // Index -1 asks for the active side's planner, so this follows a change of side.
        const SidePlanner::Settings& settings() { return sim.getSidePlanner (-1)->getSettings(); }

        /** Runs frames through process in blocks of up to 32; returns the output. */
        std::vector<StereoFrame> run (std::int64_t frames, const Source& source = silence, bool playing = true,
                                      const std::function<void()>& afterBlock = {})
        {
            std::vector<StereoFrame> out;
            out.reserve ((size_t) frames);

            for (std::int64_t done = 0; done < frames;)
            {
                StereoBlock block;
                // The last block may be shorter than the maximum, so a run has exactly the
                // requested number of frames: 100 frames end in a block of 4 after three of 32.
                block.count = (int) std::min<std::int64_t> (StereoBlock::maxFrames, frames - done);

                for (int i = 0; i < block.count; ++i)
                    block.frames[i] = source (position + i);

                {
                    // The extra scope ends the count before the output vector and the callback get
                    // their turn. The total adds up over runs until a test clears it.
                    ScopedAllocationCount allocations;
                    sim.process (block, position, playing);
                    allocationsInProcess += allocations.get();
                }
                out.insert (out.end(), block.frames, block.frames + block.count);
                position += block.count;
                done += block.count;

                // Called after the position has moved on, so a callback sees the simulator as it
                // stands at a block's end.
                if (afterBlock)
                    afterBlock();
            }

            return out;
        }
    };
}

TEST (GrooveSimulatorTest, HostModeIsSilentWhileTheTransportIsStopped)
{
    Simulator s (0);
    const auto stopped = s.run (4096, sine (1000.0, 0.5, 0.5), false);

    // Exact equality: a stopped host must give true zeros, not a fading remainder of the tone.
    for (const auto& f : stopped)
        ASSERT_EQ (f, StereoFrame {});

    // variable pitch: the groove is heard after the lookahead
    const auto playing = s.run (s.sim.getLookaheadSamples() + 40000, sine (1000.0, 0.5, 0.5), true);
    double energy = 0.0;

    for (size_t i = playing.size() - 20000; i < playing.size(); ++i)
        energy += playing[i].left * playing[i].left;

    // A loose floor that only proves sound is present: a sine of amplitude 0.5 has a mean square
    // of 0.125, which sums to about 2500 over 20000 frames.
    EXPECT_GT (energy, 100.0);
}

TEST (GrooveSimulatorTest, PositionJumpsFrom4096SamplesSeek)
{
    // A pitch far steeper than the coarse model's synthesised spiral: a seek moves the radius back to the
    // model, while running on keeps falling by the fixed pitch.
    constexpr double pitch = 1e-3;

    // The jump is measured from the position at which the next block was expected. 4095 frames
    // either way count as running on, 4096 as a seek.
    struct Case { std::int64_t jump; bool seeks; };

    for (const auto c : { Case { 4095, false }, Case { 4096, true }, Case { -4095, false }, Case { -4096, true } })
    {
        Simulator s (0, pitch);
        s.run (40000);
        const auto before = s.sim.getRadius();
        // Radius lost per frame at a fixed pitch: one pitch is spread evenly over one revolution.
        const auto step = pitch / s.sim.getSidePlanner (-1)->getSamplesPerRevolution();

        s.position += c.jump;
        s.run (32);
        // The expected radius without a seek depends on the 32 frames processed, not on the
        // distance the host position jumped.
        const auto runningOn = before - 32 * step;

        if (c.seeks)
            EXPECT_GT (s.sim.getRadius() - runningOn, 1e-5) << c.jump;
        else
            EXPECT_NEAR (s.sim.getRadius(), runningOn, 1e-9) << c.jump;
    }
}

TEST (GrooveSimulatorTest, SwitchingTheActiveSideSeeks)
{
    Simulator s (0, 1e-3);
    // The second side is created before its planner is asked for, and gets the same timeline as
    // the first, so the change of side is the one difference.
    s.sim.setSideCount (2);
    s.sim.getSidePlanner (1)->setTimeline (0, (std::int64_t) (600 * rate), 33.333333333333336, 0.5, rate);
    s.run (40000);
    const auto before = s.sim.getRadius();

    s.sim.activeSide = 1;
    s.run (32);
    // The position runs on without a gap, so a radius that moves back outward can only come from
    // the seek.
    EXPECT_GT (s.sim.getRadius() - before, 1e-5);
}

TEST (GrooveSimulatorTest, FreeRunningFixedPitchFallsOnePitchPerRevolution)
{
    for (const auto pitch : { 1e-4, 2.5e-4 })
    {
        Simulator s (1, pitch);
        const auto n = s.sim.getSidePlanner (-1)->getSamplesPerRevolution();
        const auto revolutions = 2;
        const auto frames = (std::int64_t) std::llround (revolutions * n);
        s.run (frames, sine (440.0, 0.3, 0.2));

        // The radius is an offset that starts at 0 and grows negative towards the centre. The
        // expected value uses the rounded frame count, since two revolutions need not be a whole
        // number of frames.
        EXPECT_NEAR (s.sim.getRadius(), -pitch * (double) frames / n, 1e-12) << pitch;
        EXPECT_EQ (s.sim.getPitch(), pitch);

        // predictions from the second revolution on: the side length at this pitch and the disc it fills
        // (measured at block ends, so within a block's share of a revolution)
        const auto span = s.settings().outerRadius - s.settings().innerRadius;
        // Revolutions that fit the recordable span, times the length of one. Going from a pitch of
        // 1e-4 to 2.5e-4 cuts the time to 0.4 of its value.
        const auto seconds = span / pitch * n / rate;
        // Revolutions in the ten-minute side times the pitch, as a share of the span; the larger
        // pitch fills 2.5 times as much. The value can exceed 1.
        const auto fill = 600.0 * rate * pitch / n / span;
        EXPECT_NEAR (s.sim.getPredictedSideSeconds(), seconds, 1e-3 * seconds) << pitch;
        EXPECT_NEAR (s.sim.getPredictedFill(), fill, 1e-3 * fill) << pitch;
    }
}

TEST (GrooveSimulatorTest, ZeroInputSpacingIsLandPlusInitialWidth)
{
    Simulator s (1);
    const auto expected = s.settings().land + s.settings().initialGrooveWidth;
    // Checked before any audio runs: the reset alone must already leave the resting pitch in
    // place.
    EXPECT_DOUBLE_EQ (s.sim.getPitch(), expected);

    const auto n = s.sim.getSidePlanner (-1)->getSamplesPerRevolution();
    s.run ((std::int64_t) std::llround (2.0 * n));

    EXPECT_NEAR (s.sim.getPitch(), expected, 1e-15);
    // Two revolutions at the resting pitch, so the variable-pitch path must behave like a fixed
    // pitch when nothing is cut.
    EXPECT_NEAR (s.sim.getRadius(), -2.0 * expected, 1e-9);
    EXPECT_DOUBLE_EQ (s.sim.getPreviewFill(), 1.0);
}

TEST (GrooveSimulatorTest, LoudPassageOpensTheGrooveAndTheRadiusNeverMovesOutward)
{
    for (const auto mode : { 0, 1 })
    {
        Simulator s (mode);
        const auto quietPitch = s.settings().land + s.settings().initialGrooveWidth;

        // quiet, then a loud vertical (out-of-phase) passage, then quiet again
        const auto loud = sine (300.0, 0.9, -0.9);
        const Source programme = [&] (std::int64_t n)
        {
            // The quiet lead-in settles the spacing first, and 130000 frames follow the loud part,
            // so the groove has time to open and close again.
            return n > 60000 && n < 120000 ? loud (n) : StereoFrame {};
        };

        auto previous = s.sim.getRadius();
        auto largestPitch = 0.0;
        auto movedOutward = false;

        s.run (250000, programme, true, [&]
        {
            // Compared after each block. Standing still is allowed; a single outward step marks
            // the run as failed.
            movedOutward = movedOutward || s.sim.getRadius() > previous;
            previous = s.sim.getRadius();
            largestPitch = std::max (largestPitch, s.sim.getPitch());
        });

        EXPECT_FALSE (movedOutward) << mode;
        // A margin of 20 percent over the resting spacing keeps the check from passing on rounding
        // or tiny ripple.
        EXPECT_GT (largestPitch, 1.2 * quietPitch) << mode;
    }
}

TEST (GrooveSimulatorTest, MonitorCrossfadeTakesFiftyMilliseconds)
{
    Simulator s (1, 0.0, 3);
    const auto input = sine (1000.0, 0.5, 0.25);
    s.run (20000, input);

    // Type 0 is the monitor path. The position is taken right after the switch, so index 0 of the
    // output is the first frame of the fade.
    s.sim.setPickupType (0, 7, rate);
    const auto start = s.position;
    const auto out = s.run (8000, input);

    // 0.05 s at 88200 Hz is 4410 frames, rounded to nearest.
    const auto length = (std::int64_t) std::floor (0.05 * rate + 0.5);
    // The monitored input is delayed by the tracker's and the pickup model's latency, so it stays
    // in time with the pickup sound it replaces.
    const auto delay = (std::int64_t) s.sim.getTrackerLatency() + (std::int64_t) s.sim.getPickupModel().getLatency();
    const auto delayedInput = [&] (std::int64_t k) { return input (start + k - delay); };

    // From the fade's last frame on, the output must equal the delayed input exactly; any leftover
    // pickup share would break the equality.
    for (std::int64_t k = length; k < (std::int64_t) out.size(); ++k)
        ASSERT_EQ (out[(size_t) k], delayedInput (k)) << k;

    // half-way through, pickup output and monitor are mixed
    const auto k = length / 2;
    // Frame 2205 must still differ from the pure monitor signal, otherwise the change was a hard
    // switch.
    EXPECT_GT (std::abs (out[(size_t) k].left - delayedInput (k).left), 1e-6);
}

TEST (GrooveSimulatorTest, BadInputGivesFiniteBoundedOutput)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case { const char* name; Source source; };
    // The cases hit different weak spots: NaN changes channel every seventh frame, infinities flip
    // sign per frame, the square wave jumps every 20 frames, and the square of 1e300 overflows a
    // double.
    const std::vector<Case> inputs {
        { "nan", [] (std::int64_t n) { return n % 7 == 0 ? StereoFrame { nan, 0.1 } : StereoFrame { 0.1, nan }; } },
        { "inf", [] (std::int64_t n) { return StereoFrame { n % 2 ? inf : -inf, inf }; } },
        { "full-scale square", [] (std::int64_t n) { return StereoFrame::broadcast ((n / 20) % 2 ? 1.0 : -1.0); } },
        { "huge", [] (std::int64_t n) { return StereoFrame { 1e300, (n % 2) ? -1e300 : 1e300 }; } },
    };

    // Each path is one combination of the settings rather than a full cross product. Between them
    // they cover both modes, fixed and variable pitch, four pickup types and three decoder
    // settings.
    struct Path { std::int32_t mode; double pitch; std::int32_t pickup; std::int32_t riaa; };

    for (const auto path : { Path { 0, 0.0, 3, 0 }, Path { 1, 0.0, 2, 1 }, Path { 1, 2e-4, 4, 2 }, Path { 0, 0.0, 1, 0 } })
    {
        for (const auto& c : inputs)
        {
            Simulator s (path.mode, path.pitch, path.pickup);
            s.sim.riaaMode = path.riaa;
            // Healthy signal runs before and after the bad one. The last run shows whether a NaN
            // has lodged in a filter or in the radius, from where it would spoil later output.
            s.run (8000, sine (500.0, 0.5, 0.5));
            const auto out = s.run (20000, c.source);
            const auto after = s.run (20000, sine (500.0, 0.5, 0.5));

            for (const auto* run : { &out, &after })
                for (const auto& f : *run)
                    ASSERT_TRUE (std::isfinite (f.left) && std::isfinite (f.right) && std::abs (f.left) <= 16.0
                                 && std::abs (f.right) <= 16.0)
                        << c.name << " mode " << path.mode << " pickup " << path.pickup;

            EXPECT_TRUE (std::isfinite (s.sim.getRadius())) << c.name;
            // The radius and the distortion reading are checked as well, because a NaN there need
            // not show in the audio.
            EXPECT_TRUE (std::isfinite (s.sim.getDistortion())) << c.name;
        }
    }
}

TEST (GrooveSimulatorTest, VelocityDecoderIsUnityAtOneKilohertzAtEveryRate)
{
    // At 60 kHz and below the 30 kHz low-pass is a pass-through and its complement is zero; the decoder
    // falls back to a plain first difference there. Either way it matches the RIAA decoder at 1 kHz.
    const auto level = [] (double r, std::int32_t decoder)
    {
        GrooveSimulator sim;
        sim.prepare (r, 3);
        sim.setFixedPitch (2e-4); // no lookahead: the groove is heard at once
        sim.riaaMode = decoder;
        sim.reset();

        double energy = 0.0;
        std::int64_t position = 0;

        for (int b = 0; b < 1200; ++b)
        {
            StereoBlock block;
            block.count = 32;

            for (int i = 0; i < 32; ++i, ++position)
                block.frames[i] = StereoFrame::broadcast (0.5 * std::sin (2.0 * pi * 1000.0 * (double) position / r));

            // The inner loop has already advanced the position, so the block's start lies 32
            // frames back.
            sim.process (block, position - 32, true);

            // The first 600 blocks let the filters settle; the level is taken over the remaining
            // 600, which is 19200 frames.
            for (int i = 0; i < 32 && b >= 600; ++i)
            {
                EXPECT_TRUE (std::isfinite (block.frames[i].left));
                energy += block.frames[i].left * block.frames[i].left;
            }
        }

        return std::sqrt (energy / (600.0 * 32.0));
    };

    for (const auto r : { 44100.0, 48000.0, 60000.0, 88200.0, 176400.0 })
    {
        const auto riaa = level (r, 0);
        // Without this floor two nearly silent decoders could agree, and the ratio below would
        // mean nothing.
        EXPECT_GT (riaa, 0.2) << r;
        // Half a decibel allows a level ratio between about 0.944 and 1.059.
        EXPECT_NEAR (20.0 * std::log10 (level (r, 2) / riaa), 0.0, 0.5) << r;
    }
}

TEST (GrooveSimulatorTest, ProcessAndSeekAllocateNothingAfterPrepare)
{
    for (const auto pitch : { 0.0, 2e-4 })
    {
        Simulator s (0, pitch);
        // The history is switched on and its ring made before counting starts, so the pushes into
        // it fall under the no-allocation rule too.
        s.sim.requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest::recording);
        s.sim.applyGrooveHistoryRequest();
        const auto input = sine (1000.0, 0.5, 0.3);
        s.run (1000, input);
        // Drops what the first 1000 frames may have counted; the rule is tested from here on.
        s.allocationsInProcess = 0;

        s.run (20000, input);
        s.position += 100000; // a seek
        s.run (2000, input);
        s.run (2000, input, false); // stop, then a restart rebuilds everything
        s.run (2000, input);

        std::size_t elsewhere = 0;
        {
            ScopedAllocationCount allocations;
            // Calls outside process that must not allocate either, including a seek to a position
            // far before the side's start.
            s.sim.setPickupType (1, 7, rate);
            s.sim.setMode (1);
            s.sim.seek (-5000000);
            StereoBlock record;
            record.count = 32;
            s.sim.recordInput (record, 0);
            // Read inside the scope, while the counter still exists.
            elsewhere = allocations.get();
        }

        // Processing goes on after the changes above, so work that they put off until the next
        // block is counted as well.
        s.run (6000, input);
        EXPECT_EQ (s.allocationsInProcess, 0u) << pitch;
        EXPECT_EQ (elsewhere, 0u) << pitch;
    }
}

TEST (GrooveSimulatorTest, GrooveHistoryCostsNoMemoryWhileOffAndIsFedWhileOn)
{
    Simulator s (1);
    EXPECT_EQ (s.sim.getGrooveBuffer().getCapacity(), 0u);
    s.run (20000, sine (1000.0, 0.5, 0.3));
    // Audio has run, yet the snapshot holds nothing: with the history off, process pushes no
    // records.
    EXPECT_EQ (s.sim.getGrooveSnapshot()->fill, 0u);

    s.sim.requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest::recording);
    s.sim.applyGrooveHistoryRequest();
    EXPECT_GT (s.sim.getGrooveBuffer().getCapacity(), 0u);
    s.run (s.sim.getLookaheadSamples() + 20000, sine (1000.0, 0.5, 0.3)); // the lookahead is never fed
    const auto snapshot = s.sim.getGrooveSnapshot();
    EXPECT_GT (snapshot->fill, 10000u);

    // the walls lie around the played-back radius offset, one groove width apart
    const auto& last = snapshot->records[(size_t) snapshot->fill - 1];
    EXPECT_GT (last.wallB - last.wallA, 0.0);
    EXPECT_LT (last.wallB - last.wallA, 1e-3);

    s.sim.requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest::released);
    s.sim.applyGrooveHistoryRequest();
    EXPECT_EQ (s.sim.getGrooveBuffer().getCapacity(), 0u);
}

// The editor asks; a background thread makes and frees the ring. Each request acts at once on the pushes.
TEST (GrooveSimulatorTest, GrooveHistoryRequestsSwitchPushesAtOnceAndLeaveTheRingToTheApplyingThread)
{
    using Request = GrooveSimulator::GrooveHistoryRequest;
    Simulator s (1);
    auto& sim = s.sim;
    const auto tone = sine (1000.0, 0.5, 0.3);
    // Variable pitch delays the groove by the lookahead, so that many extra frames are needed
    // before 20000 can reach the history.
    const auto feed = sim.getLookaheadSamples() + 20000;
    const auto fill = [&sim] { return sim.getGrooveSnapshot()->fill; };

    // Recording without a ring: work is due and nothing is pushed until the ring is there.
    EXPECT_TRUE (sim.requestGrooveHistory (Request::recording));
    EXPECT_FALSE (sim.isGrooveHistoryRecording());
    EXPECT_EQ (sim.getGrooveBuffer().getCapacity(), 0u);
    sim.applyGrooveHistoryRequest();
    EXPECT_TRUE (sim.isGrooveHistoryRecording());
    s.run (feed, tone);
    const auto recorded = fill();
    ASSERT_GT (recorded, 10000u);

    // Asking again while recording keeps the history.
    EXPECT_FALSE (sim.requestGrooveHistory (Request::recording));
    EXPECT_EQ (fill(), recorded);

    // Frozen: nothing more is pushed and the history stays for a snapshot, with no work to do.
    EXPECT_FALSE (sim.requestGrooveHistory (Request::frozen));
    // The flag drops with the request itself, before anything is applied. The apply call after the
    // run must then neither free the ring nor clear it.
    EXPECT_FALSE (sim.isGrooveHistoryRecording());
    s.run (20000, tone);
    sim.applyGrooveHistoryRequest();
    EXPECT_EQ (fill(), recorded);

    // Recording again on the ring at hand: at once, from an empty history.
    EXPECT_FALSE (sim.requestGrooveHistory (Request::recording));
    // No apply call is needed, since the ring is still there. The fill of 0 shows that the frozen
    // history is dropped rather than continued.
    EXPECT_TRUE (sim.isGrooveHistoryRecording());
    EXPECT_EQ (fill(), 0u);
    s.run (20000, tone);
    EXPECT_GT (fill(), 0u);

    // Released: pushes stop at once, the ring goes with the applying thread.
    EXPECT_TRUE (sim.requestGrooveHistory (Request::released));
    // Pushing ends before the memory goes. The capacity stays until the apply call, so the ring is
    // not freed by the requesting side.
    EXPECT_FALSE (sim.isGrooveHistoryRecording());
    EXPECT_GT (sim.getGrooveBuffer().getCapacity(), 0u);
    sim.applyGrooveHistoryRequest();
    EXPECT_EQ (sim.getGrooveBuffer().getCapacity(), 0u);
    EXPECT_FALSE (sim.requestGrooveHistory (Request::released));

    // A request that changes while nothing applied it: only the latest counts.
    EXPECT_TRUE (sim.requestGrooveHistory (Request::recording));
    // Freezing needs no ring, so the pending work lapses and the apply call below makes none.
    EXPECT_FALSE (sim.requestGrooveHistory (Request::frozen));
    sim.applyGrooveHistoryRequest();
    EXPECT_EQ (sim.getGrooveBuffer().getCapacity(), 0u);
    EXPECT_FALSE (sim.isGrooveHistoryRecording());
}

TEST (GrooveSimulatorTest, RecordInputFeedsThePlannerAfterTheSettleAndWarmUp)
{
    Simulator s (0);
    constexpr int settle = 1000;
    // The settle count is set before the reset, so the feed starts with it.
    s.sim.setLatencyCounts (settle, 0);
    s.sim.reset();

    const auto input = sine (200.0, 0.5, 0.2);
    std::int64_t position = 0;

    // Only recordInput is called, so what reaches the planner's store cannot come from process.
    for (; position < 40000; position += StereoBlock::maxFrames)
    {
        StereoBlock block;
        block.count = StereoBlock::maxFrames;

        for (int i = 0; i < block.count; ++i)
            block.frames[i] = input (position + i);

        s.sim.recordInput (block, position);
    }

    const auto* planner = s.sim.getSidePlanner (-1);
    // 1000 settle frames plus 0.3 s of warm-up, 26460 frames at 88200 Hz, put the first fed frame
    // at 27460.
    const auto firstFed = (double) settle + std::ceil (0.3 * rate);
    const auto slotOf = [&] (double sample) { return (std::int32_t) std::floor (sample / planner->getSamplesPerSlot()); };
    const auto& store = planner->getLevelStore();

    // The slot holding the first fed frame is covered only in part, so the checks keep clear of
    // it, and likewise of the last slot before the end.
    EXPECT_FALSE (store.isFed (slotOf (firstFed) - 1));
    EXPECT_TRUE (store.isFed (slotOf (firstFed) + 2));
    EXPECT_TRUE (store.isFed (slotOf ((double) position) - 2));
}

TEST (GrooveSimulatorTest, APlannerTakingASidesPlaceWhilePlayingLeavesNoSlotUnmeasured)
{
    // The active side takes a new span (a copy of its planner takes its place and goes on with its feed), or
    // another side a new planner: the active side's measuring goes on, with no new settling or warm-up.
    for (const int side : { 0, 1 })
    {
        SCOPED_TRACE (side == 0 ? "the active side" : "another side");
        Simulator s (0);
        s.sim.reserveSides (2);
        s.sim.setSideCount (2);
        s.sim.setLatencyCounts (1000, 0);
        s.sim.reset();
        const auto input = sine (200.0, 0.5, 0.2);
        const auto play = [&] (double seconds) {
            // Plays whole blocks from wherever the last call stopped, so the second call continues
            // without a jump that would count as a seek. Input is recorded before the same block
            // is processed.
            for (const auto end = s.position + (std::int64_t) (seconds * rate); s.position < end; s.position += StereoBlock::maxFrames)
            {
                StereoBlock block;
                block.count = StereoBlock::maxFrames;
                for (int i = 0; i < block.count; ++i)
                    block.frames[i] = input (s.position + i);
                s.sim.recordInput (block, s.position);
                s.sim.process (block, s.position, true);
            }
        };
        play (1.0);

        auto& planner = *s.sim.getSidePlanner (side);
        // Declared outside the locked scope, so whatever it holds after the exchange is destroyed
        // only once the lock has been released. That lock belongs to the planner being replaced.
        auto copy = std::make_unique<SidePlanner>();
        {
            // Held across copy and exchange together. Slots measured between the two steps would
            // otherwise be absent from the copy that takes over.
            const juce::SpinLock::ScopedLockType hold (planner.getStoreLock());
            copy->copyFrom (planner);
            // The new span is 500 s instead of 600 s, so the planner that moves in really differs
            // from the old one.
            copy->setTimeline (0, (std::int64_t) (500 * rate), 33.333333333333336, 0.5, rate);
            s.sim.exchangeSidePlanner (side, copy);
        }
        play (1.0);

        // Fetched anew through the simulator, because the reference taken above may now name the
        // replaced planner.
        const auto& store = s.sim.getSidePlanner (-1)->getLevelStore();
        int first = -1, last = -1, missing = 0;
        for (int i = 0; i < store.getSlotCount(); ++i)
            if (store.isStored (i))
            {
                // Adds the hole between two neighbouring stored slots: after slot 11, finding slot
                // 14 adds 2. Slots before the first stored one are not counted, as settling and
                // warm-up leave them empty.
                missing += first < 0 ? 0 : i - last - 1;
                first = first < 0 ? i : first;
                last = i;
            }
        // Guards the gap check, which would pass trivially on a store with few slots.
        EXPECT_GT (last - first, 300);
        EXPECT_EQ (missing, 0);
    }
}

TEST (GrooveSimulatorTest, FixedPitchTakesTheMarkerPitchInMarkerSlotsAndReturns)
{
    constexpr double pitch = 2e-4;
    Simulator s (0, pitch);
    auto* planner = s.sim.getSidePlanner (-1);

    // Marks slots 100 to 109; the run below covers 120 slots and so ends after the marker.
    for (int slot = 100; slot < 110; ++slot)
        planner->setMarkerSlot (slot, true);

    const auto S = planner->getSamplesPerSlot();
    double largest = 0.0;
    // The maximum finds the marker pitch provided that it is wider than the fixed 2e-4.
    s.run ((std::int64_t) (120 * S), silence, true, [&] { largest = std::max (largest, s.sim.getPitch()); });

    EXPECT_NEAR (largest, planner->getSettings().markerPitch, 1e-9);
    // Ten slots after the marker the pitch must be back at the fixed value, not merely on its way
    // there.
    EXPECT_NEAR (s.sim.getPitch(), pitch, 1e-12);
}

TEST (GrooveSimulatorTest, ActingBreakerSilencesThePickupUntilReset)
{
    for (const auto action : { true, false })
    {
        Simulator s (1, 2e-4);
        s.sim.breakerIndication = true;
        // With action off the breaker still trips but leaves the sound alone, so the same run must
        // be silent in one case and audible in the other.
        s.sim.breakerAction = action;

        // a full-scale 10 kHz tone drives the cutter far above its continuous current for seconds
        s.run ((std::int64_t) (4.0 * rate), sine (10000.0, 1.0, 1.0));
        ASSERT_TRUE (s.sim.isBreakerTripped()) << action;

        const auto out = s.run (4096, sine (1000.0, 0.5, 0.5));
        const auto silent = std::all_of (out.begin(), out.end(), [] (StereoFrame f) { return f == StereoFrame {}; });
        // The test tone is moderate and starts after the trip. Silence here therefore comes from
        // the latched breaker, not from the input.
        EXPECT_EQ (silent, action);

        s.sim.resetBreaker();
        // The reset must both clear the trip and let the pickup sound again, with no new trip from
        // the moderate tone.
        const auto after = s.run (8192, sine (1000.0, 0.5, 0.5));
        EXPECT_FALSE (s.sim.isBreakerTripped());
        EXPECT_NE (after.back(), StereoFrame {});
    }
}

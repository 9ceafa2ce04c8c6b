/*
 * Checks the groove history ring, the snapshots copied from it, the statistics computed on such a
 * copy, and the lacquer offset curve. The ring tests share one path: set the sample rate, switch
 * recording on to create the ring, push points, then compare a snapshot with what was pushed. The
 * statistics tests bypass the ring and fill a Buffer by hand, which gives them exact control of
 * each record.
 */
#include "engine/groove/GrooveBuffer.h"
#include "engine/groove/LacquerUnevenness.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace
{
    // wallA carries the position so that tests can check order and continuity
    void pushRun (GrooveBuffer& buffer, std::int64_t first, std::int64_t count, bool followsHost = true, double centre = 0.1)
    {
        // Lateral 0.25 and vertical -0.5 are the same for each point, so a test can look for them
        // in any slot.
        for (std::int64_t p = first; p < first + count; ++p)
            buffer.push ((double) p, (double) p + 1e-4, centre, 0.25, -0.5, p, followsHost);
    }

    /** The memory of this process that is in RAM, bytes. */
    std::int64_t residentBytes()
    {
        // The first two fields of statm are the total and the resident size, both in pages. If the
        // file cannot be read, both stay 0 and so does the result.
        std::ifstream statm ("/proc/self/statm");
        std::int64_t pages = 0, resident = 0;
        statm >> pages >> resident;
        return resident * (std::int64_t) sysconf (_SC_PAGESIZE);
    }

    // The rate goes in before recording starts, so that the ring is created at the size for that
    // rate.
    GrooveBuffer& recordingBuffer (GrooveBuffer& buffer, double rate)
    {
        buffer.setSampleRate (rate);
        buffer.setRecording (true);
        return buffer;
    }
}

TEST (GrooveBufferTest, RingExistsOnlyWhileRecording)
{
    GrooveBuffer buffer;
    buffer.setSampleRate (4 * 44100.0);
    EXPECT_EQ (buffer.getCapacity(), 0u);

    pushRun (buffer, 0, 10); // ignored without a ring
    EXPECT_EQ (buffer.getSnapshot()->fill, 0u);

    buffer.setRecording (true);
    // 18 s at 176400 records a second.
    EXPECT_EQ (buffer.getCapacity(), 3175200u);

    buffer.setRecording (false);
    EXPECT_EQ (buffer.getCapacity(), 0u);
}

TEST (GrooveBufferTest, ANewRingIsInMemoryBeforeTheFirstPointAndHoldsOnlyWhatIsPushed)
{
    // 18 s at 384 kHz, about 280 MB, written by the audio thread's pushes: each page it wrote first would be a
    // page fault, which now and then sleeps.
    GrooveBuffer buffer;
    buffer.setSampleRate (8 * 48000.0);
    const auto before = residentBytes();
    buffer.setRecording (true);
    // A slot costs one GrooveRecord plus two floats, for lateral and vertical; 18 s at 384 kHz
    // makes 6912000 slots.
    const auto ringBytes = (std::int64_t) (buffer.getCapacity() * (sizeof (GrooveRecord) + 2 * sizeof (float)));
    ASSERT_GT (ringBytes, 200'000'000);
    // Asking for three quarters leaves room for other memory of the process to come and go between
    // the two readings.
    EXPECT_GT (residentBytes() - before, ringBytes / 4 * 3);

    // It holds what is pushed, and nothing before.
    pushRun (buffer, 0, 1000);
    const auto snapshot = buffer.getSnapshot();
    ASSERT_EQ (snapshot->fill, 1000u);
    EXPECT_EQ (snapshot->records[0].wallA, 0.0);
    EXPECT_EQ (snapshot->records[999].wallA, 999.0);
}

TEST (GrooveBufferTest, PositionJumpRestartsTheRing)
{
    GrooveBuffer buffer;
    recordingBuffer (buffer, 1000.0);

    for (auto p : { 0, 1, 2, 10 })
        buffer.push (p, p, 0.0, 0.0, 0.0, p, true);

    // 10 does not follow 2, so the three earlier records are dropped and the ring starts again
    // with the newest.
    auto snap = buffer.getSnapshot();
    ASSERT_EQ (snap->fill, 1u);
    EXPECT_EQ (snap->records[0].wallA, 10.0);
    EXPECT_EQ (snap->lastPosition, 10);
}

TEST (GrooveBufferTest, ModeChangeEmptiesEvenWhenConsecutive)
{
    GrooveBuffer buffer;
    recordingBuffer (buffer, 1000.0);
    pushRun (buffer, 0, 5, true);
    // Positions 5 to 7 continue 0 to 4 without a gap, so only the changed mode can account for a
    // fill of 3 instead of 8.
    pushRun (buffer, 5, 3, false);
    EXPECT_EQ (buffer.getSnapshot()->fill, 3u);
}

TEST (GrooveBufferTest, WrappedSnapshotRunsOldestToNewest)
{
    GrooveBuffer buffer;
    recordingBuffer (buffer, 10.0); // capacity 180
    ASSERT_EQ (buffer.getCapacity(), 180u);

    // Five full turns of the ring and 100 records more: positions 820 to 999 remain.
    pushRun (buffer, 0, 1000);
    auto snap = buffer.getSnapshot();

    ASSERT_EQ (snap->fill, 180u);
    EXPECT_EQ (snap->lastPosition, 999);

    for (size_t i = 0; i < 180; ++i)
        ASSERT_EQ (snap->records[i].wallA, 820.0 + (double) i);

    EXPECT_FLOAT_EQ (snap->lateral[0], 0.25f);
    EXPECT_FLOAT_EQ (snap->vertical[179], -0.5f);
    EXPECT_DOUBLE_EQ (snap->rate, 10.0);
}

TEST (GrooveBufferTest, FreeRunningSnapshotIsRebasedToTheRadiusOffset)
{
    GrooveBuffer buffer;
    recordingBuffer (buffer, 1000.0);
    buffer.setRadiusOffset (0.12);

    for (int p = 0; p < 50; ++p)
    {
        const auto centre = -1e-6 * p;
        buffer.push (centre - 3e-5, centre + 4e-5, centre, 0.0, 0.0, p, false);
    }

    auto snap = buffer.getSnapshot();
    ASSERT_EQ (snap->fill, 50u);
    // The first centre pushed was 0, so after the shift it reads exactly the offset.
    EXPECT_DOUBLE_EQ (snap->records[0].centre, 0.12);
    EXPECT_EQ (snap->lastPosition, 49); // an index when free-running

    for (size_t i = 0; i < 50; ++i)
    {
        // The walls must move with their centre, so their distances from it survive the shift,
        // apart from rounding.
        EXPECT_NEAR (snap->records[i].wallA - snap->records[i].centre, -3e-5, 1e-15);
        EXPECT_NEAR (snap->records[i].wallB - snap->records[i].centre, 4e-5, 1e-15);
    }
}

TEST (GrooveBufferTest, EmptyFreeRunningSnapshot)
{
    GrooveBuffer buffer;
    recordingBuffer (buffer, 1000.0);
    pushRun (buffer, 0, 10, false);
    buffer.clear();

    auto snap = buffer.getSnapshot();
    EXPECT_EQ (snap->fill, 0u);
    // The index of the last record is fill - 1, which is -1 for an empty copy.
    EXPECT_EQ (snap->lastPosition, -1);
}

TEST (GrooveBufferTest, PhaseFollowsTheRpmAfterAChange)
{
    GrooveBuffer buffer;
    recordingBuffer (buffer, 1000.0);
    pushRun (buffer, 0, 10);
    // Changing the speed empties the ring, so the record read below was pushed at 45 rpm.
    buffer.setRpm (45.0);
    EXPECT_EQ (buffer.getSnapshot()->fill, 0u);

    pushRun (buffer, 2000, 1);
    auto snap = buffer.getSnapshot();
    // One turn takes 1333.33 records, so position 2000 is 1.5 turns and its phase 0.5.
    const auto turns = 2000.0 / (60.0 / 45.0 * 1000.0);
    EXPECT_NEAR (snap->records[0].phase, turns - std::floor (turns), 1e-12);
    EXPECT_DOUBLE_EQ (snap->rpm, 45.0);
}

TEST (GrooveBufferTest, HeldSnapshotIsNeverOverwritten)
{
    GrooveBuffer buffer;
    recordingBuffer (buffer, 1000.0);
    pushRun (buffer, 0, 10);

    auto held = buffer.getSnapshot();
    // The test still holds the first copy, so the next snapshot has to be written somewhere else.
    pushRun (buffer, 10, 10);
    auto fresh = buffer.getSnapshot();

    EXPECT_NE (held.get(), fresh.get());
    EXPECT_EQ (held->fill, 10u);
    EXPECT_EQ (held->records[9].wallA, 9.0);
    EXPECT_EQ (fresh->fill, 20u);

    // once released, the cached copy is reused
    held = nullptr;
    // Only the address is kept, for comparison; a second owner would keep the copy in use and
    // prevent its reuse.
    auto* reused = fresh.get();
    fresh = nullptr;
    EXPECT_EQ (buffer.getSnapshot().get(), reused);
}

TEST (GrooveBufferStatisticsTest, TooShortACopyFindsNothing)
{
    GrooveBuffer::Buffer copy;
    copy.rate = 1000.0; // trim 10 at each end
    // Two trims of 10 need 20 records, so 19 leave nothing to search.
    copy.records.assign (19, { 0.0, 1e-4, 0.0, 5e-5 });
    copy.fill = 19;
    copy.computeStatistics();

    for (const auto& tracker : copy.trackers)
        EXPECT_FALSE (tracker.isValid (0));
}

TEST (GrooveBufferStatisticsTest, FindsWidthDeviationVelocityAndLand)
{
    GrooveBuffer::Buffer copy;
    copy.rate = 1000.0;
    copy.rpm = 60.0; // one revolution = 1000 records
    // Three revolutions, so that the record at 1500 has a neighbouring turn on both sides.
    const size_t n = 3000;
    copy.records.resize (n);
    copy.fill = n;

    for (size_t i = 0; i < n; ++i)
    {
        const auto centre = 0.1 - 1e-4 * (double) i / 1000.0; // 100 um pitch
        copy.records[i] = { centre - 3e-5, centre + 3e-5, 0.0, centre };
    }

    // Moving wallB alone by 20 um widens the groove from 60 to 80 um and shifts its midpoint by 10
    // um, while the stored centre stays put. That difference is the deviation expected below.
    copy.records[1500].wallB += 2e-5; // wider and off-centre at 1500

    copy.computeStatistics();
    using B = GrooveBuffer::Buffer;
    EXPECT_EQ (copy.trackers[B::widthLargest].getPosition (0), 1500);
    EXPECT_NEAR (copy.trackers[B::widthLargest].getValue (0), 8e-5, 1e-12);
    EXPECT_EQ (copy.trackers[B::centreDeviationLargest].getPosition (0), 1500);
    EXPECT_NEAR (copy.trackers[B::centreDeviationLargest].getValue (0), 1e-5, 1e-12);
    // The centre drifts inwards by 0.1 um a record, so the raw step of wallB after 1500 is 20.1
    // um. Getting exactly 20 requires the velocity to be taken relative to the centre.
    EXPECT_NEAR (copy.trackers[B::wallVelocityLargest].getValue (0), 20e-3, 1e-9); // 20 um in 1 ms
    // land = pitch - width = 40 um everywhere, 20 um at the wide spot
    EXPECT_EQ (copy.trackers[B::landSmallest].getPosition (0), 1500);
    // Measured from the centre at 1500, wallA of record 500, one turn earlier, lies at 70 um and
    // the widened wallB at 50 um, which leaves 20 um.
    EXPECT_NEAR (copy.trackers[B::landSmallest].getValue (0), 2e-5, 1e-12);
    EXPECT_NEAR (copy.trackers[B::widthSmallest].getValue (0), 6e-5, 1e-12);
}

TEST (GrooveBufferStatisticsTest, TaperNarrowsBothEndsToZero)
{
    GrooveBuffer::Buffer copy;
    copy.rate = 1000.0; // 10 records at each end
    copy.records.assign (100, { 1.0, 3.0, 0.0, 2.0 });
    copy.fill = 100;
    copy.taperEnds();

    EXPECT_DOUBLE_EQ (copy.records[0].wallA, 2.0);
    EXPECT_DOUBLE_EQ (copy.records[99].wallB, 2.0);
    EXPECT_LT (copy.records[5].wallB - copy.records[5].wallA, 2.0);
    // Record 50 lies outside both tapers and keeps its full width of 3 - 1 = 2.
    EXPECT_DOUBLE_EQ (copy.records[50].wallB - copy.records[50].wallA, 2.0);
    EXPECT_DOUBLE_EQ (copy.records[5].wallA + copy.records[5].wallB, 4.0); // midpoints kept
}

TEST (LacquerUnevennessTest, CurveHitsItsPointsWithContinuousSlope)
{
    LacquerUnevenness lacquer;
    // Before the first reseed the curve is flat at zero.
    EXPECT_EQ (lacquer.offsetAt (0.15, 0.3), 0.0);

    lacquer.reseed (-12345);
    EXPECT_NEAR (lacquer.offsetAt (0.15, 0.0), lacquer.getPoint (0), 1e-18);
    EXPECT_NEAR (lacquer.offsetAt (0.15, 0.25), lacquer.getPoint (1), 1e-18);
    // The curve is closed: just before a full turn it is back at point 0.
    EXPECT_NEAR (lacquer.offsetAt (0.15, 0.999999999), lacquer.getPoint (0), 1e-13);

    for (int k = 0; k < 4; ++k)
    {
        EXPECT_LE (std::abs (lacquer.getPoint (k)), LacquerUnevenness::amplitude);

        // Point 0 is tested at phase 1, so the two differences straddle the seam between turns; p
        // + e then exceeds 1 and has to wrap.
        const auto p = 0.25 * k + (k == 0 ? 1.0 : 0.0);
        const double e = 1e-7;
        const auto before = (lacquer.offsetAt (0.15, p) - lacquer.offsetAt (0.15, p - e)) / e;
        const auto after = (lacquer.offsetAt (0.15, p + e) - lacquer.offsetAt (0.15, p)) / e;
        EXPECT_NEAR (before, after, 1e-9) << "slope at quarter " << k;
    }

    // the deviation from the mean scales with the radius
    const auto mean = lacquer.getMean();
    // Half the radius halves the deviation but not the mean, so the mean is subtracted on both
    // sides first.
    EXPECT_NEAR (lacquer.offsetAt (0.075, 0.1) - mean, (lacquer.offsetAt (0.15, 0.1) - mean) * 0.5, 1e-18);

    double a = 0.1, b = 0.1001;
    lacquer.applyToWalls (0.1, a, b, 1.0);
    // The offset is subtracted, so a positive one moves wallA to a smaller radius.
    EXPECT_NEAR (a, 0.1 - lacquer.offsetAt (0.1, 0.1), 1e-18);
}

TEST (LacquerUnevennessTest, SameSeedSameCurve)
{
    LacquerUnevenness one, two;
    one.reseed (7);
    two.reseed (7);

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (one.getPoint (k), two.getPoint (k));

    // Reseeding must replace the points already drawn, not keep them.
    two.reseed (8);
    EXPECT_NE (one.getPoint (0), two.getPoint (0));
}

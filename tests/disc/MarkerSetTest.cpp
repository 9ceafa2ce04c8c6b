#include "disc/MarkerSet.h"

#include "disc/TimeText.h"
#include "framework/ParamStateManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ThreadSleepMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>

TEST (MarkerSetTest, KeepsTimesOrderedAndUnique)
{
    MarkerSet markers { 10.0, 2.5, 10.0 };
    markers.insert (std::numeric_limits<double>::infinity());
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_EQ (markers[0], 2.5);
    EXPECT_EQ (markersText (markers), "0:00:02.500 0:00:10.000");
    EXPECT_EQ (markersText ({}), "");

    EXPECT_FALSE (markerSetsDiffer (markers, MarkerSet { 2.5, 10.0 }));
    EXPECT_TRUE (markerSetsDiffer (markers, MarkerSet { 2.5 }));
    EXPECT_TRUE (markerSetsDiffer (markers, MarkerSet { 2.5, 10.001 }));
}

TEST (MarkerSetTest, TextRoundTrips)
{
    const MarkerSet markers { 0.0, 61.25, 3723.046 };
    EXPECT_EQ (parseMarkersText (markersText (markers)), markers);
    EXPECT_EQ (parseMarkersText ("  0:00:05.000   0:00:01.000 "), (MarkerSet { 1.0, 5.0 }));
    EXPECT_TRUE (parseMarkersText ("").isEmpty());
}

TEST (MarkerSetTest, EveryTokenReadsAsItsTimeTextAndTheTextIsWrittenInPiecesOfItsMeasuredSize)
{
    // Tokens of digits, ':', '.' and signs are read straight from their bytes: as parseTimeText reads them.
    for (const char* token : { "1:02:03.046", "-0:00:01.500", "0:00:10", "2:30", "7", "1:-2:3.4", "+1:+2:-3.-4", "-", "1::2",
                               ":1", "1.2.3", "1:2:3.4.5", "99999999999999999:59:59.999", "--1", "1:2:3:4", "0:00:0x.5", "12a" })
    {
        const auto expected = parseTimeText (juce::String (token));
        const auto read = parseMarkersText (token);
        ASSERT_EQ (read.size(), std::isfinite (expected) ? 1u : 0u) << token;
        if (read.size() == 1)
        {
            EXPECT_EQ (read[0], expected) << token;
        }
    }

    // Pieces of many markers, of hours of several digits and negative times, of none and of one.
    MarkerSet many;
    for (int i = 0; i < 20000; ++i)
        many.insert (-5000.0 + 1.7321 * i);
    many.insert (360000.0);
    for (const auto& markers : { many, MarkerSet(), MarkerSet { 1.5 } })
    {
        std::string written;
        writeMarkersText (markers, [&written] (const char* text, size_t bytes) { written.append (text, bytes); });
        EXPECT_EQ (written, markersText (markers).toStdString());
        EXPECT_EQ (markersTextBytes (markers), written.size());
    }
}

TEST (MarkerSetTest, ManyMarkersAreReadAndWrittenInWorkThatGrowsWithTheirNumber)
{
    // A state may carry millions of markers in any order. Read one by one into the ordered list, those of a
    // descending text took time growing with the square of their number (4 MB of them, seven seconds of a
    // host's restore), and a text of its own for each marker, read or written, took 20 times their bytes.
    const auto descending = [] (int count) {
        juce::MemoryOutputStream text;
        for (int i = count - 1; i >= 0; --i)
            text << formatTimeText (0.001 * i) << (i > 0 ? " " : "");
        return text.toString();
    };
    const int few = 10000, many = 8 * few;
    const auto fewText = descending (few), manyText = descending (many);

    MarkerSet markers;
    std::string written;
    {
        const ScopedAllocationCount allocations;
        markers = parseMarkersText (manyText);
        written = markersText (markers).toStdString();
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_LT (allocations.getAllocations(), 200u);
        }
    }
    ASSERT_EQ (markers.size(), (size_t) many);
    EXPECT_TRUE (std::is_sorted (markers.begin(), markers.end()));
    EXPECT_EQ (markers[1], 0.001);
    EXPECT_EQ (parseMarkersText (juce::String (written)), markers);

    // Eight times the markers take about eight times the work (the least of a few tries of each, in thread
    // time, which another thread's load does not lengthen).
    double fewMs = 1e9, manyMs = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        for (const auto& [text, ms] : { std::pair<const juce::String*, double*> { &fewText, &fewMs }, { &manyText, &manyMs } })
        {
            const ScopedThreadSleep thread;
            parseMarkersText (*text);
            *ms = std::min (*ms, thread.cpuMs());
        }
    }
    EXPECT_LT (manyMs, 24.0 * fewMs) << fewMs << " ms for " << few << " markers, " << manyMs << " ms for " << many;
}

TEST (MarkerSetTest, TimesInRunsOfEitherOrderAreMergedAndCopiesShareThemUntilOneChanges)
{
    // A text may hold the same markers several times over, each pass descending (a side of two hours, a
    // marker every millisecond, the last first): those runs are merged, not sorted anew, and every order
    // still reads as the set of its times.
    const auto run = [] (std::vector<int>& ms, int from, int to, int step) {
        for (int i = from; step > 0 ? i <= to : i >= to; i += step)
            ms.push_back (i);
    };
    std::vector<std::vector<int>> orders (7);
    run (orders[0], 0, 5000, 1);
    run (orders[1], 5000, 0, -1);
    for (int pass = 0; pass < 3; ++pass)
        run (orders[2], 9000 - pass, pass * 7, -1); // runs descending over one another, with repeats
    for (int pass = 0; pass < 40; ++pass)
        run (orders[3], pass, 2000 + pass, 3); // more runs than are merged: sorted whole
    for (int i = 0; i < 30000; ++i)
        orders[4].push_back ((i * 7919) % 61); // short tokens (hours), more than the room of their text's bytes
    run (orders[5], 100, 4000, 5);
    run (orders[5], 20000, 0, -3);
    run (orders[5], 7, 30000, 2);
    run (orders[5], 2000, 1000, -1);
    for (int i = 0; i < 30000; ++i)
        orders[6].push_back ((i * 7919) % 20011); // no order

    for (size_t k = 0; k < orders.size(); ++k)
    {
        juce::MemoryOutputStream text;
        std::vector<double> expected;
        for (auto ms : orders[k])
        {
            const auto token = k == 4 ? juce::String (ms) : formatTimeText (0.001 * ms);
            text << token << " ";
            expected.push_back (parseTimeText (token));
        }
        std::sort (expected.begin(), expected.end());
        expected.erase (std::unique (expected.begin(), expected.end()), expected.end());

        // Repeats are dropped as they come: no block of the text's times is made and let go on the way.
        const auto whole = text.toString();
        std::atomic<int> largeFreed { 0 };
        MarkerSet markers;
        {
            const ScopedLargeAllocationHook freed (64 * 1024, [&largeFreed] (std::size_t, bool isFree) { largeFreed += isFree ? 1 : 0; });
            markers = parseMarkersText (whole);
        }
        if (k == 2)
        {
            EXPECT_EQ (largeFreed.load(), 0);
        }
        EXPECT_TRUE (std::equal (markers.begin(), markers.end(), expected.begin(), expected.end())) << "order " << k;
    }

    // A side's record and its planner hold the same markers: a copy is no second block of millions of times,
    // and a change to one leaves the other as it was.
    const auto markers = parseMarkersText (markersText (MarkerSet { 1.0, 2.0, 3.0 }));
    MarkerSet copy;
    {
        const ScopedAllocationCount allocations;
        copy = markers;
        EXPECT_EQ (allocations.get(), 0u);
    }
    EXPECT_EQ (&*copy.begin(), &*markers.begin());
    copy.insert (1.5);
    copy.remove (3.0);
    EXPECT_EQ (markers, (MarkerSet { 1.0, 2.0, 3.0 }));
    EXPECT_EQ (copy, (MarkerSet { 1.0, 1.5, 2.0 }));

    // The text is made once, in the string that holds it: no large block is made and let go on the way.
    MarkerSet many;
    for (int i = 0; i < 20000; ++i)
        many.insert (parseTimeText (formatTimeText (0.001 * i)));
    std::atomic<int> largeFreed { 0 };
    juce::String text;
    {
        const ScopedLargeAllocationHook freed (64 * 1024, [&largeFreed] (std::size_t, bool isFree) { largeFreed += isFree ? 1 : 0; });
        text = markersText (many);
    }
    EXPECT_EQ (parseMarkersText (text), many);
    EXPECT_EQ (largeFreed.load(), 0);
}

TEST (MarkerSetTest, TheMarkersPropertyIsStoredWithUndo)
{
    auto manager = std::make_unique<ParamManager> (1, 8, 20);
    manager->setParameter (0, std::make_unique<Parameter> ("Gain", "Gain", "dB", -10.0, 10.0, 0.0, 1));
    manager->setProperty ("markers", "");
    manager->initialisePresetSlots();
    ParamStateManager state (std::move (manager), "VEK Sulcato ZAN.conf");

    storeMarkersProperty ({ 10.0, 2.5 }, state);
    EXPECT_EQ (state.getProperty ("markers"), "0:00:02.500 0:00:10.000");
    EXPECT_EQ (parseMarkersProperty (state), (MarkerSet { 2.5, 10.0 }));

    ASSERT_TRUE (state.undo());
    EXPECT_TRUE (parseMarkersProperty (state).isEmpty());
    ParamStateManager::releaseSharedConfiguration();
}

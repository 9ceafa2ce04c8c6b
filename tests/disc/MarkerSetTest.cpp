#include "disc/MarkerSet.h"

#include "disc/TimeText.h"
#include "framework/ParamStateManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ThreadSleepMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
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

#include "disc/MarkerSet.h"

#include "framework/ParamStateManager.h"

#include <gtest/gtest.h>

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

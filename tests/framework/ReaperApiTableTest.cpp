/*
 * Checks how ReaperApiTable takes host functions from a provider: fill looks each slot up once,
 * and its return value tells the call that did the work from one that came too late. What the
 * first fill found or missed stays, so a slot left null remains null. The fake provider counts its
 * lookups, which is how a test sees that a second fill asked for nothing.
 */
#include "framework/ReaperApiTable.h"
#include "tests/support/ReaperFakes.h"

#include <gtest/gtest.h>

TEST (ReaperApiTable, FillLooksUpEverySlotOnceAndCountsTheMissingNames)
{
    ReaperApiTable table;
    EXPECT_FALSE (table.isFilled());

    fakereaper::Provider provider (fakereaper::allFunctionsExcept ({ "GetTakeName", "Audio_IsRunning" }));
    EXPECT_TRUE (table.fill (provider));

    EXPECT_TRUE (table.isFilled());
    EXPECT_EQ (provider.lookups.load(), ReaperApiTable::getNumSlots());
    // The fake list and the table must grow together: a slot added without its fake function makes
    // these counts differ.
    EXPECT_EQ (ReaperApiTable::getNumSlots(), (int) fakereaper::allFunctions().size());
    EXPECT_EQ (table.getNumMissing(), 2);
    EXPECT_EQ (table.GetTakeName, nullptr);
    EXPECT_EQ (table.Audio_IsRunning, nullptr);
    EXPECT_EQ (table.OnPlayButton, &fakereaper::OnPlayButton);
    EXPECT_EQ (table.GetSetMediaTrackInfo_String, &fakereaper::GetSetMediaTrackInfo_String);
}

TEST (ReaperApiTable, ALaterFillKeepsWhatTheFirstFound)
{
    ReaperApiTable table;
    fakereaper::Provider first (fakereaper::allFunctionsExcept ({ "GetCursorPosition" }));
    fakereaper::Provider second (fakereaper::allFunctions());

    EXPECT_TRUE (table.fill (first));
    EXPECT_FALSE (table.fill (second));

    EXPECT_EQ (second.lookups.load(), 0);
    EXPECT_EQ (table.GetCursorPosition, nullptr);
    EXPECT_EQ (table.getNumMissing(), 1);
}

TEST (ReaperApiTable, ANothingFoundFillStillCountsAsFilled)
{
    ReaperApiTable table;
    fakereaper::Provider empty ({});
    fakereaper::Provider full (fakereaper::allFunctions());

    // Even a provider with nothing to offer uses up the one fill, so the full one after it is
    // ignored.
    table.fill (empty);
    table.fill (full);

    EXPECT_TRUE (table.isFilled());
    EXPECT_EQ (table.getNumMissing(), ReaperApiTable::getNumSlots());
    EXPECT_FALSE (table.hasMarkerAndRegionApi());
}

TEST (ReaperApiTable, MarkerAndRegionApiNeedsAllSevenFunctions)
{
    for (const char* missing : { "EnumProjects", "ColorToNative", "AddProjectMarker2", "DeleteProjectMarker",
                                 "SetProjectMarker3", "CountProjectMarkers", "EnumProjectMarkers2" })
    {
        // A fresh table each round, since a filled one would keep the gap of the round before.
        ReaperApiTable table;
        fakereaper::Provider provider (fakereaper::allFunctionsExcept ({ missing }));
        table.fill (provider);
        EXPECT_FALSE (table.hasMarkerAndRegionApi()) << missing;
    }

    ReaperApiTable complete;
    fakereaper::Provider provider (fakereaper::allFunctionsExcept ({ "Audio_IsRunning", "GetTakeName" }));
    complete.fill (provider);
    EXPECT_TRUE (complete.hasMarkerAndRegionApi());
}

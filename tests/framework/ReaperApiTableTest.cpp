#include "framework/ReaperApiTable.h"
#include "tests/framework/ReaperFakes.h"

#include <gtest/gtest.h>

#include <thread>

TEST (ReaperApiTable, FillLooksUpEverySlotOnceAndCountsTheMissingNames)
{
    ReaperApiTable table;
    EXPECT_FALSE (table.isFilled());

    fakereaper::Provider provider (fakereaper::allFunctionsExcept ({ "GetTakeName", "Audio_IsRunning" }));
    EXPECT_TRUE (table.fill (provider));

    EXPECT_TRUE (table.isFilled());
    EXPECT_EQ (provider.lookups.load(), ReaperApiTable::getNumSlots());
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

    table.fill (empty);
    table.fill (full);

    EXPECT_TRUE (table.isFilled());
    EXPECT_EQ (table.getNumMissing(), ReaperApiTable::getNumSlots());
    EXPECT_FALSE (table.hasMarkerAndRegionApi());
}

TEST (ReaperApiTable, InstancesBindingAtTheSameTimeFillItExactlyOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        ReaperApiTable table;
        fakereaper::Provider a (fakereaper::allFunctions());
        fakereaper::Provider b (fakereaper::allFunctions());
        std::atomic<bool> go { false };
        std::atomic<int> fills { 0 };

        auto bindWith = [&] (fakereaper::Provider& provider)
        {
            while (! go.load())
                std::this_thread::yield();
            if (table.fill (provider))
                ++fills;
            // Whoever returns, returns with a complete table.
            EXPECT_TRUE (table.isFilled());
            EXPECT_NE (table.SetProjectMarker3, nullptr);
        };

        std::thread ta (bindWith, std::ref (a));
        std::thread tb (bindWith, std::ref (b));
        go = true;
        ta.join();
        tb.join();

        EXPECT_EQ (fills.load(), 1);
        EXPECT_EQ (a.lookups.load() + b.lookups.load(), ReaperApiTable::getNumSlots());
    }
}

TEST (ReaperApiTable, MarkerAndRegionApiNeedsAllSevenFunctions)
{
    for (const char* missing : { "EnumProjects", "ColorToNative", "AddProjectMarker2", "DeleteProjectMarker",
                                 "SetProjectMarker3", "CountProjectMarkers", "EnumProjectMarkers2" })
    {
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

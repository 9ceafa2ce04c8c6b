/*
 * Checks that the diameters of three disc formats grow in order from the final groove to the
 * disc's edge.
 */
#include "disc/DiscFormat.h"

#include <gtest/gtest.h>

TEST (DiscFormat, EachFormatNestsItsRecordedAreaInsideTheLeadsAndTheNominalDiameter)
{
    for (int format = 0; format < 3; ++format)
    {
        SCOPED_TRACE (format);
        const auto recorded = discFormatDiameters[(size_t) format];
        // The lead diameters follow the three recorded ones: format 1 uses entries 1 and 4.
        const auto leads = discFormatDiameters[(size_t) format + 3];
        EXPECT_LE (leads.inner, recorded.inner) << "the final groove lies inside the recorded area";
        EXPECT_LT (recorded.inner, recorded.outer);
        EXPECT_LT (recorded.outer, leads.outer) << "the lead-in starts outside it";
        EXPECT_LT (leads.outer, discNominalDiameters[(size_t) format]) << "and still on the disc";
    }
}

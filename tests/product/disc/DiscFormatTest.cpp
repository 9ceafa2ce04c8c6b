/*
 * Checks that the diameter tables of the three disc formats nest inside each other, and that each
 * factory preset carries exactly the recorded diameters of the disc type it selects.
 */
#include "product/disc/DiscFormat.h"
#include "product/ProductParameters.h"

#include <gtest/gtest.h>

using P = ProductParameters;

TEST (DiscFormat, EachFormatNestsItsRecordedAreaInsideTheLeadsAndTheNominalDiameter)
{
    for (int format = 0; format < 3; ++format)
    {
        SCOPED_TRACE (format);
        const auto recorded = discFormatDiameters[(size_t) format];
        // Recorded areas sit at entries 0 to 2 and the lead diameters of the same formats three
        // entries later, so format 1 pairs entry 1 with entry 4.
        const auto leads = discFormatDiameters[(size_t) format + 3];
        EXPECT_LE (leads.inner, recorded.inner) << "the final groove lies inside the recorded area";
        EXPECT_LT (recorded.inner, recorded.outer);
        EXPECT_LT (recorded.outer, leads.outer) << "the lead-in starts outside it";
        EXPECT_LT (leads.outer, discNominalDiameters[(size_t) format]) << "and still on the disc";
    }
}

TEST (DiscFormat, FactoryPresetsCutTheRecordedAreaOfTheirDiscType)
{
    const auto manager = P::createParameters();
    for (int slot = 0; slot < manager->getFactoryCount(); ++slot)
    {
        manager->selectPreset (slot, true);
        const int type = manager->getParameter (P::DiscDiameterType).getValueAsInt();
        SCOPED_TRACE (manager->getPresetName (slot));
        // The type indexes the table below; 3 or more would pick a lead entry or run past it.
        ASSERT_TRUE (type >= 0 && type < 3);
        EXPECT_DOUBLE_EQ (manager->getParameter (P::DiscDiameterMinMM).getValue(), discFormatDiameters[(size_t) type].inner);
        EXPECT_DOUBLE_EQ (manager->getParameter (P::DiscDiameterMaxMM).getValue(), discFormatDiameters[(size_t) type].outer);
    }
}

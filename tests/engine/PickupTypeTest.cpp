/*
 * Pins the exact display names of three pickup types, and checks that lathe feedback does not
 * count as playback while the hi-fi pickup does.
 */
#include "engine/PickupType.h"
#include "tests/support/TestSupport.h"

TEST (PickupType, NamesAndPlaybackSplit)
{
    EXPECT_STREQ (getPickupTypeName (PickupType::latheInput), "Lathe: Input");
    EXPECT_STREQ (getPickupTypeName (PickupType::latheFeedback), "Lathe: Feedbk");
    EXPECT_STREQ (getPickupTypeName (PickupType::pickupMidfi), "Pickup: Midfi");
    EXPECT_FALSE (isPlaybackPickup (PickupType::latheFeedback));
    EXPECT_TRUE (isPlaybackPickup (PickupType::pickupHifi));
}

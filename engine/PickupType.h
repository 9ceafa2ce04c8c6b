#pragma once

/** What the engine's output monitors: the input, the cutter feedback, or the groove played back by one
    of the three pickups. */
enum class PickupType
{
    latheInput = 0,
    latheFeedback = 1,
    pickupHifi = 2,
    pickupClub = 3,
    pickupMidfi = 4
};

constexpr int numPickupTypes = 5;

/** The choice text shown for a pickup type ("Lathe: Input" ... "Pickup: Midfi"). */
const char* getPickupTypeName (PickupType type) noexcept;

/** Types 2 to 4 play the groove back through the pickup model. */
constexpr bool isPlaybackPickup (PickupType type) noexcept { return static_cast<int> (type) >= 2; }

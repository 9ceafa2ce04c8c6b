/*
 * Maps a pickup type to a string literal that callers need not free; a value matching no case
 * reaches the final return.
 */
#include "engine/PickupType.h"

const char* getPickupTypeName (PickupType type) noexcept
{
    switch (type)
    {
        case PickupType::latheInput:    return "Lathe: Input";
        case PickupType::latheFeedback: return "Lathe: Feedbk";
        case PickupType::pickupHifi:    return "Pickup: Hifi";
        case PickupType::pickupClub:    return "Pickup: Club";
        case PickupType::pickupMidfi:   return "Pickup: Midfi";
    }
    return "";
}

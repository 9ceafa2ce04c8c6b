#pragma once

#include "engine/PickupType.h"

#include <cstddef>
#include <vector>

/** The looped surface-noise material of the three playback pickups: two tables per pickup (channel A goes
    to mid, channel B to side), in 16-bit sample units, played at 2000 entries per second at 33 1/3 rpm.

    The tables are seeded, band-limited noise made once per process on first use (thread-safe); call
    `warmUp` at prepare time so the audio thread never builds them. Any thread.
*/
class SurfaceNoiseTables
{
public:
    /** Table of a playback pickup (types 2 to 4; other types give the Club tables) and channel (0 = A, 1 = B). */
    static const std::vector<double>& get (PickupType type, int channel);

    /** The linear level with which a pickup's tables are played (before the common scaling). */
    static double levelFor (PickupType type) noexcept;

    /** The longest table, for sizing buffers that receive a copy. */
    static size_t maxLength() noexcept;

    /** Builds every table now. */
    static void warmUp();
};

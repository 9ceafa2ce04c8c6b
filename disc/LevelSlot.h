#pragma once

/** The level summary of one slot (1/195 s) of side time, from the planner's filtered signal:
    lateral = (L + R) / 2 and vertical = (L - R) / 2, in signal units. Six floats in this order, which is
    also the order of the saved level blob. */
struct LevelSlot
{
    static constexpr int numValues = 6;

    float lateralMin = 0.0f;
    float lateralMax = 0.0f;
    float verticalMax = 0.0f;
    float verticalMin = 0.0f;
    float lateralVelocity = 0.0f;  ///< largest rise between consecutive lateral samples x rate, never below 0
    float verticalVelocity = 0.0f; ///< the same for the vertical values

    float get (int i) const noexcept
    {
        switch (i)
        {
            case 0: return lateralMin;
            case 1: return lateralMax;
            case 2: return verticalMax;
            case 3: return verticalMin;
            case 4: return lateralVelocity;
            default: return verticalVelocity;
        }
    }

    void set (int i, float v) noexcept
    {
        switch (i)
        {
            case 0: lateralMin = v; break;
            case 1: lateralMax = v; break;
            case 2: verticalMax = v; break;
            case 3: verticalMin = v; break;
            case 4: lateralVelocity = v; break;
            default: verticalVelocity = v; break;
        }
    }
};

#pragma once

#include <array>

/** A pair of disc diameters in millimetres. */
struct DiscDiameterPair
{
    double inner;
    double outer;
};

/** The disc formats' diameters, indexed by row. Rows 0 to 2 are the recorded area of the three
    "DiscDiameterType" choices (0 = 7 inch, 1 = 10 inch, 2 = 12 inch); rows 3 to 5 the final-groove and
    lead-in diameters of the same three formats. Millimetres. */
inline constexpr std::array<DiscDiameterPair, 6> discFormatDiameters { {
    { 97.4, 168.3 },
    { 106.4, 241.8 },
    { 106.4, 292.6 },
    { 91.0, 172.8 },
    { 100.0, 249.9 },
    { 100.0, 297.7 },
} };

/** The nominal diameter of each "DiscDiameterType" choice (7, 10 and 12 inch), millimetres. */
inline constexpr std::array<double, 3> discNominalDiameters { 175.0, 250.0, 300.0 };

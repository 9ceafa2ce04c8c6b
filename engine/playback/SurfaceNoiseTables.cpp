#include "engine/playback/SurfaceNoiseTables.h"

#include "dsp/LevelConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>

namespace
{
    struct TableSpec
    {
        int length;
        double rms;
        uint32_t seed;
    };

    // Lengths and loudness of the surface noise of each pickup, channel A then B (Hifi, Club, Midfi).
    constexpr std::array<TableSpec, 6> specs { {
        { 7195, 433.0, 0x2a1f03u }, { 7199, 532.0, 0x51c7e9u },
        { 7613, 354.0, 0x13b46du }, { 7751, 708.0, 0x7e0251u },
        { 7191, 685.0, 0x3c88a1u }, { 7117, 1036.0, 0x6d5a17u },
    } };

    /** Gaussian-like noise (sum of four uniform draws), low-passed around the loop so the wrap is seamless,
        without DC, scaled to the target RMS and rounded to whole 16-bit sample units. */
    std::vector<double> makeTable (const TableSpec& spec)
    {
        const auto n = static_cast<size_t> (spec.length);
        std::vector<double> white (n);
        std::mt19937 generator (spec.seed); // its sequence is fixed by the standard, so every build gets the same tables

        for (auto& w : white)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double> (generator()) / 2147483647.5 - 1.0;
            w = sum;
        }

        // Two-pole smoothing at about a fifth of the table rate; the first lap only settles the state so that
        // the second lap, which is kept, joins its own end without a step.
        constexpr double coefficient = 0.45;
        double s1 = 0.0, s2 = 0.0;
        std::vector<double> table (n);

        for (int lap = 0; lap < 2; ++lap)
        {
            for (size_t i = 0; i < n; ++i)
            {
                s1 += coefficient * (white[i] - s1);
                s2 += coefficient * (s1 - s2);
                table[i] = s2;
            }
        }

        double mean = 0.0;
        for (auto v : table)
            mean += v;
        mean /= static_cast<double> (n);

        double power = 0.0;
        for (auto& v : table)
        {
            v -= mean;
            power += v * v;
        }

        const double scale = power > 0.0 ? spec.rms / std::sqrt (power / static_cast<double> (n)) : 0.0;

        for (auto& v : table)
            v = std::clamp (std::round (v * scale), -32768.0, 32767.0);

        return table;
    }

    const std::array<std::vector<double>, 6>& allTables()
    {
        static const std::array<std::vector<double>, 6> tables = []
        {
            std::array<std::vector<double>, 6> t;
            for (size_t i = 0; i < specs.size(); ++i)
                t[i] = makeTable (specs[i]);
            return t;
        }();
        return tables;
    }

    size_t pickupIndex (PickupType type) noexcept
    {
        switch (type)
        {
            case PickupType::pickupHifi:  return 0;
            case PickupType::pickupMidfi: return 2;
            case PickupType::pickupClub:
            case PickupType::latheInput:
            case PickupType::latheFeedback:
                break;
        }
        return 1;
    }
}

const std::vector<double>& SurfaceNoiseTables::get (PickupType type, int channel)
{
    return allTables()[pickupIndex (type) * 2 + (channel == 0 ? 0u : 1u)];
}

double SurfaceNoiseTables::levelFor (PickupType type) noexcept
{
    return decibelsToGain (pickupIndex (type) == 0 ? -25.0 : -30.0);
}

size_t SurfaceNoiseTables::maxLength() noexcept
{
    size_t longest = 0;
    for (const auto& s : specs)
        longest = std::max (longest, static_cast<size_t> (s.length));
    return longest;
}

void SurfaceNoiseTables::warmUp()
{
    allTables();
}

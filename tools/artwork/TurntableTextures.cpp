#include "tools/artwork/TurntableTextures.h"

#include <cmath>
#include <vector>

namespace turntabletextures
{
namespace
{
    constexpr int smallWidth = 255, smallHeight = 118;
    constexpr int largeWidth = 510, largeHeight = 236;
    constexpr int samplesPerAxis = 4;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** Smooth one-dimensional value noise in -1..1: seeded values on a lattice, eased in between. */
    class ValueNoise
    {
    public:
        ValueNoise (juce::Random& random, int latticePoints)
        {
            values.resize ((size_t) latticePoints + 2);
            for (auto& v : values)
                v = random.nextDouble() * 2.0 - 1.0;
        }

        /** x from 0 to the lattice size. */
        double at (double x) const
        {
            x = juce::jlimit (0.0, (double) values.size() - 2.0001, x);
            const auto i = (size_t) x;
            const double f = x - (double) i;
            const double eased = f * f * (3.0 - 2.0 * f);
            return values[i] + (values[i + 1] - values[i]) * eased;
        }

    private:
        std::vector<double> values;
    };

    /** Where a sample lies on the disc the image stretches over, with cos 2 theta of its angle. */
    struct DiscPoint
    {
        double u, v, radius, cosTwoTheta;
    };

    /** An opaque grey image whose every pixel averages level (point) over its samples, plus a seeded
        dither of +-0.5 so the smooth sheens do not band. tint multiplies red, green and blue. */
    template <typename Level>
    juce::Image shade (int width, int height, juce::Random& dither, Level&& level, const double (&tint)[3] = { 1.0, 1.0, 1.0 })
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const double n = samplesPerAxis;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                double sum = 0.0;
                for (int sy = 0; sy < samplesPerAxis; ++sy)
                    for (int sx = 0; sx < samplesPerAxis; ++sx)
                    {
                        const double u = ((x + (sx + 0.5) / n) / width) * 2.0 - 1.0;
                        const double v = ((y + (sy + 0.5) / n) / height) * 2.0 - 1.0;
                        const double rr = u * u + v * v;
                        // cos 2 theta = cos^2 - sin^2 of the angle, without the angle itself.
                        sum += level (DiscPoint { u, v, std::sqrt (rr), rr > 0.0 ? (u * u - v * v) / rr : 1.0 });
                    }
                const double grey = sum / (n * n) + dither.nextDouble() - 0.5;
                const auto channel = [grey] (double factor) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (grey * factor)); };
                pixels.setPixelColour (x, y, juce::Colour (channel (tint[0]), channel (tint[1]), channel (tint[2])));
            }
        return image;
    }

    /** The conical sheen of a disc lit from the side: 1 where cos 2 theta peaks, 0 where it dips. */
    double sheen (const DiscPoint& p)
    {
        return 0.5 + 0.5 * p.cosTwoTheta;
    }
}

juce::Image drawDiscFace (juce::int64 seed)
{
    juce::Random random (seed);
    return shade (smallWidth, smallHeight, random, [] (const DiscPoint& p)
    {
        // Dark greys; a little darker towards the rim, where the face curves away from the light.
        const double s = sheen (p);
        return 22.0 + 20.0 * s * std::sqrt (s) - 4.0 * juce::jlimit (0.0, 1.0, p.radius);
    });
}

juce::Image drawWrittenDisc (juce::int64 seed)
{
    juce::Random random (seed);
    // The groove pitch wanders with the programme: the phase drifts slowly and the depth of the rings
    // changes from band to band, as louder and quieter passages reflect differently.
    const ValueNoise phaseDrift (random, 24), depth (random, 60);
    constexpr double ringsPerRadius = 85.0;
    return shade (largeWidth, largeHeight, random, [&] (const DiscPoint& p)
    {
        const double r = juce::jmin (p.radius, 1.45);
        const double rings = std::sin (twoPi * (ringsPerRadius * r + 1.5 * phaseDrift.at (r * 16.0)));
        const double ringDepth = 0.65 + 0.35 * depth.at (r * 40.0);
        const double s = sheen (p);
        return 30.0 + 34.0 * s * s + 9.0 * ringDepth * rings;
    });
}

juce::Image drawLacquer (juce::int64 seed)
{
    juce::Random random (seed);
    return shade (largeWidth, largeHeight, random, [] (const DiscPoint& p)
    {
        // Glossy and unmarked: a wide soft sheen with a brighter core along the lit axis.
        const double s = sheen (p);
        const double s2 = s * s, s4 = s2 * s2;
        return 48.0 + 62.0 * s2 + 30.0 * s4 * s4;
    }, { 0.98, 0.99, 1.03 });
}

juce::Image drawPlatterMetal (juce::int64 seed)
{
    juce::Random random (seed);
    // Brushing leaves streaks along circles: the brightness is noise of the radius alone, fine over coarse.
    const ValueNoise coarse (random, 40), fine (random, 400), finest (random, 1200);
    return shade (largeWidth, largeHeight, random, [&] (const DiscPoint& p)
    {
        const double r = juce::jmin (p.radius, 1.45) / 1.45;
        const double streaks = 0.3 * coarse.at (r * 39.0) + 0.4 * fine.at (r * 399.0) + 0.3 * finest.at (r * 1199.0);
        return 132.0 + 26.0 * streaks + 22.0 * (sheen (p) - 0.5);
    }, { 0.99, 1.0, 1.03 });
}
}

/*
 * Builds a randomly toleranced pair of filter cascades plus a coil matrix from a pickup type and
 * seed, and runs mid/side audio through them. design draws the section parameters and then the
 * coil angles from one generator, so the same seed and settings reproduce the same cartridge. It
 * then measures the lateral cascade on a frequency grid against a fixed loudness weighting and
 * scales both cascades by the result. prepare should build that grid at the model rate beforehand,
 * so that design finds it ready. process and processBlock apply the cascades first and the matrix
 * second.
 */
#include "engine/playback/CartridgeResponse.h"

#include "dsp/BiquadDesign.h"
#include "dsp/LevelConversion.h"
#include "dsp/ToleranceRandom.h"
#include "engine/playback/TwoLaneSections.h"

#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr int gridSize = 31;

    // Multiplies the complex responses of the sections at one point of the unit circle; std::norm
    // returns the squared magnitude, which is what the loudness integral needs.
    double cascadeMagnitudeSquared (const BiquadCascade& cascade, std::complex<double> zInverse) noexcept
    {
        std::complex<double> h { 1.0, 0.0 };
        for (int i = 0; i < cascade.getSectionCount(); ++i)
        {
            const auto& s = cascade[i];
            h *= Biquad::responseAtPoint (zInverse, s.b0, s.b1, s.b2, s.A1, s.A2);
        }
        return std::norm (h);
    }

    // Uses the actual distance between neighbours because the grid is logarithmic, with steps that
    // widen towards high frequencies.
    double trapezoid (const double* x, const double* y, int n) noexcept
    {
        double sum = 0.0;
        for (int i = 1; i < n; ++i)
            sum += 0.5 * (y[i] + y[i - 1]) * (x[i] - x[i - 1]);
        return sum;
    }

    void copyInto (Biquad& target, const Biquad& design) noexcept { target.copyCoefficients (design); }
}

const CartridgeResponse::Weighting& CartridgeResponse::getWeighting()
{
    // Built once, on the first call, and shared by all instances.
    static const Weighting weighting = []
    {
        Weighting w {};
        // Both corners are fractions of 192000 Hz, about 38 Hz and 1504 Hz, and are evaluated at
        // that same rate below, so the weighting does not depend on the model rate.
        const auto highPass = designHighPassBiquad (0.00019808003124999998, 0.5);
        const auto shelf = designHighShelfBiquad (0.007832937864583334, 0.7071067811865476, decibelsToGain (4.0));

        for (int j = 0; j < gridSize; ++j)
        {
            // Three points per octave: j = 3 gives 40 Hz and j = 30 gives 20480 Hz.
            const double f = 20.0 * std::pow (2.0, j / 3.0);
            const double k = std::norm (highPass.responseAt (f / 192000.0) * shelf.responseAt (f / 192000.0));
            w.frequencies[j] = f;
            // Dividing by f makes the integral over linear frequency count each octave equally.
            w.weights[j] = k / f;
        }

        // The level of a flat response under this weighting; weightedLateralLevel divides by it,
        // so flat reads as 1.
        w.norm = std::sqrt (trapezoid (w.frequencies, w.weights, gridSize));
        return w;
    }();
    return weighting;
}

CartridgeResponse::CartridgeResponse()
{
    // Room for the largest cascades, so a later design never allocates.
    lateralResponse.setSectionCount (5);
    verticalResponse.setSectionCount (5);
    lateralResponse.setSectionCount (1);
    verticalResponse.setSectionCount (1);
    // Forces the shared table to be built here, so that design does not have to build it on the
    // audio thread.
    getWeighting();
}

void CartridgeResponse::prepare (double rate)
{
    // Skips the rebuild when the rate is unchanged and ignores rates that are not positive.
    if (rate > 0.0 && rate != gridRate)
    {
        grid.set (getWeighting().frequencies, gridSize, rate);
        gridRate = rate;
    }
}

void CartridgeResponse::design (int32_t pickupType, int32_t seed, double rate, double o)
{
    double tolerance, crosstalkDb;
    int lateralCount, verticalCount;

    switch (pickupType)
    {
        case 2: tolerance = 0.01;  crosstalkDb = -25.0; lateralCount = 5; verticalCount = 4; break;
        case 3: tolerance = 0.025; crosstalkDb = -23.0; lateralCount = 2; verticalCount = 2; break;
        case 4: tolerance = 0.02;  crosstalkDb = -22.0; lateralCount = 3; verticalCount = 3; break;
        // An unknown type leaves the previous cascades and coil angles in force.
        default: return;
    }

    // Widening before the addition avoids overflow for seeds near the 32-bit maximum. A negative
    // sum wraps to a large unsigned value, which is well defined.
    ToleranceRandom random (static_cast<uint64_t> (static_cast<int64_t> (seed) + 6), tolerance);

    // Draw order within a row: gain, Q, frequency.
    auto frequency = [&] (double hz) { return random.vary (hz * o) / rate; };
    // The gain and Q draws are separate statements because C++ does not fix the order in which
    // arguments are evaluated. With varyQ false the Q draw is skipped, which shifts every later
    // draw.
    auto peak = [&] (double hz, double q, double gainDb, bool varyQ)
    {
        const double g = decibelsToGain (random.vary (gainDb));
        const double qq = varyQ ? random.vary (q) : q;
        return designPeakBiquad (frequency (hz), qq, g);
    };
    auto highShelf = [&] (double hz, double q, double gainDb)
    {
        const double g = decibelsToGain (random.vary (gainDb));
        const double qq = random.vary (q);
        return designHighShelfBiquad (frequency (hz), qq, g);
    };
    // Takes two draws, not three, since the Q stays nominal.
    auto lowShelf = [&] (double hz, double q, double gainDb)
    {
        const double g = decibelsToGain (random.vary (gainDb));
        return designLowShelfBiquad (frequency (hz), q, g);
    };
    // The high-pass sections take the linear value of a decibel figure as their Q, so they peak before
    // they roll off.
    auto highPass = [&] (double hz, double qDb, bool varyQ)
    {
        const double q = decibelsToGain (varyQ ? random.vary (qDb) : qDb);
        return designHighPassBiquad (frequency (hz), q);
    };

    lateralResponse.setSectionCount (lateralCount);
    verticalResponse.setSectionCount (verticalCount);
    auto& lat = lateralResponse;
    auto& ver = verticalResponse;

    // The order of these statements is the order of the random draws, so moving one changes the
    // cartridge that a seed produces. Each branch must also fill as many sections as the switch
    // set for its type. Matching lateral and vertical rows draw separately and so end up slightly
    // different.
    if (pickupType == 2)
    {
        copyInto (lat[0], peak (3200.0, 1.4, -1.0, true));
        copyInto (lat[1], peak (4700.0, 1.4, -1.0, true));
        copyInto (lat[2], highShelf (7000.0, 0.7, 1.5));
        copyInto (ver[0], peak (3200.0, 1.4, -1.0, true));
        copyInto (ver[1], peak (4700.0, 1.4, -1.0, true));
        copyInto (ver[2], highShelf (7000.0, 0.7, 1.5));
        copyInto (lat[3], highPass (8.496, 1.5, true));
        copyInto (lat[4], peak (15.8, 1.0, -3.0, true));
        copyInto (ver[3], highPass (9.375, 8.5, false));
    }
    else if (pickupType == 3)
    {
        copyInto (lat[0], peak (20000.0, 3.0, 4.0, true));
        copyInto (ver[0], peak (22000.0, 3.0, 7.0, true));
        copyInto (lat[1], highPass (12.74, 10.0, true));
        copyInto (ver[1], highPass (15.08, 9.5, true));
    }
    else
    {
        copyInto (lat[0], peak (16000.0, 2.0, 4.0, true));
        copyInto (ver[0], peak (18000.0, 3.0, 4.7, true));
        copyInto (lat[1], lowShelf (2000.0, 0.5, -0.8));
        copyInto (ver[1], lowShelf (2000.0, 0.5, -0.8));
        copyInto (lat[2], highPass (8.2, 11.0, true));
        copyInto (ver[2], highPass (9.4, 12.2, true));
    }

    // Coil angles from two further draws of the same generator.
    const double c = decibelsToGain (crosstalkDb);
    // The two arctangents solve for the angles whose sine and cosine differ by exactly c, one on
    // either side of 45 degrees. Each coil lands between them according to its draw. For -25 dB, c
    // is about 0.056 and the range about 42.7 to 47.3 degrees.
    const double h = std::sqrt (2.0 - c * c);
    const double g0 = pi - 2.0 * std::atan ((h + 1.0) / (1.0 - c));
    const double span = 2.0 * std::atan ((h - 1.0) / (1.0 - c)) - g0;
    const double angleA = g0 + span * random.nextUniform();
    const double angleB = g0 + span * random.nextUniform();
    coilA = { std::sin (angleA), std::cos (angleA) };
    coilB = { std::sin (angleB), std::cos (angleB) };

    // Level the lateral response to the weighted loudness of a flat one.
    // Normally built by prepare; a rebuild for the same 31 points reuses its storage.
    if (rate != gridRate && rate > 0.0)
    {
        grid.set (getWeighting().frequencies, gridSize, rate);
        gridRate = rate;
    }

    // A level of 0 means the grid is not usable, and levelling is then skipped so that nothing is
    // divided by it.
    const double d = weightedLateralLevel();
    if (d != 0.0 && std::isfinite (d))
    {
        // Both cascades are divided by the lateral level, which preserves the balance between
        // them. Scaling the feed-forward coefficients of one section changes the gain of the whole
        // cascade and leaves its poles alone.
        for (auto* cascade : { &lateralResponse, &verticalResponse })
        {
            auto& last = (*cascade)[cascade->getSectionCount() - 1];
            last.b0 /= d;
            last.b1 /= d;
            last.b2 /= d;
        }
    }
}

double CartridgeResponse::weightedLateralLevel() const noexcept
{
    const auto& w = getWeighting();

    if (grid.size() != gridSize)
        return 0.0;

    double integrand[gridSize];
    for (int j = 0; j < gridSize; ++j)
        integrand[j] = cascadeMagnitudeSquared (lateralResponse, grid.zPoints[(size_t) j]) * w.weights[j];

    return std::sqrt (trapezoid (w.frequencies, integrand, gridSize)) / w.norm;
}

// The coils pick up mid and side by the sine and cosine of their angles, and their scaled sum and
// difference form the output. With both at 45 degrees the matrix is the identity, so the result is
// still (mid, side); angle errors leak one into the other.
StereoFrame CartridgeResponse::process (StereoFrame midSide) noexcept
{
    const double mid = lateralResponse.processSample (midSide.left);
    const double side = verticalResponse.processSample (midSide.right);
    constexpr double r = 0.7071067811865476;
    return { r * ((coilA.left + coilB.left) * mid + (coilA.right - coilB.right) * side),
             r * ((coilA.left - coilB.left) * mid + (coilA.right + coilB.right) * side) };
}

void CartridgeResponse::processBlock (StereoFrame* io, int n) noexcept
{
    // Lateral (mid) and vertical (side) side by side, then the coils.
    twolane::processCascades (lateralResponse, verticalResponse, io, n);

    constexpr double r = 0.7071067811865476;
    // The angles are constant during a block, so the matrix sums are taken out of the loop. They
    // must stay in step with those in process.
    const double midToA = coilA.left + coilB.left, sideToA = coilA.right - coilB.right;
    const double midToB = coilA.left - coilB.left, sideToB = coilA.right + coilB.right;
    for (int i = 0; i < n; ++i)
    {
        const double mid = io[i].left, side = io[i].right;
        io[i] = { r * (midToA * mid + sideToA * side), r * (midToB * mid + sideToB * side) };
    }
}

void CartridgeResponse::reset() noexcept
{
    lateralResponse.reset();
    verticalResponse.reset();
}

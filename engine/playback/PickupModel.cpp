/*
 * Turns the displacements of two groove walls into the mid/side signal a pickup would give. Wear,
 * dust, noise, quantisation and speed variation act on the walls first; the tonearms then trace
 * them at twice the rate, and the cartridge stages follow. processSample runs this path frame by
 * frame and carries out pickup changes, while processBlock runs the same stages over whole
 * stretches when no fade is active. A delayed copy of the untraced walls is the reference for the
 * fade, delta mode and the distortion meter. prepare makes the rate-dependent designs; changes of
 * type or speed go through updateFilters.
 */
#include "engine/playback/PickupModel.h"

#include "dsp/AnalogSection.h"
#include "dsp/BiquadDesign.h"
#include "dsp/LevelConversion.h"
#include "engine/PickupType.h"
#include "engine/groove/AWeighting.h"
#include "engine/playback/SurfaceNoiseTables.h"
#include "engine/playback/TwoLaneSections.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double referenceRpm = 33.333333333333336;
    constexpr int halfbandTaps = 25;
    // Delay of one half-band filter in double-rate frames. The latency in prepare counts it twice,
    // for the way up and the way down.
    constexpr int nonZeroPhaseTaps = 12;
    constexpr double defectScale = 1.2732395447351628e-05; // 4e-5 / pi
    constexpr double sqrtHalf = 0.7071067811865476;

    bool isFinite (double x) noexcept { return std::isfinite (x); }

    // Maps types 2 to 4 to indices 0 to 2. The clamp keeps an unexpected type inside the design
    // arrays.
    int typeIndex (int32_t type) noexcept { return std::clamp (type, 2, 4) - 2; }

    /** The playback weighting (or its inverse) at the 75 us corner, unity gain at 1 kHz. */
    Biquad playbackWeighting (double rate, bool inverse) noexcept
    {
        // The inverse swaps numerator and denominator of the same analogue section, so the two
        // variants undo each other up to the gain set below.
        const auto section = inverse ? AnalogSection::make (42.4, 43.400000000000006, 1.0, 2999.186483153939, 711.5953026306461, 1.0)
                                     : AnalogSection::make (2999.186483153939, 711.5953026306461, 1.0, 42.4, 43.400000000000006, 1.0);
        auto b = section.bilinear (2122.065907891938 / rate);
        const double g = std::abs (b.responseAt (1000.0 / rate));

        // Without this check a zero or non-finite response at 1 kHz would spread into the
        // coefficients; the section then keeps its unscaled gain.
        if (g > 0.0 && isFinite (g))
        {
            b.b0 /= g;
            b.b1 /= g;
            b.b2 /= g;
        }
        return b;
    }

    void scaleNumerator (Biquad& b, double g) noexcept
    {
        b.b0 *= g;
        b.b1 *= g;
        b.b2 *= g;
    }


    /** Steady state of a stereo section for a constant input pair. */
    void setSteadyState (StereoBiquad& s, StereoFrame input) noexcept
    {
        // The recursion adds A1 and A2, hence the minus signs. For a section with a gain of 1 at
        // DC the stored outputs equal the input, so a power filter starts at its level instead of
        // climbing from 0. Silence, or a denominator of 0, falls back to a plain reset.
        const double denominator = 1.0 - s.A1 - s.A2;
        if ((input.left == 0.0 && input.right == 0.0) || denominator == 0.0)
        {
            s.reset();
            return;
        }
        const double dc = (s.b0 + s.b1 + s.b2) / denominator;
        s.x1 = s.x2 = input;
        s.y1 = s.y2 = input * dc;
    }
}

PickupModel::PickupModel()
{
    // Doubling the rate spreads the energy of each frame over two, so the interpolator needs a
    // gain of 2 to keep the level, the decimator only 1.
    interpolator.design (halfbandTaps, 2.0);
    decimator.design (halfbandTaps, 1.0);
    decimator.prepareDecimation();

    tonearms[0].side = 0;
    tonearms[1].side = 1;

    // Room for the largest per-pickup designs, so applying a pickup never allocates.
    displacementShaper.setSectionCount (4);
    preFilter.setSectionCount (2);
    postFilter.setSectionCount (2);
    SurfaceNoiseTables::warmUp();
    for (auto& s : surfaceNoise)
        s.reserve (SurfaceNoiseTables::maxLength());

    // stepFade and both meters fade a single frame per call.
    fadeDry.count = fadeWet.count = 1;
}

// An unusable rate leaves the model exactly as it was. The current rpm is read here as well, so a
// speed set before this call is honoured, and setRpm may also follow later.
void PickupModel::prepare (double rate)
{
    if (! (rate > 0.0) || ! isFinite (rate))
        return;

    sampleRate = rate;
    const double tracingRate = 2.0 * rate;

    for (auto& arm : tonearms)
        arm.prepare (tracingRate, rpm);

    const int ringHalf = tonearms[0].getRingLength() / 2;
    // Ring and half-band delays add up in double-rate frames. An odd sum is not a whole number of
    // output frames, so traceWalls then holds back one more double-rate frame.
    parityDelay = ((ringHalf + 2 * nonZeroPhaseTaps) % 2) != 0;

    for (auto& n : nonlinearity)
        n.prepare (rate);

    // A ringHalf of 33 gives 57, which is odd, and (57 - 1) / 2 = 28 frames; a ringHalf of 32
    // gives 56 and (56 - 2) / 2 = 27. The reference has to lag by the same time as the traced
    // signal, or delta mode and the distortion meter would take a time shift for distortion.
    referenceDelayFrames = static_cast<uint32_t> ((ringHalf + 2 * nonZeroPhaseTaps - (parityDelay ? 1 : 2)) / 2);
    referenceDelay.setDelay (0.0, 0.0, referenceDelayFrames, StereoFrame {});

    // Error and signal power share one design, so their ratio compares averages over the same span
    // of time. The noise meter's two power filters follow the same rule.
    const auto powerFilter = designLowPassBiquad (13.7648 / rate, 0.5);
    errorPowerFilter.copyCoefficients (powerFilter);
    signalPowerFilter.copyCoefficients (powerFilter);
    distortionSmoother = designOnePoleLowPassBySettleTime (0.3, rate);
    distortionFadeIn.setLength (static_cast<uint32_t> (std::floor (rate + 0.5)));

    referenceWeighting.copyCoefficients (playbackWeighting (rate, false));
    pickupWeighting.copyCoefficients (playbackWeighting (rate, false));
    referenceAWeighting = aweighting::designStereoCascade (rate);
    pickupAWeighting = aweighting::designStereoCascade (rate);

    noisePowerFilter.copyCoefficients (powerFilter);
    programmePowerFilter.copyCoefficients (powerFilter);
    noiseSmoother = designOnePoleLowPassBySettleTime (0.3, rate);
    noiseFadeIn.setLength (distortionFadeIn.getLength());
    noiseWeighting.copyCoefficients (playbackWeighting (rate, false));
    noiseAWeighting = aweighting::designStereoCascade (rate);

    // The cartridge's pre-emphasis of each pickup at this rate, and its exact inverse.
    for (int32_t type = 2; type <= 4; ++type)
    {
        // The 100 Hz shelf is common to the three pickups; only the first section differs.
        // Designing each type here leaves applyPickupType with nothing but coefficients to copy,
        // and that copy is what puts a design into the running filters.
        Biquad first, second = designLowShelfBiquad (100.0 / rate, 0.5, decibelsToGain (-12.0));
        if (type == 2)
        {
            first = designLowShelfBiquad (650.0 / rate, 0.6, decibelsToGain (-17.0));
            scaleNumerator (first, decibelsToGain (-10.0));
        }
        else if (type == 3)
        {
            first = designLowShelfBiquad (300.0 / rate, 0.7, decibelsToGain (-16.0));
        }
        else
        {
            first = designLowShelfBiquad (700.0 / rate, 0.5, decibelsToGain (-40.0));
            scaleNumerator (first, decibelsToGain (15.0));
        }

        auto& pre = preFilterDesigns[typeIndex (type)];
        pre.setSectionCount (2);
        pre[0].copyCoefficients (first);
        pre[1].copyCoefficients (second);
        postFilterDesigns[typeIndex (type)] = pre.makeInverse();
    }

    for (auto& c : crackle)
        c.prepare (rate);
    for (auto& c : clicks)
        c.prepare (rate);
    for (auto& w : wear)
        w.prepare (rate);
    for (auto& s : surfaceNoise)
        s.prepare (rate);

    surfaceNoiseEmphasis.copyCoefficients (playbackWeighting (rate, false));
    cartridgeResponse.prepare (rate);
    // A fade of 0.15 s, rounded to the nearest sample: 6615 at 44.1 kHz.
    typeFade.setLength (static_cast<uint32_t> (std::floor (0.15 * rate + 0.5)));
    wow.setSampleRate (rate);

    // Rate-dependent designs of the current pickup follow the new rate at once.
    updateFilters();

    // processBlock takes its fast path only once this snapshot exists, because that path may have
    // to rewind. It is made last, from stages that are already prepared.
    frontState.emplace (FrontState { { wear[0], wear[1] }, { crackle[0], crackle[1] }, { clicks[0], clicks[1] },
                                     wallNoiseRandom, wallNoiseFilter, dustFilter, displacementShaper, stylusContact });
    frontState->displacementShaper.setSectionCount (4); // room for every pickup's shaper
    prepared = true;
}

// Restarts the reading. signalPowerFilter is not reset here: meterResetPending makes the next
// update seed it with the level at that moment. The noise meter restarts too, since it reads
// weightedProgramme from this meter.
void PickupModel::resetDistortionMeter() noexcept
{
    referenceAWeighting.reset();
    pickupAWeighting.reset();
    referenceWeighting.reset();
    pickupWeighting.reset();
    errorPowerFilter.reset();
    distortionSmoother.reset();
    // Off, the same length again, then on: together these calls put the ramp back at its start, so
    // the settling of the fresh filters is faded out of the reading.
    distortionFadeIn.setOff (true);
    distortionFadeIn.setLength (distortionFadeIn.getLength());
    distortionFadeIn.setOff (false);
    meterResetPending = true;
    resetNoiseMeter();
}

void PickupModel::resetNoiseMeter() noexcept
{
    noiseAWeighting.reset();
    noiseWeighting.reset();
    noisePowerFilter.reset();
    programmePowerFilter.reset();
    noiseSmoother.reset();
    noiseFadeIn.setOff (true);
    noiseFadeIn.setLength (noiseFadeIn.getLength());
    noiseFadeIn.setOff (false);
    noiseMeterResetPending = true;
}

// Only the step from off to on restarts the meter. Its filters are not fed while it is off, so
// their old state would spoil the new reading; repeating the active state leaves a running reading
// alone.
void PickupModel::setDistortionMeterActive (bool active) noexcept
{
    if (active && ! distortionMeterActive)
        resetDistortionMeter();

    distortionMeterActive = active;
}

// Clears signal state and keeps the settings: type, speed, amounts and gains. Both processing
// paths also call it when the output turns non-finite, so it has to remain fit for the audio
// thread.
void PickupModel::reset() noexcept
{
    for (auto& arm : tonearms)
        arm.reset();

    interpolator.reset();
    decimator.reset();
    heldFrame = { 0.0, 0.0 };

    cartridgeResponse.reset();
    stylusContact.reset();
    for (auto& n : nonlinearity)
        n.reset();
    preFilter.reset();
    postFilter.reset();

    resetDistortionMeter();
    referenceDelay.reset();

    for (auto& s : surfaceNoise)
        s.reset();
    for (auto& c : crackle)
        c.reset();
    for (auto& c : clicks)
        c.reset();
    for (auto& w : wear)
        w.reset();
    wow.reset();
    surfaceNoiseEmphasis.reset();
    quantisedPosition[0] = quantisedPosition[1] = 0.0;

    // No change is pending after a reset: the pickup plays from the first sample (a new ramp would
    // start at the ideal walls and fade the pickup in).
    typeFade.setOff (false);
    typeFade.setLength (typeFade.getLength());
    typeChangePending = false;
    // With nothing played yet there is nothing to fade, so the next setPickupType applies its type
    // at once.
    processedSinceReset = false;
}

// Ignores types outside 2 to 4. After a reset, or with a new rate, the pickup changes at once.
// Otherwise the request is only noted: processSample fades to the ideal walls, applies it there
// and fades back in. A further request during the fade-out replaces requestedType, so the last one
// wins.
void PickupModel::setPickupType (int32_t type, int32_t newSeed, double rate) noexcept
{
    if (type < 2 || type > 4)
        return;

    const bool rateChanged = rate != sampleRate && rate > 0.0 && isFinite (rate);
    if (rateChanged)
        sampleRate = rate;

    requestedType = type;
    seed = newSeed;

    if (rateChanged || ! processedSinceReset)
    {
        applyPickupType();
        typeChangePending = false;
    }
    else
    {
        typeChangePending = true;
    }
}

// Derives the tonearm's contact sizes from two radii in metres. For a = 13 and b = 25 micrometres,
// e is 2 * 25 * 169 / 794 = 10.6, f about 13.4 and g about 6.6 micrometres. The contact half
// length is capped at the largest value the tonearm model allows.
void PickupModel::setStylusGeometry (double a, double b, bool sameRadius) noexcept
{
    if (sameRadius)
        b = a;

    const double e = 2.0 * b * a * a / (a * a + b * b);
    const double f = std::sqrt (2.0) * e * b / std::sqrt (a * a + b * b);
    const double g = e * e / std::sqrt (e * e + f * f);

    for (auto& arm : tonearms)
    {
        arm.scanRadius = e;
        arm.tipHeight = f;
        arm.contactHalfLength = std::min (g, TonearmModel::largestContactHalfLength);
    }
}

// The peak acceleration of a sine of amplitude a at f Hz is w * w * a. The ratio tilts it between
// the arms while their geometric mean stays put: 80 micrometres at 315 Hz give about 313 m/s2, and
// a ratio of 1.1 makes that 345 and 285.
void PickupModel::setCartridgeMechanics (double a, double f, double ratio) noexcept
{
    const double w = 2.0 * pi * f;
    tonearms[0].maxAcceleration = w * w * a * ratio;
    tonearms[1].maxAcceleration = w * w * a / ratio;
}

// Loads requestedType into the tonearms, the nonlinearities and the filters. A deferred change
// arrives here while typeFade stands at 0, so the jump in the filters is not heard.
void PickupModel::applyPickupType() noexcept
{
    const int32_t type = requestedType;

    if (type >= 2 && type <= 4)
    {
        const auto geometry = tonearmGeometryFor (static_cast<PickupType> (type));
        for (auto& arm : tonearms)
            arm.setGeometry (geometry);

        if (type == 2)
        {
            // With sameRadius set the second radius is ignored. Equal radii give e = f = 3.8
            // micrometres and a contact half length of e / sqrt (2), about 2.7, before the cap.
            setStylusGeometry (3.7999999999999996e-06, 7.5e-05, true);
            tonearms[0].maxAcceleration = tonearms[1].maxAcceleration = 753.9822368615503;
            nonlinearity[0].gain = 3926.9908169872406;
            nonlinearity[0].bias = -0.01;
            nonlinearity[1].gain = 4833.21946706122;
            nonlinearity[1].bias = 0.0095;
        }
        else if (type == 3)
        {
            setStylusGeometry (1.3e-05, 2.4999999999999998e-05, false);
            setCartridgeMechanics (7.999999999999999e-05, 315.0, 1.1);
            nonlinearity[0].gain = 1.0 / (decibelsToGain (9.0) * 0.0003183098861837907);
            nonlinearity[0].bias = -0.01;
            nonlinearity[1].gain = 1.0 / (decibelsToGain (9.0) * 0.00027056340325622207);
            nonlinearity[1].bias = 0.01;
        }
        else
        {
            setStylusGeometry (8e-06, 1.8e-05, false);
            setCartridgeMechanics (7e-05, 315.0, 0.8);
            nonlinearity[0].gain = 1.0 / (decibelsToGain (14.0) * 0.00016711269024649011);
            nonlinearity[0].bias = -0.01;
            nonlinearity[1].gain = 1.0 / (decibelsToGain (14.0) * 0.00023077466748324825);
            nonlinearity[1].bias = 0.003;
        }

        preFilter.copyCoefficients (preFilterDesigns[typeIndex (type)]);
        postFilter.copyCoefficients (postFilterDesigns[typeIndex (type)]);
    }

    // Has to precede updateFilters, which designs for currentType and not for requestedType.
    currentType = type;
    updateFilters();

    // State built up under the old coefficients would ring through the new ones, and the old
    // pickup's distortion would linger in the reading.
    resetDistortionMeter();
    preFilter.reset();
    postFilter.reset();
    for (auto& n : nonlinearity)
        n.reset();
}

// Designs the colour of dust, wall noise and surface noise for one pickup at the current speed. It
// changes the section count of displacementShaper, which stays within the four sections reserved
// by the constructor.
void PickupModel::designDefectFilters (int32_t type) noexcept
{
    const double p = rpm / referenceRpm;
    const double o = std::sqrt (p);
    const double rate = sampleRate;
    // Corner frequencies follow the square root of the speed. At 45 rpm p is 1.35 and o about
    // 1.162, so a corner of 8000 Hz moves to about 9295 Hz.
    auto at = [&] (double hz) { return hz * o / rate; };

    Biquad dust;
    double wallNoiseGainDb = -54.4;
    double dustGainDb = 0.0;

    if (type == 2)
    {
        dust = designLowPassBiquad (at (8000.0), sqrtHalf);
        dustGainDb = 0.0;
        wallNoiseGainDb = -55.0;
        displacementShaper.setSectionCount (3);
        displacementShaper[0].copyCoefficients (designLowShelfBiquad (at (165.0), 0.8, decibelsToGain (18.0)));
        displacementShaper[1].copyCoefficients (designHighShelfBiquad (at (14500.0), 0.5, decibelsToGain (-10.0)));
        displacementShaper[2].copyCoefficients (designPeakBiquad (at (350.0), 0.5, decibelsToGain (5.0)));
    }
    else if (type == 4)
    {
        dust = designLowPassBiquad (at (6000.0), sqrtHalf);
        dustGainDb = 2.0;
        displacementShaper.setSectionCount (4);
        displacementShaper[0].copyCoefficients (designHighShelfBiquad (at (3905.0), 0.5, decibelsToGain (-3.4)));
        displacementShaper[1].copyCoefficients (designPeakBiquad (at (17200.0), 1.78, decibelsToGain (-7.4)));
        displacementShaper[2].copyCoefficients (designLowShelfBiquad (at (212.0), 0.7, decibelsToGain (-6.1)));
        auto bump = designPeakBiquad (at (123.0), 0.27, decibelsToGain (6.9));
        scaleNumerator (bump, decibelsToGain (3.0));
        displacementShaper[3].copyCoefficients (bump);
    }
    else
    {
        dust = designLowPassBiquad (at (5000.0), sqrtHalf);
        dustGainDb = 2.6;
        displacementShaper.setSectionCount (4);
        displacementShaper[0].copyCoefficients (designLowShelfBiquad (at (165.0), 0.8, decibelsToGain (18.0)));
        displacementShaper[1].copyCoefficients (designHighShelfBiquad (at (9000.0), 0.5, decibelsToGain (-7.0)));
        displacementShaper[2].copyCoefficients (designPeakBiquad (at (350.0), 0.5, decibelsToGain (5.0)));
        displacementShaper[3].copyCoefficients (designPeakBiquad (at (713.0), 0.5, decibelsToGain (8.6)));
    }

    // The fixed gains go into the numerators, so the sample loops apply only the user's dustGain
    // and noiseGain.
    scaleNumerator (dust, decibelsToGain (dustGainDb) * defectScale);
    dustFilter.copyCoefficients (dust);

    auto noise = playbackWeighting (rate, true);
    scaleNumerator (noise, decibelsToGain (wallNoiseGainDb) * defectScale);
    wallNoiseFilter.copyCoefficients (noise);

    const auto pickup = static_cast<PickupType> (std::clamp (type, 2, 4));
    const double level = SurfaceNoiseTables::levelFor (pickup) * std::pow (2.0, -15.0) * decibelsToGain (20.0) * defectScale;
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& table = SurfaceNoiseTables::get (pickup, channel);
        // The last argument grows linearly with the speed, unlike the filter corners: 2000 at 33
        // 1/3 rpm, 2700 at 45.
        surfaceNoise[channel].setTable (table.data(), table.size(), level, 2000.0 * p);
    }
}

// Redesigns what depends on type, rate or speed together. prepare, applyPickupType and setRpm call
// it after storing their new value, because it reads currentType, sampleRate, rpm and seed from
// the members.
void PickupModel::updateFilters() noexcept
{
    designDefectFilters (currentType);

    for (auto& c : crackle)
        c.type = currentType;
    for (auto& c : clicks)
        c.type = currentType;

    stylusContact.configure (currentType, sampleRate, rpm);
    cartridgeResponse.design (currentType, seed + 7, sampleRate, std::sqrt (rpm / referenceRpm));
}

// Zero, negative and non-finite speeds are ignored, since the speed scales the corner frequencies
// of several filters.
void PickupModel::setRpm (double newRpm) noexcept
{
    if (! (newRpm > 0.0) || ! isFinite (newRpm))
        return;

    for (auto& arm : tonearms)
        arm.setRpm (newRpm);

    wow.setRpm (newRpm);
    for (auto& c : crackle)
        c.rpm = newRpm;
    for (auto& c : clicks)
        c.rpm = newRpm;

    // Stored before updateFilters, which would otherwise design for the previous speed.
    rpm = newRpm;
    updateFilters();
}

void PickupModel::setTrackingAngle (bool automatic, double degrees) noexcept
{
    for (auto& arm : tonearms)
        arm.setTrackingAngle (automatic, degrees);
}

void PickupModel::setQuality (int32_t quality) noexcept
{
    for (auto& arm : tonearms)
        arm.quality = quality;
}

// referenceLevel is a divisor in both meters, so it has to stay above 0. It cancels out of their
// ratios except against the fixed floor of 2.5e-13: a larger scale makes quiet programme reach
// that floor sooner.
void PickupModel::setExcursionScale (double metres) noexcept
{
    if (metres > 0.0 && isFinite (metres))
        referenceLevel = metres;
}

// The walls face each other, so they take the same amount with opposite signs.
void PickupModel::setWearSettings (bool active, double amount) noexcept
{
    wearActive = active;
    wear[0].amount = -amount;
    wear[1].amount = amount;
}

void PickupModel::setNoiseSettings (bool active, double gain) noexcept
{
    noiseActive = active;
    noiseGain = gain;
}

void PickupModel::setDustSettings (bool active, double crackleAmount, double clickAmount, double gain) noexcept
{
    dustActive = active;
    dustGain = gain;
    for (auto& c : crackle)
        c.amount = crackleAmount;
    for (auto& c : clicks)
        c.amount = clickAmount;
}

// The two delays lie in series: wow acts on the walls before tracing, referenceDelayFrames covers
// the tracing itself. Neither depends on which effects are switched on, because the fixed path of
// wow has the same length.
uint32_t PickupModel::getLatency() const noexcept
{
    return referenceDelayFrames + static_cast<uint32_t> (wow.getDelayFrames());
}

// The smoother holds a power ratio, so the root turns it into an amplitude ratio, which is then
// halved: 0.04 reads 0.1. A negative or non-finite state reads 0.
double PickupModel::getDistortion() const noexcept
{
    const double power = distortionSmoother.y1;
    return power > 0.0 && isFinite (power) ? 0.5 * std::sqrt (power) : 0.0;
}

// Also the root of a power ratio, but limited to 1: a ratio of 0.01 reads 0.1.
double PickupModel::getNoise() const noexcept
{
    const double ratio = noiseSmoother.y1;
    return ratio > 0.0 && isFinite (ratio) ? std::sqrt (std::min (1.0, ratio)) : 0.0;
}

// Traces one frame: two double-rate frames are made from it, each tonearm follows its own wall,
// and sum and difference of the results form mid and side. Input is (wall A, wall B), output (mid,
// side).
StereoFrame PickupModel::traceWalls (double a, double b, double radius) noexcept
{
    interpolator.pushFrame ({ a, b });
    StereoFrame frames[2];
    interpolator.interpolateFrame (frames);

    for (auto& f : frames)
    {
        const double pA = tonearms[0].process (f.left, radius);
        const double pB = tonearms[1].process (f.right, radius);
        f = { (pA + pB) * 0.5, (pA - pB) * 0.5 };
    }

    // The pair is shifted by one double-rate frame: last call's second frame goes with this call's
    // first. That makes the whole delay an even number of double-rate frames, as prepare assumed.
    if (parityDelay)
    {
        const StereoFrame shifted[2] = { heldFrame, frames[0] };
        heldFrame = frames[1];
        return decimator.decimatePair (shifted);
    }

    return decimator.decimatePair (frames);
}

void PickupModel::traceWalls (const StereoFrame* walls, const double* radius, StereoFrame* out, int n) noexcept
{
    // traceWalls for n <= chunkFrames frames, the half-band filters run over the stretch. frames[0] holds
    // the frame carried over for the parity delay, so the pairs start at frames + 1 without it.
    static_assert (chunkFrames <= (int) HalfbandFilter::maxBlockFrames, "a stretch must fit the half-band block forms");
    // One slot more than the pairs need, kept in front so that the shift by one frame takes no
    // copying.
    StereoFrame frames[2 * chunkFrames + 1];
    auto* upsampled = frames + 1;
    interpolator.interpolateBlock (walls, upsampled, (uint32_t) n);

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < 2; ++k)
        {
            auto& f = upsampled[2 * i + k];
            const double pA = tonearms[0].process (f.left, radius[i]);
            const double pB = tonearms[1].process (f.right, radius[i]);
            f = { (pA + pB) * 0.5, (pA - pB) * 0.5 };
        }
    }

    if (parityDelay)
    {
        // The old heldFrame has to be read before it is overwritten. With n = 1 the decimator gets
        // the held frame and upsampled[0], and upsampled[1] is held for the next stretch. n has to
        // be at least 1.
        frames[0] = heldFrame;
        heldFrame = upsampled[2 * n - 1];
        decimator.decimateBlock (frames, out, (uint32_t) n);
        return;
    }

    decimator.decimateBlock (upsampled, out, (uint32_t) n);
}

// Advances the interpolator and the histories of the tonearms like traceWalls, but skips the
// tracing and the decimator, so it gives no output.
void PickupModel::pushWalls (double a, double b) noexcept
{
    interpolator.pushFrame ({ a, b });
    StereoFrame frames[2];
    interpolator.interpolateFrame (frames);

    for (const auto& f : frames)
    {
        tonearms[0].push (f.left);
        tonearms[1].push (f.right);
    }
}

// Compares the pickup's output with the undistorted reference. Both arrive as mid/side, are
// A-weighted, turned into left/right and given the playback weighting before their difference
// counts as error. The callers clear meterResetPending after the frame.
void PickupModel::updateDistortionMeter (StereoFrame reference, StereoFrame pickup, StereoFrame wearPair) noexcept
{
    const auto r = referenceAWeighting.processFrame (reference);
    const auto p = pickupAWeighting.processFrame (pickup);
    const double inverseLevel = 1.0 / referenceLevel;

    const auto R = referenceWeighting.processFrame ({ r.left + r.right, r.left - r.right }) * inverseLevel;
    // Reference and pickup both contain the wear already, so it would largely cancel in P - R.
    // Adding wearPair to one side only makes it count as distortion.
    const auto P = pickupWeighting.processFrame (StereoFrame { p.left + p.right, p.left - p.right } + wearPair) * inverseLevel;
    // updateNoiseMeter reads this in the same frame, so it has to run after this method.
    weightedProgramme = R;
    const auto signalPower = P * P;

    // Without the seed the signal power would climb from 0 after a restart, and the small divisor
    // would inflate the first ratios.
    if (meterResetPending)
        setSteadyState (signalPowerFilter, signalPower);

    const auto difference = P - R;
    const auto error = errorPowerFilter.processFrame (difference * difference);
    const auto signal = signalPowerFilter.processFrame (signalPower);
    // Mean of the two channels' power ratios; errors of 0.01 and 0.03 against a signal of 1 give
    // 0.02. The floor keeps silence from dividing by 0.
    const double ratio = 0.5 * (error.left / std::max (signal.left, 2.5e-13) + error.right / std::max (signal.right, 2.5e-13));

    // The fade-in scales the reading from 0 to full over a second after each reset or pickup change.
    fadeDry.frames[0] = {};
    fadeWet.frames[0] = { ratio, ratio };
    distortionFadeIn.process (fadeDry, fadeWet);

    distortionSmoother.processSample (fadeWet.frames[0].left);
}

// Measures added noise and defects, given as mid/side, against the programme power of the current
// frame. It keeps its own reset flag, because it can restart while the distortion meter runs on.
void PickupModel::updateNoiseMeter (StereoFrame added) noexcept
{
    // The added signal takes the programme's weighting (A-weighting, playback weighting, reference level).
    const auto n = noiseAWeighting.processFrame (added);
    const auto N = noiseWeighting.processFrame ({ n.left + n.right, n.left - n.right }) * (1.0 / referenceLevel);
    const auto programmePower = weightedProgramme * weightedProgramme;

    if (noiseMeterResetPending)
        setSteadyState (programmePowerFilter, programmePower);
    noiseMeterResetPending = false;

    const auto noise = noisePowerFilter.processFrame (N * N);
    const auto programme = programmePowerFilter.processFrame (programmePower);

    // Per channel at most 1: silence with noise reads 0 dB rather than infinity, and no noise reads 0.
    const auto channelRatio = [] (double noisePower, double signalPower) {
        // Written as a negation so that NaN also reads 0.
        if (! (noisePower > 0.0))
            return 0.0;
        return std::min (1.0, noisePower / std::max (signalPower, 2.5e-13));
    };
    // Each channel is capped before the mean: a silent left channel with noise counts 1, and with
    // 0.01 on the right the ratio is 0.505.
    const double ratio = 0.5 * (channelRatio (noise.left, programme.left) + channelRatio (noise.right, programme.right));

    fadeDry.frames[0] = {};
    fadeWet.frames[0] = { ratio, ratio };
    noiseFadeIn.process (fadeDry, fadeWet);
    noiseSmoother.processSample (fadeWet.frames[0].left);
}

// One step of the pickup-change ramp. The fade writes its mix into the wet frame: the target at
// position 0, the pickup when fully on.
StereoFrame PickupModel::stepFade (StereoFrame pickup, StereoFrame target) noexcept
{
    fadeDry.frames[0] = target;
    fadeWet.frames[0] = pickup;
    typeFade.process (fadeDry, fadeWet);
    return fadeWet.frames[0];
}

// One frame through the whole model; a and b are the walls, d the offset that moves them apart.
// processSteadyChunk repeats these stages in block form, so a change to the order, the random
// draws or the meters here has to be made there as well.
void PickupModel::processSample (double a, double b, double radius, double d, bool isPlaying, double& mid, double& side) noexcept
{
    // Bad input never reaches the filters.
    if (! isFinite (a)) a = 0.0;
    if (! isFinite (b)) b = 0.0;
    if (! isFinite (d)) d = 0.0;
    if (! isFinite (radius)) radius = TonearmModel::smallestRadius;

    // 1. A deferred pickup change waits for the fade to reach the ideal walls.
    if (typeChangePending)
    {
        // stepFade moves the ramp further down with each following sample. On the sample that
        // finds it at 0 the new pickup is loaded and the ideal walls are still played; the next
        // sample turns the fade back on.
        typeFade.setOff (true);
        if (typeFade.getPosition() == 0)
        {
            if (currentType != requestedType)
                applyPickupType();
            typeChangePending = false;
        }
    }
    else
    {
        typeFade.setOff (false);
    }
    processedSinceReset = true;

    // 2. Crossing walls meet in the middle.
    if (a > b)
        a = b = (a + b) * 0.5;
    // The offset comes after the crossing check, so walls at 2 and 0 first meet at 1 and are then
    // spread to 1 - d and 1 + d.
    double A = a - d;
    double B = b + d;

    // 3. The switching sample: the ideal walls, delayed like the played signal.
    if (typeFade.isFullyOff())
    {
        // Both delays run here as well, so the switching sample arrives with the same latency as
        // the played signal and the delay lines have no gap.
        const auto w = wow.processFixed ({ A, B });
        const auto ideal = referenceDelay.processSample ({ (w.left + w.right) * 0.5, (w.left - w.right) * 0.5 });
        mid = deltaMode ? 0.0 : ideal.left;
        side = deltaMode ? 0.0 : ideal.right;
        return;
    }

    // 4. Wear.
    StereoFrame wearPair {};
    if (wearActive)
    {
        // Each wall's change is kept apart from the sum, because the distortion meter needs it
        // again.
        wearPair = { wear[0].process (A), wear[1].process (B) };
        A += wearPair.left;
        B += wearPair.right;
    }

    // What the noise and defects add, for the noise meter: walls (A, B) here, mid/side at the surface noise.
    StereoFrame addedWalls {};

    // 5. Dust and wall noise.
    if (isPlaying)
    {
        StereoFrame dust {};
        if (dustActive)
        {
            const double cA = crackle[0].process (d, radius);
            const double cB = crackle[1].process (d, radius);
            const double kA = clicks[0].process();
            const double kB = clicks[1].process();
            // The minus sign mirrors wall B, so equal impulses on both walls push them towards
            // each other.
            dust = dustFilter.processFrame ({ cA + kA, -(cB + kB) }) * dustGain;
        }

        StereoFrame noise {};
        if (noiseActive)
        {
            // The mean of three uniform draws is closer to a bell curve than one draw. Wall A
            // takes z[3] to z[5] and wall B z[0] to z[2]; runFront has to draw in the same order
            // to give the same noise.
            double z[6];
            for (auto& v : z)
                v = wallNoiseRandom.nextBipolar() * wallNoiseRandom.getAmount();
            noise = wallNoiseFilter.processFrame (StereoFrame { (z[3] + z[4] + z[5]) / 3.0, (z[0] + z[1] + z[2]) / 3.0 } * noiseGain);
        }

        // Runs even with dust and noise off, so that a tail in the shaper rings out.
        const auto shaped = displacementShaper.processFrame (dust + noise);
        A += shaped.left;
        B += shaped.right;
        addedWalls = shaped;
    }

    // 6. Quantisation and speed variation, or the plain delay of the same length.
    StereoFrame walls;
    if (noiseActive)
    {
        double* positions[2] = { &A, &B };
        double* added[2] = { &addedWalls.left, &addedWalls.right };
        for (int i = 0; i < 2; ++i)
        {
            double& p = *positions[i];
            const double unquantised = p;
            const double q = quantisationStep;
            // Rounds back towards the last step, which gives hysteresis. With q = 1 and a last
            // position of 3, both 3.7 and 2.4 give 3, and only 4 or 2 moves it. The rounding error
            // also goes into added, so the noise meter counts it.
            p = p > quantisedPosition[i] ? std::floor (p / q) * q : std::ceil (p / q) * q;
            quantisedPosition[i] = p;
            *added[i] += p - unquantised;
        }
        walls = wow.process ({ A, B });
    }
    else
    {
        walls = wow.processFixed ({ A, B });
    }

    // 7. Stylus contact.
    walls = stylusContact.process (walls, radius);
    A = walls.left;
    B = walls.right;

    // 8. Reference for delta mode and the meter.
    const auto reference = referenceDelay.processSample ({ (A + B) * 0.5, (A - B) * 0.5 });

    // 9. Tracing.
    const auto traced = traceWalls (A, B, radius);

    // 10. Cartridge.
    auto q = preFilter.processFrame ({ traced.left + traced.right, traced.left - traced.right });
    // Left and right each have their own gain and bias. The post-filter undoes the pre-filter, so
    // what remains of the pair is how it shapes the distortion.
    q.left = nonlinearity[0].process (q.left);
    q.right = nonlinearity[1].process (q.right);
    q = postFilter.processFrame (q);
    StereoFrame out { (q.left + q.right) * 0.5, (q.left - q.right) * 0.5 };

    // 11. Distortion meter.
    if (distortionMeterActive)
        updateDistortionMeter (reference, out, wearPair);

    // 12. Surface noise.
    StereoFrame addedMidSide { (addedWalls.left + addedWalls.right) * 0.5, (addedWalls.left - addedWalls.right) * 0.5 };
    // Surface noise joins after the distortion meter has read out, so it does not count as
    // distortion. In delta mode it is left out, as out is replaced below anyway.
    if (isPlaying && ! deltaMode && noiseActive)
    {
        const auto s = surfaceNoiseEmphasis.processFrame ({ surfaceNoise[0].process(), surfaceNoise[1].process() }) * noiseGain;
        out += s;
        addedMidSide += s;
    }

    // Without noise and dust nothing is added: the meter rests at exactly 0 and restarts when one comes on.
    // It reads the programme as the distortion meter weighted it, so it runs only while that one does (and
    // restarts with it).
    if (noiseActive || dustActive)
    {
        if (distortionMeterActive)
            updateNoiseMeter (addedMidSide);
    }
    else if (! noiseMeterResetPending)
        resetNoiseMeter();

    // 13. Delta: what the tracing changes.
    if (deltaMode)
        out = traced - reference;

    // 14. Cartridge response and coils; a running pickup change fades against the ideal walls.
    out = cartridgeResponse.process (out);
    // In delta mode the fade goes to silence, because the ideal walls differ from themselves by
    // nothing.
    out = stepFade (out, deltaMode ? StereoFrame {} : reference);
    meterResetPending = false;

    if (! isFinite (out.left) || ! isFinite (out.right))
    {
        // A non-finite value would stay in the recursive filters for good, so the state is cleared
        // and this frame is silent.
        reset();
        out = {};
    }

    mid = out.left;
    side = out.right;
}

// Feeds walls into the delay lines and the tonearm histories without playing them, so that later
// frames find real neighbours instead of zeros. No noise, wear or cartridge stage runs.
void PickupModel::feedHistory (double a, double b) noexcept
{
    if (! isFinite (a)) a = 0.0;
    if (! isFinite (b)) b = 0.0;

    referenceDelay.processSample ({ (a + b) * 0.5, (a - b) * 0.5 });
    const auto w = wow.processFixed ({ a, b });
    pushWalls (w.left, w.right);
}

void PickupModel::processBlock (const double* a, const double* b, const double* radius, const double* d, bool isPlaying,
                                StereoFrame* out, int n) noexcept
{
    for (int start = 0; start < n; start += chunkFrames)
    {
        // The path is chosen per stretch: a fade that ends in the middle of one still finishes
        // that stretch sample by sample.
        const int count = std::min (chunkFrames, n - start);

        // A pending change, a running fade or an unprepared model: sample by sample.
        if (typeChangePending || ! typeFade.isFullyOn() || ! frontState.has_value())
        {
            for (int i = start; i < start + count; ++i)
                processSample (a[i], b[i], radius[i], d[i], isPlaying, out[i].left, out[i].right);
            continue;
        }

        processSteadyChunk (a + start, b + start, radius + start, d + start, isPlaying, out + start, count);
    }
}

// Copies only the stages the coming stretch will advance. restoreFrontState tests the same flags,
// so they must not change between the two calls. quantisedPosition, wow and the reference delay
// are left out, since the recovery ends in reset(), which handles them.
void PickupModel::saveFrontState (bool isPlaying) noexcept
{
    auto& s = *frontState;
    if (wearActive)
    {
        s.wear[0] = wear[0];
        s.wear[1] = wear[1];
    }
    if (isPlaying)
    {
        if (dustActive)
        {
            s.crackle[0] = crackle[0];
            s.crackle[1] = crackle[1];
            s.clicks[0] = clicks[0];
            s.clicks[1] = clicks[1];
            s.dustFilter = dustFilter;
        }
        if (noiseActive)
        {
            s.wallNoiseRandom = wallNoiseRandom;
            s.wallNoiseFilter = wallNoiseFilter;
        }
        s.displacementShaper = displacementShaper;
    }
    s.stylusContact = stylusContact;
}

void PickupModel::restoreFrontState (bool isPlaying) noexcept
{
    const auto& s = *frontState;
    if (wearActive)
    {
        wear[0] = s.wear[0];
        wear[1] = s.wear[1];
    }
    if (isPlaying)
    {
        if (dustActive)
        {
            crackle[0] = s.crackle[0];
            crackle[1] = s.crackle[1];
            clicks[0] = s.clicks[0];
            clicks[1] = s.clicks[1];
            dustFilter = s.dustFilter;
        }
        if (noiseActive)
        {
            wallNoiseRandom = s.wallNoiseRandom;
            wallNoiseFilter = s.wallNoiseFilter;
        }
        displacementShaper = s.displacementShaper;
    }
    stylusContact = s.stylusContact;
}

// Steps 2 and 4 to 8 of processSample for n frames, each stage running over the whole stretch
// before the next one starts. The results stay in f, where tracing, delta mode, meters and
// recovery read them.
void PickupModel::runFront (const double* a, const double* b, const double* radius, const double* d, bool isPlaying,
                            FrontChunk& f, int n) noexcept
{
    // Bad input never reaches the filters; crossing walls meet in the middle.
    for (int i = 0; i < n; ++i)
    {
        double ai = a[i], bi = b[i], di = d[i], ri = radius[i];
        if (! isFinite (ai)) ai = 0.0;
        if (! isFinite (bi)) bi = 0.0;
        if (! isFinite (di)) di = 0.0;
        if (! isFinite (ri)) ri = TonearmModel::smallestRadius;
        if (ai > bi)
            ai = bi = (ai + bi) * 0.5;
        f.A[i] = ai - di;
        f.B[i] = bi + di;
        f.radius[i] = ri;
        // The cleaned offset and radius are stored because later stages use them in place of the
        // raw input.
        f.offset[i] = di;
    }

    // Wear.
    if (wearActive)
    {
        StylusWear::processPair (wear[0], wear[1], f.A, f.B, f.wearPairs, n);
        for (int i = 0; i < n; ++i)
        {
            f.A[i] += f.wearPairs[i].left;
            f.B[i] += f.wearPairs[i].right;
        }
    }
    else
    {
        // The distortion meter reads wearPairs even without wear, so values from an earlier
        // stretch must not remain.
        std::fill (f.wearPairs, f.wearPairs + n, StereoFrame {});
    }

    // Dust and wall noise.
    if (isPlaying)
    {
        auto* dust = f.dust;
        auto* noise = f.noise;
        if (dustActive)
        {
            auto* crackles = f.crackles;
            auto* clickPairs = f.clicks;
            // Crackle and clicks can run one after the other, since each generator draws from its
            // own sources.
            CrackleGenerator::processPair (crackle[0], crackle[1], f.offset, f.radius, crackles, n);
            ClickGenerator::processPair (clicks[0], clicks[1], clickPairs, n);
            for (int i = 0; i < n; ++i)
                dust[i] = { crackles[i].left + clickPairs[i].left, -(crackles[i].right + clickPairs[i].right) };
            twolane::processStereoSection (dustFilter, dust, n);
            for (int i = 0; i < n; ++i)
                dust[i] = dust[i] * dustGain;
        }
        else
        {
            std::fill (dust, dust + n, StereoFrame {});
        }

        if (noiseActive)
        {
            // Six draws per sample in the per-sample order (z0 .. z5).
            const double amount = wallNoiseRandom.getAmount();
            auto& random = wallNoiseRandom;
            for (int i = 0; i < n; ++i)
            {
                // Separate declarators are evaluated from left to right, which fixes the order of
                // the draws. Putting the calls into one expression would lose that guarantee.
                const double z0 = random.nextBipolar() * amount, z1 = random.nextBipolar() * amount;
                const double z2 = random.nextBipolar() * amount, z3 = random.nextBipolar() * amount;
                const double z4 = random.nextBipolar() * amount, z5 = random.nextBipolar() * amount;
                noise[i] = StereoFrame { (z3 + z4 + z5) / 3.0, (z0 + z1 + z2) / 3.0 } * noiseGain;
            }
            twolane::processStereoSection (wallNoiseFilter, noise, n);
        }
        else
        {
            std::fill (noise, noise + n, StereoFrame {});
        }

        // Dust and noise are both filled by now, with zeros if switched off, so the sum needs no
        // cases.
        for (int i = 0; i < n; ++i)
            f.added[i] = dust[i] + noise[i];
        twolane::processStereoCascade (displacementShaper, f.added, n);

        for (int i = 0; i < n; ++i)
        {
            f.A[i] += f.added[i].left;
            f.B[i] += f.added[i].right;
        }
    }
    else
    {
        std::fill (f.added, f.added + n, StereoFrame {});
    }

    // Quantisation and speed variation, or the plain delay of the same length.
    if (noiseActive)
    {
        const double q = quantisationStep;
        double* positions[2] = { f.A, f.B };
        for (int channel = 0; channel < 2; ++channel)
        {
            // The channels do not depend on each other here, so each can run through the whole
            // stretch. The last position is written back so that the hysteresis carries on in the
            // next one.
            double* p = positions[channel];
            double last = quantisedPosition[channel];
            for (int i = 0; i < n; ++i)
            {
                const double unquantised = p[i];
                const double v = unquantised > last ? std::floor (unquantised / q) * q : std::ceil (unquantised / q) * q;
                p[i] = v;
                last = v;
                (channel == 0 ? f.added[i].left : f.added[i].right) += v - unquantised;
            }
            quantisedPosition[channel] = last;
        }
    }

    for (int i = 0; i < n; ++i)
        f.walls[i] = { f.A[i], f.B[i] };
    // The flag chooses between speed variation and the fixed delay, as the two branches in
    // processSample do.
    wow.processBlock (f.walls, n, noiseActive);

    // Stylus contact, then the reference for delta mode and the meter.
    stylusContact.processBlock (f.walls, f.radius, n);

    for (int i = 0; i < n; ++i)
    {
        const double A = f.walls[i].left, B = f.walls[i].right;
        f.reference[i] = { (A + B) * 0.5, (A - B) * 0.5 };
    }
    referenceDelay.process (f.reference, f.reference, n);
}

// The block form of processSample for a fully faded-in pickup; stepFade is left out because it
// would return the pickup unchanged. Scratch data lives in frontChunk and backChunk.
void PickupModel::processSteadyChunk (const double* a, const double* b, const double* radius, const double* d,
                                      bool isPlaying, StereoFrame* out, int n) noexcept
{
    processedSinceReset = true;
    // Front stages and tonearm geometry are saved before anything advances. A bad frame is found
    // only at the end, when each stage has already run past it.
    saveFrontState (isPlaying);
    tonearms[0].saveGeometry (tonearmStates[0]);
    tonearms[1].saveGeometry (tonearmStates[1]);

    auto& f = frontChunk;
    runFront (a, b, radius, d, isPlaying, f, n);

    // Tracing, frame by frame at twice the rate.
    auto* traced = backChunk.traced;
    traceWalls (f.walls, f.radius, traced, n);

    // Cartridge.
    auto* pickup = backChunk.pickup;
    // Mid/side becomes left/right for the cartridge, whose two nonlinearities work on channels,
    // and goes back afterwards.
    for (int i = 0; i < n; ++i)
        pickup[i] = { traced[i].left + traced[i].right, traced[i].left - traced[i].right };
    twolane::processStereoCascade (preFilter, pickup, n);
    CartridgeNonlinearity::processPair (nonlinearity[0], nonlinearity[1], pickup, n);
    twolane::processStereoCascade (postFilter, pickup, n);
    for (int i = 0; i < n; ++i)
        pickup[i] = { (pickup[i].left + pickup[i].right) * 0.5, (pickup[i].left - pickup[i].right) * 0.5 };

    // Surface noise.
    const bool addsSurface = isPlaying && ! deltaMode && noiseActive;
    auto* surface = backChunk.surface;
    if (addsSurface)
    {
        SurfaceNoise::processPair (surfaceNoise[0], surfaceNoise[1], surface, n);
        twolane::processStereoSection (surfaceNoiseEmphasis, surface, n);
        for (int i = 0; i < n; ++i)
            surface[i] = surface[i] * noiseGain;
    }

    // Delta, then the cartridge response and coils (no fade runs here).
    auto* result = backChunk.result;
    for (int i = 0; i < n; ++i)
    {
        // pickup stays free of surface noise, because the distortion meter reads it below.
        auto o = pickup[i];
        if (addsSurface)
            o += surface[i];
        if (deltaMode)
            o = traced[i] - f.reference[i];
        result[i] = o;
    }
    cartridgeResponse.processBlock (result, n);

    // Meters, then the output; the first non-finite sample resets as processSample does.
    const bool metersNoise = noiseActive || dustActive;
    // The meters run frame by frame after the audio, in the order of processSample: distortion,
    // noise, then the check for a bad result.
    for (int i = 0; i < n; ++i)
    {
        if (distortionMeterActive)
            updateDistortionMeter (f.reference[i], pickup[i], f.wearPairs[i]);

        if (metersNoise)
        {
            if (distortionMeterActive)
            {
                const auto w = f.added[i];
                StereoFrame addedMidSide { (w.left + w.right) * 0.5, (w.left - w.right) * 0.5 };
                if (addsSurface)
                    addedMidSide += surface[i];
                updateNoiseMeter (addedMidSide);
            }
        }
        else if (! noiseMeterResetPending)
            resetNoiseMeter();

        meterResetPending = false;

        const auto o = result[i];
        if (! isFinite (o.left) || ! isFinite (o.right))
        {
            // Every stage ran past this frame. A reset clears what comes after the tracing, but not what
            // the stages before it and the tonearms' geometry keep: bring those back to this frame, then
            // reset, and play the rest frame by frame.
            restoreFrontState (isPlaying);
            // Replays the front stages up to and including the bad frame, so random sources and
            // countdowns stand where processSample would have left them. With n = 64 and i = 10,
            // 11 frames are replayed and the last 53 go through processSample.
            runFront (a, b, radius, d, isPlaying, f, i + 1);
            for (int arm = 0; arm < 2; ++arm)
            {
                tonearms[arm].restoreGeometry (tonearmStates[arm]);
                for (int j = 0; j <= i; ++j)
                {
                    // Two tracing frames per frame, as traceWalls runs them.
                    tonearms[arm].followRadius (f.radius[j]);
                    tonearms[arm].followRadius (f.radius[j]);
                }
            }
            reset();
            out[i] = {};

            // Starts from the cleared state. Frames before i were already written and stay as they
            // are.
            for (int j = i + 1; j < n; ++j)
                processSample (a[j], b[j], radius[j], d[j], isPlaying, out[j].left, out[j].right);
            return;
        }

        out[i] = o;
    }
}

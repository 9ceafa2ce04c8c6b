#include "engine/groove/GrooveSimulator.h"

#include "dsp/AnalogSection.h"
#include "dsp/BiquadDesign.h"
#include "dsp/ToleranceRandom.h"
#include "engine/ExcursionShaping.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <utility>

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double riaaCornerHz = 2122.065907891938; // 1 / (2 pi 75 us)
    constexpr std::int64_t seekJumpSamples = 4096;
    constexpr double wallLimit = 0.0005;

    // Beyond any level the limiters let through, and small enough to keep every state finite.
    constexpr double inputLimit = 16.0;
    constexpr double outputLimit = 16.0;

    double sanitised (double x, double limit) noexcept
    {
        if (! std::isfinite (x))
            return 0.0;

        return std::clamp (x, -limit, limit);
    }

    std::int32_t slotIndex (std::int64_t sideSample, double samplesPerSlot) noexcept
    {
        return SlotCursor::indexOf (sideSample, samplesPerSlot);
    }

    double firstOrderMagnitude (double b0, double b1, double A1, double f) noexcept
    {
        const auto zInverse = std::polar (1.0, -twoPi * f);
        return std::abs ((b0 + b1 * zInverse) / (1.0 - A1 * zInverse));
    }
}

//==============================================================================
void GrooveSimulator::HistoryRing::setLength (std::uint32_t n)
{
    n = std::max (n, 1u);

    if (n != length)
    {
        values.allocate (n, AudioMemory::InChild::zeroed);
        length = n;
        position = 0;
    }
}

//==============================================================================
GrooveSimulator::GrooveSimulator()
{
    sidePlanners.push_back (std::make_unique<SidePlanner>());
    radiusHistory.setLength (1);
    monitorSelected = pickupType < 2;
    monitorRamp.setOff (monitorSelected);
    monitorRamp.setLength (1600);
    grooveBuffer.setRadiusOffset (discPositionRadius);
}

GrooveSimulator::~GrooveSimulator() = default;

SidePlanner& GrooveSimulator::activePlanner() const noexcept
{
    const auto index = std::clamp (activeSide.load (std::memory_order_relaxed), 0, (std::int32_t) sidePlanners.size() - 1);
    return *sidePlanners[(size_t) index];
}

SidePlanner* GrooveSimulator::getSidePlanner (std::int32_t i) const noexcept
{
    if (i == -1)
        return &activePlanner();

    if (i < 0 || i >= (std::int32_t) sidePlanners.size())
        return nullptr;

    return sidePlanners[(size_t) i].get();
}

double GrooveSimulator::plannerSamplesPerRevolution (const SidePlanner& planner) const noexcept
{
    const auto n = planner.getSamplesPerRevolution();
    return n > 0.0 && std::isfinite (n) ? n : 60.0 / rpm * sampleRate;
}

//==============================================================================
void GrooveSimulator::prepare (double newSampleRate, std::int32_t newSeed)
{
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        return;

    // The rings are resized below keeping their newest history: what a seek or restart deferred is
    // written first, against the old lengths.
    writeAllDeferred();

    const auto R = newSampleRate;
    sampleRate = R;
    seed = newSeed;

    for (auto& planner : sidePlanners)
        planner->setSampleRate (R);

    excursionShaper.copyCoefficients (ExcursionShaping::designShaper (R));
    inputHighPass.copyCoefficients (designHighPassBiquad (10.0 / R, 0.7071067811865476));

    // Velocity: the complement of a one-pole low-pass at 30 kHz. At rates where that low-pass is a
    // pass-through its complement is zero and cannot be normalised; a plain first difference is then the
    // velocity instead.
    auto velocity = designOnePoleHighPass (30000.0 / R);

    if (velocity.b0 == 0.0 && velocity.b1 == 0.0)
    {
        velocity.b0 = 1.0;
        velocity.b1 = -1.0;
        velocity.A1 = 0.0;
    }

    const auto velocityGain = firstOrderMagnitude (velocity.b0, velocity.b1, velocity.A1, 1000.0 / R);

    if (velocityGain > 0.0 && std::isfinite (velocityGain))
    {
        velocity.b0 /= velocityGain;
        velocity.b1 /= velocityGain;
    }

    velocityDecoder.copyCoefficients (velocity);
    designRiaaDecoders (seed, R);

    measurements.prepare (R);

    const auto revolutionSeconds = 60.0 / rpm;
    const auto lookaheadSeconds = revolutionSeconds * lookaheadRevolutions;
    const auto L = (std::uint32_t) std::max (1.0, std::ceil (lookaheadSeconds * R));
    const auto previousLength = (std::uint32_t) std::max (1.0, std::ceil ((revolutionSeconds - lookaheadSeconds) * R));
    revolutionSamples = (std::int32_t) std::ceil (revolutionSeconds * R);
    landWindow = (std::int32_t) std::ceil (15.0 / 195.0 * R);

    halfWidthMin.setLength (L, 0.0);
    halfWidthAverage.setLength (L, 0.0);
    excursionLookahead.setDelay (0.0, 0.0, L, {});
    wallLookahead.setDelay (0.0, 0.0, L, {});
    lookaheadInputDelay.setDelay (0.0, 0.0, L, {});
    spacingMax.setLength (L + 1, 0.0);
    spacingAverage.setLength (L, 0.0);
    previousInnerWall.setDelay (0.0, 0.0, previousLength, 0.0);
    radiusHistory.setLength ((std::uint32_t) revolutionSamples);
    landMax.setLength ((std::uint32_t) landWindow, 0.0);
    landMin.setLength ((std::uint32_t) landWindow, 0.0);
    lookaheadSamples = (std::int32_t) L;
    // The look-ahead rings kept their newest frames, as many as the new length holds: a count made at the
    // old rate must not stand for more than that (Insane to Precise would read 200 %).
    lookaheadFilled = std::min (lookaheadFilled, lookaheadSamples);
    pitchSmoother.copyCoefficients (designLowPassBiquad (0.1125, 0.5));
    grooveWidthFast = designOnePoleLowPass (318.30988618379064 / R).getCoefficients();
    grooveWidthSlow = designOnePoleLowPassForMovingAverage (2.0 * lookaheadSeconds * R).getCoefficients();

    cutterFeedback.prepare (R, seed + 8);
    pickupModel.prepare (R);
    stylusTracker.setSampleRate (R);
    grooveBuffer.setSampleRate (R);
    trackerLatency = (std::int32_t) stylusTracker.getLatency();

    monitorRamp.setOff (monitorSelected);
    monitorRamp.setLength ((std::uint32_t) std::floor (0.05 * R + 0.5));
    monitorDelay.setDelay (0.0, 0.0, pickupModel.getLatency(), {});
    dryDelay.setDelay (0.0, 0.0, (std::uint32_t) trackerLatency, {});
    excursionDelay.setDelay (0.0, 0.0, (std::uint32_t) trackerLatency, {});
    halfWidthDelay.setDelay (0.0, 0.0, (std::uint32_t) trackerLatency, 0.0);
    warmupSamples = (std::int32_t) std::ceil (warmupSeconds * R);

    // One revolution of slots plus the Catmull-Rom neighbours, and the land window's slots.
    const auto slotsPerRevolution = (size_t) std::ceil (revolutionSeconds * SidePlanner::slotsPerSecond);
    seekSlots.reserve (slotsPerRevolution + 8);
    seekSlots.resize (seekSlots.capacity());
    landSlots.reserve ((size_t) std::ceil (15.0 / 195.0 * SidePlanner::slotsPerSecond) + 4);
    landSlots.resize (landSlots.capacity());
}

void GrooveSimulator::designRiaaDecoders (std::int32_t decoderSeed, double rate) noexcept
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return;

    const auto tolerance = pickupType == 2 ? 0.01 : pickupType == 3 ? 0.025 : pickupType == 4 ? 0.02 : 0.0;
    constexpr double T0 = 0.05305164769729845;
    constexpr double Tn = 7.5e-5;

    const auto design = [&] (Biquad& decoder, std::int64_t offset)
    {
        ToleranceRandom random ((std::uint64_t) ((std::int64_t) decoderSeed + offset), tolerance);
        const auto T1 = random.vary (0.00318);
        const auto T3 = random.vary (7.5e-5);
        const auto T2 = random.vary (0.000318);

        // velocity-sensing playback (differentiation flattened below 3 Hz) with the RIAA playback curve
        const auto section = AnalogSection::make (T2 * T0 / (Tn * Tn), (T2 + T0) / Tn, 1.0,
                                                  T1 * T3 / (Tn * Tn), (T1 + T3) / Tn, 1.0);
        auto b = section.bilinear (riaaCornerHz / rate);
        const auto g = std::abs (b.responseAt (1000.0 / rate));

        if (g > 0.0 && std::isfinite (g))
        {
            b.b0 /= g;
            b.b1 /= g;
            b.b2 /= g;
        }

        decoder.copyCoefficients (b);
    };

    design (riaaDecodeLeft, 17);
    design (riaaDecodeRight, 18);
}

void GrooveSimulator::setPickupType (std::int32_t type, std::int32_t newSeed, double rate) noexcept
{
    pickupType = std::clamp (type, 0, 4);

    if (pickupType >= 2)
    {
        pickupModel.setPickupType (pickupType, newSeed + 5, rate);
        monitorSelected = false;
    }
    else
    {
        monitorSelected = true;
    }

    monitorRamp.setOff (monitorSelected);
    designRiaaDecoders (newSeed, rate);
}

//==============================================================================
void GrooveSimulator::reset() noexcept
{
    const auto& planner = activePlanner();
    const auto initialHalf = -0.5 * planner.getSettings().initialGrooveWidth;

    settleSwitches();
    monitorDelay.reset();
    dryDelay.reset();
    excursionDelay.reset();
    halfWidthDelay.reset (initialHalf);

    // Planners another engine still feeds, or fed up to now, keep their feed.
    if (! feedContinues)
        for (auto& p : sidePlanners)
            p->resetFeed();

    inputHighPass.reset();
    excursionShaper.reset();
    riaaDecodeLeft.reset();
    riaaDecodeRight.reset();
    cutterFeedback.reset();
    pickupModel.reset();

    if (mode == 1)
    {
        grooveBuffer.clear();
        stylusTracker.requestRefill();
        resetGroove();
    }
    else
    {
        ringSource.excursion.begin (excursionLookahead.getLength()); // cleared as they are read
        ringSource.monitorInput.begin (lookaheadInputDelay.getLength());
        stylusTracker.requestRefill();
        seek (lastPosition);
    }

    measurements.reset();

    grooveWidthX1 = initialHalf;
    grooveWidthY1 = (grooveWidthFast.b0 + grooveWidthFast.b1) * initialHalf / (1.0 - grooveWidthFast.A1);

    pitchSmoother.reset();
    const auto p = planner.getSettings().fixedPitch != 0.0 ? planner.getSettings().fixedPitch : fixedPitch;
    const auto denominator = 1.0 - pitchSmoother.A1 - pitchSmoother.A2;

    if (hasFixedPitch() && p != 0.0 && denominator != 0.0)
    {
        pitchSmoother.x1 = pitchSmoother.x2 = p;
        pitchSmoother.y1 = pitchSmoother.y2 = (pitchSmoother.b0 + pitchSmoother.b1 + pitchSmoother.b2) * p / denominator;
    }

    pushSkipCounter = 0;
    recordCounter = 0;
    measuringGoesOnIn = -1;
    velocityDecoder.reset();
}

void GrooveSimulator::settleSwitches() noexcept
{
    monitorRamp.setOff (monitorSelected);
    monitorRamp.setLength (monitorRamp.getLength()); // snaps to its target
}

void GrooveSimulator::resetGroove() noexcept
{
    const auto& planner = activePlanner();
    const auto& settings = planner.getSettings();
    const auto iw = settings.initialGrooveWidth;
    const auto land = settings.land;

    lookaheadFilled = 0;

    if (pushSkipCounter != 0)
        pushSkipCounter = pushSkipExtra + trackerLatency;

    const auto a = -0.5 * iw;
    halfWidthAverage.fill (a);
    halfWidthMin.fill (a);
    spacingMax.fill (land - a);
    spacingAverage.fill (land - a);

    // The look-ahead rings start empty, the inner-wall history at a, and the radius history is a
    // synthetic previous revolution one pitch (initial width plus land) outside, ending at offset 0; all
    // written as they are read.
    auto& source = ringSource;
    source.fromSeek = false;
    source.restartHalfWidth = a;
    source.restartWidth = iw;
    source.restartLand = land;
    source.restartLength = std::floor (plannerSamplesPerRevolution (planner) + 0.5);
    source.excursion.begin (excursionLookahead.getLength());
    source.monitorInput.begin (lookaheadInputDelay.getLength());
    source.wallPairs.begin (wallLookahead.getLength());
    source.innerWall.begin (previousInnerWall.getLength());
    source.radius.begin (radiusHistory.size());
    radiusHistory.position = 0;

    pitch = land + iw;
    landMax.fill (0.0);
    landMin.fill (0.0);
    freeRunSamples = 0;
    radiusAtMeasureStart = 0.0;
    predictedFill = 0.0;
    predictedSideSeconds = 0.0;
    radius = 0.0;
}

//==============================================================================
void GrooveSimulator::seek (std::int64_t samplePosition) noexcept
{
    const auto& planner = activePlanner();
    const auto S = planner.getSamplesPerSlot() > 0.0 ? planner.getSamplesPerSlot() : sampleRate / SidePlanner::slotsPerSecond;
    const auto lt = lateralTrim;
    const auto vt = verticalTrim;

    seekedSide = activeSide;
    measuringGoesOnIn = -1;
    const auto s = samplePosition - planner.getBeginSample();
    pushSkipCounter = trackerLatency;
    recordCounter = 0;

    const auto s1 = s - (std::int64_t) spacingMax.getLength();
    const auto nRev = (std::int64_t) radiusHistory.size();
    const auto slotA = slotIndex (s1, S);
    const auto a = planner.readSlot (slotA);
    const auto b = a.minusHalfWidth;
    halfWidthAverage.fill (b);
    halfWidthMin.fill (b);

    const auto slotC = slotIndex (s1 - nRev, S);
    const auto c = planner.readSlot (slotC);
    const auto diff = c.radius - a.radius;
    spacingMax.fill (diff + b);
    spacingAverage.fill (diff + b);

    // slots c - 1 .. a + 2 (the interpolation reaches one beyond a + 1) into storage sized in prepare
    const auto first = (std::int64_t) slotC - 1;
    const auto wanted = std::max<std::int64_t> (1, (std::int64_t) slotA + 2 - first + 1);
    seekSlots.resize ((size_t) std::min<std::int64_t> (wanted, (std::int64_t) seekSlots.capacity()));
    planner.readSlots ((std::int32_t) first, seekSlots);

    // The previous revolution's inner wall, its radii (Catmull-Rom through the slot radii) and the wall
    // pairs of the look-ahead (only its last L samples, after zeros): written as they are read.
    auto& source = ringSource;
    source.fromSeek = true;
    source.samplesPerSlot = S;
    source.lateralTrim = lt;
    source.verticalTrim = vt;
    source.firstSlot = (std::int32_t) first;
    source.curveValid = false;
    source.cachedValid = false;

    const auto previousLength = (std::int64_t) previousInnerWall.getLength();
    const auto wallStart = s1 - previousLength;
    const auto lookahead = (std::int64_t) wallLookahead.getLength();
    const auto pairsStart = std::max (wallStart, s1 - lookahead);
    source.revolutionStart = s1 - nRev;
    source.wallStart = wallStart;
    source.pairsStart = pairsStart;
    source.pairZeros = (std::uint32_t) (lookahead - (s1 - pairsStart));
    source.radius.begin ((std::uint32_t) nRev);
    source.innerWall.begin ((std::uint32_t) previousLength);
    source.wallPairs.begin ((std::uint32_t) lookahead);
    radiusHistory.position = 0;

    const auto innerReach = [&] (const CoarseSlot& slot) { return lt * slot.lateralMin + vt * slot.verticalMin; };
    const auto outerReach = [&] (const CoarseSlot& slot) { return lt * slot.lateralMax - vt * slot.verticalMin; };

    // the land windows: the outward reach before s, the inner reach before the inner-wall history
    const auto W = (std::int64_t) landWindow;
    const auto landFirst = (std::int64_t) slotIndex (s - W, S);
    const auto landCount = (std::int64_t) slotIndex (s - 1, S) - landFirst + 1;
    landSlots.resize ((size_t) std::max<std::int64_t> (0, std::min (landCount, (std::int64_t) landSlots.capacity())));
    planner.readSlots ((std::int32_t) landFirst, landSlots);

    SlotCursor landCursor;

    landMax.rebuild ([&] (std::uint32_t i)
    {
        const auto j = landCursor.at (s - W + (std::int64_t) i, S);
        const auto index = (std::int64_t) j - landFirst;
        return outerReach (index >= 0 && index < (std::int64_t) landSlots.size() ? landSlots[(size_t) index]
                                                                                 : seekSlotAt (j));
    });

    landMin.rebuild ([&] (std::uint32_t i)
    {
        return innerReach (seekSlotAt (landCursor.at (wallStart - W + (std::int64_t) i, S)));
    });

    radius = seekRadiusAt (s1 - 1); // the newest radius of the rebuilt revolution
    pitch = diff;
    currentSlot = slotIndex (s, S);
    currentSlotMarkerKnown = planner.tryIsMarkerSlot (currentSlot, currentSlotIsMarker);
}

const CoarseSlot& GrooveSimulator::seekSlotAt (std::int32_t index) noexcept
{
    auto& source = ringSource;
    const auto offset = (std::int64_t) index - source.firstSlot;

    if (offset >= 0 && offset < (std::int64_t) seekSlots.size())
        return seekSlots[(size_t) offset];

    if (! source.cachedValid || index != source.cachedIndex)
    {
        source.cached = activePlanner().readSlot (index);
        source.cachedIndex = index;
        source.cachedValid = true;
    }

    return source.cached;
}

double GrooveSimulator::seekRadiusAt (std::int64_t sample) noexcept
{
    auto& source = ringSource;
    const auto position = (double) sample / source.samplesPerSlot;
    const auto g = std::floor (position);
    const auto f = position - g;
    const auto gi = (std::int32_t) std::clamp (g, -2.0e9, 2.0e9);

    if (! source.curveValid || gi != source.curveSlot)
    {
        const auto y0 = seekSlotAt (gi - 1).radius;
        const auto y1 = seekSlotAt (gi).radius;
        const auto y2 = seekSlotAt (gi + 1).radius;
        const auto y3 = seekSlotAt (gi + 2).radius;
        const auto m1 = (y2 - y0) * 0.5;
        const auto m2 = (y3 - y1) * 0.5;
        source.y1 = y1;
        source.c1 = m1;
        source.c2 = 3.0 * (y2 - y1) - 2.0 * m1 - m2;
        source.c3 = 2.0 * (y1 - y2) + m1 + m2;
        source.curveSlot = gi;
        source.curveValid = true;
    }

    return source.y1 + f * source.c1 + f * f * source.c2 + f * f * f * source.c3;
}

void GrooveSimulator::writeDeferredGrooveRings (std::uint32_t frames) noexcept
{
    auto& source = ringSource;
    const auto S = source.samplesPerSlot;

    if (source.radius.pending())
        source.radius.write (frames, [&] (std::uint32_t ahead, std::uint32_t k)
        {
            auto index = radiusHistory.position + ahead;
            if (index >= radiusHistory.size())
                index -= radiusHistory.size();

            const auto n = source.restartLength;
            radiusHistory.values[index] = source.fromSeek ? seekRadiusAt (source.revolutionStart + (std::int64_t) k)
                                        : n > 0.0 ? (source.restartWidth + source.restartLand) * (n - (double) k) / n
                                                  : 0.0;
        });

    // Consecutive entries mostly share a slot: its index and data are looked up once per slot.
    SlotCursor cursor;
    std::int32_t lastIndex = 0;
    const CoarseSlot* lastSlot = nullptr;
    const auto slotAt = [&] (std::int64_t sample) -> const CoarseSlot&
    {
        const auto index = cursor.at (sample, S);

        if (lastSlot == nullptr || index != lastIndex)
        {
            lastSlot = &seekSlotAt (index);
            lastIndex = index;
        }

        return *lastSlot;
    };

    if (source.innerWall.pending())
        source.innerWall.write (frames, [&] (std::uint32_t ahead, std::uint32_t k)
        {
            auto& entry = previousInnerWall.upcoming (ahead);

            if (source.fromSeek)
            {
                const auto& slot = slotAt (source.wallStart + (std::int64_t) k);
                entry = source.lateralTrim * slot.lateralMin + source.verticalTrim * slot.verticalMin + slot.minusHalfWidth;
            }
            else
            {
                entry = source.restartHalfWidth;
            }
        });

    // seekSlotAt may hand out one shared entry for slots past the seek's own: the other ring looks afresh.
    lastSlot = nullptr;

    if (source.wallPairs.pending())
        source.wallPairs.write (frames, [&] (std::uint32_t ahead, std::uint32_t k)
        {
            auto& entry = wallLookahead.upcoming (ahead);

            if (source.fromSeek && k >= source.pairZeros)
            {
                const auto& slot = slotAt (source.pairsStart + (std::int64_t) (k - source.pairZeros));
                entry = { source.lateralTrim * slot.lateralMin + source.verticalTrim * slot.verticalMin,
                          source.lateralTrim * slot.lateralMax - source.verticalTrim * slot.verticalMin };
            }
            else
            {
                entry = {};
            }
        });

    if (source.excursion.pending())
        source.excursion.write (frames, [&] (std::uint32_t ahead, std::uint32_t) { excursionLookahead.upcoming (ahead) = {}; });
}

void GrooveSimulator::writeDeferredMonitorInput (std::uint32_t frames) noexcept
{
    if (ringSource.monitorInput.pending())
        ringSource.monitorInput.write (frames, [&] (std::uint32_t ahead, std::uint32_t) { lookaheadInputDelay.upcoming (ahead) = {}; });
}

void GrooveSimulator::writeAllDeferred() noexcept
{
    // Only before the rings change length: every deferred entry is written, oldest first.
    auto& source = ringSource;
    const auto largest = std::max ({ source.radius.total, source.innerWall.total, source.wallPairs.total,
                                     source.excursion.total, source.monitorInput.total });
    writeDeferredGrooveRings (largest);
    writeDeferredMonitorInput (largest);
}

//==============================================================================
void GrooveSimulator::updateCurrentSlot (const SidePlanner& planner, std::int64_t sideSample) noexcept
{
    const auto S = planner.getSamplesPerSlot();

    if (! (S > 0.0))
        return;

    const auto slot = currentSlotCursor.at (sideSample, S);

    if (slot != currentSlot || ! currentSlotMarkerKnown)
    {
        // While another thread replaces the marker bits the last slot's answer stands, and the next sample asks again.
        currentSlot = slot;
        currentSlotMarkerKnown = planner.tryIsMarkerSlot (slot, currentSlotIsMarker);
    }
}

void GrooveSimulator::computeGrooveRadius (StereoBlock& excursion, const double* negHalfWidth, double* radii,
                                           std::int64_t samplePosition) noexcept
{
    const auto& planner = activePlanner();
    const auto& settings = planner.getSettings();
    const auto frames = excursion.count;
    const auto samplesPerRevolution = plannerSamplesPerRevolution (planner);
    const auto sideStart = samplePosition - planner.getBeginSample();

    if (hasFixedPitch())
    {
        // the planner's pitch is the side's; the simulator's own stands in until the side has one
        const auto p = settings.fixedPitch != 0.0 ? settings.fixedPitch : fixedPitch;

        if (mode == 1)
        {
            pitch = p;

            for (int i = 0; i < frames; ++i)
            {
                radii[i] = radius;
                radius -= p / samplesPerRevolution;
            }
        }
        else
        {
            for (int i = 0; i < frames; ++i)
            {
                updateCurrentSlot (planner, sideStart + i);
                const auto d = currentSlotIsMarker ? settings.markerPitch : p;
                radii[i] = radius;
                pitch = pitchSmoother.processSample (d);
                radius -= pitch / samplesPerRevolution;
            }
        }

        lookaheadFilled = lookaheadSamples;
        return;
    }

    const auto iw = settings.initialGrooveWidth;
    const auto dynamicLand = settings.dynamicLandAmount;
    writeDeferredGrooveRings ((std::uint32_t) frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto frame = excursion.frames[i];
        const auto lat = (frame.left + frame.right) * 0.5 * lateralTrim;
        const auto vert = (frame.left - frame.right) * 0.5 * verticalTrim;
        const auto a = lat + vert;
        const auto b = lat - vert;

        const auto aOld = wallLookahead.processSample ({ a, b }).left;

        if (mode == 0)
            updateCurrentSlot (planner, sideStart + i);

        // the previous revolution's inner wall comes back out as this sample's is stored
        const double previous = previousInnerWall.processSample (aOld + negHalfWidth[i]);

        double spacing;

        if (mode == 0 && currentSlotIsMarker)
        {
            spacing = settings.markerPitch - iw * 0.5;
        }
        else
        {
            auto land = settings.land;

            if (dynamicLand != 0.0)
            {
                landMax.push (b);
                landMin.push (previous + iw * 0.5);
                land = softLandFactor (landMax.current(), landMin.current(), land, dynamicLand);
            }

            spacing = b - previous + land;
        }

        spacingMax.push (spacing);
        spacingAverage.push (spacingMax.current());
        const auto o = spacingAverage.getMean() - negHalfWidth[i];

        const auto candidate = radiusHistory.oldest() - o;

        if (radius > candidate)
            radius = candidate; // the groove only moves inward

        radii[i] = radius;
        radiusHistory.replaceOldest (radius);
        pitch = o;

        if (lookaheadFilled < lookaheadSamples)
            ++lookaheadFilled;
    }

    excursionLookahead.process (excursion);
}

//==============================================================================
void GrooveSimulator::syncMeasurementConfiguration() noexcept
{
    measurements.meterGain = meterGain;
    measurements.meterType = meterType;
    measurements.excursionScale = excursionScale;
    measurements.breakerIndication = breakerIndication;
    measurements.breakerAction = breakerAction;
    measurements.setPpmGain (ppmGain);
    measurements.setVuGain (vuGain);
}

void GrooveSimulator::process (StereoBlock& block, std::int64_t samplePosition, bool isPlaying) noexcept
{
    block.count = std::clamp (block.count, 0, StereoBlock::maxFrames);
    const auto frames = block.count;
    syncMeasurementConfiguration();
    activePlanner().takePendingSettings();

    // 1. host timeline: silence while stopped, a rebuild on start, a seek on jumps and side changes
    if (mode == 0)
    {
        if (! isPlaying)
        {
            block.clear();
            if (metersActive)
                measurements.updateLevelMeters (block);
            wasPlaying = false;
            feedContinues = feedHeld; // a new start warms the planners' feed again
            return;
        }

        if (! wasPlaying)
        {
            lastPosition = samplePosition;
            reset();
        }
        else if (const bool jumped = std::abs (samplePosition - lastPosition) >= seekJumpSamples; jumped || activeSide != seekedSide)
        {
            const auto counted = recordCounter;
            const bool measuringGoesOn = ! jumped && measuringGoesOnIn == activeSide.load();
            seek (samplePosition);
            if (measuringGoesOn)
                recordCounter = counted;
        }
    }

    wasPlaying = isPlaying;

    if (frames == 0)
        return;

    const auto& planner = activePlanner();
    const auto& settings = planner.getSettings();
    const auto acting = measurements.isActing();
    const auto variable = hasVariablePitch();

    for (int i = 0; i < frames; ++i)
        block.frames[i] = { sanitised (block.frames[i].left, inputLimit), sanitised (block.frames[i].right, inputLimit) };

    // 3. 4. meters on the high-passed input, then the shaped cutter displacement in metres
    StereoBlock dry;
    dry.copyFrom (block);
    StereoBlock excursion;
    excursion.copyFrom (block);
    inputHighPass.processStereoBlock (excursion);
    if (metersActive)
        measurements.updateLevelMeters (excursion);
    excursionShaper.processStereoBlock (excursion);
    excursion.multiply (excursionScale);

    // 5. minus half width
    double negHalfWidth[StereoBlock::capacity];
    const auto initialHalf = -0.5 * settings.initialGrooveWidth;

    if (variable)
    {
        const auto minimalHalf = -0.5 * settings.minimalGrooveWidth;

        for (int i = 0; i < frames; ++i)
        {
            const auto vertical = (excursion.frames[i].left - excursion.frames[i].right) * 0.5;
            const auto h = std::min (initialHalf, minimalHalf - verticalTrim * vertical);
            halfWidthMin.push (h);
            halfWidthAverage.push (halfWidthMin.current());
            negHalfWidth[i] = halfWidthAverage.getMean();
        }
    }
    else
    {
        std::fill (negHalfWidth, negHalfWidth + frames, initialHalf);
    }

    // 6. radius (variable pitch also delays the excursion by the lookahead)
    double radii[StereoBlock::capacity];
    computeGrooveRadius (excursion, negHalfWidth, radii, samplePosition);

    // 7. cutter drive and the thermal model
    StereoBlock velocities, rmsVelocities;
    velocities.count = rmsVelocities.count = frames;
    measurements.measureCutterDrive (excursion, velocities, rmsVelocities, metersActive);

    if (acting)
    {
        velocities.clear();
        rmsVelocities.clear();
    }

    measurements.updateThermalAndBreaker (rmsVelocities, velocities);

    // 8. 9. walls, then the stylus tracker
    double wallA[StereoBlock::capacity], wallB[StereoBlock::capacity];

    for (int i = 0; i < frames; ++i)
    {
        const auto frame = excursion.frames[i];
        auto lateral = (frame.left + frame.right) * 0.5;
        auto u = (frame.left - frame.right) * 0.5 + negHalfWidth[i];

        const auto& set = grooveWidthY1 > u ? grooveWidthFast : grooveWidthSlow;
        const auto y = set.b0 * u + set.b1 * grooveWidthX1 + set.A1 * grooveWidthY1;
        grooveWidthX1 = u;
        grooveWidthY1 = y;

        lateral = std::clamp (lateral, -wallLimit, wallLimit);
        u = std::clamp (u, -wallLimit, wallLimit);
        wallA[i] = lateral + u;
        wallB[i] = lateral - u;

        const auto trackRadius = mode == 0 && ! acting;
        auto unusedRadius = discPositionRadius;
        auto& r = trackRadius ? radii[i] : unusedRadius;

        if (acting)
            stylusTracker.processDelayOnly (wallA[i], wallB[i], r);
        else
            stylusTracker.process (wallA[i], wallB[i], r);
    }

    // 10. aligned dry, monitor and excursion paths
    dryDelay.process (dry);
    StereoBlock monitorInput;
    monitorInput.copyFrom (dry);

    if (variable)
    {
        writeDeferredMonitorInput ((std::uint32_t) frames);
        lookaheadInputDelay.process (monitorInput);
    }

    excursionDelay.process (excursion);
    halfWidthDelay.process (negHalfWidth, negHalfWidth, frames);

    // 11. distortion of the cut against the tracked groove
    if (metersActive)
        measurements.measureDistortion (excursion, wallA, wallB, negHalfWidth);

    // 12. groove history
    {
        const auto start = mode == 1 ? freeRunSamples
                                     : samplePosition - (variable ? (std::int64_t) lookaheadInputDelay.getLength() : 0);
        const auto skip = pushSkipExtra + trackerLatency + (variable ? lookaheadSamples : 0);
        const auto feeding = grooveBufferEnabled.load (std::memory_order_relaxed) && ! acting;

        for (int i = 0; i < frames; ++i)
        {
            if (pushSkipCounter < skip)
            {
                ++pushSkipCounter;
                continue;
            }

            if (mode == 0 && settings.innerRadius > radii[i])
                break;

            if (feeding)
            {
                const auto frame = excursion.frames[i];
                grooveBuffer.push (radii[i] + wallA[i], radii[i] + wallB[i], radii[i],
                                   (frame.left + frame.right) * 0.5 * 6666.666666666667,
                                   (frame.left - frame.right) * 0.5 * 13333.333333333334,
                                   start + i, mode == 0);
            }
        }
    }

    // 13. playback radii
    for (int i = 0; i < frames; ++i)
        radii[i] = mode == 1 ? discPositionRadius : std::max (radii[i], settings.innerRadius);

    // 14. the pickup
    if ((monitorSelected && monitorRamp.getPosition() == 0) || acting)
    {
        for (int i = 0; i < frames; ++i)
            pickupModel.feedHistory (wallA[i], wallB[i]);

        block.clear();
    }
    else
    {
        const auto playing = mode != 0 || isPlaying;
        const auto toAudio = 1.0 / excursionScale;

        // The pickup's (mid, side) pairs land in the block, then become left/right in place.
        pickupModel.processBlock (wallA, wallB, radii, negHalfWidth, playing, block.frames, frames);

        for (int i = 0; i < frames; ++i)
        {
            const double mid = block.frames[i].left, side = block.frames[i].right;
            StereoFrame out { (mid + side) * toAudio, (mid - side) * toAudio };

            if (riaaMode == 0)
                out = { riaaDecodeLeft.processSample (out.left), riaaDecodeRight.processSample (out.right) };
            else if (riaaMode == 1)
                out *= placementGain;
            else
                out = velocityDecoder.processFrame (out);

            block.frames[i] = out;
        }
    }

    // 15. the monitor path and the 50 ms crossfade
    if (monitorSelected || monitorRamp.getPosition() != monitorRamp.getLength())
    {
        if (pickupType == 1)
            cutterFeedback.process (monitorInput, acting);
        else
            monitorInput.copyFrom (dry);

        monitorDelay.process (monitorInput);
        monitorRamp.process (monitorInput, block);
    }

    // 16.
    if (mode == 0)
        lastPosition = samplePosition + frames;
    else
        updatePredictions (frames);

    // a runaway state is rebuilt rather than carried on
    auto faulted = ! std::isfinite (radius);

    for (int i = 0; i < frames; ++i)
    {
        auto& f = block.frames[i];
        faulted = faulted || ! std::isfinite (f.left) || ! std::isfinite (f.right);
        f = { sanitised (f.left, outputLimit), sanitised (f.right, outputLimit) };
    }

    if (faulted)
        reset();
}

void GrooveSimulator::updatePredictions (int frames) noexcept
{
    const auto& planner = activePlanner();
    const auto n = (std::int64_t) plannerSamplesPerRevolution (planner);
    const auto before = freeRunSamples;
    const auto after = before + frames;
    freeRunSamples = after;

    if (n <= 0)
        return;

    const auto rb = before / n;
    const auto ra = after / n;
    const auto m = (std::int64_t) measureFromRevolution;

    if (rb < m)
    {
        if (ra < m)
            return;

        radiusAtMeasureStart = radius;
    }

    if (ra > m && rb != ra)
    {
        const auto& settings = planner.getSettings();
        const auto d = radius - radiusAtMeasureStart;
        const auto s = (double) (after - n * m);
        const auto span = settings.outerRadius - settings.innerRadius;

        if (s > 0.0 && span != 0.0)
        {
            predictedFill = (double) (planner.getEndSample() - planner.getBeginSample()) * std::abs (d) / s / span;
            predictedSideSeconds = d == 0.0 ? 0.0 : s / sampleRate / std::abs (d) * span;
        }
    }
}

//==============================================================================
void GrooveSimulator::recordInput (const StereoBlock& block, std::int64_t samplePosition) noexcept
{
    auto unlimited = std::numeric_limits<std::int64_t>::max();
    recordInputInto (activePlanner(), block, samplePosition, unlimited);
}

void GrooveSimulator::recordInputInto (SidePlanner& planner, const StereoBlock& block, std::int64_t samplePosition,
                                       std::int64_t& samplesLeft) noexcept
{
    const auto count = (int) std::min<std::int64_t> (std::clamp (block.count, 0, StereoBlock::maxFrames), samplesLeft);

    for (int i = 0; i < count; ++i)
    {
        const auto left = sanitised (block.frames[i].left, inputLimit);
        const auto right = sanitised (block.frames[i].right, inputLimit);

        if (recordCounter < settleSamples)
        {
            ++recordCounter; // still inside the latency ahead of this stage
        }
        else if (feedHeld)
        {
            // The engine before still measures; this one's signal settles the filter it will measure with.
            planner.warmNextFeedFilter (left, right);
        }
        else if (recordCounter < settleSamples + warmupSamples && ! feedContinues)
        {
            planner.warmFeedFilter (left, right);
            ++recordCounter;
        }
        else
        {
            // Planners taken from an engine that measured up to now need no warm-up of their feed.
            if (std::exchange (feedContinues, false))
                recordCounter = settleSamples + warmupSamples;
            planner.feed (left, right, samplePosition + i);
        }
    }
    samplesLeft -= count;
}

//==============================================================================
void GrooveSimulator::setMode (std::int32_t newMode) noexcept
{
    newMode = newMode == 0 ? 0 : 1;

    if (newMode == mode)
        return;

    mode = newMode;

    if (mode == 1)
        resetGroove();
    else
        seek (lastPosition);
}

void GrooveSimulator::setFixedPitch (double metresPerRevolution) noexcept
{
    const auto p = std::isfinite (metresPerRevolution) ? std::max (0.0, metresPerRevolution) : 0.0;
    const auto wasFixed = hasFixedPitch();
    fixedPitch = p;

    if (wasFixed == hasFixedPitch())
        return;

    if (mode == 0)
    {
        seek (lastPosition);
    }
    else
    {
        grooveBuffer.clear();
        stylusTracker.requestRefill();
        resetGroove();
    }
}

void GrooveSimulator::setDiscPositionRadius (double newRadius) noexcept
{
    if (! std::isfinite (newRadius))
        return;

    discPositionRadius = newRadius;
    grooveBuffer.setRadiusOffset (newRadius);
}

void GrooveSimulator::setTimeline (std::int64_t begin, std::int64_t end, double newRpm, double newLookaheadRevolutions,
                                   double rate)
{
    activePlanner().setTimeline (begin, end, newRpm, newLookaheadRevolutions, rate);

    if (! (newRpm > 0.0) || ! std::isfinite (newRpm) || ! (newLookaheadRevolutions >= 0.0)
        || ! std::isfinite (newLookaheadRevolutions))
        return;

    const auto speedChanged = newRpm != rpm;

    if (speedChanged || newLookaheadRevolutions != lookaheadRevolutions)
    {
        rpm = newRpm;
        lookaheadRevolutions = newLookaheadRevolutions;
        prepare (rate, seed);
        reset();
    }

    if (speedChanged)
    {
        pickupModel.setRpm (rpm);
        stylusTracker.setRpm (rpm);
        grooveBuffer.setRpm (rpm);
    }
}

void GrooveSimulator::setCalibration (double referenceGain, double velocityAt0dB, std::pair<double, double> trims) noexcept
{
    if (std::isfinite (trims.first) && std::isfinite (trims.second))
    {
        lateralTrim = trims.first;
        verticalTrim = trims.second;
    }

    if (! (referenceGain > 0.0) || ! std::isfinite (referenceGain) || ! (velocityAt0dB > 0.0) || ! std::isfinite (velocityAt0dB))
        return;

    meterGain = 1.0 / referenceGain;
    excursionScale = velocityAt0dB / (twoPi * 1000.0) / referenceGain;
    pickupModel.setExcursionScale (excursionScale);
}

void GrooveSimulator::setLatencyCounts (std::int32_t settle, std::int32_t pushExtra) noexcept
{
    settleSamples = std::max (0, settle);
    pushSkipExtra = std::max (0, pushExtra);
}

void GrooveSimulator::setSideCount (std::int32_t n)
{
    n = std::max (1, n);

    while ((std::int32_t) sidePlanners.size() < n)
    {
        auto planner = std::make_unique<SidePlanner>();
        planner->setSampleRate (sampleRate);
        sidePlanners.push_back (std::move (planner));
    }

    sidePlanners.resize ((size_t) n);
}

void GrooveSimulator::setSpeed (double newRpm, double newLookaheadRevolutions) noexcept
{
    if (! (newRpm > 0.0) || ! std::isfinite (newRpm) || ! (newLookaheadRevolutions >= 0.0) || ! std::isfinite (newLookaheadRevolutions))
        return;

    rpm = newRpm;
    lookaheadRevolutions = newLookaheadRevolutions;
    pickupModel.setRpm (rpm);
    stylusTracker.setRpm (rpm);
    grooveBuffer.setRpm (rpm);
}

void GrooveSimulator::reserveSides (std::int32_t n)
{
    sidePlanners.reserve ((size_t) std::max (1, n));
}

void GrooveSimulator::exchangeSidePlanner (std::int32_t i, std::unique_ptr<SidePlanner>& planner) noexcept
{
    if (planner == nullptr || i < 0 || i > (std::int32_t) sidePlanners.size())
        return;

    if (i < (std::int32_t) sidePlanners.size())
    {
        std::swap (sidePlanners[(size_t) i], planner);
        const bool feedGoesOn = sidePlanners[(size_t) i]->takeFeedFrom (*planner);
        if (i == activeSide.load())
        {
            // The groove histories are taken from the side's planner again; where it went on with the feed of
            // the side being measured, the measuring goes on too (no new settling and warm-up).
            measuringGoesOnIn = feedGoesOn && seekedSide == i ? i : -1;
            seekedSide = -1;
        }
    }
    else if (sidePlanners.size() < sidePlanners.capacity())
    {
        sidePlanners.push_back (std::move (planner)); // within the reserved capacity: no allocation
    }
}

void GrooveSimulator::removeSidePlanner (std::int32_t i, std::unique_ptr<SidePlanner>& removed) noexcept
{
    if (sidePlanners.size() < 2 || i < 0 || i >= (std::int32_t) sidePlanners.size())
        return;

    removed = std::move (sidePlanners[(size_t) i]); // freed by the caller, not here
    sidePlanners.erase (sidePlanners.begin() + i);
    seekedSide = -1;
    measuringGoesOnIn = -1;
}

void GrooveSimulator::takeDiscFrom (GrooveSimulator& other, bool otherMeasuresOn) noexcept
{
    std::swap (sidePlanners, other.sidePlanners);
    activeSide.store (other.activeSide.load());
    seekedSide = -1;

    // With the other measuring on, their feed keeps its rate (the other's) until adoptDisc, and goes on.
    for (auto& planner : sidePlanners)
    {
        planner->setSampleRate (sampleRate, otherMeasuresOn);
        planner->offline.store (false);
    }
    feedHeld = otherMeasuresOn;
    feedContinues = otherMeasuresOn;
}

void GrooveSimulator::adoptDisc() noexcept
{
    if (! feedHeld)
        return;

    // The active side's slot under way goes on here where the engine before left it.
    const auto* active = &activePlanner();
    for (auto& planner : sidePlanners)
        planner->releaseFeed (planner.get() == active);
    feedHeld = false;
}

GrooveSimulator::GrooveHistoryRequest GrooveSimulator::getGrooveHistoryRequest()
{
    const std::lock_guard<std::mutex> lock (historyRequestLock);
    return historyRequest;
}

void GrooveSimulator::eraseSide (std::int32_t i)
{
    if (sidePlanners.size() >= 2 && i >= 0 && i < (std::int32_t) sidePlanners.size())
    {
        sidePlanners.erase (sidePlanners.begin() + i);
        seekedSide = -1; // the same index may now name another side
        measuringGoesOnIn = -1;
    }
}

// The ring exists before the audio thread is told to push, and stops being pushed before it goes. Only the
// applying thread makes or frees it; a request switches pushes alone, so it never waits for either.
bool GrooveSimulator::requestGrooveHistory (GrooveHistoryRequest request)
{
    const std::lock_guard<std::mutex> lock (historyRequestLock);
    historyRequest = request;
    const bool hasRing = grooveBuffer.isRecording();

    if (request != GrooveHistoryRequest::recording)
    {
        grooveBufferEnabled.store (false);
        return request == GrooveHistoryRequest::released && (hasRing || ringChanging);
    }

    if (grooveBufferEnabled.load())
        return false;
    if (! hasRing || ringChanging)
        return true;

    grooveBuffer.clear(); // a new history, as with a new ring
    grooveBufferEnabled.store (true);
    return false;
}

void GrooveSimulator::applyGrooveHistoryRequest()
{
    for (;;)
    {
        bool makeRing = false;
        {
            const std::lock_guard<std::mutex> lock (historyRequestLock);
            const bool hasRing = grooveBuffer.isRecording();
            switch (historyRequest)
            {
                case GrooveHistoryRequest::frozen:
                    return;
                case GrooveHistoryRequest::released:
                    if (! hasRing)
                        return;
                    break;
                case GrooveHistoryRequest::recording:
                    if (hasRing)
                    {
                        if (! grooveBufferEnabled.load())
                        {
                            grooveBuffer.clear();
                            grooveBufferEnabled.store (true);
                        }
                        return;
                    }
                    makeRing = true;
                    break;
            }
            ringChanging = true;
        }

        grooveBuffer.setRecording (makeRing);

        const std::lock_guard<std::mutex> lock (historyRequestLock);
        ringChanging = false;
    }
}

void GrooveSimulator::setMetersActive (bool active) noexcept
{
    if (active && ! metersActive)
        measurements.resetDisplayMeters();

    metersActive = active;
    pickupModel.setDistortionMeterActive (active);
}

//==============================================================================
double GrooveSimulator::getPreviewFill() const noexcept
{
    return lookaheadSamples > 0 ? (double) lookaheadFilled / (double) lookaheadSamples : 1.0;
}

double GrooveSimulator::getDistortion() const noexcept
{
    const auto ratio = measurements.getDistortionRatio();
    auto d = ratio > 0.0 && std::isfinite (ratio) ? std::sqrt (ratio) * 0.5 : 0.0;

    if (pickupType >= 2)
        d += pickupModel.getDistortion();

    return d;
}

double GrooveSimulator::getNoise() const noexcept
{
    return pickupType >= 2 ? pickupModel.getNoise() : 0.0;
}

double GrooveSimulator::getRotationDegrees() const noexcept
{
    const auto n = (std::int64_t) plannerSamplesPerRevolution (activePlanner());
    return n > 0 ? (double) (freeRunSamples % n) / (double) n * 360.0 : 0.0;
}

double GrooveSimulator::getElapsedEstimate() const noexcept
{
    if (mode != 1 || radius == 0.0)
        return 0.0;

    return (activePlanner().getSettings().outerRadius - discPositionRadius) / std::abs (radius) * (double) freeRunSamples;
}


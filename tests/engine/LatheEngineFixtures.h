#pragma once

#include "engine/LatheEngine.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** Settings and signal runners shared by the engine frame's tests. */
namespace latheengine
{
    /** The product's default stage settings with every switch as given. */
    struct Switches
    {
        bool safety = false;
        bool processor = false;
        bool highPass = false;
        bool highPassDynamic = false;
        bool elliptical = false;
        bool ellipticalDynamic = false;
        bool lowPass = false;
        bool lowPassDynamic = false;
        bool width = false;
        bool excursion = false;
        bool velocity = false;
        bool lathe = false;
        bool gainCompensation = false;
        bool limiterDelta = false;
        bool bypass = false;
        int pickupType = 0;        ///< 0 "Lathe: Input" .. 4 "Pickup: Midfi"
        bool hostTimeline = false; ///< HostPlayHeadSync

        static Switches allOn()
        {
            Switches s;
            s.safety = s.processor = s.highPass = s.elliptical = s.lowPass = true;
            s.highPassDynamic = s.ellipticalDynamic = s.lowPassDynamic = true;
            s.width = s.excursion = s.velocity = s.lathe = s.gainCompensation = true;
            return s;
        }
    };

    /** Hands the switches and the product's default values to the engine, as the product's parameter
        handler does after prepare. */
    inline void apply (LatheEngine& engine, const Switches& s, double latheGain = 1.0)
    {
        const double rate = engine.getSampleRate();
        engine.setCalibration (latheGain, 1.0, 0.5011872336272722, 0.07, { 1.0, 1.0 });
        engine.setSafetyFilterActive (s.safety);
        engine.setProcessorActive (s.processor);
        engine.setHighPass (s.highPass, 30.0 / rate, 1);
        engine.setHighPassDynamic (s.highPassDynamic);
        engine.setEllipticalFilter (s.elliptical, 100.0 / rate, 2);
        engine.setEllipticalFilterDynamic (s.ellipticalDynamic);
        engine.setVelocityLowPass (s.lowPass, std::min (17000.0, 0.4 * rate) / rate, 2);
        engine.setVelocityLowPassDynamic (s.lowPassDynamic);
        engine.setWidthLimit (s.width, 27.5e-6);
        engine.setWidthTimes (0.0, 50.0);
        engine.setExcursionLimit (s.excursion, 50e-6);
        engine.setExcursionTimes (0.0, 50.0);
        engine.setVelocityLimit (s.velocity, 0.4);
        engine.setVelocityTimes (0.0, 10.0);
        engine.setLatheActive (s.lathe);
        engine.setMonitorGainCompensation (s.gainCompensation);
        engine.setLimiterDelta (s.limiterDelta);
        engine.setBypass (s.bypass);
        engine.setHostPlayheadSync (s.hostTimeline);
        engine.setPickupType (s.pickupType, 11, rate);
    }

    /** Disc speed and look-ahead (revolutions) of the active side, whose timeline spans `minutes`. */
    inline void setDisc (LatheEngine& engine, double rpm, double lookaheadRevolutions, double minutes = 10.0)
    {
        const double rate = engine.getSampleRate();
        engine.setTimeline (0, (std::int64_t) (minutes * 60.0 * rate), rpm, lookaheadRevolutions, rate);
        LatheEngine::PlannerSettings settings;
        settings.rpm = rpm;
        settings.lookaheadRevolutions = lookaheadRevolutions;
        engine.setPlannerSettings (settings, -1);
        engine.updateDelays();
    }

    /** Prepares, sets the disc, applies and resets, so every ramp starts at rest. */
    inline void start (LatheEngine& engine, int quality, double rate, const Switches& s, std::int32_t seed = 1,
                       double rpm = 33.333333333333336, double lookaheadRevolutions = 0.5)
    {
        engine.setQuality (quality);
        engine.prepare (rate, seed);
        setDisc (engine, rpm, lookaheadRevolutions);
        apply (engine, s);
        engine.reset();
    }

    struct Signal
    {
        std::vector<double> left, right;
        size_t size() const noexcept { return left.size(); }
    };

    /** Runs `count` frames of `in` from `pos` through the engine as one block at host position `position`,
        into the same frames of `out`. */
    inline void runBlock (LatheEngine& engine, const Signal& in, Signal& out, size_t pos, int count, std::int64_t position,
                          bool isPlaying = true, bool isNonRealtime = false)
    {
        StereoBlock block;
        block.count = count;

        for (int i = 0; i < count; ++i)
            block.frames[i] = { in.left[pos + (size_t) i], in.right[pos + (size_t) i] };

        engine.processBlock (block, position, isPlaying, isNonRealtime);

        for (int i = 0; i < count; ++i)
        {
            out.left[pos + (size_t) i] = block.frames[i].left;
            out.right[pos + (size_t) i] = block.frames[i].right;
        }
    }

    /** Runs a signal through the engine in blocks of `blockSize` frames from host position `position`. */
    inline Signal run (LatheEngine& engine, const Signal& in, int blockSize = 32, std::int64_t position = 0,
                       bool isPlaying = true, bool isNonRealtime = false)
    {
        Signal out { std::vector<double> (in.size()), std::vector<double> (in.size()) };
        size_t pos = 0;

        while (pos < in.size())
        {
            const int count = (int) std::min<size_t> ((size_t) blockSize, in.size() - pos);
            runBlock (engine, in, out, pos, count, position, isPlaying, isNonRealtime);
            pos += (size_t) count;
            if (isPlaying)
                position += count;
        }

        return out;
    }
}

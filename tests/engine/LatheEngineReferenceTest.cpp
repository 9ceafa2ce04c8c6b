// The engine's identity test: a short stereo programme through every pickup type and Quality at 44.1 and
// 96 kHz (plus free-running and fixed-pitch runs, rendered offline), with the events that rebuild state on
// the audio thread (transport start, a host jump, a side switch, a stop and restart, a pickup change, a
// groove restart, filter knob moves) and ragged block sizes. Each render must reproduce the stored one bit for bit: optimisations of the engine
// keep its output exactly.
//
// The reference (tests/engine/reference/LatheEngineReference.txt) stores per case a 64-bit FNV-1a hash of
// the output's bit patterns, the hashes of its four quarters (so a failure tells whether only the start
// differs) and its RMS. Noise generators take their seeds from a process-wide counter, so every case
// renders in a fresh process: the test runs its own executable, which renders the case it is asked for at
// start-up and exits. A few cases run again with the display meters gated (stopped and started while the
// audio plays) and must reproduce the stored render of the same case: the meters feed no audio.
//
// Regenerating (after a change that is meant to alter the sound), from the build tree:
//     SULCATO_ENGINE_REFERENCE_OUT=/tmp/reference.txt tests/engine/engine_tests --gtest_filter='Cases/LatheEngineReference*'
//     sort /tmp/reference.txt > ../tests/engine/reference/LatheEngineReference.txt
// Render the reference from the code before an optimisation, never from the optimised code.
#include "engine/LatheEngine.h"

#include "tests/engine/LatheEngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace latheengine;

namespace
{
    enum class Timeline
    {
        host,          ///< host timeline, variable pitch: start, jump, side switch, stop and restart
        freeVariable,  ///< free-running, variable pitch, a groove restart half-way
        freeFixed      ///< free-running with a fixed pitch, a groove restart half-way
    };

    struct ReferenceCase
    {
        int quality;
        double rate;
        int pickup;
        Timeline timeline;
        bool gatedMeters = false; ///< display meters gated, read now and then: the audio must not change

        /** The name of the stored render (a gated case must reproduce its ungated one). */
        std::string storedName() const
        {
            static const char* qualities[] { "eco", "precise", "insane" };
            static const char* pickups[] { "input", "feedback", "hifi", "club", "midfi" };
            static const char* timelines[] { "host", "free", "fixed" };
            return std::string (timelines[(int) timeline]) + "_" + pickups[pickup] + "_" + qualities[quality] + "_"
                 + std::to_string ((int) rate);
        }

        std::string name() const { return storedName() + (gatedMeters ? "_gated_meters" : ""); }
    };

    void PrintTo (const ReferenceCase& c, std::ostream* os) { *os << c.name(); }

    std::vector<ReferenceCase> referenceCases()
    {
        std::vector<ReferenceCase> cases;

        for (double rate : { 44100.0, 96000.0 })
            for (int quality : { 0, 1, 2 })
                for (int pickup = 0; pickup <= 4; ++pickup)
                    cases.push_back ({ quality, rate, pickup, Timeline::host });

        for (int quality : { 0, 1, 2 })
            cases.push_back ({ quality, 44100.0, 3, Timeline::freeVariable });

        cases.push_back ({ 1, 96000.0, 2, Timeline::freeFixed });
        cases.push_back ({ 2, 44100.0, 4, Timeline::freeFixed });

        cases.push_back ({ 0, 44100.0, 3, Timeline::host, true });
        cases.push_back ({ 1, 96000.0, 4, Timeline::host, true });
        cases.push_back ({ 1, 44100.0, 3, Timeline::freeVariable, true });
        return cases;
    }

    constexpr double renderSeconds = 0.4;
    constexpr double rpm = 33.333333333333336;
    constexpr double lookaheadRevolutions = 0.05;

    /** A side's coarse model that moves: radii falling by a varying pitch, widths and excursions that
        swell and shrink, so a seek rebuilds histories from uneven slots. */
    std::vector<CoarseSlot> syntheticModel (int slots, double outer, double phase)
    {
        std::vector<CoarseSlot> model ((size_t) slots);
        double radius = outer;
        const double perRevolution = 60.0 / rpm * 195.0;

        for (int i = 0; i < slots; ++i)
        {
            const double swell = 0.5 + 0.5 * std::sin (0.013 * i + phase);
            auto& slot = model[(size_t) i];
            slot.radius = radius;
            slot.minusHalfWidth = -(30e-6 + 25e-6 * swell);
            slot.lateralMin = -(10e-6 + 30e-6 * swell);
            slot.lateralMax = 8e-6 + 35e-6 * swell;
            slot.verticalMin = -(5e-6 + 12e-6 * swell);
            slot.verticalMax = 6e-6 + 10e-6 * swell;
            slot.velocity = 0.05 + 0.1 * swell;
            radius -= (80e-6 + 60e-6 * swell) / perRevolution;
        }

        return model;
    }

    /** Tones, a loud low vertical passage and deterministic noise, about -6 dBFS. */
    Signal programme (double rate, size_t n)
    {
        Signal s { std::vector<double> (n), std::vector<double> (n) };
        std::uint32_t state = 12345u;
        constexpr double twoPi = 6.283185307179586;

        for (size_t i = 0; i < n; ++i)
        {
            state = state * 1664525u + 1013904223u;
            const double noise = (double) (state >> 8) / 8388608.0 - 1.0;
            const double t = (double) i / rate;
            const double tones = 0.2 * std::sin (twoPi * 60.0 * t) + 0.1 * std::sin (twoPi * 1000.0 * t)
                               + 0.05 * std::sin (twoPi * 7000.0 * t) + 0.02 * std::sin (twoPi * 15000.0 * t);
            const double burst = t > 0.15 && t < 0.25 ? 0.4 * std::sin (twoPi * 90.0 * t) : 0.0;
            s.left[i] = tones + burst + 0.05 * noise;
            s.right[i] = 0.8 * tones - burst - 0.04 * noise;
        }

        return s;
    }

    struct RenderDigest
    {
        std::uint64_t whole = 0;
        std::uint64_t quarters[4] {};
        double rms = 0.0;

        std::string line (const std::string& name) const
        {
            char text[256];
            std::snprintf (text, sizeof (text), "%s %016llx %016llx %016llx %016llx %016llx %a", name.c_str(),
                           (unsigned long long) whole, (unsigned long long) quarters[0], (unsigned long long) quarters[1],
                           (unsigned long long) quarters[2], (unsigned long long) quarters[3], rms);
            return text;
        }
    };

    struct Fnv
    {
        std::uint64_t hash = 14695981039346656037ull;

        void add (double x) noexcept
        {
            std::uint64_t bits;
            std::memcpy (&bits, &x, sizeof (bits));
            for (int b = 0; b < 8; ++b)
            {
                hash ^= (bits >> (8 * b)) & 0xff;
                hash *= 1099511628211ull;
            }
        }
    };

    RenderDigest render (const ReferenceCase& c)
    {
        LatheEngine engine;
        engine.setQuality (c.quality);
        engine.prepare (c.rate, 7);
        engine.setSideCount (2);

        const auto sideLength = (std::int64_t) (600.0 * c.rate);

        for (int side = 0; side < 2; ++side)
        {
            const auto begin = side * (sideLength + (std::int64_t) (30.0 * c.rate));
            engine.setSideTimeline (begin, begin + sideLength, rpm, lookaheadRevolutions, c.rate, side);

            LatheEngine::PlannerSettings settings;
            settings.rpm = rpm;
            settings.lookaheadRevolutions = lookaheadRevolutions;
            settings.dynamicLand = side == 0 ? 0.3 : 0.0;
            settings.fixedPitch = c.timeline == Timeline::freeFixed ? 1.2e-4 : 0.0;
            engine.setPlannerSettings (settings, side);

            const auto slots = (int) (600.0 * 195.0);
            engine.getGrooveSimulator().getSidePlanner (side)->setModel (syntheticModel (slots, settings.outerRadius, side * 1.7));
        }

        engine.setTimeline (0, sideLength, rpm, lookaheadRevolutions, c.rate);
        engine.updateDelays();

        auto switches = Switches::allOn();
        switches.pickupType = c.pickup;
        switches.hostTimeline = c.timeline == Timeline::host;
        apply (engine, switches);
        engine.setWearSettings (true, 0.4);
        engine.setDustSettings (true, 0.5, 0.5, 1.0);
        engine.setNoiseSettings (true, 1.0);
        engine.setCircuitBreaker (1);
        engine.setFreeRunningRadius (0.09);
        if (c.gatedMeters)
            engine.setMeterGating (true, 0.03);
        engine.reset();

        const auto frames = (size_t) (renderSeconds * c.rate);
        const auto in = programme (c.rate, frames);
        Signal out { std::vector<double> (frames), std::vector<double> (frames) };

        static constexpr int blockSizes[] { 32, 32, 17, 32, 5, 32, 32, 1, 32, 29, 32, 32 };
        std::int64_t position = (std::int64_t) (40.0 * c.rate);
        size_t pos = 0;
        int stoppedBlocks = 0;
        bool jumped = false, switched = false, stopped = false, changedPickup = false, movedKnobs = false;
        const bool offline = c.timeline != Timeline::host; // the free-running runs render offline

        for (size_t b = 0; pos < frames; ++b)
        {
            const int count = (int) std::min<size_t> ((size_t) blockSizes[b % std::size (blockSizes)], frames - pos);
            const double t = (double) pos / (double) frames;

            if (c.timeline == Timeline::host)
            {
                if (! jumped && t >= 0.3)
                {
                    position += (std::int64_t) (20.0 * c.rate); // a host jump: seek
                    jumped = true;
                }

                if (! switched && t >= 0.55)
                {
                    engine.getGrooveSimulator().activeSide = 1; // the play head moved to the other side
                    position += sideLength;
                    switched = true;
                }

                if (! stopped && t >= 0.8)
                {
                    stopped = true;
                    stoppedBlocks = 4;
                }
            }
            else if (! jumped && t >= 0.5)
            {
                engine.resetGroove();
                jumped = true;
            }

            // Offline, a filter knob moved between blocks acts from the next block on, whatever thread
            // designs it.
            if (offline && ! movedKnobs && t >= 0.4)
            {
                movedKnobs = true;
                engine.setEllipticalFilter (true, 140.0 / c.rate, 4);
                engine.setVelocityLowPass (true, 15000.0 / c.rate, 3);
                engine.setHighPass (true, 24.0 / c.rate, 2);
            }

            if (! changedPickup && t >= 0.7)
            {
                changedPickup = true;
                if (c.pickup >= 2)
                    engine.setPickupType (c.pickup == 4 ? 2 : c.pickup + 1, 11, c.rate);
            }

            // Gated meters are read in two spells, so they stop and start again twice.
            if (c.gatedMeters && ((t >= 0.1 && t < 0.2) || (t >= 0.6 && t < 0.65)))
            {
                engine.markMetersRead();
                (void) engine.getDistortion();
                (void) engine.getGrooveSimulator().takePeakVelocity();
            }

            const bool playing = stoppedBlocks == 0;
            runBlock (engine, in, out, pos, count, position, playing, offline);

            if (stoppedBlocks > 0 && --stoppedBlocks == 0)
                position += (std::int64_t) (3.0 * c.rate); // restarts elsewhere: a reset rebuilds the groove

            pos += (size_t) count;
            if (playing)
                position += count;
        }

        RenderDigest digest;
        Fnv whole, quarter[4];
        double sum = 0.0;

        for (size_t i = 0; i < frames; ++i)
        {
            auto& q = quarter[std::min<size_t> (3, i * 4 / frames)];
            for (double x : { out.left[i], out.right[i] })
            {
                whole.add (x);
                q.add (x);
                sum += x * x;
            }
        }

        digest.whole = whole.hash;
        for (int k = 0; k < 4; ++k)
            digest.quarters[k] = quarter[k].hash;
        digest.rms = std::sqrt (sum / (2.0 * (double) frames));
        return digest;
    }

    constexpr const char* caseVariable = "SULCATO_ENGINE_REFERENCE_CASE";
    constexpr const char* renderPrefix = "REFERENCE-RENDER ";

    /** The stored line of a case, or an empty string. */
    std::string storedLine (const std::string& name)
    {
        std::ifstream file (SULCATO_ENGINE_REFERENCE_FILE);
        std::string line;

        while (std::getline (file, line))
            if (line.compare (0, name.size() + 1, name + " ") == 0)
                return line;

        return {};
    }

    /** Renders a case in a fresh process of this executable; returns its digest line. */
    std::string renderInFreshProcess (const std::string& name)
    {
        char self[4096] {};
        const auto length = readlink ("/proc/self/exe", self, sizeof (self) - 1);
        if (length <= 0)
            return {};

        setenv (caseVariable, name.c_str(), 1);
        const auto command = "'" + std::string (self, (size_t) length) + "'";
        auto* pipe = popen (command.c_str(), "r");
        unsetenv (caseVariable);

        if (pipe == nullptr)
            return {};

        std::string result;
        char buffer[512];

        while (std::fgets (buffer, sizeof (buffer), pipe) != nullptr)
        {
            std::string text (buffer);
            if (text.compare (0, std::strlen (renderPrefix), renderPrefix) == 0)
            {
                result = text.substr (std::strlen (renderPrefix));
                while (! result.empty() && (result.back() == '\n' || result.back() == '\r'))
                    result.pop_back();
            }
        }

        pclose (pipe);
        return result;
    }

    std::vector<std::string> fields (const std::string& line)
    {
        std::istringstream stream (line);
        std::vector<std::string> out;
        for (std::string word; stream >> word;)
            out.push_back (word);
        return out;
    }
}

namespace
{
    /** In the process that renderInFreshProcess starts, renders the asked case before anything else runs
        (so the seed counter stands where it stands in every fresh process), prints its digest and exits. */
    const bool renderedOnRequest = []
    {
        const char* name = std::getenv (caseVariable);
        if (name == nullptr)
            return false;

        for (const auto& c : referenceCases())
            if (c.name() == name)
                std::printf ("%s%s\n", renderPrefix, render (c).line (c.name()).c_str());

        std::fflush (stdout);
        _exit (0);
    }();
}

class LatheEngineReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P (LatheEngineReference, RendersBitForBitAsStored)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "identity is checked in the normal tree; the sanitizers see these paths in the other engine tests";
#endif
    const auto name = GetParam().name();
    const auto rendered = renderInFreshProcess (name);
    ASSERT_FALSE (rendered.empty()) << "the render process gave no digest";

    if (const char* out = std::getenv ("SULCATO_ENGINE_REFERENCE_OUT"))
    {
        if (GetParam().gatedMeters)
            return;
        std::ofstream (out, std::ios::app) << rendered << "\n";
        return;
    }

    const auto stored = storedLine (GetParam().storedName());
    ASSERT_FALSE (stored.empty()) << "no stored reference for " << name << "; rendered: " << rendered;

    const auto got = fields (rendered), want = fields (stored);
    ASSERT_EQ (got.size(), 7u);
    ASSERT_EQ (want.size(), 7u);

    if (got[1] != want[1])
    {
        std::string quarters;
        for (int q = 0; q < 4; ++q)
            quarters += got[(size_t) (2 + q)] == want[(size_t) (2 + q)] ? " same" : " differs";

        ADD_FAILURE() << name << " is not the stored render; quarters:" << quarters << "; RMS "
                      << std::strtod (got[6].c_str(), nullptr) << " (stored " << std::strtod (want[6].c_str(), nullptr) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, LatheEngineReference, ::testing::ValuesIn (referenceCases()),
                          [] (const auto& testCase) { return testCase.param.name(); });

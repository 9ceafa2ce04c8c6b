// What a fork of the host costs while the plug-in holds prepared instances: a host that starts a helper program
// (fork, exec /bin/true, wait for it, as JUCE's ChildProcess does) with 0, 16 and 64 instances prepared at
// 48 kHz, and the time fork() itself takes in the parent (forkMs). The reference is the same fork with no
// instance, measured in the same run. Then the same with 16 instances playing while edits are handed to them,
// and a fork while another thread makes and frees a display's history of 256 MB, whose pages are mapped as it
// is made: the fork must wait for neither.
#include "bench/BenchSupport.h"
#include "dsp/AudioMemory.h"
#include "product/VekSulcatoCvAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

std::vector<std::unique_ptr<VekSulcatoCvAudioProcessor>> preparedInstances (int count)
{
    std::vector<std::unique_ptr<VekSulcatoCvAudioProcessor>> instances;
    for (int i = 0; i < count; ++i)
    {
        auto p = std::make_unique<VekSulcatoCvAudioProcessor>();
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        p->waitForEngineWork(); // settled, as a session is by the time a host forks
        instances.push_back (std::move (p));
    }
    return instances;
}

/** fork, exec /bin/true in the child, wait for it; the ms fork() took in the parent. */
double forkExecAndWait()
{
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        execl ("/bin/true", "true", (char*) nullptr);
        _exit (127);
    }
    const double forkMs = msSince (start);
    int status = 0;
    waitpid (child, &status, 0);
    return forkMs;
}

void forkAndExec (benchmark::State& state)
{
    const auto instances = preparedInstances ((int) state.range (0));
    double forkMs = 0.0;
    for (auto _ : state)
        forkMs += forkExecAndWait();
    state.counters["forkMs"] = forkMs / (double) state.iterations();
}

// The same with an audio thread playing each instance in real time and a thread handing an edit to each every
// 10 ms (runWithDsp), as an editor does while a knob is dragged: a fork waits for no hand-over that waits for
// an audio thread.
void forkAndExecDuringHandOvers (benchmark::State& state)
{
    const auto instances = preparedInstances ((int) state.range (0));
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    for (auto& instance : instances)
    {
        auto* p = instance.get();
        threads.emplace_back ([p, &stop] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            const auto period = std::chrono::microseconds (512 * 1000000 / 48000);
            for (auto next = Clock::now(); ! stop.load(); next += period)
            {
                buffer.clear();
                {
                    const juce::ScopedLock sl (p->getCallbackLock());
                    p->processBlock (buffer, midi);
                }
                std::this_thread::sleep_until (next + period);
            }
        });
        threads.emplace_back ([p, &stop] {
            while (! stop.load())
            {
                p->runWithDsp ([] {});
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
    }
    double forkMs = 0.0, longestMs = 0.0;
    for (auto _ : state)
    {
        const double ms = forkExecAndWait();
        forkMs += ms;
        longestMs = std::max (longestMs, ms);
    }
    state.counters["forkMs"] = forkMs / (double) state.iterations();
    state.counters["longestForkMs"] = longestMs;
    stop = true;
    for (auto& t : threads)
        t.join();
}

void forkWhileALargeBlockIsMade (benchmark::State& state)
{
    std::atomic<bool> stop { false };
    std::thread maker ([&stop] {
        while (! stop.load())
            AudioMemory::release (AudioMemory::allocate (std::size_t (256) << 20, AudioMemory::InChild::zeroed));
    });
    double forkMs = 0.0;
    for (auto _ : state)
        forkMs += forkExecAndWait();
    state.counters["forkMs"] = forkMs / (double) state.iterations();
    stop = true;
    maker.join();
}
}

BENCHMARK (forkAndExec)->Arg (0)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (forkAndExecDuringHandOvers)->Arg (16)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (forkWhileALargeBlockIsMade)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return benchsupport::runWithSummary (argc, argv, [] (const benchsupport::Timings& t) {
        const double none = benchsupport::timingOf (t, "forkAndExec/0/real_time");
        for (const int n : { 16, 64 })
        {
            const double with = benchsupport::timingOf (t, "forkAndExec/" + std::to_string (n) + "/real_time");
            if (none > 0.0 && with > 0.0)
                std::printf ("fork + exec + wait with %d prepared instances: %.1f ms (%.1f ms with none)\n", n, with * 1e3, none * 1e3);
        }
        const double handOvers = benchsupport::timingOf (t, "forkAndExecDuringHandOvers/16/real_time");
        if (handOvers > 0.0)
            std::printf ("fork + exec + wait with 16 instances playing and taking edits: %.1f ms\n", handOvers * 1e3);
    });
}

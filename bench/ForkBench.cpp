// What a fork of the host costs while the plug-in holds prepared instances: a host that starts a helper program
// (fork, exec /bin/true, wait for it, as JUCE's ChildProcess does) with 0, 16 and 64 instances prepared at 48 kHz
// at the default Quality, and with 1, 4 and 16 at Insane with sixteen sides each, the heaviest an instance gets;
// forkMs is the time fork() itself takes in the parent. The reference is the same fork with no instance, measured
// in the same run. Then: 16 instances playing while edits are handed to them; eight threads of the host forking
// at once; the longest a thread of the product waits to allocate or to hand an edit over while another thread
// forks back to back; a fork while another thread makes and frees a display's history of 256 MB; and what a child
// that goes on pays at its first block with the instance it inherited. A fork must wait for none of the product's
// work, and what it costs must not grow with what the instances hold.
#include "bench/BenchSupport.h"
#include "dsp/AudioMemory.h"
#include "product/LatheCommand.h"
#include "product/VekSulcatoCvAudioProcessor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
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

/** Prepared at 48 kHz and settled, as a session is by the time a host forks; with `heaviest`, at Insane with
    sixteen sides. */
std::vector<std::unique_ptr<VekSulcatoCvAudioProcessor>> preparedInstances (int count, bool heaviest = false)
{
    std::vector<std::unique_ptr<VekSulcatoCvAudioProcessor>> instances;
    for (int i = 0; i < count; ++i)
    {
        auto p = std::make_unique<VekSulcatoCvAudioProcessor>();
        if (heaviest)
        {
            auto& state = p->getStateManager();
            float insane = 0.0f;
            state.parameterTextToNormalised (ProductParameters::Quality, "Insane", insane);
            state.setParameterNormalised (ProductParameters::Quality, insane);
            for (int side = 1; side < 16; ++side)
                p->setItem (LatheCommand::addSide, 700.0 * side);
        }
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        p->waitForEngineWork();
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
    const auto instances = preparedInstances ((int) state.range (0), state.range (1) != 0);
    double forkMs = 0.0, longestMs = 0.0;
    for (auto _ : state)
    {
        const double ms = forkExecAndWait();
        forkMs += ms;
        longestMs = std::max (longestMs, ms);
    }
    state.counters["forkMs"] = forkMs / (double) state.iterations();
    state.counters["longestForkMs"] = longestMs;
}

/** Plays each instance on an audio thread of its own in real time (512 frames at 48 kHz), holding the callback
    lock around each block as a host's wrapper does, until stopped. */
class Playing
{
public:
    explicit Playing (const std::vector<std::unique_ptr<VekSulcatoCvAudioProcessor>>& instances)
    {
        for (auto& instance : instances)
            threads.emplace_back ([p = instance.get(), this] {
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
    }

    ~Playing()
    {
        stop = true;
        for (auto& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

// The same with an audio thread playing each instance in real time and a thread handing an edit to each every
// 10 ms (runWithDsp), as an editor does while a knob is dragged: a fork waits for no hand-over that waits for
// an audio thread.
void forkAndExecDuringHandOvers (benchmark::State& state)
{
    const auto instances = preparedInstances ((int) state.range (0));
    const Playing playing (instances);
    std::atomic<bool> stop { false };
    std::vector<std::thread> editors;
    for (auto& instance : instances)
        editors.emplace_back ([p = instance.get(), &stop] {
            while (! stop.load())
            {
                p->runWithDsp ([] {});
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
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
    for (auto& t : editors)
        t.join();
}

// Eight threads of the host start a helper program each at the same moment (a build system's jobs, a scan's
// workers), while the instances play: what each fork() takes, on average and at the longest.
void eightThreadsForkAtOnce (benchmark::State& state)
{
    const auto instances = preparedInstances ((int) state.range (0), state.range (1) != 0);
    const Playing playing (instances);
    double forkMs = 0.0, longestMs = 0.0;
    int forks = 0;
    for (auto _ : state)
    {
        std::mutex m;
        std::condition_variable go;
        bool started = false;
        std::vector<double> took (8);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back ([&, t] {
                {
                    std::unique_lock<std::mutex> l (m);
                    go.wait (l, [&] { return started; });
                }
                took[(size_t) t] = forkExecAndWait();
            });
        {
            const std::lock_guard<std::mutex> l (m);
            started = true;
        }
        go.notify_all();
        for (auto& t : threads)
            t.join();
        for (double ms : took)
        {
            forkMs += ms;
            longestMs = std::max (longestMs, ms);
            ++forks;
        }
    }
    state.counters["forkMs"] = forkMs / forks;
    state.counters["longestForkMs"] = longestMs;
}

// While a thread forks back to back (exec and wait), the product's other threads go on: one makes and frees small
// blocks of both kinds (an engine being built), one hands edits over (ScopedChange, as runWithDsp's stand-in and a
// prepare's engine swap do). The longest each waited, against the longest fork().
void waitsWhileForking (benchmark::State& state)
{
    const auto instances = preparedInstances ((int) state.range (0), state.range (1) != 0);
    const Playing playing (instances);
    std::atomic<bool> stop { false };
    std::atomic<double> longestAllocationMs { 0.0 }, longestHandOverMs { 0.0 };
    const auto noteLongest = [] (std::atomic<double>& longest, double ms) {
        for (double seen = longest.load(); ms > seen && ! longest.compare_exchange_weak (seen, ms);)
        {
        }
    };
    std::thread allocating ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            const auto start = Clock::now();
            auto* block = AudioMemory::allocate (256 + (std::size_t) (i % 7) * 512,
                                                 i % 2 == 0 ? AudioMemory::InChild::copied : AudioMemory::InChild::zeroed);
            noteLongest (longestAllocationMs, msSince (start));
            AudioMemory::release (block);
        }
    });
    std::thread handingOver ([&] {
        while (! stop.load())
        {
            const auto start = Clock::now();
            {
                const AudioMemory::ScopedChange change;
                noteLongest (longestHandOverMs, msSince (start));
            }
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    });
    double longestForkMs = 0.0;
    for (auto _ : state)
        longestForkMs = std::max (longestForkMs, forkExecAndWait());
    stop = true;
    allocating.join();
    handingOver.join();
    state.counters["longestForkMs"] = longestForkMs;
    state.counters["longestAllocationMs"] = longestAllocationMs.load();
    state.counters["longestHandOverMs"] = longestHandOverMs.load();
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

// A child that goes on with an instance it inherited (a worker of a pool): the ms of its first block, in which the
// instance builds its engine anew, and of its tenth, read back through a pipe; the parent waits for the child.
void childFirstBlock (benchmark::State& state)
{
    const auto instances = preparedInstances (1, state.range (0) != 0);
    auto& p = *instances.front();
    double firstMs = 0.0, laterMs = 0.0;
    for (auto _ : state)
    {
        int ends[2];
        if (pipe (ends) != 0)
        {
            state.SkipWithError ("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            double ms[2] {};
            for (int block = 0; block < 10; ++block)
            {
                buffer.clear();
                const auto start = Clock::now();
                {
                    const juce::ScopedLock sl (p.getCallbackLock());
                    p.processBlock (buffer, midi);
                }
                ms[block == 0 ? 0 : 1] = msSince (start);
            }
            (void) ! write (ends[1], ms, sizeof (ms));
            _exit (0);
        }
        close (ends[1]);
        double ms[2] {};
        if (read (ends[0], ms, sizeof (ms)) == (ssize_t) sizeof (ms))
        {
            firstMs += ms[0];
            laterMs += ms[1];
        }
        close (ends[0]);
        waitpid (child, nullptr, 0);
    }
    state.counters["firstBlockMs"] = firstMs / (double) state.iterations();
    state.counters["tenthBlockMs"] = laterMs / (double) state.iterations();
}
}

BENCHMARK (forkAndExec)->Args ({ 0, 0 })->Args ({ 16, 0 })->Args ({ 64, 0 })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (forkAndExec)->Args ({ 1, 1 })->Args ({ 4, 1 })->Args ({ 16, 1 })->Iterations (20)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (forkAndExecDuringHandOvers)->Arg (16)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (eightThreadsForkAtOnce)->Args ({ 0, 0 })->Args ({ 16, 0 })->Args ({ 4, 1 })->Args ({ 16, 1 })->Iterations (10)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (waitsWhileForking)->Args ({ 4, 1 })->Iterations (50)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (forkWhileALargeBlockIsMade)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (childFirstBlock)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return benchsupport::runWithSummary (argc, argv, [] (const benchsupport::Timings& t) {
        const double none = benchsupport::timingOf (t, "forkAndExec/0/0/real_time");
        for (const auto* args : { "16/0", "64/0", "1/1/iterations:20", "4/1/iterations:20", "16/1/iterations:20" })
        {
            const auto name = std::string ("forkAndExec/") + args + "/real_time";
            const double with = benchsupport::timingOf (t, name);
            if (none > 0.0 && with > 0.0)
                std::printf ("fork + exec + wait with %s (instances/heaviest): %.1f ms, fork() %.1f ms (%.1f ms with none)\n", args,
                             with * 1e3, benchsupport::timingOf (t, name + "#forkMs"), none * 1e3);
        }
        const double handOvers = benchsupport::timingOf (t, "forkAndExecDuringHandOvers/16/real_time");
        if (handOvers > 0.0)
            std::printf ("fork + exec + wait with 16 instances playing and taking edits: %.1f ms\n", handOvers * 1e3);
    });
}

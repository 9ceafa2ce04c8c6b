// What a fork of the host costs while the plug-in holds prepared instances: a host that starts a helper program
// (fork, exec /bin/true, wait for it, as JUCE's ChildProcess does) with 0, 16 and 64 instances prepared at 48 kHz
// at the default Quality, and with 1, 4 and 16 at Insane with sixteen sides each, the heaviest an instance gets;
// forkMs is the time fork() itself takes in the parent. The reference is the same fork with no instance, measured
// in the same run. Then: 16 instances playing while edits are handed to them; eight threads of the host forking
// at once; the longest a thread of the product waits to allocate or to hand an edit over while another thread
// forks back to back; how many blocks sleep while a thread forks back to back, against a control plug-in; a fork
// while another thread makes and frees a display's history of 256 MB; and what a child that goes on pays at its
// first block with the instance it inherited. A fork must wait for none of the product's work, and what it costs
// must not grow with what the instances hold.
#include "bench/BenchSupport.h"
#include "dsp/AudioMemory.h"
#include "product/LatheCommand.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tests/support/ThreadSleepMeter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** Keeps the larger of what longest holds and ms, whichever thread gets there first. */
void noteLongest (std::atomic<double>& longest, double ms)
{
    for (double seen = longest.load(); ms > seen && ! longest.compare_exchange_weak (seen, ms);)
    {
    }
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

/** A plug-in that stands for any other on the host's audio thread: it works `workMs` a block and writes only the
    host's buffer as it goes, as a plug-in with no memory of its own would. */
class ControlProcessor : public juce::AudioProcessor
{
public:
    explicit ControlProcessor (double workMs)
        : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo())),
          work (workMs)
    {
    }

    const juce::String getName() const override { return "Control"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const auto start = Clock::now();
        const int frames = buffer.getNumSamples();
        for (int i = 0; i < frames; ++i)
        {
            const auto until = start + std::chrono::duration<double, std::milli> (work * (i + 1) / frames);
            float value = 0.0f;
            while (Clock::now() < until)
                value += 1.0e-9f;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, buffer.getSample (ch, i) * 0.5f + value);
        }
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const double work;
};

// While a thread of the host forks back to back (fork, exec, wait), audio threads at real-time priority play the
// instances, holding the callback lock around each block, the host's buffer filled before it: the blocks that slept
// inside the plug-in (gave the CPU up while processing), against the same with a control plug-in that works 2 ms a
// block and writes only the host's buffer. A block that a fork meets halfway waits for it in a page fault on
// whatever the fork write-protected that the block writes: the host's buffer for any plug-in; a plug-in's own
// memory and the pages of the host's stack below the host's frames besides.
void blocksAsleepWhileForking (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const bool control = state.range (1) != 0;
    std::vector<std::unique_ptr<juce::AudioProcessor>> processors;
    if (control)
        for (int i = 0; i < count; ++i)
            processors.push_back (std::make_unique<ControlProcessor> (2.0));
    else
        for (auto& p : preparedInstances (count, true))
            processors.push_back (std::move (p));
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, asleep { 0 };
    std::atomic<double> longestSleepMs { 0.0 }, longestBlockMs { 0.0 };
    std::vector<std::thread> audio;
    for (auto& processor : processors)
        audio.emplace_back ([&, p = processor.get()] {
            sched_param priority {};
            priority.sched_priority = 70;
            pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            const auto period = std::chrono::microseconds (512 * 1000000 / 48000);
            for (auto next = Clock::now(); ! stop.load(); next += period)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, 0.25f * (float) std::sin (0.05 * i));
                const ScopedThreadSleep block;
                {
                    const juce::ScopedLock sl (p->getCallbackLock());
                    p->processBlock (buffer, midi);
                }
                blocks.fetch_add (1);
                noteLongest (longestBlockMs, block.cpuMs() + block.offCpuMs());
                if (block.voluntarySwitches() != 0)
                {
                    asleep.fetch_add (1);
                    noteLongest (longestSleepMs, block.asleepMs());
                }
                std::this_thread::sleep_until (next + period);
            }
        });
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    blocks = 0;
    asleep = 0;
    longestSleepMs = 0.0;
    longestBlockMs = 0.0;
    for (auto _ : state)
    {
        forkExecAndWait();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    stop = true;
    for (auto& t : audio)
        t.join();
    state.counters["blocks"] = blocks.load();
    state.counters["blocksAsleep"] = asleep.load();
    state.counters["longestSleepMs"] = longestSleepMs.load();
    state.counters["longestBlockMs"] = longestBlockMs.load();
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
BENCHMARK (blocksAsleepWhileForking)->Args ({ 1, 0 })->Args ({ 1, 1 })->Args ({ 4, 0 })->Args ({ 4, 1 })->Iterations (65)->Unit (benchmark::kMillisecond)->UseRealTime();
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
        for (const char* count : { "1", "4" })
        {
            const auto name = [count] (const char* control, const char* counter) {
                return std::string ("blocksAsleepWhileForking/") + count + "/" + control + "/iterations:65/real_time#" + counter;
            };
            const double product = benchsupport::timingOf (t, name ("0", "blocksAsleep"));
            const double control = benchsupport::timingOf (t, name ("1", "blocksAsleep"));
            if (product >= 0.0 && control >= 0.0)
                std::printf ("blocks asleep while 65 forks ran, %s instance(s) at Insane with 16 sides: %.0f of %.0f; the control "
                             "plug-in's: %.0f of %.0f\n",
                             count, product, benchsupport::timingOf (t, name ("0", "blocks")), control,
                             benchsupport::timingOf (t, name ("1", "blocks")));
        }
    });
}

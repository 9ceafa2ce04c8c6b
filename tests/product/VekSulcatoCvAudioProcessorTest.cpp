// The product processor driven as a host drives it: buses, prepare and Quality, bypass, the input guard,
// the parameter intake and the play-head report.
#include "product/VekSulcatoCvAudioProcessor.h"
#include "product/LatheCommand.h"
#include "product/LatheDataItem.h"

#include "editor/QuorvaneLabsEditor.h"
#include "framework/BaseDistanceParameter.h"
#include "framework/SettingsFiles.h"
#include "juce/JuceProcessLocks.h"
#include "ui/EmbeddedFonts.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockOrderChecker.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using P = ProductParameters;

class ProductProcessor : public ::testing::Test
{
protected:
    void setText (int index, const juce::String& text)
    {
        float n = 0.0f;
        ASSERT_TRUE (processor->getStateManager().parameterTextToNormalised (index, text, n)) << text;
        processor->getStateManager().setParameterNormalised (index, n);
    }

    void prepare (double rate, int block = 512)
    {
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    }

    /** Whether the instance, its own state restored, renders `input` to finite samples: what a forked child does
        first with the instance it inherited. */
    bool restoresAndRenders (const std::vector<double>& input)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        const auto output = run (input);
        return std::all_of (output.begin(), output.end(), [] (double y) { return std::isfinite (y); });
    }

    /** Runs `input` (mono, fed to both channels) through in host blocks of `block` frames; returns the left output. */
    std::vector<double> run (const std::vector<double>& input, int block = 512)
    {
        std::vector<double> output (input.size());
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < input.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, 0, n);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    view.setSample (ch, i, (float) input[start + (size_t) i]);
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (view, midi);
            for (int i = 0; i < n; ++i)
                output[start + (size_t) i] = view.getSample (0, i);
        }
        return output;
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 300 && ! condition(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return condition();
    }

    testsupport::ScopedGuiInit gui;
    std::unique_ptr<VekSulcatoCvAudioProcessor> processor = std::make_unique<VekSulcatoCvAudioProcessor>();
};
}

TEST_F (ProductProcessor, BusesOutsideReaperAndAcceptedLayouts)
{
    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (mono, mono)));
    EXPECT_TRUE (processor->checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (mono, stereo)));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layout (stereo, juce::AudioChannelSet::create5point1())));
}

TEST_F (ProductProcessor, AFreshInstanceHasOneSideOfDefaultsAndASeed)
{
    EXPECT_EQ (processor->getExtraState().getIntAttribute ("side_count"), 1);
    EXPECT_EQ (processor->getSideCount(), 1);
    EXPECT_GE (processor->getSeed(), 0);
    EXPECT_LE (processor->getSeed(), 9999998);
    EXPECT_EQ (processor->getDspValue (P::LandUM, 0), processor->getDspValue (P::LandUM));
    EXPECT_DOUBLE_EQ (processor->getSpeedRpm (0), 33.333333333333336);
    EXPECT_DOUBLE_EQ (processor->getLookaheadRevolutions (0), 0.5);
}

TEST_F (ProductProcessor, ReportedLatencyFollowsQualityAndRate)
{
    struct Case { double rate; int quality; int factor; };
    for (auto c : { Case { 44100.0, 0, 2 }, Case { 96000.0, 0, 1 }, Case { 48000.0, 1, 4 }, Case { 96000.0, 1, 2 },
                    Case { 192000.0, 1, 1 }, Case { 44100.0, 2, 8 }, Case { 176400.0, 2, 2 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, Quality " + juce::String (c.quality));
        processor->getStateManager().setParameterNormalised (P::Quality, processor->getStateManager().valueToNormalised (P::Quality, c.quality));
        prepare (c.rate);
        EXPECT_EQ (processor->getEngine().getOversamplingFactor(), c.factor);
        EXPECT_EQ (processor->getLatencySamples(), (int) processor->getEngine().getLatencySamples());
        EXPECT_GT (processor->getLatencySamples(), 0);
    }
}

TEST_F (ProductProcessor, OfflineRenderingUsesInsaneWhenTheSettingAsksForIt)
{
    setText (P::Quality, "Eco");
    processor->setNonRealtime (true);
    for (auto [setting, expected] : { std::pair<const char*, int> { "no", 0 }, std::pair<const char*, int> { "yes", 2 } })
    {
        processor->getStateManager().setSetting ("rendering", "always_highest_quality", setting);
        prepare (48000.0);
        EXPECT_EQ (processor->getEngine().getQuality(), expected) << setting;
    }
    processor->setNonRealtime (false);
    prepare (48000.0);
    EXPECT_EQ (processor->getEngine().getQuality(), 0);
}

TEST_F (ProductProcessor, BypassIsTheInputDelayedByTheReportedLatency)
{
    const double rate = 48000.0;
    prepare (rate);
    const int latency = processor->getLatencySamples();
    const int fade = (int) std::floor (0.15 * rate + 0.5);
    const auto input = testsupport::sweep (30.0, 15000.0, rate, fade + 20000, 0.5);

    processor->getParameters()[P::MasterBypass]->setValue (1.0f);
    const auto output = run (input);
    for (size_t i = (size_t) fade; i < input.size(); ++i)
        ASSERT_NEAR (output[i], i >= (size_t) latency ? input[i - (size_t) latency] : 0.0, 1e-6) << i;
}

TEST_F (ProductProcessor, AQualityChangeWhilePlayingIsHeldBackAndMovesTheDryPath)
{
    const double rate = 44100.0; // Eco and Insane differ in latency here
    setText (P::Quality, "Eco");
    prepare (rate);
    const int before = processor->getLatencySamples();

    setText (P::Quality, "Insane");
    run (std::vector<double> (4096, 0.0));
    // The audio thread hands the change to the refresh thread, which re-prepares the engine.
    // The host is playing: the new latency waits for the next prepare.
    ASSERT_TRUE (waitFor ([&] { return processor->takeLatencyChangePending (false); }));
    const juce::ScopedLock sl (processor->getCallbackLock());
    EXPECT_EQ (processor->getEngine().getQuality(), 2);
    const int after = (int) processor->getEngine().getLatencySamples();
    ASSERT_NE (after, before);
    EXPECT_EQ (processor->getLatencySamples(), before);

    // The dry path follows the engine at once, so bypass stays aligned with the engine's output.
    processor->getParameters()[P::MasterBypass]->setValue (1.0f);
    const auto input = testsupport::sine (440.0, rate, 20000, 0.5);
    const auto output = run (input);
    for (size_t i = 10000; i < input.size(); ++i)
        ASSERT_NEAR (output[i], input[i - (size_t) after], 1e-6) << i;

    // The next prepare reports it.
    prepare (rate);
    EXPECT_EQ (processor->getLatencySamples(), after);
    EXPECT_FALSE (processor->takeLatencyChangePending (false));
}

TEST_F (ProductProcessor, AProgramChangeReadsBackAtOnceAndLeavesANewEngineToTheRefreshThread)
{
    prepare (48000.0);
    const auto program = [this] (const char* number) {
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            if (processor->getProgramName (i).startsWith (number))
                return i;
        ADD_FAILURE() << "no program " << number;
        return 0;
    };
    processor->setCurrentProgram (program ("02 "));
    processor->waitForEngineWork();

    // The thread that changes programs (a host's, or a validator's many at once) builds and frees no engine:
    // megabytes made or unmapped on it would be one.
    const auto caller = std::this_thread::get_id();
    std::atomic<int> largeOnCaller { 0 };
    std::unique_ptr<ScopedLargeAllocationHook> hook;
    if (ScopedLargeAllocationHook::isAvailable())
        hook = std::make_unique<ScopedLargeAllocationHook> (1 << 20, [&] (std::size_t, bool) {
            if (std::this_thread::get_id() == caller)
                ++largeOnCaller;
        });

    // The factory's programs, all at Precise, of 33 1/3 or 45 rpm and of 12" or 7" discs. The host changes
    // them while no block runs: the values read back at once, and a new engine follows only where the
    // quality, the seed, the speed or the look-ahead asks for one.
    const std::tuple<const char*, bool, double> changes[] { { "04 ", false, 100.0 / 3.0 }, { "05 ", false, 100.0 / 3.0 },
                                                            { "03 ", true, 45.0 },        { "06 ", false, 45.0 },
                                                            { "07 ", true, 100.0 / 3.0 } };
    for (const auto& [number, rebuilt, rpm] : changes)
    {
        SCOPED_TRACE (number);
        const auto* before = &processor->getEngine();
        processor->setCurrentProgram (program (number));
        EXPECT_DOUBLE_EQ (processor->getSpeedRpm(), rpm);
        processor->waitForEngineWork();
        EXPECT_EQ (&processor->getEngine() != before, rebuilt);
        EXPECT_DOUBLE_EQ (processor->getEngine().getSpeedRpm(), rpm);
    }
    hook.reset();
    EXPECT_EQ (largeOnCaller.load(), 0) << "the host's thread built or freed an engine";
}

namespace
{
using testsupport::exitOfChild;

/** The exit status of a child forked to run `work`, which returns its exit code and then exits as a program
    does (its atexit handlers and static objects run); as exitOfChild. */
template <typename Work>
int exitOfAForkedChild (Work&& work, std::chrono::seconds limit = std::chrono::seconds (60))
{
    const pid_t child = fork();
    if (child == 0)
        std::exit (work());
    return exitOfChild (child, limit);
}

/** What a child forked to run `render` rendered, read through a pipe while the parent runs `meanwhile`, with its
    exit status as exitOfChild gives it (a child that crashed or hung rendered nothing). */
struct ChildRender
{
    std::vector<double> output;
    int status = -1;
};

template <typename Render>
ChildRender renderOfAForkedChild (Render&& render, const std::function<void()>& meanwhile = nullptr)
{
    int ends[2];
    if (pipe (ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close (ends[0]);
        const std::vector<double> output = render();
        const auto* bytes = reinterpret_cast<const char*> (output.data());
        for (std::size_t done = 0, size = output.size() * sizeof (double); done < size;)
        {
            const auto n = write (ends[1], bytes + done, size - done);
            if (n <= 0)
                _exit (1);
            done += (std::size_t) n;
        }
        _exit (0);
    }
    close (ends[1]);
    if (meanwhile != nullptr)
        meanwhile();
    ChildRender rendered;
    std::vector<char> bytes;
    char piece[1 << 16];
    // Until the child's end closes the pipe; one that hangs is killed after a minute (-1).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    bool killed = false;
    for (;;)
    {
        pollfd readable { ends[0], POLLIN, 0 };
        if (poll (&readable, 1, 100) == 0)
        {
            if (! killed && std::chrono::steady_clock::now() > giveUp)
                killed = kill (child, SIGKILL) == 0;
            continue;
        }
        const auto n = read (ends[0], piece, sizeof (piece));
        if (n <= 0)
            break;
        bytes.insert (bytes.end(), piece, piece + n);
    }
    close (ends[0]);
    rendered.status = killed ? (waitpid (child, nullptr, 0), -1) : exitOfChild (child);
    rendered.output.resize (bytes.size() / sizeof (double));
    std::memcpy (rendered.output.data(), bytes.data(), rendered.output.size() * sizeof (double));
    return rendered;
}

// What the host's code does when it forks inside a block (its play head's callback, or a signal handler run
// there), and what came of it: the child exits at once, or comes back into the block and goes on with the host's
// blocks. A signal handler reaches only what is global.
std::atomic<bool> childExitsAtOnce { true };
std::atomic<pid_t> forkedInBlock { 0 };
std::atomic<bool> inTheChild { false };
// What the child releases (its host's code may) before it goes back into the block.
std::atomic<juce::AudioProcessor*> releasedInTheChild { nullptr };

void forkInsideTheBlock()
{
    const pid_t child = fork();
    if (child != 0)
    {
        forkedInBlock = child;
        return;
    }
    if (childExitsAtOnce.load())
        _exit (0);
    inTheChild = true;
    if (auto* released = releasedInTheChild.load())
        released->releaseResources();
}

extern "C" void forkOnSignal (int)
{
    forkInsideTheBlock();
}

/** A host's play head that, once armed, forks in its callback (or in a signal handler it raises on its thread
    there), and on any call may set the thread's signal mask and look at its frames, as a host's code may. */
struct HostCodePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (forkArmed.exchange (false))
        {
            if (bySignal)
                pthread_kill (pthread_self(), SIGUSR1);
            else
                forkInsideTheBlock();
        }
        if (blockSignal.exchange (false))
        {
            sigset_t set;
            sigemptyset (&set);
            sigaddset (&set, SIGUSR2);
            pthread_sigmask (SIG_BLOCK, &set, nullptr);
            framesInside = backtrace (inside, 256);
        }
        PositionInfo info;
        info.setTimeInSamples (0);
        info.setIsPlaying (true);
        return info;
    }

    mutable std::atomic<bool> forkArmed { false }, blockSignal { false };
    bool bySignal = false;
    mutable void* inside[256] {};
    mutable int framesInside = 0;
};
}

// A script that loads the plug-in through a host library and hands files to a pool of forked workers, or a
// host with fork-based workers: the child goes on with the instances it inherited and makes its own, and
// nothing it does reaches its parent.
TEST_F (ProductProcessor, AForkedChildUsesTheInstancesItInheritedAndMakesItsOwn)
{
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 48000, 0.5);
    run (input);
    juce::MemoryBlock before;
    processor->getStateInformation (before);
    const int seed = processor->getSeed();

    const auto finite = [] (const std::vector<double>& output) {
        for (double y : output)
            if (! std::isfinite (y))
                return false;
        return true;
    };
    EXPECT_EQ (exitOfAForkedChild ([&] {
                   if (! finite (run (input)))
                       return 1;
                   // Its state, and another restored: the engine work a restore asks for is done in the child.
                   juce::MemoryBlock state;
                   processor->getStateInformation (state);
                   if (state.isEmpty())
                       return 2;
                   processor->setSeed (seed + 1);
                   processor->waitForEngineWork();
                   if (processor->getEngine().getSeed() != seed + 1)
                       return 3;
                   processor->setStateInformation (state.getData(), (int) state.getSize());
                   processor->waitForEngineWork();
                   if (processor->getEngine().getSeed() != seed || ! finite (run (input)))
                       return 4;
                   {
                       VekSulcatoCvAudioProcessor own;
                       own.setRateAndBufferSizeDetails (44100.0, 256);
                       own.prepareToPlay (44100.0, 256);
                       juce::AudioBuffer<float> buffer (2, 256);
                       juce::MidiBuffer midi;
                       buffer.clear();
                       own.processBlock (buffer, midi);
                       if (own.getInstanceName() == processor->getInstanceName())
                           return 5;
                   }
                   processor.reset();
                   return 0;
               }),
               0);

    // The parent's instance as it was, and going on.
    juce::MemoryBlock after;
    processor->getStateInformation (after);
    EXPECT_TRUE (after == before);
    EXPECT_EQ (processor->getEngine().getSeed(), seed);
    EXPECT_TRUE (finite (run (input)));
}

// A host forks inside a block: in its play head's callback, or in a signal handler run during the block. Its child
// resumes where fork returned, on the stack the thread forked on, and exits as it would between blocks: at once,
// or once it has gone back into the block (which stops there, silent) and rendered on with the instance it
// inherited, which the host's code there may have released first. The parent's blocks go on as before.
TEST_F (ProductProcessor, AForkInsideABlockLeavesAChildThatExitsAsBetweenBlocks)
{
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 24000, 0.5);
    run (input);
    HostCodePlayHead head;
    processor->setPlayHead (&head);
    struct sigaction handler {}, before {};
    handler.sa_handler = forkOnSignal;
    sigemptyset (&handler.sa_mask);
    ASSERT_EQ (sigaction (SIGUSR1, &handler, &before), 0);
    const auto audible = [] (const std::vector<double>& output) {
        double peak = 0.0;
        for (double y : output)
        {
            if (! std::isfinite (y))
                return false;
            peak = std::max (peak, std::abs (y));
        }
        return peak > 0.01;
    };
    // A signal handler's child calls nothing that is not safe in a handler: it exits there or goes back.
    const struct
    {
        const char* name;
        bool bySignal, atOnce, releases;
    } forks[] {
        { "play head, exits at once", false, true, false },
        { "play head, renders on", false, false, false },
        { "play head, releases the instance, renders on", false, false, true },
        { "signal handler, exits at once", true, true, false },
        { "signal handler, renders on", true, false, false },
    };
    for (const auto& f : forks)
    {
        SCOPED_TRACE (f.name);
        head.bySignal = f.bySignal;
        childExitsAtOnce = f.atOnce;
        releasedInTheChild = f.releases ? processor.get() : nullptr;
        forkedInBlock = 0;
        head.forkArmed = true;
        const auto output = run (input);
        if (inTheChild.load())
            _exit (audible (run (input)) ? 0 : 1);
        ASSERT_GT (forkedInBlock.load(), 0) << "no fork";
        EXPECT_EQ (exitOfChild (forkedInBlock.load()), 0);
        EXPECT_TRUE (audible (output));
    }
    releasedInTheChild = nullptr;
    sigaction (SIGUSR1, &before, nullptr);
    processor->setPlayHead (nullptr);
}

namespace
{
// Where a signal finds the thread whose handler forks (a crash reporter's, a watchdog's), in the instance's work.
enum class SignalFinds
{
    anEditStandingIn,    // an edit of the engine on a thread standing in for a stopped host's audio thread
    anEditInABlock,      // an edit handed to the playing host's audio thread, in its block
    anInstanceGoingAway  // the destructor's first step, under the instance list's lock
};

struct SignalForkInWork
{
    SignalFinds finds;
    bool childRenders; // from the handler; else it exits there at once
};

void PrintTo (const SignalForkInWork& fork, std::ostream* out)
{
    const char* const finds[] { "an edit standing in", "an edit in a block", "an instance going away" };
    *out << finds[(int) fork.finds] << (fork.childRenders ? ", the child renders" : ", the child exits");
}

std::atomic<pid_t> forkedInWork { 0 };
bool childRendersFromTheHandler = false;
std::function<int()> childsRender; // its exit code

extern "C" void forkInTheWork (int)
{
    const pid_t child = fork();
    if (child == 0)
        _exit (childRendersFromTheHandler ? childsRender() : 0);
    forkedInWork = child;
}

class ForkFromASignalHandler : public ProductProcessor, public ::testing::WithParamInterface<SignalForkInWork>
{
};
}

// A host's signal handler forks on a thread inside the instance's work: an edit of the engine (standing in for
// the audio thread, or in the audio thread's block, as a save's copy of the level histories is), or the list of
// instances changing as one goes away. The fork waits for none of it: that work goes on as the handler returns
// and the parent plays on, its next forks as ever. The child never resumes the work: it exits in the handler, or
// renders from there with the instance it inherited, built anew, or, where the fork met the list halfway through
// a change and its child forgot every instance, with one of its own.
TEST_P (ForkFromASignalHandler, WaitsForNoWorkOfItsThreadAndLeavesAWholeChild)
{
    const auto [finds, renders] = GetParam();
    if (finds == SignalFinds::anInstanceGoingAway && ! ScopedNextLockHook::isAvailable())
        GTEST_SKIP() << "sanitized builds: no hook to raise the signal as the thread takes a lock";
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 4800, 0.5);
    const auto audible = [] (const std::vector<double>& output) {
        return std::all_of (output.begin(), output.end(), [] (double y) { return std::isfinite (y); }) && testsupport::peak (output) > 0.01;
    };
    ASSERT_TRUE (audible (run (input)));
    childRendersFromTheHandler = renders;
    childsRender = [&] {
        if (finds != SignalFinds::anInstanceGoingAway)
            return audible (run (input)) ? 0 : 1;
        if (! QuorvaneLabsAudioProcessor::getLiveInstances().empty())
            return 2;
        processor = std::make_unique<VekSulcatoCvAudioProcessor>();
        prepare (48000.0);
        return audible (run (input)) ? 0 : 3;
    };
    forkedInWork = 0;
    const testsupport::ScopedSignalHandler handling (SIGUSR1, forkInTheWork);
    const auto signalHere = [&handling] { handling.raiseHere(); };
    {
        const testsupport::ScopedHangWatchdog watchdog (120, "a fork made by a signal handler waited for its own thread");
        if (finds == SignalFinds::anEditStandingIn)
        {
            processor->reset(); // the host stops: this thread stands in
            const auto caller = std::this_thread::get_id();
            bool here = false;
            processor->runWithDsp ([&] {
                here = std::this_thread::get_id() == caller;
                signalHere();
            });
            EXPECT_TRUE (here) << "the edit did not stand in";
        }
        else if (finds == SignalFinds::anEditInABlock)
        {
            std::atomic<bool> inBlock { false };
            std::atomic<int> blocks { 0 };
            std::thread audio ([&] {
                const auto block = testsupport::sine (440.0, 48000.0, 64, 0.5);
                while (! inBlock.load())
                {
                    run (block, 64);
                    ++blocks;
                }
            });
            while (blocks.load() == 0)
                std::this_thread::yield();
            // Run by the audio thread as its next block starts; on this thread, standing in, where that thread lost
            // its core for long enough to seem stopped: then again.
            while (! inBlock.load())
                processor->runWithDsp ([&] {
                    if (! processor->isInsideBlockOnThisThread())
                        return;
                    signalHere();
                    inBlock = true;
                });
            audio.join();
        }
        else
        {
            const ScopedNextLockHook hook ({}, signalHere);
            processor.reset();
            EXPECT_TRUE (hook.hasRun());
            processor = std::make_unique<VekSulcatoCvAudioProcessor>();
            prepare (48000.0);
        }
        const auto exitOf = [] (pid_t child) {
            int status = -1;
            waitpid (child, &status, 0);
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        };
        ASSERT_GT (forkedInWork.load(), 0) << "no fork";
        EXPECT_EQ (exitOf (forkedInWork.load()), 0);

        // The parent plays on, and its next fork's child renders the instance it inherits.
        EXPECT_TRUE (audible (run (input)));
        const pid_t next = fork();
        if (next == 0)
            _exit (audible (run (input)) ? 0 : 1);
        EXPECT_EQ (exitOf (next), 0);
    }
    childsRender = {};
}

INSTANTIATE_TEST_SUITE_P (ProductProcessor, ForkFromASignalHandler,
                          ::testing::Values (SignalForkInWork { SignalFinds::anEditStandingIn, false },
                                             SignalForkInWork { SignalFinds::anEditStandingIn, true },
                                             SignalForkInWork { SignalFinds::anEditInABlock, false },
                                             SignalForkInWork { SignalFinds::anEditInABlock, true },
                                             SignalForkInWork { SignalFinds::anInstanceGoingAway, false },
                                             SignalForkInWork { SignalFinds::anInstanceGoingAway, true }),
                          testsupport::NameFromPrintTo());

// A block runs on the host's thread as the host called it, on the host's stack: a signal mask the host's code sets
// on its thread inside a block (its play head) is the thread's mask after the block, and a backtrace taken there
// goes on through the host's frames. No system call is made for it.
TEST_F (ProductProcessor, ABlockKeepsTheHostThreadsSignalMaskAndFrames)
{
    prepare (48000.0);
    HostCodePlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    // The frames that called the host's code (the thread's own below it) are the same return addresses in both
    // backtraces; the host's own frame and what backtrace adds above it differ.
    void* atHost[256] {};
    int framesAtHost = 0;
    std::thread host ([&] {
        framesAtHost = backtrace (atHost, 256);
        head.blockSignal = true;
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (buffer, midi);
    });
    host.join();
    ASSERT_GT (framesAtHost, 2);
    int shared = 0;
    while (shared < std::min (framesAtHost, head.framesInside)
           && head.inside[head.framesInside - 1 - shared] == atHost[framesAtHost - 1 - shared])
        ++shared;
    EXPECT_GE (shared, framesAtHost - 2) << "a backtrace in the block ended short of the host's frames";

    sigset_t after;
    std::thread masked ([&] {
        head.blockSignal = true;
        {
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
        pthread_sigmask (SIG_BLOCK, nullptr, &after);
    });
    masked.join();
    EXPECT_EQ (sigismember (&after, SIGUSR2), 1) << "the mask the host's code set in the block was undone";
    processor->setPlayHead (nullptr);
}

// A host process (here a child of the test's, which uses the instance it inherited first) forks a worker and is
// stopped (job control, a debugger, a frozen cgroup) or killed the moment the worker exists: the worker uses the
// instance it inherited as a host does, at the highest Quality with sixteen sides (renders, gives and takes its
// state, is prepared again and destroyed), whatever became of the process it came from.
TEST_F (ProductProcessor, AChildUsesTheInstanceItInheritedWhateverBecomesOfItsParent)
{
    setText (P::Quality, "Insane");
    for (int side = 1; side < 16; ++side)
        processor->setItem (LatheCommand::addSide, 700.0 * side);
    prepare (48000.0);
    processor->waitForEngineWork();
    const auto input = testsupport::sine (440.0, 48000.0, 9600, 0.5);
    const auto works = [&] {
        for (double y : run (input))
            if (! std::isfinite (y))
                return 1;
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        if (processor->getSideCount() != 16)
            return 2;
        prepare (44100.0);
        for (double y : run (input))
            if (! std::isfinite (y))
                return 3;
        processor.reset();
        return 0;
    };
    for (const int ending : { SIGSTOP, SIGKILL })
    {
        SCOPED_TRACE (ending == SIGSTOP ? "parent stopped" : "parent killed");
        int report[2];
        ASSERT_EQ (pipe (report), 0);
        const pid_t host = fork();
        if (host == 0)
        {
            close (report[0]);
            run (input);
            const pid_t worker = fork();
            if (worker == 0)
            {
                const char code = (char) works();
                (void) ! write (report[1], &code, 1);
                _exit (0);
            }
            close (report[1]);
            for (;;)
                pause();
        }
        close (report[1]);
        ASSERT_GT (host, 0);
        const auto children = "/proc/" + std::to_string (host) + "/task/" + std::to_string (host) + "/children";
        pid_t worker = 0;
        while (worker == 0 && waitpid (host, nullptr, WNOHANG) == 0)
        {
            std::ifstream list (children);
            list >> worker;
        }
        ASSERT_GT (worker, 0) << "the host ended before it forked";
        kill (host, ending);
        // The worker's answer, or none once it ended without one (a stopped host may still hold the pipe's other
        // end, so its end is looked for too). At the heaviest settings under a sanitizer on a loaded machine the
        // worker takes minutes; one that hangs is left to the test's timeout.
        const auto ended = [stat = "/proc/" + std::to_string (worker) + "/stat"] {
            std::ifstream file (stat);
            std::string pid, name, state;
            return ! (file >> pid >> name >> state) || state == "Z" || state == "X";
        };
        pollfd answer { report[0], POLLIN, 0 };
        char code = -1;
        while (poll (&answer, 1, 200) == 0 && ! ended()) {}
        if (poll (&answer, 1, 0) != 1 || read (report[0], &code, 1) != 1)
            code = -1;
        close (report[0]);
        kill (worker, SIGKILL);
        kill (host, SIGKILL);
        waitpid (host, nullptr, 0);
        EXPECT_EQ (code, 0) << "-1: the worker ended or hung without an answer";
    }
}

// A host's child uses the instance it inherited from several threads at once: its audio thread renders, holding the
// callback lock as JUCE's wrappers do, while other threads give or take the instance's state, or, the child having
// released it first, take its state and prepare it again once it rendered (keeping the audio thread out with the
// callback lock, as hosts do). Whichever builds the instance anew there, the others wait for the build and go on: no
// thread of the child waits for the callback lock while it holds the model lock (a block holds the callback lock
// while it builds).
TEST_F (ProductProcessor, AChildsFirstUseFromSeveralThreadsAtOnceEnds)
{
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 4096, 0.5);
    run (input);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    std::atomic<bool> firstBlockRendered { false }; // in a child
    const auto takeState = [this] {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        return state.isEmpty() ? 1 : 0;
    };
    const auto giveState = [&] {
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        return 0;
    };
    const auto prepareAgainOnceRendered = [&] {
        while (! firstBlockRendered.load())
            std::this_thread::yield();
        const juce::ScopedLock noBlock (processor->getCallbackLock());
        prepare (44100.0);
        return 0;
    };
    const struct
    {
        const char* name;
        bool releasedFirst;
        std::vector<std::function<int()>> others;
    } uses[] {
        { "state taken", false, { takeState } },
        { "state given", false, { giveState } },
        { "released, its state taken as it renders, prepared again once it rendered", true, { takeState, prepareAgainOnceRendered } },
    };
    for (const auto& use : uses)
    {
        SCOPED_TRACE (use.name);
        for (int child = 0; child < 5 && ! HasFailure(); ++child)
            EXPECT_EQ (exitOfAForkedChild ([&] {
                           const ScopedLockOrderCheck order { ScopedLockOrderCheck::lock ("callback lock", processor->getCallbackLock()),
                                                              ScopedLockOrderCheck::lock ("model lock", processor->getModelLock()) };
                           if (use.releasedFirst)
                               processor->releaseResources();
                           const int threads = (int) use.others.size() + 1;
                           std::atomic<int> ready { 0 };
                           const auto together = [&ready, threads] {
                               ready.fetch_add (1);
                               while (ready.load() < threads)
                                   std::this_thread::yield();
                           };
                           std::vector<double> rendered;
                           std::vector<std::thread> running;
                           running.emplace_back ([&] {
                               together();
                               rendered = run ({ input.begin(), input.begin() + 512 });
                               firstBlockRendered = true;
                               const auto rest = run ({ input.begin() + 512, input.end() });
                               rendered.insert (rendered.end(), rest.begin(), rest.end());
                           });
                           std::atomic<int> failed { 0 };
                           for (size_t other = 1; other < use.others.size(); ++other)
                               running.emplace_back ([&, other] {
                                   together();
                                   failed += use.others[other]();
                               });
                           together();
                           failed += use.others[0]();
                           for (auto& thread : running)
                               thread.join();
                           if (failed.load() != 0)
                               return 1;
                           for (double y : rendered)
                               if (! std::isfinite (y))
                                   return 2;
                           if (order.count() != 0)
                           {
                               std::fprintf (stderr, "%s\n", order.describe().c_str());
                               return 3;
                           }
                           return 0;
                       }),
                       0)
                << "child " << child << " (-1: it hung, 139: it crashed)";
    }
}

// A host's child may call anything first, in any order a host may. A release or a reset first changes nothing of what
// it renders next, as for its parent (whose release leaves the engine as prepared, and whose block after it without a
// new prepare runs that engine): whether a block, a new prepare or a state given or taken follows, it renders what a
// child of the same parent renders that did the same without the release or reset (each builds the instance anew,
// seeded alike).
TEST_F (ProductProcessor, AReleaseOrAResetAsAChildsFirstCallChangesNothingItRenders)
{
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 9600, 0.5);
    run (input);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto release = [this] { processor->releaseResources(); };
    const auto reset = [this] { processor->reset(); };
    const auto prepareAgain = [this] { prepare (44100.0); };
    const auto giveState = [&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); };
    const auto takeState = [this] {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
    };
    using Calls = std::vector<std::function<void()>>;
    const struct
    {
        const char* name;
        Calls first, then;
    } cases[] {
        { "released, then a block", { release }, {} },
        { "released twice, then prepared at another rate", { release, release }, { prepareAgain } },
        { "reset, then a block", { reset }, {} },
        { "released, then its state given", { release }, { giveState } },
        { "released and reset, then its state taken", { release, reset }, { takeState } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto renderAfter = [&] (bool first) {
            return renderOfAForkedChild ([&] {
                if (first)
                    for (const auto& call : c.first)
                        call();
                for (const auto& call : c.then)
                    call();
                return run (input);
            });
        };
        const auto child = renderAfter (true);
        const auto reference = renderAfter (false);
        EXPECT_EQ (child.status, 0) << "-1: it hung, 139: it crashed";
        EXPECT_EQ (reference.status, 0);
        if (child.output.size() != input.size() || reference.output.size() != input.size())
            continue;
        EXPECT_GT (testsupport::peak (child.output), 0.01);
        EXPECT_EQ (testsupport::maxAbsDifference (child.output, reference.output), 0.0);
    }
    // The parent renders on after a release.
    processor->releaseResources();
    EXPECT_GT (testsupport::peak (run (input)), 0.01);
}

// A block before an instance's first prepare (no host should send one) is silence, whatever its precision and bypass:
// nothing was sized for it. For an instance never prepared and one a child inherited from a parent that never
// prepared it; in a child of the test's, so that a crash fails this test alone.
TEST_F (ProductProcessor, ABlockBeforeTheFirstPrepareIsSilence)
{
#if SULCATO_SANITIZED
    // The child's new instance starts threads, which wait for ever on a lock of the sanitizer's own allocator
    // where one of the fixture's threads held it at the fork.
    GTEST_SKIP() << "the sanitizer's allocator is not safe to fork while other threads allocate";
#endif
    const auto input = testsupport::sine (440.0, 48000.0, 512, 0.5);
    EXPECT_EQ (exitOfAForkedChild ([&] {
                   VekSulcatoCvAudioProcessor own;
                   juce::MidiBuffer midi;
                   juce::AudioBuffer<float> single (2, 512);
                   juce::AudioBuffer<double> twice (2, 512);
                   for (auto* instance : { static_cast<VekSulcatoCvAudioProcessor*> (&own), processor.get() })
                       for (const bool bypassed : { false, true })
                       {
                           for (int ch = 0; ch < 2; ++ch)
                               for (int i = 0; i < 512; ++i)
                               {
                                   single.setSample (ch, i, (float) input[(size_t) i]);
                                   twice.setSample (ch, i, input[(size_t) i]);
                               }
                           if (bypassed)
                           {
                               instance->processBlockBypassed (single, midi);
                               instance->processBlockBypassed (twice, midi);
                           }
                           else
                           {
                               instance->processBlock (single, midi);
                               instance->processBlock (twice, midi);
                           }
                           if (single.getMagnitude (0, 512) != 0.0f || twice.getMagnitude (0, 512) != 0.0)
                               return 1;
                       }
                   return 0;
               }),
               0)
        << "139: it crashed";
}

// A host forks (its toolkit asking for the desktop's theme, a worker pool) while other threads of it make and
// destroy instances, or an instance builds and frees engines: the child's copy is one picture of the instances,
// whatever those threads were doing, and a child that goes on with them (blocks with the inherited instance,
// engine work, the inherited instance destroyed and one of its own made and run) exits normally.
TEST_F (ProductProcessor, AForkWhileInstancesAndEnginesComeAndGoLeavesAChildThatGoesOn)
{
#if SULCATO_SANITIZED
    // Its children would wait for ever on a lock of the sanitizer's own allocator, held by a churning thread at
    // the fork: that allocator is not made safe to fork.
    GTEST_SKIP() << "the sanitizer's allocator is not safe to fork while other threads allocate";
#endif
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 4096, 0.5);
    const int seed = processor->getSeed();
    const std::pair<const char*, std::function<void()>> churns[] {
        // Made as hosts make them (a thread's stack is gone in a child: the system reuses it for its threads).
        { "instances made and destroyed", [] {
              auto p = std::make_unique<VekSulcatoCvAudioProcessor>();
              p->setRateAndBufferSizeDetails (48000.0, 256);
              p->prepareToPlay (48000.0, 256);
          } },
        { "engines built and freed", [this] {
              processor->setSeed (processor->getSeed() % 1000 + 1);
              processor->waitForEngineWork();
          } },
    };
    const auto goOn = [&] {
        for (double y : run (input))
            if (! std::isfinite (y))
                return 1;
        processor->setSeed (seed + 7);
        processor->waitForEngineWork();
        if (processor->getEngine().getSeed() != seed + 7)
            return 2;
        processor.reset();
        auto own = std::make_unique<VekSulcatoCvAudioProcessor>();
        own->setRateAndBufferSizeDetails (48000.0, 256);
        own->prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int b = 0; b < 8; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, (float) input[(size_t) i]);
            own->processBlock (buffer, midi);
            if (! std::isfinite (buffer.getMagnitude (0, 256)))
                return 3;
        }
        return 0;
    };
    for (const auto& [name, churn] : churns)
    {
        SCOPED_TRACE (name);
        std::atomic<bool> stop { false };
        std::atomic<int> done { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back ([&, work = churn] {
                while (! stop.load())
                {
                    work();
                    ++done;
                }
            });
        std::map<int, int> endings; // exit code (128 + a signal) -> children
        int forks = 0;
        while (forks < 20 || done.load() < 10)
        {
            // The child ends without a leak check: what the parent's other threads were making at the fork
            // is held only from their stacks, which do not exist there.
            ++endings[exitOfAForkedChild ([&] { _exit (goOn()); return 0; })];
            ++forks;
        }
        stop = true;
        for (auto& t : threads)
            t.join();
        const auto other = std::find_if (endings.begin(), endings.end(), [] (const auto& e) { return e.first != 0 && e.second > 0; });
        EXPECT_EQ (endings[0], forks) << "of " << forks << " children, " << forks - endings[0] << " did not end with 0 (first other code: "
                                      << (other != endings.end() ? other->first : 0) << ", -1 for one killed after a minute)";
    }
}

// A host forks while another of its threads reads or writes the plug-in's settings, or changes an instance's
// parameters or presets, each under its lock: the child finds the locks free, and its instances, old and new,
// read the settings and their states.
TEST_F (ProductProcessor, AForkWhileAnotherThreadHoldsTheSettingsOrAnInstancesStateLeavesAChildThatGoesOn)
{
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 4096, 0.5);
    processor->getStateManager().setSetting ("test", "kept", "yes");
    const std::pair<const char*, std::vector<juce::CriticalSection*>> holds[] {
        { "the settings", { &settingsLock() } },
        { "the presets file", { &presetsFileLock() } },
        { "the instance's state", { &processor->getStateManager().getLock() } },
        { "all three", { &processor->getStateManager().getLock(), &settingsLock(), &presetsFileLock() } },
    };
    for (const auto& [name, locks] : holds)
    {
        SCOPED_TRACE (name);
        const auto enter = [locks = locks] {
            for (auto* lock : locks)
                lock->enter();
        };
        const auto exit = [locks = locks] {
            for (auto it = locks.rbegin(); it != locks.rend(); ++it)
                (*it)->exit();
        };
        const auto goOn = [&] {
            if (! restoresAndRenders (input))
                return 1;
            VekSulcatoCvAudioProcessor own;
            juce::String kept;
            if (! own.getStateManager().getSetting ("test", "kept", kept) || kept != "yes")
                return 2;
            own.getStateManager().setSetting ("test", "child", "yes");
            return 0;
        };
        // Without a leak check: the settings document the holder may have been changing is left to it.
        EXPECT_EQ (testsupport::exitOfChildForkedWhileHeld (enter, exit, goOn), 0);
    }
}

// A host forks while another of its threads holds a lock JUCE keeps in the instance's memory, which the fork copies
// as the parent's threads go on: the host's listener taking over a value (a parameter's listener lock), or the
// processor's listener or editor lock. The child finds each of them free: it sends values to its host, is prepared
// again and tells its host of the change (a lock found held names a holder in another process, which the system
// refuses to wait for: glibc aborts the child).
TEST_F (ProductProcessor, AForkWhileAnotherThreadHoldsALockOfJucesInTheInstanceLeavesAChildThatGoesOn)
{
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 4096, 0.5);
    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;
    processor->addListener (&host);
    const int position = processor->getParameters().size() / 2;
    const int index = static_cast<QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter*> (processor->getParameters()[position])->getParameterIndex();
    for (const auto& [name, lock] : { std::pair { "the processor's listener lock", 0 }, { "its editor lock", 1 }, { "a parameter's listener lock", 2 + position } })
    {
        SCOPED_TRACE (name);
        std::promise<void> held, forked;
        std::thread holder ([&, lock = lock] {
            const juce::ScopedLock holding (*processor->getToolkitLock (lock));
            held.set_value();
            forked.get_future().wait();
        });
        held.get_future().wait();
        const auto goOn = [&] {
            processor->setParameterFromEditor (index, 1.0f - processor->getParameters()[position]->getValue());
            processor->sendChangedValuesToHost();
            prepare (44100.0);
            processor->updateHostDisplay();
            for (double y : run (input))
                if (! std::isfinite (y))
                    return 1;
            for (int i = 0; auto* toolkitLock = processor->getToolkitLock (i); ++i)
            {
                if (! toolkitLock->tryEnter())
                    return 2;
                toolkitLock->exit();
            }
            return 0;
        };
        const int exitCode = exitOfAForkedChild ([&] { _exit (goOn()); return 0; });
        forked.set_value();
        holder.join();
        EXPECT_EQ (exitCode, 0) << "134: the child aborted";
    }
    processor->removeListener (&host);
}

namespace
{
// What the thread building the editors' font set does while it holds the font lock (the set's test probe).
std::function<void()> whileBuildingFonts;
}

// A host forks while another of its threads holds a lock of the process's own that a child's editors or instances
// take, held only for a moment in the parent: the editors' registry (an editor opening, closing or ticking), the
// settings' notices (a file set aside or a save refused, told; the notices taken) or the editors' font set (built as
// the first editor opens, deleted as the last instance goes). The fork waits for none; the child finds each free and
// what it guards usable (a JUCE lock found held names a holder in another process, which the system refuses to wait
// for: glibc aborts the child; the notices' would be waited for for ever).
TEST_F (ProductProcessor, AForkWhileAnotherThreadHoldsALockOfTheEditorsOrTheSettingsLeavesAChildThatGoesOn)
{
    const auto unreadable = testsupport::makeTemporaryFolder().getChildFile ("unreadable.conf");
    using Held = std::function<void()>;
    const struct
    {
        const char* name;
        std::function<void (const Held&)> holding;
        std::function<bool()> goOn;
    } holds[] {
        { "the editors' registry",
          [] (const Held& held) {
              const juce::ScopedLock registry (EditorRegistry::getLock());
              held();
          },
          [] { return ! EditorRegistry::contains (nullptr) && EditorRegistry::findOther (nullptr) == nullptr; } },
        { "the settings' notices",
          [] (const Held& held) {
              const std::lock_guard<std::mutex> notices (settingsNoticesLock());
              held();
          },
          [&] {
              (void) takeSettingsNotices();
              return unreadable.replaceWithText ("not a settings file") && moveUnreadableFileAside (unreadable, "is not one")
                     && takeSettingsNotices().size() == 1;
          } },
        { "the font set, being built",
          [] (const Held& held) {
              EmbeddedFonts::deleteInstance();
              whileBuildingFonts = held;
              EmbeddedFonts::constructionProbeForTesting = [] { whileBuildingFonts(); };
              (void) EmbeddedFonts::getInstance();
              EmbeddedFonts::constructionProbeForTesting = nullptr;
          },
          [] {
              EmbeddedFonts::constructionProbeForTesting = nullptr; // the parent's holder's
              const auto* fonts = EmbeddedFonts::getInstance();
              const bool made = fonts != nullptr && fonts->regular != nullptr;
              EmbeddedFonts::deleteInstance();
              return made;
          } },
    };
    for (const auto& hold : holds)
    {
        SCOPED_TRACE (hold.name);
        std::promise<void> held, forked;
        std::thread holder ([&] {
            hold.holding ([&] {
                held.set_value();
                forked.get_future().wait();
            });
        });
        held.get_future().wait();
        const int exitCode = exitOfAForkedChild ([&] { _exit (hold.goOn() ? 0 : 1); return 0; }, std::chrono::seconds (30));
        forked.set_value();
        holder.join();
        EXPECT_EQ (exitCode, 0) << "134: the child aborted, -1: it hung";
    }
}

namespace
{
// Told as the next fork begins (its first prepare handler), then forgotten.
std::atomic<std::promise<void>*> forkBegins { nullptr };
}

// A host forks while another of its threads makes an identifier or an XML name (a state, a preset, the
// settings) through JUCE's string pool: the fork waits for the pool, and the child finds it free and whole.
TEST_F (ProductProcessor, AForkWhileAnotherThreadIsInTheStringPoolWaitsForItAndLeavesAChildThatUsesIt)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "the sanitizer's allocator is not safe to fork while other threads allocate";
#endif
    static const bool told = pthread_atfork ([] {
        if (auto* begins = forkBegins.exchange (nullptr))
            begins->set_value();
    }, nullptr, nullptr) == 0;
    ASSERT_TRUE (told);
    std::promise<void> held, begins;
    forkBegins = &begins;
    std::thread holder ([&] {
        const juce::ScopedLock inThePool (VekSulcatoCvAudioProcessor::getStringPoolLock());
        held.set_value();
        begins.get_future().wait();
        // A name new to the pool allocates in there, which a fork under way holds up.
        (void) juce::Identifier ("named as the fork began");
    });
    held.get_future().wait();
    const int exitCode = exitOfAForkedChild ([] {
        if (! VekSulcatoCvAudioProcessor::getStringPoolLock().tryEnter())
            return 1;
        VekSulcatoCvAudioProcessor::getStringPoolLock().exit();
        const juce::Identifier made ("made in the child");
        juce::MemoryBlock state;
        VekSulcatoCvAudioProcessor own;
        own.getStateInformation (state);
        return made.toString() == "made in the child" && ! state.isEmpty() ? 0 : 2;
    });
    holder.join();
    EXPECT_EQ (exitCode, 0);
}

namespace
{
// A singleton as JUCE makes its own (the desktop, its caches): deleted as the toolkit shuts down, unless deleted before.
struct ChildsSingleton : juce::DeletedAtShutdown
{
    ~ChildsSingleton() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON (ChildsSingleton, false)
};
JUCE_IMPLEMENT_SINGLETON (ChildsSingleton)
}

// A host forks while another of its threads holds a lock of JUCE's own that no instance holds: as a JUCE thread
// starts or asks which thread it is (every instance's refresh thread does), a text is translated (JUCE's wrappers
// translate their units' names), a singleton is made or deleted, or a thread asks whether it is the message thread.
// The child finds each free: it goes on with the instance it inherited, starts a thread, translates, makes and
// deletes a singleton and makes an instance of its own (a spin lock found held would spin for ever, and the message
// thread's mutex would be waited for for ever as the child's thread takes the message thread's place).
TEST_F (ProductProcessor, AForkWhileAnotherThreadHoldsALockOfJucesOwnLeavesAChildThatGoesOn)
{
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 4096, 0.5);
    auto* messageThreadId = JuceProcessLocks::messageThreadId();
    ASSERT_NE (messageThreadId, nullptr);
    const struct
    {
        const char* name;
        std::function<void()> enter, exit;
    } holds[] {
        { "a thread starting", [] { JuceProcessLocks::threadStart().enter(); }, [] { JuceProcessLocks::threadStart().exit(); } },
        { "a text translated", [] { JuceProcessLocks::translations().enter(); }, [] { JuceProcessLocks::translations().exit(); } },
        { "a singleton made", [] { JuceProcessLocks::singletons().enter(); }, [] { JuceProcessLocks::singletons().exit(); } },
        { "the message thread asked for", [=] { messageThreadId->lock(); }, [=] { messageThreadId->unlock(); } },
    };
    for (const auto& hold : holds)
    {
        SCOPED_TRACE (hold.name);
        const auto goOn = [&] {
            if (! restoresAndRenders (input))
                return 1;
            juce::WaitableEvent ran;
            if (! juce::Thread::launch ([&] { ran.signal(); }) || ! ran.wait())
                return 2;
            if (juce::translate ("Root Unit") != "Root Unit")
                return 3;
            if (ChildsSingleton::getInstance() == nullptr)
                return 4;
            ChildsSingleton::deleteInstance();
            VekSulcatoCvAudioProcessor own;
            own.setRateAndBufferSizeDetails (44100.0, 512);
            own.prepareToPlay (44100.0, 512);
            return 0;
        };
        EXPECT_EQ (testsupport::exitOfChildForkedWhileHeld (hold.enter, hold.exit, goOn, std::chrono::seconds (30)), 0) << "-1: the child hung";
    }
}

// A host starts a helper program (fork, then exec): the child copies next to nothing of the instances before it
// execs, whatever the parent holds, so neither it nor the parent waiting for its fork pays for them.
TEST_F (ProductProcessor, AChildThatExecsAtOnceCopiesLittleOfTheInstances)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's child writes shadow memory of its own";
#else
    std::vector<std::unique_ptr<VekSulcatoCvAudioProcessor>> instances;
    const long residentBefore = testsupport::residentKilobytes();
    for (int i = 0; i < 4; ++i)
    {
        instances.push_back (std::make_unique<VekSulcatoCvAudioProcessor>());
        instances.back()->setRateAndBufferSizeDetails (48000.0, 512);
        instances.back()->prepareToPlay (48000.0, 512);
    }
    const long instancePages = (testsupport::residentKilobytes() - residentBefore) / 4;
    ASSERT_GT (instancePages, 10000) << "the instances hold less audio memory than expected";

    // The pages the child has written (faulted in) by the time fork returns there: where it would exec.
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const long faults = usage.ru_minflt;
        (void) ! write (pipeEnds[1], &faults, sizeof (faults));
        _exit (0);
    }
    close (pipeEnds[1]);
    long faults = -1;
    EXPECT_EQ (read (pipeEnds[0], &faults, sizeof (faults)), (ssize_t) sizeof (faults));
    close (pipeEnds[0]);
    waitpid (child, nullptr, 0);
    EXPECT_LT (faults, instancePages / 8) << "of " << instancePages << " pages the instances hold";
#endif
}

// A host forks thousands of times over a session (helper programs, fork-based workers), its instances idle or
// playing: nothing of a child stays open in it once the child has exec'd or exited, so its descriptors stay as
// they were, whatever the instances do meanwhile.
TEST_F (ProductProcessor, AForkLeavesNoDescriptorOfItsChildInTheHost)
{
    prepare (48000.0);
    std::vector<std::unique_ptr<VekSulcatoCvAudioProcessor>> idle;
    for (int i = 0; i < 4; ++i)
    {
        idle.push_back (std::make_unique<VekSulcatoCvAudioProcessor>());
        idle.back()->setRateAndBufferSizeDetails (48000.0, 512);
        idle.back()->prepareToPlay (48000.0, 512);
    }
    const auto descriptors = [] {
        int n = 0;
        for (const auto& entry : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFilesAndDirectories, false))
            n += entry.getFileName().containsOnly ("0123456789") ? 1 : 0;
        return n;
    };
    const auto input = testsupport::sine (440.0, 48000.0, 512, 0.5);
    const int before = descriptors();
    int most = before;
    for (int fork = 0; fork < 200; ++fork)
    {
        // Idle, then playing without a parameter change; children that exec, then workers that exit.
        if (fork >= 100)
            run (input);
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (fork % 2 == 0)
                execl ("/bin/true", "true", (char*) nullptr);
            _exit (0);
        }
        ASSERT_GT (child, 0) << "fork " << fork;
        waitpid (child, nullptr, 0);
        most = std::max (most, descriptors());
    }
    EXPECT_EQ (most, before) << "descriptors left open by 200 forks at the most";
}

// A host forks while an edit waits for the audio thread's next block, and that thread waits, inside its block, for
// the thread that forks (a play head that takes a lock the host holds while it forks): the fork waits for no edit
// that waits for the audio thread, so it returns while the audio thread still waits.
TEST_F (ProductProcessor, AForkWaitsForNoEditThatWaitsForTheAudioThread)
{
    struct HeldPlayHead : juce::AudioPlayHead
    {
        std::timed_mutex host;
        std::atomic<bool> waiting { false }, gaveUp { false };
        juce::Optional<PositionInfo> getPosition() const override
        {
            auto& self = const_cast<HeldPlayHead&> (*this);
            self.waiting = true;
            // Long enough for any fork; it ends the wait only where the fork waits for this thread.
            std::unique_lock<std::timed_mutex> held (self.host, std::defer_lock);
            self.gaveUp = ! held.try_lock_for (std::chrono::seconds (60));
            return {};
        }
    } head;
    prepare (48000.0);
    const auto input = testsupport::sine (440.0, 48000.0, 512, 0.5);
    run (input);
    std::unique_lock<std::timed_mutex> hostHeld (head.host);
    processor->setPlayHead (&head);
    std::thread audio ([&] { run (input); run (input); });
    while (! head.waiting.load())
        std::this_thread::yield();
    std::atomic<bool> edited { false };
    std::thread editor ([&] { processor->runWithDsp ([&] { edited = true; }); });
    while (! processor->isEditWaiting())
        std::this_thread::yield();

    const pid_t child = fork();
    if (child == 0)
        _exit (0);
    const bool audioStillWaited = ! head.gaveUp.load();
    hostHeld.unlock();
    audio.join();
    editor.join();
    processor->setPlayHead (nullptr);
    int status = -1;
    waitpid (child, &status, 0);
    EXPECT_TRUE (audioStillWaited) << "the fork returned only once the audio thread gave up waiting for it";
    EXPECT_TRUE (edited.load());
    EXPECT_EQ (status, 0);
}

// A child starts the instances it inherited as after a reset, its sample history silent: what it renders is the
// same whether its parent waited or went on playing as the fork returned (its sample history never a mixture of
// the two).
TEST_F (ProductProcessor, AChildStartsItsInheritedInstanceAsAfterAResetWhateverItsParentPlaysAsTheForkReturns)
{
    prepare (48000.0);
    const auto input = testsupport::sweep (40.0, 12000.0, 48000.0, 24000, 0.5);
    const auto playing = testsupport::sine (997.0, 48000.0, 9600, 0.7);
    // The render of a child forked now, read through a pipe; the parent plays `meanwhile` as fork returns.
    const auto childRenders = [&] (bool parentPlays) {
        const auto rendered = renderOfAForkedChild ([&] { return run (input); }, parentPlays ? std::function<void()> ([&] { run (playing); }) : nullptr);
        EXPECT_EQ (rendered.status, 0);
        EXPECT_EQ (rendered.output.size(), input.size());
        return rendered.output;
    };
    for (int round = 0; round < 4; ++round)
    {
        run (playing);
        const auto whileWaiting = childRenders (false);
        const auto whilePlaying = childRenders (true);
        ASSERT_GT (testsupport::peak (whileWaiting), 0.01);
        EXPECT_EQ (testsupport::maxAbsDifference (whileWaiting, whilePlaying), 0.0) << "round " << round;
    }
}

// The toolkit's message queue takes a lock for every message posted, which a thread of the parent (one posting,
// its message thread) may hold at the fork, and which no thread of the child would ever let go (locking it there
// aborts, or waits for ever): a child's own engine work, which tells a new latency from its refresh thread,
// posts nothing there (nothing in the child runs those messages anyway).
TEST_F (ProductProcessor, AForkedChildsEngineWorkTakesNoLockItsParentHeld)
{
    if (! ScopedLargeAllocationHook::isAvailable())
        GTEST_SKIP() << "sanitized builds: no allocation hook to fork in the middle of a post";
    // A VST3 host takes a new latency while it plays, told on the message thread.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    processor = std::make_unique<VekSulcatoCvAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    prepare (44100.0); // Eco and Insane differ in latency here: each engine work tells a new one

    // A thread of the host posts; the fork comes while it holds the queue's lock, as the queue's storage grows.
    std::mutex m;
    std::condition_variable changed;
    bool posting = false, holding = false, forked = false;
    std::atomic<int> undelivered { 0 };
    std::atomic<bool> stop { false };
    std::thread::id posterId;
    // The poster's allocations in this process (a thread of a child may get the same id).
    const pid_t host = getpid();
    const ScopedLargeAllocationHook hook (1 << 16, [&] (std::size_t, bool isFree) {
        if (isFree || std::this_thread::get_id() != posterId || getpid() != host)
            return;
        std::unique_lock<std::mutex> l (m);
        holding = true;
        changed.notify_all();
        changed.wait (l, [&] { return forked; });
        forked = posting = holding = false;
        changed.notify_all();
    });
    std::thread poster ([&] {
        for (;;)
        {
            {
                std::unique_lock<std::mutex> l (m);
                changed.wait (l, [&] { return posting || stop.load(); });
                if (stop.load())
                    return;
            }
            while (posting)
            {
                ++undelivered;
                juce::MessageManager::callAsync ([&undelivered] { --undelivered; });
            }
        }
    });
    posterId = poster.get_id();

    int failed = 0;
    for (int fork = 0; fork < 3; ++fork)
    {
        {
            std::unique_lock<std::mutex> l (m);
            posting = true;
            changed.notify_all();
            changed.wait (l, [&] { return holding; });
        }
        const bool insane = fork % 2 == 0;
        const int code = exitOfAForkedChild (
            [&] {
                // On a thread of the child's, as its refresh thread would.
                int result = 1;
                std::thread ([&] {
                    setText (P::Quality, insane ? "Insane" : "Eco");
                    processor->parameterChanged (P::Quality);
                    processor->waitForEngineWork();
                    result = processor->getEngine().getQuality() == (insane ? 2 : 0) ? 0 : 2;
                }).join();
                return result;
            },
            std::chrono::seconds (20));
        failed += code != 0 ? 1 : 0;
        if (code != 0)
            ADD_FAILURE() << "child " << fork << " ended with " << code;
        {
            std::unique_lock<std::mutex> l (m);
            forked = true;
            changed.notify_all();
            changed.wait (l, [&] { return ! holding; });
        }
        // Nobody posts now: the messages are run here, and the queue's storage shrinks again.
        while (undelivered.load() > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    {
        const std::lock_guard<std::mutex> l (m);
        stop = true;
        changed.notify_all();
    }
    poster.join();
    EXPECT_EQ (failed, 0) << "of 3 children";
}

// A host may create instances on a worker while its message thread waits for that worker (a plug-in scan, a
// project load joined on the UI thread).
TEST_F (ProductProcessor, AnInstanceMadeOnAWorkerWaitsForNoMessageThread)
{
    auto* messages = juce::MessageManager::getInstance();
    ASSERT_TRUE (messages->isThisTheMessageThread());
    std::promise<std::unique_ptr<VekSulcatoCvAudioProcessor>> made;
    auto instance = made.get_future();
    std::thread worker ([&made] { made.set_value (std::unique_ptr<VekSulcatoCvAudioProcessor> (VekSulcatoCvAudioProcessor::createForHost())); });

    // The message thread waits for the worker, dispatching nothing; the minute only ends a test that failed.
    const bool madeMeanwhile = instance.wait_for (std::chrono::minutes (1)) == std::future_status::ready;
    EXPECT_TRUE (madeMeanwhile) << "the new instance waited for the message thread";
    while (instance.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
        messages->runDispatchLoopUntil (10); // a failed test lets the worker through, so that it ends
    worker.join();
    EXPECT_NE (instance.get(), nullptr);
}

TEST_F (ProductProcessor, NonFiniteOrRunawayInputNeverReachesTheOutput)
{
    prepare (44100.0);
    auto input = testsupport::sine (1000.0, 44100.0, 44100, 0.5);
    input[1000] = std::numeric_limits<double>::quiet_NaN();
    input[5000] = std::numeric_limits<double>::infinity();
    input[9000] = 3e5;
    const auto output = run (input, 333);
    for (double y : output)
        ASSERT_TRUE (std::isfinite (y));
    EXPECT_LT (testsupport::peak (output), 4.0);
}

TEST_F (ProductProcessor, ProcessingAfterPrepareAllocatesNothing)
{
    // A host transport that plays, so the groove follows the timeline and feeds the side planner.
    struct PlayingHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSamples (position);
            info.setTimeInSeconds ((double) position / 96000.0);
            info.setIsPlaying (true);
            return info;
        }
        juce::int64 position = 0;
    } head;
    processor->setPlayHead (&head);
    processor->setProjectSpan (0.0, 30.0);
    prepare (96000.0, 1024);
    run (std::vector<double> (8192, 0.1), 1024); // settle the first-block work

    juce::AudioBuffer<float> buffer (2, 1024);
    juce::MidiBuffer midi;
    auto& state = processor->getStateManager();
    auto move = [&state] (int index, float normalised) { state.getParameter (index).setNormalisedValue (normalised, false, Parameter::valueChangedBits); };
    {
        ScopedAllocationCount count;
        for (int b = 0; b < 300; ++b)
        {
            for (int i = 0; i < 1024; ++i)
                buffer.setSample (0, i, (float) std::sin (i * 0.01)), buffer.setSample (1, i, 0.2f);
            // Values that move while playing: trim, limits, switches, pickup, defects, speed, Quality, bypass.
            move (P::InputTrim, (float) (b % 10) / 10.0f);
            move (P::ExcursionLimit, (float) (b % 7) / 7.0f);
            move (P::VelocityActive, (float) (b % 2));
            move (P::HostPlayheadDiscPos, (float) (b % 5) / 5.0f);
            move (P::PickupType, (float) ((b / 20) % 5) / 4.0f);
            move (P::PickupDefectActive, (float) ((b / 30) % 2));
            move (P::CircuitBreaker, (float) ((b / 40) % 3) / 2.0f);
            move (P::DiscSpeedRPM, (float) ((b / 50) % 2) / 4.0f);
            move (P::Quality, (float) ((b / 100) % 2) / 2.0f);
            move (P::Bypass, (float) ((b / 60) % 2));
            head.position += 1024;
            const juce::ScopedLock sl (processor->getCallbackLock());
            processor->processBlock (buffer, midi);
        }
        EXPECT_EQ (count.get(), 0u);
    }
    processor->setPlayHead (nullptr);
}

TEST_F (ProductProcessor, IntakeChainsReapplyWhatDependsOnAChange)
{
    prepare (48000.0);
    auto& state = processor->getStateManager();

    // A disc diameter change re-applies everything after it and marks the disc position for the next poll.
    state.testAndClearParameterFlags (P::HostPlayheadDiscPos, Parameter::processorBit);
    processor->parameterChanged (P::DiscDiameterType);
    EXPECT_TRUE (state.getParameter (P::HostPlayheadDiscPos).testChangeFlags (Parameter::processorBit));

    // A wider initial groove narrows what the width limit and the fixed pitch may be.
    setText (P::InitialGrooveWidthUM, "75");
    processor->parameterChanged (P::InitialGrooveWidthUM);
    EXPECT_DOUBLE_EQ (state.getParameter (P::WidthLimit).getMinimum(), 76.0);
    EXPECT_NEAR (state.getParameter (P::FixedPitchR_mm).getMaximum(), 13.333, 1e-3);
    EXPECT_TRUE (state.getParameter (P::WidthLimit).testChangeFlags (Parameter::processorBit));

    // Defects off re-applies dust, noise, wear, tracking and RIAA.
    for (int i : { P::PickupDustActive, P::PickupNoiseActive, P::PickupWearActive, P::PickupTrackingAngleAuto, P::PickupRIAADecode })
        state.testAndClearParameterFlags (i, Parameter::processorBit);
    setText (P::PickupDefectActive, "Off");
    processor->parameterChanged (P::PickupDefectActive);
    for (int i : { P::PickupDustActive, P::PickupNoiseActive, P::PickupWearActive, P::PickupTrackingAngleAuto, P::PickupRIAADecode })
        EXPECT_TRUE (state.getParameter (i).testChangeFlags (Parameter::processorBit)) << i;

    // Imperial units switch every distance parameter.
    setText (P::ImperialDistances, "Imperial");
    processor->parameterChanged (P::ImperialDistances);
    int distances = 0;
    for (int i = 0; i < P::numParameters; ++i)
        if (auto* d = dynamic_cast<BaseDistanceParameter*> (&state.getParameter (i)))
        {
            EXPECT_TRUE (d->isImperial()) << state.getParameter (i).getID();
            ++distances;
        }
    EXPECT_GT (distances, 5);

    // A grouped case clears its siblings, so the polling does not run the group again.
    setText (P::HPFreq, "60");
    setText (P::HPSlope, "24 dB/Oct");
    processor->parameterChanged (P::HPFreq);
    EXPECT_FALSE (state.getParameter (P::HPSlope).testChangeFlags (Parameter::processorBit));
    EXPECT_FALSE (state.getParameter (P::ExcursionHPActive).testChangeFlags (Parameter::processorBit));

    // A Quality change asks for a new engine, built apart from every thread that runs blocks and put in
    // place by the engine work (the refresh thread's, or here the caller's while no block runs).
    setText (P::Quality, "Eco");
    processor->parameterChanged (P::Quality);
    processor->waitForEngineWork();
    EXPECT_EQ (processor->getEngine().getQuality(), 0);
}

TEST_F (ProductProcessor, AutomatedPlayheadAndTheEditorsReport)
{
    prepare (48000.0);

    // No play head from the host: the report is the internal counter, not valid.
    run (std::vector<double> (4800, 0.0));
    auto report = processor->getItem (LatheDataItem::playhead);
    ASSERT_TRUE (report.isArray());
    EXPECT_DOUBLE_EQ ((double) report[0], 0.1);
    EXPECT_EQ ((int) report[2], 0);

    setText (P::AutomatedPlayhead, "On");
    processor->parameterChanged (P::AutomatedPlayhead);
    processor->getStateManager().setParameterNormalised (P::AutomatedPlayheadPosition, 0.5f);
    processor->parameterChanged (P::AutomatedPlayheadPosition);
    VekSulcatoCvAudioProcessor::PlayheadReading reading;
    ASSERT_TRUE (processor->readPlayhead (reading));
    EXPECT_EQ (reading.timeInSamples, 43200000);
    EXPECT_DOUBLE_EQ (reading.timeInSeconds, 900.0);

    run (std::vector<double> (512, 0.0));
    report = processor->getItem (LatheDataItem::playhead);
    EXPECT_EQ ((int) report[2], 1);
    EXPECT_NEAR ((double) report[0], 900.0, 0.1);
}

TEST_F (ProductProcessor, SelectedSideIsWrittenIntoTheSavedState)
{
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    EXPECT_EQ (processor->getExtraState().getIntAttribute ("side_selected", -1), 0);
    EXPECT_EQ (processor->getExtraState().getIntAttribute ("side_count"), 1);
}

TEST_F (ProductProcessor, IntakeSetsTheGrooveSimulator)
{
    prepare (48000.0);
    auto& groove = processor->getEngine().getGrooveSimulator();
    auto apply = [this] (int index, const char* text) {
        setText (index, text);
        processor->parameterChanged (index);
    };

    apply (P::HostPlayHeadSync, "Off");
    EXPECT_EQ (groove.getMode(), 1);
    apply (P::HostPlayHeadSync, "On");
    EXPECT_EQ (groove.getMode(), 0);

    apply (P::PickupType, "Pickup: Club");
    EXPECT_EQ (groove.getPickupType(), 3);

    apply (P::LatheLevelMeterType, "Digital");
    EXPECT_EQ (groove.meterType, 0);

    apply (P::CircuitBreaker, "Indication");
    EXPECT_TRUE (groove.breakerIndication);
    EXPECT_FALSE (groove.breakerAction);
    apply (P::CircuitBreaker, "Action");
    EXPECT_TRUE (groove.breakerIndication);
    EXPECT_TRUE (groove.breakerAction);

    // A fixed pitch of 10 lines per mm is 0.1 mm per revolution; variable pitch is 0.
    setText (P::FixedPitchR_mm, "10");
    apply (P::FixedPitchMode, "On");
    EXPECT_DOUBLE_EQ (groove.getFixedPitch(), 1e-4);
    apply (P::FixedPitchMode, "Off");
    EXPECT_EQ (groove.getFixedPitch(), 0.0);

    // The RIAA decoder choice holds only while the defects are on.
    apply (P::PickupRIAADecode, "Velocity");
    EXPECT_EQ (groove.riaaMode, 2);
    apply (P::PickupDefectActive, "Off");
    processor->parameterChanged (P::PickupRIAADecode);
    EXPECT_EQ (groove.riaaMode, 0);
}

TEST_F (ProductProcessor, TheGroovePlaysTheNewestModelWithoutAnEditor)
{
    processor->setProjectSpan (0.0, 20.0);
    prepare (48000.0);
    auto* planner = processor->getEngine().getGrooveSimulator().getSidePlanner (-1);
    ASSERT_NE (planner, nullptr);

    // Prepare computed the model of a silent side; a loud programme needs more room per revolution. The
    // refresh thread computes the new model and the engine takes it up: nobody asks for it.
    const int slot = 1000;
    const double silent = planner->readSlot (slot).radius;
    run (testsupport::sine (200.0, 48000.0, 96000, 0.9));
    EXPECT_TRUE (waitFor ([&] { return planner->readSlot (slot).radius < silent - 1e-6; }))
        << silent << " -> " << planner->readSlot (slot).radius;
}

TEST_F (ProductProcessor, MonoLayoutAndNarrowBuffersAreSafe)
{
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor->setBusesLayout (mono));
    prepare (44100.0, 256);
    processor->getParameters()[P::MasterBypass]->setValue (1.0f);
    const int latency = processor->getLatencySamples();

    juce::AudioBuffer<double> buffer (1, 256);
    juce::MidiBuffer midi;
    std::vector<double> out;
    const auto input = testsupport::sine (300.0, 44100.0, 256 * 60, 0.3);
    for (int b = 0; b < 60; ++b)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, input[(size_t) (b * 256 + i)]);
        processor->processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    for (size_t i = 10000; i < out.size(); ++i)
        ASSERT_NEAR (out[i], input[i - (size_t) latency], 1e-12) << i;

    // A stereo layout handed a one-channel buffer reads and writes only that channel.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor->setBusesLayout (stereo));
    prepare (44100.0, 256);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 100)));
}

// The editor's data path against a processing thread that runs blocks under the callback lock, as a host's
// audio callback does.
#include "tests/product/DiscSidesFixture.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/ThreadSleepMeter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace disctest;

namespace
{
using Clock = std::chrono::steady_clock;

/** Runs blocks on its own thread, each under the processor's callback lock, and keeps the longest time it
    had to wait for that lock. */
class ProcessingThread
{
public:
    ProcessingThread (VekSulcatoCvAudioProcessor& p, int blockSize, double restMs)
        : processor (p), buffer (2, blockSize), rest (restMs)
    {
        thread = std::thread ([this] { run(); });
    }

    ~ProcessingThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    double longestWaitMs() const { return longestWait.load(); }
    int blocksDone() const { return blocks.load(); }

private:
    void run()
    {
        juce::MidiBuffer midi;
        auto& lock = processor.getCallbackLock();
        while (! stopping)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (0.05 * (double) (phase + i)));
            phase += buffer.getNumSamples();

            // Only a lock someone else holds costs a wait.
            if (! lock.tryEnter())
            {
                const auto start = Clock::now();
                lock.enter();
                const double waited = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
                longestWait = std::max (longestWait.load(), waited);
            }
            processor.processBlock (buffer, midi);
            lock.exit();
            ++blocks;
            // The rest of the host's period, in which the editor's thread may take the lock.
            std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (rest));
        }
    }

    VekSulcatoCvAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    double rest;
    std::int64_t phase = 0;
    std::atomic<bool> stopping { false };
    std::atomic<double> longestWait { 0.0 };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
}

namespace
{
/** Waits until `happened`, however long a loaded machine takes; the limit only ends a test that has failed. */
template <typename Happened>
bool eventually (Happened&& happened)
{
    const auto giveUp = Clock::now() + std::chrono::seconds (30);
    while (! happened())
    {
        if (Clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Asked on a thread that is about to allocate or free a large block: which of the locks that the audio
    thread, the editor and the host's threads take it holds meanwhile. Another thread tries each: one that the
    asking thread holds stays taken while it waits here, one that another thread holds for a moment (the audio
    thread takes the callback lock around its blocks and tries the sides and store locks) is free again soon. */
class LockProbe
{
public:
    explicit LockProbe (VekSulcatoCvAudioProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~LockProbe()
    {
        stopping = true;
        thread.join();
    }

    /** On the allocating thread. */
    void check (std::size_t bytes, bool isFree)
    {
        const std::lock_guard<std::mutex> oneAtATime (asking);
        if (found.isNotEmpty())
            return; // one is enough to fail the test, and each costs the probe's patience
        asked = true;
        while (asked.load())
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        if (held.isNotEmpty())
        {
            const auto* named = juce::Thread::getCurrentThread();
            found = juce::String (isFree ? "a free of " : "an allocation of ") + juce::String ((juce::int64) bytes) + " bytes on "
                    + (named != nullptr ? "the thread \"" + named->getThreadName() + "\"" : juce::String ("a thread of the test"))
                    + " with the " + held + " held";
        }
    }

    /** The first large allocation or free that held one, described; empty when none did. */
    juce::String getFound()
    {
        const std::lock_guard<std::mutex> oneAtATime (asking);
        return found;
    }

private:
    void run()
    {
        while (! stopping)
        {
            if (! asked.load())
            {
                std::this_thread::sleep_for (std::chrono::microseconds (100));
                continue;
            }
            held = {};
            const auto takenFor = [] (const auto& lock) {
                const auto giveUp = Clock::now() + std::chrono::seconds (5);
                while (! lock.tryEnter())
                {
                    if (Clock::now() > giveUp)
                        return true;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                lock.exit();
                return false;
            };
            const std::pair<const char*, const juce::CriticalSection*> locks[] {
                { "model lock", &processor.getModelLock() },       { "sides lock", &processor.getSidesLock() },
                { "engine lock", &processor.getEngineLock() },     { "callback lock", &processor.getCallbackLock() },
                { "exchange lock", &processor.getExchangeLock() }
            };
            for (const auto& [name, lock] : locks)
                if (takenFor (*lock))
                    held << (held.isEmpty() ? "" : ", ") << name;
            if (takenFor (processor.getStandInLock()))
                held << (held.isEmpty() ? "" : ", ") << "stand-in lock";
            // The active side's store: its planner stays where it is while the engine lock is held.
            if (processor.getEngineLock().tryEnter())
            {
                if (takenFor (processor.getEngine().getGrooveSimulator().getSidePlanner (-1)->getStoreLock()))
                    held << (held.isEmpty() ? "" : ", ") << "store lock";
                processor.getEngineLock().exit();
            }
            asked = false;
        }
    }

    VekSulcatoCvAudioProcessor& processor;
    std::mutex asking;
    std::atomic<bool> asked { false }, stopping { false };
    juce::String held, found;
    std::thread thread;
};

/** A host transport that plays from `offset` seconds on, one block further each time the audio thread asks. */
struct RollingPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds (offset.load() + (double) asked++ * 512.0 / 48000.0);
        info.setIsPlaying (true);
        return info;
    }
    std::atomic<double> offset { 0.0 };
    mutable std::atomic<int> asked { 0 };
};

/** A host's listener to one parameter that, on the thread named, takes its time over a value (the wrapper
    holds the parameter's listener lock meanwhile). */
struct SlowHostListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override
    {
        if (juce::Thread::getCurrentThreadId() == slowOn.load())
            meanwhile();
        else
            heard = value;
    }
    void parameterGestureChanged (int, bool) override {}

    std::atomic<juce::Thread::ThreadID> slowOn { nullptr };
    std::function<void()> meanwhile;
    std::atomic<float> heard { -1.0f }; // the last value from another thread
};

/** The open editor's tick, on a thread of its own while it lives: its queries at 100 Hz, answered by the audio
    thread, or standing in for it while the host has stopped. */
class EditorTicks
{
public:
    explicit EditorTicks (VekSulcatoCvAudioProcessor& p)
        : thread ([this, &p] {
              const int tick[] = { 0, 1, 2, 21, 22, 25, 24, 8, 7, 9, 10, 11, 15, 16, 12, 13, 14, 17, 18, 19, 26, 27, 28,
                                   31, 32, 33, 34, 29, 30, 20, 4, 5, 6 };
              while (open)
              {
                  for (int item : tick)
                      p.requestItem (item);
                  p.sendRequests();
                  p.pollReplies();
                  ++ticks;
                  std::this_thread::sleep_for (std::chrono::milliseconds (10));
              }
          })
    {
    }

    ~EditorTicks()
    {
        open = false;
        thread.join();
    }

    int count() const noexcept { return ticks.load(); }

private:
    std::atomic<bool> open { true };
    std::atomic<int> ticks { 0 };
    std::thread thread;
};
}

TEST_F (DiscSides, SwitchingGrooveRecordingAndTakingSnapshotsNeverHoldTheAudioUp)
{
    Processor p;
#if SULCATO_SANITIZED
    // The sanitizers' shadow memory would multiply the largest ring; a smaller one takes the same paths.
    setText (p, P::Quality, "Eco");
#else
    // Insane at 48 kHz plays the groove at 384 kHz: 18 s of history is about 280 MB.
    setText (p, P::Quality, "Insane");
#endif
    prepare (p, 48000.0, 512);

    // Making and zeroing the ring takes from tens of milliseconds to seconds on a loaded machine: the editor's
    // thread goes round as often as it can in two seconds, and at least once. The host's audio thread plays
    // meanwhile, each block under the callback lock.
    HostAudioThread audio (p, 48000.0, 512, true);
    int rounds = 0, snapshots = 0;
    const auto end = Clock::now() + std::chrono::seconds (2);
    while (rounds == 0 || Clock::now() < end)
    {
        p.sendValue (LatheCommand::recordGrooveHistory, true);
        if (p.fetchItem (LatheDataItem::grooveSnapshot) && p.getItemValue (LatheDataItem::grooveSnapshot).isObject())
            ++snapshots;
        p.sendValue (LatheCommand::recordGrooveHistory, false);
        ++rounds;
    }
    audio.stop();

    EXPECT_EQ (snapshots, rounds);
    EXPECT_GT (audio.getBlockCount(), 10);
    // Whatever it would have waited in: the groove history's lock, a lock of the product's, the heap's.
    if (ScopedLockWaitCount::isAvailable())
    {
        EXPECT_EQ (audio.getLockWaits(), 0u) << audio.getWhereItWaited();
        EXPECT_LT (audio.getLongestSleepMs(), 0.5) << audio.getWhereItWaited();
    }
}

TEST_F (DiscSides, ServingAFullTicksRequestsNeitherAllocatesNorWaitsOnTheAudioThread)
{
    // Everything an editor asks for in one tick (and more: every optional meter too), in both play-head modes.
    const int tick[] = { 0, 1, 2, 21, 22, 25, 24, 8, 7, 9, 10, 11, 15, 16, 12, 13, 14, 17, 18, 19, 26, 27, 28,
                         31, 32, 33, 34, 29, 30, 20, 4, 5, 6 };

    for (const char* sync : { "On", "Off" })
    {
        SCOPED_TRACE (sync);
        Processor p;
        setText (p, P::HostPlayHeadSync, sync);
        setText (p, P::PickupType, "Pickup: Club");
        prepare (p, 48000.0, 512);
        makeTwoSides (p);
        processSilence (p, 4);

        // One long host callback: the editor's polls never take the callback lock, and the audio thread answers
        // the plain queries at its sub-blocks. The editor polls until it has every answer.
        std::atomic<bool> holding { false }, polled { false };
        std::size_t heapOperations = 0, waits = 0;
        std::string whereItWaited;
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            const juce::ScopedLock sl (p.getCallbackLock());
            ScopedAllocationCount count;
            ScopedLockWaitCount lockWaits;
            holding = true;
            while (! polled)
            {
                buffer.clear();
                p.processBlock (buffer, midi);
            }
            heapOperations = count.get();
            waits = lockWaits.get();
            whereItWaited = lockWaits.describe();
        });
        while (! holding)
            std::this_thread::yield();

        for (int item : tick)
            p.requestItem (item);
        p.sendRequests();
        const auto giveUp = Clock::now() + std::chrono::seconds (30);
        const auto answered = [&] {
            for (int item : tick)
                if (! p.isItemFresh (item))
                    return false;
            return true;
        };
        while (! answered() && Clock::now() < giveUp)
            p.pollReplies();
        polled = true;
        audio.join();

        for (int item : tick)
        {
            EXPECT_TRUE (p.isItemFresh (item)) << "item " << item;
        }
        EXPECT_TRUE (p.getItemValue (LatheDataItem::model).isObject()) << "the side model, made on the editor's thread";
        EXPECT_TRUE (p.getItemValue (LatheDataItem::playhead).isArray());
        EXPECT_EQ (p.getItemValue (LatheDataItem::sideSpans).size(), 4);
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (heapOperations, 0u) << "allocations or frees on the audio thread";
        }
        if (ScopedLockWaitCount::isAvailable())
        {
            EXPECT_EQ (waits, 0u) << whereItWaited;
        }
    }
}

TEST_F (DiscSides, AStateSaveWaitingForARefreshPassLeavesTheAudioCallbackRunning)
{
    Processor p;
    prepare (p); // nothing left for the refresh thread's deferred work, which would want the model lock too

    // A refresh pass (a long model computation) holds the model lock while the host saves the state.
    p.getModelLock().enter();
    ProcessingThread audio (p, 512, 0.1);
    std::atomic<bool> saved { false };
    std::thread host ([&] {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        saved = chunk.getSize() > 8;
    });

    // The audio callback goes on meanwhile: the save waits for the model lock without the callback lock.
    const int from = audio.blocksDone();
    const auto giveUp = Clock::now() + std::chrono::seconds (20);
    while (audio.blocksDone() < from + 50 && Clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_GE (audio.blocksDone(), from + 50) << "the audio callback waited for the refresh pass";
    EXPECT_FALSE (saved.load());

    p.getModelLock().exit(); // the pass ends
    host.join();
    audio.stop();
    EXPECT_TRUE (saved.load());
}

TEST_F (DiscSides, TheEditorsSideAccessorsNameAndRangesMayBeReadAtAnyTime)
{
    Processor p;
    prepare (p);
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    // The editor's tick, as fast as it can go.
    std::thread editor ([&] {
        auto& state = p.getStateManager();
        while (! stop)
        {
            const int count = p.getSideCount();
            const int active = p.getActiveSide();
            EXPECT_TRUE (count >= 0 && count <= Processor::maxSideCount);
            EXPECT_TRUE (active >= 0 && active < Processor::maxSideCount);
            EXPECT_LE (p.getProjectName().length(), 256);
            for (int index : { (int) P::WidthLimit, (int) P::FixedPitchR_mm })
            {
                const auto& parameter = state.getParameter (index);
                EXPECT_LE (parameter.getMinimum(), parameter.getMaximum());
                EXPECT_TRUE (std::isfinite (parameter.getValue()));
            }
            ++reads;
        }
    });

    // The host's threads: side commands, automation taken in by blocks, saves and restores. Sides of a few
    // seconds keep the state small.
    p.setItem (LatheCommand::projectSpan, span (0.0, 5.0));
    auto& width = p.getStateManager().getParameter (P::InitialGrooveWidthUM);
    for (int round = 0; round < 12; ++round)
    {
        p.setItem (LatheCommand::projectName, juce::String ("Album side ") + juce::String (round));
        if (p.getSideCount() < 4)
        {
            p.setItem (LatheCommand::addSide, 10.0 * round);
            p.setItem (LatheCommand::selectSide, p.getSideCount() - 1);
            p.setItem (LatheCommand::projectSpan, span (10.0 * round, 10.0 * round + 5.0));
        }
        p.setItem (LatheCommand::selectSide, round % p.getSideCount());
        p.getParameters()[P::InitialGrooveWidthUM]->setValue (width.valueToNormalised (round % 2 == 0 ? 55.0 : 95.0));
        processSilence (p, 6);

        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        if (round % 3 == 2)
            p.setItem (LatheCommand::deleteSide, 0);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }
    stop = true;
    editor.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (p.getProjectName(), "Album side 11");
}

TEST_F (DiscSides, NothingTheUserDoesMakesTheAudioThreadWaitAllocateOrSkipABlock)
{
    Processor p;
    prepare (p, 48000.0, 512);
    p.setItem (LatheCommand::projectSpan, span (0.0, 1200.0));
    p.setItem (LatheCommand::addSide, 1300.0);
    p.setItem (LatheCommand::selectSide, 1);
    setText (p, P::LandUM, "45"); // a value of its own, which the host hears of when the play head enters it
    p.setItem (LatheCommand::selectSide, 0);
    measure (p, 0, 3000, 0.3f);
    // The host's transport plays side 0.
    RollingPlayHead transport;
    transport.offset = 100.0;
    p.setPlayHead (&transport);

    // The host's audio thread, each block under the callback lock as JUCE's wrappers take it.
    auto audio = std::make_unique<HostAudioThread> (p, 48000.0, 512, true);
    audio->waitForBlocks (10);
#if ! SULCATO_SANITIZED
    const SpinningCores busy; // every core taken: a thread that gives up the CPU waits a while for it again
#endif
    auto editor = std::make_unique<EditorTicks> (p);
    auto& state = p.getStateManager();
    const auto normalised = [&state] (int index, const char* text) {
        float n = 0.0f;
        EXPECT_TRUE (state.parameterTextToNormalised (index, text, n)) << text;
        return n;
    };
    const auto fromEditor = [&] (int index, const char* text) { p.setParameterFromEditor (index, normalised (index, text)); };
    const auto fromHost = [&] (int index, const char* text) { audio->automate (index, normalised (index, text)); };
    const auto notifyAndFlush = [&p] {
        p.notifyHostOfParameterChanges();
        p.tryFlushParameterChanges();
    };
    juce::MemoryBlock chunk;

    // What a user reaches in the editor, and what a host's automation changes, while the audio plays.
    // The play head enters side 1 while the editor's thread sends the land to the host, whose listener takes
    // its time over it (until the switch and two blocks after it), and it goes back to side 0.
    const auto playHeadCrossesSides = [&] {
        auto* land = p.getParameters()[P::LandUM];
        SlowHostListener host;
        std::atomic<bool> sending { false };
        host.meanwhile = [&] {
            sending = true;
            const auto giveUp = Clock::now() + std::chrono::seconds (2);
            while (p.getActiveSide() != 1 && Clock::now() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            const int from = audio->getBlockCount();
            while (audio->getBlockCount() < from + 2 && Clock::now() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
        land->addListener (&host);
        std::thread editorsThread ([&] {
            host.slowOn = juce::Thread::getCurrentThreadId();
            fromEditor (P::LandUM, "60");
        });
        while (! sending)
            std::this_thread::yield();
        transport.offset = 1400.0;
        editorsThread.join();
        EXPECT_EQ (p.getActiveSide(), 1);
        // The host hears of the side's own value, from another thread than the audio thread.
        const auto heardBy = Clock::now() + std::chrono::seconds (20);
        while (host.heard.load() != land->getValue() && Clock::now() < heardBy)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_EQ (host.heard.load(), land->getValue());
        land->removeListener (&host);

        transport.offset = 100.0;
        const auto giveUp = Clock::now() + std::chrono::seconds (20);
        while (p.getActiveSide() != 0 && Clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_EQ (p.getActiveSide(), 0);
    };

    const std::vector<std::pair<const char*, std::function<void()>>> actions {
        { "the play head into the other side and back", playHeadCrossesSides },
        { "Quality Insane from the editor", [&] { fromEditor (P::Quality, "Insane"); } },
        { "Quality Eco from the host", [&] { fromHost (P::Quality, "Eco"); } },
        { "Quality Precise from the editor", [&] { fromEditor (P::Quality, "Precise"); } },
        { "disc speed 45 from the editor", [&] { fromEditor (P::DiscSpeedRPM, "45"); } },
        { "disc speed 33 from the host", [&] { fromHost (P::DiscSpeedRPM, "33"); } },
        { "look-ahead from the host", [&] { fromHost (P::PreviewLookaheadR, "1"); } },
        { "low-pass frequency from the editor", [&] { fromEditor (P::VelocityLPFreq, "12000"); } },
        { "disc diameter from the host", [&] { fromHost (P::DiscDiameterType, "7\""); } },
        { "pickup from the editor", [&] { fromEditor (P::PickupType, "Pickup: Club"); } },
        { "pickup from the host", [&] { fromHost (P::PickupType, "Lathe: Input"); } },
        { "groove history for the lathe page", [&] { p.sendValue (LatheCommand::recordGrooveHistory, true); } },
        { "the microscope's snapshot", [&] { p.sendValue (LatheCommand::recordGrooveHistory, false); p.fetchItem (LatheDataItem::grooveSnapshot); } },
        { "statistics", [&] { p.getSideStatistics(); } },
        { "side added", [&] { p.sendValue (LatheCommand::addSide, 2600.0); } },
        { "side start at the play head", [&] { p.sendValue (LatheCommand::projectSpan, span (10.0, 1200.0)); } },
        { "side end at the play head", [&] { p.sendValue (LatheCommand::projectSpan, span (10.0, 900.0)); } },
        { "markers", [&] { storeMarkersProperty (MarkerSet { 30.0, 300.0 }, state); p.sendValue (LatheCommand::markersChanged, {}); } },
        { "side selected", [&] { p.sendValue (LatheCommand::selectSide, 1); } },
        { "side removed", [&] { p.sendValue (LatheCommand::deleteSide, 2); } },
        { "preset", [&] { state.selectPreset (3); notifyAndFlush(); } },
        { "A/B", [&] { state.selectB(); p.notifyHostOfParameterChanges(); } },
        { "undo", [&] { state.undo(); notifyAndFlush(); } },
        { "redo", [&] { state.redo(); notifyAndFlush(); } },
        { "state saved", [&] { p.getStateInformation (chunk); } },
        { "state loaded", [&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); } },
        { "reseeded", [&] { p.sendValue (LatheCommand::reseed, {}); } },
        { "levels cleared", [&] { p.sendValue (LatheCommand::clearLevels, {}); } },
        { "thermal reset", [&] { p.sendValue (LatheCommand::resetThermal, {}); } },
        // The host stops processing (setProcessing (false)) and resumes on a new thread as the editor's next
        // tick begins, a preset (and with it a Quality) chosen meanwhile.
        { "the host stopped and resumed", [&] {
             for (int round = 0; round < 10; ++round)
             {
                 audio.reset();
                 p.reset();
                 state.selectPreset (round % 8);
                 notifyAndFlush();
                 const int from = editor->count();
                 while (editor->count() == from)
                     std::this_thread::yield();
                 audio = std::make_unique<HostAudioThread> (p, 48000.0, 512, true);
                 audio->waitForBlocks (2);
             }
         } },
    };

    for (const auto& [name, action] : actions)
    {
        SCOPED_TRACE (name);
        audio->resetWorst();
        action();
        // Until what the action set off is done: the engine work (a new engine, a planner at a new span),
        // then the blocks that take it in.
        audio->waitForBlocks (2);
        p.waitForEngineWork();
        audio->waitForBlocks (4);
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (audio->getMostHeapOperations(), 0u);
            EXPECT_LT (audio->getLongestSleepMs(), 0.5) << audio->getWhereItWaited();
            // A first write into a new engine's or ring's memory: a page fault, which sleeps now and then.
            EXPECT_LE (audio->getPageFaults(), HostAudioThread::strayPageFaults);
        }
    }
    editor.reset();
    audio->stop();
    p.setPlayHead (nullptr);
    EXPECT_EQ (p.getSkippedBlockCount(), 0u);

    // The actions took effect, once the host stopped and what its blocks had not taken in yet (a preset's many
    // values reach the DSP over a few blocks) was delivered.
    p.reset();
    p.requestParameterFlush();
    p.waitForEngineWork();
    const juce::ScopedLock ml (p.getModelLock());
    EXPECT_EQ (p.getEngine().getQuality(), state.getParameterInt (P::Quality));
    EXPECT_DOUBLE_EQ (p.getEngine().getSpeedRpm(), p.getSpeedRpm());
    EXPECT_EQ (p.getSideCount(), 2);
}

TEST_F (DiscSides, AnEditStandingInForAStoppedHostHoldsNothingItsResumingBlocksNeed)
{
    Processor p;
    prepare (p, 48000.0, 512);
    {
        HostAudioThread audio (p, 48000.0, 512, true);
        audio.waitForBlocks (10);
    }
    p.reset(); // the host stops processing (setProcessing (false)): the editor stands in from now on

    // A refresh pass holds the model lock. The editor's disc speed change is delivered standing in for the
    // audio thread; the new engine it asks for is the refresh thread's, so the editor waits for nothing and
    // holds nothing a resuming block needs.
    auto& state = p.getStateManager();
    const float speed45 = state.valueToNormalised (P::DiscSpeedRPM, 1.0);
    const float speedBefore = state.getParameterNormalised (P::DiscSpeedRPM);
    // Set (the value and its flag change together under the state lock) and delivered (the flag taken).
    const auto delivered = [&] {
        const juce::ScopedLock sl (state.getLock());
        return state.getParameterNormalised (P::DiscSpeedRPM) != speedBefore
               && ! state.getParameter (P::DiscSpeedRPM).testChangeFlags (Parameter::processorBit);
    };
    std::atomic<bool> edited { false };
    std::thread editor;
    {
        const juce::ScopedLock ml (p.getModelLock());
        editor = std::thread ([&] {
            p.setParameterFromEditor (P::DiscSpeedRPM, speed45);
            edited = true;
        });
        const auto giveUp = Clock::now() + std::chrono::seconds (20);
        while (! delivered() && Clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_TRUE (delivered()) << "not delivered";

        // The host resumes on a new thread while the editor waits for the pass: every block runs, allocating
        // nothing from the thread's first one on.
        HostAudioThread audio (p, 48000.0, 512, true);
        audio.waitForBlocks (20);
        audio.stop();
        EXPECT_EQ (p.getSkippedBlockCount(), 0u);
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (audio.getMostHeapOperations(), 0u);
        }
        EXPECT_TRUE (eventually ([&] { return edited.load(); })) << "the editor waited for the refresh pass";
    }
    editor.join();

    // The pass ends; the new engine follows.
    p.waitForEngineWork();
    const juce::ScopedLock ml (p.getModelLock());
    EXPECT_DOUBLE_EQ (p.getEngine().getSpeedRpm(), 45.0);
}

namespace
{
/** Ends the test program, failing, when the thread that made it is still in its scope after a minute: a thread
    stuck under the processor's locks can never be freed, and the test would otherwise hang until ctest's
    limit. The minute only ends a test that has failed. */
class StuckThreadGuard
{
public:
    explicit StuckThreadGuard (const char* what)
        : thread ([this, what] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! ended.wait_for (lock, std::chrono::minutes (1), [this] { return done; }))
              {
                  std::fprintf (stderr, "Stuck: %s\n", what);
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~StuckThreadGuard()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        ended.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};
}

TEST_F (DiscSides, NoThreadWaitsForAHandOverWhileItHoldsTheLocksTheHandOverNeeds)
{
#if defined(__SANITIZE_THREAD__)
    // Its lock-order check reports the order this test takes on purpose (the callback lock before the model
    // lock, as the fuzz target once held them around a restore), the reverse of a prepare's.
    GTEST_SKIP() << "the locks are taken in the order the fuzz target once took them, which ThreadSanitizer reports";
#endif
    // A hand-over waits at its swap for the model lock, which a thread holds (with the callback lock, as the
    // fuzz target held both around a restore) while it does something that asks for a new engine itself: it
    // must not wait for the hand-over, which waits for it.
    const std::pair<const char*, std::function<void (Processor&, const juce::MemoryBlock&)>> cases[] {
        { "a state restore", [] (Processor& p, const juce::MemoryBlock& chunk) { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); } },
        { "an edit from the editor", [] (Processor& p, const juce::MemoryBlock&) {
              p.setParameterFromEditor (P::DiscSpeedRPM, p.getStateManager().valueToNormalised (P::DiscSpeedRPM, 1.0));
          } },
    };
    for (const auto& [name, action] : cases)
    {
        SCOPED_TRACE (name);
        Processor p;
        prepare (p, 48000.0, 512);
        // A state of another seed to restore.
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        p.setSeed (p.getSeed() == 1 ? 2 : 1);
        p.waitForEngineWork();

        {
            // The host asks for a new Quality; the refresh thread builds it, held at its first large allocation
            // until this thread has the model lock, which its swap then waits for.
            HostAudioThread audio (p, 48000.0, 512, true);
            audio.waitForBlocks (2);
            std::atomic<int> builder { 0 }; // 1: held, 2: let go
            std::unique_ptr<ScopedLargeAllocationHook> hook;
            if (ScopedLargeAllocationHook::isAvailable())
                hook = std::make_unique<ScopedLargeAllocationHook> (1 << 20, [&builder] (std::size_t, bool) {
                    const auto* thread = juce::Thread::getCurrentThread();
                    int expected = 0;
                    if (thread != nullptr && thread->getThreadName() == "model" && builder.compare_exchange_strong (expected, 1))
                        while (builder.load() == 1)
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));
                });
            float eco = 0.0f;
            ASSERT_TRUE (p.getStateManager().parameterTextToNormalised (P::Quality, "Eco", eco));
            audio.automate (P::Quality, eco);
            // Sanitized builds call no hook: there a build (slow under them) seen holding the build lock has begun.
            ASSERT_TRUE (eventually ([&] {
                if (builder.load() == 1)
                    return true;
                if (hook != nullptr || p.getBuildLock().try_lock())
                {
                    if (hook == nullptr)
                        p.getBuildLock().unlock();
                    return false;
                }
                return true;
            })) << "no build";
            const juce::ScopedLock ml (p.getModelLock());
            builder = 2;
            hook.reset();
            audio.stop();
            p.reset(); // the host stops processing: the edit is delivered standing in for the audio thread
            const juce::ScopedLock cl (p.getCallbackLock());
            const StuckThreadGuard guard (name);
            action (p, chunk);
        }

        // The locks let go, the hand-over and the work asked meanwhile go on.
        p.waitForEngineWork();
        const juce::ScopedLock ml (p.getModelLock());
        EXPECT_EQ (p.getEngine().getQuality(), p.getStateManager().getParameterInt (P::Quality));
        EXPECT_EQ (p.getEngine().getSeed(), p.getSeed());
        EXPECT_DOUBLE_EQ (p.getEngine().getSpeedRpm(), p.getSpeedRpm());
    }
}

TEST_F (DiscSides, TheLatencyLastToldIsTheLiveEnginesWhenAPrepareComesDuringATail)
{
    // A new Quality goes live while the host plays; the host stops during the engine before's tail and prepares
    // at another rate without a reset. The refresh thread, held where it frees the engine before, goes on only
    // once the prepare has told the host its engine's latency: it may tell nothing after that.
    Processor p;
    setText (p, P::Quality, "Precise");
    prepare (p, 48000.0, 512);
    HostAudioThread audio (p, 48000.0, 512, true);
    audio.waitForBlocks (5);
    const auto liveEngine = [&p] {
        const juce::ScopedLock el (p.getEngineLock());
        return &p.getEngine();
    };
    const auto* before = liveEngine();
    float eco = 0.0f;
    ASSERT_TRUE (p.getStateManager().parameterTextToNormalised (P::Quality, "Eco", eco));
    audio.automate (P::Quality, eco);
    ASSERT_TRUE (eventually ([&] { return liveEngine() != before; })) << "no new engine";

    std::atomic<int> refresh { 0 }; // 1: held, 2: let go
    std::unique_ptr<ScopedLargeAllocationHook> hook;
    if (ScopedLargeAllocationHook::isAvailable())
        hook = std::make_unique<ScopedLargeAllocationHook> (1 << 20, [&refresh] (std::size_t, bool isFree) {
            const auto* thread = juce::Thread::getCurrentThread();
            int expected = 0;
            if (isFree && thread != nullptr && thread->getThreadName() == "model" && refresh.compare_exchange_strong (expected, 1))
                while (refresh.load() == 1)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    audio.stop();
    prepare (p, 96000.0, 512);
    refresh = 2;
    hook.reset();
    p.waitForEngineWork();

    const juce::ScopedLock ml (p.getModelLock());
    EXPECT_EQ (p.getEngine().getSampleRate(), 96000.0);
    EXPECT_EQ (p.getRequestedLatency(), (int) p.getEngine().getLatencySamples());
}

TEST_F (DiscSides, AnEditorStandingInForAStoppedHostWaitsForNoRefreshPass)
{
    Processor p;
    prepare (p, 48000.0, 512);
    p.reset(); // the host stops processing: the editor delivers its changes and answers its queries itself
    auto& state = p.getStateManager();

    // A refresh pass holds the model lock (a long model computation) while the editor's tick delivers a
    // change and asks for the play head, standing in for the audio thread.
    std::atomic<bool> done { false };
    std::thread editor;
    {
        const juce::ScopedLock ml (p.getModelLock());
        editor = std::thread ([&] {
            p.setParameterFromEditor (P::InputTrim, state.valueToNormalised (P::InputTrim, -3.0));
            done = p.fetchItem (LatheDataItem::playhead);
        });
        EXPECT_TRUE (eventually ([&] { return done.load(); })) << "the editor waited for the refresh pass";
    }
    editor.join();
}

TEST_F (DiscSides, ARefreshThreadWhoseMemoryRanOutStartsAgainAndTheWorkWaitedForIsDone)
{
    // The memory ran out in a refresh pass (here as it told the host of a side's values): JUCE ended the thread
    // in silence, and every wait for engine work from then on (a tool's, an offline block's) waited for ever.
    Processor p;
    prepare (p, 48000.0, 512);
    makeTwoSides (p);
    p.setItem (LatheCommand::selectSide, 0);
    setText (p, P::HostPlayHeadSync, "On");

    struct OutOfMemoryOnTheRefreshThread : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override
        {
            const auto* thread = juce::Thread::getCurrentThread();
            if (thread != nullptr && thread->getThreadName() == "model" && ! thrown.exchange (true))
                throw std::bad_alloc();
        }
        void parameterGestureChanged (int, bool) override {}
        std::atomic<bool> thrown { false };
    } host;
    auto* land = p.getParameters()[P::LandUM];
    land->addListener (&host);

    // The play head enters side 1, whose land the refresh thread's next pass tells the host of.
    RollingPlayHead transport;
    transport.offset = 750.0;
    p.setPlayHead (&transport);
    processSilence (p);
    ASSERT_EQ (p.getActiveSide(), 1);
    ASSERT_TRUE (eventually ([&] { return host.thrown.load(); })) << "the host heard nothing from the refresh thread";

    p.setSeed (p.getSeed() == 1 ? 2 : 1);
    {
        const StuckThreadGuard guard ("a wait for engine work once the refresh thread's memory had run out");
        p.waitForEngineWork();
    }
    p.setPlayHead (nullptr);
    land->removeListener (&host);
    const juce::ScopedLock ml (p.getModelLock());
    EXPECT_EQ (p.getEngine().getSeed(), p.getSeed());
}

TEST_F (DiscSides, TheModelQueryNeverMeetsAChangeOfTheSidesFromStatesOrAHandOver)
{
    // Chunks of one, three and no sides, each side a few seconds long so that a restore stays quick.
    Processor p;
    prepare (p, 48000.0, 512);
    p.setItem (LatheCommand::projectSpan, span (0.0, 5.0));
    std::vector<juce::MemoryBlock> chunks (3);
    p.getStateInformation (chunks[0]);
    for (double begin : { 10.0, 20.0 })
    {
        p.setItem (LatheCommand::addSide, begin);
        p.setItem (LatheCommand::selectSide, p.getSideCount() - 1);
        p.setItem (LatheCommand::projectSpan, span (begin, begin + 5.0));
    }
    p.getStateInformation (chunks[1]);
    while (p.getSideCount() > 0)
        p.setItem (LatheCommand::deleteSide, 0);
    p.getStateInformation (chunks[2]);

    std::atomic<bool> stop { false };
    std::atomic<int> models { 0 }, ticks { 0 };

    // The editor's ticks: the side model, the spans and the side count, as fast as they go. Until the host's
    // first block it answers standing in for the audio thread, and that block meets it doing so.
    std::thread editor ([&] {
        while (! stop)
        {
            ++ticks;
            p.sendValue (LatheCommand::forgetSentModel, {});
            p.requestItem (LatheDataItem::model);
            p.requestItem (LatheDataItem::sideSpans);
            p.sendRequests();
            p.pollReplies();
            if (p.isItemFresh (LatheDataItem::model) && p.getItemValue (LatheDataItem::model).isObject())
                ++models;
            EXPECT_LE (p.getSideCount(), Processor::maxSideCount);
        }
    });
    while (ticks.load() < 2)
        std::this_thread::yield();
    HostAudioThread audio (p, 48000.0, 512, true);

    // New planners have no model until the refresh thread's next pass (every 200 ms, later on a loaded
    // machine): after each change the ticks go on until one that began after it brought a model. A tick under
    // way as the change ended may still bring one of the planners before it.
    const auto modelAnsweredAfter = [&] (const char* change) {
        const int before = models.load();
        const bool answered = eventually ([&] { return models.load() >= before + 2; });
        EXPECT_TRUE (answered) << "no model answered after " << change;
        return answered;
    };

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        // The host restores states on a thread of its own.
        const auto& chunk = chunks[(size_t) round % chunks.size()];
        std::thread host ([&] { p.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
        host.join();
        audio.waitForBlocks (2);
        if (! modelAnsweredAfter ("a state restore"))
            break;

        // An offline twin (the same seed and sides) that rendered and goes: it hands its disc over.
        {
            Processor twin;
            twin.setStateInformation (chunk.getData(), (int) chunk.getSize());
            twin.setNonRealtime (true);
            prepare (twin, 48000.0, 512);
            processSilence (twin, 1);
            twin.releaseResources();
        }
        audio.waitForBlocks (2);
        if (! modelAnsweredAfter ("a hand-over"))
            break;
    }
    stop = true;
    editor.join();
    audio.stop();

    EXPECT_EQ (p.getSkippedBlockCount(), 0u);
}

TEST_F (DiscSides, EngineWorkAllocatesAndFreesHoldingNoLockAnotherThreadNeeds)
{
    Processor p;
#if SULCATO_SANITIZED
    setText (p, P::Quality, "Eco"); // the sanitizers' shadow memory would multiply the largest ring
#else
    // Insane at 48 kHz: a new engine's buffers run to megabytes, its groove history ring to 280 MB.
    setText (p, P::Quality, "Insane");
#endif
    prepare (p, 48000.0, 512);
    p.setItem (LatheCommand::projectSpan, span (0.0, 60.0)); // its store and models stay small
    auto& state = p.getStateManager();
    HostAudioThread audio (p, 48000.0, 512, true);
    // The editor's lathe page records the groove history.
    p.sendValue (LatheCommand::recordGrooveHistory, true);
    const auto settled = [&] {
        const juce::ScopedLock el (p.getEngineLock());
        const auto& engine = p.getEngine();
        return engine.getQuality() == state.getParameterInt (P::Quality) && engine.getSeed() == p.getSeed()
               && engine.getSpeedRpm() == p.getSpeedRpm() && engine.getLookaheadRevolutions() == p.getLookaheadRevolutions()
               && engine.getGrooveSimulator().isGrooveHistoryRecording();
    };
    ASSERT_TRUE (eventually (settled));

    // Every large allocation and free from here on, on any thread, is checked for the locks it holds.
    LockProbe probe (p);
    std::unique_ptr<ScopedLargeAllocationHook> hook;
    if (ScopedLargeAllocationHook::isAvailable())
        hook = std::make_unique<ScopedLargeAllocationHook> (1 << 20, [&probe] (std::size_t bytes, bool isFree) { probe.check (bytes, isFree); });

    const auto automate = [&] (int index, const char* text) {
        float n = 0.0f;
        ASSERT_TRUE (state.parameterTextToNormalised (index, text, n)) << text;
        audio.automate (index, n);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes {
        { "Quality from the host", [&] { automate (P::Quality, "Precise"); } },
        { "disc speed from the host", [&] { automate (P::DiscSpeedRPM, "45"); } },
        { "look-ahead from the host", [&] { automate (P::PreviewLookaheadR, "1"); } },
        { "a new seed from the editor", [&] { p.sendValue (LatheCommand::reseed, {}); } },
        { "Quality from the editor", [&] { p.setParameterFromEditor (P::Quality, state.valueToNormalised (P::Quality, 2.0)); } },
    };
    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        change();
        audio.waitForBlocks (2);
        // Done: the engine the parameters ask for is live, and its ring made.
        EXPECT_TRUE (eventually (settled));
    }
    hook.reset();
    EXPECT_EQ (probe.getFound(), juce::String());
}

TEST_F (DiscSides, ValuesSetWhileTheirPartIsReplacedReachTheNewPart)
{
    // The thread that makes the new part stops at each large allocation until it frees one (what went, once the
    // new part is live), and the host's automation moves values there, waiting until a block delivered them to
    // the part still in place. Once the new part is live, it has the values last set.
    struct Change
    {
        const char* name;
        std::function<void (Processor&)> replace;  // sets the replacement off
        std::function<bool (Processor&)> replaced; // the new part is live
        std::vector<int> moved;                    // each to its next value at every stop
        std::function<bool (Processor&)> reached;  // the live part has the parameters' values
    };
    const auto planner = [] (Processor& p) -> SidePlanner& { return *p.getEngine().getGrooveSimulator().getSidePlanner (-1); };
    const auto plannerHasThem = [planner] (Processor& p) {
        const auto& live = planner (p);
        return live.getClamps().velocity == p.getDspValue (P::VelocityLimit) * 0.01 && live.isActive() == p.getBoolValue (P::ProcessorActive)
               && live.getSettingsCopy().land == p.getDspValue (P::LandUM) * 1e-6;
    };
    const auto spanEnds = [planner] (double seconds) {
        return [planner, seconds] (Processor& p) { return planner (p).getEndSample() == (std::int64_t) (seconds * planner (p).getSampleRate()); };
    };
    const Change changes[] {
        { "defects switched while a new engine is built for a Quality change",
          [] (Processor& p) { p.getParameters()[P::Quality]->setValue (1.0f); },
          [] (Processor& p) { return p.getEngine().getQuality() == LatheEngine::qualityInsane; },
          { P::PickupDefectActive },
          // The RIAA decoder follows the defects: the plain one while they are off.
          [] (Processor& p) { return p.getEngine().getGrooveSimulator().riaaMode == (p.getBoolValue (P::PickupDefectActive) ? 2 : 0); } },
        { "the velocity limit, the land and the processors while engine work moves the side's span",
          [] (Processor& p) { p.setProjectSpan (0.0, 120.0); },
          spanEnds (120.0),
          { P::VelocityLimit, P::LandUM, P::ProcessorActive },
          plannerHasThem },
        { "the same while the editor moves the side's span",
          [] (Processor& p) { p.setItem (LatheCommand::projectSpan, span (0.0, 180.0)); },
          spanEnds (180.0),
          { P::VelocityLimit, P::LandUM, P::ProcessorActive },
          plannerHasThem },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        Processor p;
        setText (p, P::Quality, "Eco");
        setText (p, P::PickupRIAADecode, "Velocity");
        prepare (p, 48000.0, 512);
        p.setItem (LatheCommand::projectSpan, span (0.0, 60.0));
        auto& state = p.getStateManager();
        HostAudioThread audio (p, 48000.0, 512, true);
        audio.waitForBlocks (4);

        // Every stop moves each value one step, to a value it has not had (a switch, to the other), and waits
        // until blocks delivered it and what it re-applies.
        int stops = 0;
        std::atomic<bool> freed { false };
        const auto moveValues = [&] {
            ++stops;
            for (int index : change.moved)
            {
                const float now = state.getParameterNormalised (index);
                const float n = state.getParameter (index).getNumSteps() == 2 ? 1.0f - now : std::fmod (now + 1.0f / 64.0f, 1.0f);
                audio.automate (index, n);
                eventually ([&] {
                    if (state.getParameterNormalised (index) != n)
                        return false;
                    for (int i = 0; i < state.getNumParameters(); ++i)
                        if (state.getParameter (i).testChangeFlags (Parameter::processorBit))
                            return false;
                    return true;
                });
            }
        };
        {
            std::unique_ptr<ScopedLargeAllocationHook> hook;
            if (ScopedLargeAllocationHook::isAvailable())
                hook = std::make_unique<ScopedLargeAllocationHook> (1 << 16, [&] (std::size_t, bool isFree) {
                    if (isFree)
                        freed = true;
                    else if (! freed)
                        moveValues();
                });
            change.replace (p);
            const auto replaced = [&] {
                const juce::ScopedLock sl (p.getCallbackLock());
                return change.replaced (p);
            };
            EXPECT_TRUE (eventually (replaced));
        }
        if (ScopedLargeAllocationHook::isAvailable())
        {
            EXPECT_GT (stops, 0) << "no value moved while the part was replaced";
        }
        const auto reached = [&] {
            const juce::ScopedLock sl (p.getCallbackLock());
            return change.reached (p);
        };
        EXPECT_TRUE (eventually (reached));
    }
}

TEST_F (DiscSides, ASwitchTurnedAwayAndBackDuringABuildReachesTheNewEngine)
{
    if (! ScopedLargeAllocationHook::isAvailable())
        GTEST_SKIP() << "the build is held at an allocation, which the sanitizers' allocator does not report";
    // The defects are on. A Quality change builds a new engine on the refresh thread: at its first large
    // allocation (before it reads the settings) the host turns the defects off, and once the build is done,
    // before it goes live, on again. The host's values reach the engine still playing both times.
    Processor p;
    setText (p, P::Quality, "Eco");
    setText (p, P::PickupDefectActive, "On");
    setText (p, P::PickupRIAADecode, "Velocity");
    prepare (p, 48000.0, 512);
    auto& state = p.getStateManager();
    HostAudioThread audio (p, 48000.0, 512, true);
    audio.waitForBlocks (4);
    const auto riaaMode = [&p] {
        const juce::ScopedLock sl (p.getCallbackLock());
        return p.getEngine().getGrooveSimulator().riaaMode;
    };
    const auto defects = [&] (bool on) {
        audio.automate (P::PickupDefectActive, on ? 1.0f : 0.0f);
        // Delivered to the engine in place (the plain decoder while they are off).
        ASSERT_TRUE (eventually ([&] { return riaaMode() == (on ? 2 : 0); }));
    };
    ASSERT_EQ (riaaMode(), 2);

    std::atomic<bool> building { false }, goOn { false };
    {
        const ScopedLargeAllocationHook hook (1 << 16, [&] (std::size_t, bool isFree) {
            if (! isFree && ! building.exchange (true))
                while (! goOn)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
        audio.automate (P::Quality, 1.0f);
        ASSERT_TRUE (eventually ([&] { return building.load(); }));
        defects (false);
        // The hand-over waits for the engine lock, which the build does not take.
        p.getEngineLock().enter();
        goOn = true;
        // Built: the refresh thread holds the model lock and waits for the engine lock to hand the engine over.
        const bool handingOver = eventually ([&] {
            if (! p.getModelLock().tryEnter())
                return true;
            p.getModelLock().exit();
            return false;
        });
        defects (true);
        p.getEngineLock().exit();
        ASSERT_TRUE (handingOver) << "the build did not finish";
    }

    // Live, with the defects as they are now.
    ASSERT_TRUE (eventually ([&] {
        const juce::ScopedLock sl (p.getCallbackLock());
        return p.getEngine().getQuality() == LatheEngine::qualityInsane;
    }));
    EXPECT_TRUE (state.getParameterBool (P::PickupDefectActive));
    EXPECT_TRUE (eventually ([&] { return riaaMode() == 2; })) << "the new engine plays with the defects off";
}

TEST_F (DiscSides, EverySlotPlayedAcrossAHandOverIsMeasured)
{
    // The host's transport plays the side, a steady tone, while the microscope records the groove history, and
    // a new engine takes the disc over between two blocks: the engine before measures on what was on its way
    // through it until the new one's measurements have settled.
    const struct
    {
        const char* name;
        int index;
        const char* from;
        const char* to;
    } changes[] {
        { "Quality rises", P::Quality, "Precise", "Insane" },
        { "Quality falls (a shorter latency)", P::Quality, "Insane", "Eco" },
        { "disc speed", P::DiscSpeedRPM, "33 1/3", "45" },
        { "look-ahead", P::PreviewLookaheadR, "8", "12" },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        Processor p;
        setText (p, change.index, change.from);
        prepare (p, 48000.0, 512);
        p.setItem (LatheCommand::projectSpan, span (0.0, 60.0));
        RollingPlayHead transport;
        p.setPlayHead (&transport);
        {
            HostAudioThread audio (p, 48000.0, 512, true);
            p.sendValue (LatheCommand::recordGrooveHistory, true);
            audio.waitForBlocks (150); // 1.6 s of the side
            float n = 0.0f;
            ASSERT_TRUE (p.getStateManager().parameterTextToNormalised (change.index, change.to, n));
            const auto before = [&p] {
                const juce::ScopedLock sl (p.getCallbackLock());
                return &p.getEngine();
            }();
            audio.automate (change.index, n);
            ASSERT_TRUE (eventually ([&] {
                const juce::ScopedLock sl (p.getCallbackLock());
                return &p.getEngine() != before;
            })) << "no new engine";
            audio.waitForBlocks (150);
        }
        p.setPlayHead (nullptr);

        // From the first slot measured (an engine measures after its own warm-up) to the last, every one is
        // stored, and measures the tone as every other does.
        const juce::ScopedLock el (p.getEngineLock());
        auto& planner = *p.getEngine().getGrooveSimulator().getSidePlanner (-1);
        const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
        const auto& store = planner.getLevelStore();
        int first = -1, last = -1;
        for (int i = 0; i < store.getSlotCount(); ++i)
            if (store.isStored (i))
            {
                first = first < 0 ? i : first;
                last = i;
            }
        ASSERT_GE (first, 0) << "nothing measured";
        std::vector<int> missing;
        std::vector<float> peaks, velocities;
        for (int i = first; i <= last; ++i)
        {
            if (! store.isStored (i))
                missing.push_back (i);
            peaks.push_back (store.getSlot (i).lateralMax);
            velocities.push_back (store.getSlot (i).lateralVelocity);
        }
        EXPECT_TRUE (missing.empty()) << missing.size() << " slots missing, the first " << missing.front() << " of "
                                      << first << " to " << last;
        for (auto* values : { &peaks, &velocities })
        {
            auto sorted = *values;
            std::sort (sorted.begin(), sorted.end());
            const auto median = sorted[sorted.size() / 2];
            for (std::size_t i = 0; i < values->size(); ++i)
            {
                if (store.isStored (first + (int) i))
                {
                    EXPECT_NEAR ((*values)[i], median, 0.01f * median) << "slot " << first + (int) i;
                }
            }
        }
    }
}

TEST_F (DiscSides, APlannerMadeDuringAHandOversTailMeasuresAtTheRateItIsFedAt)
{
    // Quality falls while the host plays a steady tone (the side's planner goes from 192 to 96 kHz), and the
    // editor moves the side's end inside the tail of the hand-over (the engine before measuring on), or after
    // it. This thread is the host's audio thread: it runs the blocks, and moves the end between two of them, as
    // a host may call there, so the move lands where the test puts it whatever the machine's load.
    const struct
    {
        const char* name;
        int blocks; // after the new engine took the disc over
        bool inTail;
    } cases[] {
        { "inside the tail", 4, true },
        { "after the tail", 100, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        setText (p, P::Quality, "Precise");
        prepare (p, 48000.0, 512);
        p.setItem (LatheCommand::projectSpan, span (0.0, 60.0));
        RollingPlayHead transport;
        p.setPlayHead (&transport);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::int64_t t = 0;
        const auto block = [&] {
            for (int i = 0; i < 512; ++i, ++t)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (0.05 * (double) t));
            const juce::ScopedLock sl (p.getCallbackLock());
            p.processBlock (buffer, midi);
        };
        const auto levels = [&p] {
            auto& planner = *p.getEngine().getGrooveSimulator().getSidePlanner (-1);
            const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
            return LevelSlotStore (planner.getLevelStore());
        };
        for (int b = 0; b < 100; ++b)
            block();
        // The level the engine before measures the tone at.
        std::vector<float> peaks;
        const auto measured = levels();
        for (int i = 0; i < measured.getSlotCount(); ++i)
            if (measured.isStored (i))
                peaks.push_back (measured.getSlot (i).lateralMax);
        ASSERT_GT (peaks.size(), 50u);
        std::nth_element (peaks.begin(), peaks.begin() + (std::ptrdiff_t) peaks.size() / 2, peaks.end());
        const float reference = peaks[peaks.size() / 2];

        const auto* before = &p.getEngine();
        float n = 0.0f;
        ASSERT_TRUE (p.getStateManager().parameterTextToNormalised (P::Quality, "Eco", n));
        p.getParameters()[P::Quality]->setValue (n);
        ASSERT_TRUE (eventually ([&] {
            block();
            return &p.getEngine() != before;
        })) << "no new engine";
        ASSERT_TRUE (p.getEngine().getGrooveSimulator().getSidePlanner (-1)->isFeedHeld()) << "no tail";
        for (int b = 0; b < c.blocks; ++b)
            block();
        ASSERT_EQ (p.getEngine().getGrooveSimulator().getSidePlanner (-1)->isFeedHeld(), c.inTail);

        p.setItem (LatheCommand::projectSpan, span (0.0, 59.0));
        ASSERT_EQ (p.getEngine().getGrooveSimulator().getSidePlanner (-1)->getEndSample(), (std::int64_t) (59.0 * 96000.0));
        for (int b = 0; b < 200; ++b)
            block();

        // Every slot from the first measured to the last is stored, at the level the engine before measured.
        const auto store = levels();
        int first = -1, last = -1;
        for (int i = 0; i < store.getSlotCount(); ++i)
            if (store.isStored (i))
            {
                first = first < 0 ? i : first;
                last = i;
            }
        std::vector<int> missing, wrong;
        for (int i = first; i <= last; ++i)
        {
            if (! store.isStored (i))
                missing.push_back (i);
            else if (std::abs (store.getSlot (i).lateralMax - reference) > 0.01f * reference)
                wrong.push_back (i);
        }
        EXPECT_GT (last - first, 500);
        EXPECT_TRUE (missing.empty()) << missing.size() << " slots missing, the first " << missing.front() << " of " << first
                                      << " to " << last;
        EXPECT_TRUE (wrong.empty()) << wrong.size() << " slots off the level " << reference << ", the first " << wrong.front()
                                    << " at " << store.getSlot (wrong.front()).lateralMax << ", the last "
                                    << store.getSlot (wrong.back()).lateralMax;
    }
}

TEST_F (DiscSides, AHostResumingWhileTheEditorStandsInSkipsNoBlock)
{
    Processor p;
    prepare (p, 48000.0, 512);
    processSilence (p, 4);
#if ! SULCATO_SANITIZED
    const SpinningCores busy; // a thread standing in may lose its core at any moment
#endif

    // A block waits a quarter of its period for a stand-in, which takes tens of microseconds: only one whose
    // thread waited for a core about as long (on a machine as busy as the one that runs this) outlasts that,
    // and the block is then skipped.
    constexpr double patienceMs = 0.25 * 512 / 48.0;
    // The time the calling thread has waited for a core so far (ms).
    const auto waitedForACoreMs = [] {
        std::ifstream stat ("/proc/thread-self/schedstat");
        double running = 0.0, waiting = 0.0;
        stat >> running >> waiting;
        return waiting / 1e6;
    };

    // The editor: its tick's queries at 100 Hz (a new editor's side model among them), and every tenth tick
    // the next preset. It says when a tick begins, and once it is over whether it waited for a core meanwhile
    // as long as a block waits for it.
    const int tick[] = { 0, 1, 2, 21, 22, 25, 24, 8, 7, 9, 10, 11, 15, 16, 12, 13, 14, 17, 18, 19, 26, 27, 28,
                         31, 32, 33, 34, 29, 30, 20, 4, 5, 6 };
    std::atomic<bool> stop { false };
    std::atomic<int> ticks { 0 };
    static constexpr int remembered = 1024;
    std::array<std::atomic<bool>, remembered> lostItsCore {};
    std::thread editor ([&] {
        auto& state = p.getStateManager();
        for (int n = 0; ! stop; ++n)
        {
            const double before = waitedForACoreMs();
            ++ticks;
            const juce::ScopeGuard over { [&] {
                lostItsCore[(size_t) (n % remembered)] = waitedForACoreMs() - before >= 0.9 * patienceMs;
            } };
            p.sendValue (LatheCommand::forgetSentModel, {});
            for (int item : tick)
                p.requestItem (item);
            p.sendRequests();
            p.pollReplies();
            if (n % 10 == 9)
            {
                state.selectPreset ((n / 10) % 8);
                p.notifyHostOfParameterChanges();
                p.tryFlushParameterChanges();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    // The host stops processing (setProcessing (false)) and resumes as a tick begins, again and again: the
    // first block meets the editor standing in, or about to.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::size_t skipped = 0, whileTheEditorKeptItsCore = 0;
    for (int round = 0; round < 100; ++round)
    {
        p.reset();
        const int from = ticks.load();
        while (ticks.load() == from)
            std::this_thread::yield();
        const int met = ticks.load() - 1; // the tick these blocks meet
        for (int b = 0; b < 3; ++b)
        {
            buffer.clear();
            const juce::ScopedLock sl (p.getCallbackLock());
            p.processBlock (buffer, midi);
        }
        // That tick is over once the next one begins.
        while (ticks.load() <= met + 1)
            std::this_thread::yield();
        const auto now = p.getSkippedBlockCount();
        if (now > skipped && ! lostItsCore[(size_t) (met % remembered)].load())
            whileTheEditorKeptItsCore += now - skipped;
        skipped = now;
    }
    stop = true;
    editor.join();

#if ! SULCATO_SANITIZED
    // Under the sanitizers a hand-over between two blocks outlasts a block's patience: its first writes into
    // a new engine's memory map the shadow memory too. There the test looks for races.
    EXPECT_EQ (whileTheEditorKeptItsCore, 0u) << skipped << " blocks skipped in all";
#endif
}

TEST_F (DiscSides, TheBlockThatTakesANewEngineDoesNoMoreThanAnOrdinaryBlock)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer multiplies every block's time";
#else
    // The longest preview delay there is: one revolution at 16 2/3 rpm, megabytes at 192 kHz. The host's blocks
    // of 256 frames come every 1.33 ms.
    Processor p;
    setText (p, P::DiscSpeedRPM, "16 2/3");
    setText (p, P::PreviewLookaheadR, "16");
    prepare (p, 192000.0, 256);
    const double periodMs = 1000.0 * 256 / 192000.0;
    // Each block logged with the engine it ended with.
    HostAudioThread audio (p, 192000.0, 256, true, [&p] {
        const juce::ScopedLock sl (p.getCallbackLock());
        return (std::int64_t) reinterpret_cast<std::intptr_t> (&p.getEngine());
    });
    audio.waitForBlocks (20);

    // The host moves the look-ahead: a new engine, with a preview delay of another length, taken between two
    // blocks while the refresh thread built it. The block that takes it swaps what was built (microseconds) and
    // is the new engine's first: it seeks its groove where the disc is (its land windows rebuilt) with its
    // caches cold, beside the tail of the engine before, 0.6 to 1.4 ms on a quiet machine and up to 2.4 ms
    // with a spinning process per core, whose caches and cores it shares (a block's thread CPU time measures
    // that load too). So: within three periods, or within what eight of the same run's ordinary blocks take.
    // A build there (tens of milliseconds) fails every try; a block that met the load gets another try at the next
    // look-ahead.
    juce::String tries;
    for (const auto* lookahead : { "15", "14", "13", "12", "11", "10" })
    {
        const int from = audio.getBlockCount();
        const auto before = audio.getLoggedBlocks (from - 1).front().tag;
        float n = 0.0f;
        ASSERT_TRUE (p.getStateManager().parameterTextToNormalised (P::PreviewLookaheadR, lookahead, n));
        audio.automate (P::PreviewLookaheadR, n);
        ASSERT_TRUE (eventually ([&] {
            const auto logged = audio.getLoggedBlocks (from);
            return ! logged.empty() && logged.back().tag != before;
        })) << "no new engine";

        // The blocks while it was built (the refresh thread busy meanwhile), then the one that took it.
        const auto logged = audio.getLoggedBlocks (from);
        std::vector<double> ordinary;
        for (const auto& block : logged)
            if (block.tag == before)
                ordinary.push_back (block.cpuMs);
        ASSERT_GE (ordinary.size(), 5u) << "too few blocks to compare with";
        const double handOverMs = logged[ordinary.size()].cpuMs;
        std::sort (ordinary.begin(), ordinary.end());
        const double usualMs = ordinary[ordinary.size() * 9 / 10];
        if (handOverMs < std::max (3.0 * periodMs, 8.0 * usualMs))
            return;
        tries << handOverMs << " ms against " << usualMs << " ms in nine of ten of " << (int) ordinary.size()
              << " blocks before it (the longest " << ordinary.back() << " ms); ";
    }
    ADD_FAILURE() << "the block that took a new engine did more than an ordinary one: " << tries;
#endif
}

// Any thread of the host forks while instances play (at the default Quality with two sides, and at the highest
// Quality with sixteen sides, one instance or four): no audio thread writes memory the fork write-protected, or
// waits for the fork.
TEST_F (DiscSides, AForkOfTheHostLeavesTheAudioThreadNoPageFaultAndNoSleep)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer writes shadow memory of its own at every access, which a fork write-protects";
#else
    // A play head that writes nothing: the host's memory is not the plug-in's to count.
    struct StillPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSeconds (seconds.load());
            info.setTimeInSamples ((juce::int64) (seconds.load() * 48000.0));
            info.setIsPlaying (true);
            return info;
        }
        std::atomic<double> seconds { 100.0 };
    } head;
    struct Case
    {
        const char* name;
        int instances;
        bool heaviest;
    };
    for (const auto& c : { Case { "one instance, two sides", 1, false }, Case { "one instance at Insane with sixteen sides", 1, true },
                           Case { "four instances at Insane with sixteen sides", 4, true } })
    {
        SCOPED_TRACE (c.name);
        // Created with new, as a host creates them. The playback model and the defects run, the microscope
        // records, the host automates a parameter at every block, and the play head moves from one side to the
        // other after each fork (the side switch writes the sides' values and the parameters on the audio
        // thread).
        std::vector<std::unique_ptr<Processor>> processors;
        std::vector<std::unique_ptr<HostAudioThread>> audio;
        for (int i = 0; i < c.instances; ++i)
        {
            auto& p = *processors.emplace_back (std::make_unique<Processor>());
            setText (p, P::PickupType, "Pickup: Club");
            if (c.heaviest)
                setText (p, P::Quality, "Insane");
            prepare (p, 48000.0, 512);
            makeTwoSides (p);
            for (int side = 2; c.heaviest && side < 16; ++side)
                p.setItem (LatheCommand::addSide, 700.0 * side);
            setText (p, P::HostPlayHeadSync, "On");
            p.setPlayHead (&head);
            audio.push_back (std::make_unique<HostAudioThread> (p, 48000.0, 512, true));
            audio.back()->automateEveryBlock (P::InputTrim, 0.4f, 0.6f);
            p.sendValue (LatheCommand::recordGrooveHistory, true);
            ASSERT_TRUE (eventually ([&] {
                const juce::ScopedLock el (p.getEngineLock());
                return p.getEngine().getGrooveSimulator().getGrooveBuffer().getCapacity() > 0;
            })) << "no groove history";
        }
        const EditorTicks editor (*processors.front());
        for (auto& a : audio)
            a->waitForBlocks (50);
        const SpinningCores busy;

        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE (round);
            for (auto& a : audio)
                a->waitForBlocks (10);
            // Any thread of the host forks, and the child exits at once (or execs another program).
            std::thread host ([] {
                const pid_t child = fork();
                if (child == 0)
                    _exit (0);
                if (child > 0)
                    waitpid (child, nullptr, 0);
            });
            host.join();
            // The blocks after it (one the fork met halfway has the host's own stack write-protected under it),
            // in which the play head reaches the other side.
            for (auto& a : audio)
                a->resetWorst();
            const int side = round % 2 == 0 ? 1 : 0;
            head.seconds = side == 1 ? 750.0 : 100.0;
            for (auto& p : processors)
                ASSERT_TRUE (eventually ([&] { return p->getActiveSide() == side; })) << "no side switch";
            for (auto& a : audio)
            {
                a->waitForBlocks (20);
                EXPECT_EQ (a->getPageFaults(), 0) << "the audio thread wrote memory that the fork write-protected";
                EXPECT_LT (a->getLongestSleepMs(), 0.5) << a->getWhereItWaited();
            }
        }
        for (auto& a : audio)
            a->stop();
        for (auto& p : processors)
            p->setPlayHead (nullptr);
    }
#endif
}

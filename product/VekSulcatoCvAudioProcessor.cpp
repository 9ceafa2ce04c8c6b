#include "product/VekSulcatoCvAudioProcessor.h"

#include "framework/DecibelParameter.h"
#include "framework/MillisecondCounter.h"
#include "product/GrooveFollowingRanges.h"
#include "product/LatheCommand.h"
#include "product/LatheDataItem.h"
#include "product/SideUnderPlayhead.h"
#include "disc/TimeText.h"

#include <chrono>
#include <cmath>
#include <new>
#include <optional>
#include <thread>

namespace
{
constexpr int refreshIntervalMs = 200;
constexpr int threadStopTimeoutMs = 30000;

// The longest preview delay a disc speed and a look-ahead give: the delay has room for it from prepare on, so
// that a new look-ahead copies no history between two blocks.
double longestPreviewSeconds()
{
    double longest = 0.0;
    for (int speed = 0; speed <= 4; ++speed)
        for (int lookahead = 1; lookahead <= 16; ++lookahead)
            longest = std::max (longest, 60.0 / DiscSide::rpmForSpeedChoice (speed) * DiscSide::revolutionsForLookaheadValue (lookahead));
    return longest;
}
}

//==============================================================================
std::unique_ptr<ParamManager> VekSulcatoCvAudioProcessor::createParameters() { return ProductParameters::createParameters(); }
void VekSulcatoCvAudioProcessor::loadFactoryPresets (ParamManager& manager) { ProductParameters::loadFactoryPresets (manager); }

juce::AudioProcessor::BusesProperties VekSulcatoCvAudioProcessor::makeBusesProperties()
{
    const auto stereo = juce::AudioChannelSet::stereo();
    // REAPER gets a second output ("Mod"): the main output delayed by the preview look-ahead, fed while the
    // lathe's own input is played back.
    if (juce::PluginHostType().isReaper())
        return BusesProperties().withInput ("Input", stereo, true).withOutput ("Preview", stereo, true).withOutput ("Mod", stereo, true);
    return BusesProperties().withInput ("Input", stereo, true).withOutput ("Output", stereo, true);
}

VekSulcatoCvAudioProcessor::VekSulcatoCvAudioProcessor()
    : QuorvaneLabsAudioProcessor (createParameters(), {}, makeBusesProperties(), {}),
      hostIsReaper (juce::PluginHostType().isReaper()),
      engine (std::make_unique<LatheEngine>())
{
    // The side model is an object the audio thread must neither make nor drop; the groove history's
    // snapshot allocates and copies hundreds of megabytes, so it takes the engine lock and the groove
    // history's own locks.
    setItemAccess (LatheDataItem::model, Access::object);
    setItemAccess (LatheDataItem::grooveSnapshot, Access::locksItself);
    // Every command takes what it needs itself: none may hold the callback lock, which the host's wrapper
    // takes around every block without trying it.
    for (int command = 0; command < numItems; ++command)
        setCommandLocksItself (command);

    random.setSeedRandomly();
    seed = random.nextInt (9999999);

    auto& state = getStateManager();
    for (const auto& snap : ProductParameters::snapDefaults)
        state.loadSnapSetting (snap.index, snap.specification);

    audioFormats.registerBasicFormats();

    sideScratch.resize (ProductParameters::perSideParameterIndexes.size());
    noSidesMode = false;
    sides.resize (1);
    sides[0].values.assign ((size_t) P::numParameters, 0.0f);
    for (int index : ProductParameters::perSideParameterIndexes)
        GrooveFollowingRanges::initSideFromDefault (sides[0], state.getParamManager(), index);
    publishSideCount();

    // The first prepare hands every value to the engine.
    for (int i = 0; i < state.getNumParameters(); ++i)
        state.markParameterChanged (i);

    // Side 0 takes the initial timeline, and its planner is ready before the first block.
    storeActiveSide();
    configureSidePlanner (nullptr, 0);

    enterDiscRegistry();
    refreshThreadLost = true;
    keepRefreshThreadRunning();
    setWholeForForks (true);
}

VekSulcatoCvAudioProcessor::~VekSulcatoCvAudioProcessor()
{
    // A fork from here on finds engines freed or going: its child leaves this part alone.
    setWholeForForks (false);
    // The host runs no block any more: what is left to do here stands in for the audio thread at once.
    reset();
    // An analysis still reading stops within one block and hands nothing to a processor going away.
    stopAnalysis();
    leaveDiscRegistry();
    // A host's offline-render instance gives what it measured to the live twin it rendered for (one a forked
    // child has yet to build measured nothing there).
    if (isOfflineOnlyInstance() && engine != nullptr)
        syncDiscToOtherInstances();
    if (auto* thread = refreshThread.load())
    {
        thread->stopThread (threadStopTimeoutMs);
        refreshThread = nullptr;
        delete thread;
    }
}

void VekSulcatoCvAudioProcessor::wakeRefreshThread() noexcept
{
    if (auto* thread = refreshThread.load())
        thread->notify();
}

bool VekSulcatoCvAudioProcessor::isRefreshThread() const noexcept
{
    const auto* thread = refreshThread.load();
    return thread != nullptr && juce::Thread::getCurrentThread() == thread;
}

bool VekSulcatoCvAudioProcessor::keepRefreshThreadRunning() noexcept
{
    if (! refreshThreadLost.load())
        return true;
    const std::lock_guard<std::mutex> starting (refreshThreadStart);
    if (! refreshThreadLost.load())
        return true;
    // A process at its memory limit may have no room for the thread's object or its stack: it stays lost, so
    // that nothing waits for it, and the next call tries again.
    try
    {
        if (refreshThread.load() == nullptr)
            refreshThread = new RefreshThread (*this);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    auto* thread = refreshThread.load();
    // One whose memory ran out in a pass is ending: it starts again once it has.
    thread->waitForThreadToExit (-1);
    if (! thread->startThread())
        return false;
    refreshThreadLost = false;
    return true;
}

void VekSulcatoCvAudioProcessor::loseRefreshThread()
{
    {
        const std::lock_guard<std::mutex> lock (engineWorkLock);
        refreshThreadLost = true;
    }
    engineWorkSettled.notify_all();
}

void VekSulcatoCvAudioProcessor::continueInChild() noexcept
{
    QuorvaneLabsAudioProcessor::continueInChild();
    // Their objects are let go: JUCE would wait for threads that do not exist here for ever.
    refreshThread = nullptr;
    refreshThreadLost = true;
    if (analyser != nullptr && analyser->isThreadRunning())
        (void) analyser.release();
    for (auto* lock : { &modelLock, &sidesLock, &engineLock })
        AudioMemory::remakeInChild (*lock);
    for (auto* lock : { &engineBuildLock, &grooveRingLock, &engineWorkLock, &refreshThreadStart })
        AudioMemory::remakeInChild (*lock);
    AudioMemory::remakeInChild (projectNameLock);
    AudioMemory::remakeInChild (handedOver);
    AudioMemory::remakeInChild (engineWorkSettled);
    // A hand-over under way at the fork never ends here; the engine work asked for there is the build's.
    handingOver = false;
    engineWorkLive = engineWorkAsked.load();
    engineWorkDone = engineWorkAsked.load();
    // The engines, with their planners, lay in memory the fork did not copy: zeros here. They are forgotten,
    // never destroyed (a build not yet live with its record, which the thread that built it would have freed).
    (void) engine.release();
    (void) builtEngine.release();
    tailEngine = nullptr;
    tailSamplesLeft = 0;
    tailRunning = false;
}

void VekSulcatoCvAudioProcessor::buildAnewInChild (bool thenPrepare)
{
    auto fresh = std::make_unique<LatheEngine>();
    {
        const juce::ScopedLock ml (getModelLock());
        const juce::ScopedLock sl (sidesLock);
        const juce::ScopedLock el (engineLock);
        engine = std::move (fresh);
        liveFigures = {};
    }
    auto& state = getStateManager();
    for (int i = 0; i < state.getNumParameters(); ++i)
        state.markParameterChanged (i);
    applyDiscSides ({}, {});
    if (thenPrepare)
        prepareToPlay (getPreparedSampleRate(), getPreparedBlockSize());
}

//==============================================================================
bool VekSulcatoCvAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void VekSulcatoCvAudioProcessor::forgetSentModel()
{
    // The model query reads it under the exchange lock; the audio thread never touches it.
    const juce::ScopedLock el (getExchangeLock());
    lastSentModel = nullptr;
}

//==============================================================================
void VekSulcatoCvAudioProcessor::reseed()
{
    setSeed (random.nextInt (9999999));
}

void VekSulcatoCvAudioProcessor::setSeed (int newSeed)
{
    seed = juce::jlimit (0, 9999998, newSeed);
    getStateManager().markParameterChanged (P::PickupType);
    requestEngineWork();
}

void VekSulcatoCvAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    makeWholeInChild (false);
    keepRefreshThreadRunning();
    QuorvaneLabsAudioProcessor::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    refreshProjectSpanFromProperties (true);

    auto& state = getStateManager();
    state.testAndClearParameterFlags (P::Quality, Parameter::processorBit);
    std::unique_ptr<BuiltEngine> stale, built;
    {
        // Live from here on for engine work, whose putting in place waits for the model lock below; one built
        // for another rate (or figures) goes.
        std::unique_lock<std::mutex> building (engineBuildLock);
        handedOver.wait (building, [this] { return ! handingOver; });
        stale = std::move (builtEngine);
        built = buildEngine (wantedFigures());
        liveFigures = built->figures;
    }
    // Room in the preview delay for the longest look-ahead (megabytes at the highest rates), made before the
    // locks below: no block runs while the host prepares, and no hand-over changes the delay now.
    blockPath.preparePreviewDelay (longestPreviewSeconds(), 60.0 / built->figures.rpm * built->figures.lookahead, sampleRate);
    {
        const juce::ScopedLock ml (getModelLock());
        const juce::ScopedLock sl (sidesLock);
        // The host runs no block while it prepares; an editor standing in for the audio thread waits.
        const juce::ScopedLock el (engineLock);
        const StandInLock::ScopedLockType si (getStandInLock());
        endTail();
        {
            const AudioMemory::ScopedChange whole;
            built->engine->takeDiscFrom (*engine);
            std::swap (engine, built->engine);
        }
        internalSampleCounter = 0;

        markValuesChangedSince (*built);
        applyAllParameterChanges();

        const int latency = (int) engine->getLatencySamples();
        reportLatencyWhilePreparing (latency);

        blockPath.prepare (sampleRate, latency, hostBypass);

        if (auto* planner = engine->getGrooveSimulator().getSidePlanner (-1))
            planner->offline = false;
        lastSideFound = -1;
    }
    // The engine before goes once no groove history ring is being made for it, outside every other lock.
    {
        const std::lock_guard<std::mutex> ring (grooveRingLock);
    }
    built.reset();
    wakeRefreshThread(); // the new engine's groove history's ring, if one is asked for

    // The active side's planner at the timeline of this rate and speed, then the models the groove plays.
    applyEngineWork();
    if (parameterBool (P::HostPlayHeadSync))
    {
        const juce::ScopedLock ml (getModelLock());
        refreshSideModels();
    }
}

int VekSulcatoCvAudioProcessor::wantedQuality() const
{
    if (isNonRealtime() && getAlwaysHighestQualityWhenRendering())
        return LatheEngine::qualityInsane;
    return parameterInt (P::Quality);
}

VekSulcatoCvAudioProcessor::EngineFigures VekSulcatoCvAudioProcessor::wantedFigures() const
{
    return { wantedQuality(), seed.load(), getSpeedRpm(), getLookaheadRevolutions(), getPreparedSampleRate() };
}

std::unique_ptr<VekSulcatoCvAudioProcessor::BuiltEngine> VekSulcatoCvAudioProcessor::buildEngine (const EngineFigures& figures)
{
    auto built = std::make_unique<BuiltEngine>();
    built->figures = figures;
    // Before the engine reads them: every change from here on, whatever value it ends on, is delivered to it
    // again when it goes live (a switch turned off and on meanwhile may have been read off).
    auto& state = getStateManager();
    built->changeCounts.resize ((size_t) state.getNumParameters());
    for (int i = 0; i < state.getNumParameters(); ++i)
        built->changeCounts[(size_t) i] = state.getParameter (i).getProcessorChangeCount();

    built->engine = std::make_unique<LatheEngine>();
    auto& fresh = *built->engine;
    const double rate = figures.rate;
    fresh.setQuality (figures.quality);
    fresh.setSpeed (figures.rpm, figures.lookahead);
    fresh.prepare (rate, figures.seed);
    // The display meters run only while the editor (or a query) reads them.
    fresh.setMeterGating (true);
    configureEngine (fresh);
    // Its first groove starts from the active side's geometry (its planner stands in for that side's until
    // it takes the disc).
    fresh.setPlannerSettings (livePlannerSettings(), -1);
    fresh.reset();

    built->latency = (int) fresh.getLatencySamples();
    built->dryDelay.setDelay (0.0, 0.0, (std::uint32_t) std::max (0, built->latency), {});
    built->previewLength = AudioBlockPath::previewLengthFor (60.0 / figures.rpm * figures.lookahead, rate);
    return built;
}

void VekSulcatoCvAudioProcessor::markValuesChangedSince (const BuiltEngine& built)
{
    auto& state = getStateManager();
    const int count = std::min (state.getNumParameters(), (int) built.changeCounts.size());
    for (int i = 0; i < count; ++i)
        if (state.getParameter (i).getProcessorChangeCount() != built.changeCounts[(size_t) i])
            state.markParameterChanged (i);
}

void VekSulcatoCvAudioProcessor::endHandOver (const EngineFigures* nowLive)
{
    {
        const std::lock_guard<std::mutex> building (engineBuildLock);
        if (nowLive != nullptr)
            liveFigures = *nowLive;
        handingOver = false;
    }
    handedOver.notify_all();
}

void VekSulcatoCvAudioProcessor::requestEngineWork() noexcept
{
    engineWorkAsked.fetch_add (1);
    // The audio thread's request (in a block, or what the base hands over as it starts) waits for the next
    // pass: waking the thread could hold it up.
    if (isInsideBlockOnThisThread())
        return;
    keepRefreshThreadRunning();
    wakeRefreshThread();
}

void VekSulcatoCvAudioProcessor::waitForEngineWork()
{
    makeWholeInChild();
    if (keepRefreshThreadRunning())
    {
        const auto asked = engineWorkAsked.load();
        wakeRefreshThread();
        std::unique_lock<std::mutex> lock (engineWorkLock);
        engineWorkSettled.wait (lock, [this, asked] { return engineWorkDone.load() >= asked || refreshThreadLost.load(); });
        if (engineWorkDone.load() >= asked)
            return;
    }
    // No refresh thread runs (none could be started, or its memory ran out): the work is done here, as a
    // prepare does its own.
    applyEngineWork();
}

void VekSulcatoCvAudioProcessor::waitForEngineWorkOffline() noexcept
{
    const auto asked = engineWorkAsked.load();
    // While the engine before measures its tail, the refresh thread waits for the blocks that end it: the work
    // after it is waited for at the first block once it ended, the same block in every render. A forked child
    // runs no refresh thread until something there needs one, and a process at its memory limit may have
    // none to run.
    if (engineWorkLive.load() >= asked || tailEngine != nullptr || refreshThreadLost.load())
        return;
    wakeRefreshThread();
    // An edit run meanwhile may start a tail (work asked while that run was under way is then still to come).
    runEditsUntil ([this, asked] { return engineWorkLive.load() >= asked || tailEngine != nullptr || refreshThreadLost.load(); });
}

void VekSulcatoCvAudioProcessor::settleEngineWork (std::uint64_t asked, bool finished)
{
    // Only the refresh thread's runs count: a prepare's own run may end while one of the refresh thread's is
    // still on its way.
    if (! isRefreshThread())
        return;
    {
        const std::lock_guard<std::mutex> lock (engineWorkLock);
        auto& count = finished ? engineWorkDone : engineWorkLive;
        if (count.load() < asked)
            count = asked;
    }
    engineWorkSettled.notify_all();
}

void VekSulcatoCvAudioProcessor::applyEngineWork()
{
    // What was asked for up to here is done by this run, which reads what the parameters ask for after it.
    const auto asked = engineWorkAsked.load();
    const juce::ScopeGuard finished { [this, asked] {
        settleEngineWork (asked, false);
        settleEngineWork (asked, true);
    } };
    if (! isPrepared())
        return; // left to the next prepare, which builds the engine from the parameters

    // What goes is freed at the end, once every lock below is let go (declared first, destroyed last): the
    // engine before (with its groove history ring), a build no longer wanted, the active side's planner before
    // its new span, the delays the new ones replace.
    std::unique_ptr<BuiltEngine> retired, unwanted;
    std::unique_ptr<SidePlanner> planner;

    // A new engine when the live one is not what the parameters ask for, built (seconds, hundreds of
    // megabytes at the highest rates) while every other thread goes on: the build lock only keeps builds one
    // at a time, and its holder takes no other lock. A build another thread finished and has not yet put in
    // place serves this caller too; one made for what the parameters no longer ask for (or before a prepare at
    // another rate) goes. The one to put in place is taken here, before any other lock: a thread that waited
    // for the build lock holding the model lock would hold that for the whole of another thread's build.
    bool moreToDo = false;
    std::unique_ptr<BuiltEngine> fresh;
    {
        std::unique_ptr<BuiltEngine> stale;
        std::unique_lock<std::mutex> building (engineBuildLock);
        // Another thread's engine goes live first: the live figures are what they say only once it did.
        handedOver.wait (building, [this] { return ! handingOver; });
        auto wanted = wantedFigures();
        if (wanted != liveFigures && (builtEngine == nullptr || builtEngine->figures != wanted))
        {
            stale = std::move (builtEngine);
            builtEngine = buildEngine (wanted);
            wanted = wantedFigures();
        }
        if (builtEngine != nullptr && (wanted == liveFigures || builtEngine->figures.rate != wanted.rate))
            unwanted = std::move (builtEngine); // not needed, or made before a prepare at another rate
        else if (builtEngine != nullptr)
            fresh = std::move (builtEngine); // the newest build, the live engine being older
        handingOver = fresh != nullptr;
        // Parameters that moved on while it was built (or since): another pass follows.
        moreToDo = wanted != liveFigures && (fresh == nullptr || fresh->figures != wanted);
    }

    const bool rebuilt = fresh != nullptr;
    const auto freshFigures = rebuilt ? fresh->figures : EngineFigures {};
    bool swapped = false;
    int latency = 0;
    {
        // The hand-over ends whatever happens below, once the locks are let go: nobody builds meanwhile, so
        // the build lock is free at once then.
        const juce::ScopeGuard handOverEnds { [&] {
            if (rebuilt)
                endHandOver (swapped ? &freshFigures : nullptr);
        } };
        // The model lock keeps the engine and its planners as they are (every change holds it), the sides
        // lock the active side and its timeline.
        const juce::ScopedLock ml (getModelLock());
        const juce::ScopedLock sl (sidesLock);
        // The live engine's rate, which its planners follow (a prepare may have set another one already).
        const double rate = engine->getSampleRate();

        // The active side's planner at a new span: a copy taking the live one's place (the speed and the
        // look-ahead reach it with the groove geometry). The live one's store lock is held from the copy to the
        // swap, so the slots it finishes meanwhile wait in its queue and go on in the copy.
        const int side = noSidesMode.load() ? 0 : activeSide;
        auto& live = *engine->getGrooveSimulator().getSidePlanner (side);
        // Its span is the timeline properties' (the active side's live timeline), as the planner was given it;
        // after a side switch under the play head they still hold the side before, and the record is the span.
        const auto span = sidePlannerSpan (noSidesMode.load() || timelineSide == activeSide ? -1 : activeSide);
        const double liveRate = live.getSampleRate();
        const auto factor = (std::int64_t) std::floor (liveRate / rate + 0.5);
        const auto first = (std::int64_t) (span.first * rate) * factor;
        const auto last = (std::int64_t) (span.second * rate) * factor;
        std::optional<juce::SpinLock::ScopedLockType> hold;
        if (live.getBeginSample() != first || live.getEndSample() != last)
        {
            planner = std::make_unique<SidePlanner>();
            hold.emplace (live.getStoreLock());
            planner->copyFrom (live);
            const auto settings = planner->getSettings();
            planner->setTimeline (first, last, settings.rpm, settings.lookaheadRevolutions, liveRate);
        }

        if (rebuilt || planner != nullptr)
        {
            latency = rebuilt ? fresh->latency : blockPath.getLatency();
            const bool newDry = rebuilt && latency != blockPath.getLatency();
            const bool newPreview = rebuilt && fresh->previewLength != blockPath.getPreviewLength();
            const juce::ScopedLock el (engineLock);
            if (rebuilt)
                fresh->engine->requestGrooveHistory (engine->getGrooveSimulator().getGrooveHistoryRequest());

            runWithDsp ([&] {
                if (planner != nullptr)
                {
                    auto& groove = engine->getGrooveSimulator();
                    groove.exchangeSidePlanner (side, planner);
                    // What reached the live planner since it was copied: clamps, settings, the processor switch.
                    groove.getSidePlanner (side)->takeSettingsFrom (*planner);
                }
                if (rebuilt)
                {
                    // Between two blocks: the engine before goes on measuring into the planners (its tail) what
                    // was on its way through it and until the new one's measurements have settled, so that no slot
                    // of the side goes unmeasured; standing in for a stopped host, nothing is on its way.
                    endTail();
                    const bool tail = isInsideBlockOnThisThread();
                    fresh->engine->takeDiscFrom (*engine, tail);
                    std::swap (engine, fresh->engine);
                    swapped = true;
                    if (tail)
                    {
                        tailEngine = fresh->engine.get();
                        tailSamplesLeft = tailEngine->getTailSamples();
                        tailRunning = true;
                    }
                    if (newDry)
                        blockPath.exchangeDryDelay (fresh->dryDelay, latency);
                    if (newPreview)
                        blockPath.setPreviewLength (fresh->previewLength);
                    // Every value that changed while the new engine was built reaches it now.
                    markValuesChangedSince (*fresh);
                }
                // The calibration and the groove geometry follow the new speed in the engine and the planner.
                getStateManager().markParameterChanged (P::dBFS_for_0_dB);
            });
            // Told under the model lock, as a prepare tells its own: the host hears of the engines in the order
            // they went live, so the last latency it was told is the live engine's.
            if (swapped)
                setLatencyDeferred (latency);
        }
    }
    // Live now; the tail of the engine before runs on in the blocks that follow, which an offline block waiting
    // for this must not wait for.
    settleEngineWork (asked, false);

    if (rebuilt)
    {
        retired = std::move (fresh); // now holding the engine before
        waitForTail();

        // The engine before goes once no groove history ring is being made for it; the new one's ring (up to
        // several hundred megabytes: never on the editor's thread) is the refresh thread's.
        {
            const std::lock_guard<std::mutex> ring (grooveRingLock);
        }
        retired.reset();
        if (isRefreshThread())
            makeGrooveHistoryRing();
        else
            wakeRefreshThread();
        // The values delivered again go in at the next block, or now while the host does not process.
        requestParameterFlush();
    }
    if (moreToDo)
        requestEngineWork();
}

void VekSulcatoCvAudioProcessor::makeGrooveHistoryRing()
{
    // The engine is read under the engine lock and kept by the ring lock (engine work takes it before it frees
    // the engine that went); the ring is made or freed under no other lock. The engine lock is only tried: a
    // groove snapshot holds it while it copies the history, and the next pass comes within 200 ms.
    std::unique_lock<std::mutex> ring (grooveRingLock, std::defer_lock);
    LatheEngine* live = nullptr;
    {
        const juce::GenericScopedTryLock<juce::CriticalSection> el (engineLock);
        if (! el.isLocked())
            return;
        ring.lock();
        live = engine.get();
    }
    live->applyGrooveHistoryRequest();
}

void VekSulcatoCvAudioProcessor::runTail (const StereoBlock& wet, std::int64_t position, bool playing) noexcept
{
    // Into the active side's planner while its feed waits: the one the disc came over with, or a planner that
    // took its place meanwhile (a new span) and with it the feed held for this engine.
    auto* planner = engine->getGrooveSimulator().getSidePlanner (-1);
    if (planner->isFeedHeld())
        tailEngine->measureTail (wet, position, playing, *planner, tailSamplesLeft);
    else
        tailSamplesLeft = 0;
    if (tailSamplesLeft <= 0)
        endTail();
}

void VekSulcatoCvAudioProcessor::endTail() noexcept
{
    if (tailEngine == nullptr)
        return;
    engine->adoptDisc();
    tailEngine = nullptr;
    tailRunning = false;
}

void VekSulcatoCvAudioProcessor::waitForTail()
{
    // The host's blocks of a few tenths of a second; a host that stopped meanwhile has nothing more for it, and
    // the tail ends standing in.
    while (tailRunning.load())
    {
        if (! audioThreadMayRun())
            runWithDsp ([this] { endTail(); });
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void VekSulcatoCvAudioProcessor::setProjectSpan (double beginSeconds, double endSeconds)
{
    auto& state = getStateManager();
    const juce::ScopedLock sl (sidesLock);
    state.setProperty (P::projectBeginProperty, formatTimeText (beginSeconds));
    state.setProperty (P::projectEndProperty, formatTimeText (endSeconds));
    refreshProjectSpanFromProperties (true);
    if (! sides.empty())
    {
        sides[(size_t) activeSide].begin = projectBeginSeconds.load();
        sides[(size_t) activeSide].end = projectEndSeconds.load();
    }
}

void VekSulcatoCvAudioProcessor::refreshProjectSpanFromProperties (bool markTimelineWhenChanged)
{
    auto& state = getStateManager();
    const double begin = parseTimeText (state.getProperty (P::projectBeginProperty));
    const double end = parseTimeText (state.getProperty (P::projectEndProperty));
    const bool changed = begin != projectBeginSeconds.load() || end != projectEndSeconds.load();
    projectBeginSeconds = begin;
    projectEndSeconds = end;
    if (changed && markTimelineWhenChanged)
        state.markParameterChanged (P::DiscSpeedRPM);
}

//==============================================================================
//==============================================================================
bool VekSulcatoCvAudioProcessor::readPlayhead (PlayheadReading& reading)
{
    reading = {};
    if (automatedPlayheadOn)
    {
        const auto r = automatedPlayhead.read (millisecondCounter(), getPreparedSampleRate());
        reading.timeInSamples = r.timeInSamples;
        reading.timeInSeconds = r.timeInSeconds;
        reading.playing = r.playing;
        return true;
    }

    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return false;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return false;

    const double rate = getPreparedSampleRate();
    if (const auto samples = position->getTimeInSamples())
        reading.timeInSamples = *samples;
    else if (const auto seconds = position->getTimeInSeconds())
        reading.timeInSamples = (std::int64_t) std::floor (*seconds * rate + 0.5);
    else
        return false;

    reading.timeInSeconds = (double) reading.timeInSamples / rate;
    reading.playing = position->getIsPlaying();
    return true;
}

void VekSulcatoCvAudioProcessor::getPlayheadReport (ItemAnswer& answer)
{
    const auto now = millisecondCounter();
    const auto sinceBlock = now - lastBlockTime.load();

    // No block for a while: only our own clock may move the report; the host's play head belongs to the
    // audio thread.
    if (sinceBlock > 200 && automatedPlayheadOn)
    {
        const auto r = automatedPlayhead.read (now, getPreparedSampleRate());
        playheadSeconds = r.timeInSeconds;
        playheadPlaying = r.playing;
        playheadValid = true;
    }

    double seconds = 0.0;
    bool playing = false;
    int valid = 0;
    if (playheadValid.load())
    {
        valid = 1;
        playing = playheadPlaying.load();
        seconds = playheadSeconds.load();
    }
    else
    {
        playing = isHostProcessing();
        seconds = (double) internalSampleCounter / getPreparedSampleRate();
    }

    if (playheadPlaying.load() && sinceBlock > 1000)
    {
        valid = 0;
        playing = false;
    }

    answer.beginArray();
    answer.addReal (seconds);
    answer.addBool (playing);
    answer.addInt (valid);
}

//==============================================================================
void VekSulcatoCvAudioProcessor::storeActiveSideValues()
{
    if (noSidesMode || ! juce::isPositiveAndBelow (activeSide, (int) sides.size()))
        return;
    auto& side = sides[(size_t) activeSide];
    for (int index : ProductParameters::perSideParameterIndexes)
        side.setValue (index, getStateManager().getParameterNormalised (index));

    // The side keeps these relative to its own groove width's range, whatever range is live just now.
    for (int index : { (int) P::WidthLimit, (int) P::FixedPitchR_mm })
        side.setValue (index, GrooveFollowingRanges::sideNormalisedValue (side, getStateManager().getParamManager(), index, getStateManager().getParameter (index).getValue()));
}

void VekSulcatoCvAudioProcessor::loadActiveSideValues()
{
    if (noSidesMode || ! juce::isPositiveAndBelow (activeSide, (int) sides.size()))
        return;
    const auto& side = sides[(size_t) activeSide];
    size_t n = 0;
    for (int index : ProductParameters::perSideParameterIndexes)
        sideScratch[n++] = { index, side.getValue (index) };

    // The side's values of the ranges that follow the groove width are relative to its own width's range:
    // that range goes live first, so they read as the side saved them (and the range update that follows
    // the new width finds nothing to change).
    const double widthUm = GrooveFollowingRanges::sideInitialWidthUm (side, getStateManager().getParamManager());
    for (int index : { (int) P::WidthLimit, (int) P::FixedPitchR_mm })
        GrooveFollowingRanges::applyLiveRange (getStateManager().getParameter (index), index, widthUm);

    // Like host automation: no lock, no undo record; every consumer sees the change.
    for (const auto& [index, value] : sideScratch)
        getStateManager().getParameter (index).setNormalisedValue (value, false, Parameter::valueChangedBits);
}

void VekSulcatoCvAudioProcessor::selectSideUnderPlayhead (double seconds)
{
    // A side command holds the sides: the switch waits for a later block rather than for the command.
    const juce::GenericScopedTryLock<juce::CriticalSection> sidesHeld (sidesLock);
    if (! sidesHeld.isLocked())
        return;

    const int found = findSideUnderPlayhead ((int) sides.size(), seconds, [this] (int i) {
        return std::pair<double, double> { sides[(size_t) i].begin, sides[(size_t) i].end };
    });
    if (found < 0 || found == lastSideFound)
        return;

    lastSideFound = found;
    if (found == activeSide)
        return;

    storeActiveSideValues();
    activeSide = found;
    loadActiveSideValues();
    engine->getGrooveSimulator().activeSide = found;
    selectedSide = found; // written into the state when it is saved
    // The host hears of the side's values from the refresh thread's next pass (within 200 ms): sending them
    // takes each parameter's listener lock, which the editor's thread holds for as long as the host takes
    // over a value it sends.
    applyPriorityParameterChanges();
    sideValuesForHost = true;
}

//==============================================================================
void VekSulcatoCvAudioProcessor::processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    // A child forked from inside this block, in the host's play head (a block of several pieces): the engine lay in
    // memory the fork did not copy.
    if (forkedDuringThisBlock())
    {
        buffer.clear();
        return;
    }

    const bool offline = isNonRealtime();
    if (offline)
        waitForEngineWorkOffline();

    hostBypass = bypassed;
    blockPath.setBypassed (bypassed);
    // No model is recomputed while the host renders offline.
    if (parameterBool (P::HostPlayHeadSync))
        if (auto* planner = engine->getGrooveSimulator().getSidePlanner (-1))
            planner->offline = offline;

    if (automatedPlayheadOn)
        automatedPlayhead.beginBlock();
    lastBlockTime = millisecondCounter();

    PlayheadReading reading;
    std::int64_t position = internalSampleCounter;
    const bool valid = readPlayhead (reading);
    // The host's play head is the host's code: a fork there leaves a child that comes back here.
    if (forkedDuringThisBlock())
    {
        buffer.clear();
        return;
    }
    playheadValid = valid;
    if (valid)
    {
        playheadPlaying = reading.playing;
        playheadSeconds = reading.timeInSeconds;
        position = reading.timeInSamples;
    }

    if (valid && ! noSidesMode.load() && parameterBool (P::HostPlayHeadSync))
        selectSideUnderPlayhead (reading.timeInSeconds);

    const int numFrames = buffer.getNumSamples();
    const double* inputs[2] {};
    double* outputs[2] {};
    double* previews[2] {};
    // A buffer narrower than the layout (it should never be) only loses channels, never reads past its end.
    auto channelsOf = [&buffer, this] (bool isInput, int bus, int wanted) {
        int n = 0;
        while (n < std::min (2, wanted) && getChannelIndexInProcessBlockBuffer (isInput, bus, n) < buffer.getNumChannels())
            ++n;
        return n;
    };
    const int numInputs = channelsOf (true, 0, getMainBusNumInputChannels());
    const int numOutputs = channelsOf (false, 0, getMainBusNumOutputChannels());
    for (int ch = 0; ch < numInputs; ++ch)
        inputs[ch] = buffer.getReadPointer (getChannelIndexInProcessBlockBuffer (true, 0, ch));
    for (int ch = 0; ch < numOutputs; ++ch)
        outputs[ch] = buffer.getWritePointer (getChannelIndexInProcessBlockBuffer (false, 0, ch));

    int numPreviews = 0;
    if (getBusCount (false) >= 2)
    {
        const int channels = channelsOf (false, 1, getChannelCountOfBus (false, 1));
        for (int ch = 0; ch < channels; ++ch)
            previews[ch] = buffer.getWritePointer (getChannelIndexInProcessBlockBuffer (false, 1, ch));
        // The preview of the cut only exists while the lathe's own input is played back.
        if (parameterInt (P::PickupType) == 0)
            numPreviews = channels;
        else
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::clear (previews[ch], numFrames);
    }

    if (! offline)
        onlyOfflineSoFar = false;
    else
        processedOfflineBlock = true;

    const bool advance = ! ((valid && ! reading.playing) || bypassed);

    AudioBlockPath::Buses buses;
    buses.input = inputs;
    buses.inputChannels = numInputs;
    buses.output = outputs;
    buses.outputChannels = numOutputs;
    buses.preview = numPreviews > 0 ? previews : nullptr;
    buses.previewChannels = numPreviews;
    buses.numFrames = numFrames;

    // Nothing for an engine that handed its disc over to measure while the engine does not run or the
    // transport does not move.
    if (tailEngine != nullptr && (blockPath.isEngineIdle() || ! advance))
        endTail();

    blockPath.process (
        buses,
        [&] (StereoBlock& wet) {
            if (tailEngine != nullptr)
                runTail (wet, position, advance);
            engine->processBlock (wet, position, advance, offline);
        },
        [&] (int n) {
            processParameterChanges (n);
            if (advance)
                position += n;
        });

    internalSampleCounter += numFrames;
    if (automatedPlayheadOn)
        automatedPlayhead.endBlock (numFrames);
}

//==============================================================================
double VekSulcatoCvAudioProcessor::getDspValue (int index, int side) const
{
    const auto& parameter = params().getParameter (index);
    if (side < 0 || side >= (int) sides.size())
        return parameter.getProcessingValue();

    const double value = parameter.roundValue (GrooveFollowingRanges::sidePlainValue (sides[(size_t) side], const_cast<VekSulcatoCvAudioProcessor*> (this)->getStateManager().getParamManager(), index));
    return dynamic_cast<const DecibelParameter*> (&parameter) != nullptr ? std::pow (10.0, value / 20.0) : value;
}

int VekSulcatoCvAudioProcessor::getIntValue (int index, int side) const
{
    return (int) std::floor (getDspValue (index, side) + 0.5);
}

bool VekSulcatoCvAudioProcessor::getBoolValue (int index, int side) const { return getDspValue (index, side) >= 0.5; }
double VekSulcatoCvAudioProcessor::getSpeedRpm (int side) const { return DiscSide::rpmForSpeedChoice (getIntValue (P::DiscSpeedRPM, side)); }
double VekSulcatoCvAudioProcessor::getLookaheadRevolutions (int side) const { return DiscSide::revolutionsForLookaheadValue (getIntValue (P::PreviewLookaheadR, side)); }

std::pair<double, double> VekSulcatoCvAudioProcessor::getPitchSystemTrims (int side) const
{
    const double offset = getDspValue (P::PreviewOffset, side);
    return { getDspValue (P::PreviewOffsetLat) * offset, getDspValue (P::PreviewOffsetVert) * offset };
}

void VekSulcatoCvAudioProcessor::refreshSideModels()
{
    // The groove the engine plays back follows the newest model, whether or not an editor asks for it.
    auto& groove = engine->getGrooveSimulator();
    for (int i = 0; i < groove.getSideCount(); ++i)
        if (auto* planner = groove.getSidePlanner (i))
        {
            planner->refresh();
            planner->acquireModel();
        }
}

//==============================================================================
VekSulcatoCvAudioProcessor::RefreshThread::RefreshThread (VekSulcatoCvAudioProcessor& owner)
    : juce::Thread ("model"), processor (owner)
{
}

VekSulcatoCvAudioProcessor::RefreshThread::~RefreshThread()
{
    stopThread (threadStopTimeoutMs);
}

void VekSulcatoCvAudioProcessor::releaseGrooveHistory()
{
    const juce::ScopedLock el (engineLock);
    // An engine a forked child has yet to build has no history.
    if (engine != nullptr && engine->requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest::released))
        wakeRefreshThread();
}

void VekSulcatoCvAudioProcessor::RefreshThread::run()
{
    try
    {
        runPasses();
    }
    catch (const std::bad_alloc&)
    {
        // The memory ran out in a pass: the thread ends as one that could not be started, whose work falls to
        // whoever waits for it, and the next that asks for it starts it again.
        processor.loseRefreshThread();
    }
}

void VekSulcatoCvAudioProcessor::RefreshThread::runPasses()
{
    while (! threadShouldExit())
    {
        wait (refreshIntervalMs);
        if (threadShouldExit())
            return;
        // A refresh thread of a forked child's own works on an instance whole there.
        processor.makeWholeInChild();

        const juce::ScopedNoDenormals noDenormals;
        // First: an editor waits for the groove history's ring. The editor's snapshot and requests do not.
        processor.makeGrooveHistoryRing();
        processor.refreshProjectSpanFromProperties (true);
        // Before the host hears of anything: an offline block may be waiting for this, and a host may hold its
        // render thread's locks while it takes values.
        if (processor.engineWorkAsked.load() != processor.engineWorkDone.load())
            processor.applyEngineWork();
        if (processor.sideValuesForHost.exchange (false))
            processor.sendChangedValuesToHost();

        const juce::ScopedLock ml (processor.modelLock);
        processor.refreshSideModels();
    }
}

#pragma once

#include "engine/LatheEngine.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "product/AnalyserThread.h"
#include "product/AudioBlockPath.h"
#include "product/AutomatedPlayhead.h"
#include "product/ProductParameters.h"
#include "product/SideStatistics.h"
#include "disc/CoarsePlacementModel.h"
#include "disc/DiscSide.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

/** The product's audio processor: one per plug-in instance.

    It owns the lathe engine, the disc sides, the refresh thread "model" that keeps the sides' coarse
    models current, and the block path around the engine (input guard and trim, latency-matched bypass,
    output buses). Parameters reach the engine through `parameterChanged`, one index at a time.

    Threads and locks: block processing on the host's audio thread; state, editor and prepare on the
    message thread; the refresh thread. The audio thread waits for no other thread: nothing but the host's
    wrapper takes the callback lock. What changes the DSP is made beforehand, without any lock the audio
    thread takes, and put in place between blocks by runWithDsp (pointer swaps and small copies): a new
    engine for Quality, seed, disc speed and look-ahead (built and put in place by the refresh thread, which
    no thread that asks for it waits for), new planners and level histories for the disc sides. One lock
    order: the model lock, the sides lock, the engine lock, then the base's stand-in and exchange locks; the
    build lock comes before all of them and the groove ring lock under the engine lock, and the holders of
    either take no other. The audio thread never takes the model, build, engine or groove ring lock and only
    tries the sides lock. */
class VekSulcatoCvAudioProcessor : public QuorvaneLabsAudioProcessor
{
public:
    using P = ProductParameters;

    VekSulcatoCvAudioProcessor();
    ~VekSulcatoCvAudioProcessor() override;

    static std::unique_ptr<ParamManager> createParameters();
    static void loadFactoryPresets (ParamManager& manager);
    static BusesProperties makeBusesProperties();

    //==============================================================================
    // juce::AudioProcessor
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    double getTailLengthSeconds() const override { return 0.0; }
    /** The product editor (defined in product_editor/entry, above this library); none where hasEditor says so. */
    juce::AudioProcessorEditor* createEditor() override;
    /** A new instance as the plug-in's entry point makes it for a host, on any thread, waiting for no other
        (defined in product_editor/entry). */
    static VekSulcatoCvAudioProcessor* createForHost();
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // QuorvaneLabsAudioProcessor
    void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;
    void parameterChanged (int index) override;

    //==============================================================================
    /** Returns once the engine work asked for before the call is done: the live engine and the active side's
        planner are the ones the parameters asked for then (a new engine for Quality, seed, disc speed or
        look-ahead, the planner at a new span). The refresh thread does that work (while none runs, for want of
        memory, this thread does it); this waits for it holding no lock, so never call it with one of the
        processor's locks held, nor on the audio thread. For callers that need the engine the parameters ask
        for before they go on (tests, tools). */
    void waitForEngineWork();

    /** The host's (or the automated) play head. Audio thread only: it reads the host's play head. */
    struct PlayheadReading
    {
        std::int64_t timeInSamples = 0;
        double timeInSeconds = 0.0;
        bool playing = false;
    };
    bool readPlayhead (PlayheadReading& reading);

    /** Item 1 for the editor: [seconds (double), playing (bool), valid (int)], from the values the audio
        thread cached; never reads the host's play head off the audio thread. Allocates nothing. */
    void getPlayheadReport (ItemAnswer& answer);

    /** Draws a new instance seed; the refresh thread builds the engine with it. Message thread. */
    void reseed();
    /** Sets the instance seed (clamped to 0..9999998), as a restored project does; the refresh thread builds
        the engine with it. Not the audio thread. */
    void setSeed (int newSeed);
    int getSeed() const noexcept { return seed.load(); }


    /** The project span (seconds) that the active side's timeline follows: sets the two timeline
        properties and applies the timeline. Message thread. */
    void setProjectSpan (double beginSeconds, double endSeconds);

    //==============================================================================
    // Disc sides (VekSulcatoCvAudioProcessorSides.cpp). Message thread; the side operations take the model
    // lock and the sides lock and put new planners and level histories in place between blocks, so the
    // audio thread never sees a half-changed side list.

    /** More sides than this are refused (an album box set fits; a corrupt count cannot exhaust memory). */
    static constexpr int maxSideCount = LatheEngine::maxSideCount;
    /** Times from outside (state, editor) are limited to 0 .. this many seconds. */
    static constexpr double maxProjectSeconds = 1.0e6;
    /** Span of a new side, seconds. */
    static constexpr double newSideSeconds = 1200.0;

    bool isInNoSidesMode() const noexcept { return noSidesMode.load(); }
    /** The side records (the active side's values are live in the parameters until storeActiveSide). */
    const std::vector<DiscSide>& getSides() const noexcept { return sides; }
    /** -1 in no-sides mode; else the first side with begin - 2 s <= t <= end, or -1. */
    int sideIndexAtTime (double seconds) const;
    void selectSide (int index);
    void addSide (double beginSeconds);
    void deleteSide (int index);
    void duplicateSide (int source, int target, double beginSeconds);
    /** A new planner for side `index`, configured from its values and timeline (timeline, settings, clamps,
        markers), put in place of the side's planner between blocks; its model is computed at once, or with
        refreshNow false left to the refresh thread (within 200 ms). The levels the side measured, and its level
        history, stay where the new span still holds them when the blob is nullptr; a blob replaces them (an
        empty one: nothing measured). */
    void configureSidePlanner (const juce::MemoryBlock* levelBlob, int index, bool refreshNow = true,
                               const juce::MemoryBlock* historyBlob = nullptr);
    /** Every side's planner and level history made anew from the blobs (a restore, a hand-over) and put in
        place between blocks. The models are left to the refresh thread: a state may hold sixteen sides of
        two hours each, whose models take seconds to compute, and the host's thread must not wait for them. */
    void applyDiscSides (const std::vector<SidePlanner::LevelBlob>& levelBlobs, const std::vector<juce::MemoryBlock>& historyBlobs);
    void storeActiveSide();
    void loadActiveSide();

    //==============================================================================
    // Plug-in state and the disc hand-over (VekSulcatoCvAudioProcessorState.cpp).
    /** One blob per side (one without sides): the planners' level slots and the level histories, the
        histories copied between blocks. Model lock held (it keeps the sides as they are). */
    void collectSideBlobs (std::vector<juce::MemoryBlock>& levelBlobs, std::vector<juce::MemoryBlock>& historyBlobs);
    /** The level histories alone, as collectSideBlobs gives them. */
    void collectSideHistories (std::vector<juce::MemoryBlock>& historyBlobs);
    /** The sides of the product element: `element` is what the instance keeps of it (its side list and blob
        texts stayed in the document), `inDocument` the element as the chunk's document holds it, from which
        the side list and each side's blobs are read (the level blobs as readers of their text, which the
        document holds while they are read). */
    void readDiscSidesXml (juce::XmlElement& element, const StateChunk::Document& document, pugi::xml_node inDocument,
                           std::vector<SidePlanner::LevelBlob>& levelBlobs, std::vector<juce::MemoryBlock>& historyBlobs);
    /** Same seed and the same side time ranges in both engines. */
    bool sharesDiscWith (VekSulcatoCvAudioProcessor& other);
    /** Hands this instance's measured levels to the first other live instance that shares the disc;
        returns whether one received them. Message thread. */
    bool syncDiscToOtherInstances();
    /** True once an offline block was processed and no real-time one ever was: the destructor then hands
        the disc over. */
    bool isOfflineOnlyInstance() const noexcept { return processedOfflineBlock.load() && onlyOfflineSoFar; }
    /** The project name (command 2, restored with the state). Any thread. */
    juce::String getProjectName() const;
    void setProjectName (const juce::String& name);

    //==============================================================================
    // Offline analysis of an audio file and the side statistics (VekSulcatoCvAudioProcessorAnalysis.cpp).
    // Message thread.

    /** Starts measuring an audio file into the active side on the thread "analyzer": its level slots and
        level history, and a span of the file's length from the side's begin. Fails, changing nothing,
        while an analysis runs, and where that thread cannot be started (no memory or threads left). The file
        is opened and checked on that thread: one that cannot be read or is longer than the longest side ends
        the analysis failed, the side left as it was. */
    juce::Result analyseFile (const juce::File& file);

    enum class AnalysisState
    {
        idle,      ///< no analysis was started
        running,
        finished,  ///< the levels are the active side's
        cancelled, ///< stopped before the end: the side was left as it was
        failed     ///< the file could not be read to the end: the side was left as it was
    };
    AnalysisState getAnalysisState() const noexcept;
    /** Why the last analysis failed, in a message that names the file (why it was refused, or where its
        audio stopped); empty unless it failed. */
    juce::String getAnalysisFailure() const;
    /** Waits up to timeoutMs for the running analysis to end; returns the state then. */
    AnalysisState waitForAnalysis (int timeoutMs);
    /** Stops a running analysis (within one block); it hands nothing over. */
    void stopAnalysis();

    /** The statistics of one side (the live values and timeline for the active side, and for the one
        implicit side in no-sides mode), from a model computed now from the side's latest levels. */
    SideStatistics buildSideStatistics (int sideIndex);
    /** One dictionary per side in side order; exactly one, without "disc_side", in no-sides mode. */
    std::vector<SideStatistics> getSideStatistics();

    //==============================================================================
    // Editor commands and queries (VekSulcatoCvAudioProcessorCommands.cpp). answerItem answers every plain
    // item on the audio thread, or with the exchange lock held while the host cannot process; getItem the
    // side model (exchange lock held; the engine lock only tried) and the groove snapshot (engine lock);
    // every command takes what it needs itself and never the callback lock.
    bool answerItem (int index, ItemAnswer& answer) override;
    juce::var getItem (int index) override;
    void setItem (int index, const juce::var& value) override;

    /** The next model query delivers the current model again (a new editor). Message thread; takes the
        exchange lock, never the callback lock. */
    void forgetSentModel();

    /** The editor is gone: the groove history's ring is freed on the refresh thread (command 13 with false
        only freezes the history, so that the microscope's snapshot still finds it). Any thread but the
        audio thread. */
    void releaseGrooveHistory();

    void setPageType (int page) noexcept { editorPage = page; }
    int getPageType() const noexcept { return editorPage; }

    /** The active side and the number of sides (0 without sides, up to maxSideCount), as the editor reads
        them on every tick: any thread, any time; the play head may switch the active side on the audio
        thread. */
    int getActiveSide() const noexcept { return selectedSide.load(); }
    int getSideCount() const noexcept { return sideCount.load(); }
    /** The live engine. It and its planners change (engine work, side changes, prepare) only under both
        the model lock and the engine lock: another thread than the audio thread holds one of them while it
        uses them, the engine lock where the model lock may be held long (a refresh pass). */
    LatheEngine& getEngine()
    {
        makeWholeInChild();
        return *engine;
    }
    juce::CriticalSection& getEngineLock() noexcept { return engineLock; }
    /** Keeps engine builds one at a time. Its holder takes no other lock, and no thread that holds another
        waits for it. */
    std::mutex& getBuildLock() noexcept { return engineBuildLock; }
    juce::CriticalSection& getModelLock() noexcept { return modelLock; }
    /** Guards the side records and which side is active; the audio thread only tries it (a side change
        under the play head waits for the next block). */
    juce::CriticalSection& getSidesLock() noexcept { return sidesLock; }

    //==============================================================================
    // Side-aware parameter readers: side < 0 reads the live parameter, else the side's stored value.
    double getDspValue (int index, int side = -1) const;
    int getIntValue (int index, int side = -1) const;
    bool getBoolValue (int index, int side = -1) const;
    double getSpeedRpm (int side = -1) const;
    double getLookaheadRevolutions (int side = -1) const;
    std::pair<double, double> getPitchSystemTrims (int side = -1) const;

    /** Refresh thread "model": recomputes side models at most every 200 ms and does the engine work asked
        for. */
    class RefreshThread : public juce::Thread
    {
    public:
        explicit RefreshThread (VekSulcatoCvAudioProcessor& owner);
        ~RefreshThread() override;

        void run() override;

    private:
        void runPasses();

        VekSulcatoCvAudioProcessor& processor;
    };

    /** In a child made by fork: besides the base's, the refresh and analyser threads are forgotten (their
        objects let go), the locks they held start free, and a refresh thread of the child's own starts once
        something there needs one. The engines lay in memory the fork did not copy: they are forgotten too,
        never destroyed, and the instance's first use there builds its engine and its sides' planners anew
        (buildAnewInChild). */
    void continueInChild() noexcept override;

protected:
    /** The engine as the constructor makes it, every side's planner and level history made anew from the side
        records as a restored state makes them (what the sides measured lay in the engine's memory and is
        gone), every value delivered again, and then, if thenPrepare, the last prepare the host made (a release
        since leaves the engine as it made it). */
    void buildAnewInChild (bool thenPrepare) override;

private:
    friend class RefreshThread;

    void wakeRefreshThread() noexcept;
    bool isRefreshThread() const noexcept;
    /** A refresh thread of its own for an instance a forked child inherited, at the first call that needs one
        there, or for an instance whose thread could not be started or ended as its memory ran out; nothing
        anywhere else. False while none runs: its work is then done by whoever waits for it (a prepare,
        waitForEngineWork), and an offline block does not wait for it. Not the audio thread. */
    bool keepRefreshThreadRunning() noexcept;
    /** Marks the refresh thread as not running (its memory ran out), waking whoever waits for its work. */
    void loseRefreshThread();

    /** Asks the refresh thread for applyEngineWork: at once, or from the audio thread at its next pass (within
        200 ms). Whoever asks goes on: no thread waits for a build or a hand-over here, whatever locks it holds
        (a host's, the model or sides lock, the stand-in lock). Any thread. */
    void requestEngineWork() noexcept;
    /** Builds a new engine when Quality, the seed, the disc speed or the look-ahead no longer match the live
        one, moves the active side's planner to the timeline the parameters give, puts both in place between
        blocks and reports the new latency. The build, and the freeing of what goes, hold no lock another
        thread needs; values set meanwhile reach the new parts. The refresh thread, and prepare (which holds
        no lock either). */
    void applyEngineWork();
    /** Inside an offline block: a render must not go on with an engine the parameters no longer ask for, so
        the block waits for the engine work asked for so far, running meanwhile the hand-over it waits for. Not
        while no refresh thread runs (in a forked child before one is needed, or for want of memory): nothing
        would do that work, which the next prepare or waitForEngineWork does. */
    void waitForEngineWorkOffline() noexcept;
    /** The engine work asked for up to `asked` is live (an offline block goes on), or finished: the engine
        before freed (waitForEngineWork returns). */
    void settleEngineWork (std::uint64_t asked, bool finished);

    /** What an engine is built for: when the parameters (or a prepare) ask for other figures, a new engine
        replaces it. */
    struct EngineFigures
    {
        int quality = -1, seed = -1;
        double rpm = 0.0, lookahead = 0.0, rate = 0.0;

        bool operator== (const EngineFigures& o) const noexcept
        {
            return quality == o.quality && seed == o.seed && rpm == o.rpm && lookahead == o.lookahead && rate == o.rate;
        }
        bool operator!= (const EngineFigures& o) const noexcept { return ! operator== (o); }
    };
    EngineFigures wantedFigures() const;

    /** A new engine with what goes live with it: the parameters' change counts before it read their values
        (those changed since, whatever value they ended on, are delivered to it again when it goes live), the
        dry delay for its latency and the preview delay's length for its speed and look-ahead. */
    struct BuiltEngine
    {
        std::unique_ptr<LatheEngine> engine;
        EngineFigures figures;
        std::vector<std::uint32_t> changeCounts;
        int latency = 0;
        StereoDelayLine dryDelay;
        std::uint32_t previewLength = 0;
    };
    /** A new engine for the figures, with every other setting the parameters give, ready to take the disc.
        Allocates; the build lock held. */
    std::unique_ptr<BuiltEngine> buildEngine (const EngineFigures& figures);
    /** The values changed since `built` read them are delivered again. Between blocks. */
    void markValuesChangedSince (const BuiltEngine& built);
    /** The engine taken for a hand-over went live with these figures (or, with null, did not go live): the
        builds and hand-overs that waited go on. Holds the build lock, and no other. */
    void endHandOver (const EngineFigures* nowLive);
    /** The engine before a hand-over measures its share of the host block into the planner (its tail). */
    void runTail (const StereoBlock& wet, std::int64_t position, bool playing) noexcept;
    /** The tail ends: the live engine measures on from where it left the planners. Between blocks (the audio
        thread, or a thread standing in for it). */
    void endTail() noexcept;
    /** Returns once the tail of the engine a hand-over replaced has ended (it may be freed then). Holds no lock. */
    void waitForTail();
    /** Makes or frees the live engine's groove history ring as last asked, holding the groove ring lock and
        no other (the ring is up to several hundred megabytes); while the engine lock is taken, nothing (the
        next pass does it). The refresh thread. */
    void makeGrooveHistoryRing();
    /** The quality the engine should run at (the offline rendering choice included). */
    int wantedQuality() const;
    /** Every engine setting the parameters give, on `target` (a new engine before it goes live). */
    void configureEngine (LatheEngine& target);
    /** The engine part of one parameter (its setters, nothing else). */
    void applyEngineSetting (LatheEngine& target, int index);
    /** Side `index`'s planner and level history made anew (model lock, sides lock and engine lock held):
        from the side's record (the live values and timeline in no-sides mode), from `previous` when given
        (its levels and model kept as a timeline change keeps them; the caller holds its store lock), and
        with the blob loaded in place of those levels when given. Allocates. */
    std::unique_ptr<SidePlanner> makeSidePlanner (int index, const SidePlanner* previous, const SidePlanner::LevelBlob* levelBlob);
    SideLevelHistory makeSideLevelHistory (int index, const juce::MemoryBlock* historyBlob);
    /** The timeline of side `index` as its planner takes it (the timeline properties for -1 and in no-sides
        mode): begin and end in seconds, limited as limitedPlannerSpan does. */
    std::pair<double, double> sidePlannerSpan (int index) const;
    /** A span inside the project's range, never reversed, at most the two hours a planner keeps. */
    static std::pair<double, double> limitedPlannerSpan (double begin, double end);
    /** Recomputes changed side models and makes the newest the one played back. Model lock held. */
    void refreshSideModels();
    void refreshProjectSpanFromProperties (bool markTimelineWhenChanged);
    void selectSideUnderPlayhead (double seconds);
    void storeActiveSideValues();
    void loadActiveSideValues();
    void setProjectSpanCommand (const juce::var& span);
    /** The side count for other threads and in the state's "side_count" attribute. Callback lock held. */
    void publishSideCount();
    /** Makes side `index` the active one between blocks (the engine's planner and level history follow). */
    void setActiveSideInDsp (int index);
    void enterDiscRegistry();
    void takeAnalysis (const juce::MemoryBlock& levelSlots, const juce::MemoryBlock& levelHistory, double seconds);
    void leaveDiscRegistry();

    // Parameter intake (VekSulcatoCvAudioProcessorParameterIntake.cpp).
    /** Distance parameters round, step and print in the system ImperialDistances selects. */
    void applyDistanceSystem();
    void applyTimelineChain();
    void applyCalibration (LatheEngine& target);
    void applyGrooveGeometry (LatheEngine& target, bool withPlanner);
    void applyWidthLimit (LatheEngine& target, bool withPlanner);
    LatheEngine::PlannerSettings livePlannerSettings() const;
    void clearFedMarksAfterPreprocessorChange();
    const ParamStateManager& params() const { return const_cast<VekSulcatoCvAudioProcessor*> (this)->getStateManager(); }
    double parameterDsp (int index) const { return params().getParameterRoundedValue (index); }
    int parameterInt (int index) const { return params().getParameterInt (index); }
    bool parameterBool (int index) const { return params().getParameterBool (index); }

    bool hostBypass = false;
    AudioVector<std::pair<int, float>> sideScratch; // the play head's side switch fills it on the audio thread
    int activeSide = 0; // sides lock (the audio thread writes it only while it holds that)
    std::atomic<bool> noSidesMode { true };
    int editorPage = 0;
    juce::Random random;
    std::atomic<int> seed { 0 }; // the groove snapshot reads it without the callback lock
    juce::String projectName;            // guarded by projectNameLock
    mutable juce::SpinLock projectNameLock; // held only for a reference-counted copy
    bool hostIsReaper = false;
    juce::CriticalSection sidesLock;
    // Held by threads other than the audio thread while they use the engine or put another in its place.
    juce::CriticalSection engineLock;
    std::unique_ptr<LatheEngine> engine;
    std::int64_t internalSampleCounter = 0;
    std::atomic<juce::uint32> lastBlockTime { 0 };
    std::atomic<bool> playheadValid { false };
    std::atomic<bool> playheadPlaying { false };
    std::atomic<double> playheadSeconds { 0.0 };
    std::vector<DiscSide> sides;
    std::atomic<int> selectedSide { 0 };
    std::atomic<int> sideCount { 0 };
    int lastSideFound = -1;
    juce::AudioFormatManager audioFormats;
    juce::CriticalSection modelLock; // recursive
    // Owned; started by the constructor. Lost while its thread does not run (none could be started, or it ended
    // as its memory ran out), until it starts again; in a forked child the one inherited is let go (its thread
    // does not exist there) and another started when needed (keepRefreshThreadRunning).
    std::atomic<RefreshThread*> refreshThread { nullptr };
    std::atomic<bool> refreshThreadLost { false };
    std::mutex refreshThreadStart;
    AudioBlockPath blockPath;
    bool automatedPlayheadOn = false;
    AutomatedPlayhead automatedPlayhead;
    bool onlyOfflineSoFar = true;
    // Engine work asked for and done, counted: the refresh thread does what was asked up to its count, and
    // waiters wait for the count they saw.
    std::atomic<std::uint64_t> engineWorkAsked { 0 };
    std::atomic<std::uint64_t> engineWorkLive { 0 };
    std::atomic<std::uint64_t> engineWorkDone { 0 };
    std::mutex engineWorkLock;         // a leaf: held only to wait for or announce engineWorkDone
    std::condition_variable engineWorkSettled;
    // Engine builds, one at a time; the engine built and not yet live, and the figures of the live one. Its
    // holders take no other lock, so a thread holding any may wait for it.
    std::mutex engineBuildLock;
    std::unique_ptr<BuiltEngine> builtEngine;
    EngineFigures liveFigures;
    // An engine taken for a hand-over and not yet live: builds and other hand-overs wait for it, holding no lock.
    bool handingOver = false;
    std::condition_variable handedOver;
    // The engine before the last hand-over while it measures what was on its way through it (audio thread).
    LatheEngine* tailEngine = nullptr;
    std::int64_t tailSamplesLeft = 0;
    std::atomic<bool> tailRunning { false }; // its owner frees it once this is false
    // Held while an engine's groove history ring is made or freed, outside every other lock; an engine that
    // goes is freed only after taking it.
    std::mutex grooveRingLock;
    std::atomic<bool> sideValuesForHost { false }; // the play head switched sides: the refresh thread tells the host
    std::atomic<double> projectBeginSeconds { 0.0 };
    std::atomic<double> projectEndSeconds { 1.0 };
    int timelineSide = 0; // the side whose timeline the state manager's properties hold
    std::atomic<bool> processedOfflineBlock { false };
    CoarsePlacementModel::Ptr lastSentModel;
    std::unique_ptr<AnalyserThread> analyser; // the running or last analysis

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VekSulcatoCvAudioProcessor)
};

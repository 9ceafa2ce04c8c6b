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
#include <vector>

/** The product's audio processor: one per plug-in instance.

    It owns the lathe engine, the disc sides, the refresh thread "model" that keeps the sides' coarse
    models current, and the block path around the engine (input guard and trim, latency-matched bypass,
    output buses). Parameters reach the engine through `parameterChanged`, one index at a time.

    Threads and locks: block processing on the host's audio thread; state, editor and prepare on the
    message thread; the refresh thread. One lock order everywhere: the processor's callback lock before
    the model lock. The audio thread never takes the model lock and allocates nothing: changes that
    re-prepare the engine or resize delays (Quality, disc speed and look-ahead) are handed to the refresh
    thread, which applies them within 200 ms under both locks. */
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
    /** The product editor (defined in product_editor/entry, above this library). */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // QuorvaneLabsAudioProcessor
    void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed) override;
    void parameterChanged (int index) override;

    //==============================================================================
    /** Quality 0..2: re-prepares the engine and resizes the dry path under the model lock, then reports
        the new latency (or leaves it pending while the host plays). Caller holds the callback lock or
        the audio thread is stopped; from the audio thread use the deferred form in parameterChanged. */
    void applyQuality (int quality);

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

    /** Draws a new instance seed and re-prepares the engine with it. Message thread. */
    void reseed();
    /** Sets the instance seed (clamped to 0..9999998), as a restored project does. Message thread. */
    void setSeed (int newSeed);
    int getSeed() const noexcept { return seed.load(); }

    /** Preview bus delay = 60 / rpm x look-ahead revolutions. Allocates: never on the audio thread. */
    void updatePreviewDelay();

    /** The project span (seconds) that the active side's timeline follows: sets the two timeline
        properties and applies the timeline. Message thread. */
    void setProjectSpan (double beginSeconds, double endSeconds);

    //==============================================================================
    // Disc sides (VekSulcatoCvAudioProcessorSides.cpp). Message thread; the side operations take the
    // callback lock and then the model lock, so the audio thread never sees a half-changed side list.

    /** More sides than this are refused (an album box set fits; a corrupt count cannot exhaust memory). */
    static constexpr int maxSideCount = 16;
    /** Times from outside (state, editor) are limited to 0 .. this many seconds. */
    static constexpr double maxProjectSeconds = 1.0e6;
    /** Span of a new side, seconds. */
    static constexpr double newSideSeconds = 1200.0;

    bool isInNoSidesMode() const noexcept { return noSidesMode; }
    /** The side records (the active side's values are live in the parameters until storeActiveSide). */
    const std::vector<DiscSide>& getSides() const noexcept { return sides; }
    /** -1 in no-sides mode; else the first side with begin - 2 s <= t <= end, or -1. */
    int sideIndexAtTime (double seconds) const;
    void selectSide (int index);
    void addSide (double beginSeconds);
    void deleteSide (int index);
    void duplicateSide (int source, int target, double beginSeconds);
    /** Timeline, settings, clamps, markers and level blob of one side's planner; then its model is computed
        at once, or with refreshNow false left to the refresh thread (within 200 ms). */
    void configureSidePlanner (const juce::MemoryBlock& levelBlob, int index, bool refreshNow = true);
    /** Every side's planner and level history from the blobs (a restore, a hand-over). The models are left
        to the refresh thread: a state may hold sixteen sides of two hours each, whose models take seconds
        to compute, and the host's thread must not wait for them. */
    void applyDiscSides (const std::vector<juce::MemoryBlock>& levelBlobs, const std::vector<juce::MemoryBlock>& historyBlobs);
    void storeActiveSide();
    void loadActiveSide();

    //==============================================================================
    // Plug-in state and the disc hand-over (VekSulcatoCvAudioProcessorState.cpp).
    void collectSideBlobs (std::vector<juce::MemoryBlock>& levelBlobs, std::vector<juce::MemoryBlock>& historyBlobs);
    /** One blob per side (one without sides): the planners' level slots (model lock held) and the level
        histories (model lock or callback lock held). */
    std::vector<juce::MemoryBlock> collectLevelBlobs();
    std::vector<juce::MemoryBlock> collectHistoryBlobs();
    void writeDiscSidesXml (juce::XmlElement& element, const std::vector<juce::MemoryBlock>& levelBlobs,
                            const std::vector<juce::MemoryBlock>& historyBlobs);
    void readDiscSidesXml (const juce::XmlElement& element, std::vector<juce::MemoryBlock>& levelBlobs,
                           std::vector<juce::MemoryBlock>& historyBlobs);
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
        while an analysis runs, and for a file that cannot be read or is longer than the longest side. */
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
    // side model (exchange lock held) and the groove snapshot (no lock); setItem runs with the callback lock
    // held, except commands 13 (groove history recording or frozen, leaving the making of the ring to the
    // refresh thread) and 15 (forget the sent model), which lock for themselves.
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
    LatheEngine& getEngine() noexcept { return engine; }
    juce::CriticalSection& getModelLock() noexcept { return refreshThread.getModelLock(); }

    //==============================================================================
    // Side-aware parameter readers: side < 0 reads the live parameter, else the side's stored value.
    double getDspValue (int index, int side = -1) const;
    int getIntValue (int index, int side = -1) const;
    bool getBoolValue (int index, int side = -1) const;
    double getSpeedRpm (int side = -1) const;
    double getLookaheadRevolutions (int side = -1) const;
    std::pair<double, double> getPitchSystemTrims (int side = -1) const;

    /** Refresh thread "model": recomputes side models at most every 200 ms and applies the changes the
        audio thread handed over. Owns the model lock (recursive). */
    class RefreshThread : public juce::Thread
    {
    public:
        explicit RefreshThread (VekSulcatoCvAudioProcessor& owner);
        ~RefreshThread() override;

        void run() override;
        juce::CriticalSection& getModelLock() noexcept { return modelLock; }

    private:
        VekSulcatoCvAudioProcessor& processor;
        juce::CriticalSection modelLock;
    };

private:
    friend class RefreshThread;

    enum DeferredWork : int
    {
        deferredQuality = 1,
        deferredTimeline = 2
    };

    void applyDeferredWork();
    /** Recomputes changed side models and makes the newest the one played back. Model lock held. */
    void refreshSideModels();
    void refreshProjectSpanFromProperties (bool markTimelineWhenChanged);
    void selectSideUnderPlayhead (double seconds);
    void storeActiveSideValues();
    void loadActiveSideValues();
    void setProjectSpanCommand (const juce::var& span);
    /** The side count for other threads and in the state's "side_count" attribute. Callback lock held. */
    void publishSideCount();
    void enterDiscRegistry();
    void takeAnalysis (const juce::MemoryBlock& levelSlots, const juce::MemoryBlock& levelHistory, double seconds);
    void leaveDiscRegistry();
    /** Inside a block on the audio thread, including what the base hands over when the block starts. */
    bool isOnAudioThread() const noexcept { return insideAudioCallback || isInsideBlockOnThisThread(); }

    // Parameter intake (VekSulcatoCvAudioProcessorParameterIntake.cpp).
    /** Distance parameters round, step and print in the system ImperialDistances selects. */
    void applyDistanceSystem();
    void applyTimelineChain (bool fromDiscDiameter);
    void applyTimeline();
    void applyCalibration();
    void applyGrooveGeometry();
    void applyWidthLimit();
    void clearFedMarksAfterPreprocessorChange();
    const ParamStateManager& params() const { return const_cast<VekSulcatoCvAudioProcessor*> (this)->getStateManager(); }
    double parameterDsp (int index) const { return params().getParameterRoundedValue (index); }
    int parameterInt (int index) const { return params().getParameterInt (index); }
    bool parameterBool (int index) const { return params().getParameterBool (index); }

    bool hostBypass = false;
    std::vector<std::pair<int, float>> sideScratch;
    int activeSide = 0;
    bool noSidesMode = true;
    int editorPage = 0;
    juce::Random random;
    std::atomic<int> seed { 0 }; // the groove snapshot reads it without the callback lock
    juce::String projectName;            // guarded by projectNameLock
    mutable juce::SpinLock projectNameLock; // held only for a reference-counted copy
    bool hostIsReaper = false;
    LatheEngine engine;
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
    RefreshThread refreshThread { *this };
    AudioBlockPath blockPath;
    bool defectsActive = true;
    bool automatedPlayheadOn = false;
    AutomatedPlayhead automatedPlayhead;
    bool onlyOfflineSoFar = true;
    bool insideAudioCallback = false;
    std::atomic<int> deferredWork { 0 };
    std::atomic<int> pendingQuality { -1 };
    std::atomic<double> projectBeginSeconds { 0.0 };
    std::atomic<double> projectEndSeconds { 1.0 };
    int timelineSide = 0; // the side whose timeline the state manager's properties hold
    std::atomic<bool> processedOfflineBlock { false };
    CoarsePlacementModel::Ptr lastSentModel;
    std::unique_ptr<AnalyserThread> analyser; // the running or last analysis

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VekSulcatoCvAudioProcessor)
};

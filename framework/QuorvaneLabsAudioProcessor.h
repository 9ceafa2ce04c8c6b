#pragma once

#include "dsp/AudioMemory.h"
#include "framework/DataInterface.h"
#include "framework/GlobalParamList.h"
#include "framework/ParamStateManager.h"
#include "framework/ReaperBridge.h"
#include "framework/StateChunk.h"
#include "framework/ToolkitHold.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

/** The framework's processor base between the host wrapper and the product processor.

    It owns the instance's parameter state (`ParamStateManager` over the product's `ParamManager`), the
    per-user global settings, one host parameter adapter per parameter, the plug-in state chunk, programs
    (= preset slots), deferred latency reports and the process-wide registry of live instances with unique
    names. Block processing reaches the product as double precision through `processBlockDouble`; changed
    parameters reach it through `parameterChanged`, one at a time.

    Threads: block processing and `processParameterChanges` on the audio thread (processor lock held by the
    wrapper). JUCE's wrappers hold the processor lock around every block without trying it, so no other
    thread takes it while the host processes: the editor's parameter changes, queries and edits of the DSP
    (runWithDsp) are handed to the audio thread, which takes them at its next block or sub-block without
    waiting for anyone. While the audio thread does not run (before the first block after prepare, after
    reset, release or suspension, no block for a while) the calling thread stands in for it, holding the
    stand-in lock, only for what is as short as the audio thread's own part, and leaves the rest of a flush
    to a block that starts meanwhile, as the host resumes; that block looks again for a quarter of its
    period (standInSpinSeconds at least) and only then is skipped (silence, counted); offline it waits. */
class QuorvaneLabsAudioProcessor : public juce::AudioProcessor,
                                   public DataInterface,
                                   public juce::VSTCallbackHandler,
                                   public juce::VST3ClientExtensions,
                                   public AudioMemory::CopiedObject // the audio thread writes the object block by block
{
public:
    static constexpr int subBlockSize = 32;

    QuorvaneLabsAudioProcessor (std::unique_ptr<ParamManager> params,
                                const std::vector<ItemDescriptor>& dataItems,
                                const BusesProperties& buses,
                                const std::vector<int>& hostOrder);
    ~QuorvaneLabsAudioProcessor() override;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    /** The host stopped processing (JUCE's VST3 wrapper calls this on setProcessing (false)): the editor
        stands in for the audio thread from now until the next block. Any thread, the audio thread too. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    /** False where the toolkit is the parent's (isToolkitInherited): a product's createEditor makes none there. */
    bool hasEditor() const override { return ! isToolkitInherited(); }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    // juce::VSTCallbackHandler
    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt) override;
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;

    // juce::VST3ClientExtensions
    void setIHostApplication (Steinberg::FUnknown* context) override;

    //==============================================================================
    /** The product's processing; bypassed = the host asked for bypass. Audio thread. */
    virtual void processBlockFloat (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    virtual void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi, bool bypassed);

    /** Applies the current value of one parameter to the product's DSP. Called only by the delivery
        operations below: on the audio thread or with the processor lock held. */
    virtual void parameterChanged (int index) = 0;

    //==============================================================================
    void applyPriorityParameterChanges();
    void processParameterChanges (int numSamples);
    void applyAllParameterChanges();
    void flushParameterChanges();
    /** Flushes the changed parameters to the DSP now (see requestParameterFlush) and updates the host's
        display. Message thread. */
    void tryFlushParameterChanges();
    /** Gets the changed parameters to the DSP before the next block: while the host may process, the audio
        thread flushes them when that block starts (none is under way when an editor's flush would have
        found the processor lock free); otherwise this thread flushes them now. Never waits on the audio
        thread. Any thread but the audio thread. */
    void requestParameterFlush();
    /** Delivers the changed priority parameters (see requestParameterFlush) and tells the host of every value
        changed since it last heard (sendChangedValuesToHost). Inside a block only the first: the host hears
        of those values when another thread calls sendChangedValuesToHost. */
    void notifyHostOfParameterChanges();
    /** Tells the host of every value that changed since it last heard of it. Not the audio thread: JUCE's
        parameter listener lock, which a wrapper holds on the host's or the editor's thread for as long as
        the host's callbacks take, is taken for each value. */
    void sendChangedValuesToHost();
    void setParameterFromEditor (int index, float normalised);
    void beginHostGesture (int hostPosition);
    void endHostGesture (int hostPosition);
    /** Asks the host for a new latency: reported now where the host takes it (VST and VST3 hosts while they
        play too, AAX, Audio Unit in REAPER and Logic, any host that does not process), from the message thread
        (posted there from any other), else left pending. Not the audio thread. */
    void setLatencyDeferred (int samples);
    /** Tells the host a new latency at once, as part of its preparation (the thread that prepares). */
    void reportLatencyWhilePreparing (int samples);
    bool takeLatencyChangePending (bool clear);
    /** True once after every change of the requested latency (setLatencyDeferred), whether it was reported
        at once or left pending; the editor shows its latency banner from it. Any thread. */
    bool takeLatencyChanged();
    /** The latency the host had when the changes takeLatencyChanged reports began, for the editor's banner:
        the requested one itself when they were made while the host did not process (nothing to announce). */
    int getLatencyBeforeChange() const noexcept { return latencyBeforeChange.load(); }
    /** Reports the requested latency to the host now and clears the pending flag. Message thread. */
    void reportRequestedLatency();
    /** Stores the "always highest quality when rendering" choice (read at prepare) and writes it to the
        product setting rendering/always_highest_quality ("yes" or "no"). Message thread. */
    void setHighestQualityRendering (bool on);
    bool isHostProcessing() const;
    void setInstanceName (const juce::String& name, bool makeUnique);
    bool isInstanceNameUnique (const juce::String& name) const;
    void updateNameFromHost();

    //==============================================================================
    // REAPER's project markers and regions, through the bound REAPER bridge (message thread). Without a
    // bridge (any other host, the AAX build) or without the functions they need they answer false, -1 or an
    // empty list. Colours follow REAPER's rule: ARGB 0 is REAPER's default colour.
    bool hasReaperRegionApi() const;
    bool hasReaperMarkerApi() const;
    std::vector<HostRegion> getHostRegions() const;
    /** REAPER's number of the new region, or -1. */
    int addHostRegion (double start, double end, const juce::String& name, juce::Colour colour) const;
    bool deleteHostRegion (int number) const;
    std::vector<HostMarker> getHostMarkers() const;
    /** REAPER's number of the new marker, or -1. */
    int addHostMarker (double position, const juce::String& name, juce::Colour colour) const;
    bool setHostMarker (int number, double position, const juce::String& name, juce::Colour colour) const;
    bool deleteHostMarker (int number) const;

    juce::String getInstanceName() const;
    bool isInstanceNameAutomatic() const;
    ParamStateManager& getStateManager() { return stateManager; }
    GlobalParamList& getGlobalSettings() { return globalSettings; }
    /** The product's element ("param") the state chunk carries: its attributes stay between saves (a restore
        brings the chunk's back). Message thread. */
    juce::XmlElement& getExtraState() { return extraState; }
    ReaperBridge* getReaperBridge() const { return reaperBridge.get(); }
    /** The rate of the last prepare. Any thread. */
    double getPreparedSampleRate() const { return preparedSampleRate.load(); }
    /** The largest block the last prepare announced. Any thread. */
    int getPreparedBlockSize() const { return preparedBlockSize.load(); }
    bool isPrepared() const { return prepared.load(); }

    /** Runs `edit` where no block runs meanwhile and returns once it has run: on the audio thread when its
        next block starts while the host processes (this thread waits for that, holding whatever it holds),
        else on this thread standing in for the audio thread, or at once inside a block of this thread. The
        edit is the short part of a change: it swaps and copies what was made before and allocates, frees
        and waits for nothing. One edit at a time. Any thread. */
    void runWithDsp (const std::function<void()>& edit);
    /** Whether an edit waits for the audio thread's next block. Any thread. */
    bool isEditWaiting() const noexcept { return pendingEdit.load() != nullptr; }

    /** True on the thread running one of this processor's blocks, while it runs it. */
    bool isInsideBlockOnThisThread() const noexcept
    {
        return audioInBlock.load() && blockThread.load() == juce::Thread::getCurrentThreadId();
    }

    /** How long a real-time block that finds the stand-in lock held looks again before it is skipped, at least:
        a quarter of its own period (its frames at the prepared rate) where that is longer. */
    static constexpr double standInSpinSeconds = 100.0e-6;

    /** Real-time blocks skipped (silence) because a thread standing in for the audio thread held the
        stand-in lock for longer than a quarter of a block period as the host resumed (it lost its core
        meanwhile, or a single delivery or edit took that long). Any thread. */
    std::uint32_t getSkippedBlockCount() const noexcept { return skippedBlocks.load(); }

    /** How long one block of the prepared size lasts at the prepared rate, ms (at least 1). Any thread. */
    double getBlockPeriodMs() const noexcept override { return blockPeriodMs.load(); }
    bool getAlwaysHighestQualityWhenRendering() const { return alwaysHighestQualityWhenRendering; }
    bool takeEditorOpenAtPrepare() { return editorOpenAtPrepare.exchange (false); }
    int getRequestedLatency() const { return requestedLatency; }

    /** The live instances (ordered by address) and the lock that guards them and every instance name. */
    static juce::CriticalSection& getLiveInstancesLock();
    static const std::set<QuorvaneLabsAudioProcessor*>& getLiveInstances();

    /** The lock of JUCE's string pool (every Identifier and XML name), which JUCE keeps private: a fork takes
        it, so that its child finds the pool free and whole. */
    static juce::CriticalSection& getStringPoolLock();

    /** The locks JUCE keeps private in this instance's memory, one for each index from 0 (null past the last):
        the processor's listener lock, its editor lock, each parameter's listener lock, then those of the
        parameters the plug-in format's wrapper made of its own (WrapperParameters). A forked child makes them
        anew (continueInChild). Any thread. */
    juce::CriticalSection* getToolkitLock (int index) noexcept;

    /** Finds the parameters a plug-in format's wrapper made of its own for an instance, outside getParameters()
        (JUCE's VST3 wrapper's program parameter): the one at `index` from 0, null past the last. Called in a
        forked child's handler too: it takes no lock and allocates nothing. */
    using WrapperParameters = juce::AudioProcessorParameter* (*) (QuorvaneLabsAudioProcessor&, int index) noexcept;
    /** Set by the format's entry as its library loads. */
    static void setWrapperParameters (WrapperParameters finder) noexcept;

    /** In a child process made by fork, once its memory is its own: the instance forgets the threads of the
        process it came from (a block, a stand-in, the host's audio thread holding the callback lock), which
        do not exist there, and what lay in memory the fork did not copy, so that the child may go on using it;
        what it needs of that is built anew at its first use there (makeWholeInChild). The fork's child
        handler, before any other thread of the child runs; an override calls this too. */
    virtual void continueInChild() noexcept;

    /** In a child made by fork, before the first use there of an instance it inherited: builds anew what the
        instance lost in the fork (buildAnewInChild), once; with thenPrepare, prepared again as it was in the
        parent. Cheap everywhere else. The calls that need it call it first: a block, a prepare, a state, an
        editor's query or command, the product's own. Any thread, holding no lock of the instance's but the
        callback lock (a block's); the build holds the callback lock, so threads that need it wait for it there. */
    void makeWholeInChild (bool thenPrepare = true);

    /** The fork's child handler's call: the most derived class's continueInChild once that class is whole,
        else only this class's (a fork found it partly made or partly destroyed). */
    void continueInChildAsFarAsMade() noexcept;

    /** The plug-in format's entry's hold on the toolkit for this instance (see ToolkitHold). */
    void holdToolkit (std::unique_ptr<ToolkitHold> hold) { toolkitHold = std::move (hold); }

    /** True in a child process made by fork from a process that held an instance. */
    static bool isForkedChild() noexcept;
    /** True in a child made by fork from a process whose toolkit had started: its message queue and display
        connection are sockets the parent goes on using, which JUCE makes once a process and cannot make anew,
        so an editor there would post to the parent's queue and draw on the parent's connection. Any thread. */
    static bool isToolkitInherited() noexcept;

    static const juce::String displayName;
    static const juce::String confFileName;
    static const juce::String stateRootTag;
    static const juce::String versionText;
    /** The state chunk's root attribute that carries the host's bypass ("1" or "0"). */
    static const juce::String hostBypassAttribute;

    //==============================================================================
    /** The parameter the host sees: answers everything from the framework `Parameter` it stands for. */
    class QuorvaneLabsAudioProcessorParameter : public juce::AudioProcessorParameter,
                                                public AudioMemory::CopiedObject // the host sets it on its audio thread
    {
    public:
        QuorvaneLabsAudioProcessorParameter (QuorvaneLabsAudioProcessor& owner, int parameterIndex);

        float getValue() const override;
        void setValue (float newValue) override;
        float getDefaultValue() const override;
        juce::String getName (int maximumStringLength) const override;
        juce::String getLabel() const override;
        int getNumSteps() const override;
        bool isDiscrete() const override;
        bool isBoolean() const override;
        juce::String getText (float normalisedValue, int maximumStringLength) const override;
        float getValueForText (const juce::String& text) const override;
        bool isOrientationInverted() const override;
        bool isAutomatable() const override;
        bool isMetaParameter() const override;
        juce::String getCurrentValueAsText() const override;
        juce::StringArray getAllValueStrings() const override;

        int getParameterIndex() const { return parameterIndex; }

    private:
        Parameter& parameter() const;

        QuorvaneLabsAudioProcessor& owner;
        const int parameterIndex;
    };

    /** Wraps the host's play head; in REAPER it also drives the transport and the edit cursor. */
    class QuorvaneLabsAudioPlayHead : public juce::AudioPlayHead
    {
    public:
        QuorvaneLabsAudioPlayHead (QuorvaneLabsAudioProcessor& owner, juce::AudioPlayHead* hostPlayHead);

        juce::Optional<PositionInfo> getPosition() const override;
        bool canControlTransport() override;
        void transportPlay (bool shouldStartPlaying) override;
        void transportRecord (bool shouldStartRecording) override;
        void transportRewind() override;
        void setPosition (double seconds);

        juce::AudioPlayHead* getHostPlayHead() const { return hostPlayHead; }

    private:
        QuorvaneLabsAudioProcessor& owner;
        juce::AudioPlayHead* hostPlayHead;
    };

    /** The current play-head wrapper (null before the host set one); the editor moves the host's edit
        cursor through it. */
    QuorvaneLabsAudioPlayHead* getPlayHeadWrapper() const { return playHeadWrapper.load(); }

protected:
    /** A class that overrides continueInChild says here when its part is whole: true as its constructor
        ends, false as its destructor begins. A fork under way holds it up until it has copied the instance, so
        that no instance becomes whole between that copy and the fork's copy of the process (the host may hold
        it by then). */
    void setWholeForForks (bool whole) noexcept;

    /** What makeWholeInChild builds: the product's part of an instance a forked child inherited, as its
        constructor and a prepare build it (thenPrepare: prepared as the last prepare left it, whether or not the
        host released it since). */
    virtual void buildAnewInChild (bool thenPrepare) { juce::ignoreUnused (thenPrepare); }

    // DataInterface: the editor's queries and commands find the instance whole.
    void makeWholeBeforeServing() override { makeWholeInChild(); }

    /** What setStateInformation restores of a chunk that StateChunk::readDocument gave (null: the data was
        refused and nothing changes but the name the host gave): a subclass that reads the chunk itself hands it
        over here, so that the text is parsed once. The extra state element takes the chunk's, but for its
        children named in childrenTaken and the values of its attributes named in valuesTaken, which the
        subclass reads from the document itself: the children stay out, the attributes stay empty. Message
        thread. */
    void restoreState (const StateChunk::Document* document, const std::vector<juce::String>& childrenTaken = {},
                       const std::vector<juce::String>& valuesTaken = {});

    /** Inside a block: true where this process is a child forked since the block began (code of the host's that
        the block called, its play head, or a signal handler forked, and the child came back into the block).
        What the block was using lay in memory the fork did not copy: the block stops, silent, and the instance is
        built anew at its next use. Audio thread. */
    bool forkedDuringThisBlock() const noexcept;

    /** Writes the state chunk as getStateInformation does (after updateNameFromHost, which the caller makes
        first), with `completeExtra` given the document's copy of the extra state element before its text is
        made: what a subclass writes only for the save goes there and is let go with the document, so the
        instance never keeps it, and its large blocks go in as blobs, written into the chunk straight from where
        they are kept. Message thread. */
    void writeStateChunk (juce::MemoryBlock& destData,
                          const std::function<void (juce::XmlElement& extra, StateChunk::Blobs& blobs)>& completeExtra);

    /** True while this thread stands in for the audio thread to deliver parameters (the stand-in lock held). */
    bool isStandingInOnThisThread() const noexcept { return standInThread.load() == juce::Thread::getCurrentThreadId(); }

    /** Standing in, a block that started meanwhile waits for this thread: the delivery stops between two
        parameters and leaves the rest to that block. */
    bool aBlockWaitsForThisStandIn() const noexcept;

    /** Inside a block of this thread: returns once `done` returns true, running meanwhile the edits other
        threads hand to the audio thread (runWithDsp), one of which may be what it waits for. Only a block that
        may wait (an offline one). */
    template <typename Done>
    void runEditsUntil (Done&& done) noexcept
    {
        while (! done())
            if (! runPendingEdit())
                std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    // DataInterface
    bool audioThreadMayRun() const noexcept override;
    bool isAudioThreadInBlock() const noexcept override { return audioInBlock.load (std::memory_order_relaxed); }

private:
    /** What the audio thread does for other threads when its next block starts. */
    enum BlockStartRequest : int
    {
        priorityRequested = 1,
        flushRequested = 2
    };

    /** Marks a block of `frames` frames of this processor running on the calling thread, for as long as it
        lives. `mayRun` is false when another thread stands in for the audio thread just now: the block is then
        skipped. */
    struct BlockScope
    {
        BlockScope (QuorvaneLabsAudioProcessor& p, int frames) noexcept;
        ~BlockScope() noexcept;
        QuorvaneLabsAudioProcessor& processor;
        bool mayRun = true;
    };

    /** An edit handed to the audio thread (runWithDsp). */
    struct DspEdit
    {
        const std::function<void()>* edit = nullptr;
        std::atomic<bool> done { false };
    };

    /** Whether this thread may stand in for the audio thread: it does not run (see audioThreadMayRun), or
        this thread is the one that ran the last block and is between blocks. */
    bool mayStandIn() const noexcept;
    /** Runs the delivery on this thread, standing in for the audio thread, if it does not run; false if it
        may (the delivery is then the next block's). */
    bool standInFor (const std::function<void()>& delivery);
    void takeBlockStartRequests();
    /** What every processBlock does around `body`, the product's block: on this instance's stack, in a
        BlockScope, after the requests a block takes first; a skipped block is silence. */
    template <typename Sample, typename Body>
    void runBlock (juce::AudioBuffer<Sample>& buffer, Body&& body);
    /** Runs the edit handed to the audio thread, if any; true if there was one. Inside a block. */
    bool runPendingEdit() noexcept;
    /** The values and a copy of the extra state into root; returns the copy. */
    juce::XmlElement& writeStateXml (juce::XmlElement& root);
    void readStateXml (const StateChunk::Document& document, const std::vector<juce::String>& childrenTaken,
                       const std::vector<juce::String>& valuesTaken);
    void deliverIfChanged (int index);
    int hostIndexOf (int index) const;

    ParamStateManager stateManager;
    GlobalParamList globalSettings { 7 };
    std::atomic<double> preparedSampleRate { 44100.0 };
    std::atomic<int> preparedBlockSize { 512 };
    double smootherRate = 0.0;
    juce::AudioProcessorParameter* bypassAdapter = nullptr;
    int bypassIndex = -1;
    std::vector<QuorvaneLabsAudioProcessorParameter*> hostParameters;
    std::atomic<bool> prepared { false };
    // Set by the first prepare for good: a release leaves the product's engine as that prepare made it.
    std::atomic<bool> preparedOnce { false };
    std::atomic<bool> editorOpenAtPrepare { false };
    int rotationCounter = 0;
    std::vector<int> priorityParameters;
    std::atomic<int> requestedLatency { 0 };
    std::atomic<bool> latencyChangePending { false };
    std::atomic<bool> latencyChanged { false };
    std::atomic<int> latencyBeforeChange { 0 };
    std::atomic<int> reportedLatency { 0 }; // what reportRequestedLatency last told the host
    std::atomic<bool> alwaysHighestQualityWhenRendering { false };
    juce::String instanceName;
    bool instanceNameIsAutomatic = true;
    juce::XmlElement extraState { "param" };
    std::unique_ptr<ReaperBridge> reaperBridge;
    std::atomic<QuorvaneLabsAudioPlayHead*> playHeadWrapper { nullptr };
    std::unique_ptr<QuorvaneLabsAudioPlayHead> ownedPlayHead;
    AudioMemory::Array<double> doubleStorage;
    juce::AudioBuffer<double> doubleBuffer; // refers to doubleStorage
    std::atomic<int> blockStartRequests { 0 };
    std::atomic<bool> audioInBlock { false };
    std::atomic<bool> wholeForForks { false };
    // Set by every block, cleared by the host's signals that it stopped (reset, release, prepare).
    std::atomic<bool> processing { false };
    std::atomic<juce::Thread::ThreadID> blockThread { nullptr }; // the thread of the current or last block
    std::atomic<juce::Thread::ThreadID> standInThread { nullptr };
    std::atomic<juce::uint32> lastBlockEndMs { 0 };
    std::atomic<juce::uint32> idleAfterMs { 500 }; // no block for this long: the host does not process
    std::atomic<double> blockPeriodMs { 10.0 };
    std::atomic<std::uint32_t> skippedBlocks { 0 };
    std::atomic<DspEdit*> pendingEdit { nullptr };
    std::mutex editPosters; // one runWithDsp at a time
    // In a forked child: the instance is still to be built anew there (makeWholeInChild), by one thread at a time.
    std::uint32_t blockGeneration = 0; // the process's children at the start of the block under way (audio thread)
    std::atomic<bool> toBuildInChild { false };
    std::atomic<juce::Thread::ThreadID> childBuilder { nullptr };
    std::mutex childBuild;

    /** Reports the requested latency on the message thread. */
    struct LatencyReporter : juce::AsyncUpdater
    {
        explicit LatencyReporter (QuorvaneLabsAudioProcessor& p) : owner (p) {}
        void handleAsyncUpdate() override { owner.reportRequestedLatency(); }
        QuorvaneLabsAudioProcessor& owner;
    };
    LatencyReporter latencyReporter { *this };
    std::unique_ptr<ToolkitHold> toolkitHold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneLabsAudioProcessor)
};

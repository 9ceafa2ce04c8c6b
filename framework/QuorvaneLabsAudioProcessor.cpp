#include "framework/QuorvaneLabsAudioProcessor.h"

#include "framework/DiscreteParameter.h"
#include "framework/FrameworkInfo.h"
#include "framework/LastInstanceHook.h"
#include "framework/MillisecondCounter.h"
#include "framework/ReaperVendorQuery.h"
#include "framework/StateChunk.h"
#include "juce/JuceProcessLocks.h"

#include "dsp/ForkMutex.h"

#include <chrono>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
 #include <pthread.h>
#endif

const juce::String QuorvaneLabsAudioProcessor::displayName { "VEK Sulcato ZAN" };
const juce::String QuorvaneLabsAudioProcessor::confFileName { "VEK Sulcato ZAN.conf" };
const juce::String QuorvaneLabsAudioProcessor::stateRootTag { "VEKSulcatoZAN" };
const juce::String QuorvaneLabsAudioProcessor::versionText { "1.0.5" };
const juce::String QuorvaneLabsAudioProcessor::hostBypassAttribute { "hostBypass" };

namespace
{
struct LiveInstances
{
    juce::CriticalSection lock;
    // Held only while a node goes into or out of the set (made and freed outside it: a fork's prepare handler
    // waits for it, and the allocator's locks may be taken by then) or an instance becomes whole or stops being
    // so, and by a fork until it has returned in the parent, so that the child's handler walks a whole set of
    // instances as whole as the copy of their memory says. The lock above may be held for long, and a fork must
    // not wait for that. A fork made by a signal handler on a thread that holds it leaves it to that thread.
    ForkMutex changing;
    bool changingWhenForked = false; // by the thread that forked: the set may be halfway through a change
    std::set<QuorvaneLabsAudioProcessor*> instances;
};

LiveInstances& liveInstances();

std::atomic<bool> forkedChild { false };
std::atomic<QuorvaneLabsAudioProcessor::WrapperParameters> wrapperParameters { nullptr };
std::atomic<bool> toolkitInherited { false };
// How many forks made this process, counted in each child as it starts: a block that began before compares.
std::atomic<std::uint32_t> childGeneration { 0 };

// In a child process made by fork (a host's worker, a script's process pool) every instance it inherited, its
// memory its own by now, hears that the threads it knew are gone.
void continueLiveInstancesInChild()
{
    forkedChild = true;
    childGeneration.fetch_add (1);
    // The toolkit's message thread exists only in the parent: the one thread here takes its place, as a host's
    // own thread does where the host runs the toolkit's messages. Every wait for the message thread (the
    // plug-in format's making and tearing down of instances) would otherwise last for ever.
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
    {
        messages->setCurrentThreadAsMessageThread();
        toolkitInherited = true;
    }
    auto& live = liveInstances();
    AudioMemory::remakeInChild (live.lock);
    // A child without copies of its parent's audio memory has none of the instances it would inherit, nor one
    // whose fork met its own thread changing the set, which it leaves as that left it (never walked nor freed).
    if (live.changingWhenForked)
        ::new (static_cast<void*> (&live.instances)) std::set<QuorvaneLabsAudioProcessor*>();
    else if (! AudioMemory::hasCopies())
        live.instances.clear();
    for (auto* instance : live.instances)
        instance->continueInChildAsFarAsMade();
    AudioMemory::remakeInChild (live.changing);
}

// Locks JUCE keeps private. An explicit instantiation may name a private member; it hands the lock out through a
// function of its tag's.
template <typename Tag, typename Owner, juce::CriticalSection Owner::*member>
struct PrivateLock
{
    friend juce::CriticalSection& privateLock (Owner& owner, Tag) { return owner.*member; }
};

// JUCE's string pool (every Identifier, every XML name: states, presets, settings). Held across a fork, so that
// a child finds the pool free and whole: the pool's work is short and waits for nothing else.
struct StringPoolLock {};
juce::CriticalSection& privateLock (juce::StringPool&, StringPoolLock);
template struct PrivateLock<StringPoolLock, juce::StringPool, &juce::StringPool::lock>;

// In an instance's own memory, which a fork copies while the parent's threads go on: a host's listener holds a
// parameter's listener lock while it takes over a value; the processor's guard its listeners and its editor.
struct ParameterListenerLock {};
struct ProcessorListenerLock {};
struct ProcessorEditorLock {};
juce::CriticalSection& privateLock (juce::AudioProcessorParameter&, ParameterListenerLock);
juce::CriticalSection& privateLock (juce::AudioProcessor&, ProcessorListenerLock);
juce::CriticalSection& privateLock (juce::AudioProcessor&, ProcessorEditorLock);
template struct PrivateLock<ParameterListenerLock, juce::AudioProcessorParameter, &juce::AudioProcessorParameter::listenerLock>;
template struct PrivateLock<ProcessorListenerLock, juce::AudioProcessor, &juce::AudioProcessor::listenerLock>;
template struct PrivateLock<ProcessorEditorLock, juce::AudioProcessor, &juce::AudioProcessor::activeEditorLock>;

juce::CriticalSection& stringPoolLock() { return privateLock (juce::StringPool::getGlobalPool(), StringPoolLock {}); }

// JUCE's own locks of the process, which the parent's threads take as they start, translate, make singletons or ask
// for the message thread, and the child as it goes on. A thread's record, the translations and the message thread's
// id are words that a copy finds whole at any instant: the child only finds their locks free. The list of
// singletons is moved and shifted under its lock, which the fork takes where it is free, never waiting (a signal
// handler's fork may run on the thread that holds it); a child whose fork found it held forgets the list and
// starts an empty one, so its toolkit's end deletes only the singletons it made (those it inherited had their
// threads in the parent).
bool singletonsTakenByFork = false; // forks come one at a time

void takeJuceLocksForFork() { singletonsTakenByFork = JuceProcessLocks::singletons().tryEnter(); }

void letGoOfJuceLocksAfterFork()
{
    if (singletonsTakenByFork)
        JuceProcessLocks::singletons().exit();
}

void remakeJuceLocksInChild()
{
    AudioMemory::remakeInChild (JuceProcessLocks::threadStart());
    AudioMemory::remakeInChild (JuceProcessLocks::translations());
    if (auto* messageThreadId = JuceProcessLocks::messageThreadId())
        AudioMemory::remakeInChild (*messageThreadId);
    if (! singletonsTakenByFork)
        JuceProcessLocks::setSingletonsAside();
    AudioMemory::remakeInChild (JuceProcessLocks::singletons());
}

LiveInstances& liveInstances()
{
    static LiveInstances live;
    static const bool handled = [] {
        (void) stringPoolLock();
        AudioMemory::addForkLock ([] { stringPoolLock().enter(); }, [] { stringPoolLock().exit(); },
                                  [] { AudioMemory::remakeInChild (stringPoolLock()); });
        AudioMemory::addForkLock (takeJuceLocksForFork, letGoOfJuceLocksAfterFork, remakeJuceLocksInChild);
        AudioMemory::addChildHandler (continueLiveInstancesInChild);
#if defined(__unix__) || defined(__APPLE__)
        // Made after the audio memory's, so that at a fork this prepare handler runs before theirs; the child
        // remakes the mutex in its handler above.
        pthread_atfork ([] { live.changingWhenForked = ! live.changing.takeForFork(); },
                        [] {
                            if (! live.changingWhenForked)
                                live.changing.unlock();
                        },
                        nullptr);
#endif
        return true;
    }();
    (void) handled;
    return live;
}

// Made as the library loads: a child forked while another thread made the first instance would wait for ever
// on the one-time set-up above.
[[maybe_unused]] const bool liveInstancesMade = (liveInstances(), true);

std::unique_ptr<Parameter> makeGlobalSetting (const char* id, int minimum, int maximum, int defaultValue, const char* texts)
{
    return std::make_unique<DiscreteParameter> (id, "", "", minimum, maximum, defaultValue, texts);
}
}

juce::CriticalSection& QuorvaneLabsAudioProcessor::getLiveInstancesLock() { return liveInstances().lock; }
juce::CriticalSection& QuorvaneLabsAudioProcessor::getStringPoolLock() { return stringPoolLock(); }
bool QuorvaneLabsAudioProcessor::isForkedChild() noexcept { return forkedChild.load(); }
bool QuorvaneLabsAudioProcessor::isToolkitInherited() noexcept { return toolkitInherited.load(); }

bool QuorvaneLabsAudioProcessor::forkedDuringThisBlock() const noexcept
{
    return childGeneration.load (std::memory_order_relaxed) != blockGeneration;
}
const std::set<QuorvaneLabsAudioProcessor*>& QuorvaneLabsAudioProcessor::getLiveInstances() { return liveInstances().instances; }

void QuorvaneLabsAudioProcessor::setWholeForForks (bool whole) noexcept
{
    const std::lock_guard<ForkMutex> changing (liveInstances().changing);
    wholeForForks.store (whole);
}

void QuorvaneLabsAudioProcessor::continueInChildAsFarAsMade() noexcept
{
    if (wholeForForks.load())
        continueInChild();
    else
        QuorvaneLabsAudioProcessor::continueInChild();
}

void QuorvaneLabsAudioProcessor::continueInChild() noexcept
{
    // No block runs here, no thread stands in or waits for an edit, and the host's audio thread, which may have
    // held the callback lock at the fork, does not exist.
    audioInBlock = false;
    processing = false;
    blockThread = nullptr;
    standInThread = nullptr;
    pendingEdit = nullptr;
    AudioMemory::remakeInChild (const_cast<juce::CriticalSection&> (getCallbackLock()));
    remakeLocksInChild();
    // JUCE's own, which the copy may have found held by a thread of the parent: a JUCE lock records its holder,
    // and the system refuses a wait for a holder in another process (glibc then aborts the child).
    for (int i = 0; auto* lock = getToolkitLock (i); ++i)
        AudioMemory::remakeInChild (*lock);
    // An editor the parent had open is the parent's window: the child never hands it out.
    if (auto* inherited = getActiveEditor())
        editorBeingDeleted (inherited);
    AudioMemory::remakeInChild (editPosters);
    AudioMemory::remakeInChild (stateManager.getLock());
    AudioMemory::remakeInChild (childBuild);
    childBuilder = nullptr;
    toBuildInChild = true;
    (void) toolkitHold.release();
}

juce::CriticalSection* QuorvaneLabsAudioProcessor::getToolkitLock (int index) noexcept
{
    if (index == 0)
        return &privateLock (*this, ProcessorListenerLock {});
    if (index == 1)
        return &privateLock (*this, ProcessorEditorLock {});
    const auto& parameters = getParameters();
    if (juce::isPositiveAndBelow (index - 2, parameters.size()))
        return &privateLock (*parameters.getUnchecked (index - 2), ParameterListenerLock {});
    // The wrapper's own parameters lie in the heap with the rest of it, and a host's thread holds one's listener
    // lock as its change goes through (a program the host sets, on its audio thread).
    const int wrappers = index - 2 - parameters.size();
    const auto find = wrapperParameters.load();
    auto* parameter = find != nullptr && wrappers >= 0 ? find (*this, wrappers) : nullptr;
    return parameter != nullptr ? &privateLock (*parameter, ParameterListenerLock {}) : nullptr;
}

void QuorvaneLabsAudioProcessor::setWrapperParameters (WrapperParameters finder) noexcept
{
    wrapperParameters = finder;
}

void QuorvaneLabsAudioProcessor::makeWholeInChild (bool thenPrepare)
{
    if (! toBuildInChild.load())
        return;
    // The build's own calls into the instance find it as it is.
    const auto self = juce::Thread::getCurrentThreadId();
    if (childBuilder.load() == self)
        return;
    // A block builds holding the callback lock (the host's wrapper holds it), and a build's prepare takes it: every
    // builder takes it first, so that no thread waits for it holding the build, nor for the build holding it.
    const juce::ScopedLock callbacks (getCallbackLock());
    const std::lock_guard<std::mutex> building (childBuild);
    if (! toBuildInChild.load())
        return;
    childBuilder = self;
    const juce::ScopeGuard built { [this] { childBuilder = nullptr; } };
    // A release (the parent's or this child's) leaves the engine prepared, and a block the host sends without
    // preparing again runs it, as the parent's would: the build prepares one, and the instance stays released.
    const bool released = ! prepared.load();
    buildAnewInChild (thenPrepare && preparedOnce.load());
    if (released)
        prepared = false;
    toBuildInChild = false;
}

//==============================================================================
QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessor (std::unique_ptr<ParamManager> params,
                                                        const std::vector<ItemDescriptor>& dataItems,
                                                        const BusesProperties& buses,
                                                        const std::vector<int>& hostOrder)
    : juce::AudioProcessor (buses),
      DataInterface (const_cast<juce::CriticalSection&> (getCallbackLock()), dataItems),
      stateManager (std::move (params), confFileName)
{
    const int count = stateManager.getNumParameters();
    if ((int) hostOrder.size() == count && count > 0)
        stateManager.setHostParameterOrder (hostOrder);

    for (int position = 0; position < count; ++position)
    {
        const int index = stateManager.isHostOrderSet() ? hostOrder[(size_t) position] : position;
        auto* adapter = new QuorvaneLabsAudioProcessorParameter (*this, index);
        addParameter (adapter);
        hostParameters.push_back (adapter);
        if ((stateManager.getParameter (index).getTypeFlags() & Parameter::bypassParameter) != 0)
        {
            bypassAdapter = adapter;
            bypassIndex = index;
        }
    }

    for (int i = 0; i < count; ++i)
        if ((stateManager.getParameter (i).getTypeFlags() & Parameter::metaParameter) != 0)
            priorityParameters.push_back (i);

    globalSettings.setParameter (0, makeGlobalSetting ("sliderMode", 0, 1, 0, "velocity|linear"));
    globalSettings.setParameter (1, makeGlobalSetting ("mouseSensitivity", 1, 200, 100, ""));
    globalSettings.setParameter (2, makeGlobalSetting ("useOpenGL", 0, 1, 0, "no|yes"));
    globalSettings.setParameter (3, makeGlobalSetting ("checkForUpdate", 0, 1, 0, "no|yes"));
    globalSettings.setParameter (4, makeGlobalSetting ("showUpdateNotifications", 0, 1, 0, "no|yes"));
    globalSettings.setParameter (5, makeGlobalSetting ("cacheAnalyzedAudioFiles", 0, 1, 0, "no|yes"));
    juce::Random random;
    random.setSeedRandomly();
    globalSettings.setParameter (6, makeGlobalSetting ("id", 0, 100000000, random.nextInt (100000000), ""));
    globalSettings.buildDefaultSnapLists();
    globalSettings.setFileAndLoad ("global.conf");
    stateManager.setGlobalSettings (&globalSettings);

    juce::String value;
    if (stateManager.getSetting ("rendering", "always_highest_quality", value) && value.isNotEmpty())
        alwaysHighestQualityWhenRendering = value == "yes";
    else
        stateManager.setSetting ("rendering", "always_highest_quality", "no");

    setInstanceName ({}, true);

    for (auto* key : { "AAX_stepped_force_old_behavior", "AAX_useLegacyPluginID" })
        if (! stateManager.getSetting ("on_load", key, value))
            stateManager.setSetting ("on_load", key, "0");

    std::set<QuorvaneLabsAudioProcessor*> node { this };
    const juce::ScopedLock sl (getLiveInstancesLock());
    const std::lock_guard<ForkMutex> changing (liveInstances().changing);
    liveInstances().instances.merge (node);
}

QuorvaneLabsAudioProcessor::~QuorvaneLabsAudioProcessor()
{
    {
        const juce::ScopedLock sl (getLiveInstancesLock());
        std::set<QuorvaneLabsAudioProcessor*>::node_type node;
        {
            const std::lock_guard<ForkMutex> changing (liveInstances().changing);
            node = liveInstances().instances.extract (this);
        }
        if (liveInstances().instances.empty())
        {
            LastInstanceHook::run();
            ParamStateManager::releaseSharedConfiguration();
        }
    }
    juce::AudioProcessor::setPlayHead (nullptr);
    playHeadWrapper.store (nullptr);
    ownedPlayHead.reset();
    reaperBridge.reset();
}

const juce::String QuorvaneLabsAudioProcessor::getName() const { return displayName; }

//==============================================================================
void QuorvaneLabsAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    updateNameFromHost();
    prepared = false;
    processing = false;
    preparedSampleRate = sampleRate;
    preparedBlockSize = maximumExpectedSamplesPerBlock;

    if (sampleRate != smootherRate)
    {
        stateManager.setSampleRate (sampleRate);
        smootherRate = sampleRate;
    }

    {
        // The float bridge works in pieces of at most this many frames, so it never allocates per block; the
        // audio thread writes it, so it lives in AudioMemory.
        const int channels = std::max ({ getTotalNumInputChannels(), getTotalNumOutputChannels(), 1 });
        const int frames = std::max (maximumExpectedSamplesPerBlock, subBlockSize);
        AudioMemory::Array<double> storage ((size_t) channels * (size_t) frames);
        std::vector<double*> pointers ((size_t) channels);
        for (int ch = 0; ch < channels && storage; ++ch)
            pointers[(size_t) ch] = storage.get() + (size_t) ch * (size_t) frames;

        const juce::ScopedLock sl (getCallbackLock());
        editorOpenAtPrepare = getActiveEditor() != nullptr;
        std::swap (storage, doubleStorage);
        if (doubleStorage)
            doubleBuffer.setDataToReferTo (pointers.data(), channels, frames);
        else
            doubleBuffer = juce::AudioBuffer<double>(); // no memory: blocks come out silent, reading nothing freed
    }

    ParamStateManager::reloadConfIfChanged (confFileName);
    juce::String value;
    alwaysHighestQualityWhenRendering = stateManager.getSetting ("rendering", "always_highest_quality", value) && value == "yes";

    rotationCounter = 0;
    // Hosts say when they stop (reset, release); for one that simply stops calling, no block for four
    // periods (half a second at least, a second at most) means it stopped.
    const double periodMs = 1000.0 * std::max (1, maximumExpectedSamplesPerBlock) / std::max (1.0, sampleRate);
    blockPeriodMs = std::max (1.0, periodMs);
    idleAfterMs = (juce::uint32) juce::jlimit (500.0, 1000.0, 4.0 * periodMs);
    // From the first block on the audio thread answers the editor's plain queries and takes its changes.
    const StandInLock::ScopedLockType si (getStandInLock());
    lastBlockEndMs = millisecondCounter();
    prepared = true;
    preparedOnce = true;
}

bool QuorvaneLabsAudioProcessor::audioThreadMayRun() const noexcept
{
    if (! prepared.load())
        return false;
    if (audioInBlock.load())
        return true;
    if (! processing.load() || isSuspended())
        return false;
    return millisecondCounter() - lastBlockEndMs.load() < idleAfterMs.load();
}

bool QuorvaneLabsAudioProcessor::mayStandIn() const noexcept
{
    if (! audioThreadMayRun())
        return true;
    // A host may call from its audio thread between blocks (a state restore): nothing else runs a block then.
    return ! audioInBlock.load() && blockThread.load() == juce::Thread::getCurrentThreadId();
}

void QuorvaneLabsAudioProcessor::reset()
{
    processing = false;
}

void QuorvaneLabsAudioProcessor::releaseResources()
{
    processing = false;
    prepared = false;
    stateManager.resetSmoothers();
    requestedLatency = getLatencySamples();
    latencyChangePending = false;
}

//==============================================================================
template <typename Sample, typename Body>
void QuorvaneLabsAudioProcessor::runBlock (juce::AudioBuffer<Sample>& buffer, Body&& body)
{
    makeWholeInChild();
    // Nothing was sized for a block before the first prepare (no host should send one): it is silence.
    if (! preparedOnce.load (std::memory_order_relaxed))
    {
        buffer.clear();
        return;
    }
    // A fork made inside the block (by the host's code the block calls, or a signal handler) leaves a child that
    // comes back into it on this thread's stack, which the child has: the block sees it (forkedDuringThisBlock).
    // A block that the child runs from there is a block of its own.
    const auto outerGeneration = std::exchange (blockGeneration, childGeneration.load (std::memory_order_relaxed));
    const juce::ScopeGuard restored { [&] { blockGeneration = outerGeneration; } };
    const BlockScope inBlock (*this, buffer.getNumSamples());
    if (! inBlock.mayRun)
    {
        buffer.clear();
        return;
    }
    takeBlockStartRequests();
    body();
}

void QuorvaneLabsAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, [&] {
        // JUCE 7's wrappers never call processBlockBypassed while a bypass parameter exists.
        const bool bypassed = bypassAdapter != nullptr && bypassAdapter->getValue() >= 0.5f;
        processBlockFloat (buffer, midi, bypassed);
    });
}

void QuorvaneLabsAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, [&] {
        const juce::ScopedNoDenormals noDenormals;
        const bool bypassed = bypassAdapter != nullptr && bypassAdapter->getValue() >= 0.5f;
        // Output-only channels (a second output bus) start silent; the product may write them.
        for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());
        processBlockDouble (buffer, midi, bypassed);
    });
}

void QuorvaneLabsAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, [&] { processBlockFloat (buffer, midi, true); });
}

void QuorvaneLabsAudioProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    runBlock (buffer, [&] {
        const juce::ScopedNoDenormals noDenormals;
        processBlockDouble (buffer, midi, true);
    });
}

// The block announces itself, then looks at the stand-in lock: held means another thread began doing this
// thread's part before it could see the block (the host resumes after it stopped processing), so the block
// must not touch the processor's state yet. What a thread does standing in is short (a parameter flush, a
// query's answers, the swap of a change made beforehand), and it stops between two deliveries or answers
// once it sees the block: a real-time block looks again for up to a quarter of its period (standInSpinSeconds
// at least), spinning, never sleeping, and once more after that (this thread may have lost its core
// meanwhile), and is skipped (silence, counted) only when the lock stays held. What the period leaves is
// ample for the block's own work. Offline the render waits, losing nothing.
QuorvaneLabsAudioProcessor::BlockScope::BlockScope (QuorvaneLabsAudioProcessor& p, int frames) noexcept
    : processor (p)
{
    p.blockThread.store (juce::Thread::getCurrentThreadId());
    p.audioInBlock.store (true);
    p.processing.store (true);
    const auto& standIn = p.getStandInLock();
    if (! standIn.isHeld())
        return;

    if (p.isNonRealtime())
    {
        while (standIn.isHeld())
            std::this_thread::yield();
        return;
    }

    const auto start = juce::Time::getHighResolutionTicks();
    // This block's own period: a host may announce its largest block at prepare and send far smaller ones.
    const double periodSeconds = std::max (0, frames) / std::max (1.0, p.preparedSampleRate.load());
    const auto limit = juce::Time::secondsToHighResolutionTicks (std::max (standInSpinSeconds, 0.25 * periodSeconds));
    for (bool last = false; standIn.isHeld();)
    {
        if (last)
        {
            mayRun = false;
            p.skippedBlocks.fetch_add (1);
            return;
        }
        last = juce::Time::getHighResolutionTicks() - start >= limit;
    }
}

QuorvaneLabsAudioProcessor::BlockScope::~BlockScope() noexcept
{
    processor.lastBlockEndMs.store (millisecondCounter());
    processor.audioInBlock.store (false);
}

bool QuorvaneLabsAudioProcessor::runPendingEdit() noexcept
{
    if (pendingEdit.load (std::memory_order_relaxed) == nullptr)
        return false;
    // While a fork copies, the edit waits for a later block: the fork never waits for this thread.
    const AudioMemory::ScopedChangeUnlessForking whole;
    if (! whole.began)
        return false;
    auto* e = pendingEdit.exchange (nullptr);
    if (e == nullptr)
        return false;
    const juce::ScopedNoDenormals noDenormals;
    (*e->edit)();
    e->done.store (true);
    return true;
}

// Audio thread, before the block: what other threads handed over since the last one. The flush delivers
// what the editor's flush would have delivered had it found the processor lock free just before this block.
void QuorvaneLabsAudioProcessor::takeBlockStartRequests()
{
    runPendingEdit();

    if (blockStartRequests.load (std::memory_order_relaxed) == 0)
        return;

    const int requests = blockStartRequests.exchange (0);
    if ((requests & flushRequested) != 0)
    {
        flushParameterChanges(); // the priority parameters first
    }
    else if ((requests & priorityRequested) != 0)
    {
        const juce::ScopedNoDenormals noDenormals;
        applyPriorityParameterChanges();
    }
}

void QuorvaneLabsAudioProcessor::processBlockFloat (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numInputs = getTotalNumInputChannels();
    const int channels = std::min (doubleBuffer.getNumChannels(), std::max (numInputs, getTotalNumOutputChannels()));
    const int capacity = doubleBuffer.getNumSamples();
    const int total = buffer.getNumSamples();

    if (channels == 0 || capacity == 0)
    {
        buffer.clear();
        return;
    }

    // A host may send more frames than it announced: work in pieces that fit the prepared buffer.
    for (int offset = 0; offset < total; offset += capacity)
    {
        const int n = std::min (capacity, total - offset);
        juce::AudioBuffer<double> piece (doubleBuffer.getArrayOfWritePointers(), channels, 0, n);
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dest = piece.getWritePointer (ch);
            if (ch < numInputs && ch < buffer.getNumChannels())
            {
                const auto* src = buffer.getReadPointer (ch, offset);
                for (int i = 0; i < n; ++i)
                    dest[i] = (double) src[i];
            }
            else
            {
                juce::FloatVectorOperations::clear (dest, n);
            }
        }

        processBlockDouble (piece, midi, bypassed);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* dest = buffer.getWritePointer (ch, offset);
            if (ch < channels && ch < getTotalNumOutputChannels())
            {
                const auto* src = piece.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                    dest[i] = (float) src[i];
            }
            else
            {
                juce::FloatVectorOperations::clear (dest, n);
            }
        }
    }
}

void QuorvaneLabsAudioProcessor::processBlockDouble (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool)
{
}

juce::AudioProcessorParameter* QuorvaneLabsAudioProcessor::getBypassParameter() const { return bypassAdapter; }

//==============================================================================
void QuorvaneLabsAudioProcessor::deliverIfChanged (int index)
{
    if (stateManager.testAndClearParameterFlags (index, Parameter::processorBit))
        parameterChanged (index);
}

bool QuorvaneLabsAudioProcessor::aBlockWaitsForThisStandIn() const noexcept
{
    return isStandingInOnThisThread() && audioInBlock.load();
}

void QuorvaneLabsAudioProcessor::applyPriorityParameterChanges()
{
    for (int index : priorityParameters)
    {
        if (aBlockWaitsForThisStandIn())
        {
            blockStartRequests.fetch_or (priorityRequested); // the rest is that block's
            return;
        }
        deliverIfChanged (index);
    }
}

void QuorvaneLabsAudioProcessor::processParameterChanges (int numSamples)
{
    applyPriorityParameterChanges();

    rotationCounter += numSamples;
    if (rotationCounter > 1000000000)
        rotationCounter = 0;

    if (const int n = stateManager.getNumParameters(); n > 0)
        deliverIfChanged ((rotationCounter / subBlockSize) % n);

    processPendingFromAudioThread();
}

void QuorvaneLabsAudioProcessor::applyAllParameterChanges()
{
    if (isRemote())
        return;

    const juce::ScopedLock sl (getCallbackLock());
    const juce::ScopedNoDenormals noDenormals;
    applyPriorityParameterChanges();
    for (int i = 0; i < stateManager.getNumParameters(); ++i)
        deliverIfChanged (i);
    stateManager.takeFlags();
}

void QuorvaneLabsAudioProcessor::flushParameterChanges()
{
    if (isRemote())
        return;

    const juce::ScopedNoDenormals noDenormals;
    applyPriorityParameterChanges();

    const int count = stateManager.getNumParameters();
    int budget = getBlockSize() / subBlockSize;
    if (budget == 0 || ! isHostProcessing())
        budget = count;

    int delivered = 0;
    for (int pass = 0; pass < 3 && delivered < budget; ++pass)
    {
        int deliveredThisPass = 0;
        for (int i = 0; i < count && delivered < budget; ++i)
        {
            if (aBlockWaitsForThisStandIn())
            {
                blockStartRequests.fetch_or (flushRequested); // the rest is that block's
                return;
            }
            if (stateManager.testAndClearParameterFlags (i, Parameter::processorBit))
            {
                parameterChanged (i);
                ++delivered;
                ++deliveredThisPass;
            }
        }
        if (deliveredThisPass == 0)
            break;
    }

    stateManager.takeFlags();
}

void QuorvaneLabsAudioProcessor::tryFlushParameterChanges()
{
    requestParameterFlush();
    updateHostDisplay();
}

void QuorvaneLabsAudioProcessor::requestParameterFlush()
{
    if (isRemote())
        return;

    if (isInsideBlockOnThisThread())
    {
        flushParameterChanges();
        return;
    }

    // Standing in for an audio thread that does not run: whether it may is decided under the stand-in lock.
    if (standInFor ([this] { flushParameterChanges(); }))
        return;
    blockStartRequests.fetch_or (flushRequested);
}

bool QuorvaneLabsAudioProcessor::standInFor (const std::function<void()>& delivery)
{
    if (audioThreadMayRun())
        return false;
    {
        const StandInLock::ScopedLockType si (getStandInLock());
        if (audioThreadMayRun())
            return false;
        standInThread = juce::Thread::getCurrentThreadId();
        delivery();
        standInThread = nullptr;
    }
    return true;
}

void QuorvaneLabsAudioProcessor::runWithDsp (const std::function<void()>& edit)
{
    if (isInsideBlockOnThisThread())
    {
        edit();
        return;
    }

    const std::lock_guard<std::mutex> oneAtATime (editPosters);
    // A fork never copies the instance halfway through an edit: it waits for the one under way, whoever runs
    // it, or the edit waits for the fork. Begun after the stand-in lock, as a prepare begins its own, and never
    // while waiting for the audio thread, which a fork must not wait for.
    DspEdit handed;
    handed.edit = &edit;
    for (;;)
    {
        if (mayStandIn())
        {
            const StandInLock::ScopedLockType si (getStandInLock());
            if (mayStandIn())
            {
                const AudioMemory::ScopedChange whole;
                edit();
                return;
            }
        }

        // The audio thread runs it when its next block starts. If the host stops meanwhile, the edit is
        // taken back and run here; one the audio thread took already is waited for.
        pendingEdit.store (&handed);
        while (! handed.done.load())
        {
            auto* expected = &handed;
            if (mayStandIn() && pendingEdit.compare_exchange_strong (expected, nullptr))
                break;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        if (handed.done.load())
            return;
    }
}

int QuorvaneLabsAudioProcessor::hostIndexOf (int index) const
{
    return stateManager.isHostOrderSet() ? stateManager.getHostIndexOfParameter (index) : index;
}

void QuorvaneLabsAudioProcessor::notifyHostOfParameterChanges()
{
    if (isInsideBlockOnThisThread())
    {
        applyPriorityParameterChanges();
        return;
    }

    // Before the next block, as when this waited for the processor lock; or now, standing in for an audio
    // thread that does not run.
    if (! standInFor ([this] { applyPriorityParameterChanges(); }))
        blockStartRequests.fetch_or (priorityRequested);
    sendChangedValuesToHost();
}

void QuorvaneLabsAudioProcessor::sendChangedValuesToHost()
{
    jassert (! isInsideBlockOnThisThread());
    for (int i = 0; i < stateManager.getNumParameters(); ++i)
    {
        if (! stateManager.testAndClearParameterFlags (i, Parameter::hostBit))
            continue;

        const float v = stateManager.normaliseForHost (i, stateManager.getParameterNormalised (i));
        const int h = hostIndexOf (i);
        if (juce::isPositiveAndBelow (h, (int) hostParameters.size()))
            hostParameters[(size_t) h]->sendValueChangedMessageToListeners (v); // informs the host; never calls setValue
    }
}

void QuorvaneLabsAudioProcessor::setParameterFromEditor (int index, float normalised)
{
    stateManager.setParameterNormalised (index, normalised);
    requestParameterFlush();

    // The host bit is taken before the value is read: a change made while the host takes this one over (the
    // play head loading a side) keeps its bit, and the host hears of it too.
    stateManager.testAndClearParameterFlags (index, Parameter::hostBit);
    const float v = stateManager.normaliseForHost (index, stateManager.getParameterNormalised (index));
    const int h = hostIndexOf (index);
    if (juce::isPositiveAndBelow (h, (int) hostParameters.size()))
        hostParameters[(size_t) h]->sendValueChangedMessageToListeners (v);
}

void QuorvaneLabsAudioProcessor::beginHostGesture (int hostPosition)
{
    if (juce::isPositiveAndBelow (hostPosition, (int) hostParameters.size()))
        hostParameters[(size_t) hostPosition]->beginChangeGesture();
}

void QuorvaneLabsAudioProcessor::endHostGesture (int hostPosition)
{
    if (juce::isPositiveAndBelow (hostPosition, (int) hostParameters.size()))
        hostParameters[(size_t) hostPosition]->endChangeGesture();
}

//==============================================================================
void QuorvaneLabsAudioProcessor::setLatencyDeferred (int samples)
{
    if (samples == requestedLatency)
        return;
    // What the editor announces is a change made while the host processes (told at once or not): from the
    // latency the host had at the first change it has not yet taken.
    requestedLatency = samples;
    if (! latencyChanged.exchange (true))
        latencyBeforeChange = isHostProcessing() ? reportedLatency.load() : samples;

    // VST and VST3 hosts take a new latency while they play, as do Audio Unit hosts REAPER and Logic and AAX
    // hosts; the others learn it at the next report.
    const juce::PluginHostType host;
    const bool takenWhilePlaying = wrapperType == wrapperType_VST || wrapperType == wrapperType_VST3
                                || (wrapperType == wrapperType_AudioUnit && (host.isReaper() || host.isLogic()))
                                || wrapperType == wrapperType_AAX;
    if (! takenWhilePlaying && isHostProcessing())
    {
        latencyChangePending = true;
        return;
    }

    // From the message thread, which the wrappers tell their hosts on: the engine's new latency is set on the
    // thread that built the engine.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || messages->isThisTheMessageThread())
    {
        reportRequestedLatency();
        return;
    }
    latencyChangePending = true;
    // A forked child posts nothing to the toolkit's message queue: a thread of its parent may have held the
    // queue's lock at the fork, which no thread here would ever let go, and nothing here runs its messages
    // anyway. The next prepare reports it.
    if (! isForkedChild())
        latencyReporter.triggerAsyncUpdate();
}

void QuorvaneLabsAudioProcessor::reportLatencyWhilePreparing (int samples)
{
    if (samples != requestedLatency.exchange (samples))
    {
        latencyBeforeChange = samples; // the host takes it with the preparation: nothing to announce
        latencyChanged = true;
    }
    reportRequestedLatency();
}

bool QuorvaneLabsAudioProcessor::takeLatencyChangePending (bool clear)
{
    return clear ? latencyChangePending.exchange (false) : latencyChangePending.load();
}

bool QuorvaneLabsAudioProcessor::takeLatencyChanged() { return latencyChanged.exchange (false); }

void QuorvaneLabsAudioProcessor::reportRequestedLatency()
{
    const int samples = requestedLatency;
    latencyChangePending = false;
    reportedLatency = samples;
    if (samples != getLatencySamples())
        setLatencySamples (samples);
}

void QuorvaneLabsAudioProcessor::setHighestQualityRendering (bool on)
{
    alwaysHighestQualityWhenRendering = on;
    stateManager.setSetting ("rendering", "always_highest_quality", on ? "yes" : "no");
}

bool QuorvaneLabsAudioProcessor::isHostProcessing() const
{
    return ReaperBridge::isHostProcessing (reaperBridge.get(), prepared.load());
}

//==============================================================================
void QuorvaneLabsAudioProcessor::setInstanceName (const juce::String& name, bool makeUnique)
{
    const juce::ScopedLock sl (getLiveInstancesLock());

    auto takenByOther = [this] (const juce::String& candidate) {
        for (auto* other : liveInstances().instances)
            if (other != this && other->instanceName == candidate)
                return true;
        return false;
    };

    if (makeUnique)
    {
        const auto base = name.isNotEmpty() ? name : displayName;
        for (int n = 1; n <= 999; ++n)
        {
            const auto candidate = base + " (" + juce::String (n) + ")";
            if (! takenByOther (candidate))
            {
                instanceName = candidate;
                instanceNameIsAutomatic = name.isEmpty();
                return;
            }
        }
        return;
    }

    if (! takenByOther (name))
    {
        instanceName = name;
        instanceNameIsAutomatic = false;
        return;
    }

    if (name.isNotEmpty() && juce::CharacterFunctions::isDigit (name.getLastCharacter()) && name.containsChar (' '))
        setInstanceName (name.substring (0, name.lastIndexOfChar (' ')), true);
}

bool QuorvaneLabsAudioProcessor::isInstanceNameUnique (const juce::String& name) const
{
    const juce::ScopedLock sl (getLiveInstancesLock());
    for (auto* instance : liveInstances().instances)
        if (instance->instanceName == name)
            return false;
    return true;
}

juce::String QuorvaneLabsAudioProcessor::getInstanceName() const
{
    const juce::ScopedLock sl (getLiveInstancesLock());
    return instanceName;
}

bool QuorvaneLabsAudioProcessor::isInstanceNameAutomatic() const
{
    const juce::ScopedLock sl (getLiveInstancesLock());
    return instanceNameIsAutomatic;
}

void QuorvaneLabsAudioProcessor::updateNameFromHost()
{
    if (reaperBridge == nullptr)
        return;

    reaperBridge->updateNameFromHost (isInstanceNameAutomatic(), [this] (const juce::String& n) { setInstanceName (n, true); });
}

//==============================================================================
int QuorvaneLabsAudioProcessor::getNumPrograms()
{
    return std::max (1, stateManager.getParamManager().getNumSlots());
}

int QuorvaneLabsAudioProcessor::getCurrentProgram()
{
    return stateManager.getParamManager().getCurrentPreset();
}

void QuorvaneLabsAudioProcessor::setCurrentProgram (int index)
{
    stateManager.selectPresetIfAvailable (index);
    requestParameterFlush();
}

const juce::String QuorvaneLabsAudioProcessor::getProgramName (int index)
{
    return stateManager.getPresetName (index);
}

void QuorvaneLabsAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    stateManager.renamePreset (index, newName);
}

//==============================================================================
juce::XmlElement& QuorvaneLabsAudioProcessor::writeStateXml (juce::XmlElement& root)
{
    const juce::ScopedLock sl (stateManager.getLock());
    stateManager.writeCurrentPresetXml (root);
    root.setAttribute ("currentPreset", stateManager.getParamManager().getCurrentPreset());
    // The host's bypass travels with the host's state (VST3 hosts expect it back after a restore), apart
    // from the parameter values: presets and state codes never carry it, and earlier builds read past it.
    if (bypassIndex >= 0)
        root.setAttribute (hostBypassAttribute, stateManager.getParameter (bypassIndex).getValueAsBool() ? "1" : "0");
    auto* extra = new juce::XmlElement (extraState);
    root.addChildElement (extra);
    return *extra;
}

void QuorvaneLabsAudioProcessor::readStateXml (const StateChunk::Document& document, const std::vector<juce::String>& childrenTaken,
                                               const std::vector<juce::String>& valuesTaken)
{
    const juce::ScopedLock sl (stateManager.getLock());
    auto& manager = stateManager.getParamManager();

    // What the values are read from: of the root's attributes and its "logical" element's, the first of each
    // name that is read (a preset element's, the current preset's, the host's bypass). The rest of the document
    // (the product element, most of the text) is not copied.
    const auto root = document.getRoot();
    const auto readAttributes = [&manager, &document] (pugi::xml_node from, juce::XmlElement& to) {
        for (const auto attribute : from.attributes())
            if (const auto name = juce::String::fromUTF8 (attribute.name());
                ! to.hasAttribute (name) && (manager.readsAttribute (name) || name == "currentPreset" || name == hostBypassAttribute))
                to.setAttribute (name, document.stringOf (attribute));
    };
    juce::XmlElement values (stateRootTag);
    readAttributes (root, values);
    if (const auto logical = StateChunk::Document::childNamed (root, "logical"))
        readAttributes (logical, *values.createNewChildElement (juce::String::fromUTF8 (logical.name())));

    // Values the chunk lacks keep their current value.
    PresetSlot slot (manager.getCount());
    manager.captureValuesInto (slot);
    slot.partial = true;
    values.setAttribute ("_Partial_", 1);
    manager.readPresetElement (slot, values);

    for (int i = 0; i < manager.getCount(); ++i)
        if (slot.setBits[(size_t) i])
            manager.getParameter (i).setValue (slot.valueAt (i), false);
    manager.mergeProperties (slot.properties);

    if (values.hasAttribute ("currentPreset"))
        manager.setCurrentPreset (juce::jlimit (0, manager.getNumSlots() - 1, values.getIntAttribute ("currentPreset")));

    // States saved before the bypass was kept leave it as it is; so does anything but "0" or "1".
    const auto bypass = values.getStringAttribute (hostBypassAttribute);
    if (bypassIndex >= 0 && (bypass == "0" || bypass == "1"))
        manager.getParameter (bypassIndex).setNormalisedValue (bypass == "1" ? 1.0f : 0.0f, false, Parameter::valueChangedBits);

    if (const auto extra = StateChunk::Document::childNamed (root, "param"))
        extraState = *document.toXmlElement (extra, childrenTaken, valuesTaken);
}

void QuorvaneLabsAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    updateNameFromHost();
    writeStateChunk (destData, nullptr);
}

void QuorvaneLabsAudioProcessor::writeStateChunk (juce::MemoryBlock& destData,
                                                  const std::function<void (juce::XmlElement&, StateChunk::Blobs&)>& completeExtra)
{
    juce::XmlElement root (stateRootTag);
    auto& extra = writeStateXml (root);
    // Outside the state lock: the subclass's part may be tens of megabytes.
    StateChunk::Blobs blobs;
    if (completeExtra != nullptr)
        completeExtra (extra, blobs);
    StateChunk::write (root, destData, blobs);
}

void QuorvaneLabsAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (StateChunk::readDocument (data, sizeInBytes, stateRootTag).get());
}

void QuorvaneLabsAudioProcessor::restoreState (const StateChunk::Document* document, const std::vector<juce::String>& childrenTaken,
                                               const std::vector<juce::String>& valuesTaken)
{
    updateNameFromHost();
    if (document != nullptr)
        readStateXml (*document, childrenTaken, valuesTaken);
}

//==============================================================================
void QuorvaneLabsAudioProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // Some hosts hand over the same play head with every block: keep the wrapper then, so the audio
    // thread never allocates here.
    if (newPlayHead != nullptr && newPlayHead == ownedPlayHead.get())
        return;
    if (ownedPlayHead != nullptr && ownedPlayHead->getHostPlayHead() == newPlayHead)
        return;

    auto wrapper = std::make_unique<QuorvaneLabsAudioPlayHead> (*this, newPlayHead);
    juce::AudioProcessor::setPlayHead (wrapper.get());
    playHeadWrapper.store (wrapper.get());
    ownedPlayHead = std::move (wrapper);
}

juce::pointer_sized_int QuorvaneLabsAudioProcessor::handleVstManufacturerSpecific (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt)
{
    struct Access : ReaperVendorQuery::ParameterAccess
    {
        explicit Access (ParamStateManager& s) : state (s) {}
        int getNumSteps (int i) const override { return state.getParameter (i).getNumSteps(); }
        bool textToNormalised (int i, const juce::String& text, double& n) const override
        {
            float f = 0.0f;
            const bool ok = state.parameterTextToNormalised (i, text, f);
            n = f;
            return ok;
        }
        ParamStateManager& state;
    } access (stateManager);

    return ReaperVendorQuery::handle (index, value, ptr, opt, access);
}

void QuorvaneLabsAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    if (reaperBridge == nullptr)
        reaperBridge = ReaperBridge::bindVst2 (std::move (callback), ReaperBridge::isReaperHost());
}

void QuorvaneLabsAudioProcessor::setIHostApplication (Steinberg::FUnknown* context)
{
    if (reaperBridge == nullptr && context != nullptr)
        reaperBridge = ReaperBridge::bindVst3 (context);
}

//==============================================================================
bool QuorvaneLabsAudioProcessor::hasReaperRegionApi() const { return reaperBridge != nullptr && reaperBridge->hasRegionApi(); }
bool QuorvaneLabsAudioProcessor::hasReaperMarkerApi() const { return reaperBridge != nullptr && reaperBridge->hasMarkerApi(); }

std::vector<HostRegion> QuorvaneLabsAudioProcessor::getHostRegions() const
{
    return reaperBridge != nullptr ? reaperBridge->getRegions() : std::vector<HostRegion>();
}

int QuorvaneLabsAudioProcessor::addHostRegion (double start, double end, const juce::String& name, juce::Colour colour) const
{
    return reaperBridge != nullptr ? reaperBridge->addRegion (start, end, name, colour) : -1;
}

bool QuorvaneLabsAudioProcessor::deleteHostRegion (int number) const
{
    return reaperBridge != nullptr && reaperBridge->deleteRegion (number);
}

std::vector<HostMarker> QuorvaneLabsAudioProcessor::getHostMarkers() const
{
    return reaperBridge != nullptr ? reaperBridge->getMarkers() : std::vector<HostMarker>();
}

int QuorvaneLabsAudioProcessor::addHostMarker (double position, const juce::String& name, juce::Colour colour) const
{
    return reaperBridge != nullptr ? reaperBridge->addMarker (position, name, colour) : -1;
}

bool QuorvaneLabsAudioProcessor::setHostMarker (int number, double position, const juce::String& name, juce::Colour colour) const
{
    return reaperBridge != nullptr && reaperBridge->setMarker (number, position, name, colour);
}

bool QuorvaneLabsAudioProcessor::deleteHostMarker (int number) const
{
    return reaperBridge != nullptr && reaperBridge->deleteMarker (number);
}

//==============================================================================
QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::QuorvaneLabsAudioProcessorParameter (QuorvaneLabsAudioProcessor& o, int index)
    : owner (o), parameterIndex (index)
{
}

Parameter& QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::parameter() const
{
    return owner.stateManager.getParameter (parameterIndex);
}

float QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getValue() const
{
    return owner.stateManager.normaliseForHost (parameterIndex, parameter().getNormalisedValue());
}

void QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // Host automation: reaches the DSP and the editor, is not echoed to the host, records no undo, and
    // takes no lock (the host may call this on its audio thread).
    const float n = juce::jlimit (0.0f, 1.0f, owner.stateManager.denormaliseFromHost (parameterIndex, newValue));
    parameter().setNormalisedValue (n, false, Parameter::valueChangedBits & ~Parameter::hostBit);
}

float QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getDefaultValue() const
{
    return parameter().valueToNormalised (parameter().getDefault());
}

juce::String QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getName (int) const { return parameter().getName(); }
juce::String QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getLabel() const { return parameter().getUnit(); }

int QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getNumSteps() const
{
    const int steps = parameter().getNumSteps();
    return steps != 0 ? steps : juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::isDiscrete() const { return parameter().getNumSteps() != 0; }
bool QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::isBoolean() const { return parameter().getNumSteps() == 2; }

juce::String QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getText (float normalisedValue, int) const
{
    return parameter().normalisedToText (owner.stateManager.denormaliseFromHost (parameterIndex, normalisedValue));
}

float QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getValueForText (const juce::String& text) const
{
    float n = 0.0f;
    if (! parameter().textToNormalised (text, n))
        return getValue(); // an unreadable text leaves the value where it is
    return owner.stateManager.normaliseForHost (parameterIndex, n);
}

bool QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::isOrientationInverted() const { return (parameter().getTypeFlags() & Parameter::inverted) != 0; }
bool QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::isAutomatable() const { return (parameter().getTypeFlags() & Parameter::notAutomatable) == 0; }
bool QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::isMetaParameter() const { return (parameter().getTypeFlags() & Parameter::metaParameter) != 0; }
juce::String QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getCurrentValueAsText() const { return parameter().getText(); }

juce::StringArray QuorvaneLabsAudioProcessor::QuorvaneLabsAudioProcessorParameter::getAllValueStrings() const
{
    juce::StringArray texts;
    auto& p = parameter();
    if (p.getNumSteps() != 0)
        for (int i = p.getMinimumInt(); i <= p.getMaximumInt(); ++i)
            texts.add (p.valueToText ((double) i));
    return texts;
}

//==============================================================================
QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead::QuorvaneLabsAudioPlayHead (QuorvaneLabsAudioProcessor& o, juce::AudioPlayHead* host)
    : owner (o), hostPlayHead (host)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead::getPosition() const
{
    return hostPlayHead != nullptr ? hostPlayHead->getPosition() : juce::nullopt;
}

bool QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead::canControlTransport() { return owner.reaperBridge != nullptr; }

void QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead::transportPlay (bool shouldStartPlaying)
{
    if (owner.reaperBridge != nullptr)
        owner.reaperBridge->transportPlay (shouldStartPlaying);
}

void QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead::transportRecord (bool shouldStartRecording)
{
    if (owner.reaperBridge != nullptr)
        owner.reaperBridge->transportRecord (shouldStartRecording);
}

void QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead::transportRewind()
{
    if (owner.reaperBridge != nullptr)
        owner.reaperBridge->transportRewind();
}

void QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead::setPosition (double seconds)
{
    if (owner.reaperBridge != nullptr)
        owner.reaperBridge->setEditCursor (seconds);
}

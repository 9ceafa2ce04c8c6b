/*
 * Drives the plug-in's processor base class as a host does, through blocks, adapters, state
 * chunks, buses and the play head, and as the product does, through flushes, latency requests and
 * settings. A parameter change travels as flag bits: a setter raises them, then a block, a
 * parameter pass or a flush takes them and calls parameterChanged. RecordingProcessor logs these
 * calls and the blocks in one vector, so tests can check order as well as number. Instance names,
 * the live instance list, the last-instance hook and the fake REAPER state are shared by the whole
 * process, so tests depend on processors being destroyed when they end.
 */
#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/LastInstanceHook.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "framework/StateChunk.h"
#include "tests/support/ReaperFakes.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Records every delivery; three plain parameters, one priority parameter, one bypass.
struct RecordingProcessor : QuorvaneLabsAudioProcessor
{
    // The values are indices into both the ParamManager and the host's getParameters(). `count`
    // must stay last: it sizes the manager and bounds the loop in the constructor.
    enum { gain, mode, meta, other, bypass, count };

    // Static, because its result is an argument of the base class constructor and no member of the
    // object exists at that point.
    static std::unique_ptr<ParamManager> params()
    {
        auto pm = std::make_unique<ParamManager> (count, 2, 2);
        pm->setParameter (gain, std::make_unique<DecibelParameter> ("Gain", "Gain", "dB", -24.0, 24.0, 0.0, 1));
        pm->setParameter (mode, std::make_unique<DiscreteParameter> ("Mode", "Mode", "", 0, 2, 0, "A|B|C"));
        pm->setParameter (meta, std::make_unique<DiscreteParameter> ("Meta", "Meta", "", 0, 10, 0, "", Parameter::metaParameter));
        pm->setParameter (other, std::make_unique<DecibelParameter> ("Other", "Other", "dB", -24.0, 24.0, 0.0, 1));
        // As the product's: the host's bypass, kept out of presets.
        pm->setParameter (bypass, std::make_unique<BooleanParameter> ("Bypass", "Bypass", "", false, "off|on",
                                                                      Parameter::bypassParameter | Parameter::notStored));
        // Comes after the last setParameter, when the parameter set is complete.
        pm->initialisePresetSlots();
        return pm;
    }

    RecordingProcessor()
        : QuorvaneLabsAudioProcessor (params(), {}, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()), {})
    {
        // Clears value bits left from construction, so that `delivered` later holds just the
        // changes a test makes itself.
        for (int i = 0; i < count; ++i)
            getStateManager().testAndClearParameterFlags (i, Parameter::valueChangedBits);
    }

    void parameterChanged (int index) override { delivered.push_back (index); }

    void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool bypassed) override
    {
        // Logged before the audio work, so a parameter index that stands ahead of the mark was
        // delivered before the block ran.
        delivered.push_back (blockMark);
        lastBypassed = bypassed;
        maxFrames = std::max (maxFrames, buffer.getNumSamples());
        // Doubles the audio, which lets a test see that a sample went through exactly once: 0.25
        // must come out as 0.5.
        buffer.applyGain (2.0);
    }

    // Negative, so it cannot be mistaken for a parameter index.
    static constexpr int blockMark = -1; // in `delivered`: a block ran
    std::vector<int> delivered;
    bool lastBypassed = false;
    int maxFrames = 0;
};

// Raises the value bits without forcing them, as an ordinary edit would; the test then chooses
// which route delivers the change.
void setParam (RecordingProcessor& p, int index, float normalised)
{
    p.getStateManager().getParameter (index).setNormalisedValue (normalised, false, Parameter::valueChangedBits);
}
}

TEST (QuorvaneLabsAudioProcessor, InstanceNamesAreUniqueAndReused)
{
    auto first = std::make_unique<RecordingProcessor>();
    auto second = std::make_unique<RecordingProcessor>();
    EXPECT_EQ (first->getInstanceName(), "VEK Sulcato ZAN (1)");
    EXPECT_EQ (second->getInstanceName(), "VEK Sulcato ZAN (2)");
    first.reset();
    // Takes the number that `first` gave back while `second` still holds (2).
    RecordingProcessor third;
    EXPECT_EQ (third.getInstanceName(), "VEK Sulcato ZAN (1)");
    EXPECT_TRUE (third.isInstanceNameAutomatic());

    struct Case { const char* taken; const char* asked; const char* result; };
    // `second` holds the taken name and `third` asks for the same one. "Drums 2" loses its number
    // and becomes "Drums (1)", whereas "Drums (2)" and plain "Drums" fall back to the automatic
    // name. The last row shows that a free name is accepted as it is.
    for (auto c : { Case { "Drums 2", "Drums 2", "Drums (1)" }, Case { "Drums (2)", "Drums (2)", "VEK Sulcato ZAN (1)" },
                    Case { "Drums", "Drums", "VEK Sulcato ZAN (1)" }, Case { "Bass", "Keys", "Keys" } })
    {
        second->setInstanceName (c.taken, false);
        // Returns to the automatic name first, so that the result of the previous row cannot pass
        // for the result of this one.
        third.setInstanceName ({}, true);
        third.setInstanceName (c.asked, false);
        EXPECT_EQ (third.getInstanceName(), c.result) << c.asked;
    }
    // `third` itself carries "Keys" after the last row, so the check counts the asking instance
    // too.
    EXPECT_FALSE (third.isInstanceNameUnique ("Keys"));
    EXPECT_TRUE (third.isInstanceNameUnique ("Nobody"));
}

TEST (QuorvaneLabsAudioProcessor, EachChangeReachesTheDspOnceInPriorityThenRotationOrder)
{
    RecordingProcessor p;
    setParam (p, RecordingProcessor::other, 0.7f);
    setParam (p, RecordingProcessor::meta, 0.5f);

    // `other` was changed first, yet `meta` arrives alone: the priority parameter is served in
    // this pass, while the rotation looks at `mode`, which has not changed, and `other` has to
    // wait for its turn.
    p.processParameterChanges (32); // rotation looks at parameter 1
    EXPECT_EQ (p.delivered, (std::vector<int> { RecordingProcessor::meta }));
    // Enough passes for the rotation to reach `other`. `meta` must not show up again, since
    // delivery took its bit.
    for (int i = 0; i < 10; ++i)
        p.processParameterChanges (32);
    EXPECT_EQ (p.delivered, (std::vector<int> { RecordingProcessor::meta, RecordingProcessor::other }));

    setParam (p, RecordingProcessor::gain, 0.9f);
    setParam (p, RecordingProcessor::mode, 1.0f);
    p.applyAllParameterChanges();
    p.applyAllParameterChanges();
    // Two deliveries from before plus `gain` and `mode`, which this call delivers together without
    // waiting for the rotation.
    EXPECT_EQ (p.delivered.size(), 4u) << "a second pass finds nothing new";
}

TEST (QuorvaneLabsAudioProcessor, HostAutomationReachesTheDspWithoutEchoingToTheHost)
{
    RecordingProcessor p;
    auto* adapter = p.getParameters()[RecordingProcessor::gain];
    // The adapter is the host's way in. It raises the processor bit so that the DSP hears of the
    // change, but not the host bit, which would send the value back to where it came from.
    // Automation adds no undo step either.
    adapter->setValue (1.0f);
    EXPECT_TRUE (p.getStateManager().getParameter (RecordingProcessor::gain).testChangeFlags (Parameter::processorBit));
    EXPECT_FALSE (p.getStateManager().getParameter (RecordingProcessor::gain).testChangeFlags (Parameter::hostBit));
    EXPECT_EQ (p.getStateManager().getUndoCount(), 0);
    // Text that cannot be read answers with the current value, and a nan is dropped, so the
    // adapter stays at 1.0.
    EXPECT_FLOAT_EQ (adapter->getValueForText ("not a number"), adapter->getValue());
    adapter->setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (adapter->getValue(), 1.0f);

    auto* modeAdapter = p.getParameters()[RecordingProcessor::mode];
    EXPECT_TRUE (modeAdapter->isDiscrete());
    EXPECT_FALSE (modeAdapter->isBoolean());
    EXPECT_EQ (modeAdapter->getAllValueStrings(), juce::StringArray ({ "A", "B", "C" }));
    EXPECT_TRUE (p.getParameters()[RecordingProcessor::bypass]->isBoolean());
    EXPECT_EQ (p.getBypassParameter(), p.getParameters()[RecordingProcessor::bypass]);
    EXPECT_FALSE (adapter->isDiscrete());
}

TEST (QuorvaneLabsAudioProcessor, FloatBridgeHandlesBypassAndBlocksLargerThanPrepared)
{
    RecordingProcessor p;
    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    // The sample sits in the very last frame, so a lost tail would show. The 1000 frames exceed
    // the prepared 64 and must be split, which takes at least 16 calls of processBlockDouble.
    buffer.setSample (0, 999, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 999), 0.5f);
    EXPECT_LE (p.maxFrames, 64);
    EXPECT_FALSE (p.lastBypassed);

    p.getParameters()[RecordingProcessor::bypass]->setValue (1.0f);
    // The block callback still runs under bypass and is told through its argument; what to do then
    // is up to the product.
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.lastBypassed) << "the host's bypass comes through the bypass parameter";
}

TEST (QuorvaneLabsAudioProcessor, StateRoundTripsAndBadChunksChangeNothing)
{
    RecordingProcessor a;
    setParam (a, RecordingProcessor::gain, 0.75f);
    setParam (a, RecordingProcessor::mode, 1.0f);
    a.getExtraState().setAttribute ("seed", 1234);
    juce::MemoryBlock chunk;
    a.getStateInformation (chunk);

    RecordingProcessor b;
    b.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (b.getStateManager().getParameterText (RecordingProcessor::gain), a.getStateManager().getParameterText (RecordingProcessor::gain));
    EXPECT_EQ (b.getStateManager().getParameterText (RecordingProcessor::mode), "C");
    EXPECT_EQ (b.getExtraState().getIntAttribute ("seed"), 1234);
    // Restored values carry the processor bit, so the DSP picks them up like any other change.
    EXPECT_TRUE (b.getStateManager().getParameter (RecordingProcessor::gain).testChangeFlags (Parameter::processorBit));

    const auto before = b.getStateManager().getParameterText (RecordingProcessor::gain);
    // Works on a copy, because the intact chunk is needed again for the truncated read below.
    juce::MemoryBlock bad (chunk);
    // One altered byte is enough for the chunk to be refused as a whole, and so is a length of 8
    // bytes. In both cases the parameters keep their values.
    static_cast<char*> (bad.getData())[10] ^= 0x55;
    b.setStateInformation (bad.getData(), (int) bad.getSize());
    b.setStateInformation (chunk.getData(), 8);
    EXPECT_EQ (b.getStateManager().getParameterText (RecordingProcessor::gain), before);
}

TEST (QuorvaneLabsAudioProcessor, AnEditorsFlushReachesTheDspWhenTheNextBlockStartsOrAtOnceWithoutBlocks)
{
    RecordingProcessor p;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Clears the log between the edit and the flush, so `delivered` shows what the flush delivered
    // on the calling thread; an empty log means the change was left for the next block.
    const auto edit = [&] (int index, float value) {
        setParam (p, index, value);
        p.delivered.clear();
        p.requestParameterFlush();
    };

    // Not prepared: no block can run, the caller delivers.
    edit (RecordingProcessor::gain, 0.25f);
    EXPECT_EQ (p.delivered, (std::vector<int> { RecordingProcessor::gain }));

    // While the host processes the next block delivers it before it runs: the caller never takes the lock
    // the host holds around blocks. The priority parameters of an undo or a preset go the same way.
    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);
    buffer.clear();
    p.processBlock (buffer, midi);
    edit (RecordingProcessor::gain, 0.75f);
    EXPECT_TRUE (p.delivered.empty());
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.delivered.front(), RecordingProcessor::gain);
    EXPECT_EQ (p.delivered[1], RecordingProcessor::blockMark);
    setParam (p, RecordingProcessor::meta, 0.5f);
    p.delivered.clear();
    // Although `meta` has priority, this call leaves it to the next block as well while the host
    // is processing.
    p.notifyHostOfParameterChanges();
    EXPECT_TRUE (p.delivered.empty());
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.delivered.front(), RecordingProcessor::meta);

    // A host that says it stopped (JUCE's VST3 wrapper calls reset on setProcessing (false)): the caller
    // delivers at once; the next block marks the host processing again.
    p.reset();
    edit (RecordingProcessor::gain, 0.5f);
    EXPECT_EQ (p.delivered, (std::vector<int> { RecordingProcessor::gain }));
    p.processBlock (buffer, midi);
    edit (RecordingProcessor::gain, 0.25f);
    EXPECT_TRUE (p.delivered.empty());
    // Takes the pending `gain` change, so that `mode` is the only one left to deliver after the
    // pause.
    p.processBlock (buffer, midi);

    // A host that stopped calling blocks without a word: after four periods, and at least 500 ms, the caller
    // delivers again.
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    // Four periods of 64 frames at 48 kHz last about 5 ms, so the 500 ms minimum decides, and the
    // pause of 600 ms is past it.
    edit (RecordingProcessor::mode, 1.0f);
    EXPECT_EQ (p.delivered, (std::vector<int> { RecordingProcessor::mode }));
}

TEST (QuorvaneLabsAudioProcessor, TheHostsBypassRoundTripsWithTheStateOnly)
{
    // A fresh processor for each chunk, with the bypass set the way a host sets it.
    const auto chunkWithBypass = [] (bool on) {
        RecordingProcessor a;
        a.getParameters()[RecordingProcessor::bypass]->setValue (on ? 1.0f : 0.0f);
        juce::MemoryBlock chunk;
        a.getStateInformation (chunk);
        return chunk;
    };
    // Starts from a chunk saved with the bypass on, then removes the attribute for a null value or
    // overwrites it otherwise. Everything else in the chunk stays as a real save wrote it.
    const auto withAttribute = [&] (const char* value) {
        const auto saved = chunkWithBypass (true);
        auto xml = StateChunk::read (saved.getData(), (int) saved.getSize(), "VEKSulcatoZAN");
        if (value == nullptr)
            xml->removeAttribute (QuorvaneLabsAudioProcessor::hostBypassAttribute);
        else
            xml->setAttribute (QuorvaneLabsAudioProcessor::hostBypassAttribute, value);
        juce::MemoryBlock chunk;
        StateChunk::write (*xml, chunk);
        return chunk;
    };

    // The restored instance starts with the opposite bypass; anything but "0" or "1" (and a state saved before
    // the bypass was kept) leaves it as it is.
    struct Case { const char* what; juce::MemoryBlock chunk; bool before, after; };
    // `before` is chosen to tell the outcomes apart: "on" and "off" must flip it. The bad value
    // starts from off, where a reader that took any text for on would fail.
    for (const auto& c : { Case { "on", chunkWithBypass (true), false, true }, Case { "off", chunkWithBypass (false), true, false },
                           Case { "an earlier build's state", withAttribute (nullptr), true, true },
                           Case { "a bad value", withAttribute ("yes"), false, false }, Case { "an empty value", withAttribute (""), true, true } })
    {
        RecordingProcessor b;
        auto* adapter = b.getParameters()[RecordingProcessor::bypass];
        adapter->setValue (c.before ? 1.0f : 0.0f);
        b.setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        EXPECT_EQ (adapter->getValue() >= 0.5f, c.after) << c.what;
        EXPECT_EQ (b.getBypassParameter(), adapter);
    }

    // Presets and state codes never carry it, and an earlier build, which reads the chunk's root as the
    // parameter values, finds nothing of it there.
    RecordingProcessor a;
    a.getParameters()[RecordingProcessor::bypass]->setValue (1.0f);
    auto& manager = a.getStateManager().getParamManager();
    EXPECT_FALSE (manager.makeStateCode ({}).containsIgnoreCase ("bypass"));
    const auto chunk = chunkWithBypass (true);
    auto root = StateChunk::read (chunk.getData(), (int) chunk.getSize(), "VEKSulcatoZAN");
    ASSERT_NE (root, nullptr);
    // The slot needs one entry per parameter, hence the manager's count.
    PresetSlot slot (manager.getCount());
    manager.captureValuesInto (slot);
    // A copy, because the mark below must not alter the chunk's own root.
    juce::XmlElement partial (*root);
    partial.setAttribute ("_Partial_", 1);
    manager.readPresetElement (slot, partial);
    // After the root has been read, the slot has no bypass marked as set, so the root carries no
    // value for it.
    EXPECT_FALSE (slot.setBits[(size_t) RecordingProcessor::bypass]);
}

TEST (QuorvaneLabsAudioProcessor, LatencyIsReportedAtOnceOnlyWhileTheHostIsNotProcessing)
{
    RecordingProcessor p;
    // Not prepared yet, so the host hears of the new latency inside this call.
    p.setLatencyDeferred (100);
    EXPECT_EQ (p.getLatencySamples(), 100);

    p.prepareToPlay (48000.0, 512);
    p.setLatencyDeferred (200);
    EXPECT_EQ (p.getLatencySamples(), 100);
    // False only looks and leaves the request pending; true takes it, after which nothing is
    // pending.
    EXPECT_TRUE (p.takeLatencyChangePending (false));
    p.setLatencyDeferred (200);
    EXPECT_TRUE (p.takeLatencyChangePending (true));
    EXPECT_FALSE (p.takeLatencyChangePending (false));

    p.releaseResources();
    // The 200 was never reported to the host, and after the release the requested latency is back
    // at the reported 100. The next request goes through at once again.
    EXPECT_EQ (p.getRequestedLatency(), 100);
    p.setLatencyDeferred (200);
    EXPECT_EQ (p.getLatencySamples(), 200);
}

TEST (QuorvaneLabsAudioProcessor, HostsThatTakeANewLatencyWhileTheyPlayAreToldOnTheMessageThread)
{
    const testsupport::ScopedGuiInit gui; // this thread is the message thread
    using W = juce::AudioProcessor::WrapperType;
    // The flag says whether this kind of host is told of a new latency while it plays.
    const std::pair<W, bool> wrappers[] { { W::wrapperType_VST3, true }, { W::wrapperType_VST, true },
                                          { W::wrapperType_Standalone, false }, { W::wrapperType_Undefined, false } };
    for (const auto& [wrapper, told] : wrappers)
    {
        SCOPED_TRACE ((int) wrapper);
        // JUCE reads this type while a processor is being constructed, so it must be set before
        // `p` and is put back right after for the processors of later tests.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        RecordingProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (W::wrapperType_Undefined);
        p.prepareToPlay (48000.0, 512); // the host processes from here on

        // Asked on another thread (the one that built a new engine): nothing is told there.
        std::thread ([&p] { p.setLatencyDeferred (300); }).join();
        EXPECT_EQ (p.getLatencySamples(), 0);
        EXPECT_TRUE (p.takeLatencyChangePending (false));

        // The message thread's queue up to a message posted after the request.
        std::atomic<bool> reached { false };
        // Messages run in the order they were posted. Once this one has run, a message that
        // setLatencyDeferred posted earlier has run too, so the checks below need no fixed waiting
        // time.
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        // This thread is the message thread, so it must run the loop itself; merely waiting for
        // `reached` would hang.
        while (! reached)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (p.getLatencySamples(), told ? 300 : 0);
        // A host that was told has nothing pending any more. For the others the request waits, and
        // the look with false further up did not use it up.
        EXPECT_EQ (p.takeLatencyChangePending (false), ! told);
    }
}

TEST (QuorvaneLabsAudioProcessor, EveryLatencyChangeIsSignalledOnceAndAPendingOneCanBeReportedNow)
{
    RecordingProcessor p;
    // Drops a signal that construction may have left, so that the next check sees the effect of
    // its own request.
    p.takeLatencyChanged();
    p.setLatencyDeferred (p.getRequestedLatency());
    EXPECT_FALSE (p.takeLatencyChanged()) << "no change, no signal";

    p.setLatencyDeferred (64);
    EXPECT_TRUE (p.takeLatencyChanged()) << "reported at once, still signalled";
    EXPECT_FALSE (p.takeLatencyChanged());

    p.prepareToPlay (48000.0, 512);
    p.setLatencyDeferred (300);
    // The change signal and the pending report are separate: taking the signal leaves the host at
    // 64 until reportRequestedLatency passes on the 300, even during processing, and clears the
    // pending state.
    EXPECT_TRUE (p.takeLatencyChanged());
    EXPECT_EQ (p.getLatencySamples(), 64);
    p.reportRequestedLatency();
    EXPECT_EQ (p.getLatencySamples(), 300);
    EXPECT_FALSE (p.takeLatencyChangePending (false));
}

TEST (QuorvaneLabsAudioProcessor, HighestQualityRenderingIsStoredAsAProductSetting)
{
    RecordingProcessor p;
    juce::String value;
    // True comes first, so the loop ends with the setting stored as "no".
    for (bool on : { true, false })
    {
        p.setHighestQualityRendering (on);
        EXPECT_EQ (p.getAlwaysHighestQualityWhenRendering(), on);
        ASSERT_TRUE (p.getStateManager().getSetting ("rendering", "always_highest_quality", value));
        EXPECT_EQ (value, on ? "yes" : "no");
        p.prepareToPlay (44100.0, 256);
        EXPECT_EQ (p.getAlwaysHighestQualityWhenRendering(), on) << "prepare reads the same setting back";
    }
}

namespace
{
// At file scope because the hook is a lambda without captures and has no other way to report back.
int lastInstanceCalls = 0;
bool registryEmptyDuringHook = false;
}

TEST (QuorvaneLabsAudioProcessor, LastInstanceHookRunsOnceWhenTheLastProcessorLeaves)
{
    // The counter outlives a test run, so it starts from zero here in case the test is repeated in
    // one process.
    lastInstanceCalls = 0;
    LastInstanceHook::set ([] {
        ++lastInstanceCalls;
        registryEmptyDuringHook = QuorvaneLabsAudioProcessor::getLiveInstances().empty();
    });
    {
        auto first = std::make_unique<RecordingProcessor>();
        auto second = std::make_unique<RecordingProcessor>();
        first.reset();
        // `second` is still alive, so this was not the last processor to leave.
        EXPECT_EQ (lastInstanceCalls, 0);
    }
    EXPECT_EQ (lastInstanceCalls, 1);
    EXPECT_TRUE (registryEmptyDuringHook) << "the leaving instance is gone before the hook runs";
    // Removes the hook, which would otherwise also run after later tests. The lone processor that
    // follows is again the last to leave and confirms that nothing is called.
    LastInstanceHook::set (nullptr);
    { RecordingProcessor alone; }
    EXPECT_EQ (lastInstanceCalls, 1);
}

TEST (QuorvaneLabsAudioProcessor, PlayHeadWrapperIsKeptForTheSameHostPlayHead)
{
    struct HostPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSeconds (2.5);
            return info;
        }
    } host;

    RecordingProcessor p;
    p.setPlayHead (&host);
    // The processor hands out its own wrapper instead of the host's object. Setting the same play
    // head again, as a host may do for every block, must not create another.
    auto* wrapper = p.getPlayHead();
    p.setPlayHead (&host);
    EXPECT_EQ (p.getPlayHead(), wrapper) << "no new wrapper for the same host play head";
    ASSERT_TRUE (wrapper->getPosition().hasValue());
    EXPECT_EQ (*wrapper->getPosition()->getTimeInSeconds(), 2.5);
    EXPECT_FALSE (wrapper->canControlTransport()) << "no REAPER here";
    wrapper->transportPlay (true); // does nothing without REAPER

    p.setPlayHead (nullptr);
    // getPlayHead still returns an object after a null play head, so it can be asked for a
    // position and simply has none.
    EXPECT_FALSE (p.getPlayHead()->getPosition().hasValue());
}

TEST (QuorvaneLabsAudioProcessor, ASecondOutputBusReachesTheHostInBothPrecisions)
{
    // One stereo input, two stereo outputs: the product writes channels 2 and 3 itself.
    struct TwoOutputs : RecordingProcessor
    {
        TwoOutputs()
        {
            auto layout = getBusesLayout();
            layout.outputBuses.add (juce::AudioChannelSet::stereo());
            setBusesLayoutWithoutEnabling (layout);
        }
        // JUCE asks this before it adds a bus, and the default answer is no, so addBus below
        // depends on it.
        bool canAddBus (bool isInput) const override { return ! isInput; }
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
        // Replaces the recording version: no gain and no log here. The level on channel 2 is read
        // before the fill, since afterwards it would show the product's own 0.5.
        void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool) override
        {
            seenOnOutputOnly = buffer.getMagnitude (2, 0, buffer.getNumSamples());
            for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5, buffer.getNumSamples());
        }
        // A magnitude is not negative, so -1 would mean that no block ran.
        double seenOnOutputOnly = -1.0;
    };

    TwoOutputs p;
    ASSERT_TRUE (p.addBus (false));
    // The main stereo output plus the added one; the host's buffers below therefore need four
    // channels.
    ASSERT_EQ (p.getTotalNumOutputChannels(), 4);
    p.prepareToPlay (48000.0, 64);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> floats (4, 64);
    floats.clear();
    juce::FloatVectorOperations::fill (floats.getWritePointer (2), 9.0f, 64); // host garbage
    p.processBlock (floats, midi);
    EXPECT_EQ (p.seenOnOutputOnly, 0.0) << "output-only channels start silent";
    EXPECT_EQ (floats.getSample (2, 10), 0.5f);
    EXPECT_EQ (floats.getSample (3, 63), 0.5f);

    juce::AudioBuffer<double> doubles (4, 64);
    doubles.clear();
    juce::FloatVectorOperations::fill (doubles.getWritePointer (3), 9.0, 64);
    // The double path has no conversion between host and product, yet it must deliver the second
    // bus just the same.
    p.processBlock (doubles, midi);
    EXPECT_EQ (doubles.getSample (2, 10), 0.5);
    EXPECT_EQ (doubles.getSample (3, 63), 0.5);
}

TEST (QuorvaneLabsAudioProcessor, MarkerAndRegionCallsReachTheBoundBridgeAndAnswerNothingWithoutOne)
{
    fakereaper::reset();
    // One region with number 4 and one marker with number 7 in a single list, so each getter has
    // to pick out its own kind.
    fakereaper::state.entries = { { true, 1.0, 2.0, "Side A", false, 4 }, { false, 3.0, 0.0, "Track 1", false, 7 } };
    const juce::Colour red { 0xffff0000 };

    fakereaper::Vst3HostContext reaper (fakereaper::Vst3HostContext::Mode::reaper); // outlives the bridge
    RecordingProcessor unbound, bound;
    // Only `bound` gets the host context. `unbound` lives beside it in the same process and must
    // not profit from the other's bridge.
    bound.setIHostApplication (&reaper);
    ASSERT_NE (bound.getReaperBridge(), nullptr);

    EXPECT_TRUE (bound.hasReaperRegionApi());
    EXPECT_TRUE (bound.hasReaperMarkerApi());
    const auto regions = bound.getHostRegions();
    ASSERT_EQ (regions.size(), 1u);
    EXPECT_EQ (regions[0].name, "Side A");
    const auto markers = bound.getHostMarkers();
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0].number, 7);

    EXPECT_EQ (bound.addHostRegion (5.0, 6.0, "Side B", red), 100);
    EXPECT_EQ (bound.addHostMarker (5.5, "Track 2", {}), 101);
    ASSERT_EQ (fakereaper::state.adds.size(), 2u);
    EXPECT_TRUE (fakereaper::state.adds[0].isRegion);
    EXPECT_EQ (fakereaper::state.adds[0].regionEnd, 6.0);
    // Red 0xff0000 turns into 0x0000ff in the native order, and bit 24 adds 0x1000000, together
    // 0x10000ff. The marker added with a default colour is passed on as 0.
    EXPECT_EQ (fakereaper::state.adds[0].colour, 0x10000ff) << "through ColorToNative, with bit 24";
    EXPECT_FALSE (fakereaper::state.adds[1].isRegion);
    EXPECT_EQ (fakereaper::state.adds[1].colour, 0);

    EXPECT_TRUE (bound.setHostMarker (7, 3.5, "Track 1b", {}));
    ASSERT_EQ (fakereaper::state.sets.size(), 1u);
    EXPECT_EQ (fakereaper::state.sets[0].position, 3.5);
    EXPECT_EQ (fakereaper::state.sets[0].name, "Track 1b");

    EXPECT_TRUE (bound.deleteHostRegion (4));
    EXPECT_TRUE (bound.deleteHostMarker (7));
    ASSERT_EQ (fakereaper::state.deletes.size(), 2u);
    // Regions and markers are deleted through separate calls, and the kind must reach the host
    // along with the number.
    EXPECT_TRUE (fakereaper::state.deletes[0].isRegion);
    EXPECT_FALSE (fakereaper::state.deletes[1].isRegion);

    // Counted before the unbound calls: their empty lists, -1 and false must come from the
    // processor itself, without a call to the host.
    const auto callsBefore = fakereaper::state.calls.size();
    EXPECT_FALSE (unbound.hasReaperRegionApi());
    EXPECT_FALSE (unbound.hasReaperMarkerApi());
    EXPECT_TRUE (unbound.getHostRegions().empty());
    EXPECT_TRUE (unbound.getHostMarkers().empty());
    EXPECT_EQ (unbound.addHostRegion (5.0, 6.0, "Side B", red), -1);
    EXPECT_EQ (unbound.addHostMarker (5.5, "Track 2", red), -1);
    EXPECT_FALSE (unbound.setHostMarker (7, 3.5, "x", red));
    EXPECT_FALSE (unbound.deleteHostRegion (4));
    EXPECT_FALSE (unbound.deleteHostMarker (7));
    EXPECT_EQ (fakereaper::state.calls.size(), callsBefore) << "an instance without a bridge never calls REAPER";
}

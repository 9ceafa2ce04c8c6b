// The product's own plug-in state as a host hands it back: the disc sides with their values, spans, markers
// and measured slots, the seed and the project name, from a project saved by any version, damaged, or not
// ours. It goes the host's way in, through setStateInformation of one product processor that lives for the
// whole run (constructing one per input would be far too slow); a known good state restored before each
// input keeps inputs from building on each other. Whatever the bytes: every value stays finite and in range,
// the side count and the selected side stay valid, a refused chunk changes nothing, the state taken
// afterwards saves and restores to the same bytes, and a block still processes cleanly.
#include "framework/StateChunk.h"
#include "fuzz/FuzzParameters.h"
#include "fuzz/FuzzSupport.h"
#include "product/VekSulcatoCvAudioProcessor.h"

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int processedFrames = 64; // one short block: enough to run the engine over the restored state

// The transport plays from the start of the project at every block, so a block does the same for the same
// input whatever ran before it.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setTimeInSamples (0);
        position.setTimeInSeconds (0.0);
        position.setIsPlaying (true);
        return position;
    }
};

struct Target
{
    FixedPlayHead playHead;
    VekSulcatoCvAudioProcessor processor;
    juce::MemoryBlock knownGood;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    Target()
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        const juce::ScopedLock ml (processor.getModelLock());
        keepModelThreadIdle();
        processor.getStateInformation (knownGood);
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock result;
        processor.getStateInformation (result);
        return result;
    }

    void restore (const juce::MemoryBlock& chunk) { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }

    void processOneBlock()
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, processedFrames);
        block.clear();
        // As a host's wrapper holds it: around the block only.
        const juce::ScopedLock cl (processor.getCallbackLock());
        processor.processBlock (block, midi);
    }

    // The model thread computes a restored side's model within 200 ms, under the model lock, and a hostile
    // span makes that seconds of work (a side of two hours): every planner is left offline, as in an
    // offline render, so that no input waits for that thread or pays for models it does not check. Called
    // with the model lock held, so the thread never sees a planner in between.
    void keepModelThreadIdle()
    {
        auto& groove = processor.getEngine().getGrooveSimulator();
        for (int i = 0; i < groove.getSideCount(); ++i)
            if (auto* planner = groove.getSidePlanner (i))
                planner->offline = true;
    }

    // The saved state grows with side time: six floats per 1/195 s as text, about 45 MB for a side of two
    // hours, whose save and restore take many seconds under the sanitizers. The round trip is checked up
    // to ten minutes of side time in all, so that one input stays well inside the fuzzer's time limit.
    bool stateIsSmallEnoughToRoundTrip()
    {
        constexpr juce::int64 maxSlots = (juce::int64) (10 * 60 * SidePlanner::slotsPerSecond);
        auto& groove = processor.getEngine().getGrooveSimulator();
        juce::int64 slots = 0;
        for (int i = 0; i < groove.getSideCount(); ++i)
            if (auto* planner = groove.getSidePlanner (i))
                slots += planner->getSlotCount();
        return slots <= maxSlots;
    }

    void checkInvariants()
    {
        fuzzparameters::checkAllInRange (processor.getStateManager().getParamManager());

        const int sides = processor.getSideCount();
        fuzzsupport::check (sides <= VekSulcatoCvAudioProcessor::maxSideCount, "the side count is within the limit");
        fuzzsupport::check (processor.isInNoSidesMode() ? sides == 0 && processor.getActiveSide() == 0
                                                        : sides > 0 && juce::isPositiveAndBelow (processor.getActiveSide(), sides),
                            "the selected side is valid");
        auto& engine = processor.getEngine();
        fuzzsupport::check (engine.getGrooveSimulator().getSideCount() == juce::jmax (1, sides), "every side has its planner");
        fuzzsupport::check (engine.getSideLevelHistoryCount() == juce::jmax (1, sides), "every side has its level history");
        for (const auto& side : processor.getSides())
            fuzzsupport::check (std::isfinite (side.begin) && std::isfinite (side.end) && 0.0 <= side.begin && side.begin <= side.end
                                    && side.end <= VekSulcatoCvAudioProcessor::maxProjectSeconds,
                                "every side span is finite, ordered and within the project");
    }
};

std::unique_ptr<Target> target;

void destroyTarget()
{
    target.reset();
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The processor reads and may write the product's configuration and global settings files.
    fuzzsupport::useTemporaryHome();
    target = std::make_unique<Target>();
    std::atexit (destroyTarget);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (size_t) (1 << 20))
        return 0;

    const auto chunk = fuzzsupport::chunkFromInput (data, size);

    auto& t = *target;
    // A host holds none of the processor's locks around a restore. The model lock is held here all the same,
    // for the whole input, and that is the point: the model thread computes no model of a hostile state (16
    // sides of two hours take it seconds) in the middle of an input, and finds only the known good state's
    // between inputs. The engine work a restore asks for waits for it too, so every state below is taken of
    // one engine.
    const juce::ScopedLock ml (t.processor.getModelLock());
    t.restore (t.knownGood);
    const auto before = t.state();

    const bool accepted = StateChunk::read (chunk.getData(), (int) chunk.getSize(), QuorvaneLabsAudioProcessor::stateRootTag) != nullptr;
    t.restore (chunk);
    t.checkInvariants();
    if (! accepted)
        fuzzsupport::check (t.state() == before, "a refused chunk changes nothing");

    // A block over the restored state (it may measure slots of the side under the play head), then the
    // state as a host would save it.
    t.processOneBlock();
    if (t.stateIsSmallEnoughToRoundTrip())
    {
        const auto taken = t.state();
        t.restore (taken);
        t.checkInvariants();
        fuzzsupport::check (t.state() == taken, "a taken state restores to the same bytes");
    }
    t.restore (t.knownGood);
    t.keepModelThreadIdle();
    return 0;
}

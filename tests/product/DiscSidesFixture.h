// A product processor with disc sides set up through the editor's commands, and measured levels written
// straight into a side's planner and level history (as a cut would leave them).
#pragma once

#include "product/LatheCommand.h"
#include "product/LatheDataItem.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tests/support/TestSupport.h"

#include <cstring>

namespace disctest
{
using P = ProductParameters;

inline juce::var span (double begin, double end) { return juce::Array<juce::var> { begin, end }; }

/** A level blob of the planner's slot count with every third slot of the first `stored` measured. */
inline juce::MemoryBlock levelBlob (int slotCount, int stored, float level)
{
    LevelSlotStore store;
    store.resize (slotCount);
    for (int i = 0; i < stored && i * 3 < slotCount; ++i)
    {
        LevelSlot s;
        s.lateralMin = -level;
        s.lateralMax = level + 0.001f * (float) i;
        s.verticalMax = level * 0.5f;
        s.verticalMin = -level * 0.5f;
        s.lateralVelocity = 1.0f;
        s.verticalVelocity = 0.5f;
        store.setSlot (i * 3, s);
    }
    return store.saveFloats();
}

/** A level-history blob: four little-endian floats per 3-second slot. */
inline juce::MemoryBlock historyBlob (int slots, float level)
{
    juce::MemoryBlock blob;
    for (int i = 0; i < slots; ++i)
        for (float v : { level, level * 0.5f, level * level * 0.25f, level * level * 0.1f })
        {
            juce::uint32 bits = 0;
            std::memcpy (&bits, &v, 4);
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            blob.append (&bits, 4);
        }
    return blob;
}

class DiscSides : public ::testing::Test
{
protected:
    using Processor = VekSulcatoCvAudioProcessor;

    static void prepare (Processor& p, double rate = 48000.0, int block = 512)
    {
        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
    }

    static void processSilence (Processor& p, int blocks = 2, int block = 512)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            const juce::ScopedLock sl (p.getCallbackLock());
            p.processBlock (buffer, midi);
        }
    }

    static void setText (Processor& p, int index, const juce::String& text)
    {
        float n = 0.0f;
        ASSERT_TRUE (p.getStateManager().parameterTextToNormalised (index, text, n)) << text;
        p.getStateManager().setParameterNormalised (index, n);
        const juce::ScopedLock sl (p.getCallbackLock());
        p.flushParameterChanges();
    }

    static juce::String text (Processor& p, int index) { return p.getStateManager().getParameterText (index); }

    static SidePlanner& planner (Processor& p, int side)
    {
        auto* planner = p.getEngine().getGrooveSimulator().getSidePlanner (side);
        EXPECT_NE (planner, nullptr);
        return *planner;
    }

    /** Measures `stored` slots of a side's planner and fills its level history. */
    static void measure (Processor& p, int side, int stored, float level)
    {
        const juce::ScopedLock ml (p.getModelLock());
        auto& plan = planner (p, side);
        ASSERT_EQ (plan.loadFloats (levelBlob (plan.getSlotCount(), stored, level)), LevelSlotStore::LoadResult::loaded);
        p.getEngine().loadSideLevels (historyBlob (p.getEngine().getSideLevelHistory (side).getSlotCount(), level), side);
    }

    /** Two sides 0..600 s (markers at 10 and 200 s, LandUM 30) and 700..900 s (LandUM 45), side 1 active. */
    static void makeTwoSides (Processor& p)
    {
        p.setItem (LatheCommand::projectSpan, span (0.0, 600.0));
        storeMarkersProperty (MarkerSet { 10.0, 200.0 }, p.getStateManager());
        p.setItem (LatheCommand::markersChanged, {});
        setText (p, P::LandUM, "30");
        p.setItem (LatheCommand::addSide, 700.0);
        p.setItem (LatheCommand::selectSide, 1);
        p.setItem (LatheCommand::projectSpan, span (700.0, 900.0));
        setText (p, P::LandUM, "45");
        p.setItem (LatheCommand::storeSide, {});
    }

    /** The chunk with its product element passed through `edit`. */
    static juce::MemoryBlock editedChunk (Processor& p, const std::function<void (juce::XmlElement&)>& edit)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        auto root = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8,
                                                            (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (chunk.getData()) + 4)));
        EXPECT_NE (root, nullptr);
        if (root == nullptr)
            return chunk;
        auto* extra = root->getChildByName ("param");
        EXPECT_NE (extra, nullptr);
        if (extra != nullptr)
            edit (*extra);
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*root, result);
        return result;
    }

    testsupport::ScopedGuiInit gui;
};
}

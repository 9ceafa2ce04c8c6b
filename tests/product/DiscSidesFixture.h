// A product processor with disc sides set up through the editor's commands, and measured levels written
// straight into a side's planner and level history (as a cut would leave them).
#pragma once

#include "framework/StateChunk.h"
#include "product/LatheCommand.h"
#include "product/GrooveWidthClamp.h"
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

    /** Sets a parameter and delivers it at once, on a thread where no block runs meanwhile, and waits for the
        engine work it asks for (so holding none of the processor's locks). */
    static void setText (Processor& p, int index, const juce::String& text)
    {
        float n = 0.0f;
        ASSERT_TRUE (p.getStateManager().parameterTextToNormalised (index, text, n)) << text;
        p.getStateManager().setParameterNormalised (index, n);
        p.flushParameterChanges();
        p.waitForEngineWork();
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

    /** One side's values of the two ranges that follow its own initial groove width. */
    struct WidthFollowing
    {
        double widthUm, limitUm, linesPerMm;
    };

    /** Side 0 (0..600 s) narrow, side 1 (700..900 s) wide, each with a width limit and a fixed pitch that the
        other side's range would read differently; fixed pitch and the width limiter on; side 1 active. */
    static std::vector<WidthFollowing> makeSidesOfTwoWidths (Processor& p)
    {
        const std::vector<WidthFollowing> sides { { 50.0, 100.0, 7.0 }, { 95.0, 140.0, 5.0 } };
        setText (p, P::WidthActive, "On");
        setText (p, P::FixedPitchMode, "On");
        p.setItem (LatheCommand::projectSpan, span (0.0, 600.0));
        const auto setSide = [&p] (const WidthFollowing& s) {
            setText (p, P::InitialGrooveWidthUM, juce::String (s.widthUm));
            setText (p, P::WidthLimit, juce::String (s.limitUm));
            setText (p, P::FixedPitchR_mm, juce::String (s.linesPerMm, 1));
        };
        setSide (sides[0]);
        p.setItem (LatheCommand::addSide, 700.0);
        p.setItem (LatheCommand::selectSide, 1);
        p.setItem (LatheCommand::projectSpan, span (700.0, 900.0));
        setSide (sides[1]);
        p.setItem (LatheCommand::storeSide, {});
        return sides;
    }

    /** Every side reads its expected values, the live parameters the active side's, and every side's planner
        is configured with its own. */
    static void expectWidthFollowing (Processor& p, const std::vector<WidthFollowing>& expected, const char* when)
    {
        // A restore of another seed asks for a new engine, which takes the planners over on the refresh thread.
        p.waitForEngineWork();
        ASSERT_EQ (p.getSideCount(), (int) expected.size()) << when;
        const auto statistics = p.getSideStatistics();
        ASSERT_EQ (statistics.size(), expected.size()) << when;
        for (int i = 0; i < (int) expected.size(); ++i)
        {
            const auto& e = expected[(size_t) i];
            EXPECT_DOUBLE_EQ (p.getDspValue (P::InitialGrooveWidthUM, i), e.widthUm) << when << ", side " << i;
            EXPECT_DOUBLE_EQ (p.getDspValue (P::WidthLimit, i), e.limitUm) << when << ", side " << i;
            EXPECT_DOUBLE_EQ (p.getDspValue (P::FixedPitchR_mm, i), e.linesPerMm) << when << ", side " << i;
            EXPECT_EQ (statistics[(size_t) i].at ("fixed_pitch"), juce::String (e.linesPerMm, 1) + " R/mm") << when << ", side " << i;
            const auto& plan = planner (p, i);
            EXPECT_DOUBLE_EQ (plan.getSettings().fixedPitch, 0.001 / e.linesPerMm) << when << ", side " << i;
            EXPECT_DOUBLE_EQ (plan.getClamps().vertical, grooveWidthClampMetres (e.widthUm, e.limitUm, p.getDspValue (P::MinimalGrooveWidthUM, i), true))
                << when << ", side " << i;
        }
        const auto& live = expected[(size_t) p.getActiveSide()];
        EXPECT_DOUBLE_EQ (p.getDspValue (P::WidthLimit), live.limitUm) << when;
        EXPECT_DOUBLE_EQ (p.getDspValue (P::FixedPitchR_mm), live.linesPerMm) << when;
    }

    /** The product element of a chunk the product saved (null if it has none): what the save wrote of the disc,
        the instance keeping only the element's small attributes. */
    static std::unique_ptr<juce::XmlElement> savedProductElement (const juce::MemoryBlock& chunk)
    {
        const auto root = StateChunk::read (chunk.getData(), (int) chunk.getSize(), QuorvaneLabsAudioProcessor::stateRootTag);
        const auto* element = root != nullptr ? root->getChildByName ("param") : nullptr;
        return element != nullptr ? std::make_unique<juce::XmlElement> (*element) : nullptr;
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

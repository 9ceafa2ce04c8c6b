// Copy and paste of half the state, the other edition's codes, and clipboards that are hostile or no state.
#include "product_editor/PartialStateText.h"

#include "framework/ParamManager.h"
#include "framework/OutsideXml.h"
#include "product/ProductParameters.h"

#include <gtest/gtest.h>

namespace
{
    using Half = PartialStateText::Half;
    using P = ProductParameters;

    // Gives each test a fresh state built from the real parameter list, so indexes and IDs are
    // those of the product and no test sees another's values.
    class PartialStateTextTest : public ::testing::Test
    {
    protected:
        ParamStateManager state { ProductParameters::createParameters(), "VEK Sulcato ZAN.conf" };

        // Sets a parameter from its display text by way of the normalised value. A failed ASSERT
        // leaves only this helper: the test is marked as failed, but its remaining lines still
        // run.
        void setText (int index, const juce::String& text)
        {
            float n = 0.0f;
            ASSERT_TRUE (state.parameterTextToNormalised (index, text, n)) << text;
            state.setParameterNormalised (index, n);
        }

        // Snapshot of the display texts in parameter order. One entry can be looked up by
        // parameter index, and comparing two whole snapshots shows that no other parameter moved.
        std::vector<juce::String> texts() const
        {
            std::vector<juce::String> out;
            for (int i = 0; i < state.getNumParameters(); ++i)
                out.push_back (state.getParameterText (i));
            return out;
        }
    };

    // Lists the root's attribute names in the order they are written, which the tests use to check
    // where the flag stands. Text that doesn't parse gives an empty list.
    std::vector<juce::String> attributeNames (const juce::String& text)
    {
        auto element = OutsideXml::parse (text, OutsideXml::stateCode);
        std::vector<juce::String> names;
        if (element != nullptr)
            for (int a = 0; a < element->getNumAttributes(); ++a)
                names.push_back (element->getAttributeName (a));
        return names;
    }
}

TEST_F (PartialStateTextTest, EachHalfCopiesItsParametersInIndexOrderAfterThePartialFlag)
{
    // The processors half is the index range 16 to 41, both included: 26 parameters, or 27
    // attributes with the flag. The lathe half is the rest, on both sides of that range: 52
    // parameters, or 53 attributes.
    for (auto half : { Half::processors, Half::lathe })
    {
        const auto text = PartialStateText::copyHalf (state, half);
        SCOPED_TRACE (text.substring (0, 60).toStdString());
        EXPECT_TRUE (text.startsWith ("<VEKSulcatoZAN _Partial_=\"1\" "));
        // The copied text is a single line without an XML declaration, so it starts directly with
        // the root tag.
        EXPECT_FALSE (text.containsAnyOf ("\r\n"));
        EXPECT_FALSE (text.startsWith ("<?xml"));

        std::vector<juce::String> expected { "_Partial_" };
        for (int j = 0; j < P::numParameters; ++j)
            if ((j >= 16 && j <= 41) == (half == Half::processors))
                expected.push_back (state.getParameter (j).getID());
        EXPECT_EQ (attributeNames (text), expected);
        EXPECT_EQ (expected.size(), half == Half::processors ? 27u : 53u);
    }
    // Pins the two ends of the range by ID, so that a parameter inserted before or inside it fails
    // here instead of silently moving between the halves.
    EXPECT_EQ (state.getParameter (16).getID(), "ProcessorActive");
    EXPECT_EQ (state.getParameter (41).getID(), "InputTrim");
}

TEST_F (PartialStateTextTest, PastingThroughAHalfKeepsOnlyThatHalf)
{
    const auto processors = PartialStateText::copyHalf (state, Half::processors);
    const auto lathe = PartialStateText::copyHalf (state, Half::lathe);
    const auto whole = state.getStateCode ("Shared Name");
    ASSERT_TRUE (whole.contains ("_preset_name"));
    // A whole-state code leaves out the parameters that are never stored (Bypass, MasterBypass).
    size_t wholeLathe = 1, wholeProcessors = 1;
    for (auto& name : attributeNames (whole))
        for (int j = 0; j < P::numParameters; ++j)
            if (state.getParameter (j).getID() == name)
                ++(PartialStateText::isInHalf (j, Half::lathe) ? wholeLathe : wholeProcessors);
    // All 26 processor parameters plus the flag are present, so the parameters that are never
    // stored belong to the lathe half.
    EXPECT_EQ (wholeProcessors, 27u);

    struct Case
    {
        const char* name;
        juce::String clipboard;
        Half half;
        size_t attributes;
    };
    // Pasting one half into the other leaves a single attribute, the flag. A whole code is cut
    // down to the chosen half, whichever that is.
    for (const auto& c : { Case { "processors into lathe", processors, Half::lathe, 1 },
                           Case { "lathe into processors", lathe, Half::processors, 1 },
                           Case { "processors into processors", processors, Half::processors, 27 },
                           Case { "whole code into lathe", whole, Half::lathe, wholeLathe },
                           Case { "whole code into processors", whole, Half::processors, wholeProcessors } })
    {
        SCOPED_TRACE (c.name);
        const auto filtered = PartialStateText::filterHalf (c.clipboard, c.half, state);
        const auto names = attributeNames (filtered);
        // This must stop the test on a mismatch, because back() on an empty list below would be
        // undefined.
        ASSERT_EQ (names.size(), c.attributes);
        // copyHalf writes the flag first. Finding it last here shows that the filter doesn't carry
        // over the clipboard's own flag but sets a new one at the end.
        EXPECT_EQ (names.back(), "_Partial_") << "the flag is set last, after the copied attributes";
        EXPECT_TRUE (filtered.startsWith ("<VEKSulcatoZAN "));
        for (auto& n : names)
            EXPECT_NE (n, "_preset_name");
    }
}

TEST_F (PartialStateTextTest, APasteRestoresOneHalfAsOneUndoStep)
{
    // Two parameters from the processors half and one from the lathe half, LandUM, which shows
    // whether the paste reaches too far.
    setText (P::InputTrim, "-3.0");
    setText (P::WidthActive, "1");
    setText (P::LandUM, "40");
    const auto copied = PartialStateText::copyHalf (state, Half::processors);
    const auto atCopy = texts();

    // All three move away from the copied values, so a restored value and an untouched one can be
    // told apart.
    setText (P::InputTrim, "-12.0");
    setText (P::WidthActive, "0");
    setText (P::LandUM, "60");
    const auto beforePaste = texts();
    // Counted after the edits above, so the difference checked later belongs to the paste alone.
    const int undoSteps = state.getUndoCount();

    // The clipboard text goes through filterHalf first, and applyPasted gets the filtered result.
    ASSERT_TRUE (PartialStateText::applyPasted (state, PartialStateText::filterHalf (copied, Half::processors, state)));
    EXPECT_EQ (state.getParameterText (P::InputTrim), atCopy[P::InputTrim]);
    EXPECT_EQ (state.getParameterText (P::WidthActive), atCopy[P::WidthActive]);
    EXPECT_EQ (state.getParameterText (P::LandUM), "60") << "the lathe half is not touched";
    EXPECT_EQ (state.getUndoCount(), undoSteps + 1);

    // One undo has to bring back the complete snapshot, although the paste changed more than one
    // parameter.
    ASSERT_TRUE (state.undo());
    EXPECT_EQ (texts(), beforePaste);
}

TEST_F (PartialStateTextTest, HostileOrForeignClipboardsApplyNothing)
{
    const auto good = PartialStateText::copyHalf (state, Half::processors);
    // Pads the tag with as many spaces as the length limit allows in total, so the text exceeds
    // the limit while its XML stays well formed. Only the length can be the reason to refuse it.
    juce::String overLong = good.replace ("/>", juce::String::repeatedString (" ", ParamManager::maxStateCodeLength) + "/>");

    struct Case
    {
        const char* name;
        juce::String text;
    };
    for (const auto& c : { Case { "processing instruction in the root", "<VEKSulcatoZAN InputTrim=\"-3.0\"><?x y?></VEKSulcatoZAN>" },
                           Case { "cut character reference", "<VEKSulcatoZAN InputTrim=\"&#4" },
                           Case { "character reference to nothing", "<VEKSulcatoZAN InputTrim=\"&#0;\"/>" },
                           Case { "over-long", overLong },
                           Case { "not XML", "hello" },
                           Case { "empty", "" } })
    {
        SCOPED_TRACE (c.name);
        // Differs from the -3.0 in some of the texts below, so even a partly applied code would
        // show in the snapshot.
        setText (P::InputTrim, "-12.0");
        const auto before = texts();
        const int undoSteps = state.getUndoCount();
        // Both entry points are tried on the raw text: the filter has to return nothing, and
        // applyPasted has to refuse it without the filter in front and without leaving an undo
        // step.
        EXPECT_TRUE (PartialStateText::filterHalf (c.text, Half::processors, state).isEmpty());
        EXPECT_FALSE (PartialStateText::applyPasted (state, c.text));
        EXPECT_EQ (texts(), before);
        EXPECT_EQ (state.getUndoCount(), undoSteps);
    }
}

TEST_F (PartialStateTextTest, TheOtherEditionsCodeIsAppliedWithItsLatheDefaults)
{
    // A value unlike the 292.6 expected below, so the check proves that the paste wrote it.
    setText (P::DiscDiameterMaxMM, "200.0");
    // Text in front of the root tag doesn't prevent the conversion. The code names no diameters
    // itself; they follow from its disc type, 12.
    const juce::String code ("junk <VEKSulcatoKOR GrooveWidthPreset=\"Deep\" PitchModePreset=\"Fixed Pitch\" "
                             "ImperialDistances=\"Metric\" DiscDiameterType=\"12\" InputTrim=\"-3.0\"/>");
    const auto converted = PartialStateText::convertOtherEdition (code);
    EXPECT_TRUE (converted.contains ("DiscDiameterMaxMM=\"292.6\"")) << converted;
    EXPECT_TRUE (converted.contains ("DiscDiameterMinMM=\"106.4\""));

    // applyPasted takes the other edition's code as it stands and needs no separate call to
    // convertOtherEdition.
    ASSERT_TRUE (PartialStateText::applyPasted (state, code));
    EXPECT_EQ (state.getParameterText (P::DiscDiameterMaxMM), "292.6");
    EXPECT_EQ (state.getParameterText (P::InitialGrooveWidthUM), "75");
    EXPECT_EQ (state.getParameterText (P::FixedPitchMode), "On");
    EXPECT_EQ (state.getParameterText (P::HPType), "Static");
    EXPECT_EQ (state.getParameterText (P::InputTrim), "-3.0") << "the code's own values follow the defaults";

    // Seven inch: that row of the table; choices read in any letter case.
    const juce::String seven ("<VEKSulcatoKOR GrooveWidthPreset=\"normal\" PitchModePreset=\"Variable Pitch\" "
                              "ImperialDistances=\"Metric\" DiscDiameterType=\"7\"/>");
    // Applied on top of the first code, so the maximum diameter has to change from 292.6 to 168.3
    // and the fixed pitch mode from On to Off.
    ASSERT_TRUE (PartialStateText::applyPasted (state, seven));
    EXPECT_EQ (state.getParameterText (P::DiscDiameterMaxMM), "168.3");
    EXPECT_EQ (state.getParameterText (P::DiscDiameterMinMM), "97.4");
    EXPECT_EQ (state.getParameterText (P::FixedPitchMode), "Off");

    // One of the four choices missing or unreadable: nothing.
    for (const auto* bad : { "<VEKSulcatoKOR PitchModePreset=\"Fixed Pitch\" ImperialDistances=\"Metric\" DiscDiameterType=\"12\"/>",
                             "<VEKSulcatoKOR GrooveWidthPreset=\"Shallow\" PitchModePreset=\"Fixed Pitch\" ImperialDistances=\"Metric\" DiscDiameterType=\"12\"/>",
                             "<VEKSulcatoKOR GrooveWidthPreset=\"Deep\" PitchModePreset=\"Fixed Pitch\" ImperialDistances=\"Metric\" DiscDiameterType=\"14\"/>" })
    {
        // The three codes have no groove preset, an unknown groove preset and an unknown disc
        // type. The other choices in each are readable, so one bad choice is enough to reject the
        // whole code and leave the earlier paste in place.
        SCOPED_TRACE (bad);
        const auto before = texts();
        EXPECT_TRUE (PartialStateText::convertOtherEdition (bad).isEmpty());
        EXPECT_FALSE (PartialStateText::applyPasted (state, bad));
        EXPECT_EQ (texts(), before);
    }
}

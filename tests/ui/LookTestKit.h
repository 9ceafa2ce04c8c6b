#pragma once

#include "tests/support/ColourTableFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"

#include <string>
#include <vector>

/** Shared pieces of the look-and-feel tests: scale-parameterised fixtures, recording a paint call, and checking
    that recorded text is exactly a given fitted text (same glyphs at the same places as drawing that text
    into the expected rectangle), which checks a text's rectangle without restating JUCE's layout rules. */
namespace looktest
{
    using testsupport::RecordingGraphicsContext;
    using Run = RecordingGraphicsContext::GlyphRun;
    using Op = RecordingGraphicsContext::Operation;
    using Kind = RecordingGraphicsContext::Kind;

    inline std::string scaleName (const ::testing::TestParamInfo<float>& info)
    {
        return "scale" + std::to_string ((int) std::lround (info.param * 100.0f));
    }

    inline const auto scales = ::testing::Values (1.0f, 1.25f, 1.5f);

    /** A look-and-feel under test at each of the UI scales. */
    template <typename LookAndFeel>
    struct ScaledLookTest : testsupport::GuiTest, ::testing::WithParamInterface<float>
    {
        void SetUp() override { lookAndFeel.scale = s; }

        /** Runs paint (g) on a cleared recorder; returns the recorder. */
        template <typename Paint>
        RecordingGraphicsContext& record (Paint&& paint)
        {
            recorder.clear();
            {
                juce::Graphics g (recorder);
                paint (g);
            }
            return recorder;
        }

        const float s = GetParam();
        LookAndFeel lookAndFeel;
        RecordingGraphicsContext recorder;
    };

    /** Every row of the named fixture is the look-and-feel's colour for that id (rows marked "v2": the value of
        a fresh juce::LookAndFeel_V2); returns the number of rows checked. */
    inline size_t expectColourTable (const juce::LookAndFeel& lookAndFeel, const juce::String& fixture)
    {
        const auto rows = testsupport::readColourTable (fixture);
        juce::LookAndFeel_V2 v2;
        for (const auto& row : rows)
        {
            const auto expected = row.fromLookAndFeelV2 ? v2.findColour (row.juceColourId()).getARGB() : row.argb;
            EXPECT_EQ (lookAndFeel.findColour (row.juceColourId()).getARGB(), expected) << fixture << " row " << row.row << " " << row.idName;
        }
        return rows.size();
    }

    /** The glyph runs of drawFittedText (text, area, ...) in font. */
    inline std::vector<Run> fittedText (const juce::Font& font, const juce::String& text, juce::Rectangle<int> area,
                                        juce::Justification justification, int maxLines, float minimumHorizontalScale)
    {
        RecordingGraphicsContext reference;
        {
            juce::Graphics g (reference);
            g.setFont (font);
            g.drawFittedText (text, area, justification, maxLines, minimumHorizontalScale);
        }
        return reference.glyphRuns();
    }

    /** The glyph runs of drawText (text, area, justification, ellipsis) in font. */
    inline std::vector<Run> plainText (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                                       juce::Justification justification, bool ellipsis)
    {
        RecordingGraphicsContext reference;
        {
            juce::Graphics g (reference);
            g.setFont (font);
            g.drawText (text, area, justification, ellipsis);
        }
        return reference.glyphRuns();
    }

    /** True when actual shows exactly the glyphs of expected (one run or several) at the same places. */
    inline ::testing::AssertionResult sameText (const Run& actual, const std::vector<Run>& expected)
    {
        std::vector<int> glyphs;
        std::vector<juce::Point<float>> positions;
        for (const auto& run : expected)
        {
            glyphs.insert (glyphs.end(), run.glyphs.begin(), run.glyphs.end());
            positions.insert (positions.end(), run.positions.begin(), run.positions.end());
        }
        if (glyphs != actual.glyphs)
            return ::testing::AssertionFailure() << "glyphs \"" << actual.text() << "\" differ from the expected text";
        for (size_t i = 0; i < positions.size(); ++i)
            if (positions[i].getDistanceFrom (actual.positions[i]) > 0.01f)
                return ::testing::AssertionFailure() << "glyph " << i << " at (" << actual.positions[i].x << ", " << actual.positions[i].y
                                                     << "), expected (" << positions[i].x << ", " << positions[i].y << ")";
        return ::testing::AssertionSuccess();
    }
}

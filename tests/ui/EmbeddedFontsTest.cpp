/*
 * Checks that the embedded text faces and icon font load as distinct typefaces, that an icon is
 * drawn centred, and that the shared EmbeddedFonts set survives being deleted and being asked for
 * while it is built. The getters fetch typefaces from that set, which is created on demand, and
 * the lifetime tests call deleteInstance first to force a new construction. Icon drawing is
 * observed through recorded glyph runs rather than pixels.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/EmbeddedFonts.h"

#include <optional>

using testsupport::RecordingGraphicsContext;

namespace
{
    struct EmbeddedFontsTest : testsupport::GuiTest
    {
    };

    // Pairs a getter with the style name its typeface must report, so one loop covers the three
    // weights.
    struct Face
    {
        juce::Font (*getter) (float);
        const char* style;
    };
}

TEST_F (EmbeddedFontsTest, EachGetterGivesItsOwnOpenSansFaceAtTheRequestedHeight)
{
    const Face faces[] = { { &EmbeddedFonts::getRegularFont, "Regular" },
                           { &EmbeddedFonts::getSemiBoldFont, "Semibold" },
                           { &EmbeddedFonts::getBoldFont, "Bold" } };

    // Raw pointers serve for identity comparison only; the current set keeps the typefaces alive.
    std::vector<juce::Typeface*> seen;
    for (auto& face : faces)
    {
        const auto font = face.getter (14.0f * 1.25f);
        EXPECT_FLOAT_EQ (font.getHeight(), 17.5f) << face.style;
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr) << face.style;
        EXPECT_EQ (typeface->getName(), "Open Sans") << face.style;
        EXPECT_EQ (typeface->getStyle(), face.style);
        seen.push_back (typeface.get());
    }
    // The font must use the set's own typeface, not another one loaded from the same data.
    EXPECT_EQ (seen[0], EmbeddedFonts::getInstance()->regular.get());
    EXPECT_NE (seen[0], seen[1]);
    EXPECT_NE (seen[1], seen[2]);
    EXPECT_NE (seen[0], seen[2]);

    // Bold text really is wider than Regular: the faces are not three names for one outline set.
    EXPECT_GT (EmbeddedFonts::getBoldFont (20).getStringWidthFloat ("Mastering"),
               EmbeddedFonts::getRegularFont (20).getStringWidthFloat ("Mastering"));
}

TEST_F (EmbeddedFontsTest, EveryIconTheProductDrawsHasItsOwnOutline)
{
    auto icons = getIconTypeface();
    ASSERT_NE (icons, nullptr);
    EXPECT_EQ (icons->getName(), "FontAwesome");

    // A code point the font lacks gets its .notdef outline: a drawn icon must differ from that.
    juce::Path missing;
    // This outline is the yardstick for the loop below, where a code point the font lacks could
    // otherwise pass as a non-empty shape.
    icons->getOutlineForGlyph (0x10fffd, missing);

    const int codePoints[] = { 0xf004, 0xf00c, 0xf00d, 0xf013, 0xf021, 0xf041, 0xf048, 0xf051, 0xf053, 0xf054,
                               0xf060, 0xf061, 0xf062, 0xf063, 0xf067, 0xf072, 0xf07c, 0xf099, 0xf09a, 0xf0ac,
                               0xf0ad, 0xf0c7, 0xf0d7, 0xf0d8, 0xf0d9, 0xf0da, 0xf0e7, 0xf10c, 0xf111, 0xf128,
                               0xf12a, 0xf188, 0xf1de, 0xf1f8, 0xf27e };
    for (int cp : codePoints)
    {
        juce::Path outline;
        // Three conditions are needed: the lookup succeeds, the shape has content, and it is not
        // the missing-glyph shape.
        EXPECT_TRUE (icons->getOutlineForGlyph (cp, outline)) << std::hex << cp;
        EXPECT_FALSE (outline.isEmpty()) << std::hex << cp;
        EXPECT_FALSE (RecordingGraphicsContext::samePath (outline, missing)) << std::hex << cp;
    }
}

TEST_F (EmbeddedFontsTest, IconGlyphIsDrawnCentredInTheCurrentColour)
{
    RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        g.setColour (juce::Colours::orange);
        // The area starts at x = 10 and is 40 wide; the glyph height of 12 is independent of the
        // area's height.
        drawIconGlyph (g, 0xf00c, 12.0f, { 10.0f, 20.0f, 40.0f, 30.0f });
    }

    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].typefaceName, "FontAwesome");
    EXPECT_FLOAT_EQ (runs[0].height, 12.0f);
    EXPECT_EQ (runs[0].glyphs, std::vector<int> { 0xf00c });
    EXPECT_EQ (runs[0].fill.colour, juce::Colours::orange);

    // The expected x depends on the glyph's real width, so it is measured with the recorded font.
    // A width of 12 would put the glyph at 10 + 28 / 2 = 24.
    const auto width = runs[0].font.getStringWidthFloat (juce::String::charToString ((juce::juce_wchar) 0xf00c));
    EXPECT_NEAR (runs[0].positions[0].x, 10.0f + (40.0f - width) / 2.0f, 0.01f);
}

// The set is built lazily and may be rebuilt after the last processor deleted it; fonts made from the old
// set keep their typefaces alive.
TEST_F (EmbeddedFontsTest, RequestAfterDeleteBuildsAFreshSetWhileOldFontsStayUsable)
{
    // This font holds a reference to its typeface, which is what keeps it usable after the set is
    // deleted.
    const auto before = EmbeddedFonts::getRegularFont (10.0f);
    EmbeddedFonts::deleteInstance();
    const auto after = EmbeddedFonts::getRegularFont (10.0f);

    ASSERT_NE (EmbeddedFonts::getInstance(), nullptr);
    // Different typefaces prove that the second request did not reuse the deleted set's face.
    EXPECT_NE (before.getTypefacePtr(), after.getTypefacePtr());
    EXPECT_EQ (after.getTypefacePtr(), EmbeddedFonts::getInstance()->regular);
    EXPECT_EQ (after.getTypefaceName(), "Open Sans");
    // Measuring text makes the old typeface do real work after its set has gone.
    EXPECT_GT (before.getStringWidthFloat ("abc"), 0.0f);
}

namespace
{
    // Starts as a non-null marker that is never dereferenced, so finding nullptr later proves that
    // the probe ran and was given no instance.
    EmbeddedFonts* reenteredInstance = reinterpret_cast<EmbeddedFonts*> (1);
    std::optional<juce::Font> reenteredFont; // no Font during static initialisation: JUCE's font cache may not exist yet

    // Called from inside the set's construction, it makes the two kinds of request that could
    // recurse: one for the instance and one for a font.
    void requestWhileBuilding()
    {
        reenteredInstance = EmbeddedFonts::getInstance();
        reenteredFont = EmbeddedFonts::getBoldFont (14.0f);
    }
}

TEST_F (EmbeddedFontsTest, RequestDuringConstructionGetsNoInstanceButAUsableFont)
{
    // Without this an existing set would be returned and the probe would never run.
    EmbeddedFonts::deleteInstance();
    EmbeddedFonts::constructionProbeForTesting = &requestWhileBuilding;
    auto* built = EmbeddedFonts::getInstance();
    // The probe is static, so it is cleared before any later construction can call it again.
    EmbeddedFonts::constructionProbeForTesting = nullptr;

    ASSERT_NE (built, nullptr);
    // The request made during construction must not have left a second set behind.
    EXPECT_EQ (EmbeddedFonts::getInstance(), built);
    EXPECT_EQ (reenteredInstance, nullptr);
    ASSERT_TRUE (reenteredFont.has_value());
    EXPECT_FLOAT_EQ (reenteredFont->getHeight(), 14.0f);
    // The font given out during construction must also be able to measure text, not merely exist.
    EXPECT_GT (reenteredFont->getStringWidthFloat ("Level"), 0.0f);
}

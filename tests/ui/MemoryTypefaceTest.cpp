// The embedded typefaces must set and draw text exactly as JUCE's own typeface of the same file does: the
// reference here is juce::Typeface::createSystemTypefaceFor, read glyph by glyph.
#include "BinaryData.h"
#include "ui/MemoryTypeface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct FontFile
    {
        const char* name;
        const char* data;
        int size;
    };

    const FontFile fontFiles[] = {
        { "OpenSansRegular", BinaryData::opensansregularwebfont_ttf, BinaryData::opensansregularwebfont_ttfSize },
        { "OpenSansSemiBold", BinaryData::opensanssemiboldwebfont_ttf, BinaryData::opensanssemiboldwebfont_ttfSize },
        { "OpenSansBold", BinaryData::opensansboldwebfont_ttf, BinaryData::opensansboldwebfont_ttfSize },
        { "FontAwesome", BinaryData::fontawesomewebfont_ttf, BinaryData::fontawesomewebfont_ttfSize },
    };

    /** Every character the product writes: printable ASCII, the Latin-1 and typographic signs of its texts,
        the icon code points, and one that no font has. */
    juce::Array<juce::juce_wchar> characters()
    {
        juce::Array<juce::juce_wchar> all;
        for (juce::juce_wchar c = 32; c < 127; ++c)
            all.add (c);
        for (juce::juce_wchar c : { 0xb0, 0xb5, 0xb1, 0xd7, 0xe4, 0xf6, 0xfc, 0x2013, 0x2026, 0x2192, 0xfffd, 0x10ffff })
            all.add (c);
        for (juce::juce_wchar c = 0xf000; c < 0xf300; ++c)
            all.add (c);
        return all;
    }

    class MemoryTypefaceTest : public ::testing::TestWithParam<FontFile>
    {
    };
}

TEST_P (MemoryTypefaceTest, MatchesJucesTypefaceOfTheSameFileGlyphForGlyph)
{
    const auto& file = GetParam();
    const auto ours = MemoryTypeface::create (file.data, (size_t) file.size);
    const auto juces = juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);
    ASSERT_NE (ours, nullptr);

    EXPECT_EQ (ours->getName(), juces->getName());
    EXPECT_EQ (ours->getStyle(), juces->getStyle());
    EXPECT_EQ (ours->getAscent(), juces->getAscent());
    EXPECT_EQ (ours->getDescent(), juces->getDescent());

    for (const auto c : characters())
    {
        juce::Path ourOutline, jucesOutline;
        EXPECT_EQ (ours->getOutlineForGlyph ((int) c, ourOutline), juces->getOutlineForGlyph ((int) c, jucesOutline)) << c;
        EXPECT_EQ (ourOutline.toString(), jucesOutline.toString()) << c;
        EXPECT_EQ (ours->getStringWidth (juce::String::charToString (c)), juces->getStringWidth (juce::String::charToString (c))) << c;
    }

    // Kerning: every pair of a text, placed glyph by glyph.
    const juce::String text ("AVATAR Ta To Te Yo LT P. F, V; \"W\" r. y, 0:12:34.567 Side A - Disc Statistics -12.5 dB 45\xc2\xb0 "
                             "Wave Lathe Velocity Excursion");
    juce::Array<int> ourGlyphs, jucesGlyphs;
    juce::Array<float> ourOffsets, jucesOffsets;
    ours->getGlyphPositions (text, ourGlyphs, ourOffsets);
    juces->getGlyphPositions (text, jucesGlyphs, jucesOffsets);
    EXPECT_EQ (ourGlyphs, jucesGlyphs);
    EXPECT_EQ (ourOffsets, jucesOffsets);
}

INSTANTIATE_TEST_SUITE_P (EmbeddedFonts, MemoryTypefaceTest, ::testing::ValuesIn (fontFiles),
                          [] (const ::testing::TestParamInfo<FontFile>& p) { return std::string (p.param.name); });

// JUCE's own typeface crashes on such data (it picks a character map the failed face does not have). Ours has
// no name and no glyphs of its own: text in it falls back to JUCE's fallback typeface, as any missing glyph does.
TEST (MemoryTypefaceDataTest, DataThatIsNoFontGivesATypefaceWithoutGlyphsOfItsOwn)
{
    const char notAFont[] = "these bytes are no font file";
    for (const size_t size : { sizeof (notAFont), size_t (0) })
    {
        const auto typeface = MemoryTypeface::create (notAFont, size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().isEmpty());
        EXPECT_TRUE (std::isfinite (typeface->getStringWidth ("abc")));
    }
}

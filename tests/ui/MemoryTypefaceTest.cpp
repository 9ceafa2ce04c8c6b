// The embedded typefaces must set and draw text exactly as JUCE's own typeface of the same file does: the
// reference here is juce::Typeface::createSystemTypefaceFor, read glyph by glyph.
#include "BinaryData.h"
#include "ui/MemoryTypeface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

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

    /** The path's elements as numbers (the kind, then the points), without lines back to a contour's start
        just before its close: JUCE's typeface writes one where a contour begins with an off-curve point, ours
        leaves it to the close, and closing the contour draws it either way. */
    std::vector<float> elementsOf (const juce::Path& path)
    {
        using Element = juce::Path::Iterator::PathElementType;
        std::vector<std::vector<float>> elements;
        juce::Point<float> start;
        for (juce::Path::Iterator i (path); i.next();)
        {
            if (i.elementType == Element::closePath)
                while (elements.back()[0] == (float) Element::lineTo && juce::Point<float> (elements.back()[1], elements.back()[2]) == start)
                    elements.pop_back();
            if (i.elementType == Element::startNewSubPath)
                start = { i.x1, i.y1 };
            const int points = i.elementType == Element::closePath ? 0 : i.elementType == Element::quadraticTo ? 2 : i.elementType == Element::cubicTo ? 3 : 1;
            const float coordinates[] = { i.x1, i.y1, i.x2, i.y2, i.x3, i.y3 };
            elements.push_back ({ (float) i.elementType });
            elements.back().insert (elements.back().end(), coordinates, coordinates + 2 * points);
        }
        std::vector<float> out;
        for (const auto& e : elements)
            out.insert (out.end(), e.begin(), e.end());
        return out;
    }

    /** The same elements at the same points, give or take a float's rounding (a font unit is about 5e-4 here). */
    bool sameOutline (const juce::Path& a, const juce::Path& b)
    {
        const auto ea = elementsOf (a), eb = elementsOf (b);
        return ea.size() == eb.size() && std::equal (ea.begin(), ea.end(), eb.begin(), [] (float x, float y) { return std::abs (x - y) <= 1.0e-6f; });
    }

    /** Lines of text set in the typeface, black on white, at a font height times the pixel scale. The glyphs are
        filled as paths: the renderer's glyph cache tells fonts apart by name, style and height only, so drawn
        as text the two typefaces of one file would share their rasterised glyphs. */
    juce::Image renderLines (juce::Typeface::Ptr typeface, const juce::StringArray& lines, float height, float pixelScale)
    {
        const auto h = height * pixelScale;
        juce::GlyphArrangement glyphs;
        for (int i = 0; i < lines.size(); ++i)
            glyphs.addLineOfText (juce::Font (typeface).withHeight (h), lines[i], 0.5f * h, 1.5f * h * (float) (i + 1));
        juce::Path text;
        glyphs.createPath (text);

        juce::Image image (juce::Image::ARGB, (int) (40.0f * h), (int) (1.5f * h * (float) (lines.size() + 1)), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        g.fillPath (text);
        return image;
    }

    /** The largest difference of one colour channel between two images of one size. */
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
                largest = juce::jmax (largest, std::abs (ca.getRed() - cb.getRed()), std::abs (ca.getGreen() - cb.getGreen()),
                                      std::abs (ca.getBlue() - cb.getBlue()));
            }
        return largest;
    }

    /** A text whose pairs kern in Open Sans, with texts of the editor. */
    juce::String kernedText()
    {
        return juce::String (juce::CharPointer_UTF8 ("AVATAR Ta To Te Yo LT P. F, V; \"W\" r. y, 0:12:34.567 Side A - Disc Statistics "
                                                     "-12.5 dB 45\xc2\xb0 Wave Lathe Velocity Excursion"));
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
        EXPECT_TRUE (sameOutline (ourOutline, jucesOutline)) << c << "\n" << ourOutline.toString() << "\n" << jucesOutline.toString();
        EXPECT_EQ (ours->getStringWidth (juce::String::charToString (c)), juces->getStringWidth (juce::String::charToString (c))) << c;
    }

    // Kerning: every pair of a text, placed glyph by glyph, and its width.
    juce::Array<int> ourGlyphs, jucesGlyphs;
    juce::Array<float> ourOffsets, jucesOffsets;
    ours->getGlyphPositions (kernedText(), ourGlyphs, ourOffsets);
    juces->getGlyphPositions (kernedText(), jucesGlyphs, jucesOffsets);
    EXPECT_EQ (ourGlyphs, jucesGlyphs);
    EXPECT_EQ (ourOffsets, jucesOffsets);
    EXPECT_EQ (ours->getStringWidth (kernedText()), juces->getStringWidth (kernedText()));
}

TEST_P (MemoryTypefaceTest, DrawsTextAsJucesTypefaceOfTheSameFileDoes)
{
    const auto& file = GetParam();
    const auto ours = MemoryTypeface::create (file.data, (size_t) file.size);
    const auto juces = juce::Typeface::createSystemTypefaceFor (file.data, (size_t) file.size);

    juce::StringArray lines { kernedText() };
    juce::String line;
    for (const auto c : characters())
    {
        line += juce::String::charToString (c);
        if (line.length() == 32)
            lines.add (std::exchange (line, {}));
    }
    lines.add (line);

    for (const float pixelScale : { 1.0f, 1.25f, 1.5f })
        for (const float height : { 14.0f, 30.0f })
        {
            const auto ourImage = renderLines (ours, lines, height, pixelScale);
            const auto jucesImage = renderLines (juces, lines, height, pixelScale);
            ASSERT_TRUE (ourImage.isValid());
            EXPECT_LE (largestDifference (ourImage, jucesImage), 1) << "height " << height << " at scale " << pixelScale;
            juce::Image blank (ourImage.getFormat(), ourImage.getWidth(), ourImage.getHeight(), true);
            blank.clear (blank.getBounds(), juce::Colours::white);
            EXPECT_GT (largestDifference (ourImage, blank), 128) << "no text was drawn";
        }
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


#include "ui/MemoryTypeface.h"

#if JUCE_LINUX || JUCE_BSD

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
    /** JUCE's FreeType typeface without JUCE's font list: the same glyph outlines, advances, ascent and
        kerning pairs, read the same way. */
    class FreeTypeMemoryTypeface : public juce::CustomTypeface
    {
    public:
        FreeTypeMemoryTypeface (const void* data, size_t size) : fontData (data, size)
        {
            if (FT_Init_FreeType (&library) != 0)
            {
                library = nullptr;
                return;
            }
            if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (fontData.getData()), (FT_Long) fontData.getSize(), 0, &face)
                != 0)
            {
                face = nullptr;
                return;
            }
            if (FT_Select_Charmap (face, ft_encoding_unicode) != 0 && face->num_charmaps > 0)
                FT_Set_Charmap (face, face->charmaps[0]);

            setCharacteristics (face->family_name, face->style_name,
                                (float) face->ascender / (float) (face->ascender - face->descender), L' ');
        }

        ~FreeTypeMemoryTypeface() override
        {
            if (face != nullptr)
                FT_Done_Face (face);
            if (library != nullptr)
                FT_Done_FreeType (library);
        }

        bool loadGlyphIfPossible (juce::juce_wchar character) override
        {
            if (face == nullptr)
                return false;

            const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);
            if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
                || face->glyph->format != ft_glyph_format_outline)
                return false;

            const auto scale = 1.0f / (float) (face->ascender - face->descender);
            juce::Path shape;
            if (! appendOutline (shape, face->glyph->outline, scale))
                return false;

            addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);
            if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
                addKerning ((juce::uint32) character, glyphIndex);
            return true;
        }

    private:
        /** The outline as a path: quadratic runs with implied on-curve midpoints, cubic segments, each
            contour closed. False for a malformed cubic segment. */
        static bool appendOutline (juce::Path& shape, const FT_Outline& outline, float scaleX)
        {
            const auto scaleY = -scaleX;
            const auto* contours = outline.contours;
            const auto* tags = outline.tags;
            const auto* points = outline.points;

            for (int c = 0; c < outline.n_contours; ++c)
            {
                const int startPoint = c == 0 ? 0 : contours[c - 1] + 1;
                const int endPoint = contours[c];

                for (int p = startPoint; p <= endPoint; ++p)
                {
                    const auto x = scaleX * (float) points[p].x;
                    const auto y = scaleY * (float) points[p].y;

                    if (p == startPoint)
                    {
                        if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
                        {
                            auto x2 = scaleX * (float) points[endPoint].x;
                            auto y2 = scaleY * (float) points[endPoint].y;
                            if (FT_CURVE_TAG (tags[endPoint]) != FT_CURVE_TAG_ON)
                            {
                                x2 = (x + x2) * 0.5f;
                                y2 = (y + y2) * 0.5f;
                            }
                            shape.startNewSubPath (x2, y2);
                        }
                        else
                        {
                            shape.startNewSubPath (x, y);
                        }
                    }

                    if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_ON)
                    {
                        if (p != startPoint)
                            shape.lineTo (x, y);
                    }
                    else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CONIC)
                    {
                        const int next = p == endPoint ? startPoint : p + 1;
                        auto x2 = scaleX * (float) points[next].x;
                        auto y2 = scaleY * (float) points[next].y;
                        if (FT_CURVE_TAG (tags[next]) == FT_CURVE_TAG_CONIC)
                        {
                            x2 = (x + x2) * 0.5f;
                            y2 = (y + y2) * 0.5f;
                        }
                        else
                        {
                            ++p;
                        }
                        shape.quadraticTo (x, y, x2, y2);
                    }
                    else if (FT_CURVE_TAG (tags[p]) == FT_CURVE_TAG_CUBIC)
                    {
                        const int next1 = p + 1;
                        const int next2 = p == endPoint - 1 ? startPoint : p + 2;
                        if (p >= endPoint || FT_CURVE_TAG (tags[next1]) != FT_CURVE_TAG_CUBIC || FT_CURVE_TAG (tags[next2]) != FT_CURVE_TAG_ON)
                            return false;

                        shape.cubicTo (x, y, scaleX * (float) points[next1].x, scaleY * (float) points[next1].y,
                                       scaleX * (float) points[next2].x, scaleY * (float) points[next2].y);
                        p += 2;
                    }
                }

                shape.closeSubPath();
            }

            return true;
        }

        /** Every character that kerns after this one, in the font's own units over its height. */
        void addKerning (juce::uint32 character, FT_UInt glyphIndex)
        {
            const auto height = (float) (face->ascender - face->descender);
            FT_UInt rightGlyphIndex = 0;
            auto rightCharCode = FT_Get_First_Char (face, &rightGlyphIndex);

            while (rightGlyphIndex != 0)
            {
                FT_Vector kerning;
                if (FT_Get_Kerning (face, glyphIndex, rightGlyphIndex, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                    addKerningPair ((juce::juce_wchar) character, (juce::juce_wchar) rightCharCode, (float) kerning.x / height);

                rightCharCode = FT_Get_Next_Char (face, rightCharCode, &rightGlyphIndex);
            }
        }

        juce::MemoryBlock fontData; // FreeType reads the face from it for as long as the face lives
        FT_Library library = nullptr;
        FT_Face face = nullptr;

        JUCE_DECLARE_NON_COPYABLE (FreeTypeMemoryTypeface)
    };
}

juce::Typeface::Ptr MemoryTypeface::create (const void* data, size_t size)
{
    return new FreeTypeMemoryTypeface (data, size);
}

#else

juce::Typeface::Ptr MemoryTypeface::create (const void* data, size_t size)
{
    return juce::Typeface::createSystemTypefaceFor (data, size);
}

#endif

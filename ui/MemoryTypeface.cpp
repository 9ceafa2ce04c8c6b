#include "ui/MemoryTypeface.h"

#if JUCE_LINUX || JUCE_BSD

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <bitset>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace
{
    /** Gathers FreeType's walk over one glyph outline contour by contour and writes each into a path as a
        closed sub-path, in font units over the font's height with y pointing down. */
    class OutlineToPath
    {
    public:
        // FreeType hands over every point doubled (shift 1): the on-curve points it implies halfway between
        // two conic controls then come as exact integers rather than rounded-down halves.
        static constexpr int shift = 1;

        OutlineToPath (juce::Path& destination, float perDoubledUnit) : path (destination), scale (perDoubledUnit) {}

        static int moveTo (const FT_Vector*, void* user)
        {
            // Each contour ends with a segment back to its start, which is all the move says.
            of (user).endContour();
            return 0;
        }

        static int lineTo (const FT_Vector* to, void* user) { return of (user).add ({ 1, { *to } }); }
        static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user) { return of (user).add ({ 2, { *control, *to } }); }
        static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
        {
            return of (user).add ({ 3, { *control1, *control2, *to } });
        }

        /** Writes the contour gathered so far, if any. */
        void endContour()
        {
            if (contour.empty())
                return;

            // The walk ends every contour with a segment back to its start; a line there is left to the close.
            const auto written = contour.size() - (contour.back().order == 1 ? 1 : 0);
            path.startNewSubPath (endOf (contour.size() - 1));
            for (size_t i = 0; i < written; ++i)
            {
                const auto& segment = contour[i];
                if (segment.order == 1)
                    path.lineTo (endOf (i));
                else if (segment.order == 2)
                    path.quadraticTo (toPath (segment.points[0]), endOf (i));
                else
                    path.cubicTo (toPath (segment.points[0]), toPath (segment.points[1]), endOf (i));
            }
            path.closeSubPath();
            contour.clear();
        }

    private:
        struct Segment
        {
            int order; // 1 line, 2 conic, 3 cubic
            FT_Vector points[3]; // the controls, then the end
        };

        static OutlineToPath& of (void* user) { return *static_cast<OutlineToPath*> (user); }

        int add (const Segment& segment)
        {
            contour.push_back (segment);
            return 0;
        }

        juce::Point<float> toPath (const FT_Vector& v) const { return { scale * (float) v.x, -scale * (float) v.y }; }

        /** Where segment i ends (the last one ends where the contour starts). A point halfway between the
            controls of two conic segments, where the font leaves the on-curve point out, is the mean of the two
            controls as placed in the path rather than scaled on its own: that is how JUCE's typeface places
            it, and a last-bit difference can change how a curve is flattened, so text would differ in pixels. */
        juce::Point<float> endOf (size_t i) const
        {
            const auto& segment = contour[i];
            const auto& end = segment.points[segment.order - 1];
            const auto& next = contour[(i + 1) % contour.size()];
            if (segment.order == 2 && next.order == 2 && 2 * end.x == segment.points[0].x + next.points[0].x
                && 2 * end.y == segment.points[0].y + next.points[0].y)
                return (toPath (segment.points[0]) + toPath (next.points[0])) * 0.5f;
            return toPath (end);
        }

        juce::Path& path;
        float scale;
        std::vector<Segment> contour;
    };

    /** A typeface of a font file in memory, read through a FreeType library of its own rather than through
        JUCE's font list: glyph outlines unhinted in font units over (ascender - descender), advances, ascent,
        and kerning for each pair of characters the first time a text sets that pair. */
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

            fontHeight = (float) (face->ascender - face->descender);
            hasKerning = FT_HAS_KERNING (face);
            setCharacteristics (face->family_name, face->style_name, (float) face->ascender / fontHeight, L' ');
        }

        ~FreeTypeMemoryTypeface() override
        {
            if (face != nullptr)
                FT_Done_Face (face);
            if (library != nullptr)
                FT_Done_FreeType (library);
        }

        float getStringWidth (const juce::String& text) override
        {
            addKerningOfPairsIn (text);
            return CustomTypeface::getStringWidth (text);
        }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
        {
            addKerningOfPairsIn (text);
            CustomTypeface::getGlyphPositions (text, glyphs, xOffsets);
        }

        bool loadGlyphIfPossible (juce::juce_wchar character) override
        {
            if (face == nullptr)
                return false;

            // A character the font lacks loads glyph 0, the font's own "missing" glyph.
            const auto glyphIndex = FT_Get_Char_Index (face, (FT_ULong) character);
            if (FT_Load_Glyph (face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
                || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                return false;

            juce::Path shape;
            if (! outlineToPath (face->glyph->outline, shape))
                return false;

            addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * (1.0f / fontHeight));
            loadedCharacters.insert (character);
            return true;
        }

    private:
        /** The outline as a path of closed contours; false when FreeType finds it malformed. */
        bool outlineToPath (FT_Outline& outline, juce::Path& shape) const
        {
            FT_Outline_Funcs walk {};
            walk.move_to = &OutlineToPath::moveTo;
            walk.line_to = &OutlineToPath::lineTo;
            walk.conic_to = &OutlineToPath::conicTo;
            walk.cubic_to = &OutlineToPath::cubicTo;
            walk.shift = OutlineToPath::shift;
            walk.delta = 0;

            OutlineToPath receiver (shape, 1.0f / (fontHeight * (float) (1 << OutlineToPath::shift)));
            if (FT_Outline_Decompose (&outline, &walk, &receiver) != 0)
                return false;
            receiver.endContour();
            return true;
        }

        /** Looks up, once per pair, the kerning between neighbouring characters of the text and hands any
            non-zero amount to the glyph of the left one, where the base class adds it to the advance. */
        void addKerningOfPairsIn (const juce::String& text)
        {
            if (! hasKerning)
                return;

            auto next = text.getCharPointer();
            for (auto left = next.getAndAdvance(); left != 0;)
            {
                const auto right = next.getAndAdvance();
                if (right == 0)
                    break;
                if (isFirstLookAt (left, right))
                    addKerningOfPair (left, right);
                left = right;
            }
        }

        /** True the first time a pair is asked about. Every text that is set or measured passes here, so the
            pairs of Latin-1 characters, nearly all there are, are marked in a table rather than a hash set. */
        bool isFirstLookAt (juce::juce_wchar left, juce::juce_wchar right)
        {
            const auto l = (juce::uint32) left, r = (juce::uint32) right;
            if (l < 256 && r < 256)
            {
                auto mark = examinedLatin1Pairs[(l << 8) | r];
                if (mark)
                    return false;
                mark = true;
                return true;
            }
            return examinedPairs.insert (((std::uint64_t) l << 32) | r).second;
        }

        void addKerningOfPair (juce::juce_wchar left, juce::juce_wchar right)
        {
            // Only characters the font maps kern as the right one; one it lacks is set in another typeface.
            const auto rightIndex = FT_Get_Char_Index (face, (FT_ULong) right);
            if (rightIndex == 0)
                return;

            FT_Vector kerning {};
            if (FT_Get_Kerning (face, FT_Get_Char_Index (face, (FT_ULong) left), rightIndex, FT_KERNING_UNSCALED, &kerning) != 0
                || kerning.x == 0)
                return;

            // The amount lives on the left glyph, which must exist first.
            if (loadedCharacters.count (left) != 0 || loadGlyphIfPossible (left))
                addKerningPair (left, right, (float) kerning.x / fontHeight);
        }

        juce::MemoryBlock fontData; // FreeType reads the face from it for as long as the face lives
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        float fontHeight = 1.0f; // ascender - descender, font units
        bool hasKerning = false;
        std::unordered_set<juce::juce_wchar> loadedCharacters;
        std::bitset<256 * 256> examinedLatin1Pairs; // left << 8 | right
        std::unordered_set<std::uint64_t> examinedPairs; // the others, left << 32 | right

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

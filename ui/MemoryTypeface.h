#pragma once

#include <juce_graphics/juce_graphics.h>

/** A typeface made from a font file held in memory (the embedded Open Sans and FontAwesome files).

    On Linux JUCE makes such a typeface through its list of system fonts, and building that list (once per
    process, at the first typeface) opens every font file the machine has: a tenth of a second with a hundred
    fonts, seconds on a desktop with thousands, all of it on the thread that opens the first editor. This
    typeface reads its file through a FreeType library of its own instead, with the same results as JUCE's
    (unhinted outlines in font units scaled by 1 / (ascender - descender), walked by FreeType; advances,
    ascent, and the kerning of each pair of characters, looked up the first time a text sets that pair), so
    text is set and drawn the same. Elsewhere it is JUCE's own.

    Glyphs load on first use, as with JUCE's typefaces; use a typeface from one thread at a time (the
    message thread in the product). */
namespace MemoryTypeface
{
    /** The typeface of the font file data (copied); like JUCE's, one without glyphs when the data is no
        font. */
    juce::Typeface::Ptr create (const void* data, size_t size);
}

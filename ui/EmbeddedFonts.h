#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

/** The product's Open Sans typefaces (Regular, SemiBold, Bold), made once per process from the embedded font
    files, so the interface sets its text the same way on every machine.

    The set is built lazily by the first request on any thread and lives across editor openings; the plug-in
    deletes it when the last processor of the process is gone (registry lock, then the font lock). Fonts made
    from it share its typefaces by reference count, so a font outlives a deletion safely.

    Creation and deletion are serialised by the font lock. A request made on the constructing thread while the
    set is being built (re-entry) gets no instance; the font getters then answer with a plain font of the
    requested height, so drawing never reads a missing typeface. */
class EmbeddedFonts
{
public:
    ~EmbeddedFonts();

    /** The process-wide set, built on first use. Any thread. Returns nullptr only when called from inside the
        set's own constructor. */
    static EmbeddedFonts* getInstance();

    /** Deletes the set under the font lock; the next request builds a fresh one. Call only when no editor and
        no other font user can be running (the last processor instance is gone). Any thread. */
    static void deleteInstance();

    /** True while a set exists (built and not deleted since). Any thread. */
    static bool hasInstance();

    /** Fonts of the three faces at the given height in pixels (the framework limits heights to 0.1..10000).
        They carry the typeface itself, so they render in Open Sans whatever look-and-feel draws them. */
    static juce::Font getRegularFont (float height);
    static juce::Font getSemiBoldFont (float height);
    static juce::Font getBoldFont (float height);

    const juce::Typeface::Ptr regular;  ///< Open Sans Regular, weight 400
    const juce::Typeface::Ptr semiBold; ///< Open Sans SemiBold, weight 600
    const juce::Typeface::Ptr bold;     ///< Open Sans Bold, weight 700

    /** Tests only: when set, called on the constructing thread while the set is being built (after the faces
        are loaded, before the instance is published), to make requests that re-enter. */
    static void (*constructionProbeForTesting)();

private:
    EmbeddedFonts();

    static juce::Font fontOf (const juce::Typeface::Ptr EmbeddedFonts::*face, float height);

    static std::atomic<EmbeddedFonts*> instance;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedFonts)
};

/** The FontAwesome icon typeface, made from the embedded file on first use and kept until the process ends.
    Any thread. Its glyphs are the private-use code points U+F000.. (check mark U+F00C, filled circle U+F111). */
juce::Typeface::Ptr getIconTypeface();

/** Draws the single icon glyph codepoint (a FontAwesome private-use code point) at the given height in pixels,
    centred in area, in g's current colour, without ellipsis. Message thread (inside paint). */
void drawIconGlyph (juce::Graphics& g, int codepoint, float height, juce::Rectangle<float> area);

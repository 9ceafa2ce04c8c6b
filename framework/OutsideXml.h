#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing XML that comes from outside the program (state chunks, settings and preset files, pasted share
    codes). Any thread; no locks. */
namespace OutsideXml
{
    /** The deepest nesting of elements read, the document element counting as one. Everything the product
        writes nests at most four deep; JUCE's parser recurses once per level (and an element's copy, its
        writer and its destructor do too), so the limit is what keeps a hostile document off the stack. */
    constexpr int maxDepth = 64;

    /** The most attributes one element may have, and the most distinct names (of elements and attributes
        together) one document may use. JUCE's parser keeps every name in its process-wide string pool, whose
        insertion costs grow with the number of names held: a million distinct names take minutes. The
        product writes fewer than 100 attributes on an element and a few hundred names in any document. */
    constexpr int maxAttributesPerElement = 1024;
    constexpr int maxDistinctNames = 4096;

    /** The longest text read, in bytes of UTF-8: above the largest state the product writes (sixteen disc
        sides of two hours' level slots, about 720 MB of base-64), below what JUCE's int-sized strings hold. */
    constexpr size_t maxTextBytes = (size_t) 1 << 30;

    /** juce::parseXML, except for documents it must not be given; null for those, and whyNot (when given)
        says why in words that can follow "it " in a message:
        - text longer than maxTextBytes;
        - elements nested deeper than maxDepth;
        - an element with more than maxAttributesPerElement attributes, or more than maxDistinctNames
          distinct names of elements and attributes in the document;
        - a document type: JUCE's parser expands the entities one declares recursively and without limit,
          and the product never writes one;
        - an entity reference in text that stands for markup ("&<a>...;", which JUCE's parser reads as
          further elements);
        - a processing instruction ("<?...?>") after the root element has begun, which JUCE 7.0.5's parser
          never returns from (the product never writes one: JUCE's writer escapes every '<' in text and
          attributes); processing instructions and the declaration before the root element are fine;
        - a character reference ("&#...;") that is cut short, is not all digits or names no character, which
          the parser reads past the end of the text for;
        - a string whose UTF-8 is not well-formed (see OutsideText; decode outside bytes with it first);
        - a document JUCE's parser would reject anyway (it is not well-formed).
        The checks walk the text once, the way JUCE's parser does but without recursion, so they see exactly
        the nesting the parser would build. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String* whyNot = nullptr);
}

#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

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

    /** The longest name of an element or an attribute, in bytes of UTF-8. The pool finds a name by comparing
        it with a dozen it holds, each time from its start: names that share a long beginning cost the parser
        a dozen times their bytes (1 GB of 64 kB names held a host for minutes). The product's longest name
        has 24 characters. */
    constexpr int maxNameBytes = 64;

    /** What makes JUCE's parser work in a document: the limits of each kind of document, or what one holds.
        Its time and memory grow with each (about 0.2 microseconds an element, attribute or reference), and
        faster than the bytes where an attribute value holds references: the parser appends each reference,
        and each run of text after one, to the value so far, reading and copying all of it every time (2 MB
        of "&amp;" in one value held a host for two minutes). */
    struct Sizes
    {
        size_t bytes = 0;       ///< the text, in bytes of UTF-8
        int elements = 0;       ///< elements, and the runs of text and CDATA sections the parser keeps as elements
        int attributes = 0;     ///< attributes, of all elements together
        int references = 0;     ///< entity and character references ("&amp;", "&#956;"), in values and text
        size_t valueCopies = 0; ///< bytes of attribute values the parser copies again at each reference and at
                                ///< each run of text after one (counted by the bytes of their text)
        size_t text = 0;        ///< bytes of the runs of text between elements, which the parser copies a
                                ///< character at a time into a growing buffer and then again (white space
                                ///< before an element is skipped, not copied, and not counted)
        /** Of limits only: a document is counted as what a save makes of it as well, each character that
            JUCE's writer escapes ('&', '"', '<', '>', those outside ASCII and others, line ends in attribute
            values) as the reference it becomes, with the value copies that reference makes. A document taken
            then saves into one that passes the same limits. Settings files are read as they are: their save
            is refused where it would not read back, and the file kept. */
        bool countsSavedText = false;

        Sizes& operator+= (const Sizes& other) noexcept
        {
            bytes += other.bytes;
            elements += other.elements;
            attributes += other.attributes;
            references += other.references;
            valueCopies += other.valueCopies;
            text += other.text;
            return *this;
        }
    };

    // The limits of each kind, far above the largest document of that kind the product writes (measured:
    // every parameter at its longest text, sixteen sides of two hours with a thousand markers each, a project
    // name of 256 characters that each need a reference, all twenty user presets and the Default saved). A
    // name that a host gives a preset may need a reference a character; a 256-character one in every slot
    // is allowed for too. The benchmark (bench/OutsideXmlBench) parses the worst document each allows.

    /** A host's state chunk (StateChunk). The largest the product writes: 720 MB (each side's level slots
        are saved whole, about 45 MB of base-64 for two hours), 19 elements, 853 attributes, 256
        references, 0.3 MB of value copies, no text. So large a text takes the parser seconds whatever else it
        holds; the bytes stay below what JUCE's int-sized strings hold. A restore takes about as long a byte as
        the product's own largest state in attribute values, comments or white space, but a third longer in
        runs of text, which take four times their bytes of memory: those are held to 1 MB. */
    constexpr Sizes stateChunk { (size_t) 1 << 30, 4096, 16384, 16384, (size_t) 64 << 20, (size_t) 1 << 20, true };

    /** A settings or preset file: "global.conf", the product file with the user presets and the saved
        Default. The largest the product writes: 0.34 MB, 46 elements, 3300 attributes, no references
        (5400 references and 5.5 MB of value copies with a host's 256-character names in every slot). The
        settings files of a local-data package, which an import reads one after the other, are held to these
        limits together too. */
    constexpr Sizes settingsFile { (size_t) 16 << 20, 4096, 65536, 65536, (size_t) 64 << 20, (size_t) 16 << 20 };

    /** A pasted or mailed state code (one preset's values and properties), and either half of one. The
        largest the product writes: 1.9 KB, 1 element, 80 attributes, no references (256 references and 0.3
        MB of value copies with a host's 256-character name). Its bytes are the most that
        ParamManager::maxStateCodeLength characters take. */
    constexpr Sizes stateCode { (size_t) 4 << 20, 256, 4096, 4096, (size_t) 16 << 20, (size_t) 4 << 20, true };

    /** What passes the limits when held is more than they allow, in words that can follow "it " ("holds
        more than 4096 elements"); empty when held is within them. */
    juce::String exceeded (const Sizes& held, const Sizes& limits);

    /** Where a document's element lies in its text, and whether pugixml reads it as JUCE's parser does. */
    struct Layout
    {
        size_t rootBegin = 0; ///< the byte offset of the document element's '<'
        size_t rootEnd = 0;   ///< just past its end ("/>", or its close tag's '>')
        /** pugixml, given the document element's bytes alone and parse_escapes alone, makes the elements,
            names, attributes (every one, in order) and values JUCE's parser makes, and no text or CDATA inside
            the document element's children (those of the document element itself may differ). False where a
            name starts with a digit, '-' or '.' or holds a character beyond ASCII, an element carries two
            attributes of one name, a reference is not one of the five named ones in small letters or a
            character reference ("&#X" too), a tag holds white space pugixml does not take or a comment, an
            attribute follows another without white space or has no quotes, a close tag is not its element's
            name, or the document is cut short where JUCE's parser ends it quietly. */
        bool readsAlike = false;

        /** Values of at least this many bytes that hold no reference are noted (largeValues). */
        static constexpr size_t largeValueBytes = 64 * 1024;

        /** An attribute value noted: the attribute's place among the document element's attributes in the order
            they come (from 1), and the value's bytes (between its quotes) in the text. Its text is its value. */
        struct LargeValue
        {
            size_t attribute = 0;
            size_t begin = 0, end = 0;
        };

        /** The long values, in the order they come: a reader may take them where they lie in the text. */
        std::vector<LargeValue> largeValues;
    };

    /** The checks parse makes before it hands a text to JUCE's parser, on UTF-8 bytes that end at a zero
        byte: empty when the parser may read the text, else why not (as parse says it, a text with no element
        included). held and layout, when given, receive what a document that passed holds and where its
        document element lies. Any thread. */
    juce::String check (const char* text, const Sizes& limits, Sizes* held = nullptr, Layout* layout = nullptr);

    /** juce::parseXML, except for documents it must not be given; null for those, and whyNot (when given)
        says why in words that can follow "it " in a message:
        - text of more bytes than the limits allow, or more elements, attributes, references, value copies
          or bytes of text between elements (see Sizes);
        - elements nested deeper than maxDepth;
        - an element with more than maxAttributesPerElement attributes, or more than maxDistinctNames
          distinct names of elements and attributes in the document, or a name longer than maxNameBytes;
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
        the nesting the parser would build and count what it would make. held, when given, receives what a
        document that passed the checks holds. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Sizes& limits, juce::String* whyNot = nullptr,
                                             Sizes* held = nullptr);
}

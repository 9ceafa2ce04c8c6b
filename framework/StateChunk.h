#pragma once

#include <juce_core/juce_core.h>

#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

/** The plug-in state chunk in JUCE's binary-XML form: the magic "VC2!" (0x21324356, little-endian), the
    XML text's length in bytes (32-bit little-endian), the UTF-8 XML text, one terminating zero byte.
    Any thread; no locks. */
namespace StateChunk
{
    constexpr juce::uint32 magic = 0x21324356;

    /** A block of bytes that a chunk carries as an attribute's text, written into the chunk from where the
        bytes are kept, with no copy of its own and no string of its text: in JUCE's base-64 form (that of
        juce::MemoryBlock::toBase64Encoding), or as it is, for a text of characters JUCE's writer leaves as they
        are (digits, letters, blanks, ":.-" and the like), made as it is written (a side's markers). */
    struct Blob
    {
        std::size_t bytes = 0;
        /** Gives the blob's bytes to `take` in order, a piece at a time, every piece's size a multiple of three
            but the last's. Called once, while the chunk is written: the bytes it gives beyond `bytes` are left
            out, those it fails to give are zeros (blanks for a text). */
        std::function<void (const std::function<void (const void* data, std::size_t size)>& take)> read;
        bool isText = false;
    };

    /** The blobs of a document, each the text of an element's attribute: the element holds the attribute,
        whatever its own value, where the blob's text goes among its attributes. */
    class Blobs
    {
    public:
        void add (const juce::XmlElement& element, const juce::String& attribute, Blob blob);

        /** The blob that the element's attribute of that name carries; null when it carries its own value. */
        const Blob* find (const juce::XmlElement& element, const juce::String& attribute) const noexcept;

    private:
        struct Entry
        {
            const juce::XmlElement* element;
            juce::String attribute;
            Blob blob;
        };
        std::vector<Entry> entries;
    };

    /** Writes the element as a chunk (replacing what dest held): the text JUCE's writer makes of it
        (XmlElement::toString with its default format), with each blob's text in its attribute. The text is
        measured first, and written once into a block of its size. */
    void write (const juce::XmlElement& root, juce::MemoryBlock& dest, const Blobs& blobs = {});

    /** A chunk's document as a restore reads it, held while it does: its document element parsed in place by
        pugixml in a copy that leaves out the long values without references, which stay where they lie in the
        chunk (a side's level slots, tens of megabytes of text, go from there into its store); or, for the rare
        document pugixml reads otherwise than JUCE's parser (OutsideXml::Layout), JUCE's reading of it in the
        same form. Either way it holds what JUCE's parser makes of the text: the same elements, names and
        attributes, in order, with the same values (read them with valueOf). It may point into the chunk's
        data, which must outlive it. */
    class Document
    {
    public:
        Document() = default;

        /** The document element. */
        pugi::xml_node getRoot() const { return document.document_element(); }

        /** An attribute's value: a long one where it lies in the chunk (no zero byte ends it), any other as
            pugixml holds it. */
        std::string_view valueOf (pugi::xml_attribute attribute) const;

        /** The same as a string (empty for no attribute). */
        juce::String stringOf (pugi::xml_attribute attribute) const
        {
            const auto value = valueOf (attribute);
            return juce::String::fromUTF8 (value.data(), (int) value.size());
        }

        /** An element of the document as JUCE's parser makes it (every attribute, two of one name too, every
            child and text), but that its children named in childrenLeftOut (in any letter case) are left out
            and the values of its attributes named in valuesLeftOut (the first of each name) are empty: the
            parts a reader takes from the document itself. */
        std::unique_ptr<juce::XmlElement> toXmlElement (pugi::xml_node element, const std::vector<juce::String>& childrenLeftOut = {},
                                                        const std::vector<juce::String>& valuesLeftOut = {}) const;

        /** The first child element named so in any letter case, as juce::XmlElement::getChildByName finds it;
            an empty node when there is none. */
        static pugi::xml_node childNamed (pugi::xml_node element, const juce::String& name);

        /** Whether JUCE's parser read it (a document pugixml reads otherwise). */
        bool wasReadByJuce() const noexcept { return juceRoot != nullptr; }

    private:
        friend std::unique_ptr<Document> readDocument (const void*, int, const juce::String&);

        juce::HeapBlock<char> text, parsedText; // the chunk's text where no zero byte ends it; what pugixml parsed
        pugi::xml_document document;
        std::unordered_map<const void*, std::string_view> longValues; // by the attribute each belongs to
        std::unique_ptr<juce::XmlElement> juceRoot;
        std::unordered_map<const void*, const juce::XmlElement*> juceElements; // by the node each became

        void takeJucesReading (std::unique_ptr<juce::XmlElement> root);

        JUCE_DECLARE_NON_COPYABLE (Document)
    };

    /** Reads a chunk: null unless the data is longer than 8 bytes, starts with the magic, has a length
        field greater than 0 (read as signed) and holds valid UTF-8 XML whose root tag is expectedRootTag. At
        most min(length, size - 8) bytes are read; the text ends early at a zero byte. The text is outside
        input (a project file may be damaged or made to harm): it is checked through OutsideXml within the
        limits of a state chunk (OutsideXml::stateChunk), which refuses the documents the parser must not see
        or would take too long over, before it is parsed. */
    std::unique_ptr<Document> readDocument (const void* data, int sizeInBytes, const juce::String& expectedRootTag);

    /** readDocument's document as a whole juce::XmlElement: what JUCE's parser makes of the chunk. For tools and
        tests; a restore reads the document. */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& expectedRootTag);
}

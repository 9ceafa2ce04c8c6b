#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The plug-in state chunk in JUCE's binary-XML form: the magic "VC2!" (0x21324356, little-endian), the
    XML text's length in bytes (32-bit little-endian), the UTF-8 XML text, one terminating zero byte.
    Any thread; no locks. */
namespace StateChunk
{
    constexpr juce::uint32 magic = 0x21324356;

    /** A block of bytes that a chunk carries as an attribute's text in JUCE's base-64 form (that of
        juce::MemoryBlock::toBase64Encoding), written into the chunk from where the bytes are kept, with no copy
        of its own and no string of its text. */
    struct Blob
    {
        std::size_t bytes = 0;
        /** Gives the blob's bytes to `take` in order, a piece at a time, every piece's size a multiple of three
            but the last's. Called once, while the chunk is written: the bytes it gives beyond `bytes` are left
            out, those it fails to give are zeros. */
        std::function<void (const std::function<void (const void* data, std::size_t size)>& take)> read;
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

    /** Reads a chunk: null unless the data is longer than 8 bytes, starts with the magic, has a length
        field greater than 0 (read as signed) and holds valid UTF-8 XML whose root tag is expectedRootTag. At
        most min(length, size - 8) bytes are read; the text ends early at a zero byte. The text is outside
        input (a project file may be damaged or made to harm): it is parsed through OutsideXml within the
        limits of a state chunk (OutsideXml::stateChunk), which refuses the documents the parser must not see
        or would take too long over. */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& expectedRootTag);
}

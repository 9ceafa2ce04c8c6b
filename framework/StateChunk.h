#pragma once

#include <juce_core/juce_core.h>

/** The plug-in state chunk in JUCE's binary-XML form: the magic "VC2!" (0x21324356, little-endian), the
    XML text's length in bytes (32-bit little-endian), the UTF-8 XML text, one terminating zero byte.
    Any thread; no locks. */
namespace StateChunk
{
    constexpr juce::uint32 magic = 0x21324356;

    /** Writes the element as a chunk (replacing what dest held). */
    void write (const juce::XmlElement& root, juce::MemoryBlock& dest);

    /** Reads a chunk: null unless the data is longer than 8 bytes, starts with the magic, has a length
        field greater than 0 (read as signed) and holds valid UTF-8 XML whose root tag is expectedRootTag. At
        most min(length, size - 8) bytes are read; the text ends early at a zero byte. The text is outside
        input (a project file may be damaged or made to harm): it is parsed through OutsideXml within the
        limits of a state chunk (OutsideXml::stateChunk), which refuses the documents the parser must not see
        or would take too long over. */
    std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& expectedRootTag);
}

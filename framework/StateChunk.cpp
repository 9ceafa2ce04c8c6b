#include "framework/StateChunk.h"

#include "framework/OutsideText.h"
#include "framework/OutsideXml.h"

#include <algorithm>
#include <cstring>

namespace StateChunk
{
void write (const juce::XmlElement& root, juce::MemoryBlock& dest)
{
    const auto text = root.toString();
    const auto utf8 = text.toUTF8();
    const auto length = (juce::uint32) utf8.sizeInBytes() - 1;

    dest.setSize (8 + (size_t) length + 1, false);
    auto* bytes = static_cast<char*> (dest.getData());
    const auto magicLE = juce::ByteOrder::swapIfBigEndian (magic);
    const auto lengthLE = juce::ByteOrder::swapIfBigEndian (length);
    std::memcpy (bytes, &magicLE, 4);
    std::memcpy (bytes + 4, &lengthLE, 4);
    std::memcpy (bytes + 8, utf8.getAddress(), length);
    bytes[8 + length] = 0;
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& expectedRootTag)
{
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return nullptr;

    // The text ends at the first zero byte. JUCE's strings and parser trust UTF-8 blindly (a bad sequence
    // makes them read past the end), so a text that is not valid UTF-8 is not a chunk of ours. One longer
    // than a state may be is refused before any of it is read or copied.
    const auto limit = OutsideXml::stateChunk.bytes;
    const auto available = strnlen (bytes + 8, std::min ({ (size_t) length, (size_t) sizeInBytes - 8, limit + 1 }));
    if (available == 0 || available > limit || ! OutsideText::isWellFormedUtf8 (bytes + 8, available))
        return nullptr;
    const auto text = juce::String::fromUTF8 (bytes + 8, (int) available);
    auto xml = OutsideXml::parse (text, OutsideXml::stateChunk);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (expectedRootTag) || xml->getTagName() != expectedRootTag)
        return nullptr;

    return xml;
}
}

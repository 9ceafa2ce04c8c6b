#include "framework/StateChunk.h"

#include "dsp/Prefault.h"
#include "framework/Base64Text.h"
#include "framework/OutsideText.h"
#include "framework/OutsideXml.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace StateChunk
{
namespace
{
    // The text JUCE 7.0.5's XmlElement::toString writes (writeElementAsText with the default format: the
    // header, "\r\n", attributes wrapped after 60 characters of a line, two spaces of indent a level), which
    // hosts and earlier builds have stored, made by one walk that either measures it or writes it.

    // The characters JUCE's writer leaves as they are; it escapes every other one.
    constexpr std::array<bool, 256> makeLegal()
    {
        std::array<bool, 256> legal {};
        for (int c = 'a'; c <= 'z'; ++c)
            legal[(size_t) c] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            legal[(size_t) c] = true;
        for (int c = '0'; c <= '9'; ++c)
            legal[(size_t) c] = true;
        for (const char c : std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
            legal[(size_t) (unsigned char) c] = true;
        return legal;
    }
    constexpr auto legal = makeLegal();

    constexpr const char* newLine = "\r\n";
    constexpr int lineWrapLength = 60;

    /** Counts the bytes of the text. */
    struct Measure
    {
        size_t position = 0;

        void put (char) noexcept { ++position; }
        void put (const char*, size_t bytes) noexcept { position += bytes; }
        void spaces (size_t count) noexcept { position += count; }
        void blob (const Blob& b) noexcept { position += Base64Text::textLength (b.bytes); }
    };

    /** Writes the text into memory of the size measured. */
    struct Fill
    {
        char* const start;
        size_t position = 0;

        void put (char c) noexcept { start[position++] = c; }
        void put (const char* text, size_t bytes) noexcept
        {
            std::memcpy (start + position, text, bytes);
            position += bytes;
        }
        void spaces (size_t count) noexcept
        {
            std::memset (start + position, ' ', count);
            position += count;
        }
        void blob (const Blob& b)
        {
            Base64Text::Writer writer (start + position, b.bytes);
            size_t given = 0;
            if (b.read != nullptr)
                b.read ([&] (const void* data, size_t size) {
                    size = std::min (size, b.bytes - given);
                    writer.write (data, size);
                    given += size;
                });
            // Whatever the reader failed to give is zeros, so the text fills exactly what was measured.
            static constexpr char zeros[3 * 1024] {};
            for (; given < b.bytes; given += std::min (sizeof (zeros), b.bytes - given))
                writer.write (zeros, std::min (sizeof (zeros), b.bytes - given));
            position = (size_t) (writer.end() - start);
        }
    };

    template <typename Text>
    void putUtf8 (Text& out, const juce::String& text)
    {
        out.put (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    template <typename Text>
    void putDecimal (Text& out, int value)
    {
        char digits[16];
        const auto length = std::snprintf (digits, sizeof (digits), "%d", value);
        out.put (digits, (size_t) length);
    }

    /** JUCE's escapeIllegalXmlChars: the legal characters in runs, the others one by one. */
    template <typename Text>
    void putEscaped (Text& out, const juce::String& text, bool changeNewLines)
    {
        const char* p = text.toRawUTF8();
        for (;;)
        {
            const char* run = p;
            while (legal[(unsigned char) *p])
                ++p;
            out.put (run, (size_t) (p - run));

            const auto c = (unsigned char) *p;
            if (c == 0)
                return;
            switch (c)
            {
                case '&': out.put ("&amp;", 5); ++p; continue;
                case '"': out.put ("&quot;", 6); ++p; continue;
                case '>': out.put ("&gt;", 4); ++p; continue;
                case '<': out.put ("&lt;", 4); ++p; continue;
                case '\n':
                case '\r':
                    if (! changeNewLines)
                    {
                        out.put ((char) c);
                        ++p;
                        continue;
                    }
                    break;
                default:
                    break;
            }
            // As JUCE reads the character (a code point from UTF-8, however it is formed).
            juce::CharPointer_UTF8 character (p);
            const auto code = (juce::uint32) character.getAndAdvance();
            p = character.getAddress();
            out.put ("&#", 2);
            putDecimal (out, (int) code);
            out.put (';');
        }
    }

    template <typename Text>
    void putElement (Text& out, const juce::XmlElement& element, int indent, const Blobs& blobs)
    {
        out.spaces ((size_t) indent);
        if (element.isTextElement())
        {
            putEscaped (out, element.getText(), false);
            return;
        }

        const auto& tag = element.getTagName();
        out.put ('<');
        putUtf8 (out, tag);

        const auto attributeIndent = (size_t) (indent + tag.length() + 1);
        int lineLength = 0;
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            if (lineLength > lineWrapLength)
            {
                out.put (newLine, 2);
                out.spaces (attributeIndent);
                lineLength = 0;
            }
            const auto start = out.position;
            const auto& name = element.getAttributeName (i);
            out.put (' ');
            putUtf8 (out, name);
            out.put ("=\"", 2);
            if (const auto* blob = blobs.find (element, name))
                out.blob (*blob);
            else
                putEscaped (out, element.getAttributeValue (i), true);
            out.put ('"');
            lineLength += (int) (out.position - start);
        }

        if (element.getNumChildElements() == 0)
        {
            out.put ("/>", 2);
            return;
        }

        out.put ('>');
        bool lastWasText = false;
        for (const auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                putEscaped (out, child->getText(), false);
                lastWasText = true;
                continue;
            }
            if (! lastWasText)
                out.put (newLine, 2);
            putElement (out, *child, lastWasText ? 0 : indent + 2, blobs);
            lastWasText = false;
        }
        if (! lastWasText)
        {
            out.put (newLine, 2);
            out.spaces ((size_t) indent);
        }
        out.put ("</", 2);
        putUtf8 (out, tag);
        out.put ('>');
    }

    template <typename Text>
    void putDocument (Text& out, const juce::XmlElement& root, const Blobs& blobs)
    {
        static constexpr std::string_view header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
        out.put (header.data(), header.size());
        putElement (out, root, 0, blobs);
        out.put (newLine, 2);
    }
}

void Blobs::add (const juce::XmlElement& element, const juce::String& attribute, Blob blob)
{
    entries.push_back ({ &element, attribute, std::move (blob) });
}

const Blob* Blobs::find (const juce::XmlElement& element, const juce::String& attribute) const noexcept
{
    for (const auto& entry : entries)
        if (entry.element == &element && entry.attribute == attribute)
            return &entry.blob;
    return nullptr;
}

void write (const juce::XmlElement& root, juce::MemoryBlock& dest, const Blobs& blobs)
{
    Measure measure;
    putDocument (measure, root, blobs);
    const auto length = measure.position;

    // One block of the text's size, its pages mapped in one go (a fault a page costs far more), written once.
    dest.reset();
    dest.setSize (8 + length + 1, false);
    auto* bytes = static_cast<char*> (dest.getData());
    prefaultPages (bytes, dest.getSize());

    const auto magicLE = juce::ByteOrder::swapIfBigEndian (magic);
    const auto lengthLE = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
    std::memcpy (bytes, &magicLE, 4);
    std::memcpy (bytes + 4, &lengthLE, 4);
    Fill fill { bytes + 8 };
    putDocument (fill, root, blobs);
    jassert (fill.position == length);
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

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
        void blob (const Blob& b) noexcept { position += b.isText ? b.bytes : Base64Text::textLength (b.bytes); }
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
            if (b.isText)
            {
                size_t given = 0;
                if (b.read != nullptr)
                    b.read ([&] (const void* data, size_t size) {
                        size = std::min (size, b.bytes - given);
                        std::memcpy (start + position + given, data, size);
                        given += size;
                    });
                std::memset (start + position + given, ' ', b.bytes - given);
                position += b.bytes;
                return;
            }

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

    // One block of the text's size, its pages mapped in one go, as huge pages where the system has them free (a
    // fault a page costs far more), written once.
    dest.reset();
    dest.setSize (8 + length + 1, false);
    auto* bytes = static_cast<char*> (dest.getData());
    prefaultPages (bytes, dest.getSize(), true);

    const auto magicLE = juce::ByteOrder::swapIfBigEndian (magic);
    const auto lengthLE = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
    std::memcpy (bytes, &magicLE, 4);
    std::memcpy (bytes + 4, &lengthLE, 4);
    Fill fill { bytes + 8 };
    putDocument (fill, root, blobs);
    jassert (fill.position == length);
    bytes[8 + length] = 0;
}

namespace
{
    /** The text of a chunk, its header checked: null unless the data is longer than 8 bytes, starts with the
        magic and has a positive length field; at most min (length, size - 8) bytes, up to a zero byte. One
        longer than a state may be is refused before any of it is read or copied. */
    std::pair<const char*, size_t> chunkText (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return {};

        auto* bytes = static_cast<const char*> (data);
        if (juce::ByteOrder::littleEndianInt (bytes) != magic)
            return {};

        const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
        if (length <= 0)
            return {};

        const auto limit = OutsideXml::stateChunk.bytes;
        const auto available = strnlen (bytes + 8, std::min ({ (size_t) length, (size_t) sizeInBytes - 8, limit + 1 }));
        if (available == 0 || available > limit)
            return {};
        return { bytes + 8, available };
    }

    bool isNamed (pugi::xml_node node, const juce::String& name)
    {
        return node.type() == pugi::node_element && juce::String::fromUTF8 (node.name()).equalsIgnoreCase (name);
    }

    /** The node after `node` in document order (preorder), or none after the last. */
    pugi::xml_node nextInDocumentOrder (pugi::xml_node node)
    {
        if (const auto child = node.first_child())
            return child;
        for (; node; node = node.parent())
            if (const auto sibling = node.next_sibling())
                return sibling;
        return {};
    }

    bool isAnyOf (const juce::String& name, const std::vector<juce::String>& names)
    {
        for (const auto& n : names)
            if (name.equalsIgnoreCase (n))
                return true;
        return false;
    }


    /** JUCE's element put into pugixml's document, each element's node noted with the element it came from. */
    void append (pugi::xml_node parent, const juce::XmlElement& element, std::unordered_map<const void*, const juce::XmlElement*>& nodes)
    {
        if (element.isTextElement())
        {
            parent.append_child (pugi::node_pcdata).set_value (element.getText().toRawUTF8());
            return;
        }
        auto node = parent.append_child (element.getTagName().toRawUTF8());
        nodes[node.internal_object()] = &element;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            node.append_attribute (element.getAttributeName (i).toRawUTF8()).set_value (element.getAttributeValue (i).toRawUTF8());
        for (const auto* child : element.getChildIterator())
            append (node, *child, nodes);
    }
}

std::string_view Document::valueOf (pugi::xml_attribute attribute) const
{
    const auto found = longValues.find (attribute.internal_object());
    return found != longValues.end() ? found->second : std::string_view (attribute.value());
}

std::unique_ptr<juce::XmlElement> Document::toXmlElement (pugi::xml_node element, const std::vector<juce::String>& childrenLeftOut,
                                                          const std::vector<juce::String>& valuesLeftOut) const
{
    if (element.type() != pugi::node_element)
        return nullptr;

    const auto found = juceElements.find (element.internal_object());
    if (found == juceElements.end())
    {
        // pugixml's element as JUCE's parser makes it: those pugixml reads alike hold no text or CDATA but in the
        // document element, and no two attributes of one name.
        auto copy = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (element.name()));
        for (const auto attribute : element.attributes())
        {
            const auto name = juce::String::fromUTF8 (attribute.name());
            const bool leftOut = std::find (valuesLeftOut.begin(), valuesLeftOut.end(), name) != valuesLeftOut.end();
            copy->setAttribute (name, leftOut ? juce::String() : stringOf (attribute));
        }
        for (const auto child : element.children())
        {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
                copy->addTextElement (juce::String::fromUTF8 (child.value()));
            else if (child.type() == pugi::node_element && ! isAnyOf (juce::String::fromUTF8 (child.name()), childrenLeftOut))
                copy->addChildElement (toXmlElement (child).release());
        }
        return copy;
    }

    // JUCE's own element, copied (its texts are shared, not copied), then the parts left out taken away.
    auto copy = std::make_unique<juce::XmlElement> (*found->second);
    for (auto* child = copy->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (! child->isTextElement() && isAnyOf (child->getTagName(), childrenLeftOut))
            copy->removeChildElement (child, true);
        child = next;
    }
    for (const auto& name : valuesLeftOut)
        if (copy->hasAttribute (name))
            copy->setAttribute (name, juce::String());
    return copy;
}

pugi::xml_node Document::childNamed (pugi::xml_node element, const juce::String& name)
{
    for (const auto child : element.children())
        if (isNamed (child, name))
            return child;
    return {};
}

void Document::takeJucesReading (std::unique_ptr<juce::XmlElement> root)
{
    juceRoot = std::move (root);
    document.reset();
    longValues.clear();
    juceElements.clear();
    append (document, *juceRoot, juceElements);
    text.free();
    parsedText.free();
}

std::unique_ptr<Document> readDocument (const void* data, int sizeInBytes, const juce::String& expectedRootTag)
{
    const auto [chunk, length] = chunkText (data, sizeInBytes);
    if (chunk == nullptr)
        return nullptr;

    // The checks walk the chunk's own text where a zero byte ends it within the data, as every chunk written ends;
    // a copy of it otherwise.
    auto document = std::make_unique<Document>();
    const char* text = chunk;
    if (length + 8 >= (size_t) sizeInBytes || chunk[length] != 0)
    {
        document->text.malloc (length + 1);
        std::memcpy (document->text.get(), chunk, length);
        document->text[length] = 0;
        text = document->text.get();
    }

    OutsideXml::Layout layout;
    if (OutsideXml::check (text, OutsideXml::stateChunk, nullptr, &layout).isNotEmpty())
        return nullptr;

    // pugixml parses the document element alone (what JUCE's parser passes over before and after it stays out of
    // its way), in place, in a copy without the long values, which are read where they lie: the copy is a small
    // part of the text, its pages mapped in one go (a fault a page costs far more).
    bool parsed = false;
    if (layout.readsAlike)
    {
        auto parts = layout.rootEnd - layout.rootBegin;
        for (const auto& value : layout.largeValues)
            parts -= value.end - value.begin;
        juce::HeapBlock<char> copy (parts + 1);
        prefaultPages (copy.get(), parts + 1);
        auto* to = copy.get();
        auto from = layout.rootBegin;
        for (const auto& value : layout.largeValues)
        {
            std::memcpy (to, text + from, value.begin - from);
            to += value.begin - from;
            from = value.end;
        }
        std::memcpy (to, text + from, layout.rootEnd - from);
        copy[parts] = 0;

        parsed = document->document.load_buffer_inplace (copy.get(), parts, pugi::parse_escapes, pugi::encoding_utf8);
        document->parsedText.swapWith (copy);

        // The attributes in the order they come (the elements' in document order), each long value with its own.
        size_t ordinal = 0;
        auto next = layout.largeValues.cbegin();
        for (auto node = document->getRoot(); parsed && node && next != layout.largeValues.cend(); node = nextInDocumentOrder (node))
            for (auto attribute = node.first_attribute(); attribute && next != layout.largeValues.cend(); attribute = attribute.next_attribute())
                if (++ordinal == next->attribute)
                {
                    document->longValues[attribute.internal_object()] = std::string_view (text + next->begin, next->end - next->begin);
                    ++next;
                }
        parsed = parsed && next == layout.largeValues.cend();
    }
    if (! parsed)
    {
        auto juces = juce::parseXML (juce::String::fromUTF8 (chunk, (int) length));
        if (juces == nullptr)
            return nullptr;
        document->takeJucesReading (std::move (juces));
    }

    if (std::strcmp (document->getRoot().name(), expectedRootTag.toRawUTF8()) != 0)
        return nullptr;
    return document;
}

std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const juce::String& expectedRootTag)
{
    // JUCE's parser alone, behind the same checks: the whole document as it reads it, text around elements too.
    const auto [chunk, length] = chunkText (data, sizeInBytes);
    if (chunk == nullptr || ! OutsideText::isWellFormedUtf8 (chunk, length))
        return nullptr;
    auto xml = OutsideXml::parse (juce::String::fromUTF8 (chunk, (int) length), OutsideXml::stateChunk);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (expectedRootTag) || xml->getTagName() != expectedRootTag)
        return nullptr;
    return xml;
}
}

#include "framework/OutsideText.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace OutsideText
{
namespace
{
    // 0x80..0x9f; 0 where Windows-1252 leaves the byte unused.
    constexpr juce::juce_wchar windows1252High[32] = {
        0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
        0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
        0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
        0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178
    };

    // One string made at the end: appending character by character copies all before each one.
    juce::String fromCharacters (std::vector<juce::juce_wchar>& characters)
    {
        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }

    // JUCE's own UTF-16 reading keeps the two halves of a pair as two characters, which are not UTF-8.
    juce::String fromUtf16 (const unsigned char* b, size_t numBytes, bool bigEndian)
    {
        auto unitAt = [&] (size_t i) {
            return bigEndian ? (juce::juce_wchar) ((b[2 * i] << 8) | b[2 * i + 1])
                             : (juce::juce_wchar) ((b[2 * i + 1] << 8) | b[2 * i]);
        };
        auto isHigh = [] (juce::juce_wchar u) { return u >= 0xd800 && u <= 0xdbff; };
        auto isLow = [] (juce::juce_wchar u) { return u >= 0xdc00 && u <= 0xdfff; };

        const size_t numUnits = numBytes / 2;
        std::vector<juce::juce_wchar> characters;
        characters.reserve (numUnits + 1);
        for (size_t i = 0; i < numUnits; ++i)
        {
            auto u = unitAt (i);
            if (u == 0)
                break;
            if (isHigh (u) && i + 1 < numUnits && isLow (unitAt (i + 1)))
                u = 0x10000 + ((u - 0xd800) << 10) + (unitAt (++i) - 0xdc00);
            else if (isHigh (u) || isLow (u))
                u = 0xfffd; // a half without its partner
            characters.push_back (u);
        }
        return fromCharacters (characters);
    }

    bool isContinuation (unsigned char b, unsigned char low = 0x80, unsigned char high = 0xbf)
    {
        return b >= low && b <= high;
    }
}

bool isWellFormedUtf8 (const void* data, size_t numBytes)
{
    if (numBytes > 0 && data == nullptr)
        return false;

    const auto* b = static_cast<const unsigned char*> (data);
    size_t i = 0;
    while (i < numBytes)
    {
        // Eight bytes of ASCII with no zero among them at a time: state chunks are tens of megabytes of them.
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        for (std::uint64_t word; numBytes - i >= 8; i += 8)
        {
            std::memcpy (&word, b + i, 8);
            if (((word | (word - ones)) & highs) != 0)
                break;
        }
        if (i == numBytes)
            break;
        const auto lead = b[i];
        if (lead == 0)
            return false;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The ranges of the second byte rule out overlong forms (E0, F0), surrogates (ED) and code points
        // above U+10FFFF (F4); C0, C1 and F5..FF never lead.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
        else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
        else if (lead == 0xed)                  { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
        else if (lead == 0xf0)                  { length = 4; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
        else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
        else                                    return false;

        if (numBytes - i < length || ! isContinuation (b[i + 1], low, high))
            return false;
        for (size_t k = 2; k < length; ++k)
            if (! isContinuation (b[i + k]))
                return false;
        i += length;
    }
    return true;
}

bool isWellFormed (const juce::String& text)
{
    // The byte count is a plain scan to the terminator, safe whatever the bytes are.
    return isWellFormedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String fromWindows1252 (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    const auto* b = static_cast<const unsigned char*> (data);
    std::vector<juce::juce_wchar> characters;
    characters.reserve (numBytes + 1);
    for (size_t i = 0; i < numBytes && b[i] != 0; ++i)
    {
        const auto byte = b[i];
        const auto mapped = byte >= 0x80 && byte <= 0x9f ? windows1252High[byte - 0x80] : 0;
        characters.push_back (mapped != 0 ? mapped : (juce::juce_wchar) byte);
    }
    return fromCharacters (characters);
}

juce::String decode (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* b = static_cast<const unsigned char*> (data);
    if (numBytes >= 2 && ((b[0] == 0xfe && b[1] == 0xff) || (b[0] == 0xff && b[1] == 0xfe)))
        return fromUtf16 (b + 2, numBytes - 2, b[0] == 0xfe);

    if (numBytes >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf)
    {
        b += 3;
        numBytes -= 3;
    }

    const auto* end = static_cast<const unsigned char*> (std::memchr (b, 0, numBytes));
    const auto length = end != nullptr ? (size_t) (end - b) : numBytes;
    if (isWellFormedUtf8 (b, length) && length <= (size_t) std::numeric_limits<int>::max())
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (b), (int) length);
    return fromWindows1252 (b, length);
}

juce::String escapeControls (const juce::String& text)
{
    const auto isControl = [] (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); };
    auto p = text.getCharPointer();
    for (; ! p.isEmpty() && ! isControl (*p); ++p) {}
    if (p.isEmpty())
        return text;

    // Built whole and made into one string at the end: appending piece by piece copied all before each one,
    // which took minutes for a name of a few megabytes.
    std::vector<juce::juce_wchar> characters;
    characters.reserve ((size_t) text.length() + 16);
    const auto append = [&characters] (const char* ascii) {
        while (*ascii != 0)
            characters.push_back ((juce::juce_wchar) *ascii++);
    };
    for (p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! isControl (c))
            characters.push_back (c);
        else if (c == '\t')
            append ("\\t");
        else if (c == '\n')
            append ("\\n");
        else if (c == '\r')
            append ("\\r");
        else
        {
            char hex[8];
            std::snprintf (hex, sizeof (hex), c <= 0x7f ? "\\x%02x" : "\\u%04x", (unsigned int) c);
            append (hex);
        }
    }
    return fromCharacters (characters);
}
}

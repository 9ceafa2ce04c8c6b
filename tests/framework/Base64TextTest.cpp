#include "framework/Base64Text.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace
{
juce::MemoryBlock randomBytes (size_t size, std::mt19937& random)
{
    juce::MemoryBlock bytes (size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (char) std::uniform_int_distribution<int> (0, 255) (random);
    return bytes;
}

/** The text of `bytes` as the writer makes it, its bytes given in pieces of random multiples of three. */
std::string writtenText (const juce::MemoryBlock& bytes, std::mt19937& random)
{
    std::string text (Base64Text::textLength (bytes.getSize()), '?');
    Base64Text::Writer writer (text.data(), bytes.getSize());
    for (size_t at = 0; at < bytes.getSize();)
    {
        const auto piece = std::min (bytes.getSize() - at, 3 * (size_t) std::uniform_int_distribution<int> (0, 40) (random));
        writer.write (static_cast<const char*> (bytes.getData()) + at, piece == 0 ? bytes.getSize() - at : piece);
        at += piece == 0 ? bytes.getSize() - at : piece;
    }
    EXPECT_EQ (writer.end(), text.data() + text.size());
    return text;
}

/** What the reader makes of `characters` for a block of `size` bytes, read in pieces of random multiples of
    three, or at once without `random`. */
juce::MemoryBlock readBytes (std::string_view characters, size_t size, std::mt19937* random)
{
    juce::MemoryBlock bytes (size, true);
    Base64Text::Reader reader (characters.data(), characters.data() + characters.size());
    for (size_t at = 0; at < size;)
    {
        auto piece = random == nullptr ? 0 : std::min (size - at, 3 * (size_t) std::uniform_int_distribution<int> (0, 40) (*random));
        if (piece == 0)
            piece = size - at;
        reader.read (static_cast<char*> (bytes.getData()) + at, piece);
        at += piece;
    }
    return bytes;
}

/** `length` characters of the alphabet, at random. */
std::string randomCharacters (size_t length, std::mt19937& random)
{
    static constexpr std::string_view alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string characters;
    for (size_t i = 0; i < length; ++i)
        characters += alphabet[(size_t) std::uniform_int_distribution<int> (0, 63) (random)];
    return characters;
}

/** JUCE's reading of "<size>.<characters>". */
juce::MemoryBlock juceBytes (const std::string& characters, size_t size)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (bytes.fromBase64Encoding (juce::String (size) + "." + juce::String::fromUTF8 (characters.data(), (int) characters.size())));
    return bytes;
}
}

TEST (Base64Text, WritesJucesTextOfEveryLengthFromPiecesOfAnySize)
{
    std::mt19937 random (7);
    for (size_t size = 0; size < 300; ++size)
    {
        const auto bytes = randomBytes (size, random);
        EXPECT_EQ (writtenText (bytes, random), bytes.toBase64Encoding().toStdString()) << size << " bytes";
    }
    const auto large = randomBytes (1000003, random);
    EXPECT_EQ (writtenText (large, random), large.toBase64Encoding().toStdString());
}

TEST (Base64Text, ReadsEveryTextAsJucesReaderDoes)
{
    std::mt19937 random (11);
    const auto bytes = randomBytes (61, random);
    const auto text = bytes.toBase64Encoding().toStdString();
    const auto characters = text.substr (text.find ('.') + 1);
    const auto withEvery = [&characters] (const std::string& inserted, size_t step) {
        std::string s;
        for (size_t i = 0; i < characters.size(); ++i)
            s += (i % step == 0 ? inserted : std::string()) + characters[i];
        return s;
    };

    struct Case
    {
        const char* what;
        std::string characters;
        size_t size;
    };
    const Case cases[] {
        { "its own text", characters, bytes.getSize() },
        { "an empty text", "", 0 },
        { "fewer bytes than the characters hold", characters, 20 },
        { "more bytes than the characters hold", characters, 100 },
        { "no characters for a count", "", 12 },
        // Passed over: below '+', above 'z', and the bytes of characters beyond ASCII.
        { "white space and line breaks", withEvery (" \r\n\t", 5), bytes.getSize() },
        { "marks below the range", withEvery ("!\"#$%&'()*", 7), bytes.getSize() },
        { "marks above the range", withEvery ("{|}~\x7f", 3), bytes.getSize() },
        { "characters beyond ASCII", withEvery ("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 4), bytes.getSize() },
        // Inside the range but not of the alphabet: six zero bits each.
        { "marks inside the range", withEvery (",-/:;<=>?@[\\]^_`", 9), bytes.getSize() },
        { "nothing but such marks", ",,,,----////::::", 12 },
        { "a count the marks leave short", withEvery ("-", 2), bytes.getSize() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (testsupport::bytesOf (readBytes (c.characters, c.size, &random)), testsupport::bytesOf (juceBytes (c.characters, c.size)));
    }

    // Random texts of every kind of character.
    const std::string pieces[] { "A", "z", "+", ".", "0", "9", " ", "\n", "!", "{", "~", ",", "_", "`", "@", "\xc3\xa9", "\xe2\x82\xac",
                                 "\xf0\x9f\x98\x80", "\x01", "\x7f" };
    for (int trial = 0; trial < 2000; ++trial)
    {
        std::string s;
        const auto length = std::uniform_int_distribution<int> (0, 80) (random);
        for (int i = 0; i < length; ++i)
            s += pieces[(size_t) std::uniform_int_distribution<int> (0, (int) std::size (pieces) - 1) (random)];
        const auto size = (size_t) std::uniform_int_distribution<int> (0, 70) (random);
        EXPECT_EQ (testsupport::bytesOf (readBytes (s, size, &random)), testsupport::bytesOf (juceBytes (s, size))) << s << " for " << size << " bytes";
    }
}

TEST (Base64Text, ReadsTextsOfEveryLengthAtEveryAlignmentAsJucesReaderDoes)
{
    // Every length up to past two sixty-fours of characters, at every offset from a boundary of sixteen, read at
    // once and in pieces; after the end lie characters of the alphabet that a reader going past it would take.
    std::mt19937 random (13);
    for (size_t length = 0; length <= 140; ++length)
    {
        const auto characters = randomCharacters (length, random);
        std::vector<char> memory (length + 64, 'z');
        const auto boundary = (reinterpret_cast<std::uintptr_t> (memory.data()) + 15) & ~(std::uintptr_t) 15;
        for (size_t offset = 0; offset < 16; ++offset)
        {
            auto* const start = memory.data() + (boundary - reinterpret_cast<std::uintptr_t> (memory.data())) + offset;
            std::copy (characters.begin(), characters.end(), start);
            for (const auto size : { length * 6 / 8, length * 6 / 8 + 7 })
            {
                const auto expected = testsupport::bytesOf (juceBytes (characters, size));
                EXPECT_EQ (testsupport::bytesOf (readBytes ({ start, length }, size, nullptr)), expected) << length << " characters at " << offset;
                EXPECT_EQ (testsupport::bytesOf (readBytes ({ start, length }, size, &random)), expected) << length << " characters at " << offset;
            }
        }
    }
}

TEST (Base64Text, ReadsEveryByteAtEveryPlaceOfABlockAsJucesReaderDoes)
{
    // Each byte in place of each character of four blocks of sixteen: the alphabet's, the marks inside its range
    // that read as zero, and those passed over.
    std::mt19937 random (17);
    const auto characters = randomCharacters (64, random);
    for (int value = 0; value < 256; ++value)
        for (size_t at = 0; at < characters.size(); ++at)
        {
            auto text = characters;
            text[at] = (char) value;
            // JUCE reads a string of characters: a NUL ends it, and a byte beyond ASCII with no sequence around it
            // is no character. The reader passes over these bytes as it does the characters beyond ASCII.
            const auto passedOver = value == 0 || value >= 0x80;
            const auto expected = juceBytes (passedOver ? characters.substr (0, at) + characters.substr (at + 1) : text, 48);
            EXPECT_EQ (testsupport::bytesOf (readBytes (text, 48, nullptr)), testsupport::bytesOf (expected)) << "byte " << value << " at " << at;
        }
}

#include "framework/OutsideText.h"
#include "framework/OutsideXml.h"
#include "framework/LogParameter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <string>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
}

TEST (OutsideText, OnlyWellFormedUtf8Passes)
{
    struct Case { const char* what; std::string bytes; bool wellFormed; };
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "<a b=\"1\"/>", true },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { "last code point", "\xf4\x8f\xbf\xbf", true },
        { "last before the surrogates", "\xed\x9f\xbf", true },
        // JUCE's own check lets the overlong forms through; inside a string they make copies overrun.
        { "overlong zero, two bytes", "a\xc0\x80", false },
        { "overlong 'A'", "\xc1\x81", false },
        { "overlong, three bytes", "\xe0\x80\xaf", false },
        { "overlong zero, four bytes", "\xf0\x80\x80\x80", false },
        { "surrogate half", "\xed\xa0\x80", false },
        { "above U+10FFFF", "\xf4\x90\x80\x80", false },
        { "lead byte F5", "\xf5\x80\x80\x80", false },
        { "lone continuation", "\x80", false },
        { "cut short", "\xe2\x82", false },
        { "cut short by ASCII", "\xe2\x82z", false },
        { "Latin-1", "caf\xe9", false },
        { "zero byte", std::string ("a\0b", 3), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OutsideText::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed) << c.what;
    EXPECT_FALSE (OutsideText::isWellFormedUtf8 (nullptr, 3));
}

TEST (OutsideText, DecodesLikeAFileOfOurs)
{
    struct Case { const char* what; std::string bytes; juce::String text; };
    const Case cases[] = {
        { "UTF-8", "caf\xc3\xa9", utf8 ("caf\xc3\xa9") },
        { "UTF-8 after a byte-order mark", "\xef\xbb\xbf" "caf\xc3\xa9", utf8 ("caf\xc3\xa9") },
        { "Windows-1252", "caf\xe9 \x80 \x96", utf8 ("caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x93") },
        { "unused Windows-1252 byte", "\x81", juce::String::charToString (0x81) },
        { "overlong forms are bytes, not letters", "\xc1\x81", utf8 ("\xc3\x81\xc2\x81") },
        { "ends at a zero byte", std::string ("ab\0cd", 5), "ab" },
        { "UTF-16 little-endian", std::string ("\xff\xfe" "a\0\xe9\0", 6), utf8 ("a\xc3\xa9") },
        { "UTF-16 big-endian", std::string ("\xfe\xff\0a\0\xe9", 6), utf8 ("a\xc3\xa9") },
        { "UTF-16 odd length", std::string ("\xff\xfe" "a\0b", 5), "a" },
        { "UTF-16 pair", std::string ("\xfe\xff\xd8\x3c\xdf\xb5", 6), utf8 ("\xf0\x9f\x8e\xb5") },
        { "UTF-16 lone halves", std::string ("\xff\xfe\x00\xdcz\0\x3c\xd8", 8), utf8 ("\xef\xbf\xbdz\xef\xbf\xbd") },
    };

    for (const auto& c : cases)
    {
        const auto text = OutsideText::decode (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, c.text) << c.what;
        EXPECT_TRUE (OutsideText::isWellFormed (text)) << c.what;
    }
    EXPECT_EQ (OutsideText::decode (nullptr, 4), juce::String());
}

TEST (OutsideText, AFileThatIsNotUtf8IsNotCopiedOncePerCharacter)
{
    // A settings file, preset or help file of 256 KB in Windows-1252 took seconds: each character was appended
    // to a new copy of all before it.
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations are not counted in sanitized builds";
    std::string bytes;
    for (size_t i = 0; i < 64 * 1024; ++i)
        bytes += i % 7 == 0 ? '\xe9' : (char) ('a' + i % 26);
    const ScopedAllocationCount allocations;
    const auto text = OutsideText::decode (bytes.data(), bytes.size());
    EXPECT_LE (allocations.getAllocations(), 4u);
    EXPECT_EQ (text.length(), (int) bytes.size());
    EXPECT_EQ (text[0], (juce::juce_wchar) 0xe9);
}

TEST (OutsideText, AStringFromUncheckedBytesIsNotWellFormedAndNotParsed)
{
    // fromUTF8 copies the bytes as they are.
    const auto unchecked = juce::String::fromUTF8 ("<a>x\xc1\x81y</a>", 11);
    EXPECT_FALSE (OutsideText::isWellFormed (unchecked));
    EXPECT_EQ (OutsideXml::parse (unchecked, OutsideXml::stateChunk), nullptr);
    EXPECT_TRUE (OutsideText::isWellFormed (utf8 ("caf\xc3\xa9")));
}

TEST (OutsideText, SnapListsWithOverlongFormsAreSafe)
{
    // A snap list from a hand-edited settings file with overlong zeros copied a string past its end (found
    // by fuzzing). Decoded as a file is, the bytes become harmless characters.
    const std::string bytes (":3ar0m,eter\xf0\x80\x80\x80" "0\xf1\x80\x80\x80" "0:");
    LogParameter parameter ("Ratio", "Ratio", "", 0.1, 10.0, 1.0, 2);
    parameter.parseSnapList (OutsideText::decode (bytes.data(), bytes.size()));
    for (auto v : parameter.getSnapValues())
        EXPECT_TRUE (std::isfinite (v));
    EXPECT_GE (parameter.nearestSnapNormalised (0.5f), 0.0f);
}

TEST (OutsideText, ControlCharactersAreEscapedForATerminalAndNothingElse)
{
    // A name from outside printed raw could clear the screen, retitle the window or hide what follows.
    const std::pair<juce::String, juce::String> cases[] = {
        { "plain name 01", "plain name 01" },
        { juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5 back\\slash"), juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb5 back\\slash") },
        { "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07" },
        { "tab\there\nline\rback", "tab\\there\\nline\\rback" },
        { "\x01\x1f\x7f", "\\x01\\x1f\\x7f" },
        // C1 controls: U+009B is a one-character CSI for terminals that take C1.
        { juce::String::charToString (0x9b) + "31m" + juce::String::charToString (0x80) + juce::String::charToString (0x9f),
          "\\u009b31m\\u0080\\u009f" },
        { juce::String::charToString (0xa0) + "nbsp", juce::String::charToString (0xa0) + "nbsp" },
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ (OutsideText::escapeControls (text), shown) << shown;
}

TEST (OutsideText, ALongTextWithControlCharactersIsEscapedInOnePass)
{
    // A preset's name of 1 MB with a tab in it took 9 s to list, one of 4 MB over two minutes: each character
    // was appended to a new copy of all before it.
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations are not counted in sanitized builds";
    const auto piece = "name\t" + juce::String::charToString (0xe9) + "\x1b" + juce::String::charToString (0x9b);
    const auto text = juce::String::repeatedString (piece, 8 * 1024);
    const ScopedAllocationCount allocations;
    const auto shown = OutsideText::escapeControls (text);
    EXPECT_LE (allocations.getAllocations(), 4u);
    EXPECT_EQ (shown, juce::String::repeatedString ("name\\t" + juce::String::charToString (0xe9) + "\\x1b\\u009b", 8 * 1024));
}

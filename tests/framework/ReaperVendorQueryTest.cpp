/*
 * Calls ReaperVendorQuery::handle as a host would and checks three things: the number returned,
 * the caller's text buffer, and the calls that reach the parameters. The tests use two query
 * indexes: 8 asks whether a parameter has steps, and 27 turns the text in the buffer into a
 * normalised value written back over it. FakeParameters supplies the answers and records each
 * request, so a test can also prove that nothing was asked. HostBuffer makes an overrun visible by
 * placing marked bytes behind the part that may be written.
 */
#include "framework/ReaperVendorQuery.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>

namespace
{
    /** Parameter 0 has no steps, 1 has one, 2 has five; every parameter reads "0.5" as 0.25 and "huge" as
        an absurd value, nothing else. Records the indexes and texts it was asked about. */
    class FakeParameters final : public ReaperVendorQuery::ParameterAccess
    {
    public:
        int getNumSteps (int index) const override
        {
            indexes.push_back (index);
            return index == 1 ? 1 : (index == 2 ? 5 : 0);
        }

        // A refused text leaves normalised untouched. "nan" is accepted and returns true, so it is
        // up to handle to turn a value that is no number into an empty answer.
        bool textToNormalised (int index, const juce::String& text, double& normalised) const override
        {
            indexes.push_back (index);
            texts.push_back (text);

            if (text == "0.5")
                normalised = 0.25;
            else if (text == "huge")
                normalised = 1.0e300;
            else if (text == "nan")
                normalised = std::numeric_limits<double>::quiet_NaN();
            else
                return false;

            return true;
        }

        // Mutable because the interface's methods are const, yet the fake has to record the calls.
        mutable std::vector<int> indexes;
        mutable std::vector<juce::String> texts;
    };

    /** The host's 256-byte buffer followed by a guard zone that must never be written. */
    struct HostBuffer
    {
        explicit HostBuffer (const char* text)
        {
            // Fills the whole array before copying, so the bytes after the text's terminator are
            // '#' and not zero.
            bytes.fill ('#');
            std::strcpy (bytes.data(), text);
        }

        char* data() { return bytes.data(); }
        const char* text() const { return bytes.data(); }

        bool guardIntact() const
        {
            for (size_t i = ReaperVendorQuery::textBufferBytes; i < bytes.size(); ++i)
                if (bytes[i] != '#')
                    return false;
            return true;
        }

        // The guard is part of the same array, so a write just past the buffer lands in owned
        // memory and shows up as a changed '#'.
        std::array<char, ReaperVendorQuery::textBufferBytes + 64> bytes;
    };

    constexpr juce::pointer_sized_int beef = 0xbeef;
} // namespace

TEST (ReaperVendorQuery, SteppedQueryAnswersForParametersWithSteps)
{
    FakeParameters parameters;

    EXPECT_EQ (ReaperVendorQuery::handle (8, 0, nullptr, 0.0f, parameters), 0);
    EXPECT_EQ (ReaperVendorQuery::handle (8, 1, nullptr, 0.0f, parameters), beef);
    EXPECT_EQ (ReaperVendorQuery::handle (8, 2, nullptr, 0.0f, parameters), beef);
    EXPECT_EQ (parameters.indexes, (std::vector<int> { 0, 1, 2 }));
}

TEST (ReaperVendorQuery, TextQueryWritesTheNormalisedValueBack)
{
    FakeParameters parameters;
    HostBuffer buffer ("0.5");

    // The fake reads texts alike for every index, so 7 only shows that the index is passed on
    // unchanged. The value 0.25 comes back with six decimals.
    EXPECT_EQ (ReaperVendorQuery::handle (27, 7, buffer.data(), 0.0f, parameters), beef);
    EXPECT_STREQ (buffer.text(), "0.250000");
    EXPECT_EQ (parameters.indexes, std::vector<int> { 7 });
    EXPECT_EQ (parameters.texts, std::vector<juce::String> { "0.5" });
}

TEST (ReaperVendorQuery, TextTheParameterCannotReadBecomesEmptyAndIsStillAnswered)
{
    for (const char* text : { "loud", "", "nan", "\xff\xfe broken" })
    {
        FakeParameters parameters;
        HostBuffer buffer (text);

        EXPECT_EQ (ReaperVendorQuery::handle (27, 0, buffer.data(), 0.0f, parameters), beef) << text;
        EXPECT_STREQ (buffer.text(), "") << text;
        EXPECT_TRUE (buffer.guardIntact());
    }
}

TEST (ReaperVendorQuery, HostilePointersAreAnsweredWithZero)
{
    FakeParameters parameters;
    EXPECT_EQ (ReaperVendorQuery::handle (27, 0, nullptr, 0.0f, parameters), 0);

    // No terminator within the buffer: not read as a text, and nothing written.
    HostBuffer unterminated ("");
    // This overwrites the terminator as well, and '#' follows, so the whole array holds no zero
    // byte at which an unbounded search could stop.
    std::memset (unterminated.data(), '1', ReaperVendorQuery::textBufferBytes);
    EXPECT_EQ (ReaperVendorQuery::handle (27, 0, unterminated.data(), 0.0f, parameters), 0);
    EXPECT_TRUE (parameters.texts.empty());
    EXPECT_EQ (unterminated.bytes[0], '1');
    EXPECT_TRUE (unterminated.guardIntact());
}

TEST (ReaperVendorQuery, TheAnswerNeverRunsPastTheBuffer)
{
    FakeParameters parameters;
    HostBuffer buffer ("huge"); // "%f" of 1e300 is over 300 characters

    EXPECT_EQ (ReaperVendorQuery::handle (27, 0, buffer.data(), 0.0f, parameters), beef);
    // The text is cut to 255 characters so that its terminator still fits in the 256 bytes.
    EXPECT_EQ (std::strlen (buffer.text()), ReaperVendorQuery::textBufferBytes - 1);
    EXPECT_TRUE (buffer.guardIntact());
}

TEST (ReaperVendorQuery, TheLongestTextFitsAndIsReadWhole)
{
    FakeParameters parameters;
    // 255 characters and the terminator fill the buffer exactly. The fake refuses the text, so the
    // recorded length is what proves it was read whole.
    const std::string longest (ReaperVendorQuery::textBufferBytes - 1, '9');
    HostBuffer buffer (longest.c_str());

    EXPECT_EQ (ReaperVendorQuery::handle (27, 0, buffer.data(), 0.0f, parameters), beef);
    ASSERT_EQ (parameters.texts.size(), 1u);
    EXPECT_EQ (parameters.texts[0].length(), (int) longest.size());
    EXPECT_STREQ (buffer.text(), "");
}

TEST (ReaperVendorQuery, IndexesThatAreNoIntReachTheFallbackParameter)
{
    FakeParameters parameters;
    // One above the largest int, 2147483648. A plain narrowing cast would typically make it
    // -2147483648, and turn -2147483649 below into 2147483647, so both must be caught before the
    // cast.
    const auto tooLarge = static_cast<juce::pointer_sized_int> (std::numeric_limits<int>::max()) + 1;

    ReaperVendorQuery::handle (8, tooLarge, nullptr, 0.0f, parameters);
    ReaperVendorQuery::handle (8, -tooLarge - 1, nullptr, 0.0f, parameters);
    EXPECT_EQ (parameters.indexes, (std::vector<int> { -1, -1 }));
}

TEST (ReaperVendorQuery, OtherQueriesAreNotAnswered)
{
    FakeParameters parameters;
    HostBuffer buffer ("0.5");

    // The neighbours of 8 and 27, and a negative index. Parameter 1 has steps and "0.5" is
    // readable, so only the index can be the reason for the 0.
    for (juce::int32 index : { 0, 7, 9, 26, 28, static_cast<juce::int32> (0xdeadbeefu) })
        EXPECT_EQ (ReaperVendorQuery::handle (index, 1, buffer.data(), 0.0f, parameters), 0) << index;

    EXPECT_STREQ (buffer.text(), "0.5");
    EXPECT_TRUE (parameters.indexes.empty());
}

#include "disc/TimeText.h"

#include <algorithm>
#include <cmath>

namespace
{
    // ten thousand years: far beyond any project, small enough for exact 64-bit milliseconds
    constexpr double largestSeconds = 3.0e11;

    /** |seconds| in whole milliseconds (half up), and whether a sign belongs in front. */
    std::int64_t wholeMilliseconds (double seconds, bool& negative) noexcept
    {
        negative = false;

        if (! std::isfinite (seconds))
            return 0;

        negative = seconds < 0.0;
        const auto magnitude = std::min (std::abs (seconds), largestSeconds);
        return (std::int64_t) std::floor (magnitude * 1000.0 + 0.5);
    }

    juce::String twoDigits (std::int64_t v)
    {
        return juce::String (v).paddedLeft ('0', 2);
    }

    // CharacterFunctions' classes, answered at once for the printable ASCII a time is made of (a side's markers
    // are read by the million; the library asks the locale for every character).
    bool isBlank (juce::juce_wchar c) noexcept
    {
        return c > ' ' && c < 127 ? false : (c == ' ' || juce::CharacterFunctions::isWhitespace (c));
    }

    bool isDigit (juce::juce_wchar c) noexcept
    {
        return c >= '0' && c <= '9'; // what iswdigit answers in every locale
    }

    void skipBlanks (juce::String::CharPointerType& p) noexcept
    {
        while (isBlank (*p))
            ++p;
    }

    /** One "%d" field: optional blanks and sign, then at least one digit. */
    bool readField (juce::String::CharPointerType& p, std::int64_t& value)
    {
        skipBlanks (p);

        auto sign = 1;

        if (*p == '-' || *p == '+')
        {
            sign = *p == '-' ? -1 : 1;
            ++p;
        }

        if (! isDigit (*p))
            return false;

        std::int64_t v = 0;

        for (auto c = *p; isDigit (c); c = *++p)
            if (v < 1000000000000LL) // longer digit runs would overflow; such text is no time anyway
                v = v * 10 + (c - '0');

        value = sign * v;
        return true;
    }
}

size_t writeTimeText (double seconds, char* text) noexcept
{
    bool negative;
    const auto ms = wholeMilliseconds (seconds, negative);
    const auto totalSeconds = ms / 1000;

    auto* p = text;
    if (negative)
        *p++ = '-';

    // The hours' digits, last first, then turned round.
    auto* hoursStart = p;
    auto hours = totalSeconds / 3600;
    do
    {
        *p++ = (char) ('0' + hours % 10);
        hours /= 10;
    } while (hours > 0);
    std::reverse (hoursStart, p);

    const auto digits = [&p] (std::int64_t v, int count) {
        for (int i = count - 1; i >= 0; --i, v /= 10)
            p[i] = (char) ('0' + v % 10);
        p += count;
    };
    *p++ = ':';
    digits ((totalSeconds / 60) % 60, 2);
    *p++ = ':';
    digits (totalSeconds % 60, 2);
    *p++ = '.';
    digits (ms % 1000, 3);
    return (size_t) (p - text);
}

size_t timeTextBytes (double seconds) noexcept
{
    bool negative;
    const auto ms = wholeMilliseconds (seconds, negative);
    size_t bytes = negative ? 11 : 10; // ":mm:ss.mmm" and the sign
    for (auto hours = ms / 1000 / 3600;; hours /= 10)
    {
        ++bytes;
        if (hours < 10)
            return bytes;
    }
}

juce::String formatTimeText (double seconds)
{
    char text[maxTimeTextBytes];
    return juce::String (text, writeTimeText (seconds, text));
}

double parseTimeText (const juce::String& text)
{
    return parseTimeText (text.getCharPointer());
}

double parseTimeText (juce::String::CharPointerType p)
{
    skipBlanks (p);

    // the sign belongs to the whole time, not to the hours: "-0:00:01.500" is -1.5 s
    auto negative = false;

    if (*p == '-')
    {
        negative = true;
        ++p;
    }

    std::int64_t fields[4] = { 0, 0, 0, 0 };
    const char separators[3] = { ':', ':', '.' };

    for (int i = 0; i < 4; ++i)
    {
        if (! readField (p, fields[i]))
            break;

        if (i < 3)
        {
            if (*p != (juce::juce_wchar) separators[i])
                break;

            ++p;
        }
    }

    const auto value = (double) fields[0] * 3600.0 + (double) fields[1] * 60.0 + (double) fields[2]
                     + (double) fields[3] / 1000.0;
    return negative ? -value : value;
}

juce::String formatMinutesSeconds (double seconds)
{
    const auto negative = std::isfinite (seconds) && seconds < 0.0;
    const auto whole = std::isfinite (seconds) ? (std::int64_t) std::floor (std::min (std::abs (seconds), largestSeconds) + 0.5) : 0;
    return juce::String (negative ? "-" : "") + twoDigits (whole / 60) + ":" + twoDigits (whole % 60);
}

juce::String formatMinutesSecondsMillis (double seconds)
{
    bool negative;
    const auto ms = wholeMilliseconds (seconds, negative);
    const auto totalSeconds = ms / 1000;
    return juce::String (negative ? "-" : "") + twoDigits (totalSeconds / 60) + ":" + twoDigits (totalSeconds % 60)
         + "." + juce::String (ms % 1000).paddedLeft ('0', 3);
}

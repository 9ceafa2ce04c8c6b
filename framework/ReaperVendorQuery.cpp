/*
 * Answers two host queries: whether a parameter is stepped, and which normalised value a text
 * stands for. The second uses one buffer both ways, reading the text from it and writing the
 * number or an empty string back.
 */
#include "framework/ReaperVendorQuery.h"

#include "framework/OutsideText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
    int toParameterIndex (juce::pointer_sized_int value)
    {
        // Checked before narrowing: 4294967296 would otherwise wrap to 0 and address the first
        // parameter.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return -1;

        return static_cast<int> (value);
    }
} // namespace

juce::pointer_sized_int ReaperVendorQuery::handle (juce::int32 index, juce::pointer_sized_int value, void* ptr,
                                                   float, const ParameterAccess& parameters)
{
    if (index == isSteppedQuery)
        return parameters.getNumSteps (toParameterIndex (value)) >= 1 ? handledAnswer : 0;

    if (index != textToNormalisedQuery || ptr == nullptr)
        return 0;

    auto* buffer = static_cast<char*> (ptr);

    // The host's buffer is as large as the answer may be; a text that does not end inside it is not one.
    const auto* terminator = static_cast<const char*> (std::memchr (buffer, 0, textBufferBytes));

    if (terminator == nullptr)
        return 0;

    const auto length = static_cast<int> (terminator - buffer);
    double normalised = 0.0;

    // The order matters: the text is decoded only once it is known to be well-formed, and the
    // result is tested only after a successful conversion.
    const bool readable = OutsideText::isWellFormedUtf8 (buffer, static_cast<size_t> (length))
                          && parameters.textToNormalised (toParameterIndex (value),
                                                          juce::String::fromUTF8 (buffer, length), normalised)
                          && std::isfinite (normalised);

    // The text has been copied by now, so its buffer can be overwritten; 0.5 is written as
    // "0.500000".
    if (readable)
        std::snprintf (buffer, textBufferBytes, "%f", normalised);
    else
        buffer[0] = 0;

    return handledAnswer;
}

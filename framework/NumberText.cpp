#include "framework/NumberText.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace
{
    // One C locale for the process; newlocale is thread-safe and the handle is never freed.
    locale_t cLocale()
    {
        static const locale_t locale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
        return locale;
    }

    // Switches only the calling thread to the C locale for the duration of a format call.
    struct ScopedCLocale
    {
        ScopedCLocale() : previous (uselocale (cLocale())) {}
        ~ScopedCLocale() { uselocale (previous); }
        locale_t previous;
    };
}

juce::String NumberText::fixed (double x, int decimals)
{
    decimals = juce::jlimit (0, 17, decimals);
    char buffer[400];
    {
        ScopedCLocale scoped;
        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, x);
    }
    return juce::String (buffer);
}

juce::String NumberText::rounded (double x)
{
    const double r = std::floor (x + 0.5);
    if (std::abs (r) < 9.0e18)
        return juce::String ((juce::int64) r);
    return fixed (r, 0);
}

bool NumberText::read (const juce::String& text, double& out)
{
    const auto plain = text.replaceCharacter (',', '.');
    const char* start = plain.toRawUTF8();
    char* end = nullptr;
    const double number = strtod_l (start, &end, cLocale());
    if (end == start || ! std::isfinite (number))
        return false;
    out = number;
    return true;
}

/*
 * Checks that number texts are written with a point and read the same way under a decimal-comma
 * locale, and that unreadable texts leave the target alone.
 */
#include "framework/NumberText.h"
#include "tests/support/TestSupport.h"

#include <clocale>

namespace
{
    // Switches the process to a decimal-comma locale for one test, as some hosts do.
    struct ScopedCommaLocale
    {
        ScopedCommaLocale()
        {
            // Kept as a std::string because a later setlocale call may overwrite the text behind
            // the returned pointer.
            previous = std::setlocale (LC_NUMERIC, nullptr);
            // Installed locales differ between machines; if none of these exists, active stays
            // false and the checks run under the unchanged locale.
            for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8" })
                if (std::setlocale (LC_NUMERIC, name) != nullptr)
                {
                    active = true;
                    break;
                }
        }
        ~ScopedCommaLocale() { std::setlocale (LC_NUMERIC, previous.c_str()); }
        std::string previous;
        bool active = false;
    };
}

TEST (NumberText, FormatsAndReadsWithAPointWhateverTheProcessLocale)
{
    ScopedCommaLocale comma;
    if (comma.active)
    {
        char buffer[16];
        std::snprintf (buffer, sizeof (buffer), "%.2f", 0.5);
        EXPECT_STREQ (buffer, "0,50") << "the comma locale did not take effect";
    }

    EXPECT_EQ (NumberText::fixed (0.5, 2), "0.50");
    EXPECT_EQ (NumberText::fixed (-1234.5678, 1), "-1234.6");
    EXPECT_EQ (NumberText::rounded (2.5), "3");
    // Halves round upwards, not away from zero: 2.5 gives 3 but -2.5 gives -2.
    EXPECT_EQ (NumberText::rounded (-2.5), "-2");
    EXPECT_EQ (NumberText::rounded (1.0e30), "1000000000000000019884624838656");

    double x = 0.0;
    EXPECT_TRUE (NumberText::read ("0.25", x));
    EXPECT_DOUBLE_EQ (x, 0.25);
    EXPECT_TRUE (NumberText::read ("1,5", x));
    EXPECT_DOUBLE_EQ (x, 1.5);
    EXPECT_TRUE (NumberText::read ("  12 dB", x));
    EXPECT_DOUBLE_EQ (x, 12.0);
}

TEST (NumberText, NonFiniteAndEmptyTextsDoNotRead)
{
    for (const char* text : { "nan", "NaN", "inf", "-inf", "infinity", "1e999", "", "dB", "--1" })
    {
        // A value no text here could produce, so any write on failure would show.
        double x = 7.0;
        EXPECT_FALSE (NumberText::read (text, x)) << text;
        EXPECT_EQ (x, 7.0) << text;
    }
}

/*
 * Checks the command line of the renderer as text in, options or message out. Two helpers split a
 * line at its spaces and run the parser: one expects success and hands back the options, the other
 * expects failure and hands back the message. The tests then look at single fields or at the words
 * a message must contain.
 */
#include "tools/render/RenderOptions.h"

#include "tests/support/TestSupport.h"

namespace
{
// On a failure the test goes on with whatever options were filled in, and the parser's message is
// in the report.
RenderOptions parseOk (const juce::String& line)
{
    RenderOptions options;
    juce::String error;
    EXPECT_TRUE (RenderOptions::parse (juce::StringArray::fromTokens (line, " ", "\""), options, error)) << line << ": " << error;
    return options;
}

juce::String parseError (const juce::String& line)
{
    RenderOptions options;
    juce::String error;
    EXPECT_FALSE (RenderOptions::parse (juce::StringArray::fromTokens (line, " ", "\""), options, error)) << line;
    return error;
}
}

TEST (RenderOptions, FilesPresetAndSettingsInOrder)
{
    // Both spellings of an option occur, with a space and with an equals sign. In
    // --set=Quality=Insane the first sign ends the option's name and the second parts ID from
    // value.
    const auto o = parseOk ("in.flac out.wav --preset Default --set DiscSpeedRPM=45 --set=Quality=Insane --bits 24 -q --seed 1234");
    EXPECT_EQ (o.input, "in.flac");
    EXPECT_EQ (o.output, "out.wav");
    EXPECT_EQ (o.preset, "Default");
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[0].first, "DiscSpeedRPM");
    EXPECT_EQ (o.settings[0].second, "45");
    EXPECT_EQ (o.settings[1].first, "Quality");
    EXPECT_EQ (o.settings[1].second, "Insane");
    EXPECT_EQ (o.bitsPerSample, 24);
    EXPECT_TRUE (o.quiet);
    EXPECT_EQ (o.seed, 1234);

    // After a lone -- everything is a file name, so -b.wav is the output and not an unknown
    // option.
    const auto defaults = parseOk ("--preset=3 a.wav -- -b.wav");
    EXPECT_EQ (defaults.preset, "3");
    EXPECT_EQ (defaults.output, "-b.wav");
    EXPECT_EQ (defaults.bitsPerSample, 0) << "the deepest the output's format holds";
    EXPECT_EQ (defaults.seed, -1);
    EXPECT_FALSE (defaults.quiet);
    EXPECT_TRUE (defaults.dither);
    EXPECT_FALSE (parseOk ("a b --dither none").dither);
    EXPECT_TRUE (parseOk ("a b --dither=TPDF").dither);

    const auto list = parseOk ("--list-presets");
    EXPECT_TRUE (list.listPresets);
    EXPECT_FALSE (list.renders());
    EXPECT_EQ (parseOk ("--set Offset=-6 a b").settings[0].second, "-6") << "a value may start with a minus";

    EXPECT_TRUE (parseOk ("--help").help);
    EXPECT_TRUE (RenderOptions::usage().contains ("--set ID=VALUE"));
}

TEST (RenderOptions, MistakesAreNamed)
{
    struct Case { const char* line; const char* named; };
    // The second field is a part of the message, enough to show which argument was at fault.
    for (auto c : { Case { "in.wav", "INPUT and an OUTPUT" }, Case { "a b c", "too many files" },
                    Case { "a b --set", "--set needs a value" }, Case { "a b --set Quality", "ID=VALUE" },
                    Case { "a b --set =3", "ID=VALUE" }, Case { "a b --bits 8", "--bits" },
                    Case { "a b --preset", "--preset needs a value" }, Case { "a b --speed 45", "--speed" },
                    Case { "a b --seed 9999999", "--seed" }, Case { "a b --seed x", "--seed" },
                    Case { "a b --dither rect", "--dither takes tpdf or none" }, Case { "a b --dither", "--dither needs a value" } })
        EXPECT_TRUE (parseError (c.line).contains (c.named)) << c.line << ": " << parseError (c.line);
}

TEST (RenderOptions, AnalysisNeedsNoFilesToRender)
{
    const auto alone = parseOk ("--analyse side.flac --report=out.html");
    EXPECT_EQ (alone.analyse, "side.flac");
    EXPECT_EQ (alone.report, "out.html");
    EXPECT_FALSE (alone.renders());

    const auto both = parseOk ("in.wav out.wav --analyse=side.wav");
    EXPECT_TRUE (both.renders());
    EXPECT_EQ (both.analyse, "side.wav");

    // In turn: no file to analyse, an input without an output, a report without a name, and a
    // report with neither a render nor an analysis.
    for (auto c : { "--analyse", "--analyse side.wav in.wav", "a b --report", "--report r.html" })
        EXPECT_FALSE (parseError (c).isEmpty()) << c;
    EXPECT_TRUE (RenderOptions::usage().contains ("--analyse FILE"));
}

#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** The command line of sulcato-render: [INPUT OUTPUT] [options]; the files may be left out only with
    --analyse or --list-presets. */
struct RenderOptions
{
    juce::String input;
    juce::String output;
    juce::String analyse;                                        ///< file to analyse into the side; empty = none
    juce::String report;                                         ///< HTML report to write; empty = none
    juce::String preset;                                         ///< name or number; empty = none
    std::vector<std::pair<juce::String, juce::String>> settings; ///< (parameter ID, value text), in order
    int bitsPerSample = 0;                                       ///< 16, 24 or 32 (float); 0 = the deepest the output's format holds
    int seed = -1;                                               ///< instance seed 0..9999998; -1 = random
    bool dither = true;                                          ///< TPDF dither for 16 bit output
    bool quiet = false;
    bool help = false;
    bool listPresets = false;                                    ///< print the presets' numbers and names

    bool renders() const { return input.isNotEmpty(); }

    /** Parses the arguments after the program name. On failure returns false and says why in error. */
    static bool parse (const juce::StringArray& args, RenderOptions& result, juce::String& error);

    /** The --help text. */
    static juce::String usage();
};

/*
 * Turns the command line into a RenderOptions in one pass, then decides whether the files named
 * suit the mode asked for. Options and files may be mixed in any order; takeValue moves the loop's
 * index when a value stands in the next argument. The first bad argument ends the parse with false
 * and a message in error, and result may then be partly filled, so callers should use it only
 * after true. Options that are repeated overwrite the earlier value, except --set, which collects.
 */
#include "tools/render/RenderOptions.h"

namespace
{
/** "--name=value" or "--name value": the value, advancing i past what it used. */
bool takeValue (const juce::StringArray& args, int& i, const juce::String& name, juce::String& value, juce::String& error)
{
    // Only the first "=" separates name and value, so "--set=Quality=Insane" gives
    // "Quality=Insane". An empty value, as in "--bits=", counts as taken and is left to the caller
    // to refuse.
    const auto& arg = args[i];
    if (arg.startsWith (name + "="))
    {
        value = arg.fromFirstOccurrenceOf ("=", false, false);
        return true;
    }
    if (i + 1 >= args.size())
    {
        error = "option " + name + " needs a value";
        return false;
    }
    // The next argument is taken whatever it looks like: in "--preset --quiet" the preset is named
    // "--quiet" and the quiet option is not set.
    value = args[++i];
    return true;
}

bool isOption (const juce::String& arg, const juce::String& name)
{
    // The "=" is part of the test so that a longer name is not mistaken for a shorter one:
    // "--settings" is not "--set".
    return arg == name || arg.startsWith (name + "=");
}
}

bool RenderOptions::parse (const juce::StringArray& args, RenderOptions& result, juce::String& error)
{
    // Starts from the defaults, so nothing from an earlier parse remains and an option not given
    // keeps its default.
    result = {};
    juce::StringArray positional;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        juce::String value;

        // A lone "-" counts as a file name. After "--" every argument does, which is how a file
        // whose name starts with a dash can be given.
        if (optionsEnded || ! arg.startsWith ("-") || arg == "-")
        {
            positional.add (arg);
        }
        else if (arg == "--")
        {
            optionsEnded = true;
        }
        else if (arg == "--help" || arg == "-h")
        {
            result.help = true;
        }
        else if (arg == "--quiet" || arg == "-q")
        {
            result.quiet = true;
        }
        else if (arg == "--list-presets")
        {
            result.listPresets = true;
        }
        else if (isOption (arg, "--dither"))
        {
            if (! takeValue (args, i, "--dither", value, error))
                return false;
            // Case and outer spaces are ignored, while the message quotes the value as it was
            // typed.
            const auto kind = value.trim().toLowerCase();
            if (kind != "tpdf" && kind != "none")
            {
                error = "option --dither takes tpdf or none, got \"" + value + "\"";
                return false;
            }
            result.dither = kind == "tpdf";
        }
        else if (isOption (arg, "--preset"))
        {
            if (! takeValue (args, i, "--preset", value, error))
                return false;
            if (value.trim().isEmpty())
            {
                error = "option --preset needs a preset name or number";
                return false;
            }
            result.preset = value.trim();
        }
        else if (isOption (arg, "--analyse"))
        {
            if (! takeValue (args, i, "--analyse", value, error))
                return false;
            // Unlike a preset name, a path is not trimmed, since spaces at its ends can belong to
            // the name; --report does the same.
            if (value.isEmpty())
            {
                error = "option --analyse needs an audio file";
                return false;
            }
            result.analyse = value;
        }
        else if (isOption (arg, "--report"))
        {
            if (! takeValue (args, i, "--report", value, error))
                return false;
            if (value.isEmpty())
            {
                error = "option --report needs an HTML file to write";
                return false;
            }
            result.report = value;
        }
        else if (isOption (arg, "--set"))
        {
            if (! takeValue (args, i, "--set", value, error))
                return false;
            // Splits at the first "=", so the value may contain more of them: "A=b=c" is ID "A"
            // with value "b=c". "A=" passes here with an empty value, which
            // RenderJob::setParameter refuses.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! value.containsChar ('=') || id.isEmpty())
            {
                error = "option --set needs ID=VALUE, got \"" + value + "\"";
                return false;
            }
            // Kept in the order given and with duplicates, so applying them in turn lets the last
            // one for an ID win.
            result.settings.emplace_back (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (isOption (arg, "--bits"))
        {
            if (! takeValue (args, i, "--bits", value, error))
                return false;
            const auto bits = value.trim();
            // Compared as text, so "024" and "24.0" are refused although they read as 24.
            if (bits != "16" && bits != "24" && bits != "32")
            {
                error = "option --bits takes 16, 24 or 32, got \"" + value + "\"";
                return false;
            }
            result.bitsPerSample = bits.getIntValue();
        }
        else if (isOption (arg, "--seed"))
        {
            if (! takeValue (args, i, "--seed", value, error))
                return false;
            const auto digits = value.trim();
            // The length is tested before the conversion, so the number always fits an int. Seven
            // digits reach 9999999, and the last test refuses just that one. Leading zeros count
            // as digits: "0000001" is 1, but "00000001" is refused. A minus sign fails the digits
            // test.
            if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 7 || digits.getIntValue() > 9999998)
            {
                error = "option --seed takes a number from 0 to 9999998, got \"" + value + "\"";
                return false;
            }
            result.seed = digits.getIntValue();
        }
        else
        {
            error = "unknown option " + arg;
            return false;
        }
    }

    // Help needs no files, but it is honoured only once the whole line has parsed: "--help" beside
    // an unknown option still fails.
    if (result.help)
        return true;

    // With files given as well, this does not return; the line is then held to the same two-file
    // rule as a render, and listPresets stays set.
    if (positional.isEmpty() && result.listPresets)
        return true;

    // Analysing alone fills the side without rendering anything.
    if (positional.isEmpty() && result.analyse.isNotEmpty())
        return true;

    // Reached with no files only when neither listing nor analysis was asked for. A single file is
    // refused in every mode, --analyse included, because an input without an output cannot be
    // rendered.
    if (positional.size() != 2)
    {
        error = positional.size() < 2 ? "needs an INPUT and an OUTPUT file" : "too many files: " + positional.joinIntoString (" ");
        return false;
    }

    // Position alone decides the roles: the first file is read and the second is written.
    result.input = positional[0];
    result.output = positional[1];
    return true;
}

juce::String RenderOptions::usage()
{
    // One string joined from adjacent literals. It repeats limits that are set elsewhere, such as
    // the block sizes 32 and 4096 of RenderJob and the seed limit and bit depths checked in parse,
    // so a change there has to be made here by hand.
    return "Usage: sulcato-render INPUT OUTPUT [options]\n"
           "       sulcato-render --analyse FILE [INPUT OUTPUT] [options]\n"
           "       sulcato-render --list-presets\n"
           "\n"
           "Renders an audio file through VEK Sulcato ZAN as a host would (transport playing from the start,\n"
           "block sizes varying between 32 and 4096 frames, offline) and writes an audio file at the input's\n"
           "sample rate and length, the plug-in's latency removed. The active disc side spans the whole input.\n"
           "\n"
           "INPUT   WAV, AIFF, FLAC or Ogg Vorbis; mono or stereo\n"
           "OUTPUT  written as its name's end says: WAV (.wav, .wave), AIFF (.aif, .aiff), FLAC (.flac) or\n"
           "        Ogg Vorbis (.ogg); another audio format's name (.mp3, .m4a...) is refused, any other name\n"
           "        (none, .tmp) is written as WAV. Written in full or not at all (an interrupted render\n"
           "        leaves it as it was)\n"
           "        (INPUT and OUTPUT may be left out with --analyse: the side is then only analysed)\n"
           "\n"
           "Options:\n"
           "  --preset NAME|NUMBER  start from a preset, by its name or its number from --list-presets\n"
           "                        (factory presets are numbered from 1, user presets from 1000)\n"
           "  --list-presets        print every preset's number and name, and exit\n"
           "  --set ID=VALUE        set a parameter by its ID from a value text as the plug-in reads it,\n"
           "                        e.g. --set DiscSpeedRPM=45 --set Quality=Insane (after --preset,\n"
           "                        in the order given); a number out of range is clamped, with a warning\n"
           "  --analyse FILE        measure FILE into the disc side without playing it, as the plug-in's\n"
           "                        analyser does: the side spans FILE's length and its levels are FILE's;\n"
           "                        a render that follows keeps that span\n"
           "  --report PATH         write the disc report (HTML, as \"Sulcato Report.html\") of the side\n"
           "                        after the render or the analysis; a render and its report replace\n"
           "                        their files together or not at all\n"
           "  --bits 16|24|32       output sample format: 16 or 24 bit integer, 32 bit float (WAV only).\n"
           "                        Default: 32 bit float in WAV, 24 bit in AIFF and FLAC; Ogg Vorbis has\n"
           "                        none (it is encoded at JUCE's \"320 kbps\" quality, Vorbis quality 0.9)\n"
           "  --dither tpdf|none    16 bit output gets TPDF dither of +-1 LSB before it is rounded (tpdf,\n"
           "                        the default) or is only rounded (none); 24 and 32 bit are not dithered\n"
           "  --seed N              seed 0..9999998 of the noise, crackle, clicks, wear, component\n"
           "                        tolerances and dither: the same seed and settings give the same file,\n"
           "                        another seed other defects. Default: a new one, printed at the end\n"
           "  --quiet, -q           no progress bar\n"
           "  --help, -h            this text\n"
           "\n"
           "Warnings (the render still succeeds) go to the error output: a --set value that was clamped, the\n"
           "cutter's circuit breaker tripping, samples clipped in an integer or Ogg Vorbis output.\n"
           "\n"
           "Exit codes: 0 done, 1 failed (nothing written), 2 bad command line, 130 interrupted (Ctrl-C,\n"
           "SIGINT), 143 terminated (SIGTERM); an interrupted render leaves no file behind.\n";
}

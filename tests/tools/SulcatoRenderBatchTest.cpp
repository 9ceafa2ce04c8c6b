// sulcato-render as a batch tool in a mastering workflow: interrupting it, seeds, warnings, dither and the
// preset list.
#include "framework/AtomicFileWriter.h"
#include "framework/SettingsFiles.h"
#include "tests/support/EditedAudioFiles.h"
#include "tests/support/FullDisk.h" // filesBelow
#include "tests/support/TestSupport.h"
#include "tests/tools/ReadAudioFile.h"
#include "tests/tools/RenderTool.h"

#include <chrono>
#include <complex>
#include <functional>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
using rendertool::runTool;
using rendertool::writeTone;

class SulcatoRenderBatch : public ::testing::Test
{
protected:
    /** Every file and folder in the folder, hidden ones too, by name. */
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder = testsupport::makeTemporaryFolder ("sulcato-render-batch");
    juce::File input = folder.getChildFile ("tone.wav");
    juce::File output = folder.getChildFile ("cut.wav");
};

/** Amplitude (dB) of the component at hz in a whole number of its periods. */
double toneDb (const juce::AudioBuffer<float>& audio, double hz, double rate)
{
    std::complex<double> sum;
    const int n = audio.getNumSamples();
    for (int i = 0; i < n; ++i)
        sum += (double) audio.getSample (0, i) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / rate);
    return juce::Decibels::gainToDecibels (2.0 * std::abs (sum) / n, -300.0);
}
}

TEST_F (SulcatoRenderBatch, SignalsStopTheRenderAndLeaveNothingBehind)
{
    // Two minutes of Insane Quality through a pickup: the render is nowhere near its end when the signal comes.
    writeTone (input, 8000.0, 1, 120.0, 0.25, 440.0, 16);

    struct Row
    {
        const char* name;
        int signalNumber;
        bool closedErrorPipe; // the error output is a pipe whose reader goes away: the next progress line raises SIGPIPE
    };
    const Row rows[] { { "SIGINT", SIGINT, false },
                       { "SIGTERM", SIGTERM, false },
                       { "SIGHUP", SIGHUP, false },
                       { "SIGPIPE on the error output", SIGPIPE, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        output.replaceWithText ("an earlier render");
        const auto errors = folder.getChildFile ("errors.txt");
        errors.deleteFile();

        // The progress bar is on where the error output is a pipe: its lines are the writes that meet the closed pipe.
        juce::StringArray args { SULCATO_RENDER_BINARY, input.getFullPathName(), output.getFullPathName(), "--set",
                                 "Quality=Insane", "--set", "PickupType=Pickup: Club" };
        if (! row.closedErrorPipe)
            args.add ("--quiet");
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.toRawUTF8()));
        argv.push_back (nullptr);

        int errorPipe[2] = { -1, -1 };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        if (row.closedErrorPipe)
        {
            ASSERT_EQ (::pipe (errorPipe), 0);
            posix_spawn_file_actions_adddup2 (&actions, errorPipe[1], 2);
            posix_spawn_file_actions_addclose (&actions, errorPipe[0]);
            posix_spawn_file_actions_addclose (&actions, errorPipe[1]);
        }
        else
        {
            posix_spawn_file_actions_addopen (&actions, 2, errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        pid_t pid = 0;
        ASSERT_EQ (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
        if (row.closedErrorPipe)
            ::close (errorPipe[1]);

        // Signal once the render is writing its hidden temporary file.
        const auto start = std::chrono::steady_clock::now();
        auto elapsed = [&start] { return std::chrono::steady_clock::now() - start; };
        while (folder.findChildFiles (juce::File::findFiles, false, ".cut*").isEmpty() && elapsed() < std::chrono::seconds (30))
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        ASSERT_FALSE (folder.findChildFiles (juce::File::findFiles, false, ".cut*").isEmpty()) << "the render never started";
        if (row.closedErrorPipe)
            ::close (errorPipe[0]);
        else
            ::kill (pid, row.signalNumber);

        int status = 0;
        const auto signalled = std::chrono::steady_clock::now();
        while (::waitpid (pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() - signalled > std::chrono::seconds (20))
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                FAIL() << "the render went on after the signal";
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        ASSERT_TRUE (WIFEXITED (status)) << "ended by the signal itself instead of stopping";
        EXPECT_EQ (WEXITSTATUS (status), 128 + row.signalNumber);
        if (! row.closedErrorPipe)
        {
            EXPECT_TRUE (errors.loadFileAsString().contains ("interrupted")) << errors.loadFileAsString();
        }
        EXPECT_EQ (output.loadFileAsString(), "an earlier render");
        juce::StringArray expected { "cut.wav", "tone.wav" };
        if (! row.closedErrorPipe)
            expected.add ("errors.txt");
        expected.sort (false);
        EXPECT_EQ (filesInFolder(), expected);
    }
}

namespace
{
/** True when the process holds the file open (one of its descriptors names it). */
bool holdsOpen (pid_t pid, const juce::File& file)
{
    for (const auto& fd : juce::File ("/proc/" + juce::String (pid) + "/fd").findChildFiles (juce::File::findFiles, false))
    {
        char target[4096];
        const auto n = ::readlink (fd.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        if (n > 0 && juce::String::fromUTF8 (target, (int) n) == file.getFullPathName())
            return true;
    }
    return false;
}

/** How a process signalled by interruptOnce ended. */
struct Interrupted
{
    bool endedFirst = false; ///< it ended before it was ready, unsignalled
    bool ended = false;      ///< it ended by itself after the signal, within two minutes
    int status = 0;
};

/** Sends the process SIGINT once ready() says so (looked at every millisecond or two, for a minute at most), then
    waits for it to end, for two minutes at most (then kills it). */
Interrupted interruptOnce (pid_t pid, const std::function<bool()>& ready)
{
    Interrupted run;
    const auto start = std::chrono::steady_clock::now();
    const auto within = [&start] (int seconds) { return std::chrono::steady_clock::now() - start < std::chrono::seconds (seconds); };
    while (! (run.endedFirst = ::waitpid (pid, &run.status, WNOHANG) == pid) && ! ready() && within (60))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (run.endedFirst)
        return run;
    ::kill (pid, SIGINT);
    while (! (run.ended = ::waitpid (pid, &run.status, WNOHANG) == pid) && within (120))
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    if (! run.ended)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, &run.status, 0);
    }
    return run;
}
}

namespace
{
/** An AIFF file of `size` bytes, nearly all of them chunks of no bytes, whose sound chunk at its end is cut
    short. The chunks are holes, which take no disk. */
void writeAiffOfEmptyChunks (const juce::File& file, juce::int64 size)
{
    const unsigned char header[] { 'F', 'O', 'R', 'M', 0x7f, 0xff, 0xff, 0xf0, 'A', 'I', 'F', 'F',
                                   'C', 'O', 'M', 'M', 0, 0, 0, 18, 0, 1, 0, 0, 0xac, 0x44, 0, 16,
                                   0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    const unsigned char sound[] { 'S', 'S', 'N', 'D', 0, 1, 0x58, 0x98, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34 };
    const auto soundAt = (juce::int64) sizeof (header) + (size - (juce::int64) sizeof (header) - (juce::int64) sizeof (sound)) / 8 * 8;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0);
    EXPECT_EQ (::pwrite (fd, header, sizeof (header), 0), (ssize_t) sizeof (header));
    EXPECT_EQ (::pwrite (fd, sound, sizeof (sound), (off_t) soundAt), (ssize_t) sizeof (sound));
    ::close (fd);
}
}

TEST_F (SulcatoRenderBatch, ASignalEndsTheOpeningOfAnInputWritingNothing)
{
    // Opening each takes long, and each is refused once opened. A FLAC file of unknown length whose frames'
    // positions do not add up has its frames decoded to find where their order breaks: this one (1.9 hours at
    // 655350 Hz in 8 channels, a few bytes a frame, its last frame numbered back) went on decoding for half a
    // minute after Ctrl-C, and then the run ended refusing it, with exit code 1. An AIFF file of 1.5 GB of
    // empty chunks had them walked five times, a seek and a read for each: minutes.
    const auto bytes = testsupport::denseFlacOfUnknownLength (655350, 8, 68400, 0, true);
    const auto piped = folder.getChildFile ("piped.flac");
    ASSERT_TRUE (piped.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto chunks = folder.getChildFile ("chunks.aiff");
    writeAiffOfEmptyChunks (chunks, 1500000000);
    const auto report = folder.getChildFile ("report.html");
    const auto errors = folder.getChildFile ("errors.txt");

    struct Row
    {
        const char* name;
        std::function<juce::StringArray (const juce::File&)> args;
    };
    const Row rows[] { { "a render", [this] (const juce::File& in) { return juce::StringArray { in.getFullPathName(), output.getFullPathName(), "-q" }; } },
                       { "an analysis", [&report] (const juce::File& in) { return juce::StringArray { "--analyse", in.getFullPathName(), "--report", report.getFullPathName() }; } } };
    for (const auto& input : { piped, chunks })
    {
        for (const auto& row : rows)
        {
            SCOPED_TRACE (input.getFileName() + " in " + row.name);
            juce::StringArray args { SULCATO_RENDER_BINARY };
            args.addArray (row.args (input));
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back (const_cast<char*> (a.toRawUTF8()));
            argv.push_back (nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 2, errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            pid_t pid = 0;
            ASSERT_EQ (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy (&actions);

            // Signal once it has the input open; it must end by itself, long before the opening would.
            const auto run = interruptOnce (pid, [pid, &input] { return holdsOpen (pid, input); });
            ASSERT_FALSE (run.endedFirst) << "it ended before it opened the input: " << errors.loadFileAsString();
            ASSERT_TRUE (run.ended) << "it went on opening";
            ASSERT_TRUE (WIFEXITED (run.status));
            EXPECT_EQ (WEXITSTATUS (run.status), 130) << errors.loadFileAsString();
            EXPECT_TRUE (errors.loadFileAsString().contains ("sulcato-render: interrupted")) << errors.loadFileAsString();
            EXPECT_EQ (filesInFolder(), juce::StringArray ({ "chunks.aiff", "errors.txt", "piped.flac" })) << "nothing written, nothing left behind";
        }
    }
}

TEST_F (SulcatoRenderBatch, TheSeedChoosesTheDefectsAndRepeatsThemExactly)
{
    // Silence through a pickup with crackle and clicks: what comes out is the defects (the recorded surface
    // noise is left off; it is the same loop for every seed).
    writeTone (input, 44100.0, 1, 1.5, 0.0);
    auto render = [this] (const char* seed, const char* name) {
        const auto file = folder.getChildFile (name);
        const auto run = runTool ({ input.getFullPathName(), file.getFullPathName(), "--set", "PickupType=Pickup: Hifi",
                                    "--set", "PickupDustActive=On", "--set", "PickupClicksAmount=100", "--set",
                                    "PickupCrackleAmount=50", "--set", "PickupNoiseActive=Off", "--set", "Quality=Eco",
                                    "--seed", seed, "-q" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("seed " + juce::String (seed))) << run.output;
        return file;
    };

    // An Ogg Vorbis stream took a serial number at random, so its bytes differed every time.
    for (const juce::String format : { ".wav", ".ogg", ".flac" })
    {
        juce::MemoryBlock a, b;
        render ("1", ("one" + format).toRawUTF8()).loadFileAsData (a);
        render ("1", ("again" + format).toRawUTF8()).loadFileAsData (b);
        EXPECT_TRUE (a == b) << "the same seed gives the same bytes in " << format;
    }
    const auto one = folder.getChildFile ("one.wav");
    const auto two = render ("2", "two.wav");

    double rate = 0.0;
    const auto x = readAudioFile (one, rate);
    const auto y = readAudioFile (two, rate);
    ASSERT_EQ (x.getNumSamples(), y.getNumSamples());
    ASSERT_GT (x.getRMSLevel (0, 0, x.getNumSamples()), 1e-5) << "the defects are heard";

    double xy = 0.0, xx = 0.0, yy = 0.0;
    int loudestX = 0, loudestY = 0;
    for (int i = 0; i < x.getNumSamples(); ++i)
    {
        const double p = x.getSample (0, i), q = y.getSample (0, i);
        xy += p * q;
        xx += p * p;
        yy += q * q;
        loudestX = std::abs (p) > std::abs (x.getSample (0, loudestX)) ? i : loudestX;
        loudestY = std::abs (q) > std::abs (y.getSample (0, loudestY)) ? i : loudestY;
    }
    EXPECT_LT (std::abs (xy) / std::sqrt (xx * yy), 0.5) << "another seed, other noise";
    EXPECT_GT (std::abs (loudestX - loudestY), 100) << "another seed, other clicks";
}

TEST_F (SulcatoRenderBatch, WarnsOfClampedValuesTheBreakerAndClippingAndStillRenders)
{
    // A hot 10 kHz tone: through a pickup at full lathe gain it trips the breaker at once.
    writeTone (input, 44100.0, 1, 0.3, 0.9, 10000.0);

    struct Case
    {
        const char* name;
        juce::StringArray args;
        juce::StringArray expected; // all in one warning line; none expects no warning at all
        const char* outputName = "cut.wav";
    };
    const Case cases[] {
        { "clamped", { "--set", "LatheGain=40" }, { "LatheGain=40", "24.0 dB is used" } },
        { "breaker",
          { "--set", "InputTrim=0", "--set", "LatheGain=18", "--set", "PickupType=Pickup: Hifi", "--set", "CircuitBreaker=Action" },
          { "circuit breaker tripped at about 0.", "the output is silent from there" } },
        { "breaker indicating",
          { "--set", "InputTrim=0", "--set", "LatheGain=18", "--set", "PickupType=Pickup: Hifi", "--set", "CircuitBreaker=Indication" },
          { "circuit breaker tripped", "the output goes on" } },
        { "clipped", { "--bits", "16", "--set", "InputTrim=0", "--set", "MonitorELGain=Off", "--set", "LatheGain=6" },
          { "samples clipped in the 16 bit output", "(peak +5.0" } },
        // FLAC and AIFF hold no float samples, and JUCE's Vorbis writer takes codes of full scale at most.
        { "clipped in FLAC", { "--bits", "16", "--set", "InputTrim=0", "--set", "MonitorELGain=Off", "--set", "LatheGain=6" },
          { "samples clipped in the 16 bit FLAC output", "(peak +5.0", "dBFS); lower the level, or choose a .wav output at --bits 32" },
          "cut.flac" },
        { "clipped in Ogg Vorbis", { "--set", "InputTrim=0", "--set", "MonitorELGain=Off", "--set", "LatheGain=6" },
          { "samples clipped in the Ogg Vorbis output", "(peak +5.0", "dBFS); lower the level, or choose a .wav output at --bits 32" },
          "cut.ogg" },
        { "clean", { "--bits", "16" }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = folder.getChildFile (c.outputName);
        out.deleteFile();
        juce::StringArray args { input.getFullPathName(), out.getFullPathName(), "--set", "Quality=Eco", "-q", "--seed", "5" };
        args.addArray (c.args);
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (out.existsAsFile());

        const auto warnings = juce::StringArray::fromLines (run.output);
        juce::StringArray warningLines;
        for (const auto& line : warnings)
            if (line.contains ("warning:"))
                warningLines.add (line);
        if (c.expected.isEmpty())
        {
            EXPECT_TRUE (warningLines.isEmpty()) << run.output;
            continue;
        }
        ASSERT_EQ (warningLines.size(), 1) << run.output;
        for (const auto& text : c.expected)
            EXPECT_TRUE (warningLines[0].contains (text)) << warningLines[0].toStdString() << " lacks " << text;
    }

    // The clipped count is exact: every sample that left the 16 bit range.
    writeTone (input, 44100.0, 1, 0.1, 0.5, 1000.0, 32);
    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--bits", "16", "--set", "InputTrim=0",
                                "--set", "MonitorELGain=Off", "--set", "LatheGain=12", "--set", "Quality=Eco", "-q" });
    double rate = 0.0;
    const auto written = readAudioFile (output, rate);
    int atTheRails = 0;
    for (int i = 0; i < written.getNumSamples(); ++i)
        atTheRails += std::abs (written.getSample (0, i)) >= 32767.0f / 32768.0f ? 1 : 0;
    EXPECT_GT (atTheRails, 1000);
    EXPECT_TRUE (run.output.contains ("warning: " + juce::String (atTheRails) + " samples clipped")) << run.output << atTheRails;
}

TEST_F (SulcatoRenderBatch, RefusesAFolderAsOutputBeforeRendering)
{
    writeTone (input, 44100.0, 1, 0.2);
    const auto target = folder.getChildFile ("renders");
    ASSERT_TRUE (target.createDirectory());

    for (const auto& args : { juce::StringArray { input.getFullPathName(), target.getFullPathName() },
                              juce::StringArray { input.getFullPathName(), output.getFullPathName(), "--report", target.getFullPathName() } })
    {
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains ("is a folder")) << run.output;
        EXPECT_FALSE (run.output.contains ("Rendered")) << run.output;
        EXPECT_EQ (filesInFolder(), juce::StringArray ({ "renders", "tone.wav" }));
        EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}

TEST_F (SulcatoRenderBatch, SixteenBitOutputIsDitheredSoAQuietSineKeepsItsSpectrum)
{
    // -96 dBFS is half a 16 bit step: rounded alone it becomes a three-level wave full of odd harmonics.
    writeTone (input, 44100.0, 1, 1.0, juce::Decibels::decibelsToGain (-96.0), 1000.0, 32);
    auto render = [this] (juce::StringArray extra) {
        juce::StringArray args { input.getFullPathName(), output.getFullPathName(), "--bits", "16", "--set", "InputTrim=0",
                                 "--set", "Quality=Eco", "--seed", "3", "-q" };
        args.addArray (extra);
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        double rate = 0.0;
        return readAudioFile (output, rate);
    };

    const auto dithered = render ({});
    EXPECT_NEAR (toneDb (dithered, 1000.0, 44100.0), -96.0, 1.0);
    EXPECT_LT (toneDb (dithered, 3000.0, 44100.0), -96.0 - 30.0);

    const auto rounded = render ({ "--dither", "none" });
    EXPECT_GT (toneDb (rounded, 3000.0, 44100.0), toneDb (rounded, 1000.0, 44100.0) - 10.0);

    // Only 16 bit output is dithered: at 24 bits the sine comes back rounded to the nearest step (after the
    // engine's half-millisecond fade-in).
    const auto deep = render ({ "--bits", "24" });
    double worst = 0.0;
    for (int i = 64; i < deep.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (deep.getSample (0, i) - juce::Decibels::decibelsToGain (-96.0)
                                                                      * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 44100.0)));
    EXPECT_LE (worst, 0.5 / 8388608.0 + 1e-9);

    EXPECT_EQ (runTool ({ input.getFullPathName(), output.getFullPathName(), "--dither", "noise" }).exitCode, 2);
}

TEST_F (SulcatoRenderBatch, ListedPresetNumbersAreAcceptedByPreset)
{
    const auto list = runTool ({ "--list-presets" });
    ASSERT_EQ (list.exitCode, 0) << list.output;

    // "   2  01 Hot 12" 45rpm Maxi <9min": the number --preset takes, then the name.
    juce::StringArray numbers, names;
    for (const auto& line : juce::StringArray::fromLines (list.output.trimEnd()))
    {
        numbers.add (line.trim().upToFirstOccurrenceOf (" ", false, false));
        names.add (line.trim().fromFirstOccurrenceOf ("  ", false, false));
    }
    ASSERT_EQ (numbers.size(), 8) << list.output;
    EXPECT_EQ (numbers[0] + " " + names[0], "1 Default");
    EXPECT_TRUE (names[1].startsWith ("01 Hot")) << names[1];

    writeTone (input, 44100.0, 1, 0.05);
    for (int i = 0; i < numbers.size(); ++i)
    {
        ASSERT_TRUE (numbers[i].containsOnly ("0123456789")) << numbers[i];
        const auto run = runTool ({ "--preset", numbers[i], "--analyse", input.getFullPathName() });
        EXPECT_EQ (run.exitCode, 0) << numbers[i] << ": " << run.output;
    }
    EXPECT_EQ (runTool ({ "--preset", names[1], "--analyse", input.getFullPathName() }).exitCode, 0) << "names still work";
}

TEST_F (SulcatoRenderBatch, ASignalEndsTheListOfPresetsBetweenTwoPresets)
{
    // A preset's name of 4 MB with a tab in it took minutes to list, and Ctrl-C did not end the list. Here the
    // list goes to a pipe the test reads only after the signal: the tool is still writing the first long name
    // then, with two more to come.
    const auto settings = settingsFolder();
    ASSERT_TRUE (settings.createDirectory().wasOk());
    const auto longName = juce::String::repeatedString ("a", 256 * 1024) + "&#9;end";
    juce::String presets;
    for (int number = 1000; number < 1003; ++number)
        presets << "<preset _No_=\"" << number << "\" _Name_=\"" << number << longName << "\"/>";
    ASSERT_TRUE (settings.getChildFile ("VEK Sulcato ZAN.conf").replaceWithText ("<QuorvaneLabs><presets>" + presets + "</presets></QuorvaneLabs>"));
    const auto errors = folder.getChildFile ("errors.txt");

    char* argv[] { const_cast<char*> (SULCATO_RENDER_BINARY), const_cast<char*> ("--list-presets"), nullptr };
    int list[2] = { -1, -1 };
    ASSERT_EQ (::pipe2 (list, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, list[1], 1);
    posix_spawn_file_actions_addopen (&actions, 2, errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy (&actions);
    ::close (list[1]);

    // Signalled once the list has begun (or the tool has ended), then read to its end.
    pollfd ready { list[0], POLLIN, 0 };
    const bool began = ::poll (&ready, 1, 60 * 1000) == 1;
    ::kill (pid, began ? SIGINT : SIGKILL);
    juce::MemoryOutputStream listed;
    char bytes[65536];
    for (ssize_t n; began && (n = ::read (list[0], bytes, sizeof (bytes))) > 0;)
        listed.write (bytes, (size_t) n);
    ::close (list[0]);
    int status = 0;
    ::waitpid (pid, &status, 0);
    settings.deleteRecursively();

    ASSERT_TRUE (began) << "the list never began";
    ASSERT_TRUE (WIFEXITED (status)) << "ended by the signal itself instead of stopping";
    EXPECT_EQ (WEXITSTATUS (status), 130) << errors.loadFileAsString();
    EXPECT_TRUE (errors.loadFileAsString().contains ("sulcato-render: interrupted")) << errors.loadFileAsString();
    const auto text = listed.toString();
    EXPECT_TRUE (text.contains ("1000  1000aaaa")) << "the name being written when the signal came";
    EXPECT_FALSE (text.contains ("1002  ")) << "the list went on";
}

TEST_F (SulcatoRenderBatch, ASignalEndsTheListOfPresetsAtOnceWhileTheSettingsAreRead)
{
    // The processor reads its settings files as it is made, and writes back one it adds settings to, looking at
    // no signal meanwhile: with 15 MB of long preset names holding a tab, Ctrl-C was answered once the list
    // began, 0.5-2.5 s later, the file written out three times over meanwhile. Here the signal comes as the
    // tool reads that file: the run ends there, nothing listed, the file as it was and nothing beside it.
    const auto settings = settingsFolder();
    ASSERT_TRUE (settings.createDirectory().wasOk());
    const auto conf = settings.getChildFile ("VEK Sulcato ZAN.conf");
    const auto longName = juce::String::repeatedString ("a", 1 << 20) + "&#9;end";
    juce::String presets;
    for (int number = 1000; number < 1015; ++number)
        presets << "<preset _No_=\"" << number << "\" _Name_=\"" << number << longName << "\"/>";
    ASSERT_TRUE (conf.replaceWithText ("<QuorvaneLabs><presets>" + presets + "</presets></QuorvaneLabs>"));
    juce::MemoryBlock before;
    ASSERT_TRUE (conf.loadFileAsData (before));
    const auto listed = folder.getChildFile ("listed.txt"), errors = folder.getChildFile ("errors.txt");

    char* argv[] { const_cast<char*> (SULCATO_RENDER_BINARY), const_cast<char*> ("--list-presets"), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, listed.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errors.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy (&actions);

    // Signalled once it has read a few megabytes: its settings (its program and libraries are mapped, not read).
    const auto run = interruptOnce (pid, [pid] { return testsupport::inputCounted ("rchar:", pid) >= (4 << 20); });
    ASSERT_FALSE (run.endedFirst) << "it ended before it read its settings (or the system counts no process's input): " << errors.loadFileAsString();
    ASSERT_TRUE (run.ended) << "it went on";
    ASSERT_TRUE (WIFEXITED (run.status));
    EXPECT_EQ (WEXITSTATUS (run.status), 130) << errors.loadFileAsString();
    EXPECT_TRUE (errors.loadFileAsString().contains ("sulcato-render: interrupted")) << errors.loadFileAsString();
    EXPECT_EQ (listed.getSize(), 0) << "the list began";
    juce::MemoryBlock after;
    EXPECT_TRUE (conf.loadFileAsData (after) && after == before) << "the settings file written after the signal";
    for (const auto& f : settings.findChildFiles (juce::File::findFiles, false))
        EXPECT_FALSE (AtomicFileWriter::isTemporaryFileName (f.getFileName())) << f.getFileName();
    settings.deleteRecursively();
}

TEST_F (SulcatoRenderBatch, AFolderAnotherProgramHoldsEndsTheWaitOnASignalOrAfterAFewSecondsWritingNothing)
{
    // `flock -s FOLDER sleep 600` held a render with a report for as long as it ran: its commit waited for the
    // folder's lock, and Ctrl-C, SIGTERM and SIGHUP only made it wait again.
    writeTone (input, 48000.0, 1, 0.1);
    const auto report = folder.getChildFile ("report.html");
    ASSERT_TRUE (output.replaceWithText ("an earlier render"));
    ASSERT_TRUE (report.replaceWithText ("its report"));
    const auto before = testsupport::filesBelow (folder);
    const int holder = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (holder, 0);
    ASSERT_EQ (::flock (holder, LOCK_SH), 0);
    const struct LetGo { int fd; ~LetGo() { ::close (fd); } } letGo { holder };

    struct Row
    {
        const char* name;
        int signalNumber; // 0: none, the folder is held for longer than the tool waits
        int exitCode;
        juce::String said;
    };
    const Row rows[] { { "SIGINT", SIGINT, 130, "sulcato-render: interrupted" },
                       { "SIGTERM", SIGTERM, 143, "sulcato-render: interrupted" },
                       { "SIGHUP", SIGHUP, 129, "sulcato-render: interrupted" },
                       { "held on", 0, 1, "another program holds the folder " + folder.getFullPathName() } };
    const juce::StringArray args { SULCATO_RENDER_BINARY, input.getFullPathName(), output.getFullPathName(), "--report",
                                   report.getFullPathName(), "--set", "Quality=Eco", "-q" };
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        int messages[2] = { -1, -1 };
        ASSERT_EQ (::pipe2 (messages, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, messages[1], 1);
        posix_spawn_file_actions_adddup2 (&actions, messages[1], 2);
        pid_t pid = 0;
        ASSERT_EQ (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
        ::close (messages[1]);

        // What the tool says, as it says it, until `until` is in it or it closes its end; a tool that says
        // nothing for a minute is taken as hung.
        juce::String said;
        const auto readUntil = [&] (const juce::String& until) {
            char bytes[4096];
            while (until.isEmpty() || ! said.contains (until))
            {
                pollfd ready { messages[0], POLLIN, 0 };
                if (::poll (&ready, 1, 60 * 1000) != 1)
                    return false;
                const auto n = ::read (messages[0], bytes, sizeof (bytes));
                if (n <= 0)
                    return until.isEmpty();
                said += juce::String::fromUTF8 (bytes, (int) n);
            }
            return true;
        };
        const auto waiting = "sulcato-render: waiting for the folder " + folder.getFullPathName() + ", which another program holds";
        const bool waits = readUntil (waiting);
        if (waits && row.signalNumber != 0)
            ::kill (pid, row.signalNumber);
        const bool ended = waits && readUntil ({});
        if (! ended)
            ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
        ::close (messages[0]);

        ASSERT_TRUE (waits) << "it never said that it waits for the folder: " << said;
        ASSERT_TRUE (ended) << "it went on waiting: " << said;
        ASSERT_TRUE (WIFEXITED (status)) << "ended by the signal itself instead of stopping";
        EXPECT_EQ (WEXITSTATUS (status), row.exitCode) << said;
        EXPECT_TRUE (said.contains (row.said)) << said;
        EXPECT_FALSE (said.contains ("Rendered")) << said;
        EXPECT_EQ (testsupport::filesBelow (folder), before) << "nothing written, nothing left behind";
    }
}

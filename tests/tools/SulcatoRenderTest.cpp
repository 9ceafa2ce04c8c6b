// The sulcato-render binary as a user runs it: a render through the product, and the ways it refuses.
#include "framework/SettingsFiles.h"
#include "tests/support/EditedAudioFiles.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ReadAudioFile.h"
#include "tests/tools/RenderTool.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using rendertool::runTool;
using rendertool::writeTone;

class SulcatoRender : public ::testing::Test
{
protected:
    juce::File folder = testsupport::makeTemporaryFolder ("sulcato-render");
    juce::File input = folder.getChildFile ("tone.wav");
    juce::File output = folder.getChildFile ("cut.wav");

    /** A stereo tone of `seconds` at 44.1 kHz as JUCE's own writer encodes it in `format`: the file's bytes. */
    juce::MemoryBlock encodedTone (juce::AudioFormat& format, double seconds) const
    {
        juce::AudioBuffer<float> audio (2, (int) (seconds * 44100));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, (float) (0.25 * std::sin (0.0625 * i * (ch + 1)) + 0.001 * (((juce::int64) i * 7919) % 13)));
        const auto tone = folder.getChildFile ("tone" + format.getFileExtensions()[0]);
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (tone), 44100.0, 2, 16, {}, 0));
            EXPECT_NE (writer, nullptr);
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        juce::MemoryBlock bytes;
        EXPECT_TRUE (tone.loadFileAsData (bytes));
        return bytes;
    }

    struct DamagedInput
    {
        const char* name;
        juce::MemoryBlock bytes;
        double earliest, latest; // seconds where the audio may be said to stop
    };

    /** Renders and analyses each damaged input, saved as `fileName`: exit code 1, the message names the file,
        then `said` and where its audio stops, within the row's seconds; nothing is written. */
    void expectEachRefusedWhereItsAudioStops (const char* fileName, const std::vector<DamagedInput>& rows, const char* said) const
    {
        const auto report = folder.getChildFile ("report.html");
        for (const auto& row : rows)
        {
            const auto damaged = folder.getChildFile (fileName);
            ASSERT_TRUE (damaged.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
            for (const auto& args : { juce::StringArray { damaged.getFullPathName(), output.getFullPathName(), "-q", "--report", report.getFullPathName() },
                                      juce::StringArray { "--analyse", damaged.getFullPathName(), "--report", report.getFullPathName() } })
            {
                SCOPED_TRACE (juce::String (row.name) + ": " + args[0]);
                const auto run = runTool (args);
                EXPECT_EQ (run.exitCode, 1) << run.output;
                EXPECT_TRUE (run.output.contains (damaged.getFullPathName() + said + "its audio stops at ")) << run.output;
                EXPECT_TRUE (run.output.contains (" s (the file is damaged or was cut short)")) << run.output;
                const auto seconds = run.output.fromFirstOccurrenceOf ("audio stops at ", false, false).getDoubleValue();
                EXPECT_GE (seconds, row.earliest);
                EXPECT_LE (seconds, row.latest);
                EXPECT_FALSE (output.exists());
                EXPECT_FALSE (report.exists());
            }
        }
    }
};
/** Where a permission test runs the tool: permissions bind a user other than root, so as root the tool runs as
    nobody (through setpriv), in a folder of nobody's. The folder is removed when this goes. */
struct OtherUsersFolder
{
    OtherUsersFolder()
    {
        char pattern[] = "/tmp/sulcato-render-user-XXXXXX";
        if (::mkdtemp (pattern) != nullptr)
            folder = juce::File (pattern);
    }
    ~OtherUsersFolder() { folder.deleteRecursively(); }

    static bool asRoot() { return ::geteuid() == 0; }
    /** False as root without setpriv (util-linux): the tool cannot run as another user. */
    static bool canRunTheTool() { return ! asRoot() || juce::File ("/usr/bin/setpriv").existsAsFile(); }

    /** The files become the tool's user's (as root, nobody's); false when one could not. */
    static bool handOver (std::initializer_list<juce::File> files)
    {
        for (const auto& f : files)
            if (asRoot() && ::chown (f.getFullPathName().toRawUTF8(), 65534, 65534) != 0)
                return false;
        return true;
    }

    /** The command line that runs the tool as that user with this HOME. */
    static juce::StringArray toolAs (const juce::File& home, const juce::StringArray& toolArguments)
    {
        juce::StringArray args { "HOME=" + home.getFullPathName() };
        if (asRoot())
            args.addArray ({ "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
        args.add (SULCATO_RENDER_BINARY);
        args.addArray (toolArguments);
        return args;
    }

    juce::File folder;
};
}

TEST_F (SulcatoRender, RendersTheWholeFileAtItsRateAndLength)
{
    writeTone (input, 44100.0, 2, 1.5);
    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--preset", "Default",
                                "--set", "DiscSpeedRPM=45", "--set", "Quality=Eco", "--quiet", "--seed", "42" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (output.getFullPathName()));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) (1.5 * 44100.0));

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
    // Sound right to the end: the side is not cut short after a default second.
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples() - 4410, 4410), 0.01f);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << "no temporary file left";

    // The same seed and settings render the same file.
    const auto again = folder.getChildFile ("again.wav");
    ASSERT_EQ (runTool ({ input.getFullPathName(), again.getFullPathName(), "--preset", "Default", "--set", "DiscSpeedRPM=45",
                          "--set", "Quality=Eco", "--quiet", "--seed", "42" }).exitCode, 0);
    juce::MemoryBlock first, second;
    output.loadFileAsData (first);
    again.loadFileAsData (second);
    EXPECT_TRUE (first == second);
}

TEST_F (SulcatoRender, RefusesWithAMessageAndLeavesNoOutput)
{
    writeTone (input, 48000.0, 1, 0.2);
    output.replaceWithText ("an earlier render");
    juce::MemoryBlock inputBytes;
    ASSERT_TRUE (input.loadFileAsData (inputBytes));

    // Other names of the input: a path through "..", a link to it, a hard link, and a linked folder.
    const auto sub = folder.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory().wasOk());
    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (input.createSymbolicLink (link, false));
    const auto hardLink = folder.getChildFile ("hard.wav");
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (folder.createSymbolicLink (sub.getChildFile ("up"), false));
    const int files = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");

    struct Case { juce::StringArray args; const char* named; int exitCode; };
    const juce::String in = input.getFullPathName();
    const Case cases[] {
        { { in, in }, "must not be the input", 2 },
        { { in, sub.getFullPathName() + "/../tone.wav" }, "must not be the input", 2 },
        { { in, link.getFullPathName() }, "must not be the input", 2 },
        { { in, hardLink.getFullPathName() }, "must not be the input", 2 },
        { { in, sub.getFullPathName() + "/up/tone.wav" }, "must not be the input", 2 },
        { { folder.getChildFile ("missing.wav").getFullPathName(), output.getFullPathName() }, "missing.wav", 1 },
        { { input.getFullPathName(), output.getFullPathName(), "--set", "NoSuchParameter=1" }, "NoSuchParameter", 1 },
        { { input.getFullPathName(), output.getFullPathName(), "--set", "Quality=Turbo" }, "Turbo", 1 },
        { { input.getFullPathName(), output.getFullPathName(), "--set", "DiscSpeedRPM=fast" }, "DiscSpeedRPM", 1 },
        { { input.getFullPathName(), output.getFullPathName(), "--preset", "No Such Preset" }, "No Such Preset", 1 },
        { { input.getFullPathName(), output.getFullPathName(), "--speed", "45" }, "--speed", 2 },
        { { input.getFullPathName() }, "OUTPUT", 2 },
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.named)) << run.output;
        EXPECT_EQ (output.loadFileAsString(), "an earlier render");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), files);
        juce::MemoryBlock bytes;
        EXPECT_TRUE (input.loadFileAsData (bytes) && bytes == inputBytes) << "the input is intact";
        EXPECT_TRUE (link.isSymbolicLink());
    }

    const auto help = runTool ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("--set ID=VALUE"));
}

TEST_F (SulcatoRender, AnOutputIsWrittenInTheFormatItsNameAsksForOrRefusedBeforeTheRender)
{
    // Every name got a WAV file with exit code 0: flac -t refused out.flac, and so did readers of .aiff and .ogg.
    struct Row
    {
        const char* name;
        juce::StringArray args;
        double rate; // of the input
        int exitCode;
        juce::String said; // the format JUCE's reader of the bytes names, or the refusal
        int bitsRead = 0;
    };
    const Row rows[] {
        { "cut.flac", {}, 44100.0, 0, "FLAC file", 24 },
        { "cut.flac", { "--bits", "16" }, 96001.0, 0, "FLAC file", 16 }, // a rate outside FLAC's streamable subset
        { "cut.aif", { "--bits", "16" }, 44100.0, 0, "AIFF file", 16 },
        { "cut.OGG", {}, 44100.0, 0, "Ogg-Vorbis file", 16 },
        { "cut.mp3", {}, 44100.0, 2, "is named for a format that is not written (.mp3); outputs are written as WAV (.wav, .wave), "
                                     "AIFF (.aif, .aiff), FLAC (.flac) or Ogg Vorbis (.ogg)\nTry 'sulcato-render --help'." },
        { "cut.flac", { "--bits", "32" }, 44100.0, 2, "a FLAC file is written at 16 or 24 bit, not as 32 bit float: choose --bits 16 or 24, "
                                                      "or a .wav output for 32 bit float" },
        { "cut.ogg", { "--bits", "24" }, 44100.0, 2, "an Ogg Vorbis file has no bit depth (it is encoded from the whole signal): leave --bits out" },
        { "cut.flac", {}, 768000.0, 1, "cut.flac: the FLAC encoder takes no mono audio at 768000 Hz, the input's sample rate; "
                                       "a .wav or .aiff output takes it" },
    };
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.name) + " " + row.args.joinIntoString (" ") + ", " + juce::String (row.rate) + " Hz");
        input.deleteFile();
        writeTone (input, row.rate, 1, 0.2);
        const auto out = folder.getChildFile (row.name);
        ASSERT_TRUE (out.replaceWithText ("an earlier render"));
        juce::StringArray args { input.getFullPathName(), out.getFullPathName(), "-q", "--set", "Quality=Eco" };
        args.addArray (row.args);
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, row.exitCode) << run.output;
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left";
        if (row.exitCode != 0)
        {
            EXPECT_TRUE (run.output.contains (row.said)) << run.output;
            EXPECT_EQ (out.loadFileAsString(), "an earlier render");
            continue;
        }
        // Read by what the bytes are, whatever the name.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out.createInputStream()));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), row.said);
        EXPECT_EQ ((int) reader->bitsPerSample, row.bitsRead);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) (0.2 * row.rate));
    }
}

TEST_F (SulcatoRender, APipeOrADeviceForAnInputIsRefusedBeforeItIsOpened)
{
    // Opening a named pipe nobody writes blocked for good, with Ctrl-C and SIGTERM caught and ignored;
    // /dev/zero was decoded for ever.
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = folder.getChildFile ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    const auto out = output.getFullPathName();

    struct Case { juce::StringArray args; juce::String said; };
    const Case cases[] {
        { { pipe.getFullPathName(), out }, "cannot read input file " + pipe.getFullPathName() + ": it is a named pipe, not a regular file" },
        { { zero.getFullPathName(), out }, "cannot read input file " + zero.getFullPathName() + ": it is a device, not a regular file" },
        { { folder.getFullPathName(), out }, "cannot read input file " + folder.getFullPathName() + ": it is a folder, not a regular file" },
        { { "--analyse", pipe.getFullPathName() }, "cannot read " + pipe.getFullPathName() + ": it is a named pipe, not a regular file" },
        { { "--analyse", zero.getFullPathName() }, "cannot read " + zero.getFullPathName() + ": it is a device, not a regular file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        bool finished = false;
        const auto run = rendertool::runToolExpectingItToEnd (c.args, finished);
        ASSERT_TRUE (finished) << "the tool hung";
        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.contains (c.said)) << run.output;
        EXPECT_FALSE (output.exists());
    }
}

TEST_F (SulcatoRender, APickupRenderKeepsTheProgrammeInPlace)
{
    // A pickup hears a variable-pitch groove one look-ahead (0.9 s at 33 1/3) after the cut: the tool
    // takes that out as well as the latency, so the render neither starts silent nor loses its end.
    writeTone (input, 44100.0, 2, 4.0);
    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--preset", "Default", "--set",
                                "PickupType=Pickup: Hifi", "--set", "Quality=Eco", "--quiet", "--seed", "7" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double rate = 0.0;
    const auto audio = readAudioFile (output, rate);
    ASSERT_EQ (audio.getNumSamples(), (int) (4.0 * 44100.0));
    const auto settled = (int) (0.2 * rate); // the stylus settles in the groove
    EXPECT_GT (audio.getMagnitude (0, settled, (int) (0.1 * rate)), 0.02f);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples() - (int) rate, (int) (0.1 * rate)), 0.02f);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples() - (int) (0.1 * rate), (int) (0.1 * rate)), 0.02f);
}

TEST_F (SulcatoRender, AnalysesAFileAndWritesTheDiscReport)
{
    writeTone (input, 48000.0, 1, 6.0);
    const auto report = folder.getChildFile ("Sulcato Report.html");

    // Analysis alone: no INPUT or OUTPUT, nothing rendered.
    const auto run = runTool ({ "--analyse", input.getFullPathName(), "--report", report.getFullPathName(), "--preset", "Default" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains (report.getFullPathName()));
    EXPECT_FALSE (output.exists());
    const auto html = report.loadFileAsString();
    EXPECT_TRUE (html.startsWithIgnoreCase ("<!DOCTYPE html")) << html.substring (0, 80);
    EXPECT_TRUE (html.contains ("00:06")) << "the side spans the analysed file";
    EXPECT_TRUE (html.contains ("-12.0 dBFS")) << "the file's peak level";

    // After a render the report describes what was cut.
    const auto afterRender = folder.getChildFile ("render report.html");
    ASSERT_EQ (runTool ({ input.getFullPathName(), output.getFullPathName(), "--report", afterRender.getFullPathName(), "-q" }).exitCode, 0);
    EXPECT_TRUE (output.existsAsFile());
    EXPECT_TRUE (afterRender.loadFileAsString().contains ("dBFS"));

    const auto linkToInput = folder.getChildFile ("link.html");
    ASSERT_TRUE (input.createSymbolicLink (linkToInput, false));

    struct Case { juce::StringArray args; const char* named; int exitCode; };
    const Case cases[] {
        { { "--analyse", folder.getChildFile ("missing.wav").getFullPathName() }, "missing.wav", 1 },
        { { "--analyse", report.getFullPathName() }, "Sulcato Report.html", 1 },
        { { "--analyse", input.getFullPathName(), "--report", input.getFullPathName() }, "must not overwrite", 2 },
        { { "--analyse", input.getFullPathName(), "--report", linkToInput.getFullPathName() }, "must not overwrite", 2 },
        { { input.getFullPathName(), output.getFullPathName(), "--report", output.getFullPathName() }, "must not overwrite", 2 },
        { { "--analyse", input.getFullPathName(), "--report", folder.getChildFile ("no/such/folder/r.html").getFullPathName() }, "folder", 1 },
        { { "--report", report.getFullPathName() }, "INPUT and an OUTPUT", 2 },
    };
    for (const auto& c : cases)
    {
        const auto r = runTool (c.args);
        EXPECT_EQ (r.exitCode, c.exitCode) << c.args.joinIntoString (" ");
        EXPECT_TRUE (r.output.contains (c.named)) << r.output;
    }
    EXPECT_EQ (report.loadFileAsString(), html) << "a failed run leaves the report alone";
    EXPECT_TRUE (linkToInput.isSymbolicLink());
}

TEST_F (SulcatoRender, ADamagedFlacEndsTheRunSayingWhereItsAudioStopsAndWritesNothing)
{
    // Each of these rendered (or analysed) to the end as silence from the damage on, with exit code 0.
    juce::FlacAudioFormat flac;
    const auto sound = encodedTone (flac, 3.0);
    auto flipped = sound;
    flipped[sound.getSize() / 2] = (char) (flipped[sound.getSize() / 2] ^ 0x10);
    size_t firstFrame = 42; // the first frame's sync code, after the stream information and the other metadata
    while (firstFrame + 1 < sound.getSize() && ! ((juce::uint8) sound[firstFrame] == 0xff && ((juce::uint8) sound[firstFrame + 1] & 0xfe) == 0xf8))
        ++firstFrame;
    expectEachRefusedWhereItsAudioStops ("damaged.flac",
                                         { { "cut at 60 %", juce::MemoryBlock (sound.getData(), sound.getSize() * 6 / 10), 1.5, 1.8 },
                                           { "its header alone", juce::MemoryBlock (sound.getData(), firstFrame), 0.0, 0.0 },
                                           { "a flipped bit", flipped, 1.2, 1.5 } },
                                         " failed: ");
}

TEST_F (SulcatoRender, ADamagedOrCutOggVorbisFileIsRefusedSayingWhereItsAudioStops)
{
    // JUCE's Vorbis reader reads a damaged page as silence and a cut stream as a shorter one: both rendered
    // with exit code 0. Found as the file is opened.
    juce::OggVorbisAudioFormat ogg;
    const auto sound = encodedTone (ogg, 10.0); // pages of about a second
    auto flipped = sound;
    flipped[sound.getSize() / 2] = (char) (flipped[sound.getSize() / 2] ^ 0x10);
    juce::MemoryBlock copy (sound);
    const auto pages = testsupport::oggPages (copy);
    // Where the page before the middle one ends: the reader's audio is the stream's up to there.
    const auto middle = (double) ogg_page_granulepos (&pages[pages.size() / 2 - 1]) / 44100.0;
    auto twice = sound;
    twice.append (sound.getData(), sound.getSize());
    expectEachRefusedWhereItsAudioStops ("damaged.ogg",
                                         { { "cut at 60 %", juce::MemoryBlock (sound.getData(), sound.getSize() * 6 / 10), 3.5, 6.5 },
                                           { "a flipped bit", flipped, 2.5, 5.5 },
                                           // Rendered with 90 s of silence after its audio, with exit code 0.
                                           { "its last page claiming ten times its length", testsupport::withLastGranuleTimes (sound, 10), 9.99, 10.2 },
                                           { "a page after its last claiming ten times its length", testsupport::withAPageAfterTheLastClaiming (sound, 10), 9.99, 10.2 },
                                           // Rendered its length, with its audio after that page repeated or skipped; then
                                           // refused as stopping at its end, as was a page left out that no sequence number tells.
                                           { "a page in the middle claiming no audio",
                                             testsupport::withGranules (sound, [] (size_t i, size_t n, juce::int64 g) { return i == n / 2 ? 0 : g; }),
                                             middle - 0.005, middle + 0.005 },
                                           { "a page in the middle left out, the sequence numbers closed up",
                                             testsupport::withAPageLeftOutUnnumbered (sound, pages.size() / 2), middle - 0.005, middle + 0.005 },
                                           // Rendered as its first half, with exit code 0 (`cat a.ogg a.ogg`).
                                           { "twice in a row, one serial number", twice, 9.995, 10.005 } },
                                         ": ");
}

TEST_F (SulcatoRender, AFlacOfUnknownLengthRendersInFull)
{
    // A stream written to a pipe leaves its length open in the stream information. Its frames were counted,
    // but the length was then read again as 0: the run ended with exit code 1, "holds no audio".
    juce::FlacAudioFormat flac;
    const auto sound = encodedTone (flac, 1.5);
    const auto known = folder.getChildFile ("known.flac"), open = folder.getChildFile ("pipe.flac");
    const auto openBytes = testsupport::withFlacLengthLeftOpen (sound);
    ASSERT_TRUE (known.replaceWithData (sound.getData(), sound.getSize()));
    ASSERT_TRUE (open.replaceWithData (openBytes.getData(), openBytes.getSize()));

    const auto fromKnown = folder.getChildFile ("from known.wav");
    for (const auto& [from, to] : { std::pair { open, output }, std::pair { known, fromKnown } })
    {
        const auto run = runTool ({ from.getFullPathName(), to.getFullPathName(), "--set", "Quality=Eco", "-q", "--seed", "5" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }
    double rate = 0.0;
    EXPECT_EQ (readAudioFile (output, rate).getNumSamples(), (int) (1.5 * 44100));
    juce::MemoryBlock rendered, renderedFromKnown;
    ASSERT_TRUE (output.loadFileAsData (rendered) && fromKnown.loadFileAsData (renderedFromKnown));
    EXPECT_TRUE (rendered == renderedFromKnown) << "rendered as the same stream with its length written";
    ASSERT_TRUE (output.deleteFile());

    // Cut short or damaged, it is refused as it is opened, where its audio stops; so is a second stream after it
    // (`cat a.flac b.flac` of two written to a pipe), which rendered as long as that second stream, exit code 0.
    auto flipped = openBytes, twoStreams = openBytes;
    flipped[openBytes.getSize() / 2] = (char) (flipped[openBytes.getSize() / 2] ^ 0x10);
    const auto second = testsupport::withFlacLengthLeftOpen (encodedTone (flac, 0.5));
    twoStreams.append (second.getData(), second.getSize());
    expectEachRefusedWhereItsAudioStops ("damaged.flac",
                                         { { "of unknown length, cut at 60 %", juce::MemoryBlock (openBytes.getData(), openBytes.getSize() * 6 / 10), 0.7, 0.9 },
                                           { "of unknown length, a flipped bit", flipped, 0.55, 0.75 },
                                           { "of unknown length, another after it", twoStreams, 1.5, 1.5 } },
                                         ": ");
}

TEST_F (SulcatoRender, FilesAStreamingWriterLeftOpenRenderInFull)
{
    // Written to a pipe, a WAV file (sizes 0xFFFFFFFF) was refused as stopping where its bytes end, an AIFF
    // file (sizes 0) as no audio file or holding no audio, and a FLAC file of unknown length followed by an
    // ID3v1 tag as stopping at its last frame, where the same files with their sizes rendered.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    const auto wavBytes = encodedTone (wav, 1.5), aiffBytes = encodedTone (aiff, 1.5), flacBytes = encodedTone (flac, 1.5);
    struct Row
    {
        const char* name;
        const char* extension;
        const juce::MemoryBlock& sound;
        juce::MemoryBlock open;
    };
    const Row rows[] {
        { "WAV", ".wav", wavBytes, testsupport::wavAsWrittenToAPipe (wavBytes) },
        { "AIFF", ".aiff", aiffBytes, testsupport::aiffAsWrittenToAPipe (aiffBytes) },
        { "AIFF with its header's size", ".aiff", aiffBytes, testsupport::aiffAsWrittenToAPipe (aiffBytes, true) },
        { "FLAC with an ID3v1 tag", ".flac", flacBytes, testsupport::withId3v1Tag (testsupport::withFlacLengthLeftOpen (flacBytes)) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto sound = folder.getChildFile (juce::String ("sound") + row.extension), piped = folder.getChildFile (juce::String ("piped") + row.extension);
        ASSERT_TRUE (sound.replaceWithData (row.sound.getData(), row.sound.getSize()));
        ASSERT_TRUE (piped.replaceWithData (row.open.getData(), row.open.getSize()));
        const auto fromSound = folder.getChildFile ("from sound.wav"), fromPiped = folder.getChildFile ("from piped.wav");
        for (const auto& [from, to] : { std::pair { sound, fromSound }, std::pair { piped, fromPiped } })
        {
            const auto run = runTool ({ from.getFullPathName(), to.getFullPathName(), "--set", "Quality=Eco", "-q", "--seed", "5" });
            ASSERT_EQ (run.exitCode, 0) << run.output;
        }
        juce::MemoryBlock rendered, renderedFromSound;
        ASSERT_TRUE (fromPiped.loadFileAsData (rendered) && fromSound.loadFileAsData (renderedFromSound));
        EXPECT_TRUE (rendered == renderedFromSound) << "rendered as the same file with its sizes";
    }
}

TEST_F (SulcatoRender, AWavOrAiffFileCutShortBeforeTheRunIsRefusedSayingWhereItsAudioStops)
{
    // Refused with "holds less audio than its header says", without the time where its audio stops that a
    // cut FLAC or a file cut during the run is refused with.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto wavBytes = encodedTone (wav, 3.0), aiffBytes = encodedTone (aiff, 3.0);
    expectEachRefusedWhereItsAudioStops ("short.wav", { { "WAV cut at 60 %", juce::MemoryBlock (wavBytes.getData(), wavBytes.getSize() * 6 / 10), 1.75, 1.81 } },
                                         ": ");
    expectEachRefusedWhereItsAudioStops ("short.aiff",
                                         { { "AIFF cut at 60 %", juce::MemoryBlock (aiffBytes.getData(), aiffBytes.getSize() * 6 / 10), 1.75, 1.81 } }, ": ");
}

TEST_F (SulcatoRender, AFileOfNoAudioIsRefusedByTheRenderAndTheAnalysisAlike)
{
    // --analyse passed each of these with exit code 0, "Analysed ... into the disc side" and a side of
    // 00:00.000, where the render refused them as holding no audio.
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    const auto emptyWav = encodedTone (wav, 0.0);
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* extension;
    } rows[] {
        { "a WAV whose audio chunk is empty", emptyWav, ".wav" },
        { "the same after an empty chunk", testsupport::withAnEmptyChunkBeforeItsAudio (emptyWav), ".wav" },
        { "an AIFF of 0 frames", encodedTone (aiff, 0.0), ".aiff" },
    };
    const auto report = folder.getChildFile ("report.html");
    for (const auto& row : rows)
    {
        const auto empty = folder.getChildFile (juce::String ("empty") + row.extension);
        ASSERT_TRUE (empty.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        for (const auto& args : { juce::StringArray { empty.getFullPathName(), output.getFullPathName(), "-q", "--report", report.getFullPathName() },
                                  juce::StringArray { "--analyse", empty.getFullPathName(), "--report", report.getFullPathName() } })
        {
            SCOPED_TRACE (juce::String (row.name) + ": " + args[0]);
            const auto run = runTool (args);
            EXPECT_EQ (run.exitCode, 1) << run.output;
            EXPECT_TRUE (run.output.contains (empty.getFullPathName() + ": the file holds no audio")) << run.output;
            EXPECT_FALSE (run.output.contains ("Analysed")) << run.output;
            EXPECT_FALSE (output.exists());
            EXPECT_FALSE (report.exists());
        }
    }
}

TEST_F (SulcatoRender, AnOutputAndAReportOrAnAnalysedFileThatAreOneFileAreAWrongCommand)
{
    // The report written over the WAV it describes, through a link to where the WAV is yet to be: the run
    // ended with exit code 0 and the HTML in the output's place.
    writeTone (input, 48000.0, 1, 0.1);
    const auto report = folder.getChildFile ("report.html"), linked = folder.getChildFile ("linked");
    const auto link = [] (const juce::File& to, const juce::File& at) { ASSERT_TRUE (to.createSymbolicLink (at, true)); };
    const juce::String in = input.getFullPathName(), out = output.getFullPathName(), rep = report.getFullPathName(), ln = linked.getFullPathName();
    struct Row
    {
        const char* name;
        std::function<void()> setUp;
        juce::StringArray args;
        const char* said;
    };
    const Row rows[] {
        { "the report a link to where the output is yet to be", [&] { link (output, linked); }, { in, out, "--report", ln }, "must not overwrite" },
        { "the report a link to the output", [&] { output.replaceWithText ("an earlier render"); link (output, linked); }, { in, out, "--report", ln }, "must not overwrite" },
        { "the output a link to where the report is yet to be", [&] { link (report, linked); }, { in, ln, "--report", rep }, "must not overwrite" },
        { "the output a link to the report", [&] { report.replaceWithText ("its report"); link (report, linked); }, { in, ln, "--report", rep }, "must not overwrite" },
        { "the output a link to the analysed file", [&] { link (input, linked); }, { "--analyse", in, in, ln }, "must not be the input" },
        { "the output the analysed file", [&] { folder.getChildFile ("side.wav").replaceWithText ("the side"); },
          { "--analyse", folder.getChildFile ("side.wav").getFullPathName(), in, folder.getChildFile ("side.wav").getFullPathName() },
          "must not be the analysed file" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        for (const auto& f : { output, report, linked })
            f.deleteFile();
        row.setUp();
        const auto before = testsupport::filesBelow (folder);
        const auto run = runTool (row.args);
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (row.said)) << run.output;
        EXPECT_EQ (testsupport::filesBelow (folder), before);
    }
}

TEST_F (SulcatoRender, AFileSizeLimitFailsTheWriteLikeAFullDisk)
{
    // Under `ulimit -f` the write past the limit raised SIGXFSZ, which killed the tool (exit code 153) and
    // left its temporary file. Its default action is what the test's own process leaves its children.
    writeTone (input, 48000.0, 1, 1.0); // a 144 KB render
    const auto report = folder.getChildFile ("report.html");
    ASSERT_TRUE (output.replaceWithText ("an earlier render"));
    ASSERT_TRUE (report.replaceWithText ("its report"));
    const auto before = testsupport::filesBelow (folder);
    const auto previous = std::signal (SIGXFSZ, SIG_DFL);

    // 100 blocks of 512 bytes, as a POSIX shell counts them.
    const auto run = rendertool::runProgram ("/bin/sh", { "-c", "ulimit -f 100 && \"$0\" \"$@\"", SULCATO_RENDER_BINARY, input.getFullPathName(),
                                                        output.getFullPathName(), "--report", report.getFullPathName(), "-q", "--set", "Quality=Eco" });
    std::signal (SIGXFSZ, previous);
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write " + output.getFullPathName() + ": " + juce::String (std::strerror (EFBIG)))) << run.output;
    EXPECT_EQ (testsupport::filesBelow (folder), before) << "the old files kept, no temporary file left";
}

TEST_F (SulcatoRender, AnOutputThatCannotFitOnItsDiskIsRefusedBeforeTheRenderNamingWhatItTakesAndWhatIsFree)
{
    // An 8 MB FLAC file holding 184 hours rendered towards 234 GB: the render wrote until the disk was full,
    // failing every other program writing there meanwhile, and only then gave up.
    writeTone (input, 48000.0, 2, 1.0); // 375 KB of 32 bit output
    const auto disk = folder.getChildFile ("disk");
    ASSERT_TRUE (disk.createDirectory().wasOk());
    testsupport::FullDisk full (disk);
    if (! full.isMounted())
        GTEST_SKIP() << "no small disk can be mounted here; RenderJobTest checks the decision with given figures";
    const auto cut = disk.getChildFile ("cut.wav"), report = disk.getChildFile ("report.html");
    ASSERT_TRUE (cut.replaceWithText ("an earlier render"));
    full.fill (64 * 1024);
    const auto before = testsupport::filesBelow (disk);
    struct statvfs info {};
    ASSERT_EQ (::statvfs (disk.getFullPathName().toRawUTF8(), &info), 0);
    const auto free = (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
    const auto freeSaid = ", and the disk of " + disk.getFullPathName() + " has " + juce::File::descriptionOfSizeInBytes (free) + " ("
                          + juce::String (free) + " bytes) free; nothing was written\n";

    struct Row
    {
        juce::StringArray args;
        juce::String said;
    };
    const Row rows[] {
        { {}, "sulcato-render: no room for " + cut.getFullPathName() + ": it takes 375.1 KB (384104 bytes)" + freeSaid },
        { { "--report", report.getFullPathName() }, "sulcato-render: no room for " + cut.getFullPathName() + " and " + report.getFullPathName()
                                                         + ": they take " },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.args.joinIntoString (" "));
        juce::StringArray args { input.getFullPathName(), cut.getFullPathName(), "-q" };
        args.addArray (row.args);
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (row.said)) << run.output;
        EXPECT_TRUE (run.output.endsWith (freeSaid)) << run.output;
        EXPECT_EQ (testsupport::filesBelow (disk), before) << "nothing written, nothing left behind";
    }
}

TEST_F (SulcatoRender, AnOutputOrReportTheUserMayNotBothReadAndWriteIsRefusedBeforeTheRender)
{
    // Found out only at the end, after the whole render: "the written file does not read back in full".
    if (! OtherUsersFolder::canRunTheTool())
        GTEST_SKIP() << "running as root without setpriv (util-linux) to run the tool as another user";
    const OtherUsersFolder user;
    const auto& own = user.folder;
    ASSERT_TRUE (own.isDirectory());
    const auto home = own.getChildFile ("home"), work = own.getChildFile ("work");
    ASSERT_TRUE (home.createDirectory().wasOk() && work.createDirectory().wasOk());
    const auto tone = work.getChildFile ("tone.wav"), cut = work.getChildFile ("cut.wav"), report = work.getChildFile ("report.html");
    writeTone (tone, 48000.0, 1, 0.2);
    ASSERT_TRUE (OtherUsersFolder::handOver ({ own, home, work, tone }));

    struct Row
    {
        bool report; // the report's mode is the one set, else the output's
        mode_t mode;
    };
    const Row rows[] { { false, 0200 }, { false, 0100 }, { false, 0000 }, { true, 0200 }, { true, 0000 } };
    for (const auto& row : rows)
    {
        const auto file = row.report ? report : cut;
        SCOPED_TRACE (juce::String::formatted (row.report ? "report %04o" : "output %04o", (unsigned) row.mode));
        for (const auto& f : { cut, report })
        {
            ASSERT_TRUE (f.replaceWithText (f == cut ? "an earlier render" : "its report"));
            ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), f == file ? row.mode : 0644), 0);
            ASSERT_TRUE (OtherUsersFolder::handOver ({ f }));
        }
        const auto before = testsupport::filesBelow (work);

        const auto run = rendertool::runProgram ("/usr/bin/env", OtherUsersFolder::toolAs (home, { tone.getFullPathName(), cut.getFullPathName(),
                                                                                               "--report", report.getFullPathName(), "-q",
                                                                                               "--set", "Quality=Eco" }));
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("cannot write " + file.getFullPathName() + ": " + juce::String (std::strerror (EACCES)))) << run.output;
        EXPECT_EQ (testsupport::filesBelow (work), before);
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        EXPECT_EQ (info.st_mode & 07777, row.mode);
    }
}

TEST_F (SulcatoRender, AFullDiskOrAnOutputThatIsNoRegularFileIsRefusedAndLosesNothing)
{
    writeTone (input, 48000.0, 1, 0.2);
    const auto disk = folder.getChildFile ("disk");
    ASSERT_TRUE (disk.createDirectory().wasOk());
    const juce::StringArray render { input.getFullPathName(), "--set", "Quality=Eco", "-q", "--seed", "1" };

    enum class Kind
    {
        regular,
        fifo,
        linkToFifo,
        socket,
        device
    };
    enum class OnDisk
    {
        wav,              // the rendered WAV
        report,           // the report of an analysis
        reportOfARender,  // the report of a render, whose WAV goes to a disk with room (and an earlier one)
    };
    struct Row
    {
        const char* name;
        OnDisk file;      // which file lies on the disk
        Kind kind;        // what lies at the file's name
        juce::int64 room; // -1: the disk is not filled
    };
    const Row rows[] {
        { "WAV, full disk", OnDisk::wav, Kind::regular, 0 },
        { "WAV, nearly full disk", OnDisk::wav, Kind::regular, 20 * 1024 }, // of its 28 KB
        { "WAV into a FIFO", OnDisk::wav, Kind::fifo, -1 },
        { "WAV into a link to a FIFO", OnDisk::wav, Kind::linkToFifo, -1 },
        { "WAV into a socket", OnDisk::wav, Kind::socket, -1 },
        { "WAV into a device", OnDisk::wav, Kind::device, -1 },
        { "report, full disk", OnDisk::report, Kind::regular, 0 },
        { "report, nearly full disk", OnDisk::report, Kind::regular, 4096 },
        { "report into a FIFO", OnDisk::report, Kind::fifo, -1 },
        // The WAV is written and the report is not: neither replaces its file.
        { "report of a render, full disk", OnDisk::reportOfARender, Kind::regular, 0 },
        { "report of a render, nearly full disk", OnDisk::reportOfARender, Kind::regular, 4096 },
        { "report of a render into a FIFO", OnDisk::reportOfARender, Kind::fifo, -1 },
    };
    const auto earlierRender = folder.getChildFile ("earlier.wav");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        testsupport::FullDisk full (disk);
        const auto file = disk.getChildFile (row.file == OnDisk::wav ? "cut.wav" : "Sulcato Report.html");
        ASSERT_TRUE (earlierRender.replaceWithText ("an earlier render"));
        const auto fifo = disk.getChildFile ("fifo");
        int fifoFd = -1, socketFd = -1;
        switch (row.kind)
        {
            case Kind::regular:
                ASSERT_TRUE (file.replaceWithText ("an earlier one"));
                break;
            case Kind::linkToFifo:
            case Kind::fifo:
            {
                const auto at = row.kind == Kind::fifo ? file : fifo;
                ASSERT_EQ (::mkfifo (at.getFullPathName().toRawUTF8(), 0644), 0);
                // Held open both ways (which never blocks here), so that a writer opening it would neither wait
                // nor fail, and what it wrote would be found.
                fifoFd = ::open (at.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
                ASSERT_GE (fifoFd, 0);
                if (row.kind == Kind::linkToFifo)
                {
                    ASSERT_TRUE (fifo.createSymbolicLink (file, true));
                }
                break;
            }
            case Kind::socket:
            {
                socketFd = ::socket (AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address {};
                address.sun_family = AF_UNIX;
                std::strncpy (address.sun_path, file.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
                ASSERT_EQ (::bind (socketFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
                break;
            }
            case Kind::device:
                // Only where the test may make one (as root): a copy of /dev/null's node.
                if (::mknod (file.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) != 0)
                    continue;
                break;
        }
        const auto before = testsupport::filesBelow (disk);
        if (row.room >= 0)
            full.fill (row.room);

        auto args = render;
        if (row.file == OnDisk::report)
            args = { "--analyse", input.getFullPathName(), "--report", file.getFullPathName() };
        else if (row.file == OnDisk::reportOfARender)
        {
            args.insert (1, earlierRender.getFullPathName());
            args.addArray ({ "--report", file.getFullPathName() });
        }
        else
            args.insert (1, file.getFullPathName());
        const auto run = runTool (args);
        EXPECT_EQ (testsupport::refusalVerdict (run.exitCode == 1, run.output, before, testsupport::filesBelow (disk)),
                   testsupport::refusedNothingLost)
            << full.describe() << ": " << run.output;
        EXPECT_TRUE (run.output.contains (file.getFullPathName())) << run.output;
        EXPECT_FALSE (run.output.contains ("Report:") || run.output.contains ("Rendered")) << run.output;
        EXPECT_EQ (earlierRender.loadFileAsString(), "an earlier render") << "exit code 1: nothing was written";
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left";
        if (fifoFd >= 0)
        {
            char byte;
            EXPECT_LT (::read (fifoFd, &byte, 1), 1) << "something was written into the FIFO";
            ::close (fifoFd);
        }
        if (socketFd >= 0)
            ::close (socketFd);
        for (const auto& f : { file, fifo })
            f.deleteFile();
    }
}

TEST_F (SulcatoRender, AnOutputThatIsALinkIsWrittenThrough)
{
    writeTone (input, 48000.0, 1, 0.1);
    const auto renders = folder.getChildFile ("renders");
    ASSERT_TRUE (renders.createDirectory().wasOk());
    const auto real = renders.getChildFile ("real.wav");
    real.replaceWithText ("an earlier render");
    ASSERT_TRUE (real.createSymbolicLink (output, true));

    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--set", "Quality=Eco", "-q" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (output.isSymbolicLink());
    double rate = 0.0;
    EXPECT_EQ (readAudioFile (real, rate).getNumSamples(), 4800);
    EXPECT_EQ (renders.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file left";
}

TEST_F (SulcatoRender, ControlCharactersInNamesAndPathsAreShownEscaped)
{
    // A preset's name and a file's reached the terminal raw: escape sequences in them cleared the screen,
    // retitled the window or recoloured what followed.
    const auto settings = settingsFolder();
    ASSERT_TRUE (settings.createDirectory().wasOk());
    ASSERT_TRUE (settings.getChildFile ("VEK Sulcato ZAN.conf")
                     .replaceWithText ("<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"Evil&#27;[2J&#27;]0;owned&#7;&#x9b;31m\tend\"/>"
                                       "</presets></QuorvaneLabs>"));
    const auto shownName = juce::String ("Evil\\x1b[2J\\x1b]0;owned\\x07\\u009b31m\\tend");
    const auto missing = folder.getChildFile (juce::String::fromUTF8 ("missing\x1b[31m\r.wav"));
    writeTone (input, 44100.0, 1, 0.05);

    struct Case
    {
        juce::StringArray args;
        juce::String said;
        int exitCode;
    };
    const Case cases[] {
        { { "--list-presets" }, "1000  " + shownName + "\n", 0 },
        { { missing.getFullPathName(), output.getFullPathName() }, "input file not found: " + folder.getFullPathName() + "/missing\\x1b[31m\\r.wav\n", 1 },
        { { "--analyse", missing.getFullPathName() }, "file not found: " + folder.getFullPathName() + "/missing\\x1b[31m\\r.wav\n", 1 },
        { { "--preset", juce::String::fromUTF8 ("no\x1b[2Jsuch"), "--analyse", input.getFullPathName() },
          "unknown preset \"no\\x1b[2Jsuch\"; presets: ", 1 },
        { { "--preset", juce::String::fromUTF8 ("no\x1b[2Jsuch"), "--analyse", input.getFullPathName() }, "1000 \"" + shownName + "\"", 1 },
        { { juce::String::fromUTF8 ("--bits\x1b[2J") }, "--bits\\x1b[2J", 2 },
        { { missing.getFullPathName(), missing.getFullPathName() },
          "the output must not be the input file " + folder.getFullPathName() + "/missing\\x1b[31m\\r.wav\n", 2 },
        { { missing.getFullPathName(), output.getFullPathName(), "--report", missing.getFullPathName() },
          "the report must not overwrite " + folder.getFullPathName() + "/missing\\x1b[31m\\r.wav\n", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").replace ("\x1b", "ESC"));
        const auto run = runTool (c.args);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.contains (c.said)) << run.output.replace ("\x1b", "ESC");
        for (auto p = run.output.getCharPointer(); ! p.isEmpty(); ++p)
            ASSERT_TRUE (*p == '\n' || ! (*p < 0x20 || (*p >= 0x7f && *p <= 0x9f))) << "control character " << (int) *p;
    }
    settings.deleteRecursively();
}

TEST_F (SulcatoRender, ASettingsFileSetAsideOrNotRewrittenIsSaidOnTheErrorOutput)
{
    // The processor reads the settings files as the tool starts and writes what is missing; a file it cannot
    // read is set aside, which the user hears of (and looks for where the presets went). The exit code stays.
    // The global settings were ignored without a word, where the product file was set aside and said.
    const auto settings = settingsFolder();
    const auto conf = settings.getChildFile ("VEK Sulcato ZAN.conf"), global = settings.getChildFile ("global.conf");
    const auto text = [] (const juce::String& t) { return [t] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText (t)); }; };
    struct Row
    {
        const char* name;
        std::function<void (const juce::File&)> put; // what lies at the file's name; null: nothing
        juce::String why;                            // what follows the file's name in the warning
        bool fullDisk;
    };
    const Row rows[] {
        { "cut short", text ("<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\""), "is not well-formed XML", false },
        { "over the size limit",
          [] (const juce::File& f) { ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) maxSettingsFileBytes + 1), 0); },
          "is larger than 16 MB", false },
        { "binary", [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); }, "is not well-formed XML", false },
        { "a document type", text ("<!DOCTYPE QuorvaneLabs><QuorvaneLabs/>"), "declares a document type", false },
        { "nested too deep", text ("<QuorvaneLabs>" + juce::String::repeatedString ("<a>", 100) + "</QuorvaneLabs>"),
          "nests elements deeper than 64 levels", false },
        { "a named pipe", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); },
          "is a named pipe, not a regular file", false },
        { "another program's file", text ("<Settings/>"), "holds no QuorvaneLabs settings", false },
        { "no settings yet, a full disk", nullptr, {}, true },
    };
    for (const auto& row : rows)
    {
        for (const auto& file : { conf, global })
        {
            SCOPED_TRACE (juce::String (row.name) + ": " + file.getFileName());
            settings.deleteRecursively();
            ASSERT_TRUE (settings.createDirectory().wasOk());
            testsupport::FullDisk disk (settings);
            if (row.put != nullptr)
            {
                ASSERT_TRUE (file.create().wasOk());
                row.put (file);
            }
            const auto before = file.getSize();
            if (row.fullDisk)
                disk.fill (0);

            bool finished = false;
            const auto run = rendertool::runToolExpectingItToEnd ({ "--list-presets" }, finished);
            ASSERT_TRUE (finished) << "the tool hung";
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (run.output.contains ("Default")) << "the factory presets are listed";
            if (row.fullDisk)
            {
                for (const auto& f : { global, conf })
                    EXPECT_TRUE (run.output.contains ("sulcato-render: warning: the settings were not saved: cannot write " + f.getFullPathName()))
                        << run.output;
                break;
            }
            const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
            EXPECT_TRUE (run.output.contains ("sulcato-render: warning: the settings file " + file.getFullPathName() + " " + row.why
                                              + ": it was set aside as " + aside.getFullPathName()))
                << run.output;
            EXPECT_EQ (aside.getSize(), before) << "kept whole";
            EXPECT_EQ (run.output.indexOf ("set aside"), run.output.lastIndexOf ("set aside")) << "said once, of that file alone";
        }
    }
    settings.deleteRecursively();
}

TEST_F (SulcatoRender, AnOutputAndAReportInOneFolderReachedByTwoPathsAreAWrongCommand)
{
    // With one folder bind-mounted on another, the report was written over the new render, with exit code 0:
    // names of files not there yet were compared by their paths, which no link resolution brings together.
    // The mount is made in a mount namespace of a thread of the test's own (the tool runs from there).
    writeTone (input, 48000.0, 1, 0.1);
    const auto a = folder.getChildFile ("a"), b = folder.getChildFile ("b"), linkToB = folder.getChildFile ("to-b");
    ASSERT_TRUE (a.createDirectory().wasOk() && b.createDirectory().wasOk());
    ASSERT_TRUE (b.createSymbolicLink (linkToB, false));
    struct Row
    {
        const char* name;
        juce::File output, report;
        int exitCode;
    };
    const Row rows[] {
        { "the report under the other path", a.getChildFile ("cut.wav"), b.getChildFile ("cut.wav"), 2 },
        { "the output through a link to the other path", linkToB.getChildFile ("cut.wav"), a.getChildFile ("cut.wav"), 2 },
        { "other names in the one folder", a.getChildFile ("cut.wav"), b.getChildFile ("report.html"), 0 },
    };
    juce::String cannotMount;
    std::vector<rendertool::Run> runs;
    std::vector<std::map<juce::String, juce::String>> filesAfter;
    std::thread ([&] {
        if (::unshare (CLONE_NEWNS) != 0 || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount (a.getFullPathName().toRawUTF8(), b.getFullPathName().toRawUTF8(), nullptr, MS_BIND, nullptr) != 0)
        {
            cannotMount = std::strerror (errno);
            return;
        }
        for (const auto& row : rows)
        {
            runs.push_back (runTool ({ input.getFullPathName(), row.output.getFullPathName(), "--report", row.report.getFullPathName(), "-q",
                                       "--set", "Quality=Eco" }));
            filesAfter.push_back (testsupport::filesBelow (a));
            for (const auto& [name, bytes] : filesAfter.back())
                a.getChildFile (name).deleteFile();
        }
    }).join();
    if (cannotMount.isNotEmpty())
        GTEST_SKIP() << "cannot bind-mount a folder here (" << cannotMount << "): that needs root";

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_EQ (runs[i].exitCode, rows[i].exitCode) << runs[i].output;
        if (rows[i].exitCode == 2)
        {
            EXPECT_TRUE (runs[i].output.contains ("must not overwrite")) << runs[i].output;
            EXPECT_TRUE (filesAfter[i].empty()) << "nothing written";
        }
        else
        {
            EXPECT_EQ (filesAfter[i].size(), 2u);
            EXPECT_TRUE (filesAfter[i]["cut.wav"].startsWith ("RIFF"));
            EXPECT_TRUE (filesAfter[i]["report.html"].startsWithIgnoreCase ("<!DOCTYPE html"));
        }
    }
}

TEST_F (SulcatoRender, ARenderAndItsReportAreRefusedBeforeTheRenderInAFolderThatCannotBeLocked)
{
    // A folder one may write in but not read cannot be opened for its lock: the pair was put in place
    // unlocked, and two runs there left one's render beside the other's report, both with exit code 0.
    // As root the tool runs as nobody (root may open any folder), in folders of nobody's.
    if (! OtherUsersFolder::canRunTheTool())
        GTEST_SKIP() << "running as root without setpriv (util-linux) to run the tool as another user";
    const OtherUsersFolder user;
    const auto& own = user.folder;
    ASSERT_TRUE (own.isDirectory());
    const auto home = own.getChildFile ("home"), readable = own.getChildFile ("readable"), writeOnly = own.getChildFile ("write-only");
    const auto tone = own.getChildFile ("tone.wav");
    ASSERT_TRUE (home.createDirectory().wasOk() && readable.createDirectory().wasOk() && writeOnly.createDirectory().wasOk());
    writeTone (tone, 48000.0, 1, 0.1);
    const auto earlier = writeOnly.getChildFile ("cut.wav");
    ASSERT_TRUE (earlier.replaceWithText ("an earlier render"));
    ASSERT_TRUE (OtherUsersFolder::handOver ({ own, home, readable, writeOnly, tone, earlier }));
    ASSERT_EQ (::chmod (writeOnly.getFullPathName().toRawUTF8(), 0333), 0);

    struct Row
    {
        const char* name;
        juce::File output, report;
    };
    const Row rows[] {
        { "both there", writeOnly.getChildFile ("cut.wav"), writeOnly.getChildFile ("report.html") },
        { "the report there", readable.getChildFile ("cut.wav"), writeOnly.getChildFile ("report.html") },
        { "the output there", writeOnly.getChildFile ("cut.wav"), readable.getChildFile ("report.html") },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto before = std::make_pair (testsupport::filesBelow (readable), testsupport::filesBelow (writeOnly));
        const auto run = rendertool::runProgram ("/usr/bin/env", OtherUsersFolder::toolAs (home, { tone.getFullPathName(), row.output.getFullPathName(),
                                                                                               "--report", row.report.getFullPathName(), "-q",
                                                                                               "--set", "Quality=Eco" }));
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains ("cannot lock the folder " + writeOnly.getFullPathName())) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String (std::strerror (EACCES)) + ": a folder you may write in but not read")) << run.output;
        EXPECT_EQ (std::make_pair (testsupport::filesBelow (readable), testsupport::filesBelow (writeOnly)), before) << "nothing written";
    }
}

// sulcato-render: renders an audio file through the plug-in's own processor, as a host renders offline;
// analyses a file into the disc side and writes the disc report.
#include "dsp/SeededRandom.h"
#include "framework/AtomicFileWriter.h"
#include "framework/OutsideText.h"
#include "framework/SettingsFiles.h"
#include "product/DiscReport.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tools/StopSignals.h"
#include "tools/render/OutputFormat.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }

// Messages quote names and paths from outside (files, presets, arguments): shown escaped, their control
// characters cannot act on the terminal.
juce::String shown (const juce::String& text) { return OutsideText::escapeControls (text); }

int fail (const juce::String& message)
{
    std::cerr << "sulcato-render: " << shown (message) << std::endl;
    return 1;
}

void warn (const juce::String& message)
{
    std::cerr << "sulcato-render: warning: " << shown (message) << std::endl;
}

/** Says which settings file was set aside (where it is now, why) or could not be rewritten. */
void warnOfSettingsFiles()
{
    for (const auto& notice : takeSettingsNotices())
        warn (notice);
}

int interrupted() { return StopSignals::interrupted ("sulcato-render"); }

std::terminate_handler terminateBefore = nullptr;

/** A run whose memory runs out (an allocation fails, on any thread: a memory limit, ulimit -v) ends as every
    other failure does, with exit code 1 and nothing written, instead of aborting with its temporary file left
    behind. It ends there and then: what was half made is not undone. */
[[noreturn]] void endWhenMemoryRanOut()
{
    try
    {
        if (const auto exception = std::current_exception())
            std::rethrow_exception (exception);
    }
    catch (const std::bad_alloc&)
    {
        // Said with nothing to allocate.
        static constexpr char said[] = "sulcato-render: the memory ran out; nothing was written\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, said, sizeof (said) - 1);
        AtomicFileWriter::exitRemovingTemporaryFiles (1);
    }
    catch (...)
    {
    }
    if (terminateBefore != nullptr)
        terminateBefore();
    std::abort();
}

/** While it lives, a signal ends the run at once, leaving no temporary file behind: for work that looks at no
    stop request, on the thread that makes it. That thread holds the signals back meanwhile, so that they come to
    the watching one; where no watching thread can be started, they come to it, and end the run at its next look. */
class StopAtOnce
{
public:
    StopAtOnce()
    {
        StopSignals::holdBack();
        try
        {
            watcher = std::thread ([this] { watch(); });
        }
        catch (const std::system_error&)
        {
            // No thread to spare (a memory limit): the signals come to this one, and the run ends at its next
            // look at them, once the work is done.
            StopSignals::install();
        }
    }

    ~StopAtOnce()
    {
        if (! watcher.joinable())
            return;
        {
            const std::lock_guard<std::mutex> guard (lock);
            done = true;
        }
        ended.notify_one();
        watcher.join();
        StopSignals::install(); // a signal held back meanwhile comes now
    }

private:
    void watch()
    {
        StopSignals::takeOnThisThread();
        std::unique_lock<std::mutex> guard (lock);
        while (! done)
        {
            if (StopSignals::requested())
            {
                warnOfSettingsFiles();
                AtomicFileWriter::exitRemovingTemporaryFiles (interrupted());
            }
            ended.wait_for (guard, std::chrono::milliseconds (10));
        }
    }

    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};

// Generators of one render take the seeds base + 1, base + 2, ...: far more than it makes, so two seeds
// never share a generator's sequence.
constexpr std::uint32_t generatorSeedsPerSeed = 64;

/** True when both paths are one file or folder (device and inode). */
bool isSameNode (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

/** True when both names reach the same file: the same path, the file a write would replace through links
    (dangling ones included: a link to a name where nothing is yet), a linked folder, an existing file under
    another hard link, or one name in one folder reached by two paths that no link resolves (a bind mount
    shows a folder at a second path), whether the file is there yet or not. Replacing one of them would
    replace the other. */
bool isSameFile (const juce::File& a, const juce::File& b)
{
    const auto resolvedA = AtomicFileWriter::resolveTarget (a), resolvedB = AtomicFileWriter::resolveTarget (b);
    return a == b || resolvedA == resolvedB || isSameNode (a, b)
           || (resolvedA.getFileName() == resolvedB.getFileName() && isSameNode (resolvedA.getParentDirectory(), resolvedB.getParentDirectory()));
}

/** A command that names one file twice is a wrong command (exit code 2), refused before any work. */
int wrongCommand (const juce::String& message)
{
    std::cerr << "sulcato-render: " << shown (message) << "\nTry 'sulcato-render --help'." << std::endl;
    return 2;
}

/** Why an existing file may not be replaced by this user: one they may not both read and write is
    refused before any work rather than found out after the render. Empty when it may (or is not there). */
juce::String notReplaceable (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode) || ::faccessat (AT_FDCWD, path.toRawUTF8(), R_OK | W_OK, AT_EACCESS) == 0)
        return {};
    const int error = errno;
    return "cannot write " + path + ": " + juce::String (std::strerror (error)) + " (it is there and you may not both read and write it)";
}
}

int main (int argc, char* argv[])
{
    terminateBefore = std::set_terminate (endWhenMemoryRanOut);
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    juce::String error;
    if (! RenderOptions::parse (args, options, error))
    {
        std::cerr << "sulcato-render: " << shown (error) << "\nTry 'sulcato-render --help'." << std::endl;
        return 2;
    }
    if (options.help)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    // A signal may end the run at once where the work looks at no stop request (see StopAtOnce): the files it
    // writes meanwhile are known.
    AtomicFileWriter::noteTemporaryFiles();
    juce::JUCEApplicationBase::createInstance = &noApplication;
    // JUCE's own SIGINT handler, put in place as it starts, would swallow a signal.
    StopSignals::holdBack();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    StopSignals::install();
    // A file-size limit (ulimit -f) fails the write that reaches it (EFBIG), which ends the run like a full
    // disk, instead of killing the process with its temporary file left behind.
    std::signal (SIGXFSZ, SIG_IGN);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile (options.input);
    const auto output = cwd.getChildFile (options.output);
    const auto analysed = cwd.getChildFile (options.analyse);
    const auto report = cwd.getChildFile (options.report);
    if (options.renders() && isSameFile (input, output))
        return wrongCommand ("the output must not be the input file " + input.getFullPathName());
    if (options.renders() && options.analyse.isNotEmpty() && isSameFile (analysed, output))
        return wrongCommand ("the output must not be the analysed file " + analysed.getFullPathName());
    if (options.report.isNotEmpty())
        for (const auto* file : { &input, &output, &analysed })
            if ((file == &analysed ? options.analyse.isNotEmpty() : options.renders()) && isSameFile (report, *file))
                return wrongCommand ("the report must not overwrite " + file->getFullPathName());
    // A name of a format that is not written, or a depth its format does not hold, is a wrong command, found
    // before any work rather than in a file that holds other than its name says.
    OutputFormat outputFormat;
    if (options.renders())
        if (auto r = OutputFormat::choose (output, options.bitsPerSample, outputFormat); r.failed())
            return wrongCommand (r.getErrorMessage());
    if (options.renders() && output.isDirectory())
        return fail ("the output " + output.getFullPathName() + " is a folder; name the file to write");
    // Refused before any work: a device, FIFO or socket in the output's place is never replaced (a link is
    // written through to the file it names).
    if (options.renders())
        if (auto r = AtomicFileWriter::checkTarget (output); r.failed())
            return fail (r.getErrorMessage());
    if (options.renders())
        if (const auto why = notReplaceable (output); why.isNotEmpty())
            return fail (why);
    // The report's file is made now, empty and hidden, so that a report that could not be written at all
    // (a missing or read-only folder) stops the run before any work; it is filled at the end.
    std::unique_ptr<AtomicFileWriter> reportFile;
    if (options.report.isNotEmpty())
    {
        if (report.isDirectory())
            return fail ("the report " + report.getFullPathName() + " is a folder; name the HTML file to write");
        if (const auto why = notReplaceable (report); why.isNotEmpty())
            return fail (why);
        reportFile = std::make_unique<AtomicFileWriter> (report);
        if (auto r = reportFile->getStatus(); r.failed())
            return fail (r.getErrorMessage());
    }
    // A render and its report are put in place together under a lock on their folders: a folder that cannot
    // be locked is found now rather than after the render.
    if (options.renders() && reportFile != nullptr)
        for (const auto* file : { &output, &report })
            if (auto r = AtomicFileWriter::checkFolderLockable (*file); r.failed())
                return fail (r.getErrorMessage());

    // The seed rules the instance's tolerances and, through the process-wide counter the defect
    // generators draw their seeds from, its noise, crackle, clicks and wear; the counter is set before
    // the processor makes them.
    const int seed = options.seed >= 0 ? options.seed : juce::Random::getSystemRandom().nextInt (9999999);
    SeededRandom::setCounterBase ((std::uint32_t) seed * generatorSeedsPerSeed);

    // The processor reads its settings files as it is made, and writes them back where it adds a setting (a
    // file of 16 MB takes a second or more), looking at no stop request: until it is made, a signal ends the
    // run at once.
    std::optional<StopAtOnce> stopAtOnce (std::in_place);
    VekSulcatoCvAudioProcessor processor;
    stopAtOnce.reset();
    RenderJob job (processor);
    // The processor reads and writes the settings files as it starts (and a preset or setting may later):
    // what happened to them is said now, and once more as the run ends, whatever its outcome.
    warnOfSettingsFiles();
    const struct SettingsFilesSaid
    {
        ~SettingsFilesSaid() { warnOfSettingsFiles(); }
    } settingsFilesSaid;

    if (options.listPresets)
    {
        // Long names take a while to write (and a slow reader longer): a signal ends the list between two
        // presets, as it ends a render between blocks.
        for (const auto& [number, name] : job.listPresets())
        {
            if (StopSignals::requested())
                return interrupted();
            std::cout << juce::String (number).paddedLeft (' ', 4) << "  " << shown (name) << "\n";
        }
        std::cout.flush();
        return StopSignals::requested() ? interrupted() : 0;
    }

    // Opening the input may take long (a FLAC file of unknown length has its frames walked): a signal stops it.
    job.setStopRequest (StopSignals::requested);
    if (options.renders())
        if (auto r = job.openInput (input); r.failed())
            return job.wasInterrupted() ? interrupted() : fail (r.getErrorMessage());
    // The input's rate or length may be more than the output's format holds (FLAC past 655350 Hz).
    if (options.renders())
        if (auto r = job.checkOutput (output, options.bitsPerSample); r.failed())
            return fail (r.getErrorMessage());
    if (options.preset.isNotEmpty())
        if (auto r = job.selectPreset (options.preset); r.failed())
            return fail (r.getErrorMessage());
    for (const auto& [id, text] : options.settings)
    {
        juce::String clamped;
        if (auto r = job.setParameter (id, text, &clamped); r.failed())
            return fail (r.getErrorMessage());
        if (clamped.isNotEmpty())
            warn (clamped);
    }

    const auto reportHtml = [&processor] {
        return writeDiscReportHtml (processor.getProjectName(), processor.getSideStatistics(),
                                    processor.getBoolValue (ProductParameters::FixedPitchMode))
            .replace ("\r\n", "\n");
    };
    // An output (and its report) that cannot fit on its disk is refused before any work: the render would
    // write until the disk is full, failing every other program writing there meanwhile. The report is taken
    // at twice its size now, ample for the figures the render fills in.
    if (options.renders())
    {
        std::vector<RenderJob::FileToWrite> files { { output, job.getOutputBytes (output, options.bitsPerSample) } };
        if (reportFile != nullptr)
            files.push_back ({ report, 2 * (juce::int64) reportHtml().getNumBytesAsUTF8() });
        if (const auto why = RenderJob::checkRoom (files); why.isNotEmpty())
            return fail (why + "; nothing was written");
    }

    processor.setSeed (seed);
    job.setDither (options.dither, (std::uint64_t) seed);

    if (StopSignals::requested())
        return interrupted();

    if (options.analyse.isNotEmpty())
    {
        if (auto r = processor.analyseFile (analysed); r.failed())
            return fail (r.getErrorMessage());
        auto state = processor.waitForAnalysis (50);
        while (state == VekSulcatoCvAudioProcessor::AnalysisState::running && ! StopSignals::requested())
            state = processor.waitForAnalysis (50);
        if (StopSignals::requested())
        {
            processor.stopAnalysis();
            return interrupted();
        }
        if (state != VekSulcatoCvAudioProcessor::AnalysisState::finished)
        {
            const auto why = processor.getAnalysisFailure();
            return fail (why.isNotEmpty() ? why : "analysing " + analysed.getFullPathName() + " failed: the file could not be read to its end");
        }
        std::cout << "Analysed " << shown (analysed.getFileName()) << " into the disc side" << std::endl;
    }

    std::unique_ptr<AtomicFileWriter> rendered;
    double breakerSeconds = -1.0;
    juce::String breakerEffect;
    if (options.renders())
    {
        // The active side spans the whole input, so no part of it falls outside the cut (an analysis sets
        // the span itself).
        if (options.analyse.isEmpty())
            processor.setProjectSpan (0.0, job.getInputSeconds() + 0.001);

        // A pickup playing a variable-pitch groove hears it one look-ahead late; the reported latency
        // leaves that out, so a host would play it late, but the whole file is wanted in place.
        job.setExtraOutputDelay ([&processor] { return (int) processor.getEngine().getBypassLookaheadFrames(); });

        // The breaker is latched: the first block that finds it tripped tells when. The engine is read
        // between blocks (a prepare, a Quality change put a new one in place).
        ProgressBar progress (std::cerr, options.quiet ? 1.0e9 : 1.0);
        const auto result = job.renderUncommitted (output, options.bitsPerSample, rendered, [&] (double f) {
            progress.update (f);
            const auto& groove = processor.getEngine().getGrooveSimulator();
            if (breakerSeconds < 0.0 && groove.isBreakerTripped())
            {
                breakerSeconds = job.getOutputSeconds();
                // Acting, the breaker cuts the cutter's drive: a pickup plays silence, the cutter feedback
                // is held down.
                breakerEffect = ! groove.breakerAction         ? " (indication only: the output goes on)"
                                : groove.getPickupType() >= 2 ? "; the output is silent from there"
                                                              : "; the cutter's drive is cut from there";
            }
        });
        if (job.wasInterrupted())
        {
            progress.stop();
            return interrupted();
        }
        progress.finish();
        if (result.failed())
            return fail (result.getErrorMessage());
    }

    if (reportFile != nullptr)
    {
        const auto html = reportHtml();
        reportFile->write (html.toRawUTF8(), html.getNumBytesAsUTF8());
    }

    // Nothing has replaced a file yet: a stop up to here leaves the output and the report as they were.
    if (StopSignals::requested())
        return interrupted();

    // The output and its report replace their files together or not at all, so a report that cannot be
    // written (a full disk) never leaves a new render beside an old report, and exit code 1 stays "nothing
    // was written".
    // Anyone may hold their folders' lock: the wait for it says so, ends with a signal like the render, and
    // gives up after a few seconds.
    const auto waitingFor = [] (const juce::File& folder) {
        std::cerr << "sulcato-render: waiting for the folder " << shown (folder.getFullPathName()) << ", which another program holds (up to "
                  << AtomicFileWriter::folderWaitMilliseconds / 1000 << " s)" << std::endl;
    };
    const auto committed = rendered != nullptr && reportFile != nullptr
                               ? AtomicFileWriter::commitTogether ({ rendered.get(), reportFile.get() }, StopSignals::requested, waitingFor)
                           : rendered != nullptr   ? rendered->commit()
                           : reportFile != nullptr ? reportFile->commit()
                                                   : juce::Result::ok();
    if (committed.failed() && StopSignals::requested())
        return interrupted();
    if (committed.failed())
        return fail (rendered == nullptr      ? "the report was not written: " + committed.getErrorMessage()
                     : reportFile == nullptr ? committed.getErrorMessage()
                                             : committed.getErrorMessage() + "; neither the output nor the report was written");

    if (options.renders())
    {
        if (breakerSeconds >= 0.0)
            warn ("the cutter's circuit breaker tripped at about " + juce::String (breakerSeconds, 2) + " s" + breakerEffect);
        // Only a WAV file holds float samples, which keep what passes full scale.
        const auto isWav = outputFormat.getKind() == OutputFormat::Kind::wav;
        const auto written = outputFormat.getKind() == OutputFormat::Kind::oggVorbis
                                 ? outputFormat.getName()
                                 : juce::String (outputFormat.getBitsPerSample()) + " bit" + (isWav ? "" : " " + outputFormat.getName());
        if (job.getClippedSamples() > 0)
            warn (juce::String (job.getClippedSamples()) + " samples clipped in the " + written + " output (peak +"
                  + juce::String (juce::Decibels::gainToDecibels (job.getOutputPeak()), 2) + " dBFS); "
                  + (isWav ? "choose --bits 32 or lower the level" : "lower the level, or choose a .wav output at --bits 32"));

        std::cout << "Rendered " << shown (input.getFileName()) << " (" << juce::String (job.getInputSeconds(), 2) << " s, "
                  << juce::String (job.getInputSampleRate()) << " Hz, " << job.getInputChannels() << " ch) to "
                  << shown (output.getFullPathName()) << ", seed " << seed << std::endl;
    }
    if (reportFile != nullptr)
        std::cout << "Report: " << shown (report.getFullPathName()) << std::endl;
    return 0;
}

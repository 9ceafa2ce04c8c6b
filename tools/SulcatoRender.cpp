// sulcato-render: renders an audio file through the plug-in's own processor, as a host renders offline;
// analyses a file into the disc side and writes the disc report.
#include "product/DiscReport.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

#include <iostream>

#include <sys/stat.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }

int fail (const juce::String& message)
{
    std::cerr << "sulcato-render: " << message << std::endl;
    return 1;
}

/** True when both names reach the same file: the same path, or an existing file reached through a link,
    a linked folder or another hard link. Replacing such an output would replace the input itself. */
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions options;
    juce::String error;
    if (! RenderOptions::parse (args, options, error))
    {
        std::cerr << "sulcato-render: " << error << "\nTry 'sulcato-render --help'." << std::endl;
        return 2;
    }
    if (options.help)
    {
        std::cout << RenderOptions::usage();
        return 0;
    }

    juce::JUCEApplicationBase::createInstance = &noApplication;
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto input = cwd.getChildFile (options.input);
    const auto output = cwd.getChildFile (options.output);
    const auto analysed = cwd.getChildFile (options.analyse);
    const auto report = cwd.getChildFile (options.report);
    if (options.renders() && isSameFile (input, output))
        return fail ("the output must not be the input file " + input.getFullPathName());
    if (options.report.isNotEmpty())
        for (const auto* file : { &input, &output, &analysed })
            if (isSameFile (report, *file))
                return fail ("the report must not overwrite " + file->getFullPathName());

    VekSulcatoCvAudioProcessor processor;
    RenderJob job (processor);

    if (options.renders())
        if (auto r = job.openInput (input); r.failed())
            return fail (r.getErrorMessage());
    if (options.preset.isNotEmpty())
        if (auto r = job.selectPreset (options.preset); r.failed())
            return fail (r.getErrorMessage());
    for (const auto& [id, text] : options.settings)
        if (auto r = job.setParameter (id, text); r.failed())
            return fail (r.getErrorMessage());

    if (options.seed >= 0)
        processor.setSeed (options.seed);

    if (options.analyse.isNotEmpty())
    {
        if (auto r = processor.analyseFile (analysed); r.failed())
            return fail (r.getErrorMessage());
        if (processor.waitForAnalysis (-1) != VekSulcatoCvAudioProcessor::AnalysisState::finished)
            return fail ("analysing " + analysed.getFullPathName() + " failed: the file could not be read to its end");
        std::cout << "Analysed " << analysed.getFileName() << " into the disc side" << std::endl;
    }

    if (options.renders())
    {
        // The active side spans the whole input, so no part of it falls outside the cut (an analysis sets
        // the span itself).
        if (options.analyse.isEmpty())
            processor.setProjectSpan (0.0, job.getInputSeconds() + 0.001);

        // A pickup playing a variable-pitch groove hears it one look-ahead late; the reported latency
        // leaves that out, so a host would play it late, but the whole file is wanted in place.
        job.setExtraOutputDelay ([&processor] { return (int) processor.getEngine().getBypassLookaheadFrames(); });

        ProgressBar progress (std::cerr, options.quiet ? 1.0e9 : 1.0);
        const auto result = job.render (output, options.bitsPerSample, [&progress] (double f) { progress.update (f); });
        progress.finish();
        if (result.failed())
            return fail (result.getErrorMessage());

        std::cout << "Rendered " << input.getFileName() << " (" << juce::String (job.getInputSeconds(), 2) << " s, "
                  << juce::String (job.getInputSampleRate()) << " Hz, " << job.getInputChannels() << " ch) to "
                  << output.getFullPathName() << std::endl;
    }

    if (options.report.isNotEmpty())
    {
        const auto html = writeDiscReportHtml (processor.getProjectName(), processor.getSideStatistics(),
                                               processor.getBoolValue (ProductParameters::FixedPitchMode));
        if (! report.getParentDirectory().isDirectory())
            return fail ("report folder does not exist: " + report.getParentDirectory().getFullPathName());
        // Written in full or not at all.
        juce::TemporaryFile temporary (report, juce::TemporaryFile::useHiddenFile);
        if (! temporary.getFile().replaceWithText (html, false, false, "\n") || ! temporary.overwriteTargetFileWithTemporary())
            return fail ("cannot write report " + report.getFullPathName());
        std::cout << "Report: " << report.getFullPathName() << std::endl;
    }
    return 0;
}

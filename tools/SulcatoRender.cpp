// sulcato-render: renders an audio file through the plug-in's own processor, as a host renders offline.
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tools/render/ProgressBar.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

#include <iostream>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }

int fail (const juce::String& message)
{
    std::cerr << "sulcato-render: " << message << std::endl;
    return 1;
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
    if (input == output)
        return fail ("the output must not be the input file " + input.getFullPathName());

    VekSulcatoCvAudioProcessor processor;
    RenderJob job (processor);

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

    // The active side spans the whole input, so no part of it falls outside the cut.
    processor.setProjectSpan (0.0, job.getInputSeconds() + 0.001);

    ProgressBar progress (std::cerr, options.quiet ? 1.0e9 : 1.0);
    const auto result = job.render (output, options.bitsPerSample, [&progress] (double f) { progress.update (f); });
    progress.finish();
    if (result.failed())
        return fail (result.getErrorMessage());

    std::cout << "Rendered " << input.getFileName() << " (" << juce::String (job.getInputSeconds(), 2) << " s, "
              << juce::String (job.getInputSampleRate()) << " Hz, " << job.getInputChannels() << " ch) to "
              << output.getFullPathName() << std::endl;
    return 0;
}

// sulcato-artwork [--out DIR] [--compare DIR] [--only TEXT] [--list]: draws every registered artwork family
// (tools/artwork/*Artwork.cpp) and writes its files into DIR (default "artwork"). With --compare, each file
// is also compared with the committed one of the same name in the given folder (pixels for images, bytes
// otherwise; a committed file is read only when it is a regular file of bounded size); the exit code is 1
// when any differs, is missing or cannot be read. A stop signal ends the run between files with 128 + the
// signal. To update the committed artwork:
//     sulcato-artwork --out resources/data
#include "framework/AtomicFileWriter.h"
#include "framework/OutsideText.h"
#include "tools/StopSignals.h"
#include "tools/artwork/Artwork.h"
#include "ui/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <iostream>

namespace
{
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    int interrupted() { return StopSignals::interrupted ("sulcato-artwork"); }

    int run (const juce::File& out, const juce::File& compareWith, const juce::String& only, bool listOnly)
    {
        int failures = 0, written = 0;
        for (const auto& family : artwork::families())
        {
            if (only.isNotEmpty() && ! family.name.containsIgnoreCase (only))
                continue;

            artwork::Collection collection;
            family.generate (collection);
            for (const auto& item : collection.items())
            {
                if (StopSignals::requested())
                    return interrupted();
                if (listOnly)
                {
                    std::cout << family.name << ": " << item.fileName << "\n";
                    continue;
                }

                const auto bytes = artwork::encode (item);
                const auto file = out.getChildFile (item.fileName);
                // A disk that is full for one file is full for the next: the first failed write ends the run.
                auto result = out.createDirectory();
                if (result.wasOk())
                    result = AtomicFileWriter::writeFile (file, bytes.getData(), bytes.getSize());
                if (result.failed())
                {
                    std::cerr << "sulcato-artwork: " << OutsideText::escapeControls (result.getErrorMessage()) << "\n";
                    return 1;
                }
                ++written;

                if (compareWith != juce::File())
                {
                    const auto difference = artwork::compareWithFile (item, bytes, compareWith.getChildFile (item.fileName));
                    if (difference.isNotEmpty())
                    {
                        std::cerr << item.fileName << " " << OutsideText::escapeControls (difference) << "\n";
                        ++failures;
                    }
                }
            }
        }
        // A list whose reader went away (SIGPIPE) ends as a shell expects.
        if (StopSignals::requested())
            return interrupted();
        if (! listOnly)
            std::cout << written << " files in " << OutsideText::escapeControls (out.getFullPathName()) << "\n";
        return failures == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::File out (cwd.getChildFile ("artwork")), compareWith;
    juce::String only;
    bool listOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            out = cwd.getChildFile (argv[++i]);
        else if (arg == "--compare" && i + 1 < argc)
            compareWith = cwd.getChildFile (argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--list")
            listOnly = true;
        else
        {
            std::cerr << "usage: sulcato-artwork [--out DIR] [--compare DIR] [--only TEXT] [--list]\n";
            return 2;
        }
    }

    // A file-size limit (ulimit -f) fails the write that reaches it, as a full disk does, instead of killing
    // the process.
    std::signal (SIGXFSZ, SIG_IGN);

    // Without an application object JUCE sets up X only when createInstance is set.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    int result = 0;
    {
        // JUCE's own SIGINT handler, put in place as it starts, would swallow a signal.
        StopSignals::holdBack();
        juce::ScopedJuceInitialiser_GUI gui;
        StopSignals::install();
        result = run (out, compareWith, only, listOnly);
        EmbeddedFonts::deleteInstance();
    }
    return result;
}

// sulcato-gallery [--out DIR] [--only TEXT] [--list]: renders every registered gallery page (tools/gallery/pages)
// at the UI scales 1.0, 1.25 and 1.5 to DIR/<group>/<name>@<scale>.png (DIR defaults to "gallery"). Exits with
// 1 when a page renders nothing, and at once, with the reason, when a file cannot be written (each file is
// written in full or not at all); a stop signal ends it between pictures (or in a picture's wait for its GL
// frames) with 128 + the signal.
#include "framework/AtomicFileWriter.h"
#include "framework/OutsideText.h"
#include "tools/StopSignals.h"
#include "tools/gallery/Gallery.h"
#include "ui/EmbeddedFonts.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace
{
    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    // Fonts without a typeface of their own render in the embedded Regular face, as in the product.
    struct GalleryDefaultLookAndFeel : juce::LookAndFeel_V4
    {
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
        {
            if (auto* fonts = EmbeddedFonts::getInstance())
                return fonts->regular;
            return juce::LookAndFeel_V4::getTypefaceForFont (font);
        }
    };

    int interrupted() { return StopSignals::interrupted ("sulcato-gallery"); }

    int renderAll (const juce::File& out, const juce::String& only, bool listOnly)
    {
        int failures = 0, written = 0;
        for (const auto& page : gallery::pages())
        {
            const auto id = page.group + "/" + page.name;
            if (only.isNotEmpty() && ! id.containsIgnoreCase (only))
                continue;
            if (listOnly)
            {
                std::cout << id << "\n";
                continue;
            }

            for (const auto* scale : { "1.0", "1.25", "1.5" })
            {
                if (StopSignals::requested())
                    return interrupted();
                const auto image = page.render (juce::String (scale).getFloatValue());
                // A picture whose wait for its frames the signal ended is not written.
                if (StopSignals::requested())
                    return interrupted();
                const auto file = out.getChildFile (page.group).getChildFile (page.name + "@" + scale + ".png");

                juce::PNGImageFormat png;
                juce::MemoryOutputStream encoded;
                if (! image.isValid() || ! png.writeImageToStream (image, encoded))
                {
                    std::cerr << "sulcato-gallery: cannot render " << OutsideText::escapeControls (file.getFullPathName()) << "\n";
                    ++failures;
                    continue;
                }
                // A disk that is full for one picture is full for the next: the first failed write ends the run.
                auto result = file.getParentDirectory().createDirectory();
                if (result.wasOk())
                    result = AtomicFileWriter::writeFile (file, encoded.getData(), encoded.getDataSize());
                if (result.failed())
                {
                    std::cerr << "sulcato-gallery: " << OutsideText::escapeControls (result.getErrorMessage()) << "\n";
                    return 1;
                }
                ++written;
            }
        }
        // A list whose reader went away (SIGPIPE) ends as a shell expects.
        if (StopSignals::requested())
            return interrupted();
        if (! listOnly)
            std::cout << written << " pictures in " << OutsideText::escapeControls (out.getFullPathName()) << "\n";
        return failures == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    // Signals are taken from the start: a default action would kill the run with its settings folder left
    // behind. A file-size limit (ulimit -f) fails the write that reaches it, as a full disk does, instead of
    // killing the process.
    StopSignals::install();
    std::signal (SIGXFSZ, SIG_IGN);

    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile ("gallery"));
    juce::String only;
    bool listOnly = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--out" && i + 1 < argc)
            out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--list")
            listOnly = true;
        else
        {
            std::cerr << "usage: sulcato-gallery [--out DIR] [--only TEXT] [--list]\n";
            return 2;
        }
    }

    // Pages that build state managers or processors read and write the maker's settings folder under $HOME:
    // give them a fresh, empty one, so a picture never depends on (or changes) the user's own settings.
    const auto home = juce::File::createTempFile ("sulcato-gallery-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Without an application object JUCE sets up X only when createInstance is set.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    int result = 0;
    {
        // JUCE's own SIGINT handler, put in place as it starts, would swallow a signal.
        StopSignals::holdBack();
        juce::ScopedJuceInitialiser_GUI gui;
        StopSignals::install();
        GalleryDefaultLookAndFeel defaultLookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&defaultLookAndFeel);
        result = renderAll (out, only, listOnly);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        EmbeddedFonts::deleteInstance();
    }
    home.deleteRecursively();
    return result;
}

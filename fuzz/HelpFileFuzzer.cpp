// The user's help override file, which the user (or anything that can write the maker folder) writes.
// Whatever it holds, reading it stays within its limits, never recurses deeper than allowed, and a
// lookup gives texts or nothing: never a description without a title, and over the built-in texts a title
// for every id they define.
#include "editor/HelpSources.h"
#include "fuzz/FuzzSupport.h"

namespace
{
    HelpSources* builtIn = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::useTemporaryHome();
    builtIn = new HelpSources();
    builtIn->loadEmbedded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto parsed = HelpSources::parseUserHelp (data, size, error);
    fuzzsupport::check (error.isEmpty() || parsed.isVoid(), "a refused file contributes nothing");

    HelpSources alone;
    alone.setUserJson (parsed);
    builtIn->setUserJson (parsed);
    for (auto id : { "presetManagement", "help", "qualityButton", "", "title" })
    {
        const auto entry = alone.lookup (id);
        fuzzsupport::check (entry.title.isNotEmpty() || entry.description.isEmpty(), "a description without a title");
        const auto over = builtIn->lookup (id);
        fuzzsupport::check (over.title.isNotEmpty() || over.description.isEmpty(), "a description without a title over the built-in texts");
        fuzzsupport::check (over.title.isNotEmpty() || juce::String (id).isEmpty() || juce::String (id) == "title",
                            "a built-in tip left without its title");
    }
    return 0;
}

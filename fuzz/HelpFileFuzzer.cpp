// The user's help override file, which the user (or anything that can write the maker folder) writes.
// Whatever it holds, reading it stays within its limits, never recurses deeper than allowed, and a
// lookup gives texts or nothing.
#include "editor/HelpSources.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    const auto parsed = HelpSources::parseUserHelp (data, size, error);
    if (error.isNotEmpty() && ! parsed.isVoid())
        abort(); // a refused file contributes nothing

    HelpSources sources;
    sources.setUserJson (parsed);
    for (auto id : { "presetManagement", "help", "", "title" })
    {
        const auto entry = sources.lookup (id);
        if (entry.title.isEmpty() && entry.description.isNotEmpty())
            abort();
    }
    return 0;
}

// Settings files in the maker folder, which other programs, other versions and the user may have written.
// Whatever the file holds, loading keeps every value finite and in range, and what is saved reads back the
// same.
#include "framework/GlobalParamList.h"
#include "framework/SettingsFiles.h"
#include "fuzz/FuzzParameters.h"
#include "fuzz/FuzzSupport.h"

namespace
{
const juce::String fileName { "fuzz.conf" };

std::unique_ptr<GlobalParamList> makeList()
{
    auto list = std::make_unique<GlobalParamList> (fuzzparameters::numKinds());
    for (int i = 0; i < fuzzparameters::numKinds(); ++i)
        list->setParameter (i, fuzzparameters::makeParameter ((uint8_t) i));
    list->buildDefaultSnapLists();
    return list;
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::useTemporaryHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::File file (settingsFilePath (fileName));
    file.getParentDirectory().createDirectory();
    // Any leftovers of the last input (a moved-aside unreadable file) would pile up.
    for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFiles, false))
        f.deleteFile();
    file.replaceWithData (data, size);

    auto loaded = makeList();
    loaded->setFileAndLoad (fileName);
    fuzzparameters::checkAllInRange (*loaded);

    fuzzsupport::check (loaded->saveToFile(), "the settings file can be saved");
    auto reloaded = makeList();
    reloaded->setFileAndLoad (fileName);
    for (int i = 0; i < loaded->getCount(); ++i)
        fuzzsupport::check (loaded->getParameter (i).getText() == reloaded->getParameter (i).getText(),
                            "a saved setting reads back unchanged");
    return 0;
}

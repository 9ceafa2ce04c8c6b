// A local data package picked by the user: any file may be offered for import. Whatever it holds, the
// import either replaces the data folder with a package that has global.conf at its root, or leaves the
// data as it was; it never writes outside its folders and always removes its temporary folder.
#include "editor/LocalDataManager.h"
#include "fuzz/FuzzSupport.h"

namespace
{
juce::File root;
const juce::String original = "<QuorvaneLabs original=\"1\"/>";

void resetData (LocalDataManager& m)
{
    m.getDataFolder().deleteRecursively();
    m.getBackupFolder().deleteRecursively();
    m.getDataFolder().createDirectory();
    m.getDataFolder().getChildFile ("global.conf").replaceWithText (original);
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    root = fuzzsupport::useTemporaryHome().getChildFile ("appdata");
    root.createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    LocalDataManager manager (root);
    manager.setLimits (64, 256 * 1024);
    resetData (manager);
    const auto package = root.getChildFile ("package.zip");
    package.replaceWithData (data, size);

    const auto result = manager.importFrom (package);
    const auto conf = manager.getDataFolder().getChildFile ("global.conf");
    if (result == LocalDataManager::ImportResult::done)
    {
        if (! conf.existsAsFile() || manager.getBackupFolder().getChildFile ("global.conf").loadFileAsString() != original)
            abort();
    }
    else if (conf.loadFileAsString() != original || manager.getBackupFolder().exists())
        abort();
    if (manager.getTemporaryFolder().exists())
        abort();
    // Nothing but the three folders and the package may sit next to the data.
    for (auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (f != package && f != manager.getDataFolder() && f != manager.getBackupFolder())
            abort();
    if (root.getParentDirectory().getChildFile ("escaped").exists())
        abort();
    return 0;
}

#include "editor/LocalDataManager.h"

#include <limits>

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
#endif

namespace
{
    /** The folder's own write permission (the access check says yes to an administrator whatever the
        permissions, and another user could then not write the folder). */
    bool ownerMayWrite (const juce::File& folder)
    {
       #if JUCE_LINUX || JUCE_MAC
        struct stat info;
        if (lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        return (info.st_mode & S_IWUSR) != 0;
       #else
        return folder.hasWriteAccess();
       #endif
    }
}

LocalDataManager::LocalDataManager (juce::File appDataFolder) : appData (std::move (appDataFolder)) {}

bool LocalDataManager::hasValidData() const
{
    const auto conf = getDataFolder().getChildFile ("global.conf");
    return conf.existsAsFile() && ! conf.isSymbolicLink();
}

bool LocalDataManager::isSafeEntryName (const juce::String& name)
{
    // Names must be whole UTF-8 (a broken sequence swallows the bytes after it, slashes included) and must not
    // start with ~, a home folder to JUCE's paths: on either, File::isAChildOf can recurse without end.
    if (! juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), std::numeric_limits<int>::max()))
        return false;
    if (name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('\\') || name.startsWithChar ('~')
        || name.containsChar (':')
        || name.containsChar ((juce::juce_wchar) 0))
        return false;
    juce::StringArray parts;
    parts.addTokens (name, "/\\", "");
    for (auto& p : parts)
        if (p == "..")
            return false;
    return true;
}

LocalDataManager::ExportResult LocalDataManager::exportTo (const juce::File& target)
{
    const auto data = getDataFolder();
    if (! hasValidData())
        return ExportResult::noLocalData;
    if (target == data || target.isAChildOf (data) || target.getLinkedTarget().isAChildOf (data.getLinkedTarget()))
        return ExportResult::targetInsideData;

    juce::ZipFile::Builder builder;
    int count = 0;
    for (const auto& f : data.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        if (f.isSymbolicLink())
            continue; // a link could carry files from anywhere into the package
        builder.addFile (f, 0, f.getRelativePathFrom (data).replaceCharacter ('\\', '/'));
        ++count;
    }

    // Written beside the target and renamed over it only when complete and readable.
    const auto part = target.getParentDirectory().getNonexistentChildFile (target.getFileName() + ".part", "", false);
    bool ok = ! fails ("write export");
    if (ok)
    {
        juce::FileOutputStream out (part, 16384);
        ok = out.openedOk() && builder.writeToStream (out, nullptr);
        out.flush();
        ok = ok && out.getStatus().wasOk();
    }
    if (ok)
    {
        juce::ZipFile check (part);
        ok = check.getNumEntries() == count;
    }
    ok = ok && part.moveFileTo (target);
    if (! ok)
    {
        part.deleteFile();
        return ExportResult::writeFailed;
    }
    getTemporaryFolder().deleteRecursively(); // a leftover of an interrupted import
    return ExportResult::done;
}

bool LocalDataManager::unpack (const juce::File& package, const juce::File& into)
{
    juce::ZipFile zip (package);
    const int n = zip.getNumEntries();
    if (n > maxEntries)
        return false;

    for (int i = 0; i < n; ++i)
    {
        const auto* e = zip.getEntry (i);
        if (e == nullptr || e->isSymbolicLink || ! isSafeEntryName (e->filename))
            return false;
    }

    juce::int64 written = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto* e = zip.getEntry (i);
        const auto name = e->filename.replaceCharacter ('\\', '/');
        const auto dest = into.getChildFile (name);
        if (! dest.isAChildOf (into))
            return false;
        if (name.endsWithChar ('/'))
        {
            if (! dest.createDirectory())
                return false;
            continue;
        }
        if (! dest.getParentDirectory().createDirectory())
            return false;

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return false;
        juce::FileOutputStream out (dest);
        if (! out.openedOk() || ! out.truncate().wasOk())
            return false;
        char buffer[16384];
        juce::int64 entryBytes = 0;
        for (;;)
        {
            const int got = in->read (buffer, (int) sizeof (buffer));
            if (got < 0)
                return false;
            if (got == 0)
                break;
            written += got;
            entryBytes += got;
            // Counted as written: the sizes an archive declares may lie.
            if (written > maxBytes || ! out.write (buffer, (size_t) got))
                return false;
        }
        if (entryBytes != e->uncompressedSize)
            return false; // truncated or damaged
        out.flush();
        if (! out.getStatus().wasOk())
            return false;
    }
    return true;
}

LocalDataManager::ImportResult LocalDataManager::importFrom (const juce::File& package)
{
    const auto data = getDataFolder(), temp = getTemporaryFolder(), backup = getBackupFolder();
    temp.deleteRecursively();

    struct RemoveTemp
    {
        juce::File folder;
        ~RemoveTemp() { folder.deleteRecursively(); }
    } removeTemp { temp };

    if (! temp.createDirectory() || ! unpack (package, temp))
        return ImportResult::unpackFailed;

    const auto conf = temp.getChildFile ("global.conf");
    if (! conf.existsAsFile() || conf.isSymbolicLink())
        return ImportResult::invalidPackage;

    // The swap, by renames: old backup away, data to backup, package to data. A failed step puts the
    // previous data back.
    if (backup.exists() && ! backup.deleteRecursively())
        return ImportResult::swapFailed;
    const bool hadData = data.exists();
    if (hadData && (fails ("data to backup") || ! data.moveFileTo (backup)))
        return ImportResult::swapFailed;
    if (fails ("temporary to data") || ! temp.moveFileTo (data))
    {
        if (hadData)
        {
            data.deleteRecursively();
            backup.moveFileTo (data);
        }
        return ImportResult::swapFailed;
    }
    return ImportResult::done;
}

bool LocalDataManager::deleteData()
{
    const auto data = getDataFolder();
    if (data.isSymbolicLink())
        return false; // not ours to follow; the user put it there
    if (! data.exists())
        return true;
    return data.deleteRecursively (false) && ! data.exists();
}

LocalDataManager::WriteCheck LocalDataManager::checkConfigFolderWritable()
{
    const auto folder = getDataFolder();
    auto probe = [&folder]
    {
        if (! folder.createDirectory())
            return false;
        // A fresh name: a file the user keeps there must not be overwritten or deleted.
        const auto file = folder.getNonexistentChildFile (".write-check", ".tmp", false);
        if (! file.create())
            return false;
        file.deleteFile();
        return true;
    };
    auto repair = [&folder]
    {
        if (folder.isDirectory() && ! folder.isSymbolicLink() && ! ownerMayWrite (folder))
            folder.setReadOnly (false, false);
    };

    const bool wasWritable = ! folder.isDirectory() || folder.isSymbolicLink() || ownerMayWrite (folder);
    repair();
    if (probe())
        return wasWritable ? WriteCheck::writable : WriteCheck::repaired;
    repair();
    if (probe())
        return WriteCheck::repaired;
    return WriteCheck::failed;
}

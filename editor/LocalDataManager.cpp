#include "editor/LocalDataManager.h"

#include "editor/HelpSources.h"
#include "framework/AtomicFileWriter.h"
#include "framework/OutsideFile.h"
#include "framework/OutsideText.h"
#include "framework/OutsideXml.h"
#include "framework/SettingsFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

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

    bool isRegularFile (const juce::File& f)
    {
        struct stat info;
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    /** Removes a folder of the import's and all it holds, links themselves and not what they name. JUCE's
        deleteRecursively passes over names made only of dots (its folder listing takes every one for "." or
        ".."), and would leave the folder, and what an import left in it, behind. True when it is gone. */
    bool removeFolder (const juce::File& folder)
    {
        std::error_code error;
        std::filesystem::remove_all (folder.getFullPathName().toStdString(), error);
        return ! error;
    }

    /** A package read through the regular-file reader: the file the user chose may be a named pipe, which
        would block the message thread for good, or a device that never ends. Null, with the reason, for
        anything but a regular file. */
    std::unique_ptr<juce::ZipFile> openPackage (const juce::File& file, juce::String& whyNot)
    {
        auto stream = OutsideFile::open (file, whyNot);
        if (stream == nullptr)
        {
            whyNot = file.getFullPathName() + " " + whyNot;
            return nullptr;
        }
        return std::make_unique<juce::ZipFile> (stream.release(), true);
    }
}

LocalDataManager::LocalDataManager (juce::File appDataFolder) : appData (std::move (appDataFolder)) {}

bool LocalDataManager::hasValidData() const
{
    return isRegularFile (getDataFolder().getChildFile ("global.conf"));
}

bool LocalDataManager::isSafeEntryName (const juce::String& name)
{
    // Names must be whole UTF-8 (a broken sequence swallows the bytes after it, slashes included) and must not
    // start with ~, a home folder to JUCE's paths: on either, File::isAChildOf can recurse without end.
    if (! OutsideText::isWellFormed (name))
        return false;
    if (name.isEmpty() || name.startsWithChar ('/') || name.startsWithChar ('\\') || name.startsWithChar ('~')
        || name.containsChar (':')
        || name.containsChar ((juce::juce_wchar) 0))
        return false;
    // Every part a plain name: JUCE's paths drop "." and empty parts and climb at "..", and its folder listing
    // passes over every name made only of dots, so its cleanup would never remove one. Only a folder's entry
    // ends in a separator.
    juce::StringArray parts;
    parts.addTokens (name, "/\\", "");
    if (parts.size() > 1 && parts[parts.size() - 1].isEmpty())
        parts.remove (parts.size() - 1);
    for (auto& p : parts)
        if (p.containsOnly ("."))
            return false;
    return true;
}

LocalDataManager::ExportResult LocalDataManager::exportTo (const juce::File& target)
{
    problem = {};
    const auto data = getDataFolder();
    if (! hasValidData())
        return ExportResult::noLocalData;
    const auto resolved = AtomicFileWriter::resolveTarget (target);
    if (target == data || target.isAChildOf (data) || resolved.isAChildOf (AtomicFileWriter::resolveTarget (data)))
        return ExportResult::targetInsideData;

    // Read now, and only regular files: the builder would open whatever it is given when it writes, and a
    // FIFO never answers. Links are left out too: they could carry files from anywhere into the package.
    juce::ZipFile::Builder builder;
    int count = 0;
    for (const auto& f : data.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
    {
        juce::MemoryBlock bytes;
        juce::String whyNot;
        if (! isRegularFile (f) || AtomicFileWriter::isTemporaryFileName (f.getFileName()))
            continue; // a write in progress, or one a killed host left, is no data of the user's
        if (! OutsideFile::readWhole (f, (size_t) maxBytes, bytes, whyNot))
        {
            problem = "cannot read " + f.getFullPathName() + ": " + whyNot;
            return ExportResult::writeFailed;
        }
        builder.addEntry (new juce::MemoryInputStream (std::move (bytes)), 0, f.getRelativePathFrom (data).replaceCharacter ('\\', '/'),
                          f.getLastModificationTime());
        ++count;
    }

    AtomicFileWriter file (target);
    bool written = false;
    if (auto stream = file.createStream())
        written = builder.writeToStream (*stream, nullptr);
    if (written)
    {
        juce::String unreadable;
        const auto check = openPackage (file.getTemporaryFile(), unreadable);
        written = check != nullptr && check->getNumEntries() == count;
    }
    const auto committed = written ? file.commit() : juce::Result::fail (file.getStatus().getErrorMessage());
    if (committed.failed())
    {
        problem = committed.getErrorMessage().isNotEmpty() ? committed.getErrorMessage() : "cannot write " + target.getFullPathName();
        return ExportResult::writeFailed;
    }
    removeFolder (getTemporaryFolder()); // a leftover of an interrupted import
    return ExportResult::done;
}

bool LocalDataManager::unpack (const juce::File& package, const juce::File& into)
{
    const auto opened = openPackage (package, problem);
    if (opened == nullptr)
        return false;
    auto& zip = *opened;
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
        if (AtomicFileWriter::isTemporaryFileName (dest.getFileName()))
            continue; // packed by an export that did not know them: a write that never finished
        if (! dest.getParentDirectory().createDirectory())
            return false;

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return false;
        AtomicFileWriter out (dest);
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
        if (auto r = out.commit(); r.failed())
        {
            problem = r.getErrorMessage();
            return false;
        }
    }
    return true;
}

juce::String LocalDataManager::findUnreadableFile (const juce::File& folder) const
{
    // The files the plug-ins read from the root of the data folder, each through the reader that reads it
    // there: a file they cannot read would be set aside or, worse, break every later start.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    const auto isSettingsFile = [] (const juce::File& f) { return f.getFileName().endsWithIgnoreCase (".conf"); };

    // The settings files are read one after the other: together they are held to what one may hold, their
    // sizes before any is read, what they hold as each is read.
    OutsideXml::Sizes together;
    for (const auto& f : files)
        if (isSettingsFile (f))
            together.bytes += (size_t) std::max ((juce::int64) 0, f.getSize());
    const auto tooMuch = [] (const OutsideXml::Sizes& sizes) {
        const auto why = OutsideXml::exceeded (sizes, OutsideXml::settingsFile);
        return why.isEmpty() ? juce::String() : "settings files (their XML together " + why + ")";
    };
    if (const auto why = tooMuch (together); why.isNotEmpty())
        return why;
    together = {};

    for (const auto& f : files)
    {
        const auto name = f.getFileName();
        if (isSettingsFile (f))
        {
            juce::String whyNot;
            OutsideXml::Sizes held;
            if (! isSettingsRoot (readSettingsXml (f, &whyNot, &held).get()))
                return name + " (it " + (whyNot.isNotEmpty() ? whyNot.fromFirstOccurrenceOf (f.getFullPathName() + " ", false, false)
                                                                  : juce::String ("holds no ") + settingsRootTag + " settings")
                       + ")";
            together += held;
            if (const auto why = tooMuch (together); why.isNotEmpty())
                return why;
        }
        else if (name.endsWithIgnoreCase ("_help.json"))
        {
            HelpSources help;
            juce::String error;
            if (! help.loadUserFile (f, error))
                return name;
        }
    }
    return {};
}

bool LocalDataManager::copyInto (const juce::File& from, const juce::File& into)
{
    if (! into.createDirectory())
    {
        problem = "cannot make the folder " + into.getFullPathName();
        return false;
    }
    for (const auto& f : from.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        const auto dest = into.getChildFile (f.getFileName());
        if (f.isDirectory() && ! f.isSymbolicLink())
        {
            if (! copyInto (f, dest))
                return false;
            continue;
        }
        if (! isRegularFile (f) || AtomicFileWriter::isTemporaryFileName (f.getFileName()))
            continue; // a link, FIFO, socket or device holds none of the user's data, nor an unfinished write
        juce::MemoryBlock bytes;
        juce::String whyNot;
        if (! OutsideFile::readWhole (f, (size_t) maxBytes, bytes, whyNot))
        {
            problem = "cannot read " + f.getFullPathName() + ": " + whyNot;
            return false;
        }
        if (auto r = AtomicFileWriter::writeFile (dest, bytes.getData(), bytes.getSize()); r.failed())
        {
            problem = r.getErrorMessage();
            return false;
        }
    }
    return true;
}

LocalDataManager::ImportResult LocalDataManager::swapIn (const juce::File& newData, const juce::File& newBackup)
{
    const auto data = getDataFolder(), backup = getBackupFolder();
    const auto previousData = appData.getNonexistentChildFile ("Quorvane Labs.previous", {}, false);
    const auto previousBackup = appData.getNonexistentChildFile ("Quorvane Labs.old.previous", {}, false);
    const auto exists = [] (const juce::File& f) { return f.exists() || f.isSymbolicLink(); };

    struct Step
    {
        juce::String name;
        juce::File from, to;
    };
    std::vector<Step> steps;
    if (exists (data))
        steps.push_back ({ "data aside", data, previousData });
    steps.push_back ({ "package in", newData, data });
    if (exists (backup))
        steps.push_back ({ "backup aside", backup, previousBackup });
    steps.push_back ({ "backup in", newBackup, backup });

    const auto rename = [this] (const juce::String& step, const juce::File& from, const juce::File& to) -> juce::String
    {
        if (fails (step))
            return "the step \"" + step + "\" failed";
        if (::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
            return "cannot rename " + from.getFullPathName() + " to " + to.getFileName() + ": " + juce::String (std::strerror (errno));
        return {};
    };

    for (size_t done = 0; done < steps.size(); ++done)
    {
        const auto& s = steps[done];
        const auto error = rename (s.name, s.from, s.to);
        if (error.isEmpty())
            continue;

        // Undo in reverse; whatever cannot be undone is said, with where the data is now.
        problem = error;
        juce::StringArray stuck;
        for (size_t k = done; k-- > 0;)
        {
            const auto& u = steps[k];
            if (rename ("undo " + u.name, u.to, u.from).isEmpty())
                continue;
            if (u.name == "data aside")
                stuck.add ("The previous local data is in " + u.to.getFullPathName() + ".");
            else if (u.name == "package in")
                stuck.add ("The local data folder holds the imported package.");
            else if (u.name == "backup aside")
                stuck.add ("The previous backup is in " + u.to.getFullPathName() + ".");
        }
        if (stuck.isEmpty())
            return ImportResult::swapFailed;
        problem += "\n" + stuck.joinIntoString (" ");
        return ImportResult::swapIncomplete;
    }

    removeFolder (previousData);
    removeFolder (previousBackup);
    return ImportResult::done;
}

LocalDataManager::ImportResult LocalDataManager::importFrom (const juce::File& package)
{
    problem = {};
    const auto data = getDataFolder(), temp = getTemporaryFolder(), backup = getBackupFolder();

    struct RemoveFolder
    {
        juce::File folder;
        ~RemoveFolder() { removeFolder (folder); }
    } removeTemp { temp };

    // A leftover of an interrupted import must go first: the package is unpacked into an empty folder, and
    // the folder becomes the data.
    if (! removeFolder (temp) || ! temp.createDirectory() || ! unpack (package, temp))
        return ImportResult::unpackFailed;

    if (! isRegularFile (temp.getChildFile ("global.conf")))
        return ImportResult::invalidPackage;
    if (const auto unreadable = findUnreadableFile (temp); unreadable.isNotEmpty())
    {
        problem = unreadable;
        return ImportResult::unreadableFile;
    }

    // The new backup is the old one with the data it replaces copied over it (files of the same name
    // replaced, others kept), built beside it so that a failure leaves the old backup as it was.
    const RemoveFolder removeStaging { appData.getNonexistentChildFile ("Quorvane Labs.old.new", {}, false) };
    if ((backup.isDirectory() && ! copyInto (backup, removeStaging.folder)) || (data.isDirectory() && ! copyInto (data, removeStaging.folder))
        || ! removeStaging.folder.createDirectory())
    {
        if (problem.isEmpty())
            problem = "cannot make the folder " + removeStaging.folder.getFullPathName();
        return ImportResult::backupFailed;
    }
    return swapIn (temp, removeStaging.folder);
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

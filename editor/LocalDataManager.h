#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The maker's data folder ("Quorvane Labs" in the user's application-data folder, shared by all of the
    maker's plug-ins) as a whole: exported to a zip package, imported from one (the replaced data copied into
    the backup "Quorvane Labs.old"), deleted, and checked for write access.

    Every step that could lose the user's data is checked first. An import unpacks into "Quorvane Labs.temp"
    within limits (no links, absolute names, nor parts of entry names that are empty or only dots; at most
    1000 entries and 50 MB, counted while writing), needs "global.conf" at the package's root and every
    settings and help file the plug-ins read to read back with their own readers, builds the new backup beside
    the old one, and only then swaps the folders by renames, undoing them when one fails; the folders it makes
    are removed whatever they hold. Every file it writes, and the exported package, goes
    through the atomic writer; only regular files are ever read, the chosen package included, through the
    regular-file reader (a FIFO would block for ever, a device never end).
    Message thread; no locks (other instances may read their settings meanwhile). */
class LocalDataManager
{
public:
    static constexpr int defaultMaxEntries = 1000;
    static constexpr juce::int64 defaultMaxBytes = 50 * 1024 * 1024;

    /** appDataFolder: the folder that holds "Quorvane Labs" (tests use a temporary one). */
    explicit LocalDataManager (juce::File appDataFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));

    juce::File getDataFolder() const { return appData.getChildFile ("Quorvane Labs"); }
    juce::File getTemporaryFolder() const { return appData.getChildFile ("Quorvane Labs.temp"); }
    juce::File getBackupFolder() const { return appData.getChildFile ("Quorvane Labs.old"); }

    /** "global.conf" exists in the data folder. */
    bool hasValidData() const;

    enum class ExportResult
    {
        done,
        noLocalData,   // no global.conf
        targetInsideData,
        writeFailed    // the old file at the target is untouched; getProblem says why
    };
    /** Packs every regular file of the data folder (links, FIFOs, sockets and devices are left out). */
    ExportResult exportTo (const juce::File& target);

    enum class ImportResult
    {
        done,
        unpackFailed,   // damaged or hostile package, or the temporary folder can't be written
        invalidPackage, // no global.conf at the root
        unreadableFile, // a settings or help file the plug-ins could not read; getProblem names it (and why)
        backupFailed,   // the new backup could not be made; nothing changed
        swapFailed,     // the folders could not be swapped; nothing changed
        swapIncomplete  // a failed swap could not be undone in full; getProblem says where the data is
    };
    ImportResult importFrom (const juce::File& package);

    /** What went wrong in the last export or import, in words for a message box; empty after a success. */
    const juce::String& getProblem() const { return problem; }

    /** Deletes the data folder (never a link in its place); true when it is gone. */
    bool deleteData();

    enum class WriteCheck
    {
        writable,
        repaired,
        failed
    };
    /** Makes sure the data folder can be written: clears the folder's own read-only state when needed (no
        links followed, nothing below it touched) and probes with a fresh uniquely named file. */
    WriteCheck checkConfigFolderWritable();

    /** Test hook: returns true to make the named rename of an import fail: "data aside", "package in",
        "backup aside", "backup in", and their undoing, "undo " + the step. */
    std::function<bool (const juce::String& step)> failStep;

    /** Replaces the package limits (tests and the fuzzer use small ones). */
    void setLimits (int entries, juce::int64 bytes)
    {
        maxEntries = entries;
        maxBytes = bytes;
    }

    /** True when the entry name may be unpacked: well-formed UTF-8, relative, every part a plain name (not
        empty, not "." or ".." nor any other name made only of dots), save the empty one after a folder's
        final separator. */
    static bool isSafeEntryName (const juce::String& name);

private:
    bool fails (const juce::String& step) const { return failStep != nullptr && failStep (step); }
    bool unpack (const juce::File& package, const juce::File& into);
    /** The name of a file at the folder's root that the plug-ins could not read, followed by why when that
        is known ("global.conf (it is not well-formed XML)"); empty when they read every one. */
    juce::String findUnreadableFile (const juce::File& folder) const;
    bool copyInto (const juce::File& from, const juce::File& into);
    ImportResult swapIn (const juce::File& newData, const juce::File& newBackup);

    juce::File appData;
    juce::String problem;
    int maxEntries = defaultMaxEntries;
    juce::int64 maxBytes = defaultMaxBytes;
};

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The maker's data folder ("Quorvane Labs" in the user's application-data folder, shared by all of the
    maker's plug-ins) as a whole: exported to a zip package, imported from one (the replaced data kept as
    "Quorvane Labs.old"), deleted, and checked for write access.

    Every step that could lose the user's data is checked first: an import unpacks into "Quorvane
    Labs.temp" within limits (no links, absolute names or ".." in entry names; at most 1000 entries and
    50 MB, counted while writing), needs "global.conf" at the package's root, and only then swaps the
    folders by renames, restoring the previous data when a rename fails. An export writes a temporary
    sibling of the target, checks it and renames it over the target. Message thread; no locks (other
    instances may read their settings meanwhile). */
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
        writeFailed    // the old file at the target is untouched
    };
    ExportResult exportTo (const juce::File& target);

    enum class ImportResult
    {
        done,
        unpackFailed,   // damaged or hostile package, or the temporary folder can't be written
        invalidPackage, // no global.conf at the root
        swapFailed      // the previous data is back in place
    };
    ImportResult importFrom (const juce::File& package);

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

    /** Test hook: returns true to make the named step fail ("write export", "data to backup",
        "temporary to data"). */
    std::function<bool (const juce::String& step)> failStep;

    /** Replaces the package limits (tests and the fuzzer use small ones). */
    void setLimits (int entries, juce::int64 bytes)
    {
        maxEntries = entries;
        maxBytes = bytes;
    }

    /** True when the entry name may be unpacked: relative, no ".." part, not empty. */
    static bool isSafeEntryName (const juce::String& name);

private:
    bool fails (const char* step) const { return failStep != nullptr && failStep (step); }
    bool unpack (const juce::File& package, const juce::File& into);

    juce::File appData;
    int maxEntries = defaultMaxEntries;
    juce::int64 maxBytes = defaultMaxBytes;
};

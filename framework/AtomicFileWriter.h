#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>
#include <memory>

/** Writes a file in full or not at all; every file the product writes goes through it.

    The bytes go to a new hidden temporary file in the target's folder (so the final rename never crosses
    file systems). Every write is checked (short writes included), then the file is synced, its size on disk
    compared with what was written and its handle closed, each step checked, and only then is it renamed over
    the target. On any failure, and when the writer is destroyed without a commit, the temporary file is
    removed and the target is exactly as it was.

    Targets: a symbolic link is written through (the file it names is replaced, the link stays); an
    existing target that is not a regular file (a folder, a device, a FIFO, a socket) is refused and never
    opened. The target's folder must exist.

    Permissions: the temporary file is made 0600, so no other user can open it while it is written; once
    every byte is in, before the rename, it gets the replaced file's permission bits (0777; never
    set-user-ID, set-group-ID or sticky), or for a new file what the umask leaves of 0666; should they not
    take, the write fails.

    Temporary files: ".<name>.tmp-<16 hex digits>", locked (flock) by their writer while it lives. One that
    a killed process left behind (no lock held) is removed by the next writer of the same target. Every
    handle the writer opens is closed on exec.

    Any thread; one writer per target at a time (callers hold the file's lock where several may write it). */
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter (const juce::File& target);
    ~AtomicFileWriter();

    /** Whether the temporary file was made and every write so far went through; a failure names the
        target and the reason. */
    juce::Result getStatus() const;

    /** Appends bytes; false once anything failed. */
    bool write (const void* data, size_t numBytes);

    /** A stream onto the temporary file for writers that want one (an audio file writer, a zip builder),
        which may take ownership of it. Seeking is allowed. Every failure of the stream is remembered and
        fails the commit. One stream at a time, and it must be gone before commit. */
    std::unique_ptr<juce::OutputStream> createStream();

    /** Syncs, checks the size, closes and renames over the target. Fails (target untouched, temporary file
        gone) when anything failed on the way. */
    juce::Result commit();

    /** How long commitTogether waits at most for a folder that another program holds. */
    static constexpr int folderWaitMilliseconds = 5000;

    /** Commits writers as one: every file is written in full (synced, its size checked, closed) before any
        target is replaced, and should a rename fail part way the targets already replaced are put back as
        they were. On failure no target has changed, every temporary file is gone and the result names the
        first failure (and any target that could not be put back).

        The replaced files are kept aside (".<name>.kept-<16 hex digits>", a second link where the file
        system makes links, else the file moved) from before the first rename until the last; commits of
        files in the same folders are serialised (flock on the folders) over that span, so two commits of
        the same files never leave one's file beside the other's. Two renames are not one step: a hard kill
        between them leaves the files renamed so far beside the others' earlier versions, and the kept
        copies, which the next write of their target removes while no commit runs and the target is there.

        Anyone who may open a folder may hold its lock: a folder still held after maxWaitMilliseconds fails
        the commit, saying that another program holds it; waiting (when given) is told of each folder found
        held, once, before the wait, and stopRequested (when given), asked while it waits, ends the wait and
        fails the commit. A folder that cannot be locked (one you may write in but not read) fails it too. */
    static juce::Result commitTogether (std::initializer_list<AtomicFileWriter*> writers,
                                        const std::function<bool()>& stopRequested = nullptr,
                                        const std::function<void (const juce::File& folder)>& waiting = nullptr,
                                        int maxWaitMilliseconds = folderWaitMilliseconds);

    /** Why commitTogether could not lock the target's folder (one you may write in but not read); ok when
        it can. For callers that would rather find that out before the work than at the commit. */
    static juce::Result checkFolderLockable (const juce::File& target);

    /** For tests: called by commitTogether after each rename (with the number of renames done so far), while
        it holds its folders' locks. Set while no commit runs. */
    static std::function<void (int renamesDone)> afterRenameForTests;

    /** Drops what was written: the temporary file is removed, the target stays as it was. */
    void abandon();

    /** The file a write to target replaces: the target, or the file its links lead to. */
    static juce::File resolveTarget (const juce::File& target);

    /** Why a write to target would be refused before a byte is written (a target that exists and is not a
        regular file, a missing folder); ok when it may be written. */
    static juce::Result checkTarget (const juce::File& target);

    /** One-shot forms. */
    static juce::Result writeFile (const juce::File& target, const void* data, size_t numBytes);
    /** The text's UTF-8 bytes, as they stand (no byte-order mark, line endings unchanged). */
    static juce::Result writeText (const juce::File& target, const juce::String& text);

    juce::File getTemporaryFile() const { return temporary; }

    /** From now on, the writers of this process note their temporary files for exitRemovingTemporaryFiles.
        For a tool, before it makes a writer; the plug-in's writers take no lock for it. */
    static void noteTemporaryFiles();

    /** Ends the process at once with `status`, from any thread: for a tool stopped during work that looks at no
        stop request. The temporary files of writers made since noteTemporaryFiles are removed first, so that
        none is left behind and every target is as it was (or as a commit that had renamed left it); a writer
        about to make one meanwhile waits for the end. Ends a commitTogether that has begun renaming as a hard
        kill would. */
    [[noreturn]] static void exitRemovingTemporaryFiles (int status);

    /** True for a name of the writer's temporary files (".<name>.tmp-" and 16 hex digits): a write that was
        in progress, or one a killed process left behind, never a file of the user's (copies and packages
        leave them out). */
    static bool isTemporaryFileName (const juce::String& fileName);

private:
    class Stream;

    bool writeAt (juce::int64 offset, const void* data, size_t numBytes);
    /** Everything a commit does before its rename; on failure the temporary file is gone. */
    juce::Result finish();
    /** The rename over the target, after finish. */
    bool place();
    /** After the rename: lets the temporary file's lock go and syncs the folder. */
    void settle();
    /** Keeps the file under a fresh kept-copy name (for putting it back); none when that failed. */
    static juce::File keepAside (const juce::File& file, int& error);
    void fail (const juce::String& what, int error);
    void removeTemporary();
    void releaseLock();

    juce::File target, resolved, temporary;
    int fd = -1;
    int lockHolder = -1; // a second handle on the temporary file that keeps its lock past the close
    juce::int64 end = 0; // one past the last byte written
    juce::String error;
    bool streamOpen = false, committed = false;

    JUCE_DECLARE_NON_COPYABLE (AtomicFileWriter)
};

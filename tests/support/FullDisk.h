#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace testsupport
{
    /** A folder on a disk that is full, or nearly so, for the tests of every door that writes files.

        Where the test may mount (root), a small tmpfs is mounted over the folder in a private mount
        namespace of the calling thread (only that thread and the processes it starts see it), and fill()
        takes all of its space but `room` bytes (whole pages). Elsewhere fill() limits every file this
        process and the processes it starts write to `room` bytes (RLIMIT_FSIZE, SIGXFSZ ignored), which
        fails the same writes. SULCATO_FULL_DISK=limit chooses the limit even where a mount is possible.

        Make it over an existing folder, put in the files that must survive, fill(), run the door and check,
        then let it go: the destructor unmounts (everything written there goes) or lifts the limit. The
        thread that made it must run the door. */
    class FullDisk
    {
    public:
        explicit FullDisk (const juce::File& folder);
        ~FullDisk();

        /** Leaves room bytes: 0 fails the first byte, more lets a write start and fail part way. */
        void fill (juce::int64 room);

        /** True when a tmpfs is mounted over the folder (the folder is a mount point). */
        bool isMounted() const { return mounted; }

        /** "tmpfs" or "file-size limit", for failure messages. */
        juce::String describe() const { return mounted ? "tmpfs" : "file-size limit"; }

        /** The file fill() takes the space with (tmpfs only), at the folder's root. */
        static constexpr const char* fillerName = ".full-disk-filler";

    private:
        juce::File folder;
        bool mounted = false, limited = false;
        juce::int64 previousCurrent = 0;
        void (*previousHandler) (int) = nullptr;

        JUCE_DECLARE_NON_COPYABLE (FullDisk)
    };

    /** Every file below a folder, hidden ones included, by relative path, with its bytes; a link is listed
        by what it points to and never followed. The filler of a FullDisk is left out. */
    std::map<juce::String, juce::String> filesBelow (const juce::File& folder);

    /** The verdict of a write that must be refused: "refused with a message, nothing lost" when it was
        refused, said so in a non-empty message and left the files as they were; otherwise what went wrong. */
    juce::String refusalVerdict (bool refused, const juce::String& message, const std::map<juce::String, juce::String>& before,
                                 const std::map<juce::String, juce::String>& after);

    inline const juce::String refusedNothingLost { "refused with a message, nothing lost" };
}

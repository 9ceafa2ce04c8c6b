#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading files that anyone may have put where the program looks, or that the user names: the settings and
    preset files of the maker folder, the help override, audio files to render or analyse. Only a regular
    file is read (a link is followed to what it names). Anything else is refused before it is opened, with a
    reason: a named pipe (opening one blocks until something writes to it), a device (/dev/zero never ends;
    opening some devices acts on them), a socket or a folder. What the check saw is checked again on the open
    file, so one swapped in between is refused too, and opening never blocks.

    A reason is a phrase that follows "it " or the file's name ("is a named pipe, not a regular file").
    Some reasons are the system's, not the file's: a call that failed (no file descriptor or memory left, a
    read error, a lease another program holds) says nothing of what lies at the path, and reading again later
    may succeed; the reason then ends with the system's words ("cannot be opened (Too many open files)").
    POSIX. Any thread; no locks. */
namespace OutsideFile
{
    /** Why the file must not be read; empty for a regular file. Examines it without opening it (stat), which
        never blocks. */
    juce::String checkRegular (const juce::File& file);

    /** The whole file, when it is regular and holds at most maxBytes (counted as it is read: some regular
        files, such as those of /proc, report no size). False, with the reason, otherwise; bytes are then
        empty. bySystem, when given, is set when the reason is the system's (see above) rather than what lies
        at the path, and cleared otherwise. */
    bool readWhole (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes, juce::String& whyNot,
                    bool* bySystem = nullptr);

    /** A seekable stream over a regular file, or null with the reason. For readers that take the file in
        pieces (audio decoders). */
    std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::String& whyNot);

    /** A size in the form the reasons use: "256 KB", "16 MB", "1000 bytes". */
    juce::String describeSize (juce::uint64 bytes);
}

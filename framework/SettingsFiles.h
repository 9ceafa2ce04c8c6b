#pragma once

#include "framework/OutsideXml.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

/** Where and how the framework keeps its per-user files: the maker folder "Quorvane Labs" below JUCE's
    user application-data folder, one XML text format for every file, atomic writes, the two process-wide
    locks. */

/** The maker folder. Any thread. */
juce::File settingsFolder();

/** The full path of a file in the maker folder; an empty name gives the folder itself. Any thread. */
juce::String settingsFilePath (const juce::String& fileName);

/** Fills the one text format that every settings and configuration file is written with: default XML
    declaration with "UTF-8", lines wrapped at 255 characters, "\r\n" new lines, no document type. */
void makeXmlTextFormat (juce::XmlElement::TextFormat& format);

/** The process-wide text format (made once). */
const juce::XmlElement::TextFormat& settingsTextFormat();

/** The modification time of a file in milliseconds since 1970, 0 when it cannot be examined. */
juce::int64 fileTimeMillis (const juce::File& file);

/** Writes a document through the AtomicFileWriter, so a reader never sees half a file and a failed write
    (a full disk included) leaves the old file intact, returns false and is told (takeSettingsNotices). Text
    that readSettingsXml would refuse (past maxSettingsFileBytes or another limit of OutsideXml::settingsFile,
    which a document read from a file within them can pass once written out) is not written: the file stays
    as it was, and that too returns false and is told. The new file's modification time always differs from
    the old one's (file times have whole-second resolution, so two writes within one second would otherwise
    look like no change to other instances; the time then steps one second ahead). Returns the success.
    Message thread (or any thread holding the file's lock). */
bool writeSettingsXml (const juce::XmlElement& document, const juce::File& file);

/** The largest settings file read, in bytes of the file however many its text takes decoded
    (OutsideXml::settingsFile holds this and the other limits of its document, which count the decoded
    text); a file at the path may be anything. */
constexpr size_t maxSettingsFileBytes = OutsideXml::settingsFile.bytes;

/** Parses a settings file; null when it is missing, is no regular file (a named pipe, a device, a folder),
    is larger than maxSettingsFileBytes or does not parse (OutsideXml, within the other limits of
    OutsideXml::settingsFile), or could not be read for a reason of the system's (readSettingsForLoad).
    whyNot, when given, then names the file and says why; held, when given, receives what a file that parsed
    holds (its bytes those of the file). Never blocks on what lies at the path. */
std::unique_ptr<juce::XmlElement> readSettingsXml (const juce::File& file, juce::String* whyNot = nullptr,
                                                   OutsideXml::Sizes* held = nullptr);

/** readSettingsXml for a load, which also tells a file that could not be read for now: readLater is set when
    the reason is the system's (no file descriptor or memory left, a read error: OutsideFile), which says
    nothing of what the file holds. Such a file must be neither set aside nor written over: it is kept as it
    is, the user is told (takeSettingsNotices) and what it holds is read when it can be. */
std::unique_ptr<juce::XmlElement> readSettingsForLoad (const juce::File& file, bool& readLater);

/** Moves a file that could not be read aside (to "<name>.unreadable", or "<name>.unreadable2" and so on when
    that exists) so that a fresh document can be written without losing what was in it, and tells the user
    (takeSettingsNotices): which file, where it now is, and why (`why` follows the file's name: "is larger
    than 16 MB"). Returns false when the move failed (also told); callers must not overwrite the file then. */
bool moveUnreadableFileAside (const juce::File& file, const juce::String& why);

/** The document of a settings file about to be rewritten: the file's, or a fresh settings root when there is
    no file or what lies there cannot be read, in which case it has been moved aside first
    (moveUnreadableFileAside). Null when it could not be moved, or could not be read for now (see
    readSettingsForLoad; told, never moved): the caller must not write then. Under the file's lock. */
std::unique_ptr<juce::XmlElement> readSettingsForRewrite (const juce::File& file);

/** What happened to the settings files that the user must be told of, one sentence each, starting in lower
    case: a file set aside (see moveUnreadableFileAside), one left as it was because it could not be read for
    now (readSettingsForLoad), a rewrite that failed (writeSettingsXml). Taking
    them empties the list, so each is said once: the render tool prints them, the first editor to take them
    shows them; the same notice waits only once. Any thread. */
juce::StringArray takeSettingsNotices();

/** Process-wide: guards the notices not yet taken, held only while one is told or they are taken. A forked child
    finds it free (and the notices whole, or none where another thread held it at the fork). */
std::mutex& settingsNoticesLock();

/** True when the root tag is "QuorvaneLabs", ignoring case. */
bool isSettingsRoot (const juce::XmlElement* root);

/** The root tag of every settings and configuration file. */
inline const char* const settingsRootTag = "QuorvaneLabs";

/** Process-wide, shared by every instance: guards the shared product configuration document. Lock order:
    an instance lock, then settingsLock, then presetsFileLock. */
juce::CriticalSection& settingsLock();

/** Process-wide: serialises loading the product configuration file and every preset-file operation. */
juce::CriticalSection& presetsFileLock();

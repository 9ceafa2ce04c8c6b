#pragma once

#include <juce_core/juce_core.h>

#include <memory>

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
    (a full disk included) leaves the old file intact and returns false. The new file's modification time
    always differs from the old one's (file times have whole-second resolution, so two writes within one
    second would otherwise look like no change to other instances; the time then steps one second ahead).
    Returns the success. Message thread (or any thread holding the file's lock). */
bool writeSettingsXml (const juce::XmlElement& document, const juce::File& file);

/** The largest settings file read: far above anything the framework writes (a few user presets, the
    settings of a few products), and a file at the path may be anything. */
constexpr size_t maxSettingsFileBytes = 16 << 20;

/** Parses a settings file; null when it is missing, is no regular file (a named pipe, a device, a folder),
    is larger than maxSettingsFileBytes or does not parse (OutsideXml). whyNot, when given, then names the
    file and says why. Never blocks on what lies at the path. */
std::unique_ptr<juce::XmlElement> readSettingsXml (const juce::File& file, juce::String* whyNot = nullptr);

/** Moves a file that does not parse aside (to a new "<name>.unreadable-N" sibling) so that a fresh
    document can be written without losing what was in it. Returns false when the move failed; callers
    must not overwrite the file then. */
bool moveUnreadableFileAside (const juce::File& file);

/** True when the root tag is "QuorvaneLabs", ignoring case. */
bool isSettingsRoot (const juce::XmlElement* root);

/** The root tag of every settings and configuration file. */
inline const char* const settingsRootTag = "QuorvaneLabs";

/** Process-wide, shared by every instance: guards the shared product configuration document. Lock order:
    an instance lock, then settingsLock, then presetsFileLock. */
juce::CriticalSection& settingsLock();

/** Process-wide: serialises loading the product configuration file and every preset-file operation. */
juce::CriticalSection& presetsFileLock();

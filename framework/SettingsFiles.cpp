#include "framework/SettingsFiles.h"

#include "framework/AtomicFileWriter.h"
#include "framework/FrameworkInfo.h"
#include "framework/OutsideFile.h"
#include "framework/OutsideText.h"
#include "framework/OutsideXml.h"

#include "dsp/AudioMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (FrameworkInfo::makerName);
}

juce::String settingsFilePath (const juce::String& fileName)
{
    const auto folder = settingsFolder();
    if (fileName.isEmpty())
        return folder.getFullPathName();
    return folder.getChildFile (fileName).getFullPathName();
}

void makeXmlTextFormat (juce::XmlElement::TextFormat& format)
{
    format = juce::XmlElement::TextFormat();
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.addDefaultHeader = true;
    format.lineWrapLength = 255;
    format.newLineChars = "\r\n";
}

const juce::XmlElement::TextFormat& settingsTextFormat()
{
    static const juce::XmlElement::TextFormat format = []
    {
        juce::XmlElement::TextFormat f;
        makeXmlTextFormat (f);
        return f;
    }();
    return format;
}

juce::int64 fileTimeMillis (const juce::File& file)
{
    if (! file.existsAsFile())
        return 0;
    return file.getLastModificationTime().toMilliseconds();
}

namespace
{
    /** The notices not yet taken. */
    struct Notices
    {
        std::mutex lock;
        juce::StringArray pending;
    };

    Notices& notices()
    {
        static Notices instance;
        return instance;
    }

    // A fork copies the list as the parent's threads go on: it takes the lock where it is free, so that the child
    // finds the list whole; where another thread holds it (telling or taking a notice) the child starts with
    // none, the copy maybe halfway through a change (forgotten, never freed there). The fork never waits for it.
    bool noticesTakenByFork = false; // forks come one at a time

    void takeNoticesForFork() { noticesTakenByFork = notices().lock.try_lock(); }

    void letGoOfNoticesAfterFork()
    {
        if (noticesTakenByFork)
            notices().lock.unlock();
    }

    void remakeNoticesInChild()
    {
        auto& n = notices();
        AudioMemory::remakeInChild (n.lock);
        if (! noticesTakenByFork)
            ::new (&n.pending) juce::StringArray();
    }

    // As the library loads, the list made first: a child would wait for ever on a one-time set-up that another
    // thread was in at the fork.
    [[maybe_unused]] const bool noticesForkLockAdded = (notices(),
                                                        AudioMemory::addForkLock (takeNoticesForFork, letGoOfNoticesAfterFork, remakeNoticesInChild),
                                                        true);

    // Far more than a session sets aside or fails to write; a list nobody takes stays small.
    constexpr int maxPendingNotices = 32;

    /** Adds a notice unless the same one waits already (a disk that stays full fails every write alike). */
    void addNotice (const juce::String& text)
    {
        auto& n = notices();
        const std::lock_guard<std::mutex> held (n.lock);
        if (n.pending.size() < maxPendingNotices)
            n.pending.addIfNotAlreadyThere (text);
    }

    /** A stream that counts what is written to it and keeps none of it. */
    class CountingStream final : public juce::OutputStream
    {
    public:
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return written; }
        bool write (const void*, size_t numBytes) override
        {
            written += (juce::int64) numBytes;
            return true;
        }

    private:
        juce::int64 written = 0;
    };

    /** The file's document, or null with the reason in the form that follows its name; bySystem tells a reason
        of the system's. */
    std::unique_ptr<juce::XmlElement> readSettings (const juce::File& file, juce::String& why, OutsideXml::Sizes* held,
                                                    bool* bySystem = nullptr)
    {
        // Read whole and decoded before parsing: JUCE's file parser reads the bytes as UTF-8 unchecked, and a
        // byte sequence that is not UTF-8 can make it read past the end or never finish. UTF-8 when
        // well-formed, UTF-16 with a byte-order mark, otherwise Windows-1252.
        juce::MemoryBlock bytes;
        if (! OutsideFile::readWhole (file, maxSettingsFileBytes, bytes, why, bySystem))
            return nullptr;
        // The size limit is the file's, and held to as it is read: decoded, its text may take more bytes (three
        // of UTF-8 for a euro sign of Windows-1252, half as many again as UTF-16), and a file within the limit is
        // read, its presets with it. The parser's work is held to the other limits, counted on the text.
        const auto text = OutsideText::decode (bytes.getData(), bytes.getSize());
        auto limits = OutsideXml::settingsFile;
        limits.bytes = std::max (limits.bytes, (size_t) text.getNumBytesAsUTF8());
        auto root = OutsideXml::parse (text, limits, &why, held);
        if (root != nullptr && held != nullptr)
            held->bytes = bytes.getSize();
        return root;
    }

    /** readSettings that tells the user of a file it could not read for now. */
    std::unique_ptr<juce::XmlElement> readSettingsOrTell (const juce::File& file, juce::String& why, bool& readLater)
    {
        auto root = readSettings (file, why, nullptr, &readLater);
        // A descriptor or memory limit, a lease, a read error: the file may well be whole, its presets with it.
        if (readLater)
            addNotice ("the settings file " + file.getFullPathName() + " " + why
                       + ": it was left as it was, with the presets and settings it holds, which are used once it can be"
                         " read; nothing is saved in it until then");
        return root;
    }
}

std::mutex& settingsNoticesLock() { return notices().lock; }

juce::StringArray takeSettingsNotices()
{
    auto& n = notices();
    const std::lock_guard<std::mutex> held (n.lock);
    juce::StringArray taken;
    taken.swapWith (n.pending);
    return taken;
}

bool writeSettingsXml (const juce::XmlElement& document, const juce::File& file)
{
    // A document can come out larger than the file it was read from: JUCE's writer writes every character
    // outside ASCII as a reference ("&#233;" for the two bytes of an e acute) and breaks and indents lines.
    // A file past what a read takes would be set aside at its next read, the presets in it with it: the
    // save is refused instead and the file kept as it was. Its size is counted before its text is made,
    // which for 16 MB takes a quarter of a second (three times over as an instance adds its settings to a
    // file that cannot take them).
    CountingStream counted;
    document.writeTo (counted, settingsTextFormat());
    OutsideXml::Sizes sizes;
    sizes.bytes = (size_t) counted.getPosition();
    auto why = OutsideXml::exceeded (sizes, OutsideXml::settingsFile);
    juce::String text;
    if (why.isEmpty())
        text = document.toString (settingsTextFormat());
    if (why.isNotEmpty() || OutsideXml::parse (text, OutsideXml::settingsFile, &why) == nullptr)
    {
        addNotice ("the settings were not saved: the settings file " + file.getFullPathName() + " would have grown to a file that " + why
                   + ", which could not be read back; it was kept as it was");
        return false;
    }
    const auto before = fileTimeMillis (file);
    const auto written = AtomicFileWriter::writeText (file, text);
    if (written.failed())
    {
        addNotice ("the settings were not saved: " + written.getErrorMessage());
        return false;
    }
    const auto after = fileTimeMillis (file);
    // File times have whole-second resolution here: step to the next second so the change is visible.
    if (before != 0 && after <= before)
        file.setLastModificationTime (juce::Time (before + 1000));
    return true;
}

std::unique_ptr<juce::XmlElement> readSettingsXml (const juce::File& file, juce::String* whyNot, OutsideXml::Sizes* held)
{
    juce::String why;
    auto root = readSettings (file, why, held);
    if (whyNot != nullptr)
        *whyNot = why.isEmpty() ? juce::String() : file.getFullPathName() + " " + why;
    return root;
}

std::unique_ptr<juce::XmlElement> readSettingsForLoad (const juce::File& file, bool& readLater)
{
    juce::String why;
    return readSettingsOrTell (file, why, readLater);
}

bool moveUnreadableFileAside (const juce::File& file, const juce::String& why)
{
    if (! file.exists())
        return true;
    const auto backup = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".unreadable", {}, false);
    const auto what = "the settings file " + file.getFullPathName() + " " + why;
    if (::rename (file.getFullPathName().toRawUTF8(), backup.getFullPathName().toRawUTF8()) != 0)
    {
        const int renameError = errno;
        addNotice (what + " and could not be set aside (" + juce::String (std::strerror (renameError)) + "): the settings were not saved");
        return false;
    }
    addNotice (what + ": it was set aside as " + backup.getFullPathName()
               + " (with the presets and settings it holds) and a new one was started");
    return true;
}

std::unique_ptr<juce::XmlElement> readSettingsForRewrite (const juce::File& file)
{
    juce::String why;
    bool readLater = false;
    auto root = readSettingsOrTell (file, why, readLater);
    if (isSettingsRoot (root.get()))
        return root;
    if (readLater)
        return nullptr;
    // Never destroy a file that cannot be read (it may hold the user's presets): keep it beside the new one.
    if (file.exists())
        if (! moveUnreadableFileAside (file, why.isNotEmpty() ? why : juce::String ("holds no ") + settingsRootTag + " settings"))
            return nullptr;
    return std::make_unique<juce::XmlElement> (settingsRootTag);
}

bool isSettingsRoot (const juce::XmlElement* root)
{
    return root != nullptr && root->getTagName().equalsIgnoreCase (settingsRootTag);
}

juce::CriticalSection& settingsLock()
{
    static juce::CriticalSection lock;
    return lock;
}

juce::CriticalSection& presetsFileLock()
{
    static juce::CriticalSection lock;
    return lock;
}

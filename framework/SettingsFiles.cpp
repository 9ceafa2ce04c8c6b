#include "framework/SettingsFiles.h"

#include "framework/AtomicFileWriter.h"
#include "framework/FrameworkInfo.h"
#include "framework/OutsideFile.h"
#include "framework/OutsideText.h"
#include "framework/OutsideXml.h"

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

bool writeSettingsXml (const juce::XmlElement& document, const juce::File& file)
{
    const auto before = fileTimeMillis (file);
    if (AtomicFileWriter::writeText (file, document.toString (settingsTextFormat())).failed())
        return false;
    const auto after = fileTimeMillis (file);
    // File times have whole-second resolution here: step to the next second so the change is visible.
    if (before != 0 && after <= before)
        file.setLastModificationTime (juce::Time (before + 1000));
    return true;
}

std::unique_ptr<juce::XmlElement> readSettingsXml (const juce::File& file, juce::String* whyNot)
{
    // Read whole and decoded before parsing: JUCE's file parser reads the bytes as UTF-8 unchecked, and a
    // byte sequence that is not UTF-8 can make it read past the end or never finish. UTF-8 when
    // well-formed, UTF-16 with a byte-order mark, otherwise Windows-1252.
    juce::String why;
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> root;
    if (OutsideFile::readWhole (file, maxSettingsFileBytes, bytes, why))
        root = OutsideXml::parse (OutsideText::decode (bytes.getData(), bytes.getSize()), &why);
    if (whyNot != nullptr)
        *whyNot = why.isEmpty() ? juce::String() : file.getFullPathName() + " " + why;
    return root;
}

bool moveUnreadableFileAside (const juce::File& file)
{
    if (! file.exists())
        return true;
    const auto backup = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".unreadable", {}, false);
    return file.moveFileTo (backup);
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

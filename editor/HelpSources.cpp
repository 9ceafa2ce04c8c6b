#include "editor/HelpSources.h"

#include "framework/OutsideFile.h"
#include "framework/OutsideText.h"
#include "framework/SettingsFiles.h"

#include "BinaryData.h"

namespace
{
    juce::String resourceText (const char* name)
    {
        int size = 0;
        if (const char* data = BinaryData::getNamedResource (name, size))
            return juce::String::fromUTF8 (data, size);
        return {};
    }

    // Follows a JSON string's escapes and closing quote: true when c belongs to the string being read.
    // quote is the character that opened it, 0 outside strings: JUCE's parser takes single quotes too, so
    // a double quote inside a single-quoted string ends nothing.
    bool stepThroughString (juce::juce_wchar c, juce::juce_wchar& quote, bool& escaped) noexcept
    {
        if (quote == 0)
            return false;
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == quote)
            quote = 0;
        return true;
    }

    bool isQuote (juce::juce_wchar c) noexcept { return c == '"' || c == '\''; }

    juce::var parseJson (const juce::String& text)
    {
        juce::var result;
        if (text.isEmpty() || juce::JSON::parse (text, result).failed())
            return {};
        return result;
    }

    // A match replaces the texts of an earlier one, but a tip needs a title: an empty one keeps the earlier
    // title (a user file that rewrites only a description), and with none before the match gives nothing,
    // never a description without a title.
    void take (HelpSources::Entry& entry, const juce::String& title, const juce::String& description)
    {
        if (title.isEmpty() && entry.title.isEmpty())
            return;
        if (title.isNotEmpty())
            entry.title = title;
        entry.description = description;
    }

    void lookupXml (const juce::XmlElement* xml, const juce::String& id, HelpSources::Entry& entry)
    {
        if (xml == nullptr)
            return;
        for (auto* child : xml->getChildIterator())
        {
            if (child->getTagName() != id)
                continue;
            take (entry, child->hasAttribute ("title") ? child->getStringAttribute ("title") : juce::String ("Warning: Missing headline"),
                  child->getAllSubText());
        }
    }

    void lookupJson (const juce::var& json, const juce::String& id, HelpSources::Entry& entry)
    {
        auto* root = json.getDynamicObject();
        if (root == nullptr)
            return;
        auto* help = root->getProperty ("help").getDynamicObject();
        if (help == nullptr)
            return;
        auto* item = help->getProperty (id).getDynamicObject();
        if (item == nullptr)
            return;
        take (entry, item->hasProperty ("title") ? item->getProperty ("title").toString() : juce::String ("Error: title"),
              item->hasProperty ("description") ? item->getProperty ("description").toString() : juce::String ("Error: description"));
    }
}

void HelpSources::loadEmbedded()
{
    productXml = juce::parseXML (resourceText ("help_xml"));
    frameworkXml = juce::parseXML (resourceText ("defaultHelp_xml"));
    productJson = parseJson (resourceText ("help_json"));
    frameworkJson = parseJson (resourceText ("defaultHelp_json"));
}

juce::File HelpSources::userFile() { return juce::File (settingsFilePath ("VEK Sulcato ZAN_help.json")); }

bool HelpSources::numbersFit (const juce::String& json)
{
    // JUCE reads a number's integer part into 64 bits and its exponent into 32 without a check; the
    // fraction is cut to significant digits.
    enum class Part { none, integer, fraction, exponent } part = Part::none;
    int digits = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false, afterMinus = false;
    for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (stepThroughString (c, quote, escaped))
            continue;
        // JUCE takes whatever follows a minus sign (after blanks) as its first digit.
        if (afterMinus)
        {
            if (juce::CharacterFunctions::isWhitespace (c))
                continue;
            if (! juce::CharacterFunctions::isDigit (c))
                return false;
            afterMinus = false;
        }
        if (juce::CharacterFunctions::isDigit (c))
        {
            if (part == Part::none)
            {
                part = Part::integer;
                digits = 0;
            }
            ++digits;
            if ((part == Part::integer && digits > maxIntegerDigits) || (part == Part::exponent && digits > maxExponentDigits))
                return false;
        }
        else if (c == '.' && part == Part::integer)
            part = Part::fraction;
        else if ((c == 'e' || c == 'E') && part != Part::none)
        {
            part = Part::exponent;
            digits = 0;
        }
        else if (! ((c == '+' || c == '-') && part == Part::exponent && digits == 0))
        {
            part = Part::none;
            quote = isQuote (c) ? c : 0;
            afterMinus = c == '-';
        }
    }
    return true;
}

bool HelpSources::nestsAtMost (const juce::String& json, int maxDepth)
{
    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;
    for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (stepThroughString (c, quote, escaped))
            continue;
        if (isQuote (c))
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

juce::var HelpSources::parseUserHelp (const void* data, size_t numBytes, juce::String& error)
{
    if ((juce::int64) numBytes > maxUserFileBytes)
    {
        error = "The help file is larger than 256 KB.";
        return {};
    }
    const auto text = OutsideText::decode (data, numBytes);
    if (! nestsAtMost (text, maxNesting))
    {
        error = "The help file nests deeper than " + juce::String (maxNesting) + " levels.";
        return {};
    }
    if (! numbersFit (text))
    {
        error = "The help file holds a number too long to read.";
        return {};
    }
    juce::var result;
    const auto parsed = juce::JSON::parse (text, result);
    if (parsed.failed())
    {
        error = parsed.getErrorMessage();
        return {};
    }
    return result;
}

bool HelpSources::loadUserFile (const juce::File& file, juce::String& error)
{
    userJson = juce::var();
    if (! file.existsAsFile())
        return true;

    // A named pipe or a device there would block the editor or never end: only a regular file is read.
    juce::MemoryBlock bytes;
    juce::String why;
    if (! OutsideFile::readWhole (file, (size_t) maxUserFileBytes, bytes, why))
    {
        error = "The help file " + why + ".";
        return false;
    }
    userJson = parseUserHelp (bytes.getData(), bytes.getSize(), error);
    return ! userJson.isVoid();
}

HelpSources::Entry HelpSources::lookup (const juce::String& id) const
{
    Entry entry;
    if (id.isEmpty())
        return entry;
    lookupXml (productXml.get(), id, entry);
    lookupXml (frameworkXml.get(), id, entry);
    lookupJson (productJson, id, entry);
    lookupJson (frameworkJson, id, entry);
    lookupJson (userJson, id, entry);
    return entry;
}

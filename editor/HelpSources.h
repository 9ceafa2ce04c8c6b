#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The texts of help mode, looked up by help id in five sources; a later source's entry replaces an
    earlier one's: the product XML ("help_xml"), the framework XML ("defaultHelp_xml"), the product JSON
    ("help_json"), the framework JSON ("defaultHelp_json") and the user's override file
    ("<maker folder>/VEK Sulcato ZAN_help.json").

    Formats. XML: root `helpResources`, one child per id (tag = id) with the attribute `title` and the
    description as its text. JSON: {"help": {"<id>": {"title": "...", "description": "..."}}}.

    The user's file is outside input: only a regular file of at most 256 KB is read (OutsideFile), decoded
    as any file of ours (OutsideText), and nesting deeper than 32 is refused before the parser sees it.
    Message thread (read once per help mode). */
class HelpSources
{
public:
    struct Entry
    {
        juce::String title, description;
    };

    static constexpr juce::int64 maxUserFileBytes = 256 * 1024;
    static constexpr int maxNesting = 32;
    /** JUCE's JSON parser reads integers into 64 bits and exponents into 32 without a check: longer digit
        runs overflow them. */
    static constexpr int maxIntegerDigits = 18, maxExponentDigits = 9;

    HelpSources() = default;

    /** Reads the four embedded resources. */
    void loadEmbedded();
    /** Reads the user's file when it exists and is no folder; false (and the error text) when it exists but
        was refused: it is no regular file (a named pipe, a device), too large, or does not parse. */
    bool loadUserFile (const juce::File& file, juce::String& error);

    /** Replaces one source (tests, and the fuzzer): xml for the two XML sources, json for the others. */
    void setProductXml (std::unique_ptr<juce::XmlElement> xml) { productXml = std::move (xml); }
    void setFrameworkXml (std::unique_ptr<juce::XmlElement> xml) { frameworkXml = std::move (xml); }
    void setProductJson (const juce::var& v) { productJson = v; }
    void setFrameworkJson (const juce::var& v) { frameworkJson = v; }
    void setUserJson (const juce::var& v) { userJson = v; }

    /** The entry for an id: an empty title when no source defines it. A JSON entry without "title" or
        "description" gives "Error: title" / "Error: description"; an XML entry without a title gives
        "Warning: Missing headline". An entry whose title is empty keeps the title of the source before it
        (and gives its own description), or gives nothing when none came before: never a description
        without a title. */
    Entry lookup (const juce::String& id) const;

    /** The user's override file: the maker folder's "VEK Sulcato ZAN_help.json". */
    static juce::File userFile();

    /** Parses the bytes of a user help file within the limits above; a void var and the error text when
        refused or broken. */
    static juce::var parseUserHelp (const void* data, size_t numBytes, juce::String& error);

    /** True when the text's brackets and braces (outside strings, single- or double-quoted) nest at most
        maxDepth deep. */
    static bool nestsAtMost (const juce::String& json, int maxDepth);

    /** True when no number outside strings has an integer part or exponent longer than JUCE's JSON parser
        reads without overflow. */
    static bool numbersFit (const juce::String& json);

private:
    std::unique_ptr<juce::XmlElement> productXml, frameworkXml;
    juce::var productJson, frameworkJson, userJson;
};

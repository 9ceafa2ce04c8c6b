/*
 * Loads embedded shader files, cuts one stage out of a combined text and checks a stage for
 * core-profile rules. embedded supplies the text, split picks the lines under a stage's marker,
 * and check returns an empty string when it finds nothing to report.
 */
#include "inspection/ShaderSource.h"

#include "BinaryData.h"

namespace ShaderSource
{
// Marker lines switch taking on or off and are themselves dropped, as is anything before the first
// marker. Several sections of the same stage are joined in order.
juce::String split (const juce::String& text, Stage stage)
{
    const char* const ownMarker = stage == Stage::vertex ? "#vertex___" : "#fragment___";
    const char* const otherMarker = stage == Stage::vertex ? "#fragment___" : "#vertex___";

    // No quote characters: a quote in a comment must not glue the lines after it together.
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    // A final line feed ends the last line; it does not start another.
    if (text.endsWithChar ('\n'))
        lines.remove (lines.size() - 1);

    juce::String result;
    bool taking = false;
    for (const auto& line : lines)
    {
        if (line.contains (ownMarker))
            taking = true;
        else if (line.contains (otherMarker))
            taking = false;
        else if (taking)
            result << line << "\n";
    }
    return result;
}

const juce::StringArray& removedNames()
{
    static const juce::StringArray names { "attribute", "varying", "gl_FragColor", "gl_FragData", "texture2D", "textureCube" };
    return names;
}

static bool isIdentifierCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
}

// Finds word only where no identifier character touches it: "texture2D" is not found in
// "texture2DLod". After a partial hit the search goes on one character further.
static bool containsWord (const juce::String& text, const juce::String& word)
{
    for (int at = text.indexOf (word); at >= 0; at = text.indexOf (at + 1, word))
    {
        const auto end = at + word.length();
        const bool startsWord = at == 0 || ! isIdentifierCharacter (text[at - 1]);
        const bool endsWord = end >= text.length() || ! isIdentifierCharacter (text[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// GLSL wants #version ahead of other code, so it must follow the stage marker directly. Comments
// are searched too: a removed name there is also reported.
juce::String check (const juce::String& stageText)
{
    const auto firstLine = stageText.upToFirstOccurrenceOf ("\n", false, false).trimCharactersAtEnd ("\r");
    if (firstLine != "#version 330 core")
        return "the first line is \"" + firstLine + "\", not \"#version 330 core\"";

    for (const auto& name : removedNames())
        if (containsWord (stageText, name))
            return "uses \"" + name + "\", which core-profile GLSL no longer has";

    return {};
}

juce::String embedded (const char* fileName)
{
    // The resource is looked up with underscores for dots, as in GrooveShader_shader. An unknown
    // name gives an empty string.
    const auto resourceName = juce::String (fileName).replaceCharacter ('.', '_');
    int size = 0;
    if (const char* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::String::fromUTF8 (data, size);
    return {};
}
}

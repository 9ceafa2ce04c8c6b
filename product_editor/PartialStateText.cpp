/*
 * Moves parameter settings through text as a single XML element with one attribute per parameter.
 * copyHalf writes one half of the parameters, and filterHalf reduces foreign text to the
 * attributes of one half. applyPasted is the way back into the state: it hands text on as it is,
 * or first lets convertOtherEdition rewrite a code that carries the other edition's tag. Rejected
 * text yields an empty string or false.
 */
#include "product_editor/PartialStateText.h"

#include "disc/DiscFormat.h"
#include "framework/DiscreteParameter.h"
#include "framework/FrameworkInfo.h"
#include "framework/NumberText.h"
#include "framework/OutsideXml.h"
#include "product/LatheDefaults.h"

#include <map>

const char* const PartialStateText::otherEditionTag = "VEKSulcatoKOR";

namespace
{
    const char* const partialAttribute = "_Partial_";

    juce::String singleLine (const juce::XmlElement& element)
    {
        juce::MemoryOutputStream out (256);
        element.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return out.toString();
    }

    /** Reads one choice attribute of the other edition's code with a parameter of its own choices. */
    bool readChoice (const juce::XmlElement& element, const char* id, const char* name, const char* choices, int& choice)
    {
        if (! element.hasAttribute (id))
            return false;
        // The range follows from the number of choices: "7|10|12" gives three, so 0 to 2.
        const DiscreteParameter parameter (id, name, {}, 0, juce::StringArray::fromTokens (choices, "|", {}).size() - 1, 0, choices);
        double value = 0.0;
        // The range test is written as a negated "inside", so not-a-number is refused as well. On
        // failure the caller's choice keeps its old value.
        if (! parameter.textToValue (element.getStringAttribute (id), value) || ! (value >= parameter.getMinimum() && value <= parameter.getMaximum()))
            return false;
        choice = (int) std::lround (value);
        return true;
    }
}

bool PartialStateText::isInHalf (int parameterIndex, Half half) noexcept
{
    const bool processor = parameterIndex >= firstProcessorIndex && parameterIndex <= lastProcessorIndex;
    // Comparing the two truths serves both cases: an index outside the processor range belongs to
    // the half that is not the processors.
    return processor == (half == Half::processors);
}

juce::String PartialStateText::copyHalf (const ParamStateManager& state, Half half)
{
    juce::XmlElement element (FrameworkInfo::productNameWithoutBlanks());
    element.setAttribute (partialAttribute, "1");
    for (int j = 0; j < state.getNumParameters(); ++j)
        if (isInHalf (j, half))
            element.setAttribute (state.getParameter (j).getID(), state.getParameterText (j));
    return singleLine (element);
}

juce::String PartialStateText::filterHalf (const juce::String& clipboard, Half half, const ParamStateManager& state, int* keptParameters)
{
    // Cleared before the early returns, so a caller sees 0 for refused text too.
    if (keptParameters != nullptr)
        *keptParameters = 0;
    if (clipboard.length() > ParamManager::maxStateCodeLength)
        return {};
    const auto parsed = OutsideXml::parse (clipboard, OutsideXml::stateCode);
    if (parsed == nullptr)
        return {};

    std::map<juce::String, int> indexOfId;
    // emplace keeps the first index should an ID occur twice.
    for (int j = 0; j < state.getNumParameters(); ++j)
        indexOfId.emplace (state.getParameter (j).getID(), j);

    juce::XmlElement element (parsed->getTagName());
    for (int a = 0; a < parsed->getNumAttributes(); ++a)
    {
        // Attributes that name no known parameter, or one of the other half, are dropped. Values
        // are copied as text without being read.
        const auto found = indexOfId.find (parsed->getAttributeName (a));
        if (found != indexOfId.end() && isInHalf (found->second, half))
        {
            element.setAttribute (found->first, parsed->getAttributeValue (a));
            if (keptParameters != nullptr)
                ++*keptParameters;
        }
    }
    // Set even when nothing matched, so readable text never gives an empty result; the count of 0
    // tells that case apart.
    element.setAttribute (partialAttribute, "1");
    return singleLine (element);
}

juce::String PartialStateText::convertOtherEdition (const juce::String& text)
{
    const auto marker = juce::String ("<") + otherEditionTag;
    const int at = text.indexOf (marker);
    if (at < 0)
        return {};
    // Whatever precedes the tag is cut off. The parsed element serves only to read the four
    // choices below; the result is built from the text itself.
    const auto parsed = OutsideXml::parse (text.substring (at), OutsideXml::stateCode);
    if (parsed == nullptr)
        return {};

    int grooveWidth = 0, pitchMode = 0, imperial = 0, diameterType = 0;
    // All four must be present and readable; a single failure refuses the whole code.
    if (! readChoice (*parsed, "GrooveWidthPreset", "Groove Width", "Normal|Deep", grooveWidth)
        || ! readChoice (*parsed, "PitchModePreset", "Pitch Mode", "Variable Pitch|Fixed Pitch", pitchMode)
        || ! readChoice (*parsed, "ImperialDistances", "Imperial Distances", "Metric|Imperial", imperial)
        || ! readChoice (*parsed, "DiscDiameterType", "Disc Diameter", "7|10|12", diameterType))
        return {};

    LatheDefaults defaults;
    defaults.grooveWidthStyle = grooveWidth;
    defaults.pitchMode = pitchMode;
    defaults.imperial = imperial != 0;
    // readChoice has limited the index to 0 to 2, so the cast never sees a negative number.
    const auto& diameters = discFormatDiameters[(size_t) diameterType];

    juce::String converted;
    // Swaps the opening tag and puts the derived attributes right behind it. Everything after the
    // old tag name follows unchanged, so the code's own attributes and its closing stay in place.
    converted << "<" << FrameworkInfo::productNameWithoutBlanks() << " " << formatGrooveWidthPresetAttributes (defaults)
              << "DiscDiameterMinMM=\"" << NumberText::fixed (diameters.inner, 1) << "\" "
              << "DiscDiameterMaxMM=\"" << NumberText::fixed (diameters.outer, 1) << "\" "
              << "HPType=\"Static\" EllipticalHPType=\"Static\" VelocityLPType=\"Static\" "
              << " " << text.substring (at + marker.length());
    return converted;
}

bool PartialStateText::applyPasted (ParamStateManager& state, const juce::String& text)
{
    // Checked before the text is searched or parsed, so oversized text costs no more than its
    // length.
    if (text.length() > ParamManager::maxStateCodeLength)
        return false;
    if (! text.contains (juce::String ("<") + otherEditionTag))
        return state.applyStateCode (text);
    const auto converted = convertOtherEdition (text);
    // A failed conversion returns here without touching the state.
    return converted.isNotEmpty() && state.applyStateCode (converted);
}

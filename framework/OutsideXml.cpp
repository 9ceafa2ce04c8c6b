#include "framework/OutsideXml.h"

#include "framework/OutsideText.h"

namespace OutsideXml
{
namespace
{
    // A character reference after "&#" must be digits, ';' and a real character: JUCE's parser steps past
    // the end of the text when one is cut short ("&#x4" at the end), and writes any number it gets.
    bool isSoundCharacterReference (juce::String::CharPointerType p)
    {
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (;; ++p)
        {
            const auto c = *p;
            if (c == ';')
                break;
            const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (c)
                                  : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);
            if (digit < 0 || ++digits > 8)
                return false;
            code = code * (hex ? 16 : 10) + digit;
        }
        return digits > 0 && code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (! OutsideText::isWellFormed (text))
        return nullptr;

    // Inside an element, JUCE's parser skips a processing instruction while looking for the next tag,
    // then rolls back to read the text before it and skips it again: "<a><?x?>y</a>" loops for ever.
    bool insideRoot = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '&' && *p == '#')
        {
            if (! isSoundCharacterReference (p + 1))
                return nullptr;
            continue;
        }
        if (c != '<')
            continue;
        const auto next = *p;
        if (next == '?')
        {
            if (insideRoot)
                return nullptr;
        }
        else if (next != '!')
        {
            insideRoot = true;
        }
    }
    return juce::parseXML (text);
}
}

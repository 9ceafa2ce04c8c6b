#include "framework/OutsideXml.h"

namespace OutsideXml
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    // Inside an element, JUCE's parser skips a processing instruction while looking for the next tag,
    // then rolls back to read the text before it and skips it again: "<a><?x?>y</a>" loops for ever.
    bool insideRoot = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (p.getAndAdvance() != '<')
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

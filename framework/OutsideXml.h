#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing XML that comes from outside the program (state chunks, settings files, pasted share codes).
    Any thread; no locks. */
namespace OutsideXml
{
    /** juce::parseXML, except for documents JUCE 7.0.5's parser never returns from: null for a processing
        instruction ("<?...?>") after the root element has begun, which the product never writes (JUCE's
        writer escapes every '<' in text and attributes). Processing instructions and the declaration before
        the root element are fine. Also null for a character reference ("&#...;") that is cut short, is not
        all digits or names no character, which the parser reads past the end of the text for. Null too for a
        string whose UTF-8 is not well-formed (see OutsideText; decode outside bytes with it first). */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
}

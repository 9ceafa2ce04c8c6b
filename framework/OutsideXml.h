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
        the root element are fine. The text must be a valid string (decode outside bytes first). */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
}

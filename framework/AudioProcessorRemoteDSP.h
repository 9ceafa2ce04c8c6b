#pragma once

#include <juce_core/juce_core.h>

class DataTransport;

/** The abstract side of the editor-processor exchange: what a remote link needs of a processor.
    The reserved operations keep their slots so that the interface's layout stays stable; nothing in
    this system calls them. */
class AudioProcessorRemoteDSP
{
public:
    virtual ~AudioProcessorRemoteDSP() = default;

    virtual juce::int64 getReservedSize() const = 0;
    virtual void setRemote (DataTransport* transport) = 0;
    virtual int getItemCount() const { return 0; }
    virtual juce::String getItemName (int /*index*/) const { return {}; }
    virtual double reservedValue() const { return 0.0; }
    virtual void reservedAction() {}
    virtual bool handleMessage (int& tag, juce::var& message) = 0;

    /** The value as JUCE's default number text. */
    virtual juce::String valueToText (int /*index*/, float value) const { return juce::String (value); }

    /** Reads the text as a floating-point number (leading blanks skipped); always true. */
    virtual bool textToValue (int /*index*/, const juce::String& text, float& value) const
    {
        value = (float) text.getDoubleValue();
        return true;
    }

    virtual int reservedIndex() const { return -1; }
    virtual int reservedCount() const { return 0; }
};

/** A remote transport for the exchange's tagged messages. This system attaches none of its own. */
class DataTransport
{
public:
    virtual ~DataTransport() = default;

    /** True when the message was taken. */
    virtual bool send (int tag, const juce::var& message) = 0;

    /** True when a message was waiting; it is moved into tag and message. */
    virtual bool receive (int& tag, juce::var& message) = 0;
};

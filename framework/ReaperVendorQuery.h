#pragma once

#include <juce_core/juce_core.h>

/** Answers the two vendor-specific VST2 queries REAPER sends about parameters
    (`juce::VSTCallbackHandler::handleVstManufacturerSpecific`), bridge bound or not:

    - 8: value = parameter index; answers 0xbeef when the parameter has 1 or more steps, else 0.
    - 27: value = parameter index, ptr = a text buffer of `textBufferBytes` holding a text for that parameter;
      writes the text's normalised value formatted with "%f" back into the buffer (an empty text when the
      parameter cannot read it) and answers 0xbeef. A null buffer, or one with no terminating zero within
      `textBufferBytes`, answers 0 and is not written.
    - any other index answers 0.

    The host's pointer is never read or written past `textBufferBytes`.
    Threads: whichever thread the host sends the query on; the parameter access decides its own locking. */
class ReaperVendorQuery
{
public:
    /** How the queries reach the processor's parameters. An index outside the parameters (including -1 for
        a value that is not an int) should be answered from the fallback parameter. */
    class ParameterAccess
    {
    public:
        virtual ~ParameterAccess() = default;

        /** The parameter's number of steps (0 for a continuous parameter). */
        virtual int getNumSteps (int parameterIndex) const = 0;

        /** Reads text as a value of the parameter; on success writes its normalised value (0..1). */
        virtual bool textToNormalised (int parameterIndex, const juce::String& text, double& normalised) const = 0;
    };

    static constexpr juce::int32 isSteppedQuery = 8;
    static constexpr juce::int32 textToNormalisedQuery = 27;
    static constexpr juce::pointer_sized_int handledAnswer = 0xbeef;
    static constexpr size_t textBufferBytes = 256;

    /** The answer to handleVstManufacturerSpecific (index, value, ptr, opt). */
    static juce::pointer_sized_int handle (juce::int32 index, juce::pointer_sized_int value, void* ptr, float opt,
                                           const ParameterAccess& parameters);
};

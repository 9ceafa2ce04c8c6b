#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** Helpers shared by the libFuzzer targets in this folder. */
namespace fuzzsupport
{
    /** Points HOME at a fresh temporary folder for the rest of the process (removed at exit), so that a
        target that reads or writes settings files never touches the real user's files. Call it from
        LLVMFuzzerInitialize. Returns the folder. */
    juce::File useTemporaryHome();

    /** The input as a JUCE string, the way outside bytes become text in the product (OutsideText::decode).
        Every boundary that takes bytes from outside decodes or checks them so (JUCE's strings trust UTF-8
        blindly), so the targets get only strings that can really arrive. */
    juce::String toString (const uint8_t* data, size_t size);

    /** A plug-in state chunk from a non-empty input. First byte 'C': the rest is a whole chunk as a host
        stores it; otherwise the rest is the XML text, framed with a correct header so that mutations reach
        the state reader rather than the header checks. */
    juce::MemoryBlock chunkFromInput (const uint8_t* data, size_t size);

    /** Stops the fuzzer with a message when an invariant does not hold; libFuzzer records the input. */
    void check (bool condition, const char* what);
}

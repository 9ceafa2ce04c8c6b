#pragma once

#include <juce_core/juce_core.h>

/** A small record the processor answers as an array (e.g. the play head: position in seconds, playing, 1
    when the host gave the position). */
struct RemoteRecord
{
    double time = 0.0;
    bool flag = false;
    int integer = 0;
};

/** When value is an array: time = element 0, flag = element 1, integer = element 2, a missing element
    reading as 0 or false. Any other value leaves the record unchanged. */
void unpackRemoteRecord (RemoteRecord& record, const juce::var& value);

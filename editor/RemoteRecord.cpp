/*
 * Unpacks an array var into a record through a bounds-checked lookup, whose void var converts to 0
 * or false.
 */
#include "editor/RemoteRecord.h"

void unpackRemoteRecord (RemoteRecord& record, const juce::var& value)
{
    const auto* array = value.getArray();
    if (array == nullptr)
        return;
    auto element = [array] (int i) { return i < array->size() ? array->getReference (i) : juce::var(); };
    record.time = (double) element (0);
    record.flag = (bool) element (1);
    record.integer = (int) element (2);
}

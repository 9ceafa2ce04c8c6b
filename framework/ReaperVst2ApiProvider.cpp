/*
 * Turns each lookup into one call of the stored host callback and reinterprets the integer answer
 * as a pointer, so an answer of 0 comes out as nullptr.
 */
#include "framework/ReaperVst2ApiProvider.h"

ReaperVst2ApiProvider::ReaperVst2ApiProvider (HostCallback hostCallbackToUse)
    : hostCallback (std::move (hostCallbackToUse))
{
}

void* ReaperVst2ApiProvider::getApiFunction (const char* name)
{
    // Calling an empty std::function would throw std::bad_function_call, so this test must precede
    // the call.
    if (! hostCallback || name == nullptr)
        return nullptr;

    // The VST2 calling convention passes the name through a non-const pointer; REAPER only reads it.
    const auto answer = hostCallback (reaperOpcode, getApiFunctionIndex, 0, const_cast<char*> (name), 0.0f);
    return reinterpret_cast<void*> (answer);
}

void* ReaperVst2ApiProvider::getParent (Parent parent)
{
    if (! hostCallback)
        return nullptr;

    // The parent travels as a number in the value slot, the pointer slot staying null.
    const auto answer = hostCallback (reaperOpcode, getParentIndex, static_cast<juce::pointer_sized_int> (parent),
                                      nullptr, 0.0f);
    return reinterpret_cast<void*> (answer);
}

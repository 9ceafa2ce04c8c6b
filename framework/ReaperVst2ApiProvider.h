#pragma once

#include "framework/ReaperApiProvider.h"

#include <juce_core/juce_core.h>

#include <functional>

/** Asks REAPER for its API through the VST2 host callback.

    The callback is the one JUCE's VST2 wrapper hands to `juce::VSTCallbackHandler::handleVstHostCallbackAvailable`
    (opcode, index, value, pointer, float); the wrapper passes the plug-in's own effect with every call,
    which REAPER accepts for these queries. */
class ReaperVst2ApiProvider final : public ReaperApiProvider
{
public:
    /** Same signature as `std::function<juce::VSTCallbackHandler::VstHostCallbackType>`. */
    using HostCallback = std::function<juce::pointer_sized_int (juce::int32 opcode, juce::int32 index,
                                                                juce::pointer_sized_int value, void* ptr,
                                                                float opt)>;

    /** REAPER's vendor opcode for its extension queries, and the two queries on it. */
    static constexpr juce::int32 reaperOpcode = static_cast<juce::int32> (0xdeadbeefu);
    static constexpr juce::int32 getApiFunctionIndex = static_cast<juce::int32> (0xdeadf00du);
    static constexpr juce::int32 getParentIndex = static_cast<juce::int32> (0xdeadf00eu);

    /** Takes the host callback; a provider without a callback answers nullptr to everything. */
    explicit ReaperVst2ApiProvider (HostCallback hostCallback);

    void* getApiFunction (const char* name) override;
    void* getParent (Parent parent) override;

private:
    HostCallback hostCallback;
};

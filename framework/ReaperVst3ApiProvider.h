#pragma once

#include "framework/ReaperApiProvider.h"

#include <memory>

namespace Steinberg
{
    class FUnknown;
}

class IReaperHostApplication;

/** Asks REAPER for its API through the VST3 host context (the `IReaperHostApplication` interface).

    Holds one reference to the interface and releases it when destroyed. */
class ReaperVst3ApiProvider final : public ReaperApiProvider
{
public:
    /** Queries the host context for REAPER's interface. Returns nullptr when the context is null or is not
        REAPER's (no reference is then held). Any thread; in practice the wrapper's set-up thread. */
    static std::unique_ptr<ReaperVst3ApiProvider> create (Steinberg::FUnknown* hostContext);

    ~ReaperVst3ApiProvider() override;

    void* getApiFunction (const char* name) override;
    void* getParent (Parent parent) override;

private:
    explicit ReaperVst3ApiProvider (IReaperHostApplication* hostInterface);

    IReaperHostApplication* hostInterface;

    ReaperVst3ApiProvider (const ReaperVst3ApiProvider&) = delete;
    ReaperVst3ApiProvider& operator= (const ReaperVst3ApiProvider&) = delete;
};

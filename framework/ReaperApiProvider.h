#pragma once

/** The way a bound plug-in asks REAPER for its extension API: through the VST3 host context
    (`ReaperVst3ApiProvider`) or the VST2 host callback (`ReaperVst2ApiProvider`); tests use fakes.

    A provider is owned by its `ReaperBridge` and releases whatever it holds of the host when destroyed.
    Threads: any thread the host allows; REAPER answers these queries on any thread. */
class ReaperApiProvider
{
public:
    /** What the plug-in sits on, for `getParent`. */
    enum class Parent
    {
        track = 1,
        take = 2
    };

    virtual ~ReaperApiProvider() = default;

    /** The address of REAPER's API function of that name, or nullptr when the host does not know it. */
    virtual void* getApiFunction (const char* name) = 0;

    /** REAPER's track or take object that holds this plug-in instance, or nullptr when there is none
        (a plug-in on a track has no take; the monitoring chain has neither). */
    virtual void* getParent (Parent parent) = 0;
};

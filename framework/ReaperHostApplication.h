#pragma once

// VST3 interfaces are COM-style: objects are freed through release(), never deleted through an interface
// pointer, so they have no virtual destructors.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

#include <pluginterfaces/base/funknown.h>

/** REAPER's extension of the VST3 host context. REAPER's host application object answers queryInterface for
    this interface ID; its first two operations after those of FUnknown hand out API functions by name and
    the track or take the plug-in sits on. Only those two are declared: callers never go further down the
    virtual table. */
class IReaperHostApplication : public Steinberg::FUnknown
{
public:
    /** The address of the REAPER API function of that name, or nullptr. */
    virtual void* PLUGIN_API getReaperApi (Steinberg::FIDString functionName) = 0;

    /** The plug-in's parent object: 1 its track, 2 its take; nullptr when there is none. */
    virtual void* PLUGIN_API getReaperParent (Steinberg::uint32 which) = 0;
};

#pragma GCC diagnostic pop

/** Interface ID {79655E36-77EE-4267-A573-FEF74912C27C} of `IReaperHostApplication`. */
namespace ReaperHostApplicationId
{
    inline const Steinberg::TUID iid = INLINE_UID (0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C);
}

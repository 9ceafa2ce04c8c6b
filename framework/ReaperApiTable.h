#pragma once

#include "framework/ReaperApiProvider.h"

#include <atomic>
#include <mutex>

/** Opaque handles and function signatures of the REAPER extension functions this product calls.
    REAPER exports plain C-ABI functions; they are looked up by name at run time. */
namespace ReaperApi
{
    struct ReaProject;
    struct MediaTrack;
    struct MediaItem_Take;

    using EnumProjectsFn = ReaProject* (*) (int index, char* fileNameOut, int fileNameOutSize);
    using CountProjectMarkersFn = int (*) (ReaProject* project, int* numMarkersOut, int* numRegionsOut);
    using EnumProjectMarkers2Fn = int (*) (ReaProject* project, int index, bool* isRegionOut, double* positionOut,
                                           double* regionEndOut, const char** nameOut, int* numberOut);
    using AddProjectMarker2Fn = int (*) (ReaProject* project, bool isRegion, double position, double regionEnd,
                                         const char* name, int wantedIndex, int colour);
    using SetProjectMarker3Fn = bool (*) (ReaProject* project, int number, bool isRegion, double position,
                                          double regionEnd, const char* name, int colour);
    using DeleteProjectMarkerFn = bool (*) (ReaProject* project, int number, bool isRegion);
    using ColorToNativeFn = int (*) (int red, int green, int blue);
    using AudioIsRunningFn = int (*)();
    using GetCursorPositionFn = double (*)();
    using VoidFn = void (*)();
    using SetEditCurPosFn = void (*) (double seconds, bool moveView, bool seekPlay);
    using GetTakeNameFn = const char* (*) (MediaItem_Take* take);
    using GetSetMediaTrackInfoStringFn = bool (*) (MediaTrack* track, const char* parameterName, char* buffer,
                                                   bool setNewValue);
} // namespace ReaperApi

/** The REAPER extension functions this product calls, looked up once per process.

    One slot per function the plug-in uses (REAPER offers many more); a slot is null when the host does not
    know the name. The table is filled by the first binding of any instance and then never changes, so
    every later bridge, and the product editor, may call through the slots directly.

    Threads: `fill` may be called from any thread and fills the table exactly once, even when several
    instances bind at the same moment (the others wait until it is filled). Reading the slots is safe on any
    thread once `isFilled` is true or `fill` has returned. */
class ReaperApiTable
{
public:
    ReaperApiTable() = default;

    /** The table shared by every instance in the process. */
    static ReaperApiTable& getShared();

    /** Looks every slot up through the provider unless the table has been filled before (by this or any
        other provider). Returns true when this call did the fill. Any thread. */
    bool fill (ReaperApiProvider& provider);

    /** True once a fill has run, even when names were not found. Any thread. */
    bool isFilled() const noexcept { return filled.load (std::memory_order_acquire); }

    /** Number of names the fill did not find (all of them before the first fill). */
    int getNumMissing() const noexcept { return numMissing.load (std::memory_order_acquire); }

    /** Number of function slots in the table. */
    static int getNumSlots();

    /** Calls visitor (name, slot) for every slot, slot being a reference to the typed function pointer. */
    template <typename Visitor>
    void forEachSlot (Visitor&& visitor)
    {
        visitor ("AddProjectMarker2", AddProjectMarker2);
        visitor ("Audio_IsRunning", Audio_IsRunning);
        visitor ("ColorToNative", ColorToNative);
        visitor ("CountProjectMarkers", CountProjectMarkers);
        visitor ("CSurf_GoStart", CSurf_GoStart);
        visitor ("CSurf_OnRecord", CSurf_OnRecord);
        visitor ("CSurf_OnStop", CSurf_OnStop);
        visitor ("DeleteProjectMarker", DeleteProjectMarker);
        visitor ("EnumProjectMarkers2", EnumProjectMarkers2);
        visitor ("EnumProjects", EnumProjects);
        visitor ("GetCursorPosition", GetCursorPosition);
        visitor ("GetSetMediaTrackInfo_String", GetSetMediaTrackInfo_String);
        visitor ("GetTakeName", GetTakeName);
        visitor ("OnPlayButton", OnPlayButton);
        visitor ("OnStopButton", OnStopButton);
        visitor ("SetEditCurPos", SetEditCurPos);
        visitor ("SetProjectMarker3", SetProjectMarker3);
    }

    /** True when every function of the marker and region operations was found. */
    bool hasMarkerAndRegionApi() const noexcept
    {
        return EnumProjects != nullptr && ColorToNative != nullptr && AddProjectMarker2 != nullptr
               && DeleteProjectMarker != nullptr && SetProjectMarker3 != nullptr
               && CountProjectMarkers != nullptr && EnumProjectMarkers2 != nullptr;
    }

    // The slots carry REAPER's own function names so that calls read like the host's API.
    ReaperApi::EnumProjectsFn EnumProjects = nullptr;
    ReaperApi::CountProjectMarkersFn CountProjectMarkers = nullptr;
    ReaperApi::EnumProjectMarkers2Fn EnumProjectMarkers2 = nullptr;
    ReaperApi::AddProjectMarker2Fn AddProjectMarker2 = nullptr;
    ReaperApi::SetProjectMarker3Fn SetProjectMarker3 = nullptr;
    ReaperApi::DeleteProjectMarkerFn DeleteProjectMarker = nullptr;
    ReaperApi::ColorToNativeFn ColorToNative = nullptr;
    ReaperApi::AudioIsRunningFn Audio_IsRunning = nullptr;
    ReaperApi::GetCursorPositionFn GetCursorPosition = nullptr;
    ReaperApi::VoidFn OnPlayButton = nullptr;
    ReaperApi::VoidFn OnStopButton = nullptr;
    ReaperApi::VoidFn CSurf_OnRecord = nullptr;
    ReaperApi::VoidFn CSurf_OnStop = nullptr;
    ReaperApi::VoidFn CSurf_GoStart = nullptr;
    ReaperApi::SetEditCurPosFn SetEditCurPos = nullptr;
    ReaperApi::GetTakeNameFn GetTakeName = nullptr;
    ReaperApi::GetSetMediaTrackInfoStringFn GetSetMediaTrackInfo_String = nullptr;

private:
    std::once_flag fillOnce;
    std::atomic<bool> filled { false };
    std::atomic<int> numMissing { -1 };

    ReaperApiTable (const ReaperApiTable&) = delete;
    ReaperApiTable& operator= (const ReaperApiTable&) = delete;
};

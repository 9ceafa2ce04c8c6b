#pragma once

#include "framework/HostMarker.h"
#include "framework/HostRegion.h"
#include "framework/ReaperApiProvider.h"
#include "framework/ReaperApiTable.h"
#include "framework/ReaperVst2ApiProvider.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Steinberg
{
    class FUnknown;
}

/** The processor's link to REAPER's extension API: project markers and regions, transport and edit cursor,
    REAPER's audio-engine state and the track or take the instance sits on.

    How the processor base uses it (it owns one `std::unique_ptr<ReaperBridge> reaperBridge`, null outside
    REAPER and in the AAX build):

    - Binding, once, while the wrapper sets the processor up; ignore later calls once a bridge exists, since
      other threads may be reading it:
        - VST3, in `juce::VST3ClientExtensions::setIHostApplication (context)`:
              reaperBridge = ReaperBridge::bindVst3 (context);
        - VST2, in `juce::VSTCallbackHandler::handleVstHostCallbackAvailable (callback)`:
              reaperBridge = ReaperBridge::bindVst2 (std::move (callback), ReaperBridge::isReaperHost());
      Either returns nullptr when the host is not REAPER or REAPER's API is incomplete.
    - `isHostProcessing`: ReaperBridge::isHostProcessing (reaperBridge.get(), prepared).
    - `updateNameFromHost` (from getStateInformation, setStateInformation, prepareToPlay):
          if (reaperBridge != nullptr)
              reaperBridge->updateNameFromHost (instanceNameIsAutomatic,
                                                [this] (const juce::String& n) { setInstanceName (n, true); });
      (read `instanceNameIsAutomatic` under the lock that guards instance names).
    - Play-head wrapper: `canControlTransport` = (reaperBridge != nullptr); `transportPlay`, `transportRecord`,
      `transportRewind` and `setPosition` call the methods of the same meaning below.
    - `hasReaperRegionApi` / `hasReaperMarkerApi`, `getHostRegions`, `addHostRegion`, `deleteHostRegion`,
      `getHostMarkers`, `addHostMarker`, `setHostMarker`, `deleteHostMarker`: forward to the methods below,
      answering false, -1 or an empty list without a bridge.
    - The product editor may call REAPER directly through `getApi()` while `hasRegionApi` is true.
    - The VST2 vendor queries are answered by `ReaperVendorQuery`, bound or not.

    Threads: binding on the wrapper's set-up thread; `isHostProcessing` on any thread; the marker and region
    operations, transport and edit cursor on the message thread; `updateNameFromHost` on whichever thread the
    host saves, loads or prepares on. The bridge keeps no mutable state of its own after binding. */
class ReaperBridge
{
public:
    using HostCallback = ReaperVst2ApiProvider::HostCallback;

    /** Binds through a provider: fills the process-wide table unless it is filled already, and keeps the
        bridge only when the table has `GetCursorPosition` (the test that REAPER's API is there at all).
        On failure the provider is destroyed (releasing what it holds of the host) and nullptr returned. */
    static std::unique_ptr<ReaperBridge> bind (std::unique_ptr<ReaperApiProvider> provider,
                                               ReaperApiTable& table = ReaperApiTable::getShared());

    /** Binds through the VST3 host context; nullptr when the context is null or not REAPER's. */
    static std::unique_ptr<ReaperBridge> bindVst3 (Steinberg::FUnknown* hostContext,
                                                   ReaperApiTable& table = ReaperApiTable::getShared());

    /** Binds through the VST2 host callback, only when hostIsReaper (see `isReaperHost`). */
    static std::unique_ptr<ReaperBridge> bindVst2 (HostCallback hostCallback, bool hostIsReaper,
                                                   ReaperApiTable& table = ReaperApiTable::getShared());

    /** True when the process is REAPER: JUCE's host detection, or, where JUCE does not detect it (Linux),
        the host executable's name. Any thread. */
    static bool isReaperHost();

    /** True when the executable's file name (not its folders) contains "reaper", case ignored. */
    static bool isReaperExecutablePath (const juce::String& hostPath);

    ~ReaperBridge();

    /** The process-wide function table this bridge calls through. */
    const ReaperApiTable& getApi() const noexcept { return table; }

    /** REAPER's current project (EnumProjects (-1, nullptr, 0)), or nullptr without `EnumProjects`. */
    ReaperApi::ReaProject* getCurrentProject() const;

    //==============================================================================
    /** Whether REAPER's audio engine runs (`Audio_IsRunning`); fallback when REAPER does not offer it. */
    bool isHostProcessing (bool fallback) const;

    /** The host-processing test for an optional bridge: REAPER's answer when bound, else fallback (the
        processor's `prepared`). Any thread. */
    static bool isHostProcessing (const ReaperBridge* bridge, bool fallback);

    //==============================================================================
    /** The name this instance should carry after its take, else its track: the product name, a blank and
        the take or track name in double quotes. Empty when neither has a name or REAPER offers neither
        lookup. */
    juce::String getNameFromHost() const;

    /** Renames an automatically named instance after its take or track: when instanceNameIsAutomatic and
        `getNameFromHost` is not empty, calls setUniqueInstanceName (name), which the processor maps to
        `setInstanceName (name, makeUnique = true)`. A name the user gave is never touched.
        Returns true when it asked for a new name. */
    bool updateNameFromHost (bool instanceNameIsAutomatic,
                             const std::function<void (const juce::String&)>& setUniqueInstanceName) const;

    //==============================================================================
    /** Starts (true: `OnPlayButton`) or stops (false: `OnStopButton`) playback. Needs both functions,
        otherwise does nothing. Message thread. */
    void transportPlay (bool shouldStartPlaying) const;

    /** Starts (`CSurf_OnRecord`) or stops (`CSurf_OnStop`) recording. Needs both. Message thread. */
    void transportRecord (bool shouldStartRecording) const;

    /** Moves to the project start (`CSurf_GoStart`). Message thread. */
    void transportRewind() const;

    /** Moves the edit cursor to seconds (project time), moving the view and seeking while playing
        (`SetEditCurPos`). Message thread. */
    void setEditCursor (double seconds) const;

    //==============================================================================
    /** True when every function the marker and region operations need was found. */
    bool hasRegionApi() const noexcept { return table.hasMarkerAndRegionApi(); }

    /** The same test as `hasRegionApi`. */
    bool hasMarkerApi() const noexcept { return table.hasMarkerAndRegionApi(); }

    /** REAPER's colour value for a colour: 0 (REAPER's default) for ARGB 0, otherwise
        ColorToNative (red, green, blue) with bit 24 set. 0 without `ColorToNative`. */
    int toReaperColour (juce::Colour colour) const;

    /** The regions of the current project in REAPER's enumeration order; empty without the API.
        Message thread. */
    std::vector<HostRegion> getRegions() const;

    /** The markers (not regions) of the current project in enumeration order; empty without the API. */
    std::vector<HostMarker> getMarkers() const;

    /** Adds a region from start to end (seconds); returns REAPER's number of it, -1 without the API. */
    int addRegion (double start, double end, const juce::String& name, juce::Colour colour) const;

    /** Deletes the region with REAPER's number; false without the API or when REAPER refuses. */
    bool deleteRegion (int number) const;

    /** Adds a marker at position (seconds); returns REAPER's number of it, -1 without the API. */
    int addMarker (double position, const juce::String& name, juce::Colour colour) const;

    /** Moves and renames the marker with REAPER's number; false without the API or when REAPER refuses. */
    bool setMarker (int number, double position, const juce::String& name, juce::Colour colour) const;

    /** Deletes the marker with REAPER's number; false without the API or when REAPER refuses. */
    bool deleteMarker (int number) const;

    /** Longest text read from a pointer REAPER hands out (names of markers, takes and tracks). */
    static constexpr size_t maxHostTextBytes = 4096;

    /** Size of the buffer handed to GetSetMediaTrackInfo_String for the track name. */
    static constexpr size_t trackNameBufferBytes = 2048;

private:
    ReaperBridge (std::unique_ptr<ReaperApiProvider> provider, const ReaperApiTable& table);

    template <typename Entry, typename Make>
    std::vector<Entry> enumerate (bool wantRegions, Make&& make) const;

    std::unique_ptr<ReaperApiProvider> provider;
    const ReaperApiTable& table;

    ReaperBridge (const ReaperBridge&) = delete;
    ReaperBridge& operator= (const ReaperBridge&) = delete;
};

/*
 * Ties a plug-in instance to REAPER and wraps the host's C functions in null-checked calls.
 * Binding fills the function table through a provider, and no bridge results when
 * `GetCursorPosition` is missing from it. After that the functions are called through the table,
 * while the provider stays on to find the take or track the instance sits on. An operation whose
 * slots are missing does nothing or answers with false, -1, an empty value or the caller's
 * fallback. Names coming from REAPER pass through `textFromHost`, which limits their length and
 * copies them.
 */
#include "framework/ReaperBridge.h"

#include "framework/FrameworkInfo.h"
#include "framework/OutsideText.h"
#include "framework/ReaperVst3ApiProvider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstring>

namespace
{
    /** A text from a REAPER pointer, read no further than maxBytes; texts that are not UTF-8 are read
        as Latin-1 so that no byte is lost or misread as a terminator. */
    juce::String textFromHost (const char* text, size_t maxBytes)
    {
        if (text == nullptr)
            return {};

        // A text with no terminator within maxBytes is cut there, so the read stays inside the
        // limit.
        const auto length = strnlen (text, maxBytes);

        if (OutsideText::isWellFormedUtf8 (text, length))
            return juce::String::fromUTF8 (text, static_cast<int> (length));

        juce::String latin1;
        // A Latin-1 character takes at most two bytes in JUCE's UTF-8 storage: byte 0xE9 becomes
        // 0xC3 0xA9.
        latin1.preallocateBytes (length * 2);

        // The step through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes 233, not
        // a sign-extended value.
        for (size_t i = 0; i < length; ++i)
            latin1 += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (text[i])));

        return latin1;
    }

    juce::String quotedProductName (const juce::String& hostName)
    {
        return FrameworkInfo::productName + " \"" + hostName + "\"";
    }
} // namespace

//==============================================================================
std::unique_ptr<ReaperBridge> ReaperBridge::bind (std::unique_ptr<ReaperApiProvider> provider, ReaperApiTable& table)
{
    if (provider == nullptr)
        return nullptr;

    // Does nothing when the table is filled already, so the test below judges the table and not
    // this provider.
    table.fill (*provider);

    if (table.GetCursorPosition == nullptr)
        return nullptr; // provider goes here, releasing the host interface

    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<ReaperBridge> (new ReaperBridge (std::move (provider), table));
}

std::unique_ptr<ReaperBridge> ReaperBridge::bindVst3 (Steinberg::FUnknown* hostContext, ReaperApiTable& table)
{
    return bind (ReaperVst3ApiProvider::create (hostContext), table);
}

std::unique_ptr<ReaperBridge> ReaperBridge::bindVst2 (HostCallback hostCallback, bool hostIsReaper,
                                                      ReaperApiTable& table)
{
    if (! hostIsReaper || ! hostCallback)
        return nullptr;

    return bind (std::make_unique<ReaperVst2ApiProvider> (std::move (hostCallback)), table);
}

bool ReaperBridge::isReaperHost()
{
    return juce::PluginHostType().isReaper() || isReaperExecutablePath (juce::PluginHostType::getHostPath());
}

// Cuts at the last slash, then at the last backslash; a path with neither is tested whole.
// "/opt/REAPER/host" leaves "host" and fails, "C:\Apps\Reaper.exe" leaves "Reaper.exe" and passes.
bool ReaperBridge::isReaperExecutablePath (const juce::String& hostPath)
{
    // Both separators: the path may come from either platform's conventions.
    const auto fileName = hostPath.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    return fileName.containsIgnoreCase ("reaper");
}

// Only a reference to the table is kept, so the table must outlive the bridge.
ReaperBridge::ReaperBridge (std::unique_ptr<ReaperApiProvider> providerToUse, const ReaperApiTable& tableToUse)
    : provider (std::move (providerToUse)), table (tableToUse)
{
}

ReaperBridge::~ReaperBridge() = default;

ReaperApi::ReaProject* ReaperBridge::getCurrentProject() const
{
    // Asked anew for each operation, so an edit goes to the project that is current at that
    // moment.
    return table.EnumProjects != nullptr ? table.EnumProjects (-1, nullptr, 0) : nullptr;
}

//==============================================================================
bool ReaperBridge::isHostProcessing (bool fallback) const
{
    if (table.Audio_IsRunning == nullptr)
        return fallback;

    return table.Audio_IsRunning() != 0;
}

bool ReaperBridge::isHostProcessing (const ReaperBridge* bridge, bool fallback)
{
    return bridge != nullptr ? bridge->isHostProcessing (fallback) : fallback;
}

//==============================================================================
juce::String ReaperBridge::getNameFromHost() const
{
    // The take has precedence; a missing take or an empty take name falls through to the track.
    if (table.GetTakeName != nullptr)
    {
        // A plug-in in a track's chain has no take; REAPER is not asked about a null take.
        if (auto* take = static_cast<ReaperApi::MediaItem_Take*> (provider->getParent (ReaperApiProvider::Parent::take)))
        {
            const auto takeName = textFromHost (table.GetTakeName (take), maxHostTextBytes);

            if (takeName.isNotEmpty())
                return quotedProductName (takeName);
        }
    }

    if (table.GetSetMediaTrackInfo_String != nullptr)
    {
        if (auto* track = static_cast<ReaperApi::MediaTrack*> (provider->getParent (ReaperApiProvider::Parent::track)))
        {
            char buffer[trackNameBufferBytes] = {};

            if (table.GetSetMediaTrackInfo_String (track, "P_NAME", buffer, false))
            {
                // Forces a terminator into the last byte, so the name ends inside the buffer
                // whatever the call left there.
                buffer[trackNameBufferBytes - 1] = 0;
                const auto trackName = textFromHost (buffer, trackNameBufferBytes);

                if (trackName.isNotEmpty())
                    return quotedProductName (trackName);
            }
        }
    }

    return {};
}

bool ReaperBridge::updateNameFromHost (bool instanceNameIsAutomatic,
                                       const std::function<void (const juce::String&)>& setUniqueInstanceName) const
{
    // Tested before REAPER is asked, so an instance named by the user costs no host call. A true
    // result means the callback ran, not that the name differs from the old one.
    if (! instanceNameIsAutomatic || ! setUniqueInstanceName)
        return false;

    const auto name = getNameFromHost();

    if (name.isEmpty())
        return false;

    setUniqueInstanceName (name);
    return true;
}

//==============================================================================
void ReaperBridge::transportPlay (bool shouldStartPlaying) const
{
    // Both slots are required even though one is called, so playback is not started without a way
    // to stop it.
    if (table.OnPlayButton == nullptr || table.OnStopButton == nullptr)
        return;

    if (shouldStartPlaying)
        table.OnPlayButton();
    else
        table.OnStopButton();
}

void ReaperBridge::transportRecord (bool shouldStartRecording) const
{
    if (table.CSurf_OnRecord == nullptr || table.CSurf_OnStop == nullptr)
        return;

    if (shouldStartRecording)
        table.CSurf_OnRecord();
    else
        table.CSurf_OnStop();
}

void ReaperBridge::transportRewind() const
{
    if (table.CSurf_GoStart != nullptr)
        table.CSurf_GoStart();
}

void ReaperBridge::setEditCursor (double seconds) const
{
    // NaN and infinities are dropped here; a negative time is passed on as it is.
    if (table.SetEditCurPos != nullptr && std::isfinite (seconds))
        table.SetEditCurPos (seconds, true, true);
}

//==============================================================================
int ReaperBridge::toReaperColour (juce::Colour colour) const
{
    // Only fully transparent black counts as "no colour"; opaque black is 0xff000000 and goes on
    // to the conversion.
    if (colour.getARGB() == 0 || table.ColorToNative == nullptr)
        return 0;

    // Alpha is not passed on. Bit 24 marks the colour as set: if black converts to 0, the result
    // is 0x1000000 and stays distinct from the default 0.
    return table.ColorToNative (colour.getRed(), colour.getGreen(), colour.getBlue()) | 0x1000000;
}

// Walks markers and regions in one pass and lets `make` build an entry for each one of the wanted
// kind.
template <typename Entry, typename Make>
std::vector<Entry> ReaperBridge::enumerate (bool wantRegions, Make&& make) const
{
    std::vector<Entry> entries;

    if (! hasRegionApi())
        return entries;

    auto* project = getCurrentProject();
    int numMarkers = 0;
    int numRegions = 0;
    table.CountProjectMarkers (project, &numMarkers, &numRegions);

    // REAPER's index runs over both kinds together: 2 markers and 3 regions give indices 0 to 4,
    // whichever kind is wanted. Negative counts are taken as 0, and the sum is formed in 64 bits
    // so that two large counts cannot overflow an int.
    const auto total = static_cast<juce::int64> (juce::jmax (0, numMarkers)) + juce::jmax (0, numRegions);

    for (juce::int64 i = 0; i < total; ++i)
    {
        bool isRegion = false;
        double position = 0.0;
        double regionEnd = 0.0;
        const char* name = nullptr;
        int number = -1;

        // The project can change between the count and the enumeration: REAPER then answers 0 and the
        // outputs hold nothing of a real entry.
        if (table.EnumProjectMarkers2 (project, static_cast<int> (i), &isRegion, &position, &regionEnd, &name, &number)
            == 0)
            continue;

        // The name is copied into a juce::String at once, so the entry does not depend on REAPER's
        // pointer after this pass.
        if (isRegion == wantRegions)
            entries.push_back (make (position, regionEnd, textFromHost (name, maxHostTextBytes), number));
    }

    return entries;
}

std::vector<HostRegion> ReaperBridge::getRegions() const
{
    return enumerate<HostRegion> (true, [] (double start, double end, juce::String name, int number)
    {
        return HostRegion { start, end, std::move (name), number };
    });
}

std::vector<HostMarker> ReaperBridge::getMarkers() const
{
    // The second value, the region end, has no meaning for a marker and is ignored.
    return enumerate<HostMarker> (false, [] (double position, double, juce::String name, int number)
    {
        return HostMarker { position, std::move (name), number };
    });
}

int ReaperBridge::addRegion (double start, double end, const juce::String& name, juce::Colour colour) const
{
    if (! hasRegionApi())
        return -1;

    // The wanted index -1 leaves the choice of number to REAPER; callers need the returned number
    // for `deleteRegion`.
    return table.AddProjectMarker2 (getCurrentProject(), true, start, end, name.toRawUTF8(), -1, toReaperColour (colour));
}

bool ReaperBridge::deleteRegion (int number) const
{
    if (! hasRegionApi())
        return false;

    // The flag matters because markers and regions are numbered separately: with true, number 3
    // means region 3 and never marker 3.
    return table.DeleteProjectMarker (getCurrentProject(), number, true);
}

int ReaperBridge::addMarker (double position, const juce::String& name, juce::Colour colour) const
{
    if (! hasMarkerApi())
        return -1;

    return table.AddProjectMarker2 (getCurrentProject(), false, position, 0.0, name.toRawUTF8(), -1,
                                    toReaperColour (colour));
}

bool ReaperBridge::setMarker (int number, double position, const juce::String& name, juce::Colour colour) const
{
    if (! hasMarkerApi())
        return false;

    // Position and name are both sent, so a caller changing one must pass the current value of the
    // other.
    return table.SetProjectMarker3 (getCurrentProject(), number, false, position, 0.0, name.toRawUTF8(),
                                    toReaperColour (colour));
}

bool ReaperBridge::deleteMarker (int number) const
{
    if (! hasMarkerApi())
        return false;

    return table.DeleteProjectMarker (getCurrentProject(), number, false);
}

/*
 * Simulates the host side of a plug-in's REAPER integration, so that tests can script its answers
 * and inspect what was asked of it. The plain functions read their answers from one global state
 * object and append their name to its call log, some of them their arguments too. A provider or a
 * host context finds their addresses by string in a map, so leaving out an entry makes that lookup
 * yield null. Tests script the state, run the code under test and then read the logs. Calls never
 * alter the scripted markers; only the logs, the failure countdowns and the next number move.
 */
#pragma once

// A stand-in for REAPER: plain C functions over one process-wide fake project, a provider that hands them
// out by name, and a VST3 host context that does or does not offer REAPER's interface.

#include "framework/ReaperApiTable.h"
#include "framework/ReaperHostApplication.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fakereaper
{
    // One marker or region as EnumProjectMarkers2 reports it. With nameIsNull set, the name
    // pointer comes out null whatever name holds, which is a different case from an empty name.
    struct Entry
    {
        bool isRegion = false;
        double position = 0.0;
        double regionEnd = 0.0;
        std::string name;
        bool nameIsNull = false;
        int number = -1;
    };

    // Arguments of one AddProjectMarker2 call, kept whether it succeeded or not. A null name is
    // stored as an empty string, so the two look the same here.
    struct AddCall
    {
        ReaperApi::ReaProject* project;
        bool isRegion;
        double position, regionEnd;
        std::string name;
        int wantedIndex, colour;
    };

    struct SetCall
    {
        ReaperApi::ReaProject* project;
        int number;
        bool isRegion;
        double position, regionEnd;
        std::string name;
        int colour;
    };

    struct DeleteCall
    {
        ReaperApi::ReaProject* project;
        int number;
        bool isRegion;
    };

    /** Everything the fake host knows and every call it saw. */
    struct State
    {
        std::vector<Entry> entries;
        int extraCountedEntries = 0; // counted by CountProjectMarkers but not enumerable
        int audioRunning = 0;
        std::string takeName;
        bool takeNameIsNull = false;
        std::string trackName;
        bool trackLookupSucceeds = true;
        bool trackNameFillsBuffer = false; // writes 2048 non-zero bytes, no terminator
        // A failed add does not use up a number.
        int nextNumber = 100;
        int failingAdds = 0; // AddProjectMarker2 answers -1 (REAPER's failure) this many times
        int failingDeletes = 0; // DeleteProjectMarker answers false this many times

        // Shared by all the functions in call order, so it shows the order between calls of
        // different kinds; the vectors below keep the arguments per kind.
        std::vector<std::string> calls;
        std::vector<AddCall> adds;
        std::vector<SetCall> sets;
        std::vector<DeleteCall> deletes;
        std::vector<ReaperApi::MediaItem_Take*> takesAsked;
        std::vector<ReaperApi::MediaTrack*> tracksAsked;
        std::vector<double> cursorPositions;
        std::vector<std::pair<bool, bool>> cursorFlags;
        std::vector<std::string> enumProjectsFileNames;
    };

    inline State state;
    inline char projectObject;
    // Just a distinct non-null address: the functions compare or record it and never look inside.
    inline ReaperApi::ReaProject* const project = reinterpret_cast<ReaperApi::ReaProject*> (&projectObject);

    // The state outlives a single test, so without this call logs and failure countdowns carry
    // over to the next one. Name pointers handed out earlier must not be used afterwards, as their
    // strings are replaced.
    inline void reset() { state = State(); }

    inline ReaperApi::ReaProject* EnumProjects (int index, char* fileName, int)
    {
        state.calls.push_back ("EnumProjects");
        // Only index -1 with a null buffer finds the project; any other index, or a request for
        // the file name, yields null.
        return index == -1 && fileName == nullptr ? project : nullptr;
    }

    inline int CountProjectMarkers (ReaperApi::ReaProject*, int* markers, int* regions)
    {
        state.calls.push_back ("CountProjectMarkers");
        int m = 0, r = 0;
        // The extra entries go into *markers but not into the return value: 2 markers, 1 region
        // and 3 extra give *markers 5, *regions 1 and a return of 3. A caller that loops up to the
        // two counts then meets indexes that EnumProjectMarkers2 refuses.
        for (auto& e : state.entries)
            (e.isRegion ? r : m)++;
        *markers = m + state.extraCountedEntries;
        *regions = r;
        return m + r;
    }

    inline int EnumProjectMarkers2 (ReaperApi::ReaProject* p, int index, bool* isRegion, double* position,
                                    double* regionEnd, const char** name, int* number)
    {
        state.calls.push_back ("EnumProjectMarkers2");
        // On 0 the outputs stay untouched, so a caller must test the result before reading them.
        if (p != project || index < 0 || index >= (int) state.entries.size())
            return 0;
        // The name handed out points into the entry's own string and lasts only while
        // state.entries is left unchanged.
        const auto& e = state.entries[(size_t) index];
        *isRegion = e.isRegion;
        *position = e.position;
        *regionEnd = e.regionEnd;
        *name = e.nameIsNull ? nullptr : e.name.c_str();
        *number = e.number;
        // One past the index just read, so success is never 0: index 0 returns 1.
        return index + 1;
    }

    inline int AddProjectMarker2 (ReaperApi::ReaProject* p, bool isRegion, double position, double regionEnd,
                                  const char* name, int wantedIndex, int colour)
    {
        state.calls.push_back ("AddProjectMarker2");
        // Logged before the failure check, so failed attempts appear in adds as well. No Entry is
        // created, so the new marker does not turn up in a later enumeration.
        state.adds.push_back ({ p, isRegion, position, regionEnd, name != nullptr ? name : "", wantedIndex, colour });
        // With failingAdds 2 and nextNumber 100, three adds answer -1, -1 and 100.
        if (state.failingAdds > 0)
        {
            --state.failingAdds;
            return -1;
        }
        return state.nextNumber++;
    }

    inline bool SetProjectMarker3 (ReaperApi::ReaProject* p, int number, bool isRegion, double position,
                                   double regionEnd, const char* name, int colour)
    {
        state.calls.push_back ("SetProjectMarker3");
        state.sets.push_back ({ p, number, isRegion, position, regionEnd, name != nullptr ? name : "", colour });
        // The number is not looked up in state.entries: any non-negative one succeeds, and the
        // entries keep their values.
        return number >= 0;
    }

    inline bool DeleteProjectMarker (ReaperApi::ReaProject* p, int number, bool isRegion)
    {
        state.calls.push_back ("DeleteProjectMarker");
        state.deletes.push_back ({ p, number, isRegion });
        // A scripted failure comes first, even for a valid number, and uses up one count. The
        // entry stays in state.entries either way.
        if (state.failingDeletes > 0)
        {
            --state.failingDeletes;
            return false;
        }
        return number >= 0;
    }

    /** Deliberately not the plain RGB packing, so the tests see that the host's conversion is used. */
    inline int ColorToNative (int red, int green, int blue)
    {
        state.calls.push_back ("ColorToNative");
        // Red sits in the lowest byte: (1, 2, 3) gives 0x030201, where plain RGB gives 0x010203.
        // Components are not masked, so each must lie in 0 to 255.
        return (blue << 16) | (green << 8) | red;
    }

    inline int Audio_IsRunning()
    {
        state.calls.push_back ("Audio_IsRunning");
        return state.audioRunning;
    }

    inline double GetCursorPosition()
    {
        state.calls.push_back ("GetCursorPosition");
        return 0.0;
    }

    inline void OnPlayButton() { state.calls.push_back ("OnPlayButton"); }
    inline void OnStopButton() { state.calls.push_back ("OnStopButton"); }
    inline void CSurf_OnRecord() { state.calls.push_back ("CSurf_OnRecord"); }
    inline void CSurf_OnStop() { state.calls.push_back ("CSurf_OnStop"); }
    inline void CSurf_GoStart() { state.calls.push_back ("CSurf_GoStart"); }

    inline void SetEditCurPos (double seconds, bool moveView, bool seekPlay)
    {
        state.calls.push_back ("SetEditCurPos");
        state.cursorPositions.push_back (seconds);
        // Grows in step with cursorPositions, so equal indexes belong to the same call.
        state.cursorFlags.emplace_back (moveView, seekPlay);
    }

    inline const char* GetTakeName (ReaperApi::MediaItem_Take* take)
    {
        state.calls.push_back ("GetTakeName");
        state.takesAsked.push_back (take);
        return state.takeNameIsNull ? nullptr : state.takeName.c_str();
    }

    inline bool GetSetMediaTrackInfo_String (ReaperApi::MediaTrack* track, const char* parameter, char* buffer,
                                             bool setNewValue)
    {
        state.calls.push_back ("GetSetMediaTrackInfo_String");
        state.tracksAsked.push_back (track);
        // Only reading P_NAME can succeed; a refusal leaves the buffer untouched.
        if (setNewValue || std::strcmp (parameter, "P_NAME") != 0 || ! state.trackLookupSucceeds)
            return false;
        // The buffer must hold 2048 bytes in the filling mode, otherwise the name and its
        // terminator. The filling mode writes no terminator, so the caller must set an end before
        // using the buffer as a string.
        if (state.trackNameFillsBuffer)
            std::memset (buffer, 'x', 2048);
        else
            std::strcpy (buffer, state.trackName.c_str());
        return true;
    }

    /** Every function of the table, by REAPER's name. */
    inline std::map<std::string, void*> allFunctions()
    {
        // The casts drop the signatures, so a caller has to cast back to exactly the right
        // function type. A new fake can be found by name only once it has a row here.
        return {
            { "EnumProjects", reinterpret_cast<void*> (&EnumProjects) },
            { "CountProjectMarkers", reinterpret_cast<void*> (&CountProjectMarkers) },
            { "EnumProjectMarkers2", reinterpret_cast<void*> (&EnumProjectMarkers2) },
            { "AddProjectMarker2", reinterpret_cast<void*> (&AddProjectMarker2) },
            { "SetProjectMarker3", reinterpret_cast<void*> (&SetProjectMarker3) },
            { "DeleteProjectMarker", reinterpret_cast<void*> (&DeleteProjectMarker) },
            { "ColorToNative", reinterpret_cast<void*> (&ColorToNative) },
            { "Audio_IsRunning", reinterpret_cast<void*> (&Audio_IsRunning) },
            { "GetCursorPosition", reinterpret_cast<void*> (&GetCursorPosition) },
            { "OnPlayButton", reinterpret_cast<void*> (&OnPlayButton) },
            { "OnStopButton", reinterpret_cast<void*> (&OnStopButton) },
            { "CSurf_OnRecord", reinterpret_cast<void*> (&CSurf_OnRecord) },
            { "CSurf_OnStop", reinterpret_cast<void*> (&CSurf_OnStop) },
            { "CSurf_GoStart", reinterpret_cast<void*> (&CSurf_GoStart) },
            { "SetEditCurPos", reinterpret_cast<void*> (&SetEditCurPos) },
            { "GetTakeName", reinterpret_cast<void*> (&GetTakeName) },
            { "GetSetMediaTrackInfo_String", reinterpret_cast<void*> (&GetSetMediaTrackInfo_String) },
        };
    }

    // A name that is not in the table is ignored, so a misspelt one leaves the full table.
    inline std::map<std::string, void*> allFunctionsExcept (std::initializer_list<std::string> missing)
    {
        auto functions = allFunctions();
        for (auto& name : missing)
            functions.erase (name);
        return functions;
    }

    // Two objects give two different addresses, which lets a test see which parent was used.
    inline char takeObject, trackObject;
    inline void* const take = &takeObject;
    inline void* const track = &trackObject;

    /** Hands out the fake functions by name; counts every lookup; tells when it is destroyed. */
    class Provider final : public ReaperApiProvider
    {
    public:
        // The flag must outlive the provider, because the destructor writes to it.
        explicit Provider (std::map<std::string, void*> functionsToOffer, bool* destroyedFlag = nullptr)
            : functions (std::move (functionsToOffer)), destroyed (destroyedFlag)
        {
            if (destroyed != nullptr)
                *destroyed = false;
        }

        ~Provider() override
        {
            if (destroyed != nullptr)
                *destroyed = true;
        }

        void* getApiFunction (const char* name) override
        {
            // The counter is atomic and the name list has a lock, so lookups may come from several
            // threads. The map is read without the lock and must not change meanwhile.
            ++lookups;
            {
                std::lock_guard<std::mutex> lock (namesLock);
                namesAsked.emplace_back (name);
            }
            auto it = functions.find (name);
            return it != functions.end() ? it->second : nullptr;
        }

        void* getParent (Parent parent) override
        {
            return parent == Parent::take ? takeParent : trackParent;
        }

        std::map<std::string, void*> functions;
        bool* destroyed;
        std::atomic<int> lookups { 0 };
        std::mutex namesLock;
        std::vector<std::string> namesAsked;
        void* takeParent = take;
        void* trackParent = track;
    };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // COM-style: see ReaperHostApplication.h

    /** A VST3 host context. As REAPER's it answers queryInterface for REAPER's interface with itself. */
    class Vst3HostContext final : public IReaperHostApplication
    {
    public:
        enum class Mode
        {
            reaper,
            otherHost,
            refusesButWritesObject // says no, yet leaves a pointer behind
        };

        explicit Vst3HostContext (Mode modeToUse, std::map<std::string, void*> functionsToOffer = allFunctions())
            : mode (modeToUse), functions (std::move (functionsToOffer))
        {
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            // Compares the bytes of the id, since == on the array parameter would only compare
            // addresses.
            const bool isReaperInterface = std::memcmp (iid, ReaperHostApplicationId::iid, sizeof (Steinberg::TUID)) == 0;

            // Tested before the id, so every query gets this answer. No reference is added, so a
            // caller that goes by the pointer instead of the result would release one it never
            // had.
            if (mode == Mode::refusesButWritesObject)
            {
                *object = this;
                return Steinberg::kNoInterface;
            }

            if (mode == Mode::reaper && isReaperInterface)
            {
                // This reference belongs to the caller, who has to release it.
                addRef();
                *object = static_cast<IReaperHostApplication*> (this);
                return Steinberg::kResultOk;
            }

            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
        // Reaching zero deletes nothing: the creator owns the object. After balanced use
        // references is back at 1.
        Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

        void* PLUGIN_API getReaperApi (Steinberg::FIDString name) override
        {
            auto it = functions.find (name);
            return it != functions.end() ? it->second : nullptr;
        }

        void* PLUGIN_API getReaperParent (Steinberg::uint32 which) override
        {
            parentsAsked.push_back (which);
            // 2 asks for the take and 1 for the track; other values get null but are logged too.
            return which == 2 ? take : (which == 1 ? track : nullptr);
        }

        Mode mode;
        std::map<std::string, void*> functions;
        int references = 1; // the host's own
        std::vector<Steinberg::uint32> parentsAsked;
    };

#pragma GCC diagnostic pop
} // namespace fakereaper

#pragma once

#include "disc/DiscStatsRecord.h"
#include "engine/groove/GrooveBuffer.h"
#include "ui/ScalableComp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

class ParamStateManager;
class VekSulcatoCvAudioProcessor;
class ExtremaTracker;

/** Holds the inspection page's place in the product editor until the page itself arrives: the operations
    the editor calls on the page, each recorded as a line of text ("setMode(false)"), the two side buttons
    and the play-head read toggles the editor reads and writes, and one empty child per help id of the page,
    so help regions and layout have something to point at. Swapping in the real page changes the member's
    type and nothing in the editor's calls. Hidden until an inspection mode opens. Message thread only. */
class InspectionPageStandIn : public ScalableComp
{
public:
    /** What the page tells its owner. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pageClosed() {}
        virtual void coarseModelRefreshRequested() {}
        virtual void projectNameChanged (juce::TextEditor&) {}
        virtual void contextMenuRequested (const juce::MouseEvent&) {}
    };

    /** The microscope's setters the editor's refresh calls, recorded on the page's list. */
    class Microscope
    {
    public:
        explicit Microscope (InspectionPageStandIn& p) : page (p) {}
        void setRpm (double rpm);
        void setDiscFormat (int type);
        void setDiscDiameter (double millimetres);
        void setImperialUnits (bool imperial);
        void setSampleRate (double rate);
        /** Keeps a reference to the snapshot, as the microscope does while it draws from it. */
        void setGrooveData (GrooveBuffer::Buffer::Ptr snapshot, double startTime);
        void setDiscStatistics (std::shared_ptr<const std::vector<DiscStatsRecord>> statistics);
        void markDiscMeshesDirty();
        void setLandHeatScale (double minLand);
        void setExcursionHeatScale (double maxExcursion);
        void updateViewGeometry (bool fromGLThread, bool rebuildMeshes);
        double getGrooveStartTime() const noexcept { return grooveStart; }
        GrooveBuffer::Buffer::Ptr grooveData;
        std::shared_ptr<const std::vector<DiscStatsRecord>> discStatistics;
        /** The groove data shown: its first time (s), record count and whether there is any. */
        double grooveStart = 0.0;
        int grooveCount = 0;

    private:
        InspectionPageStandIn& page;
    };

    InspectionPageStandIn (ParamStateManager&, VekSulcatoCvAudioProcessor&);
    ~InspectionPageStandIn() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    void setMode (bool microscope);
    bool isMicroscopeMode() const noexcept { return microscopeMode; }
    void setImperialUnits (bool imperial);
    void clearStatsRows();
    void setWaveformSource (const juce::AudioBuffer<float>& material, double sampleRate, double startTime);
    void setPlayheadPosition (double seconds, int notificationCode);
    void setExtremes (const ExtremaTracker& landMinimum, const ExtremaTracker& excursionMaximum, const ExtremaTracker& widthMinimum,
                      const ExtremaTracker& widthMaximum, const ExtremaTracker& velocityMaximum, double dataRate);
    void setWidthRange (double minimum, double nominal, double maximum);
    void updateLegend();
    void setScale (float s) override;

    double getPreRollCoarse() const noexcept { return preRollCoarse; }
    double getPreRollGroove() const noexcept { return preRollGroove; }

    void resized() override;

    /** Every call the editor made, in order. */
    const juce::StringArray& getCalls() const noexcept { return calls; }
    void clearCalls() { calls.clear(); }
    /** The child standing for a help id, or null. */
    juce::Component* findHelpChild (const juce::String& helpId) const;

    /** The page's help ids: the microscope view's, the statistics view's and those of both. */
    static const juce::StringArray& microscopeHelpIds();
    static const juce::StringArray& statisticsHelpIds();
    static const juce::StringArray& sharedHelpIds();

    juce::TextButton discSideButtons[2];
    juce::ToggleButton playheadReadCoarseButton { "Read" }, playheadWriteCoarseButton { "Write" }, playheadReadGrooveButton { "Read" },
        playheadWriteGrooveButton { "Write" };
    juce::TextEditor projectNameInput;
    /** The play-head the page shows, seconds from the start of its material. */
    double getPlayheadPosition() const noexcept { return playheadPosition; }
    Microscope microscopeView { *this };

    double preRollCoarse = 0.0, preRollGroove = 0.0;

private:
    friend class Microscope;
    void record (const juce::String& call) { calls.add (call); }

    bool microscopeMode = true;
    double playheadPosition = 0.0;
    juce::StringArray calls;
    juce::Array<Listener*> listeners;
    juce::OwnedArray<juce::Component> helpChildren;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectionPageStandIn)
};

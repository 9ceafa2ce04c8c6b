/*
 * Takes the editor's calls to the inspection page and its microscope and writes them as lines of
 * text into one shared list, in the order they arrive. The Microscope object has no list of its
 * own: it reaches the page's through the reference it was built with. Beside the text, only the
 * values that can be read back are kept, such as the mode, the play-head and the groove data. The
 * constructor builds one empty component per help id, resized spreads them over a grid, and
 * findHelpChild looks them up by component id.
 */
#include "product_editor/InspectionPageStandIn.h"

namespace
{
juce::String boolText (bool b) { return b ? "true" : "false"; }
} // namespace

void InspectionPageStandIn::Microscope::setRpm (double rpm) { page.record ("microscope.setRpm(" + juce::String (rpm) + ")"); }
void InspectionPageStandIn::Microscope::setDiscFormat (int type) { page.record ("microscope.setDiscFormat(" + juce::String (type) + ")"); }
void InspectionPageStandIn::Microscope::setDiscDiameter (double mm)
{
    page.record ("microscope.setDiscDiameter(" + juce::String (mm) + ")");
}
void InspectionPageStandIn::Microscope::setImperialUnits (bool imperial)
{
    // The "microscope." prefix tells this line from the one the page's own setImperialUnits
    // records.
    page.record ("microscope.setImperialUnits(" + boolText (imperial) + ")");
}

void InspectionPageStandIn::Microscope::setSampleRate (double rate) { page.record ("microscope.setSampleRate(" + juce::String (rate) + ")"); }

void InspectionPageStandIn::Microscope::setGrooveData (GrooveBuffer::Buffer::Ptr snapshot, double startTime)
{
    // Taking over the pointer shares the snapshot and releases the reference to the previous one;
    // null clears the view.
    grooveData = std::move (snapshot);
    grooveStart = startTime;
    // The fill is limited to the size of the record array, and a null snapshot counts 0. The start
    // time is kept and recorded even then.
    grooveCount = grooveData != nullptr ? (int) std::min<std::uint64_t> (grooveData->fill, grooveData->records.size()) : 0;
    // Only the text is rounded: 4800 records from 0.9 s read
    // "microscope.setGrooveData(4800,0.900)", while grooveStart keeps the full value.
    page.record ("microscope.setGrooveData(" + juce::String (grooveCount) + "," + juce::String (startTime, 3) + ")");
}

void InspectionPageStandIn::Microscope::setDiscStatistics (std::shared_ptr<const std::vector<DiscStatsRecord>> statistics)
{
    discStatistics = std::move (statistics);
    // Null statistics and an empty vector both read 0 here; the pointer itself still tells them
    // apart.
    page.record ("microscope.setDiscStatistics(" + juce::String (discStatistics != nullptr ? (int) discStatistics->size() : 0) + ")");
}

void InspectionPageStandIn::Microscope::markDiscMeshesDirty() { page.record ("microscope.markDiscMeshesDirty()"); }

void InspectionPageStandIn::Microscope::setLandHeatScale (double minLand)
{
    page.record ("microscope.setLandHeatScale(" + juce::String (minLand) + ")");
}

void InspectionPageStandIn::Microscope::setExcursionHeatScale (double maxExcursion)
{
    page.record ("microscope.setExcursionHeatScale(" + juce::String (maxExcursion) + ")");
}

void InspectionPageStandIn::Microscope::updateViewGeometry (bool fromGLThread, bool rebuildMeshes)
{
    page.record ("microscope.updateViewGeometry(" + boolText (fromGLThread) + "," + boolText (rebuildMeshes) + ")");
}

const juce::StringArray& InspectionPageStandIn::microscopeHelpIds()
{
    // Built at the first call and kept until the program ends, so the returned reference, and the
    // pointers the constructor takes to the lists, stay valid.
    static const juce::StringArray ids { "wireframeButton", "meshQualityCombo", "lightAngleSlider", "lightIllustration",
                                         "cutterIllustration", "waveformGroove", "microscopeInfoArea", "microscopeView" };
    return ids;
}

const juce::StringArray& InspectionPageStandIn::statisticsHelpIds()
{
    static const juce::StringArray ids { "coarseModelRefreshButton", "excursionButton", "widthButton", "velocityButton", "landButton",
                                         "viewReportButton", "exportReportButton" };
    return ids;
}

const juce::StringArray& InspectionPageStandIn::sharedHelpIds()
{
    static const juce::StringArray ids { "waveformZoomSlider", "markerCombo", "viewZoomAButton", "viewZoomBButton", "viewZoomCButton",
                                         "viewAngleAButton", "viewAngleBButton", "viewAngleCButton", "viewZoomSlider",
                                         "jumpToPrevGrooveButton", "jumpToNextGrooveButton", "jumpToStartButton", "jumpToEndButton",
                                         "camAngleSlider", "microscopeCloseButton" };
    return ids;
}

InspectionPageStandIn::InspectionPageStandIn (ParamStateManager&, VekSulcatoCvAudioProcessor&)
{
    // The order of the three lists fixes the order of the children and so their grid cells: 8
    // microscope ids, 7 statistics ids and 15 shared ones make 30 children.
    for (const auto* ids : { &microscopeHelpIds(), &statisticsHelpIds(), &sharedHelpIds() })
        for (const auto& id : *ids)
        {
            // The array owns the component; the page's child list only refers to it.
            auto* child = helpChildren.add (new juce::Component());
            child->setComponentID (id);
            addAndMakeVisible (child);
        }
    for (auto& b : discSideButtons)
    {
        b.setButtonText ("-");
        // A click flips the button's toggle state by itself, with no handler needed.
        b.setClickingTogglesState (true);
        // Both side buttons carry the same id, so a search by id cannot tell them apart; use the
        // array index.
        b.setComponentID ("discSideButton");
        addAndMakeVisible (b);
    }
    for (auto* b : { &playheadReadCoarseButton, &playheadWriteCoarseButton, &playheadReadGrooveButton, &playheadWriteGrooveButton })
        addAndMakeVisible (b);
    playheadReadCoarseButton.setComponentID ("playheadReadCoarseButton");
    playheadWriteCoarseButton.setComponentID ("playheadWriteCoarseButton");
    playheadReadGrooveButton.setComponentID ("playheadReadGrooveButton");
    playheadWriteGrooveButton.setComponentID ("playheadWriteGrooveButton");
    projectNameInput.setComponentID ("projectNameInput");
    addAndMakeVisible (projectNameInput);
}

InspectionPageStandIn::~InspectionPageStandIn() = default;

void InspectionPageStandIn::addListener (Listener* l)
{
    // Listeners are held as plain pointers and not owned, so one must be removed before it is
    // destroyed.
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

// Removing one match is enough because addListener keeps duplicates out; an unknown pointer
// changes nothing.
void InspectionPageStandIn::removeListener (Listener* l) { listeners.removeFirstMatchingValue (l); }

void InspectionPageStandIn::setMode (bool microscope)
{
    microscopeMode = microscope;
    record ("setMode(" + boolText (microscope) + ")");
}

void InspectionPageStandIn::setImperialUnits (bool imperial) { record ("setImperialUnits(" + boolText (imperial) + ")"); }
void InspectionPageStandIn::clearStatsRows() { record ("clearStatsRows()"); }

void InspectionPageStandIn::setWaveformSource (const juce::AudioBuffer<float>& material, double sampleRate, double startTime)
{
    // Only the length of the material goes into the record; no reference to the buffer is kept, so
    // it may go away after the call.
    record ("setWaveformSource(" + juce::String (material.getNumSamples()) + "," + juce::String (sampleRate) + "," + juce::String (startTime)
            + ")");
}

void InspectionPageStandIn::setPlayheadPosition (double seconds, int code)
{
    // Stored as given, without limiting it to the material; the three decimals apply to the
    // recorded text only.
    playheadPosition = seconds;
    record ("setPlayheadPosition(" + juce::String (seconds, 3) + "," + juce::String (code) + ")");
}

void InspectionPageStandIn::setExtremes (const ExtremaTracker&, const ExtremaTracker&, const ExtremaTracker&, const ExtremaTracker&,
                                         const ExtremaTracker&, double dataRate)
{
    // The trackers are not read; the data rate alone is recorded.
    record ("setExtremes(" + juce::String (dataRate) + ")");
}

void InspectionPageStandIn::setWidthRange (double minimum, double nominal, double maximum)
{
    record ("setWidthRange(" + juce::String (minimum) + "," + juce::String (nominal) + "," + juce::String (maximum) + ")");
}

void InspectionPageStandIn::updateLegend() { record ("updateLegend()"); }

void InspectionPageStandIn::setScale (float s)
{
    // Recorded ahead of the base class call, so this line comes before any that the rescaling
    // might add.
    record ("setScale(" + juce::String (s, 2) + ")");
    ScalableComp::setScale (s);
}

void InspectionPageStandIn::resized()
{
    // A plain grid: the stand-in only needs each child somewhere distinct for help regions.
    const int columns = 6, w = juce::jmax (1, getWidth() / columns), h = juce::roundToInt (30.0f * scale);
    // Counts the children placed so far. At a width of 600 and a scale of 1 a cell is 100 by 30,
    // and child 7 lands in column 1, row 1, at (100, 30).
    int k = 0;
    for (auto* c : helpChildren)
        c->setBounds ((k % columns) * w, (k / columns) * h, w, h), ++k;
    // Rounds up to the first free row below the children: 30 of them give (30 + 5) / 6 = 5, so y =
    // 150 at a row height of 30. A partly filled last row would count as used, which keeps the
    // buttons off the help children.
    const int y = ((k + columns - 1) / columns) * h;
    // The two side buttons share the first column, which leaves the other five to the toggles and
    // the project name.
    discSideButtons[0].setBounds (0, y, w / 2, h);
    discSideButtons[1].setBounds (w / 2, y, w / 2, h);
    playheadReadCoarseButton.setBounds (w, y, w, h);
    playheadWriteCoarseButton.setBounds (2 * w, y, w, h);
    playheadReadGrooveButton.setBounds (3 * w, y, w, h);
    playheadWriteGrooveButton.setBounds (4 * w, y, w, h);
    projectNameInput.setBounds (5 * w, y, w, h);
    ScalableComp::resized();
}

juce::Component* InspectionPageStandIn::findHelpChild (const juce::String& helpId) const
{
    // Searches the help children only; the side buttons, the play-head toggles and the project
    // name field are not found here, although they have ids. The match is exact and
    // case-sensitive.
    for (auto* c : helpChildren)
        if (c->getComponentID() == helpId)
            return c;
    return nullptr;
}

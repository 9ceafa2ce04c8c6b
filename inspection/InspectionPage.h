#pragma once

#include "editor/SystemOpener.h"
#include "inspection/CutterIllustration.h"
#include "inspection/LightIllustration.h"
#include "inspection/MicroscopeComponent.h"
#include "inspection/PlayHeadOverlay.h"
#include "inspection/StatsRow.h"
#include "inspection/ThumbnailComponent.h"
#include "inspection/ThumbnailRulers.h"
#include "ui/HeatScale.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/LookAndFeelCustomSymbol.h"
#include "ui/LookAndFeelLargeLabel.h"
#include "ui/LookAndFeelList.h"
#include "ui/ScalableComp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ExtremaTracker;
class ParamStateManager;
class VekSulcatoCvAudioProcessor;

/** The product editor's second page: the groove microscope with its view controls, a statistics table,
    an overview of the inspected material with a play-head line, and a bottom bar of position, revolution,
    jump and host-sync controls. Two modes: "Groove Microscope" (the last seconds of the cut groove) and
    "Disc Statistics" (the whole side as a heat map, with the project report).

    The page keeps each mode's view settings in the product settings file ("microscopeView",
    "discModelView"), moves the host's edit cursor when asked to, and writes the project report.

    Everything that reaches outside the process (opening the report, the save dialog, the host's edit
    cursor, the clock and modifier keys of the glide, error banners) goes through `Services`, so tests
    replace them. Message thread only; play-head changes reach the page asynchronously. */
class InspectionPage : public ScalableComp,
                       public juce::Button::Listener,
                       public StatsRow::Listener,
                       public juce::Slider::Listener,
                       public juce::ComboBox::Listener,
                       public juce::TextEditor::Listener,
                       public juce::ChangeListener,
                       public PlayHeadOverlay::Listener,
                       public juce::ScrollBar::Listener,
                       public MicroscopeComponent::Listener,
                       public juce::Timer
{
public:
    /** Implemented by the product editor. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The back button was pressed. */
        virtual void pageClosed() {}
        /** The refresh button was pressed, or the UI scale changed while the statistics page shows. */
        virtual void coarseModelRefreshRequested() {}
        /** The project-name field changed; the listener reads its text. */
        virtual void projectNameChanged (juce::TextEditor&) {}
        /** The right button was pressed in the microscope. */
        virtual void contextMenuRequested (const juce::MouseEvent&) {}
    };

    /** The colour legend of the statistics heat map: up to three swatches with texts. */
    class LegendBox : public ScalableComp
    {
    public:
        LegendBox();
        void setLegend (const HeatScale& scale, const juce::String& upper, const juce::String& middle, const juce::String& lower);
        const HeatScale& getScale() const noexcept { return heatScale; }
        const juce::String& getUpperText() const noexcept { return upperText; }
        const juce::String& getMiddleText() const noexcept { return middleText; }
        const juce::String& getLowerText() const noexcept { return lowerText; }

        struct Row
        {
            juce::Colour colour;
            juce::String text;
        };
        /** The rows paint draws, top first. */
        std::vector<Row> getRows() const;
        /** A colour two thirds of the way towards white (the middle swatch). */
        static juce::Colour lightened (juce::Colour c) noexcept;

        void paint (juce::Graphics&) override;

    private:
        HeatScale heatScale;
        juce::String upperText, middleText, lowerText;
    };

    /** The outside world of the page. Anything left empty gets the real one. */
    struct Services
    {
        /** Opens the report with the desktop's handler (default: the page's SystemOpener, "xdg-open" with the
            path as its one argument, no shell); false when it failed. */
        SystemOpener::Function opener;
        /** Asks for a file to save: title, start folder, pattern; the callback gets the file, or an empty
            one on cancel. Default: a FileChooser kept by the page until its callback, asking before it
            overwrites. */
        std::function<void (const juce::String&, const juce::File&, const juce::String&, std::function<void (const juce::File&)>)> chooseSaveFile;
        /** Milliseconds of a steady clock (the glide). */
        std::function<double()> clock;
        /** The modifier keys held now (Shift starts a glide). */
        std::function<juce::ModifierKeys()> modifierKeys;
        /** Shows a failure to the user (the editor's banner). */
        std::function<void (const juce::String&)> reportError;
        /** Whether the host's transport can be controlled, and moving its edit cursor (seconds). Default:
            the processor's play head. */
        std::function<bool()> canControlTransport;
        std::function<void (double)> moveHostCursor;
        /** Shows a menu at a screen position; the callback gets the chosen id, 0 when dismissed. Default: an
            asynchronous popup menu. */
        std::function<void (const juce::PopupMenu&, juce::Point<int>, std::function<void (int)>)> showMenu;
        /** The folder holding "Quorvane Labs" (the user's application-data folder). */
        juce::File appDataFolder;
    };

    /** Row positions of the statistics table. */
    enum RowIndex
    {
        headerRow = 0,
        diameterRow,
        excursionRow,
        widthRow,
        velocityRow,
        landRow,
        numRows
    };

    static constexpr const char* microscopeSection = "microscopeView";
    static constexpr const char* statisticsSection = "discModelView";
    static constexpr const char* reportFileName = "Sulcato Report.html";

    InspectionPage (ParamStateManager& stateManager, VekSulcatoCvAudioProcessor& processor);
    InspectionPage (ParamStateManager& stateManager, VekSulcatoCvAudioProcessor& processor, Services services);
    ~InspectionPage() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    /** true: groove microscope; false: disc statistics. */
    void setMode (bool microscope);
    bool isMicroscopeMode() const noexcept { return microscopeMode; }
    void setImperialUnits (bool imperial);
    bool isImperialUnits() const noexcept { return imperialUnits; }
    /** Every data row reads "-" in all three columns. */
    void clearStatsRows();
    /** The inspected material: its samples, rate and the side time of its first sample (seconds). */
    void setWaveformSource (const juce::AudioBuffer<float>& buffer, double sampleRate, double startTime);
    /** Seconds from the buffer start; the move is notified later with the code (0 = the editor). */
    void setPlayheadPosition (double time, int code);
    /** Land minimum, excursion maximum, width minimum, width maximum, velocity maximum; rate in records
        per second. */
    void setExtremes (const ExtremaTracker& landMin, const ExtremaTracker& excursionMax, const ExtremaTracker& widthMin,
                      const ExtremaTracker& widthMax, const ExtremaTracker& velocityMax, double rate);
    /** Metres: the width heat scale and the nominal width of the width overview. */
    void setWidthRange (double minimum, double nominal, double maximum);
    void updateLegend();

    /** Pre-roll revolutions of the current mode (read by the editor's host sync). */
    double getPreRollRevolutions() const noexcept { return microscopeMode ? preRollGroove : preRollCoarse; }
    double getPreRollCoarse() const noexcept { return preRollCoarse; }
    double getPreRollGroove() const noexcept { return preRollGroove; }
    /** The play head's time, seconds from the start of the overview's material. */
    double getPlayheadPosition() const noexcept { return juce::jmax (0.0, playHeadOverlay.getPosition()); }
    double preRollCoarse = 0.0, preRollGroove = 0.0;

    void restoreViewSettings();
    void saveViewSettings();
    /** The pre-roll menu's result: 0 or less is a dismissal. */
    void onPreRollChosen (int result);
    /** The pre-roll menu for the current mode at the current disc speed. */
    juce::PopupMenu createPreRollMenu();

    /** Writes "Sulcato Report.html" in the application-data folder and opens it (the report button). */
    void viewReport();
    /** Asks for a file and writes the report there (the export button). */
    void exportReport();
    /** Writes the report of the current project to file through the atomic writer: UTF-8 without
        byte-order mark, CRLF line ends. A failure says why; the old file is kept. */
    juce::Result writeReport (const juce::File& file);
    /** Where the export dialog starts: the stored folder, else the desktop, else home. */
    juce::File getExportStartFolder();

    // Read by tests and the editor.
    /** Seconds of the overview's material. */
    double getOverviewLength() const { return waveformGroove.getThumbnail().getTotalLength(); }
    int getOverviewChannel() const noexcept { return waveformGroove.channel; }
    bool isOverviewBaselineAtBottom() const noexcept { return waveformGroove.baselineAtBottom; }
    double getOverviewFullScale() const noexcept { return overviewTop; }
    double getOverviewOffset() const noexcept { return overviewBottom; }
    double getWaveformStartTime() const noexcept { return waveformStartTime; }
    bool isGliding() const noexcept { return gliding; }
    double getGlidePosition() const noexcept { return glidePosition; }
    double getGlideTarget() const noexcept { return glideTarget; }
    bool areViewSettingsRestored() const noexcept { return viewSettingsRestored; }
    float getSavedCameraAngle() const noexcept { return savedCameraAngle; }
    int getLightColourIndex() const noexcept { return lightIllustration.getColourIndex(); }
    StatsRow& getRow (int index) { return *statsRows[index]; }
    /** The heat-map toggles in channel order (excursion, width, velocity, land). */
    std::array<juce::TextButton*, 4> getHeatMapButtons() noexcept { return { &excursionButton, &widthButton, &velocityButton, &landButton }; }

    //==============================================================================
    void setScale (float s) override;
    void resized() override;
    void paint (juce::Graphics&) override {}
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;

    void buttonClicked (juce::Button*) override;
    void jumpToNextExtreme (StatsRow*, const std::vector<double>& positions) override;
    void rowClicked (StatsRow*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void playHeadMoved (double position, int code) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;
    void microscopeMouseDown (const juce::MouseEvent&) override;
    void microscopeMouseDrag (const juce::MouseEvent&) override;
    void timerCallback() override;

    /** The play head, labels, rows and (unless a glide starts) the microscope follow time. */
    void setPosition (double time, bool fromTimer);
    void recentreOverview();
    void applyCameraMode();

    //==============================================================================
    // Look-and-feels before the children that use them.
    LookAndFeelCustom customLook;
    LookAndFeelList listLook;
    LookAndFeelCustomSymbol symbolLook;
    LookAndFeelLargeLabel largeLabelLook;

    // Children, in the order they are built. Members carrying a help id have its name.
    MicroscopeComponent microscopeView;
    juce::Label titleLabel;
    juce::TextButton coarseModelRefreshButton, microscopeCloseButton;
    juce::Label reticleLabel;
    juce::ComboBox markerCombo;
    juce::Label magnificationLabel;
    juce::TextButton viewZoomAButton, viewZoomBButton, viewZoomCButton;
    juce::Slider viewZoomSlider;
    juce::TextButton zoomButton, dollyButton;
    juce::Label camAngleLabel;
    juce::TextButton viewAngleAButton, viewAngleBButton, viewAngleCButton;
    juce::Slider camAngleSlider;
    juce::Label lightLabel;
    LightIllustration lightIllustration;
    juce::Slider lightAngleSlider;
    juce::TextButton wireframeButton;
    juce::Label meshLabel;
    juce::ComboBox meshQualityCombo;
    juce::Label heatMapLabel;
    juce::TextButton excursionButton, widthButton, velocityButton, landButton;
    LegendBox legend;
    juce::Label discSideLabel;
    std::array<juce::TextButton, 2> discSideButtons;
    ScalableComp microscopeInfoArea;
    juce::OwnedArray<StatsRow> statsRows;
    juce::TextEditor projectNameInput;
    juce::TextButton viewReportButton, exportReportButton;
    CutterIllustration cutterIllustration;
    juce::Label glideSpeedGlyph;
    juce::Slider glideSpeedSlider;
    juce::Label positionCaption, positionValue, positionTotal;
    juce::TextButton jumpToStartButton, jumpToEndButton;
    juce::Label revolutionCaption, revolutionValue, revolutionTotal;
    juce::TextButton jumpToPrevGrooveButton, jumpToNextGrooveButton;
    juce::Label syncLabel;
    juce::TextButton playheadReadCoarseButton, playheadWriteCoarseButton, playheadReadGrooveButton, playheadWriteGrooveButton;
    ThumbnailComponent waveformGroove;
    ThumbnailRulers rulers { waveformGroove };
    PlayHeadOverlay playHeadOverlay;
    juce::Slider waveformZoomSlider;
    juce::ScrollBar overviewScrollBar { false };

private:
    void initialise();
    void addChild (juce::Component&);
    void callListeners (const std::function<void (Listener&)>& call);
    void selectHeatMapChannel (int channel);
    void applyDataRowColours();
    void updateUnitLabels();
    void setZoomFromButton (float zoom);
    void moveByJump (double time, int code);
    void applyOverviewZoom();
    void moveHostCursor (double position);
    double secondsPerRevolution() const noexcept;
    double discSpeedRpm() const;
    int selectedHeatMapChannel() const noexcept;
    bool isReadWritePairFree() const noexcept;
    void setExtremeColumn (StatsRow& row, bool maximum, const ExtremaTracker& tracker, double rate, int kind, bool bestOnly);
    void readWriteToggleClicked (juce::TextButton& button);
    juce::String readSetting (const juce::String& section, const juce::String& key, const juce::String& fallback);
    void writeSetting (const juce::String& section, const juce::String& key, const juce::String& value);
    void finishReport (const juce::File& file, bool open);
    void showPreRollMenu (juce::Point<int> screenPosition);

    void setOverviewColourScale (const HeatScale& scale, double top, double bottom);
    void repaintOverview();

    ParamStateManager& stateManager;
    VekSulcatoCvAudioProcessor& processor;
    Services services;
    SystemOpener systemOpener;
    std::unique_ptr<juce::FileChooser> chooser;

    bool microscopeMode = true;
    bool imperialUnits = false;
    bool viewSettingsRestored = false;
    float savedCameraAngle = 90.0f;
    double overviewZoom = 1.0;
    int lastMouseY = 0;
    double waveformStartTime = 0.0;
    double nominalWidth = 0.0;
    juce::Array<Listener*> listeners;

    double lastTickMs = 0.0;
    bool gliding = false;
    double glidePosition = 0.0, glideTarget = 0.0;

    // The overview's value range of the current heat map (its full scale and offset).
    double overviewTop = 1.0, overviewBottom = 0.0;

    std::shared_ptr<InspectionPage*> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectionPage)
};

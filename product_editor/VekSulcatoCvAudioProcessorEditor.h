#pragma once

#include "editor/QuorvaneLabsEditor.h"
#include "disc/DiscStatsRecord.h"
#include "framework/DistanceParameter.h"
#include "product/LatheCommand.h"
#include "product/LatheDataItem.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "product_editor/BoxMeter.h"
#include "product_editor/DiscModelProgressBar.h"
#include "product_editor/GRMeter.h"
#include "product_editor/GRMeterBackground.h"
#include "product_editor/GRMeterScale.h"
#include "product_editor/DiscStatisticsFeed.h"
#include "product_editor/GenericMeter.h"
#include "product_editor/HostProjectSync.h"
#include "inspection/InspectionPage.h"
#include "product_editor/LatheRefreshRules.h"
#include "product_editor/LevelMeterComponent.h"
#include "product_editor/LevelMeterScale.h"
#include "product_editor/LinearMeter.h"
#include "product_editor/MainMeterBackground.h"
#include "product_editor/MarkerPanel.h"
#include "product_editor/MeterBackground.h"
#include "product_editor/MeterColourZones.h"
#include "product_editor/ModelConfigPanel.h"
#include "product_editor/PlayheadProgressBar.h"
#include "product_editor/PlayheadProgressBarTooltipOverlay.h"
#include "product_editor/ProductEditorLayout.h"
#include "product_editor/TempBoxMeter.h"
#include "product_editor/Turntable.h"
#include "ui/Background.h"
#include "ui/BetterSlider.h"
#include "ui/ComboSlider.h"
#include "ui/LEDComponent.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/LookAndFeelCustomSymbol.h"
#include "ui/LookAndFeelDiscIconButton.h"
#include "ui/LookAndFeelGRSlider.h"
#include "ui/LookAndFeelInvertedSlider.h"
#include "ui/LookAndFeelLargeLabel.h"
#include "ui/LookAndFeelList.h"
#include "ui/LookAndFeelMicroscopeIconButton.h"
#include "ui/LookAndFeelNakedButton.h"
#include "ui/RotaryVUSlider2.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <map>
#include <memory>
#include <vector>

/** The product's window: the editor base's toolbar over the lathe page (every processing stage's controls
    bound to their parameters, the lathe meters, level and gain-reduction meters, the turntable, the side
    timeline, the disc-map strip and the track-marker panel), three call-out panels, and the inspection page,
    hidden until an inspection mode opens.

    Children are held by value for the editor's life and carry their help ids as component ids (call-out row
    parts as "<row>.<part>"); `findChild` finds them by that name. Where they sit is `ProductEditorLayout`'s;
    the refresh tick (`timerTick`) brings the page up to date with the processor through the data items,
    which reach the editor one tick after they were requested. Controls act through the base's slider, button
    and combo listeners.

    The processor records groove history (command 13) from construction to destruction. Message thread only;
    the base's timer thread only posts the refresh. */
class VekSulcatoCvAudioProcessorEditor : public QuorvaneLabsEditor,
                                         public GenericMeter::Listener,
                                         public MarkerPanelListContent::Listener,
                                         public InspectionPage::Listener,
                                         public MeterBackground::Listener,
                                         public GRMeter::Listener,
                                         public LevelMeterComponent::Listener
{
public:
    explicit VekSulcatoCvAudioProcessorEditor (VekSulcatoCvAudioProcessor& processor, EditorServices services = {});
    ~VekSulcatoCvAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerTick() override;
    void setUIScale (float requested) override;
    void propagateUIScale (float requested) override;
    void onTimerTickExtra() override;
    /** Applies a pasted state (whole, half, or the other edition's) as one undo step; anything else leaves
        the state alone and says so in a banner. Pasted text is outside input. */
    void pasteStateText (const juce::String& text) override;

    /** The side buttons and the add and delete buttons beside them, for the cached side count. */
    void layoutSideButtons();
    /** The time row, for `discTimeSetupActive`. */
    void layoutTimeRow();

    /** Caption, unit, scale and marks of a lathe meter for the current unit system and pitch type; any other
        meter is only repainted. */
    void updateMeterCaptions (GenericMeter& meter);
    /** Shows and hides the disc-time area's controls for HostPlayHeadSync and the setup mode, then lays the
        time row out again. */
    void updateSyncModeVisibility();
    /** 1.0 when active and the component is enabled (with its parents), else 0.3. */
    static void dimUnlessActive (juce::Component& component, bool active);

    /** Copies the model's segment states; repaints the strip when any changed. */
    void updateModelProgress();
    /** t minus the nearest marker (the earlier of two equally near); 1000000 without markers. */
    double nearestMarkerOffset (double t) const;
    static bool isPlaybackPickupType (int type) noexcept { return latherefresh::isPlaybackPickupType (type); }

    //==============================================================================
    // The editor's side of the data items (message thread).
    VekSulcatoCvAudioProcessor& getProcessor() const noexcept { return productProcessor; }
    /** Asks for item i with the next send; its fresh bit is cleared. Returns the previous pending flag. */
    int requestRemoteValue (int item);
    bool pollRemoteReplies();
    bool isRemoteValueFresh (int item) const;
    const juce::var& getRemoteItem (int item) const;
    void sendRemoteTrigger (int command);
    void sendRemoteValue (int command, const juce::var& value);
    /** When item i is fresh and a finite number: out = it, true; else false and out unchanged. */
    bool readRemoteDouble (int item, double& out) const;
    /** Element k of the array item i holds; 0.0 without one. No freshness test. */
    double readRemoteArrayElement (int item, int k) const;
    /** Item 20 (the breaker) when fresh. */
    bool readRemoteBool (bool& out) const;
    /** Item 6 (the side spans) when fresh. */
    bool readRemoteVector (std::vector<double>& out) const;
    static bool doubleVectorsDiffer (const std::vector<double>& a, const std::vector<double>& b) noexcept;
    /** Command 0 with [begin, end]. */
    static void sendRemoteDoublePair (DataInterface& data, double first, double second);

    //==============================================================================
    // Controls and commands (VekSulcatoCvAudioProcessorEditorCommands.cpp).
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    /** The Quality popup's answer: nothing unless component is a product editor. */
    static void qualityMenuCallback (int result, juce::Component* component);
    /** The stored diameter limits of a disc type (mm): the product settings' when finite and in range. */
    double readStoredDiscDiameterMin (int type);
    double readStoredDiscDiameterMax (int type);

    /** Appends "Copy Special" and "Paste Special" to menu, then the base's items. */
    void showContextMenu (const juce::MouseEvent&, juce::PopupMenu menu) override;
    /** The base's ids, then the half-state copies and pastes and the meter menus' ids. */
    void handleStateMenuResult (int id, juce::Component* component) override;
    void registerHelpRegions (DynamicHelpOverlay&) override;

    /** 0 the lathe page, 1 the groove microscope, 2 the disc statistics. */
    void setInspectionMode (int mode);
    /** Fills the statistics page from the held side model; keepPosition keeps the page's play-head. */
    void showDiscStatistics (bool keepPosition);
    /** Mirrors the side spans and the track marks into REAPER's project (nothing in other hosts); a failed
        host call is retried at the next tick. */
    void exportSideRegionsToHost();
    void exportMarkersToHost();

    // Listener interfaces.
    void meterClicked (GenericMeter*) override;
    void meterMenuRequested (const juce::MouseEvent&, GenericMeter*) override;
    void markersChanged() override;
    void markerSelected (int markerNumber) override;
    void pageClosed() override;
    void coarseModelRefreshRequested() override;
    void projectNameChanged (juce::TextEditor&) override;
    void contextMenuRequested (const juce::MouseEvent&) override;
    void meterModeChanged (MeterBackground*) override {}
    void meterAltClicked (MeterBackground*) override {}
    void gainReductionOverRange (GRMeter*) override {}
    void levelMeterClicked (LevelMeterComponent*, const juce::MouseEvent&) override;

    //==============================================================================
    /** A child by its help id or layout name ("landSlider.slider"); null for an unknown name. */
    juce::Component* findChild (const juce::String& name) const;
    /** The circuit-breaker message, once shown (null before). */
    juce::BubbleMessageComponent* getMessageBubble() const noexcept { return messageBubble.get(); }
    /** Shows text in the message bubble pointing at target (the bubble is made and put on the desktop the
        first time). It stays until clicked. */
    void showMessageBubble (juce::Component& target, const juce::AttributedString& text);
    void hideMessageBubble();

    static constexpr int designWidth = 1096, designHeight = 664;

    //==============================================================================
    // Look-and-feels first, so that they outlive every component that uses them.
    LookAndFeelCustom lookCustom;
    LookAndFeelInvertedSlider lookInvertedSlider;
    LookAndFeelNakedButton lookNakedButton;
    LookAndFeelList lookList;
    LookAndFeelCustomSymbol lookCustomSymbol;
    LookAndFeelDiscIconButton lookDiscIconButton;
    LookAndFeelMicroscopeIconButton lookMicroscopeIconButton;
    LookAndFeelGRSlider lookGRSlider;
    LookAndFeelLargeLabel lookLargeLabel;

    Background editorBackground;
    juce::Component lathePage;
    InspectionPage inspectionPage;

    // Editor-level buttons in the toolbar strip.
    juce::TextButton qualityButton { "Quality" }, metricImperialButton { "Metric" }, autoGainButton { "Auto Gain: On" },
        resetButton { "Reset" };

    // Disc, time and side controls.
    juce::Label playheadCaptionLabel, discTypeCaptionLabel, positionCaptionLabel, positionLabel, discStartCaptionLabel,
        discStartTimeLabel, discEndCaptionLabel, discEndTimeLabel, discPositionTimeLabel, discPositionDiameterLabel,
        discDurationDiameterLabel, discDurationLabel, markerNoticeLabel, usageCaptionLabel, discConsumptionLabel,
        remainTimeCaptionLabel, discCapacityLabel, discSpanLabel, previewBufferLabel, discCutCaptionLabel;
    juce::TextButton discTimeConfirm { "Ok" }, discTimeSetup { "Setup" };
    juce::Label fixedPositionLabel;
    BetterSlider fixedPositionSlider { {} };
    juce::TextButton dawSyncButton { "Host" }, manualSyncButton { "Manual" }, discStart { "< Set" }, discEnd { "Set >" },
        editMarkerButton { "Track Marks" }, addMarkerButton, microscopeButton { "..." }, coarseModelButton { "Disc Stats" };
    PlayheadProgressBar playheadProgressBar;
    PlayheadProgressBarTooltipOverlay playheadTooltip;
    juce::TextButton modelConfigButton, latheCalibrationButton, bypassButton { "Bypass" };
    DiscModelProgressBar modelProgressBar;
    juce::TextButton discSideButtons[2];
    juce::TextButton addDiscSideButton, deleteDiscSideButton;
    ComboSlider discDiameterCombo, discRPMCombo;
    Turntable turntable;
    MarkerPanel markerPanel;

    // Preprocessor section: three limiter strips of one shape.
    juce::TextButton preprocessorActiveButton { "Processors Active" };
    juce::Label preprocessorsCaptionLabel, inputCaptionLabel;
    BetterSlider inputTrimSlider { {} };

    struct LimiterStrip
    {
        juce::TextButton filterButton, dynamicButton { "Dyn" }, limiterButton;
        RotaryVUSlider2 frequencySlider, limitSlider;
        ComboSlider slopeCombo;
        BetterSlider attackSlider { {} }, releaseSlider { {} };
        juce::Label attackLabel, releaseLabel;
        GRMeterBackground grBackground;
        GRMeter grMeter;
        GRMeterScale grScale;
    };
    LimiterStrip excursion, elliptical, velocity;

    // Lathe section and meter block.
    juce::TextButton latheActiveButton { "Lathe Active" };
    RotaryVUSlider2 latheGainSlider, latheStereoSlider;
    LinearMeter latheStereoMeter;
    juce::Label outputOverLabel;
    LEDComponent outputOverLED;
    MainMeterBackground mainMeterBackground;
    LevelMeterComponent outputLevelMeter;
    LevelMeterScale outputLevelScale;
    LinearMeter latheMeterWidth, latheMeterPitch, latheMeterVelocity;
    BoxMeter ppmCutMeter, vuCutMeter;
    TempBoxMeter latheMeterBoxTemp;
    BoxMeter latheMeterBoxCurrentL, latheMeterBoxCurrentR, latheMeterBoxTHD, latheMeterBoxSNR;

    // Monitor and playback-defect controls.
    juce::Label monitorCaptionLabel, latheMonitorCaptionLabel, pickupMonitorCaptionLabel, limitersCaptionLabel;
    juce::TextButton monitorAButton, monitorBButton, monitorCButton, monitorDButton, monitorEButton, defectsActiveButton { "Defects" },
        limiterDelta { "Delta" }, defectsEditButton { "Edit" }, pickupDeltaButton { "Delta" };

    // Meter colour zones the meters point to.
    MeterColourZones temperatureZones, currentZones, snrZones, thdZones, stereoZones;

    // Refresh state.
    bool discTimeSetupActive = false;
    bool syncModeDirty = true;
    int selectedSide = -1, sideCount = 0;
    const double levelFloor = 0.001, levelFloorDb = -60.0;
    const juce::String floorText { "..." };
    double heldRms[2] { -60.0, -60.0 }, heldPeak[2] { -60.0, -60.0 };
    latherefresh::Overshoot overshoot;
    double projectBeginTime = -1.0, projectEndTime = -1.0;
    latherefresh::MeterClock meterClock;
    double lastPlayheadOffset = 0.0;

    // The call-out panels and their rows.
    ModelConfigPanel modelConfigPanel, latheCalibrationPanel, defectsPanel;

    /** A call-out row: its caption, slider and, where the row has one, a switch. */
    struct PanelRow
    {
        juce::Label caption;
        juce::ToggleButton toggle;
        std::unique_ptr<BetterSlider> slider;
    };
    PanelRow fixedPitchRow, basePitchRow, landRow, initialGrooveWidthRow, previewOffsetRow, dynamicLandControlRow;
    juce::Label fixedPitchModeCaption, fixedPitchValueCaption; // not laid out: they show nothing
    PanelRow calibrationdBFSRow, calibrationCmSecRow, minimalGrooveWidthRow, markPitchRow, markLengthRow, previewLookaheadRow,
        previewOffsetLatRow, discDiameterMinRow, discDiameterMaxRow;
    BetterSlider previewOffsetVertSlider { {} };
    PanelRow trackingAngleRow, wearRow, dustRow, dustCrackleRow, dustClickRow, noiseRow;
    juce::Label trackingAngleDash, riaaDecoderCaption;
    ComboSlider riaaDecoderCombo;

    CoarsePlacementModel::Ptr coarseModel;
    juce::AudioBuffer<float> grooveWaveform, coarseWaveform;
    MarkerSet markers;
    std::vector<double> sideSpans;
    std::vector<DiscStatsRecord> discStatsRecords;
    /** The disc statistics the page shows (records shared with the microscope, heat buffer, scales). */
    DiscStatisticsFeed::Output discStatistics;
    /** The groove snapshot the microscope shows, held until the next one has been handed over. */
    GrooveBuffer::Buffer::Ptr grooveSnapshot;
    bool breakerWarningShown = false;
    int spanAtPlayheadPending = 0; // 1 start, 2 end: waiting for the play head's answer
    int spanAtPlayheadTicks = 0;
    std::unique_ptr<DistanceParameter> basePitchParameter;
    std::vector<int> segmentStates;

private:
    /** The page opens the report and shows its failures through this editor. */
    InspectionPage::Services inspectionServices();
    struct TickFlags
    {
        bool refreshText = false, restartMaxima = false, markLengthChanged = false, fixedPitchMarkersDue = false;
    };

    /** Starts decoding the artwork the lathe page shows at the current scale. */
    void decodeArtworkAhead();
    void buildEditorButtons();
    void buildDiscControls();
    void buildPreprocessors();
    void buildLatheSection();
    void buildMonitorColumn();
    void buildCallOutPanels();
    void buildPanelContents();
    void configureStrip (LimiterStrip&, const juce::String& prefix, const char* filterText, const char* limiterText, int frequencyIndex,
                         int slopeIndex, int limitIndex, int attackIndex, int releaseIndex, juce::LookAndFeel& frequencyLook,
                         bool captionsTakeClicks);
    void configureKnob (RotaryVUSlider2&, const juce::String& helpId, int index, juce::LookAndFeel& look, bool ruler);
    void configureBarSlider (BetterSlider&, const juce::String& helpId, int index);
    void configureCombo (ComboSlider&, const juce::String& helpId, int index, juce::LookAndFeel& look);
    void configureButton (juce::TextButton&, const juce::String& helpId, juce::LookAndFeel& look, bool toggles);
    void configureCaption (juce::Label&, const juce::String& name, const juce::String& text, juce::LookAndFeel& look,
                           juce::Justification justification, juce::Colour colour, bool takesClicks);
    void configurePanelSlider (PanelRow&, ModelConfigPanel&, const juce::String& row, Parameter* parameter, int index,
                               bool rotaryBar = false);
    void configurePanelCaption (juce::Label&, ModelConfigPanel&, const juce::String& name, const juce::String& text, bool takesClicks);
    void configurePanelToggle (juce::ToggleButton&, ModelConfigPanel&, const juce::String& name, const juce::String& text);
    void name (juce::Component&, const juce::String& layoutName, const juce::String& helpId);
    void name (juce::Component& c, const juce::String& id) { name (c, id, id); }
    void applyPlacements (const ProductEditorLayout&);
    void applyTextBoxes (const ProductEditorLayout&);
    ProductEditorLayout::Inputs layoutInputs() const;
    juce::Component* parentFor (ProductEditorLayout::Frame);

    // The tick's steps (VekSulcatoCvAudioProcessorEditorTick.cpp).
    void refreshProjectTimes();
    void refreshSides();
    void refreshParameterControls (TickFlags&);
    void refreshBasePitch (bool rangeToo);
    void refreshFixedPitchMarkers();
    void refreshMeterTiming (TickFlags&);
    void refreshUnitSystem (TickFlags&);
    void followPlayheadWhileHidden();
    /** The inspection page covers the lathe page (or the page is hidden): the tick only follows the play
        head. Visibility rather than being on screen, so an editor drawn off screen refreshes as one in a
        window does. */
    bool isLathePageCovered() const { return inspectionPage.isVisible() || ! lathePage.isVisible(); }
    void refreshLimiterReadings();
    void refreshPreviewBuffer();
    void refreshMarkers (const TickFlags&);
    double refreshPlayPosition();
    void refreshModel (const CoarsePlacementModel&);
    void refreshGrooveSpeedMarker (double diameter);
    void refreshStereo();
    void refreshInspectButton();
    void refreshDynamicRings();
    void refreshLatheMeters (const TickFlags&);
    void refreshBreaker();
    void refreshTrackingAngle (double diameter);
    void refreshHostRegions();
    void requestNextItems();
    void setKnob (BetterSlider&, int index);
    void setToggle (juce::Button&, int index);
    void setComboId (ComboSlider&, int index);

    // Commands (VekSulcatoCvAudioProcessorEditorCommands.cpp).
    void setPlainFromEditor (int index, double value);
    void setToggleParameter (juce::Button&, int index, bool inverse);
    void reassertMonitorToggles();
    void reassertSideToggles();
    void setSideSpanAtPlayhead (bool start);
    /** The side's start or end moved to the play head's answer's time. */
    void moveSideSpanTo (bool start, const juce::var& playhead);
    /** A start or end at the play head that waits for the play head's answer: moved when the answer comes,
        given up (with a bubble saying so) after a second. */
    void refreshPendingSpanAtPlayhead();
    void resetSide();
    void latheToggleClicked();
    void callOutOpenerClicked (juce::Button& opener);
    void addMarkerAtPosition();
    void showQualityMenu();
    void discTypeChosen();
    void copyHalfToClipboard (bool processors);
    void pasteHalfFromClipboard (bool processors);
    void applyMeterMenuResult (int id);
    void showGrooveSnapshot();
    juce::Rectangle<int> helpAreaOf (const juce::String& id) const;
    juce::String twoUnitText (double metres, bool imperialFirst) const;

    VekSulcatoCvAudioProcessor& productProcessor;
    DataInterface& data;
    std::map<juce::String, juce::Component*> children;
    std::unique_ptr<juce::BubbleMessageComponent> messageBubble;
    HostProjectSync hostSync { productProcessor };
    bool bubbleOnDesktop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VekSulcatoCvAudioProcessorEditor)
};

/*
 * Builds the editor's controls, registers them by name, places and scales them, and passes values
 * to and from the processor. The constructor runs the build methods, whose configure helpers set
 * up a control and file a raw pointer to it in children under a layout name. On a resize
 * ProductEditorLayout computes bounds under such names, and applyPlacements looks each one up in
 * that map, so a name must match on both sides. Scale changes are snapped before they reach the
 * looks and components. Remote reads and commands go through data.
 */
#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"

#include "product_editor/LatheMeterCaptions.h"
#include "product_editor/LathePageRules.h"
#include "product_editor/PartialStateText.h"
#include "product_editor/RemoteReads.h"
#include "product_editor/TurntableBackground.h"
#include "product_editor/TurntableDisc.h"
#include "ui/EmbeddedArtwork.h"
#include "ui/Palette.h"

using P = ProductParameters;

namespace
{
const juce::Colour darkGrey (0xff444444);
const juce::Colour panelTextColour (0xffaaaaaa);

// The code points passed in below lie in Unicode's private use area, so they appear as symbols
// only when the look draws them with an icon font.
juce::String glyph (juce::juce_wchar c) { return juce::String::charToString (c); }
} // namespace

//==============================================================================
InspectionPage::Services VekSulcatoCvAudioProcessorEditor::inspectionServices()
{
    // This runs from the constructor's initialiser list, before the constructor body has built any
    // controls. It therefore touches no control and only stores callbacks, which capture this and
    // so need a living editor whenever they run.
    InspectionPage::Services services;
    services.opener = [this] (const juce::String& target) { return openTarget (target); };
    services.reportError = [this] (const juce::String& text) { showBanner (juce::Colours::orange, text, {}, 6000, false); };
    return services;
}

// Children are added from back to front, since a later sibling lies above an earlier one:
// background, pages, buttons, and finally the curtain raised over them. The build methods must run
// before the steps that hide, scale or look up their controls. Everything shown on the lathe page
// goes in as a child of lathePage or of something inside it, so hiding that page hides the whole
// section.
VekSulcatoCvAudioProcessorEditor::VekSulcatoCvAudioProcessorEditor (VekSulcatoCvAudioProcessor& p, EditorServices services)
    : QuorvaneLabsEditor (p, std::move (services)),
      inspectionPage (p.getStateManager(), p, inspectionServices()),
      temperatureZones (40.0f, 80.0f, 80.0f, 100.0f, Palette::white, Palette::white, Palette::pink),
      currentZones (0.55f, 0.9f, 0.9f, 1.5f, Palette::white, Palette::white, Palette::pink),
      snrZones (-26.0f, -23.0f, -23.0f, -20.0f, Palette::white, Palette::white, Palette::peach),
      thdZones (-26.0f, -23.0f, -23.0f, -20.0f, Palette::white, Palette::white, Palette::peach),
      stereoZones (-0.5f, -0.1f, 0.1f, 0.5f, Palette::pink, Palette::skyBlue, Palette::skyBlue),
      productProcessor (p),
      data (p)
{
    baseWidth = designWidth;
    baseHeight = designHeight;
    // One zero entry for each segment of the model, so the vector has its full size from the
    // start.
    segmentStates.assign ((size_t) CoarsePlacementModel::numSegments, 0);

    // The message bubble goes on the desktop only when a message first shows (every test would need a
    // display for a window nobody sees otherwise).

    editorBackground.setInterceptsMouseClicks (false, false);
    name (editorBackground, "editorBackground");
    addAndMakeVisible (editorBackground);
    // The page itself lets clicks fall through to what lies behind it, while its children still
    // receive theirs.
    lathePage.setInterceptsMouseClicks (false, true);
    name (lathePage, "lathePage");
    addAndMakeVisible (lathePage);
    // The page takes a click only inside a visible child (its hit test), and itself the right press on its
    // sync label that opens the pre-roll menu.
    name (inspectionPage, "inspectionPage");
    addAndMakeVisible (inspectionPage);
    inspectionPage.addListener (this);
    inspectionPage.setVisible (false);

    buildEditorButtons();
    lathePage.addAndMakeVisible (mainMeterBackground);
    name (mainMeterBackground, "mainMeterBackground");
    buildDiscControls();
    buildPreprocessors();
    buildLatheSection();
    buildMonitorColumn();

    // The panel is set up here but joins the page only further down, after the other controls.
    markerPanel.addListener (this);
    markerPanel.setLookAndFeel (&lookList);
    markerPanel.setVisible (false);
    name (markerPanel, "markerPanel");

    configureButton (resetButton, "resetButton", getToolbarLookAndFeel(), false);
    resetButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (resetButton);

    buildCallOutPanels();
    // The bar and the tooltip are linked in both directions, so neither can be replaced without
    // telling the other. The tooltip joins the page after the bar and therefore lies above it.
    playheadProgressBar.setTooltipOverlay (&playheadTooltip);
    playheadTooltip.setProgressBar (&playheadProgressBar);
    playheadProgressBar.setProcessor (&p);
    name (playheadProgressBar, "playheadProgressBar");
    name (playheadTooltip, "playheadTooltip");
    lathePage.addAndMakeVisible (playheadProgressBar);
    lathePage.addChildComponent (playheadTooltip);

    // This parameter is owned by the editor and is not looked up by index in the parameter
    // manager. It must exist before buildPanelContents, which reads its name and hands its address
    // to a slider.
    basePitchParameter = std::make_unique<DistanceParameter> ("basePitchParameterR_mm", "Base Pitch", MeasureUnit::linesPerMillimetre, 5.0,
                                                              25.0, 13.0, 1);
    buildPanelContents();

    // buildDiscControls adds these with addAndMakeVisible, which switches visibility on, so hiding
    // them has an effect only after it has run.
    for (auto* c : std::initializer_list<juce::Component*> { &positionCaptionLabel, &positionLabel, &discTimeConfirm, &discTimeSetup })
        c->setVisible (false);
    // Added after the other controls of the page so that the panel opens above them.
    // addChildComponent keeps the hidden state set earlier.
    lathePage.addChildComponent (markerPanel);

    // Raised after the children above were added, because each new child would otherwise lie over
    // the curtain. The false argument leaves keyboard focus where it is.
    getCurtain().toFront (false);
    // Passes the current scale back in, so that it is snapped and handed to the base class now
    // that the controls exist.
    setUIScale (getUIScale());
    // Follows the scale step because two of the resource names it asks for depend on the scale.
    decodeArtworkAhead();
    p.setPageType (0);
    // The destructor sends false under the same command, so recording is requested for as long as
    // this editor lives.
    sendRemoteValue (LatheCommand::recordGrooveHistory, true);
}

VekSulcatoCvAudioProcessorEditor::~VekSulcatoCvAudioProcessorEditor()
{
    coarseModel = nullptr;
    // Recording is told to stop before the history is released, so the release is not requested
    // while this editor is still asking for more history.
    data.sendValue (LatheCommand::recordGrooveHistory, false);
    productProcessor.releaseGrooveHistory();
    // The bubble exists only if a message was shown. It is a desktop window of its own and not a
    // child of the editor, so it is taken off the desktop before it is deleted.
    if (messageBubble != nullptr)
    {
        messageBubble->removeFromDesktop();
        messageBubble.reset();
    }
    segmentStates.clear();
    // The bar takes the states by pointer, so it gets null here and cannot go on reading a vector
    // that is about to be destroyed.
    modelProgressBar.setSegmentStates (nullptr);
    discStatsRecords.clear();

    // Components go before the looks they point to; the panel rows' sliders hold the base pitch parameter.
    for (auto& [key, component] : children)
        component->setLookAndFeel (nullptr);
    // The loop over children has to come before this line: the map and registeredSliders still
    // hold the address of this slider after it is deleted, so neither may be walked from here on.
    basePitchRow.slider.reset();
    basePitchParameter.reset();
    markerPanel.removeListener (this);
}

// Collects the names for the present scale and the background now selected. If either changes
// before the first frame, that frame needs other images and decodes them when it draws.
void VekSulcatoCvAudioProcessorEditor::decodeArtworkAhead()
{
    // The first frame after the curtain draws these; they decode on another thread meanwhile (once per
    // process: decoded artwork is kept).
    const float s = getUIScale();
    int ledFrame = 0;
    EmbeddedArtwork::decodeAhead ({ Background::getResourceName (s, editorBackground.isShowingSecondBackground()),
                                    TurntableBackground::metalTexture, TurntableDisc::gradientTexture, TurntableDisc::writtenTexture,
                                    TurntableDisc::brightGradientTexture, LEDComponent::getResourceName (s, ledFrame) });
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::name (juce::Component& c, const juce::String& layoutName, const juce::String& helpId)
{
    // The component ID carries the help id and may be shared by several components, as the two
    // preview offset sliders do. The layout name below is the map key and must be unique.
    c.setComponentID (helpId);
    // The map does not own the component, and a second registration under the same name replaces
    // the first. The destructor walks this map to detach looks, so a component given a look
    // elsewhere but not registered here would keep its pointer to that look.
    children[layoutName] = &c;
}

// An unknown name gives null and is not an error. The layout may therefore name things this editor
// does not have, and callers must test the result.
juce::Component* VekSulcatoCvAudioProcessorEditor::findChild (const juce::String& n) const
{
    const auto it = children.find (n);
    return it == children.end() ? nullptr : it->second;
}

void VekSulcatoCvAudioProcessorEditor::configureButton (juce::TextButton& b, const juce::String& helpId, juce::LookAndFeel& look, bool toggles)
{
    b.setLookAndFeel (&look);
    // When this is on, JUCE flips the state before it calls the listeners, so a click handler
    // reads the new state.
    b.setClickingTogglesState (toggles);
    // Keeps keyboard focus away from buttons by default. A button that should take it has to
    // switch it back on after this call, as qualityButton does.
    b.setWantsKeyboardFocus (false);
    b.addListener (this);
    name (b, helpId);
}

void VekSulcatoCvAudioProcessorEditor::configureCaption (juce::Label& l, const juce::String& n, const juce::String& text,
                                                         juce::LookAndFeel& look, juce::Justification j, juce::Colour colour,
                                                         bool takesClicks)
{
    // Set without notification, so building the caption is not reported as an edit.
    l.setText (text, juce::dontSendNotification);
    l.setLookAndFeel (&look);
    l.setJustificationType (j);
    // A fully transparent colour means that the caller leaves the text colour to the look or to
    // later code. The tables below pass it as none.
    if (! colour.isTransparent())
        l.setColour (juce::Label::textColourId, colour);
    // Without this a caption would swallow clicks meant for whatever lies beneath it. Captions
    // that are to react to the mouse pass true.
    if (! takesClicks)
        l.setInterceptsMouseClicks (false, false);
    name (l, n);
}

// Sets up a rotary control bound to the parameter at index. The colours and ring thickness are
// defaults, so a caller that wants others must set them after this call, as the elliptical
// frequency knob and the lathe gain knob do.
void VekSulcatoCvAudioProcessorEditor::configureKnob (RotaryVUSlider2& k, const juce::String& helpId, int index, juce::LookAndFeel& look,
                                                      bool ruler)
{
    k.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    k.setLookAndFeel (&look);
    k.setColour (juce::Slider::rotarySliderFillColourId, Palette::white);
    k.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    k.setVuColour (Palette::skyBlue);
    k.setRingThickness (0.55f);
    k.attachToParameter (getStateManager().getParamManager(), index);
    // The marker is placed once, at the normalised value the parameter has while the editor is
    // being built. Knobs made without a ruler skip this.
    if (ruler)
        k.getRuler().setMarker (getStateManager().getNormalisedValue (index));
    k.addListener (this);
    // Holds a plain pointer, like children, so the slider has to outlive its use through this
    // list.
    registeredSliders.add (&k);
    name (k, helpId);
}

// The upright bar counterpart of configureKnob: the same binding, listener and registration, with
// no ring or ruler settings. Like that helper it does not add the slider to a parent, which is
// left to the caller.
void VekSulcatoCvAudioProcessorEditor::configureBarSlider (BetterSlider& s, const juce::String& helpId, int index)
{
    s.setSliderStyle (juce::Slider::LinearBarVertical);
    s.setLookAndFeel (&lookCustom);
    s.attachToParameter (getStateManager().getParamManager(), index);
    s.addListener (this);
    registeredSliders.add (&s);
    name (s, helpId);
}

// Fills the list from the parameter's range and value texts. It does not attach the combo to the
// parameter: index is used only to read the range and the texts, and choices are reported to this
// editor as listener.
void VekSulcatoCvAudioProcessorEditor::configureCombo (ComboSlider& c, const juce::String& helpId, int index, juce::LookAndFeel& look)
{
    auto& state = getStateManager();
    // JUCE keeps item id 0 for no selection, so the id is the value plus one: values 0 to 3 become
    // ids 1 to 4. Code that turns an id back into a value must subtract one, and a range must not
    // start at -1.
    for (int v = state.getParameterMinInt (index); v <= state.getParameterMaxInt (index); ++v)
        c.addItem (state.getParameterTextForValue (index, v), v + 1);
    // Starts on the first item silently, whatever the parameter's value is, so that building the
    // list cannot change the parameter.
    c.setSelectedItemIndex (0, juce::dontSendNotification);
    c.setJustificationType (juce::Justification::centred);
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
    c.setLookAndFeel (&look);
    c.addListener (this);
    name (c, helpId);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::buildEditorButtons()
{
    auto& toolbar = getToolbarLookAndFeel();
    configureButton (qualityButton, "qualityButton", toolbar, false);
    // Overrides the false that configureButton has just set, so the order of these two lines
    // matters.
    qualityButton.setWantsKeyboardFocus (true);
    qualityButton.setRepaintsOnMouseActivity (true);
    configureButton (metricImperialButton, "metricImperialButton", toolbar, false);
    configureButton (autoGainButton, "autoGainButton", toolbar, true);
    for (auto* b : { &qualityButton, &metricImperialButton, &autoGainButton })
        addAndMakeVisible (b);
}

// Fills the disc part of the lathe page: captions and time labels from a table, then the position
// slider, buttons, side buttons, combos and the turntable. Each one is registered and added to
// lathePage, so its bounds are relative to that page.
void VekSulcatoCvAudioProcessorEditor::buildDiscControls()
{
    const auto left = juce::Justification::centredLeft, right = juce::Justification::centredRight, centred = juce::Justification::centred;
    const auto none = juce::Colours::transparentBlack;
    auto& grey = Palette::grey;
    // The table holds references to the member labels and looks and lives only for this call. A
    // new caption needs a row here and a placement under the same name in the layout.
    const struct
    {
        juce::Label& label;
        const char* id;
        const char* text;
        juce::LookAndFeel& look;
        juce::Justification justification;
        juce::Colour colour;
    } captions[] = {
        { playheadCaptionLabel, "playheadCaptionLabel", "Playhead", lookNakedButton, left, grey },
        { discTypeCaptionLabel, "discTypeCaptionLabel", "Disc Type", lookNakedButton, left, grey },
        { positionCaptionLabel, "positionCaptionLabel", "Position (host)", lookNakedButton, centred, darkGrey },
        { positionLabel, "positionLabel", "0:00:00.000", lookLargeLabel, centred, none },
        { discStartCaptionLabel, "discStartCaptionLabel", "Side Start", lookNakedButton, left, darkGrey },
        { discStartTimeLabel, "discStartTimeLabel", "", lookLargeLabel, left, none },
        { discEndCaptionLabel, "discEndCaptionLabel", "Side End", lookNakedButton, right, darkGrey },
        { discEndTimeLabel, "discEndTimeLabel", "0:00:00.000", lookLargeLabel, right, none },
        { discPositionTimeLabel, "discPositionTimeLabel", "", lookLargeLabel, left, none },
        { discPositionDiameterLabel, "discPositionDiameterLabel", "", lookNakedButton, left, darkGrey },
        { discDurationDiameterLabel, "discDurationDiameterLabel", "-", lookNakedButton, right, darkGrey },
        { discDurationLabel, "discDurationLabel", "", lookLargeLabel, right, none },
        { markerNoticeLabel, "markerNoticeLabel", "", lookNakedButton, centred, Palette::peach },
        { usageCaptionLabel, "usageCaptionLabel", "Usage", lookNakedButton, centred, grey },
        { discConsumptionLabel, "discConsumptionLabel", "...", lookNakedButton, centred, none },
        { remainTimeCaptionLabel, "remainTimeCaptionLabel", "Remain Time", lookNakedButton, left, grey },
        { discCapacityLabel, "discCapacityLabel", "", lookNakedButton, left, none },
        { discSpanLabel, "discSpanLabel", "", lookNakedButton, left, darkGrey },
        { previewBufferLabel, "previewBufferLabel", "", lookNakedButton, centred, grey },
        { discCutCaptionLabel, "discCutCaptionLabel", "DISC CUT", lookLargeLabel, centred, grey },
    };
    for (const auto& c : captions)
    {
        // None of these labels takes clicks, so the mouse reaches what lies under them.
        configureCaption (c.label, c.id, c.text, c.look, c.justification, c.colour, false);
        lathePage.addAndMakeVisible (c.label);
    }
    // The disc-position help id covers the position label and the value label together.
    discPositionTimeLabel.setComponentID ("discPositionLabel");

    configureButton (discTimeConfirm, "discTimeConfirm", lookCustom, false);
    configureButton (discTimeSetup, "discTimeSetup", lookCustom, false);
    lathePage.addAndMakeVisible (discTimeConfirm);
    lathePage.addAndMakeVisible (discTimeSetup);

    // This label and the slider below go in with addChildComponent, so they stay hidden until
    // other code shows them.
    configureCaption (fixedPositionLabel, "fixedPositionLabel", "", lookLargeLabel, left, none, false);
    lathePage.addChildComponent (fixedPositionLabel);
    // Set up by hand because configureBarSlider would make the slider an upright bar, and this one
    // is horizontal. It still needs the listener, the list entry and the name that the helper
    // would have given it.
    fixedPositionSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    fixedPositionSlider.setLookAndFeel (&lookCustom);
    fixedPositionSlider.attachToParameter (getStateManager().getParamManager(), P::HostPlayheadDiscPos);
    fixedPositionSlider.addListener (this);
    registeredSliders.add (&fixedPositionSlider);
    name (fixedPositionSlider, "fixedPositionSlider");
    lathePage.addChildComponent (fixedPositionSlider);

    configureButton (dawSyncButton, "dawSyncButton", lookCustom, true);
    configureButton (manualSyncButton, "manualSyncButton", lookCustom, true);
    configureButton (discStart, "discStart", lookCustom, false);
    configureButton (discEnd, "discEnd", lookCustom, false);
    configureButton (editMarkerButton, "editMarkerButton", lookCustom, false);
    configureButton (addMarkerButton, "addMarkerButton", lookCustomSymbol, false);
    addMarkerButton.setButtonText (glyph (0xf067));
    configureButton (microscopeButton, "microscopeButton", lookMicroscopeIconButton, false);
    configureButton (coarseModelButton, "coarseModelButton", lookDiscIconButton, false);
    configureButton (modelConfigButton, "modelConfigButton", lookCustomSymbol, true);
    modelConfigButton.setButtonText (glyph (0xf0ad));
    configureButton (latheCalibrationButton, "latheCalibrationButton", lookCustomSymbol, true);
    latheCalibrationButton.setButtonText (glyph (0xf1de));
    configureButton (bypassButton, "bypassButton", lookCustom, true);
    for (auto* b : { &dawSyncButton, &manualSyncButton, &discStart, &discEnd, &editMarkerButton, &addMarkerButton, &microscopeButton,
                     &coarseModelButton, &modelConfigButton, &latheCalibrationButton, &bypassButton })
        lathePage.addAndMakeVisible (b);

    name (modelProgressBar, "modelProgressBar");
    lathePage.addAndMakeVisible (modelProgressBar);

    // The layout names are discSideButton0 and discSideButton1, which layoutSideButtons builds in
    // the same way. The inspection page has its own pair of buttons, and their clicks come to this
    // editor as well.
    for (int i = 0; i < 2; ++i)
    {
        configureButton (discSideButtons[i], "discSideButton" + juce::String (i), lookCustom, true);
        // Both buttons share one help id. This has to follow configureButton, which writes the
        // component ID itself.
        discSideButtons[i].setComponentID ("discSideButton");
        discSideButtons[i].setButtonText ("-");
        lathePage.addAndMakeVisible (discSideButtons[i]);
        inspectionPage.discSideButtons[i].addListener (this);
    }
    configureButton (addDiscSideButton, "addDiscSideButton", lookCustomSymbol, false);
    addDiscSideButton.setButtonText (glyph (0xf067));
    configureButton (deleteDiscSideButton, "deleteDiscSideButton", lookCustomSymbol, false);
    deleteDiscSideButton.setButtonText (glyph (0xf1f8));
    lathePage.addAndMakeVisible (addDiscSideButton);
    lathePage.addAndMakeVisible (deleteDiscSideButton);

    configureCombo (discDiameterCombo, "discDiameterCombo", P::DiscDiameterType, lookList);
    // Adds an inch mark to the text, so that 12 is shown as 12\". The item ids stay as they were,
    // so the link between id and parameter value is not affected.
    for (int i = 0; i < discDiameterCombo.getNumItems(); ++i)
        discDiameterCombo.changeItemText (discDiameterCombo.getItemId (i), discDiameterCombo.getItemText (i) + "\"");
    configureCombo (discRPMCombo, "discRPMCombo", P::DiscSpeedRPM, lookList);
    for (auto* c : { &discDiameterCombo, &discRPMCombo })
    {
        c->setColour (juce::ComboBox::textColourId, Palette::white);
        c->setColour (juce::ComboBox::arrowColourId, Palette::white);
        lathePage.addAndMakeVisible (c);
    }

    name (turntable, "turntable");
    lathePage.addAndMakeVisible (turntable);
}

// Sets up one filter and limiter strip; the three strips differ only in the arguments. Most layout
// names are formed from prefix, so the prefix is part of the contract with the layout and must not
// be changed on one side only.
void VekSulcatoCvAudioProcessorEditor::configureStrip (LimiterStrip& s, const juce::String& prefix, const char* filterText,
                                                       const char* limiterText, int frequencyIndex, int slopeIndex, int limitIndex,
                                                       int attackIndex, int releaseIndex, juce::LookAndFeel& frequencyLook,
                                                       bool captionsTakeClicks)
{
    // Any prefix other than excursion or width falls through to the velocity names. A fourth strip
    // would need its own case here and below, or its controls would replace the velocity entries
    // in children.
    const juce::String filterId = prefix == "excursion" ? "excursionHPFActiveButton"
                                  : prefix == "width"   ? "ellipticalHPFActiveButton"
                                                        : "velocityLPFActiveButton";
    const juce::String frequencyId = prefix == "excursion" ? "excursionHPFreqSlider"
                                     : prefix == "width"   ? "ellipticalHPFreqSlider"
                                                           : "velocityLPFreqSlider";
    // The width strip uses two stems: its filter controls are named after elliptical, its limiter
    // controls after width. It gets ellipticalSlopeCombo and ellipticalDynamicButton, but
    // widthActiveButton and widthLimitSlider.
    const juce::String filterPrefix = prefix == "width" ? "elliptical" : prefix;

    s.filterButton.setButtonText (filterText);
    configureButton (s.filterButton, filterId, lookCustom, true);
    s.frequencySlider.setName ("Freq");
    // The frequency knob has a ruler and the limit knob below has none, which is what the last
    // argument decides.
    configureKnob (s.frequencySlider, frequencyId, frequencyIndex, frequencyLook, true);
    configureCombo (s.slopeCombo, filterPrefix + "SlopeCombo", slopeIndex, lookCustom);
    configureButton (s.dynamicButton, filterPrefix + "DynamicButton", lookCustom, true);
    s.limiterButton.setButtonText (limiterText);
    configureButton (s.limiterButton, prefix + "ActiveButton", lookCustom, true);
    s.limitSlider.setName ("Thres");
    configureKnob (s.limitSlider, prefix + "LimitSlider", limitIndex, lookInvertedSlider, false);
    configureBarSlider (s.attackSlider, prefix + "AttackSlider", attackIndex);
    configureBarSlider (s.releaseSlider, prefix + "ReleaseSlider", releaseIndex);
    configureCaption (s.attackLabel, prefix + "AttackLabel", "Attack", lookNakedButton, juce::Justification::centredLeft, Palette::white,
                      captionsTakeClicks);
    configureCaption (s.releaseLabel, prefix + "ReleaseLabel", "Release", lookNakedButton, juce::Justification::centredLeft,
                      Palette::white, captionsTakeClicks);

    // Capitalises the first letter of the prefix: width gives grMeterWidth, and from it
    // grMeterWidthScale and grMeterWidthMeter. All three parts share the plain name as help id.
    const juce::String gr = "grMeter" + prefix.substring (0, 1).toUpperCase() + prefix.substring (1);
    s.grBackground.setInterceptsMouseClicks (false, false);
    s.grBackground.setPopupLookAndFeel (&getContextMenuLookAndFeel());
    s.grBackground.addListener (this);
    name (s.grBackground, gr);
    s.grScale.setInterceptsMouseClicks (false, false);
    // The scale and the meter below must have the same range, here -6 to 0, or the marks would not
    // line up with the bar.
    s.grScale.setRange (-6.0f, 0.0f);
    s.grScale.textColour = Palette::white;
    name (s.grScale, gr + "Scale", gr);
    s.grMeter.setInterceptsMouseClicks (false, false);
    s.grMeter.addListener (this);
    s.grMeter.setRange (-6.0f, 0.0f);
    // Tells JUCE that the meter fills its whole area, so nothing behind it is redrawn when it
    // repaints. The meter must therefore cover all its pixels, including the part without a bar.
    s.grMeter.setOpaque (true);
    s.grMeter.barColour = Palette::skyBlue;
    s.grMeter.holdColour = Palette::skyBlue;
    s.grMeter.trackColour = Palette::charcoal;
    name (s.grMeter, gr + "Meter", gr);

    // The order of this list is also the stacking order and JUCE's fallback order for keyboard
    // traversal.
    for (auto* c : std::initializer_list<juce::Component*> { &s.filterButton, &s.frequencySlider, &s.slopeCombo, &s.dynamicButton,
                                                             &s.limiterButton, &s.grMeter, &s.grScale, &s.limitSlider, &s.attackLabel,
                                                             &s.attackSlider, &s.releaseLabel, &s.releaseSlider })
        lathePage.addAndMakeVisible (c);
}

// Builds the input controls and the three strips. Adjustments to a single strip come after its
// configureStrip call, because that call sets the common values and would overwrite them.
void VekSulcatoCvAudioProcessorEditor::buildPreprocessors()
{
    configureButton (preprocessorActiveButton, "preprocessorActiveButton", lookCustom, true);
    lathePage.addAndMakeVisible (preprocessorActiveButton);
    configureCaption (preprocessorsCaptionLabel, "preprocessorsCaptionLabel", "PREPROCESSORS", lookLargeLabel,
                      juce::Justification::centredLeft, Palette::grey, false);
    configureCaption (inputCaptionLabel, "inputCaptionLabel", "In", lookLargeLabel, juce::Justification::centredLeft, Palette::grey, false);
    lathePage.addAndMakeVisible (preprocessorsCaptionLabel);
    lathePage.addAndMakeVisible (inputCaptionLabel);
    configureBarSlider (inputTrimSlider, "inputTrimSlider", P::InputTrim);
    lathePage.addAndMakeVisible (inputTrimSlider);

    configureStrip (excursion, "excursion", "High Pass", "Excursion Limiter", P::HPFreq, P::HPSlope, P::ExcursionLimit, P::ExcursionAttack,
                    P::ExcursionRelease, lookCustom, true);
    configureStrip (elliptical, "width", "Elliptical", "Width Limiter", P::EllipticalHPFreq, P::EllipticalHPSlope, P::WidthLimit,
                    P::WidthAttack, P::WidthRelease, lookCustom, false);
    // Replaces the 0.55 that configureKnob gave this knob.
    elliptical.frequencySlider.setRingThickness (0.45f);
    configureStrip (velocity, "velocity", "Low Pass", "Velocity Limiter", P::VelocityLPFreq, P::VelocityLPSlope, P::VelocityLimit,
                    P::VelocityAttack, P::VelocityRelease, lookInvertedSlider, true);
    // Only the velocity strip has a stereo reduction meter; the other two keep the meter's initial
    // mode.
    velocity.grMeter.setStereo();
    velocity.limitSlider.getRuler().setTickCount (2);
    velocity.limitSlider.getRuler().setColourMode (0);
}

// Builds the cutting controls and the meter block. The gain, width, stereo meter and overload
// parts sit directly on lathePage, whereas the meters of the block are children of
// mainMeterBackground.
void VekSulcatoCvAudioProcessorEditor::buildLatheSection()
{
    configureButton (latheActiveButton, "latheActiveButton", lookCustom, true);
    lathePage.addAndMakeVisible (latheActiveButton);

    latheGainSlider.setName ("Gain");
    configureKnob (latheGainSlider, "latheGainSlider", P::LatheGain, lookGRSlider, true);
    // Replaces the sky blue from configureKnob, so it has to come after that call.
    latheGainSlider.setVuColour (Palette::pink.withMultipliedAlpha (0.5f));
    const auto& state = getStateManager();
    // The scale is half the inverse of the parameter's span: a range of -12 to 12 has a span of 24
    // and gives about 0.0208. An empty range gives 0, which avoids a division by zero.
    const double gainSpan = state.getParameterMax (P::LatheGain) - state.getParameterMin (P::LatheGain);
    latheGainSlider.setVuScale (gainSpan > 0.0 ? 0.5 / gainSpan : 0.0);
    latheStereoSlider.setName ("Width");
    configureKnob (latheStereoSlider, "latheStereoSlider", P::LatheWidth, lookGRSlider, true);
    lathePage.addAndMakeVisible (latheGainSlider);
    lathePage.addAndMakeVisible (latheStereoSlider);

    // The zones are passed by address. They are members of this editor, and the meters need them
    // for as long as they draw.
    latheStereoMeter.setColourZones (&stereoZones);
    latheStereoMeter.hideLabels();
    latheStereoMeter.setBarHeight (8);
    latheStereoMeter.setShowRange (false);
    name (latheStereoMeter, "latheStereoMeter");
    lathePage.addAndMakeVisible (latheStereoMeter);

    configureCaption (outputOverLabel, "outputOverLabel", "Outp.\nOver", lookList, juce::Justification::centredLeft, Palette::grey, true);
    lathePage.addAndMakeVisible (outputOverLabel);
    outputOverLED.setColourIndex (1);
    outputOverLED.addListener (this);
    name (outputOverLED, "outputOverLED");
    lathePage.addAndMakeVisible (outputOverLED);

    // The meter block.
    outputLevelMeter.setOuterUsesFirstWidth();
    // The range begins 0.1 below the -30 where the scale starts, so a level of exactly -30 is not
    // yet the bottom of the meter's range.
    outputLevelMeter.setRange (-30.1f, 18.0f);
    outputLevelMeter.innerColour = Palette::white;
    outputLevelMeter.outerColour = Palette::peach;
    outputLevelMeter.innerWarningColour = Palette::pink;
    outputLevelMeter.outerWarningColour = Palette::pink;
    outputLevelMeter.backgroundColour = Palette::charcoal;
    outputLevelMeter.addListener (this);
    // The level meter, its scale and the PPM and VU boxes share the help id latheOutputMeter, so
    // all four lead to the same help text, while their layout names stay separate.
    name (outputLevelMeter, "outputLevelMeter", "latheOutputMeter");
    outputLevelScale.setRange (-30.0f, 18.0f);
    outputLevelScale.setLabelStep (3);
    name (outputLevelScale, "outputLevelScale", "latheOutputMeter");
    for (auto* m : { &latheMeterWidth, &latheMeterPitch, &latheMeterVelocity })
        m->setBarColour (Palette::skyBlue);
    name (latheMeterWidth, "latheMeterWidth");
    name (latheMeterPitch, "latheMeterPitch");
    name (latheMeterVelocity, "latheMeterVelocity");
    ppmCutMeter.setCaptionAndUnit ("PPM Cut", "dB");
    ppmCutMeter.setValueColour (Palette::white);
    ppmCutMeter.setValueText (-60.0f, floorText);
    name (ppmCutMeter, "ppmCutMeter", "latheOutputMeter");
    vuCutMeter.setCaptionAndUnit ("VU Cut", "dB");
    vuCutMeter.setValueColour (Palette::peach);
    vuCutMeter.setValueText (-60.0f, floorText);
    name (vuCutMeter, "vuCutMeter", "latheOutputMeter");
    latheMeterBoxTemp.setColourZones (&temperatureZones);
    latheMeterBoxTemp.setValueColour (Palette::cyan);
    name (latheMeterBoxTemp, "latheMeterBoxTemp");
    // Both channels use the same zones object, so a changed threshold applies to left and right
    // together.
    for (auto* m : { &latheMeterBoxCurrentL, &latheMeterBoxCurrentR })
    {
        m->setDecimals (2);
        m->setColourZones (&currentZones);
    }
    name (latheMeterBoxCurrentL, "latheMeterBoxCurrentL");
    name (latheMeterBoxCurrentR, "latheMeterBoxCurrentR");
    latheMeterBoxTHD.setColourZones (&thdZones);
    latheMeterBoxSNR.setColourZones (&snrZones);
    for (auto* m : { &latheMeterBoxTHD, &latheMeterBoxSNR })
    {
        m->setValueColour (Palette::cyan);
        m->setValueText (-60.0f, floorText);
    }
    name (latheMeterBoxTHD, "latheMeterBoxTHD");
    name (latheMeterBoxSNR, "latheMeterBoxSNR");

    // These become children of mainMeterBackground, so their placements are measured from its
    // corner and they move with it. Adding one to lathePage instead would shift it on screen.
    for (auto* c : std::initializer_list<juce::Component*> { &outputLevelMeter, &outputLevelScale, &latheMeterWidth, &latheMeterPitch,
                                                             &latheMeterVelocity, &ppmCutMeter, &vuCutMeter, &latheMeterBoxTemp,
                                                             &latheMeterBoxCurrentL, &latheMeterBoxCurrentR, &latheMeterBoxTHD,
                                                             &latheMeterBoxSNR })
        mainMeterBackground.addAndMakeVisible (c);
    // outputLevelMeter is not in this list because it got its listener above. The stereo meter is
    // absent too: it gets its captions below but no listener here.
    for (auto* m : std::initializer_list<GenericMeter*> { &latheMeterWidth, &latheMeterPitch, &latheMeterVelocity, &ppmCutMeter,
                                                          &vuCutMeter, &latheMeterBoxTemp, &latheMeterBoxCurrentL, &latheMeterBoxCurrentR,
                                                          &latheMeterBoxTHD, &latheMeterBoxSNR })
        m->addListener (this);

    // Runs after the names, units and colours are set. This list has eleven meters, the ten above
    // plus the stereo meter.
    for (auto* m : std::initializer_list<GenericMeter*> { &latheStereoMeter, &latheMeterWidth, &latheMeterPitch, &latheMeterVelocity,
                                                          &ppmCutMeter, &vuCutMeter, &latheMeterBoxCurrentL, &latheMeterBoxCurrentR,
                                                          &latheMeterBoxTemp, &latheMeterBoxTHD, &latheMeterBoxSNR })
        updateMeterCaptions (*m);
}

// Builds the column of listening choices and the playback switches. The captions that take clicks
// are the pickup and limiter ones; the main heading and the lathe caption let them through.
void VekSulcatoCvAudioProcessorEditor::buildMonitorColumn()
{
    const auto centred = juce::Justification::centred;
    configureCaption (monitorCaptionLabel, "monitorCaptionLabel", "MONITOR", lookLargeLabel, centred, Palette::grey, false);
    configureCaption (latheMonitorCaptionLabel, "latheMonitorCaptionLabel", "Lathe", lookNakedButton, centred, Palette::grey, false);
    configureCaption (pickupMonitorCaptionLabel, "pickupMonitorCaptionLabel", "Pickup", lookNakedButton, centred, Palette::grey, true);
    configureCaption (limitersCaptionLabel, "limitersCaptionLabel", "Limiters", lookNakedButton, centred, Palette::grey, true);

    auto& state = getStateManager();
    // Cuts the group prefix from the parameter's text, because the Lathe and Pickup captions in
    // the column already say it. A text without either prefix is returned unchanged.
    const auto monitorText = [&state] (int type)
    {
        return state.getParameterTextForValue (P::PickupType, type).replace ("Lathe: ", "").replace ("Pickup: ", "");
    };
    // The letters do not follow the numeric order of the types: D stands for 4 and E for 3. Code
    // that goes from button to type has to use the same pairing and cannot count letters.
    const struct
    {
        juce::TextButton& button;
        const char* id;
        int type;
    } monitors[] = { { monitorAButton, "monitorAButton", 0 },
                     { monitorBButton, "monitorBButton", 1 },
                     { monitorCButton, "monitorCButton", 2 },
                     { monitorDButton, "monitorDButton", 4 },
                     { monitorEButton, "monitorEButton", 3 } };
    for (const auto& m : monitors)
    {
        m.button.setButtonText (monitorText (m.type));
        configureButton (m.button, m.id, lookCustom, true);
    }
    configureButton (defectsActiveButton, "defectsActiveButton", lookCustom, true);
    configureButton (limiterDelta, "limiterDelta", lookCustom, true);
    configureButton (defectsEditButton, "defectsEditButton", lookCustom, true);
    configureButton (pickupDeltaButton, "pickupDeltaButton", lookCustom, true);

    for (auto* c : std::initializer_list<juce::Component*> { &monitorCaptionLabel, &latheMonitorCaptionLabel, &monitorAButton,
                                                             &monitorBButton, &pickupMonitorCaptionLabel, &monitorCButton, &monitorDButton,
                                                             &monitorEButton, &defectsActiveButton, &limitersCaptionLabel, &limiterDelta,
                                                             &defectsEditButton, &pickupDeltaButton })
        lathePage.addAndMakeVisible (c);
}

// Gives each call-out panel its heading and the button that opens it, then adds it unshown. The
// rows inside come later from buildPanelContents. The two configuration panels show the same icon
// as their openers, so the code points here and in buildDiscControls should change together.
void VekSulcatoCvAudioProcessorEditor::buildCallOutPanels()
{
    const struct
    {
        ModelConfigPanel& panel;
        const char* id;
        juce::juce_wchar icon;
        const char* title;
        juce::Button& opener;
    } panels[] = { { modelConfigPanel, "modelConfigPanel", 0xf0ad, "CUT CONFIGURATION", modelConfigButton },
                   { latheCalibrationPanel, "latheCalibrationPanel", 0xf1de, "LATHE CALIBRATION", latheCalibrationButton },
                   { defectsPanel, "defectsPanel", 0xf0e7, "Playback Defects", defectsEditButton } };
    for (const auto& p : panels)
    {
        p.panel.setIcon (glyph (p.icon));
        p.panel.setTitle (p.title);
        // A plain pointer to a member button of this editor; the panel does not own it.
        p.panel.openerButton = &p.opener;
        name (p.panel, p.id);
        lathePage.addChildComponent (p.panel);
    }
}

// Captions in panels are children of the panel, so their bounds are relative to it. By convention
// their names are the row name followed by a dotted suffix, such as landSlider.caption.
void VekSulcatoCvAudioProcessorEditor::configurePanelCaption (juce::Label& l, ModelConfigPanel& panel, const juce::String& n,
                                                              const juce::String& text, bool takesClicks)
{
    configureCaption (l, n, text, lookList, juce::Justification::centredLeft, panelTextColour, takesClicks);
    panel.addAndMakeVisible (l);
}

// Toggles report to this editor as listener and are not bound to a parameter here, unlike the
// sliders of the same rows.
void VekSulcatoCvAudioProcessorEditor::configurePanelToggle (juce::ToggleButton& t, ModelConfigPanel& panel, const juce::String& n,
                                                             const juce::String& text)
{
    t.setButtonText (text);
    t.setLookAndFeel (&lookList);
    t.setWantsKeyboardFocus (false);
    t.setColour (juce::ToggleButton::textColourId, panelTextColour);
    t.addListener (this);
    name (t, n);
    panel.addAndMakeVisible (t);
}

// Creates the row's slider and binds it in one of two ways: to the given parameter object, or,
// when parameter is null, to the managed parameter at index. Call it once per row: a second call
// would delete the first slider while children and registeredSliders may still hold its address.
void VekSulcatoCvAudioProcessorEditor::configurePanelSlider (PanelRow& row, ModelConfigPanel& panel, const juce::String& rowName,
                                                             Parameter* parameter, int index, bool rotaryBar)
{
    // The flag chooses only the class of the slider. Both kinds get the bar style below, so the
    // rotary class is drawn as a bar as well.
    if (rotaryBar)
        row.slider = std::make_unique<RotaryVUSlider2>();
    else
        row.slider = std::make_unique<BetterSlider> (juce::String());
    auto& s = *row.slider;
    s.setSliderStyle (juce::Slider::LinearBarVertical);
    s.setLookAndFeel (&lookList);
    // A parameter object passed directly has no index in the manager, so -1 goes with it. The base
    // pitch row is the one that takes this path.
    if (parameter != nullptr)
        s.setParameter (parameter, -1);
    else
        s.attachToParameter (getStateManager().getParamManager(), index);
    s.addListener (this);
    registeredSliders.add (&s);
    // The key carries the suffix .slider while the help id is the bare row name. For landSlider
    // the key is landSlider.slider and the help id is landSlider.
    name (s, rowName + ".slider", rowName);
    panel.addAndMakeVisible (s);
}

// Fills the three call-out panels row by row. Caption texts come mostly from the parameter names,
// so renaming a parameter changes the panel too. Needs basePitchParameter to exist already.
void VekSulcatoCvAudioProcessorEditor::buildPanelContents()
{
    auto& state = getStateManager();
    const auto nameOf = [&state] (int index) { return state.getParameterName (index); };

    // CUT CONFIGURATION
    auto& cut = modelConfigPanel;
    // This row has a toggle in place of the usual caption, and two extra captions that are
    // registered under the same row name.
    configurePanelToggle (fixedPitchRow.toggle, cut, "fixedPitchSlider.toggle", nameOf (P::FixedPitchR_mm));
    configurePanelSlider (fixedPitchRow, cut, "fixedPitchSlider", nullptr, P::FixedPitchR_mm);
    configurePanelCaption (fixedPitchModeCaption, cut, "fixedPitchSlider.modeCaption", nameOf (P::FixedPitchMode), true);
    configurePanelCaption (fixedPitchValueCaption, cut, "fixedPitchSlider.valueCaption", nameOf (P::FixedPitchR_mm), true);
    configurePanelCaption (basePitchRow.caption, cut, "basePitchSlider.caption", basePitchParameter->getName(), true);
    configurePanelSlider (basePitchRow, cut, "basePitchSlider", basePitchParameter.get(), -1);
    // These rows have the same form, a caption and a slider bound by index, so a table is enough.
    // Each id yields two layout names, with .caption and .slider added.
    const struct
    {
        PanelRow& row;
        const char* id;
        int index;
    } cutRows[] = { { initialGrooveWidthRow, "initialGrooveWidthSlider", P::InitialGrooveWidthUM },
                    { landRow, "landSlider", P::LandUM },
                    { previewOffsetRow, "previewOffsetSlider", P::PreviewOffset },
                    { dynamicLandControlRow, "dynamicLandControlSlider", P::DynamicLandControl } };
    for (const auto& r : cutRows)
    {
        configurePanelCaption (r.row.caption, cut, juce::String (r.id) + ".caption", nameOf (r.index), true);
        configurePanelSlider (r.row, cut, r.id, nullptr, r.index);
    }

    // LATHE CALIBRATION
    auto& cal = latheCalibrationPanel;
    // The same scheme as the rows above, for the calibration panel. The row that follows the loop
    // is apart because it holds two sliders.
    const struct
    {
        PanelRow& row;
        const char* id;
        int index;
    } calibrationRows[] = { { minimalGrooveWidthRow, "minimalGrooveWidthSlider", P::MinimalGrooveWidthUM },
                            { markPitchRow, "markPitchSlider", P::MarkPitchMM },
                            { markLengthRow, "markLengthSlider", P::MarkLengthSec },
                            { calibrationdBFSRow, "calibrationdBFSfor0dBSlider", P::dBFS_for_0_dB },
                            { calibrationCmSecRow, "calibrationCmSecfor0dBSlider", P::cm_sec_for_0_dB },
                            { previewLookaheadRow, "previewLookaheadRSlider", P::PreviewLookaheadR },
                            { discDiameterMinRow, "discDiameterMinSlider", P::DiscDiameterMinMM },
                            { discDiameterMaxRow, "discDiameterMaxSlider", P::DiscDiameterMaxMM } };
    for (const auto& r : calibrationRows)
    {
        configurePanelCaption (r.row.caption, cal, juce::String (r.id) + ".caption", nameOf (r.index), true);
        configurePanelSlider (r.row, cal, r.id, nullptr, r.index);
    }
    // One caption serves both sliders, which is why /V is added to the name of the lateral
    // parameter.
    configurePanelCaption (previewOffsetLatRow.caption, cal, "previewOffsetSliders.caption", nameOf (P::PreviewOffsetLat) + "/V", true);
    configurePanelSlider (previewOffsetLatRow, cal, "previewOffsetSliders", nullptr, P::PreviewOffsetLat);
    // configurePanelSlider has filed the slider as previewOffsetSliders.slider. That key is
    // dropped and the same slider is filed again as .lateral, so that it pairs with .vertical and
    // is not in the map twice.
    children.erase ("previewOffsetSliders.slider");
    name (*previewOffsetLatRow.slider, "previewOffsetSliders.lateral", "previewOffsetSliders");
    // A row owns a single slider, so the second one is a member of the editor and is set up by
    // hand with the same steps as in configurePanelSlider.
    previewOffsetVertSlider.setSliderStyle (juce::Slider::LinearBarVertical);
    previewOffsetVertSlider.setLookAndFeel (&lookList);
    previewOffsetVertSlider.attachToParameter (state.getParamManager(), P::PreviewOffsetVert);
    previewOffsetVertSlider.addListener (this);
    registeredSliders.add (&previewOffsetVertSlider);
    name (previewOffsetVertSlider, "previewOffsetSliders.vertical", "previewOffsetSliders");
    cal.addAndMakeVisible (previewOffsetVertSlider);

    // Playback Defects
    auto& def = defectsPanel;
    // In this panel the toggle usually carries the row's name, and captions are used for the rows
    // without a switch, such as crackle and clicks.
    configurePanelSlider (trackingAngleRow, def, "trackingAngle", nullptr, P::PickupTrackingAngleValue);
    configurePanelToggle (trackingAngleRow.toggle, def, "trackingAngle.toggle", nameOf (P::PickupTrackingAngleValue));
    configurePanelCaption (trackingAngleDash, def, "trackingAngle.dash", "-", true);
    configurePanelToggle (wearRow.toggle, def, "wear.toggle", "Disc Wear");
    // The last argument selects the rotary class; of the panel rows, only wear and dust ask for
    // it.
    configurePanelSlider (wearRow, def, "wear", nullptr, P::PickupWearAmount, true);
    configurePanelToggle (dustRow.toggle, def, "dust.toggle", "Defects Level");
    configurePanelSlider (dustRow, def, "dust", nullptr, P::PickupDustLevel, true);
    configurePanelCaption (dustCrackleRow.caption, def, "dustCrackle.caption", "Crackle", true);
    configurePanelSlider (dustCrackleRow, def, "dustCrackle", nullptr, P::PickupCrackleAmount);
    configurePanelCaption (dustClickRow.caption, def, "dustClick.caption", "Clicks", true);
    configurePanelSlider (dustClickRow, def, "dustClick", nullptr, P::PickupClicksAmount);
    configurePanelToggle (noiseRow.toggle, def, "noise.toggle", "System Noise");
    configurePanelSlider (noiseRow, def, "noise", nullptr, P::PickupNoiseLevel);
    configurePanelCaption (riaaDecoderCaption, def, "riaaDecoder.caption", "RIAA Decoder", true);
    configureCombo (riaaDecoderCombo, "riaaDecoder", P::PickupRIAADecode, lookCustom);
    // configureCombo has already filed the combo as riaaDecoder, and this adds a second key for
    // the same component. Both names find it, and the help id stays riaaDecoder.
    name (riaaDecoderCombo, "riaaDecoder.combo", "riaaDecoder");
    def.addAndMakeVisible (riaaDecoderCombo);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff000000)); }

// Takes a snapshot of everything the layout depends on. All three layout passes in this class
// start from it, so they agree with each other. Members such as sideCount and discTimeSetupActive
// must be updated before a pass is run, or it works with the old state.
ProductEditorLayout::Inputs VekSulcatoCvAudioProcessorEditor::layoutInputs() const
{
    ProductEditorLayout::Inputs in;
    in.scale = getUIScale();
    in.toolbarHeight = getHeaderHeight();
    in.width = getWidth();
    in.height = getHeight();
    in.sideCount = sideCount;
    in.discTimeSetupActive = discTimeSetupActive;
    return in;
}

// Pairs each layout frame with the component that is the parent of the controls placed in it.
// meterBlock, for example, is mainMeterBackground, which holds the meters added in
// buildLatheSection.
juce::Component* VekSulcatoCvAudioProcessorEditor::parentFor (ProductEditorLayout::Frame f)
{
    switch (f)
    {
        case ProductEditorLayout::Frame::editor: return this;
        case ProductEditorLayout::Frame::lathePage: return &lathePage;
        case ProductEditorLayout::Frame::meterBlock: return &mainMeterBackground;
        case ProductEditorLayout::Frame::modelConfigPanel: return &modelConfigPanel;
        case ProductEditorLayout::Frame::latheCalibrationPanel: return &latheCalibrationPanel;
        case ProductEditorLayout::Frame::defectsPanel: return &defectsPanel;
    }
    // Reached only by a value outside the cases above. As the switch has no default, a compiler
    // can warn when a new frame is added without a case.
    return nullptr;
}

// Moves the named components to their computed bounds. setBounds counts from the parent's corner,
// so a placement must be given in the frame of the component's actual parent. Components without a
// placement keep their bounds.
void VekSulcatoCvAudioProcessorEditor::applyPlacements (const ProductEditorLayout& layout)
{
    for (const auto& [key, placement] : layout.placements)
    {
        // This entry is a point and not a component: only its x and y are used, and the marker
        // panel works out its size in updateSize.
        if (key == "markerPanelAnchor")
        {
            markerPanel.updateSize (placement.bounds.getX(), placement.bounds.getY());
            continue;
        }
        if (auto* c = findChild (key))
            c->setBounds (placement.bounds);
    }
    // Insets apply only to views of type ScalableView. A missing name needs no check of its own,
    // because a dynamic_cast of null gives null.
    for (const auto& [key, border] : layout.insets)
        if (auto* view = dynamic_cast<ScalableView*> (findChild (key)))
            view->setInsets (border.getLeft(), border.getTop(), border.getRight(), border.getBottom());
}

// Applies text box positions and sizes to the sliders named by the layout. Names that are unknown
// or belong to something other than a slider are passed over.
void VekSulcatoCvAudioProcessorEditor::applyTextBoxes (const ProductEditorLayout& layout)
{
    for (const auto& [key, box] : layout.textBoxes)
    {
        auto* slider = dynamic_cast<juce::Slider*> (findChild (key));
        if (slider == nullptr)
            continue;
        // Any position other than above or below means no text box.
        const auto position = box.position == ProductEditorLayout::TextBoxPosition::above   ? juce::Slider::TextBoxAbove
                              : box.position == ProductEditorLayout::TextBoxPosition::below ? juce::Slider::TextBoxBelow
                                                                                              : juce::Slider::NoTextBox;
        // The second argument is JUCE's read-only flag. Passing the opposite of the present
        // editable state keeps that state, so only the position and size change.
        slider->setTextBoxStyle (position, slider->isTextBoxEditable() == false, box.width, box.height);
    }
}

// Runs the full layout: the base class first, then bounds and insets, the meter marks and columns,
// the side buttons, and the text boxes. Computing everything afresh from layoutInputs means that
// no earlier layout has to be remembered.
void VekSulcatoCvAudioProcessorEditor::resized()
{
    QuorvaneLabsEditor::resized();
    ProductEditorLayout layout;
    layout.compute (layoutInputs());
    applyPlacements (layout);
    latheStereoMeter.setScaleMarksAutoRange (stereoMeterMarks().minorMarks, stereoMeterMarks().majorMarks,
                                             stereoMeterMarks().labelPositions, stereoMeterMarks().labelTexts);
    outputLevelMeter.setColumnWidths (10, 12);
    // Has to follow applyPlacements, because it empties the bounds of any side button its own pass
    // leaves out, whatever the full pass gave that button.
    layoutSideButtons();
    applyTextBoxes (layout);
}

// Places only the side buttons, so a change in the number of sides does not need a full layout.
void VekSulcatoCvAudioProcessorEditor::layoutSideButtons()
{
    ProductEditorLayout layout;
    layout.computeSideButtons (layoutInputs());
    // applyPlacements never touches a component the layout does not mention, so a button left out
    // would stay where it was. Empty bounds make it neither visible nor clickable, without
    // altering its visibility flag.
    for (int i = 0; i < 2; ++i)
        if (layout.find ("discSideButton" + juce::String (i)) == nullptr)
            discSideButtons[i].setBounds ({});
    applyPlacements (layout);
}

// Places only the time row. Update discTimeSetupActive before the call, since layoutInputs passes
// it on.
void VekSulcatoCvAudioProcessorEditor::layoutTimeRow()
{
    ProductEditorLayout layout;
    layout.computeTimeRow (layoutInputs());
    applyPlacements (layout);
}

// Snapping happens before the base class sees the value, so any request that comes through here is
// reduced to what snapScale returns.
void VekSulcatoCvAudioProcessorEditor::setUIScale (float requested)
{
    QuorvaneLabsEditor::setUIScale (ProductEditorLayout::snapScale (requested));
}

// Hands the scale to everything that draws with it. A new look or scalable component has to be
// added to one of these lists, or it stays at its old scale.
void VekSulcatoCvAudioProcessorEditor::propagateUIScale (float requested)
{
    QuorvaneLabsEditor::propagateUIScale (requested);
    // Read back after the base call, so the code below uses the scale the base class reports and
    // not the raw request.
    const float s = getUIScale();
    // Looks come before components, so a component that lays out or redraws itself in setScale
    // already meets the new scale in its look.
    for (juce::ScalableLookAndFeel* look : std::initializer_list<juce::ScalableLookAndFeel*> {
             &lookCustom, &lookInvertedSlider, &lookNakedButton, &lookList, &lookCustomSymbol, &lookDiscIconButton,
             &lookMicroscopeIconButton, &lookGRSlider, &lookLargeLabel })
        look->scale = s;
    for (ScalableComp* c : std::initializer_list<ScalableComp*> { &editorBackground, &latheMeterPitch, &latheStereoMeter, &latheMeterWidth,
                                                                  &latheMeterVelocity, &latheMeterBoxTemp, &latheMeterBoxCurrentL,
                                                                  &latheMeterBoxCurrentR, &latheMeterBoxTHD, &latheMeterBoxSNR,
                                                                  &ppmCutMeter, &vuCutMeter, &outputLevelMeter, &outputLevelScale })
        c->setScale (s);
    // The LED takes its scale as a plain field and not through setScale, so the new layout and
    // redraw must be asked for here. The comparison avoids both when nothing has changed.
    if (outputOverLED.scale != s)
    {
        outputOverLED.scale = s;
        outputOverLED.resized();
        outputOverLED.repaint();
    }
    for (ScalableComp* c : std::initializer_list<ScalableComp*> { &playheadProgressBar, &playheadTooltip, &turntable, &markerPanel,
                                                                  &defectsPanel, &inspectionPage, &mainMeterBackground, &modelConfigPanel,
                                                                  &latheCalibrationPanel })
        c->setScale (s);
    // The three strips have the same members, so their meter parts are scaled in one nested loop.
    // Their knobs, combos and buttons are not in it; the looks they use are scaled above.
    for (auto* strip : { &excursion, &elliptical, &velocity })
        for (ScalableComp* c : std::initializer_list<ScalableComp*> { &strip->grBackground, &strip->grMeter, &strip->grScale })
            c->setScale (s);
}

//==============================================================================
int VekSulcatoCvAudioProcessorEditor::requestRemoteValue (int item) { return data.requestItem (item); }
bool VekSulcatoCvAudioProcessorEditor::pollRemoteReplies() { return data.pollReplies(); }
bool VekSulcatoCvAudioProcessorEditor::isRemoteValueFresh (int item) const { return data.isItemFresh (item); }
const juce::var& VekSulcatoCvAudioProcessorEditor::getRemoteItem (int item) const { return data.getItemValue (item); }
// A trigger has no payload, so a void var is sent with the command.
void VekSulcatoCvAudioProcessorEditor::sendRemoteTrigger (int command) { data.sendValue (command, juce::var()); }
void VekSulcatoCvAudioProcessorEditor::sendRemoteValue (int command, const juce::var& value) { data.sendValue (command, value); }
// The flag and the value are returned separately, so callers test the result before they use out.
bool VekSulcatoCvAudioProcessorEditor::readRemoteDouble (int item, double& out) const { return remoteread::readDouble (data, item, out); }
double VekSulcatoCvAudioProcessorEditor::readRemoteArrayElement (int item, int k) const { return remoteread::arrayElement (data, item, k); }
// Takes no item number: despite its general name it reads breakerTripped and nothing else. A
// second flag needs its own reader or a parameter here.
bool VekSulcatoCvAudioProcessorEditor::readRemoteBool (bool& out) const { return remoteread::readBool (data, LatheDataItem::breakerTripped, out); }
// Like the reader above, this is tied to one item, sideSpans.
bool VekSulcatoCvAudioProcessorEditor::readRemoteVector (std::vector<double>& out) const
{
    return remoteread::readVector (data, LatheDataItem::sideSpans, out);
}

// Tells whether two lists differ in length or in any element, by exact comparison without a
// tolerance. Lists {1, 2} and {1, 2, 3} differ at once by length; two empty lists are equal. A
// list holding a NaN counts as changed even against its own copy, so a caller that acts on changes
// will act each time.
bool VekSulcatoCvAudioProcessorEditor::doubleVectorsDiffer (const std::vector<double>& a, const std::vector<double>& b) noexcept
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (! (a[i] == b[i])) // a NaN always differs
            return true;
    return false;
}

void VekSulcatoCvAudioProcessorEditor::sendRemoteDoublePair (DataInterface& d, double first, double second)
{
    // Both numbers travel in one array under one command, so the receiver cannot see a new first
    // value with an old second one. The order is first, then second, and the command is
    // projectSpan in every case.
    juce::Array<juce::var> pair { first, second };
    d.sendValue (LatheCommand::projectSpan, juce::var (pair));
}

// Applies pasted text to the state. If applyPasted refuses the text, the user sees a banner for
// 4000 milliseconds and the host is told nothing.
void VekSulcatoCvAudioProcessorEditor::pasteStateText (const juce::String& text)
{
    if (! PartialStateText::applyPasted (getStateManager(), text))
    {
        showBanner (juce::Colours::orange, "The clipboard holds no " + QuorvaneLabsAudioProcessor::displayName + " state.", {}, 4000,
                    false);
        return;
    }
    // The host is notified only after the new state is in place, and the flush comes after the
    // notification.
    getProcessor().notifyHostOfParameterChanges();
    getProcessor().tryFlushParameterChanges();
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::showMessageBubble (juce::Component& target, const juce::AttributedString& text)
{
    // The bubble is made on first use and then kept. 150 is the fade time in milliseconds.
    if (messageBubble == nullptr)
    {
        messageBubble = std::make_unique<juce::BubbleMessageComponent> (150);
        messageBubble->setAllowedPlacement (juce::BubbleComponent::above);
        messageBubble->setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xffffffff));
    }
    // The flag makes sure the window is created only once, however many messages follow. It stays
    // set when the bubble is hidden, because hiding does not take it off the desktop.
    if (! bubbleOnDesktop)
    {
        messageBubble->addToDesktop (0);
        bubbleOnDesktop = true;
    }
    // A time of 0 means that the bubble does not vanish by itself, true lets a mouse click dismiss
    // it, and false stops it from deleting itself, which it must not do because messageBubble owns
    // it.
    messageBubble->showAt (&target, text, 0, true, false);
}

// Hides the bubble but keeps the object and its window for the next message. Does nothing if no
// message has been shown yet.
void VekSulcatoCvAudioProcessorEditor::hideMessageBubble()
{
    if (messageBubble != nullptr)
        messageBubble->setVisible (false);
}

/*
 * Runs a page with two modes, a groove microscope and disc statistics, that share one microscope
 * view, one waveform overview and one table of values. The constructor fills in missing services
 * and builds the controls; setMode() then picks the visible ones and resized() lays them out.
 * Jumps and drags set the play head overlay, whose playHeadMoved() callback leads to
 * setPosition(), which updates the view, labels and table. While a glide runs, the timer moves the
 * microscope alone. The zoom slider and scroll bar hold the visible part of the overview, and the
 * heat map toggles hold the selected channel.
 */
#include "inspection/InspectionPage.h"

#include "disc/DiscSide.h"
#include "disc/TimeText.h"
#include "dsp/ExtremaTracker.h"
#include "framework/MeasureUnit.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
    // Scales a layout length to whole pixels and rounds halves up: 30 at scale 1.25 is 37.5, plus
    // 0.5 gives 38. The cast cuts toward zero, so this rounding holds for positive lengths, which
    // is what resized() passes.
    int R (double v, float s) { return (int) ((double) v * (double) s + 0.5); }

    juce::String glyph (juce::juce_wchar c) { return juce::String::charToString (c); }

    constexpr juce::juce_wchar refreshGlyph = 0xf021, wholeDiscGlyph = 0xf10c, saveGlyph = 0xf0c7, glideGlyph = 0xf072,
                               startGlyph = 0xf048, endGlyph = 0xf051, nextGrooveGlyph = 0xf053, previousGrooveGlyph = 0xf054;

    const char* const projectNameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_()[]+-*/,.;:@?!&/ ";
    constexpr int projectNameLength = 150;
    constexpr int timerIntervalMs = 50;
    // The longest time one timer tick may count. After a stall of five seconds a glide advances by
    // one second's worth, not five.
    constexpr double maxTickMs = 1000.0;
    // In seconds: how near the play head must be to an extreme to count as standing on it.
    constexpr double jumpTolerance = 0.001;
    // The overview zoom slider keeps a span even before there is anything to zoom.
    constexpr double minimumZoomRangeEnd = 1.01;
    constexpr float dimmedAlpha = 0.3f;

    // Palette colours exist only after static initialisation: computed when a page is made.
    juce::Colour projectNameBackground() { return Palette::charcoal.darker (0.3f); }

    constexpr float projectNameFontHeight = 14.0f, projectNameLeftIndent = 4.0f;

    /** The field's text, typed or hinted, in the embedded regular face at the UI scale and in the middle of
        the field's height. A single-line editor centres its typed line itself; the hint is drawn at the top
        indent, so that indent is set to where the typed line stands. */
    void fitProjectNameText (juce::TextEditor& field, float s)
    {
        const auto font = EmbeddedFonts::getRegularFont (projectNameFontHeight * s);
        // Restyling the whole text is done only when the font really differs, since resized()
        // comes here on each layout.
        if (font != field.getFont())
        {
            field.setFont (font);
            field.applyFontToAllText (font);
        }
        // Needs the field's final height, so resized() sets the bounds first. A 24 pixel field
        // with a 14 pixel font gets a top indent of (24 - 14) / 2 = 5; a field lower than its font
        // gets 0 instead of a negative indent.
        field.setIndents (R (projectNameLeftIndent, s), juce::jmax (0, (field.getHeight() - juce::roundToInt (font.getHeight())) / 2));
    }
}

//==============================================================================
InspectionPage::InspectionPage (ParamStateManager& state, VekSulcatoCvAudioProcessor& p)
    : InspectionPage (state, p, Services())
{
}

// A service the caller left empty gets a default here, so that methods such as timerCallback() and
// setPosition() can call theirs without checking. Several defaults capture this, so a copy of them
// must not outlive the page.
InspectionPage::InspectionPage (ParamStateManager& state, VekSulcatoCvAudioProcessor& p, Services svc)
    : microscopeView (&state),
      stateManager (state),
      processor (p),
      services (std::move (svc)),
      alive (std::make_shared<InspectionPage*> (this))
{
    if (services.opener == nullptr)
        services.opener = [this] (const juce::String& target) { return systemOpener.open (target); };
    if (services.chooseSaveFile == nullptr)
        services.chooseSaveFile = [this] (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                          std::function<void (const juce::File&)> then)
        {
            // The chooser is a member because it has to stay alive until the dialog is closed. The
            // page may be gone by then, which the SafePointer shows. After a cancel getResult() is
            // an empty File and is passed on all the same, so the receiver has to handle it.
            chooser = std::make_unique<juce::FileChooser> (title, start, pattern);
            juce::Component::SafePointer<InspectionPage> safe (this);
            chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting,
                                  [safe, then] (const juce::FileChooser& fc)
                                  {
                                      if (safe != nullptr && then != nullptr)
                                          then (fc.getResult());
                                  });
        };
    if (services.clock == nullptr)
        services.clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    if (services.modifierKeys == nullptr)
        services.modifierKeys = [] { return juce::ModifierKeys::getCurrentModifiersRealtime(); };
    if (services.reportError == nullptr)
        services.reportError = [] (const juce::String&) {};
    if (services.canControlTransport == nullptr)
        services.canControlTransport = [this]
        {
            auto* playHead = processor.getPlayHeadWrapper();
            return playHead != nullptr && playHead->canControlTransport();
        };
    if (services.moveHostCursor == nullptr)
        services.moveHostCursor = [this] (double seconds)
        {
            if (auto* playHead = processor.getPlayHeadWrapper())
                playHead->setPosition (seconds);
        };
    if (services.showMenu == nullptr)
        services.showMenu = [] (const juce::PopupMenu& menu, juce::Point<int> at, std::function<void (int)> then)
        {
            // The menu is copied because showMenuAsync() is not const. Its target is the single
            // pixel at the given screen point.
            juce::PopupMenu (menu).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }), std::move (then));
        };
    if (services.appDataFolder == juce::File())
        services.appDataFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Stands last because it starts the timer, and timerCallback() calls services.clock.
    initialise();
}

// Buttons and combo boxes are kept from taking the keyboard focus, so a click on one leaves the
// focus where it was. Other children keep their own behaviour. The child becomes visible here, so
// one that should start hidden must be hidden after this call.
void InspectionPage::addChild (juce::Component& child)
{
    if (auto* button = dynamic_cast<juce::Button*> (&child))
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }
    if (auto* combo = dynamic_cast<juce::ComboBox*> (&child))
    {
        combo->setWantsKeyboardFocus (false);
        combo->setMouseClickGrabsKeyboardFocus (false);
    }
    addAndMakeVisible (child);
}

// Builds the controls once, from the constructor; the lambdas hold the setup common to each kind.
// Start values are set with dontSendNotification, so no listener method runs on a half-built page.
// What the view must know at the start is sent by hand at the end.
void InspectionPage::initialise()
{
    auto greyLabel = [this] (juce::Label& label, const juce::String& text)
    {
        label.setLookAndFeel (&listLook);
        label.setColour (juce::Label::textColourId, Palette::grey);
        label.setText (text, juce::dontSendNotification);
        addChild (label);
    };
    auto button = [this] (juce::TextButton& b, const juce::String& text, bool toggle)
    {
        b.setLookAndFeel (&customLook);
        b.setButtonText (text);
        b.setClickingTogglesState (toggle);
        b.addListener (this);
        addChild (b);
    };
    auto iconButton = [this] (juce::TextButton& b, juce::juce_wchar code)
    {
        b.setLookAndFeel (&symbolLook);
        b.setButtonText (glyph (code));
        b.addListener (this);
        addChild (b);
    };
    auto slider = [this] (juce::Slider& s, double low, double high, double skew, double value)
    {
        s.setLookAndFeel (&customLook);
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (low, high, 0.0);
        // A skew below 1 gives the low values more of the travel. The glide speed slider, from
        // 0.00005 to 1 with skew 0.3, shows its start value 0.001 at about 0.00095 to the power
        // 0.3, which is 12% of the way.
        s.setSkewFactor (skew);
        s.setValue (value, juce::dontSendNotification);
        s.addListener (this);
        addChild (s);
    };
    auto combo = [this] (juce::ComboBox& c, const juce::StringArray& items, int selected)
    {
        c.setLookAndFeel (&customLook);
        c.setJustificationType (juce::Justification::centred);
        // Item ids start at 1 because JUCE uses 0 for no selection. The reticle list therefore
        // starts with id 3, "None".
        for (int i = 0; i < items.size(); ++i)
            c.addItem (items[i], i + 1);
        c.setSelectedId (selected, juce::dontSendNotification);
        c.addListener (this);
        addChild (c);
    };

    microscopeView.addListener (this);
    addChild (microscopeView);

    titleLabel.setLookAndFeel (&largeLabelLook);
    titleLabel.setColour (juce::Label::textColourId, Palette::white);
    titleLabel.setText ("Groove Microscope", juce::dontSendNotification);
    addChild (titleLabel);
    iconButton (coarseModelRefreshButton, refreshGlyph);
    button (microscopeCloseButton, "Back to Lathe", false);

    greyLabel (reticleLabel, "Reticle");
    combo (markerCombo, { "Ruler", "Hair Cross", "None" }, 3);

    greyLabel (magnificationLabel, "Magnification");
    iconButton (viewZoomAButton, wholeDiscGlyph);
    button (viewZoomBButton, "III", false);
    button (viewZoomCButton, "I", false);
    slider (viewZoomSlider, MicroscopeComponent::zoomMin, MicroscopeComponent::zoomMax, 0.2, 32.0);
    button (zoomButton, "Zoom", true);
    // Zoom and Dolly form a pair. buttonClicked() gives one the opposite state of the other, so
    // exactly one has to be on from the start.
    zoomButton.setToggleState (true, juce::dontSendNotification);
    button (dollyButton, "Dolly", true);

    greyLabel (camAngleLabel, "Cam Angle");
    button (viewAngleAButton, juce::CharPointer_UTF8 ("10\xc2\xb0"), false);
    button (viewAngleBButton, juce::CharPointer_UTF8 ("15\xc2\xb0"), false);
    button (viewAngleCButton, juce::CharPointer_UTF8 ("90\xc2\xb0"), false);
    slider (camAngleSlider, 10.0, 90.0, 0.5, 90.0);

    greyLabel (lightLabel, "Light");
    lightIllustration.addListener (this);
    lightIllustration.addChangeListener (this);
    addChild (lightIllustration);
    slider (lightAngleSlider, 10.0, 90.0, 1.0, 40.0);
    lightAngleSlider.setNumDecimalPlacesToDisplay (2);

    button (wireframeButton, "Wireframe", true);
    greyLabel (meshLabel, "Mesh Details");
    combo (meshQualityCombo, { "Very Low", "Low", "Medium", "High", "Very High" }, 1);

    greyLabel (heatMapLabel, "Heat Map");
    button (excursionButton, "Excursion", true);
    button (widthButton, "Width", true);
    button (velocityButton, "Velocity", true);
    button (landButton, "Land", true);
    addChild (legend);

    greyLabel (discSideLabel, "Disc Side");
    for (auto& b : discSideButtons)
    {
        // The editor listens to these and sets them like its own side buttons.
        b.setLookAndFeel (&customLook);
        b.setButtonText ("-");
        b.setClickingTogglesState (true);
        addChild (b);
    }

    // The area itself lets clicks through, while the rows inside it still get them.
    microscopeInfoArea.setInterceptsMouseClicks (false, true);
    addChild (microscopeInfoArea);
    // The order matters: the row constants index this array, and heat map channel n belongs to row
    // excursionRow + n. Excursion, Width, Velocity and Land must therefore follow one another as
    // channels 0 to 3.
    statsRows.add (new StatsRow ({}, true));
    for (auto* title : { "Diameter", "Excursion", "Width", "Velocity", "Land" })
        statsRows.add (new StatsRow (title, false));
    statsRows[headerRow]->setValueText ("Head", false);
    statsRows[headerRow]->setMinText ("Min", false);
    statsRows[headerRow]->setMaxText ("Max", false);
    for (auto* row : statsRows)
    {
        row->addListener (this);
        microscopeInfoArea.addAndMakeVisible (row);
    }

    projectNameInput.setLookAndFeel (&customLook);
    projectNameInput.setColour (juce::TextEditor::backgroundColourId, projectNameBackground());
    projectNameInput.setTextToShowWhenEmpty ("Project Name", Palette::grey);
    projectNameInput.setInputRestrictions (projectNameLength, projectNameCharacters);
    projectNameInput.addListener (this);
    addChild (projectNameInput);
    button (viewReportButton, "Project Report", false);
    iconButton (exportReportButton, saveGlyph);

    addChild (cutterIllustration);

    glideSpeedGlyph.setLookAndFeel (&symbolLook);
    glideSpeedGlyph.setColour (juce::Label::textColourId, Palette::grey);
    glideSpeedGlyph.setText (glyph (glideGlyph), juce::dontSendNotification);
    addChild (glideSpeedGlyph);
    slider (glideSpeedSlider, 0.00005, 1.0, 0.3, 0.001);
    // Hidden only after addChild(), which makes its child visible. timerCallback() shows both
    // while a glide runs.
    glideSpeedGlyph.setVisible (false);
    glideSpeedSlider.setVisible (false);

    greyLabel (positionCaption, "Pos");
    for (auto* label : { &positionValue, &positionTotal, &revolutionValue, &revolutionTotal })
    {
        label->setLookAndFeel (&listLook);
        label->setColour (juce::Label::textColourId, Palette::white);
    }
    addChild (positionValue);
    addChild (positionTotal);
    iconButton (jumpToStartButton, startGlyph);
    iconButton (jumpToEndButton, endGlyph);
    greyLabel (revolutionCaption, "Rev");
    revolutionValue.setJustificationType (juce::Justification::centredRight);
    revolutionTotal.setJustificationType (juce::Justification::centredLeft);
    addChild (revolutionValue);
    addChild (revolutionTotal);
    iconButton (jumpToPrevGrooveButton, nextGrooveGlyph);
    iconButton (jumpToNextGrooveButton, previousGrooveGlyph);

    greyLabel (syncLabel, "DAW Playhead Sync");
    syncLabel.setInterceptsMouseClicks (false, false);
    button (playheadReadCoarseButton, "Read", true);
    button (playheadWriteCoarseButton, "Write", true);
    button (playheadReadGrooveButton, "Read", true);
    button (playheadWriteGrooveButton, "Write", true);

    // The waveform, the rulers and the play head overlay lie over one another. Later children
    // stand in front, so this order puts the overlay on top, where it gets the mouse.
    waveformGroove.setWaveformColour (Palette::skyBlue);
    waveformGroove.setFitWholeLength();
    addChild (waveformGroove);
    rulers.leftMargin = 0;
    addChild (rulers);
    playHeadOverlay.addListener (this);
    playHeadOverlay.setWheelTarget (&waveformZoomSlider);
    addChild (playHeadOverlay);

    slider (waveformZoomSlider, 1.0, minimumZoomRangeEnd, 0.2, 1.0);
    waveformZoomSlider.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    // There is nothing to zoom until setWaveformSource() delivers a length; it enables the slider
    // and gives the slider and the scroll bar their real ranges.
    waveformZoomSlider.setEnabled (false);

    overviewScrollBar.setLookAndFeel (&customLook);
    overviewScrollBar.setAutoHide (false);
    overviewScrollBar.setRangeLimits (0.0, 0.0, juce::dontSendNotification);
    overviewScrollBar.addListener (this);
    addChild (overviewScrollBar);

    // Help texts find the children by these ids (one id per child; the editor maps the statistics mode's
    // second names onto them).
    const std::pair<juce::Component*, const char*> helpIds[] = {
        { &microscopeView, "microscopeView" }, { &coarseModelRefreshButton, "coarseModelRefreshButton" },
        { &microscopeCloseButton, "microscopeCloseButton" }, { &markerCombo, "markerCombo" }, { &viewZoomAButton, "viewZoomAButton" },
        { &viewZoomBButton, "viewZoomBButton" }, { &viewZoomCButton, "viewZoomCButton" }, { &viewZoomSlider, "viewZoomSlider" },
        { &viewAngleAButton, "viewAngleAButton" }, { &viewAngleBButton, "viewAngleBButton" }, { &viewAngleCButton, "viewAngleCButton" },
        { &camAngleSlider, "camAngleSlider" }, { &lightIllustration, "lightIllustration" }, { &lightAngleSlider, "lightAngleSlider" },
        { &wireframeButton, "wireframeButton" }, { &meshQualityCombo, "meshQualityCombo" }, { &excursionButton, "excursionButton" },
        { &widthButton, "widthButton" }, { &velocityButton, "velocityButton" }, { &landButton, "landButton" },
        { &discSideButtons[0], "discSideButton" }, { &discSideButtons[1], "discSideButton" }, { &microscopeInfoArea, "microscopeInfoArea" },
        { &projectNameInput, "projectNameInput" }, { &viewReportButton, "viewReportButton" }, { &exportReportButton, "exportReportButton" },
        { &cutterIllustration, "cutterIllustration" }, { &jumpToStartButton, "jumpToStartButton" }, { &jumpToEndButton, "jumpToEndButton" },
        { &jumpToPrevGrooveButton, "jumpToPrevGrooveButton" }, { &jumpToNextGrooveButton, "jumpToNextGrooveButton" },
        { &playheadReadCoarseButton, "playheadReadCoarseButton" }, { &playheadWriteCoarseButton, "playheadWriteCoarseButton" },
        { &playheadReadGrooveButton, "playheadReadGrooveButton" }, { &playheadWriteGrooveButton, "playheadWriteGrooveButton" },
        { &waveformGroove, "waveformGroove" }, { &waveformZoomSlider, "waveformZoomSlider" },
    };
    for (auto& [child, id] : helpIds)
        child->setComponentID (id);

    updateUnitLabels();
    for (int i = excursionRow; i < numRows; ++i)
        statsRows[i]->setColours (Palette::grey, Palette::white, Palette::white, Palette::white);

    // The microscope starts with the slider's light angle.
    lightAngleSlider.setValue (40.0, juce::dontSendNotification);
    // Called by hand because the value was set without a notification. The view and the
    // illustration get 90 - 40 = 50.
    sliderValueChanged (&lightAngleSlider);

    startTimer (timerIntervalMs);
}

// Clearing *alive tells a callListeners() that is still running further up the stack that the page
// is gone, so that it stops without touching a member.
InspectionPage::~InspectionPage()
{
    stopTimer();
    // Until the settings have been restored the controls hold the start values from initialise(),
    // and those must not be saved as if they had been chosen.
    if (viewSettingsRestored)
        saveViewSettings();
    *alive = nullptr;
    listeners.clear();
    microscopeView.removeListener (this);
    lightIllustration.removeChangeListener (this);
    playHeadOverlay.removeListener (this);
    // The look-and-feel objects belong to the page. The children let go of them here, or they
    // could be left pointing at destroyed objects.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

// Null is ignored, and a listener added twice is kept once, so that it hears of each event once.
void InspectionPage::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

// Calls the listeners from last to first. A call may remove listeners or even delete the page. The
// weak pointer, checked after each call, ends the loop before a member is touched, and the index
// is cut to the new size. If the call at index 2 leaves a single listener, i becomes 1 and the
// loop goes on at 0.
void InspectionPage::callListeners (const std::function<void (Listener&)>& call)
{
    std::weak_ptr<InspectionPage*> weak = alive;
    for (int i = listeners.size(); --i >= 0;)
    {
        call (*listeners.getUnchecked (i));
        if (auto strong = weak.lock(); strong == nullptr || *strong == nullptr)
            return;
        i = juce::jmin (i, listeners.size());
    }
}

//==============================================================================
// Layout

void InspectionPage::resized()
{
    // Lengths are given for scale 1 and turned into pixels by r(). Children hidden in the current
    // mode get bounds too, so controls of different modes may share a place.
    ScalableComp::resized();
    const float s = scale;
    const int W = getWidth();
    auto r = [s] (double v) { return R (v, s); };

    microscopeView.setBounds (r (7), r (6), r (548), r (479));
    // Left edge of the control column beside the view. At scale 1 the view ends at 7 + 548 = 555,
    // so d is 567.
    const int d = r (12) + microscopeView.getRight();
    const int column = r (92);

    reticleLabel.setBounds (d, microscopeView.getY() - r (4), column, r (27));
    markerCombo.setBounds (d, reticleLabel.getY() + r (27), column, r (24));
    magnificationLabel.setBounds (d, markerCombo.getY() + r (27) + r (2), column, r (27));
    int y = magnificationLabel.getY() + r (27);
    viewZoomAButton.setBounds (d, y, r (32), r (30));
    viewZoomBButton.setBounds (d + r (30), y, r (32), r (30));
    viewZoomCButton.setBounds (d + r (60), y, r (32), r (30));
    viewZoomSlider.setBounds (d, y + r (30), column, r (20));
    y = viewZoomSlider.getY() + r (6) + r (20);
    zoomButton.setBounds (d, y, column / 2, r (32));
    dollyButton.setBounds (d + column / 2, y, column / 2, r (32));
    camAngleLabel.setBounds (d, y + r (6) + r (32), column, r (27));
    y = camAngleLabel.getY() + r (27) - r (2);
    viewAngleAButton.setBounds (d, y, r (32), r (30));
    viewAngleBButton.setBounds (d + r (30), y, r (32), r (30));
    viewAngleCButton.setBounds (d + r (60), y, r (32), r (30));
    camAngleSlider.setBounds (d, y + r (30), column, r (20));

    // D is the top of the block below the camera controls, 261 at scale 1. In microscope mode the
    // light and mesh controls start there; in statistics mode they are hidden and the heat map
    // block takes the same place.
    int D = camAngleSlider.getY() + r (27);
    lightLabel.setBounds (d, D, r (50), r (34));
    lightIllustration.setBounds (d, D + r (27), column, r (55));
    lightAngleSlider.setBounds (d, D + r (27) + r (60), column, r (23));
    wireframeButton.setBounds (d, lightAngleSlider.getY() + r (27) + r (2), column, r (34));
    meshLabel.setBounds (d, wireframeButton.getY() + r (27) + r (2), r (90), r (34));
    meshQualityCombo.setBounds (d + r (2), meshLabel.getY() + r (27) + r (2), column, r (23));
    // Moves the hidden heat map block below the mesh combo: 435 + 27 + 10 = 472 at scale 1.
    if (microscopeMode)
        D = meshQualityCombo.getY() + r (27) + r (10);

    heatMapLabel.setBounds (d, D, r (90), r (34));
    // Each toggle is placed relative to the one before it, beginning with the label, so the order
    // of getHeatMapButtons() is also the order on the screen.
    juce::Component* previous = &heatMapLabel;
    for (auto* toggle : getHeatMapButtons())
    {
        toggle->setBounds (d, previous->getY() + r (27) + r (2), column, r (34));
        previous = toggle;
    }
    legend.setBounds (landButton.getX(), landButton.getBottom() + r (4), landButton.getWidth() - r (4), r (90));

    const int G = r (494);
    positionCaption.setBounds (r (4), G, r (38), r (27));
    positionValue.setBounds (positionCaption.getRight(), G, r (62), r (27));
    positionTotal.setBounds (positionValue.getRight(), G, r (100), r (27));
    jumpToStartButton.setBounds (positionTotal.getRight(), G, r (30), r (32));
    jumpToEndButton.setBounds (positionTotal.getRight() + r (28), G, r (30), r (32));
    revolutionCaption.setBounds (jumpToEndButton.getRight() + r (100), G, r (34), r (27));
    revolutionValue.setBounds (revolutionCaption.getRight(), G, r (40), r (27));
    revolutionTotal.setBounds (revolutionValue.getRight(), G, r (58), r (27));
    jumpToPrevGrooveButton.setBounds (revolutionTotal.getRight(), G, r (30), r (32));
    jumpToNextGrooveButton.setBounds (revolutionTotal.getRight() + r (28), G, r (30), r (32));
    syncLabel.setBounds (jumpToNextGrooveButton.getRight() + r (115), G, r (128), r (27));
    // The coarse and the groove pair get the same bounds, as setMode() shows one pair at a time.
    for (auto* read : { &playheadReadCoarseButton, &playheadReadGrooveButton })
        read->setBounds (syncLabel.getRight() + r (2), G, r (50), r (32));
    // Write overlaps Read a little: (int) (2 - 0.5) = 1 pixel at scale 1, and 3 pixels at scale 2.
    const int writeX = playheadReadCoarseButton.getRight() - (int) (2.0f * s - 0.5f);
    for (auto* write : { &playheadWriteCoarseButton, &playheadWriteGrooveButton })
        write->setBounds (writeX, G, r (50), r (32));
    waveformZoomSlider.setBounds (W - r (126), G + r (3), r (120), r (18));

    waveformGroove.setBounds (r (6), r (525), W - r (12), r (105));
    rulers.setBounds (waveformGroove.getX(), waveformGroove.getY(), waveformGroove.getWidth(), waveformGroove.getHeight() + r (17));
    const int overlayWidth = waveformGroove.getWidth(), overlayHeight = waveformGroove.getHeight() + 2 * r (2);
    playHeadOverlay.setBounds (waveformGroove.getX(), waveformGroove.getY() + r (1) - r (2), overlayWidth < 1 ? 0 : overlayWidth,
                               overlayHeight < 1 ? 0 : overlayHeight);
    overviewScrollBar.setBounds (r (6), rulers.getBottom() + r (3), waveformGroove.getWidth(), r (10));

    titleLabel.setBounds (r (686), r (10), r (160), r (27));
    coarseModelRefreshButton.setBounds (r (790), r (10), r (30), r (34));
    discSideLabel.setBounds (r (686), r (10) + r (27) + r (16) + r (8), r (160), r (27));
    for (int i = 0; i < (int) discSideButtons.size(); ++i)
        discSideButtons[(size_t) i].setBounds (r (780) + i * r (27), r (10) + r (27) + r (16), r (28), r (48));
    const int A = r (10) + r (27) + r (16);
    microscopeInfoArea.setBounds (r (686), microscopeMode ? A + r (20) : A + r (42) + r (26), r (404), r (160));
    const int rowHeight = r (24);
    // The header stands at the top with a gap of 4 below it. At scale 1 the last of the six rows
    // starts at 24 + 4 + 4 * 24 = 124 and ends at 148, within the area's height of 160.
    for (int i = 0; i < statsRows.size(); ++i)
        statsRows[i]->setBounds (0, i == 0 ? 0 : rowHeight + r (4) + (i - 1) * rowHeight, microscopeInfoArea.getWidth(), rowHeight);
    projectNameInput.setBounds (r (686), microscopeInfoArea.getBottom() + r (14), r (270), r (24));
    fitProjectNameText (projectNameInput, scale);
    viewReportButton.setBounds (W - r (138), microscopeInfoArea.getBottom() + r (10), r (100), r (34));
    exportReportButton.setBounds (viewReportButton.getRight(), viewReportButton.getY(), r (28), r (34));
    cutterIllustration.setBounds (r (690), r (242), r (382), r (216));
    glideSpeedGlyph.setBounds (microscopeInfoArea.getX(), r (466), r (22), r (18));
    glideSpeedSlider.setBounds (glideSpeedGlyph.getRight(), glideSpeedGlyph.getY(), r (120), r (18));
    microscopeCloseButton.setBounds (W - r (120), r (10), r (110), r (34));

    rulers.leftMargin = 0;
    rulers.bottomMargin = r (16);
}

// The page is hit only where a visible child stands. A click in the gaps between the children goes
// to whatever lies behind the page.
bool InspectionPage::hitTest (int x, int y)
{
    for (auto* child : getChildren())
        if (child->isVisible() && child->getBounds().contains (x, y))
            return true;
    return false;
}

//==============================================================================
// Mode and scale

void InspectionPage::setMode (bool microscope)
{
    // The flag comes first because the row colours, the channel selection, the legend and the
    // layout below all read it.
    microscopeMode = microscope;
    microscopeView.setMicroscopeMode (microscope);
    waveformGroove.clearWaveform();

    titleLabel.setText (microscope ? "Groove Microscope" : "Disc Statistics", juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &wireframeButton, &meshLabel, &meshQualityCombo, &lightLabel,
                                                                 &lightAngleSlider, &lightIllustration, &cutterIllustration,
                                                                 &playheadReadGrooveButton, &playheadWriteGrooveButton })
        child->setVisible (microscope);
    for (auto* child : std::initializer_list<juce::Component*> { &excursionButton, &widthButton, &velocityButton, &landButton,
                                                                 &heatMapLabel, &legend, &projectNameInput, &viewReportButton,
                                                                 &exportReportButton, &coarseModelRefreshButton,
                                                                 &playheadReadCoarseButton, &playheadWriteCoarseButton, &discSideLabel })
        child->setVisible (! microscope);

    applyDataRowColours();

    restoreViewSettings();
    microscopeView.resetCamera();
    microscopeView.snapAnimatedValues();

    // The channel that is on applies its colours, overview channel and legend again, after the restore.
    for (auto* toggle : { &widthButton, &excursionButton, &velocityButton, &landButton })
        if (toggle->getToggleState())
            buttonClicked (toggle);

    // The places of the heat map block, the info area and the fields under it depend on the mode,
    // so the layout has to be done again.
    resized();
}

// In microscope mode no row stands out, and the four rows with a channel show white numbers. In
// statistics mode they start grey, and selectHeatMapChannel() turns the selected one white. The
// diameter row has no channel and is left alone.
void InspectionPage::applyDataRowColours()
{
    const auto numbers = microscopeMode ? Palette::white : Palette::grey;
    for (int i = excursionRow; i < numRows; ++i)
        statsRows[i]->setColours (Palette::grey, numbers, numbers, numbers);
}

void InspectionPage::setScale (float s)
{
    // Compared before the base class takes the new value, because the request to the listeners
    // below is meant for real changes only.
    const bool changed = s != scale;
    for (auto* look : { static_cast<juce::ScalableLookAndFeel*> (&customLook), static_cast<juce::ScalableLookAndFeel*> (&listLook),
                        static_cast<juce::ScalableLookAndFeel*> (&symbolLook), static_cast<juce::ScalableLookAndFeel*> (&largeLabelLook) })
        look->scale = s;
    legend.setScale (s);
    microscopeView.setUiScale (s);
    microscopeInfoArea.setScale (s);
    for (auto* row : statsRows)
        row->setScale (s);
    playHeadOverlay.setScale (s);
    rulers.setScale (s);
    cutterIllustration.setScale (s);
    if (lightIllustration.scale != s)
    {
        lightIllustration.scale = s;
        lightIllustration.repaint();
    }
    ScalableComp::setScale (s);

    if (! changed || microscopeMode)
        return;
    // Shown means visible here and in every parent: the page need not be on a screen to be current.
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return;
    // Stands last because a listener may delete the page, and nothing here touches it afterwards.
    callListeners ([] (Listener& l) { l.coarseModelRefreshRequested(); });
}

//==============================================================================
// Controls

void InspectionPage::selectHeatMapChannel (int channel)
{
    // The four toggles work as a radio group, with channel from 0 to 3 for excursion, width,
    // velocity and land. The others are switched off without a notification, so that this method
    // is not entered again.
    auto toggles = getHeatMapButtons();
    microscopeView.setHeatMapChannel (channel);
    for (int i = 0; i < 4; ++i)
        if (i != channel)
            toggles[(size_t) i]->setToggleState (false, juce::dontSendNotification);

    if (! microscopeMode)
    {
        // The diameter row has no channel and stays white, whichever of the four rows below it is
        // highlighted.
        statsRows[diameterRow]->setColours (Palette::grey, Palette::white, Palette::white, Palette::white);
        for (int i = 0; i < 4; ++i)
        {
            const auto c = i == channel ? Palette::white : Palette::grey;
            statsRows[excursionRow + i]->setColours (c, c, c, c);
        }
        waveformGroove.channel = channel;
        waveformGroove.repaint();
    }
    // A click on the toggle that was already on has just switched it off, so it is switched on
    // again and one channel stays selected. This must come before updateLegend(), which asks the
    // toggles for the channel.
    toggles[(size_t) channel]->setToggleState (true, juce::dontSendNotification);
    updateLegend();
}

// The toggles themselves hold the selection. The order here must match getHeatMapButtons(),
// because selectHeatMapChannel() uses the same numbers. The result is -1 while no toggle is on.
int InspectionPage::selectedHeatMapChannel() const noexcept
{
    const juce::TextButton* toggles[] = { &excursionButton, &widthButton, &velocityButton, &landButton };
    for (int i = 0; i < 4; ++i)
        if (toggles[i]->getToggleState())
            return i;
    return -1;
}

// The slider shows the zoom read back from the view, so the two agree even if the view settles on
// another value than the one asked for.
void InspectionPage::setZoomFromButton (float zoom)
{
    microscopeView.setZoom (zoom);
    viewZoomSlider.setValue (microscopeView.getZoom(), juce::dontSendNotification);
}

// The callers pass codes 4 to 7. As these are not 0, playHeadMoved() also moves the host cursor.
// The overview is centred afterwards, because it reads the new position from the overlay.
void InspectionPage::moveByJump (double time, int code)
{
    playHeadOverlay.setPosition (time, true, code);
    recentreOverview();
}

// JUCE flips a toggle button before it calls this, so getToggleState() gives the new state here.
// setMode() also calls this by hand for a heat map toggle that is on, to apply its channel again.
void InspectionPage::buttonClicked (juce::Button* b)
{
    auto toggles = getHeatMapButtons();
    for (int i = 0; i < 4; ++i)
        if (b == toggles[(size_t) i])
            return selectHeatMapChannel (i);

    if (b == &lightIllustration)
        lightIllustration.showColourMenu();
    else if (b == &wireframeButton)
        microscopeView.setWireframe (wireframeButton.getToggleState());
    else if (b == &zoomButton || b == &dollyButton)
    {
        // The partner takes the opposite state, so a click on either button changes the mode:
        // clicking Zoom while it is on turns Dolly on.
        if (b == &zoomButton)
            dollyButton.setToggleState (! zoomButton.getToggleState(), juce::dontSendNotification);
        else
            zoomButton.setToggleState (! dollyButton.getToggleState(), juce::dontSendNotification);
        microscopeView.setDollyMode (dollyButton.getToggleState());
        applyCameraMode();
    }
    else if (b == &viewZoomAButton)
        setZoomFromButton (microscopeView.zoomToShowWholeDisc());
    else if (b == &viewZoomBButton)
        setZoomFromButton (700.0f);
    else if (b == &viewZoomCButton)
        setZoomFromButton (microscopeView.zoomForMagnification (203.0f));
    else if (b == &viewAngleAButton)
        camAngleSlider.setValue (10.0, juce::sendNotificationSync);
    else if (b == &viewAngleBButton)
        camAngleSlider.setValue (15.0, juce::sendNotificationSync);
    else if (b == &viewAngleCButton)
        camAngleSlider.setValue (90.0, juce::sendNotificationSync);
    else if (b == &microscopeCloseButton)
    {
        // The settings are saved and the glide is stopped before the call, as a listener may
        // delete the page in pageClosed().
        saveViewSettings();
        gliding = false;
        callListeners ([] (Listener& l) { l.pageClosed(); });
    }
    // "Next groove" is one revolution earlier (inwards on the disc), "previous" one later.
    else if (b == &jumpToNextGrooveButton)
        moveByJump (playHeadOverlay.getPosition() - secondsPerRevolution(), 4);
    else if (b == &jumpToPrevGrooveButton)
        moveByJump (playHeadOverlay.getPosition() + secondsPerRevolution(), 5);
    else if (b == &jumpToStartButton)
        moveByJump (0.0, 6);
    else if (b == &jumpToEndButton)
        moveByJump (getOverviewLength(), 7);
    else if (b == &viewReportButton)
        viewReport();
    else if (b == &exportReportButton)
        exportReport();
    else if (b == &coarseModelRefreshButton)
    {
        // A listener may delete the page during the request, so the view is touched only if the
        // page is still there.
        std::weak_ptr<InspectionPage*> weak = alive;
        callListeners ([] (Listener& l) { l.coarseModelRefreshRequested(); });
        if (auto strong = weak.lock(); strong != nullptr && *strong != nullptr)
            microscopeView.updateViewGeometry (false, true);
    }
    else if (b == &playheadReadCoarseButton || b == &playheadWriteCoarseButton || b == &playheadReadGrooveButton
             || b == &playheadWriteGrooveButton)
        readWriteToggleClicked (*static_cast<juce::TextButton*> (b));
}

// Zoom holds the camera angle at 90 degrees, and Dolly gives the chosen one back: 35 is saved, 90
// is shown, and 35 returns later. This must run once per change of mode, since a second call in
// Zoom mode would save 90 over the chosen angle.
void InspectionPage::applyCameraMode()
{
    const bool dolly = dollyButton.getToggleState();
    // Sent synchronously, so that sliderValueChanged() has passed the angle to the view before
    // this call returns.
    if (dolly)
        camAngleSlider.setValue (savedCameraAngle, juce::sendNotificationSync);
    else
    {
        savedCameraAngle = (float) camAngleSlider.getValue();
        camAngleSlider.setValue (90.0, juce::sendNotificationSync);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &camAngleSlider, &viewAngleAButton, &viewAngleBButton, &viewAngleCButton })
    {
        c->setEnabled (dolly);
        c->setAlpha (dolly ? 1.0f : dimmedAlpha);
    }
    camAngleLabel.setAlpha (dolly ? 1.0f : dimmedAlpha);
}

// The camera slider counts in degrees, but the view takes radians measured from the slider's 90: a
// value of 90 gives 0, and 10 gives -80 degrees, about -1.396.
void InspectionPage::sliderValueChanged (juce::Slider* s)
{
    if (s == &waveformZoomSlider)
    {
        // applyOverviewZoom() must go before recentreOverview(): it gives the scroll bar the size
        // of the new visible range, which the centring then reuses to place the start.
        overviewZoom = waveformZoomSlider.getValue();
        applyOverviewZoom();
        recentreOverview();
    }
    else if (s == &viewZoomSlider)
        microscopeView.setZoom ((float) viewZoomSlider.getValue());
    else if (s == &camAngleSlider)
        microscopeView.setElevation ((float) ((camAngleSlider.getValue() - 90.0) * juce::MathConstants<double>::pi / 180.0));
    else if (s == &lightAngleSlider)
    {
        // The slider runs against the angle: its maximum 90 gives 0, and its minimum 10 gives 80.
        const auto angle = (float) (lightAngleSlider.getMaximum() - lightAngleSlider.getValue());
        microscopeView.setLightAngle (angle);
        lightIllustration.setLightAngle (angle);
    }
}

// Keeps the start of the visible range and changes its size: 600 seconds at zoom 4 leave 150
// visible.
void InspectionPage::applyOverviewZoom()
{
    const double zoom = juce::jmax (1.0, waveformZoomSlider.getValue());
    const double start = overviewScrollBar.getCurrentRangeStart();
    playHeadOverlay.setView (zoom, start);
    overviewScrollBar.setCurrentRange (start, getOverviewLength() / zoom, juce::dontSendNotification);
    // The scroll bar keeps its range inside its limits, so the start is read back from it and may
    // differ from the one asked for.
    waveformGroove.setVisibleRange (overviewZoom, overviewScrollBar.getCurrentRangeStart());
    rulers.zoom = overviewZoom;
    rulers.viewStart = overviewScrollBar.getCurrentRangeStart();
    rulers.repaint();
}

void InspectionPage::comboBoxChanged (juce::ComboBox* c)
{
    if (c == &markerCombo)
        microscopeView.setReticle (markerCombo.getSelectedId());
    else if (c == &meshQualityCombo)
    {
        // Ids run from 1 and mesh details from 0, so "Very Low" is id 1 and detail 0. Id 0 means
        // no selection and is ignored, and a detail already in use is not set again.
        const int id = meshQualityCombo.getSelectedId();
        if (id >= 1 && id != microscopeView.getMeshDetail() + 1)
            microscopeView.setMeshDetail (id - 1);
    }
}

void InspectionPage::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == &projectNameInput)
        callListeners ([&editor] (Listener& l) { l.projectNameChanged (editor); });
}

void InspectionPage::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &lightIllustration)
        microscopeView.setLightColours (lightIllustration.getColourA(), lightIllustration.getColourB());
}

//==============================================================================
// Play head

double InspectionPage::secondsPerRevolution() const noexcept
{
    // Without a usable value from the view this falls back to 1.8 seconds, one turn at 33 1/3 rpm.
    // Callers divide by the result, so it has to be finite and above zero.
    const double spr = microscopeView.getSecondsPerRevolution();
    return std::isfinite (spr) && spr > 0.0 ? spr : 1.8;
}

// Looks only at the pair the current mode shows, so a Read left on in the other mode does not
// count. setPosition() allows a glide only while this is true.
bool InspectionPage::isReadWritePairFree() const noexcept
{
    if (microscopeMode)
        return ! playheadReadGrooveButton.getToggleState() && ! playheadWriteGrooveButton.getToggleState();
    return ! playheadReadCoarseButton.getToggleState() && ! playheadWriteCoarseButton.getToggleState();
}

// The overlay may still hold another length than the overview, so that is put right before the
// position is set.
void InspectionPage::setPlayheadPosition (double time, int code)
{
    if (playHeadOverlay.getLength() != getOverviewLength())
        playHeadOverlay.setLength (getOverviewLength());
    playHeadOverlay.setPosition (time, true, code);
}

// Code 0 keeps the move inside the page. With another code the host cursor follows, after the page
// has been brought up to date.
void InspectionPage::playHeadMoved (double position, int code)
{
    setPosition (position, false);
    if (code != 0)
        moveHostCursor (position);
}

// Takes a time counted from the start of the waveform; one that is not finite becomes 0. With
// fromTimer false this is a new position for the whole page, and with true it is one glide step
// from timerCallback().
void InspectionPage::setPosition (double time, bool fromTimer)
{
    if (! std::isfinite (time))
        time = 0.0;
    if (fromTimer)
    {
        // A glide step moves the microscope only: the line, labels and rows jumped to the target at once and
        // stay there.
        microscopeView.setPosition (time, getOverviewLength());
        return;
    }
    // With Shift held and neither Read nor Write on, the microscope travels to the new position
    // instead of jumping. It sets out from where it stands now, so another Shift move during a
    // glide carries on from there.
    if (services.modifierKeys().isShiftDown() && isReadWritePairFree())
    {
        gliding = true;
        glidePosition = microscopeView.getPositionTime();
        glideTarget = time;
    }
    else
    {
        gliding = false;
        microscopeView.setPosition (time, getOverviewLength());
    }

    // Uses false and code 0, because this method may already be running inside the overlay's
    // playHeadMoved().
    playHeadOverlay.setPosition (time, false, 0);

    const double spr = secondsPerRevolution();
    // The labels add the waveform's own start time. Position 6 in a waveform that starts at 12 is
    // shown as 18 seconds and, at 1.8 seconds a turn, as revolution 10.0.
    positionValue.setText (formatMinutesSecondsMillis (time + waveformStartTime), juce::dontSendNotification);
    revolutionValue.setText (juce::String ((time + waveformStartTime) / spr, 1), juce::dontSendNotification);

    const double rate = microscopeView.getSampleRate();
    const double index = std::floor (rate * time + 0.5);
    // The index is the nearest sample, 66150 for 1.5 seconds at 44100 Hz. It is limited before the
    // cast, because casting a double that does not fit into int64 is undefined.
    const auto k = (juce::int64) juce::jlimit (0.0, 9.0e15, std::isfinite (index) ? index : 0.0);

    double diameter = 0, excursion = 0, width = 0, velocity = 0, land = 0;
    bool hasLand = false;
    // Each mode asks the view through a different call, but both give a radius, which is doubled
    // for the diameter. The cutter illustration is visible in microscope mode only, so it is
    // updated only there.
    if (microscopeMode)
    {
        const auto v = microscopeView.getGrooveValuesAt (k);
        diameter = 2.0 * v.centreRadius;
        excursion = v.centreOffset;
        width = v.width;
        velocity = v.velocity;
        land = v.land;
        hasLand = v.hasLand;
        cutterIllustration.setWidthAndExcursion (width, excursion);
    }
    else
    {
        const auto v = microscopeView.getStatisticsAt (k);
        diameter = 2.0 * v.radius;
        excursion = v.excursion;
        width = v.width;
        velocity = v.velocity;
        land = v.land;
        hasLand = v.hasLand;
    }

    statsRows[diameterRow]->setValue ((float) diameter, millimetres);
    // The table shows the size of the excursion without its sign, while the cutter illustration
    // above got the signed value.
    statsRows[excursionRow]->setValue ((float) std::abs (excursion), micrometres);
    statsRows[widthRow]->setValue ((float) width, micrometres);
    statsRows[velocityRow]->setValue ((float) velocity, centimetresPerSecond);
    if (hasLand)
        statsRows[landRow]->setValue ((float) land, micrometres);
    else
        statsRows[landRow]->setValueText ("...", false);
}

void InspectionPage::timerCallback()
{
    const double now = services.clock();
    // A value of 0 marks the first tick, which then counts no time. Later ticks use the measured
    // time instead of the nominal interval, so a slightly late tick does not slow the glide down.
    if (lastTickMs == 0.0)
        lastTickMs = now;
    const double dt = juce::jlimit (0.0, maxTickMs, now - lastTickMs);

    // The slider follows the zoom of the view, except while the mouse holds it, when that would
    // pull the thumb away.
    if (! viewZoomSlider.isMouseButtonDown() && (float) viewZoomSlider.getValue() != microscopeView.getZoom())
        viewZoomSlider.setValue (microscopeView.getZoom(), juce::dontSendNotification);

    glideSpeedGlyph.setVisible (gliding);
    glideSpeedSlider.setVisible (gliding);
    lightAngleSlider.setAlpha (microscopeView.showsWholeDisc() ? dimmedAlpha : 1.0f);

    if (gliding)
    {
        // The slider gives seconds of audio per real second. At 0.001, a tick of 50 ms moves 0.001
        // * 50 * 0.001 = 0.00005 seconds.
        const double step = glideSpeedSlider.getValue() * dt * 0.001;
        // When no more than one step is left, the glide lands exactly on the target and ends.
        // Without this it would swing to and fro around it.
        if (std::abs (glideTarget - glidePosition) <= step)
        {
            glidePosition = glideTarget;
            gliding = false;
        }
        else
            glidePosition += glideTarget > glidePosition ? step : -step;
        setPosition (glidePosition, true);
    }
    lastTickMs = now;
}

void InspectionPage::microscopeMouseDown (const juce::MouseEvent& e)
{
    // A right click goes to the listeners for a menu and starts no drag; microscopeMouseDrag()
    // ignores that button too.
    if (e.mods.isRightButtonDown())
    {
        callListeners ([&e] (Listener& l) { l.contextMenuRequested (e); });
        return;
    }
    lastMouseY = e.y;
}

void InspectionPage::microscopeMouseDrag (const juce::MouseEvent& e)
{
    const int height = microscopeView.getHeight();
    if (height <= 0 || e.mods.isRightButtonDown())
        return;
    // Seconds per pixel. With 0.2 seconds visible over 400 pixels, a drag of 10 pixels down adds
    // 0.005 seconds to the position.
    const float factor = (float) (microscopeView.getVisibleTimeSpan() / (double) height);
    const double moved = playHeadOverlay.getPosition() + (double) (factor * (float) (e.y - lastMouseY));
    // Stays between 0 and the length of the overview; a result that is not finite becomes 0. Code
    // 3 makes the host cursor follow the drag.
    playHeadOverlay.setPosition (juce::jlimit (0.0, juce::jmax (0.0, getOverviewLength()), std::isfinite (moved) ? moved : 0.0), true, 3);
    recentreOverview();
    // Each event counts from the one before and adds its distance to the position as limited
    // above, so a drag past an end leaves nothing to make up on the way back.
    lastMouseY = e.y;
}

//==============================================================================
// Overview

void InspectionPage::setWaveformSource (const juce::AudioBuffer<float>& buffer, double sampleRate, double startTime)
{
    // Stored first, because the total labels and the rulers below use it.
    waveformStartTime = std::isfinite (startTime) ? startTime : 0.0;
    updateLegend();

    // Read before the new data go in, so that a change of length can be noticed further down.
    const double previousLength = getOverviewLength();
    waveformGroove.setWaveformData (buffer, sampleRate);
    const double T = getOverviewLength();
    const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 0.0;
    if (playHeadOverlay.getLength() != T)
        playHeadOverlay.setLength (T);

    const double spr = secondsPerRevolution();
    positionTotal.setText ("/  " + formatMinutesSecondsMillis (T + waveformStartTime), juce::dontSendNotification);
    revolutionTotal.setText ("/  " + juce::String ((T + waveformStartTime) / spr, 1), juce::dontSendNotification);

    const double width = juce::jmax (1, waveformGroove.getWidth());
    // At zoom 1 a pixel covers T * rate / width samples, and the limit is 20 times that, where one
    // sample is 20 pixels wide. 60 seconds at 44100 Hz over 1000 pixels give 2646 * 20 = 52920.
    // Without a usable rate this is 0, and the range ends at minimumZoomRangeEnd.
    const double top = T * rate / width * 20.0;
    waveformZoomSlider.setRange (1.0, juce::jmax (minimumZoomRangeEnd, std::isfinite (top) ? top : 1.0), 0.0);
    waveformZoomSlider.setEnabled (T > 0.0);
    // The zoom survives new data: overviewZoom keeps it, and it goes back into the slider once the
    // range is set.
    waveformZoomSlider.setValue (overviewZoom, juce::dontSendNotification);
    // The limits go before the range, because the scroll bar fits its range into them.
    overviewScrollBar.setRangeLimits (0.0, juce::jmax (T, 0.0), juce::dontSendNotification);
    overviewScrollBar.setCurrentRange (0.0, T, juce::dontSendNotification);
    if (T != previousLength)
        waveformGroove.repaint();

    rulers.timeOffset = waveformStartTime;
    if (rulers.revolutionPeriod != spr)
    {
        rulers.revolutionPeriod = spr;
        rulers.repaint();
    }
    recentreOverview();

    if (microscopeMode)
    {
        waveformGroove.setWaveformColour (Palette::skyBlue);
        // Channel -1 goes with microscope mode. Statistics mode has a channel in any case:
        // excursion, number 0, when no toggle is on.
        waveformGroove.channel = -1;
    }
    else
        waveformGroove.channel = juce::jmax (0, selectedHeatMapChannel());
    waveformGroove.baselineAtBottom = rulers.baselineAtBottom = ! microscopeMode;
    repaintOverview();
}

// Puts the play head in the middle of the visible range. At 300 of 600 seconds with zoom 4, 150
// are visible and the start is 300 - 75 = 225. Near the ends the scroll bar's limits win: at 20
// seconds the start would be -55 and becomes 0.
void InspectionPage::recentreOverview()
{
    const double zoom = juce::jmax (1.0, waveformZoomSlider.getValue());
    const double start = playHeadOverlay.getPosition() - (getOverviewLength() / zoom) * 0.5;
    overviewScrollBar.setCurrentRange (start, overviewScrollBar.getCurrentRangeSize(), juce::sendNotificationAsync);
    // The notification above arrives later, so the waveform, the rulers and the overlay are moved
    // now by a direct call, with the start as the scroll bar limited it.
    scrollBarMoved (&overviewScrollBar, overviewScrollBar.getCurrentRangeStart());
}

// Runs as the scroll bar's callback and is also called by recentreOverview(). The size of the
// range is worked out again from the zoom. The waveform, the rulers and the overlay then get the
// same start, which keeps them lined up.
void InspectionPage::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (bar != &overviewScrollBar)
        return;
    const double zoom = juce::jmax (1.0, waveformZoomSlider.getValue());
    overviewScrollBar.setCurrentRange (newRangeStart, getOverviewLength() / zoom, juce::dontSendNotification);
    const double start = overviewScrollBar.getCurrentRangeStart();
    waveformGroove.setVisibleRange (overviewZoom, start);
    rulers.zoom = overviewZoom;
    rulers.viewStart = start;
    rulers.repaint();
    playHeadOverlay.setView (zoom, start);
}

//==============================================================================
// Statistics rows

void InspectionPage::updateUnitLabels()
{
    statsRows[diameterRow]->setUnitText (unitLabel (millimetres, imperialUnits));
    for (int i : { excursionRow, widthRow, landRow })
        statsRows[i]->setUnitText (unitLabel (micrometres, imperialUnits));
    statsRows[velocityRow]->setUnitText (imperialUnits ? "IPS" : "cm/s");
}

void InspectionPage::setImperialUnits (bool imperial)
{
    if (imperial == imperialUnits)
        return;
    // Set before updateLegend(), which writes its texts in these units. Each row has its own flag
    // and needs refresh() after it changes.
    imperialUnits = imperial;
    updateLegend();
    for (auto* row : statsRows)
    {
        row->imperial = imperial;
        row->refresh();
    }
    updateUnitLabels();
    repaint();
}

void InspectionPage::clearStatsRows()
{
    // Starts below the header, whose texts are column titles. The positions are emptied together
    // with the texts, so that no jump leads to an extreme of earlier data.
    for (int i = diameterRow; i < numRows; ++i)
    {
        auto& row = *statsRows[i];
        row.setMinPositions ({});
        row.setMaxPositions ({});
        row.setValueText ("-", false);
        row.setMinText ("-", false);
        row.setMaxText ("-", false);
    }
}

namespace
{
    // Turns the tracker's sample positions into seconds: 88200 at 44100 Hz is 2.0. Entries are
    // taken in order up to the first invalid one, and bestOnly stops after entry 0.
    std::vector<double> trackerPositions (const ExtremaTracker& tracker, double rate, bool bestOnly)
    {
        std::vector<double> positions;
        // Written as a negation so that NaN is refused as well. Without a usable rate there are no
        // times, and the list stays empty.
        if (! (rate > 0.0) || ! std::isfinite (rate))
            return positions;
        for (int i = 0; i < (bestOnly ? 1 : ExtremaTracker::numEntries); ++i)
        {
            if (! tracker.isValid (i))
                break;
            positions.push_back ((double) tracker.getPosition (i) / rate);
        }
        return positions;
    }
}

// Fills the minimum or the maximum side of one row. Entry 0 of the tracker gives the number shown,
// and the positions are kept for jumping. A tracker without entries gives dots and an empty list,
// for which jumpToNextExtreme() does nothing.
void InspectionPage::setExtremeColumn (StatsRow& row, bool maximum, const ExtremaTracker& tracker, double rate, int kind, bool bestOnly)
{
    if (! tracker.isValid (0))
    {
        if (maximum)
        {
            row.setMaxPositions ({});
            row.setMaxText ("...", false);
        }
        else
        {
            row.setMinPositions ({});
            row.setMinText ("...", false);
        }
        return;
    }
    auto positions = trackerPositions (tracker, rate, bestOnly);
    if (maximum)
    {
        row.setMaxPositions (std::move (positions));
        row.setMax (tracker.getValue (0), kind);
    }
    else
    {
        row.setMinPositions (std::move (positions));
        row.setMin (tracker.getValue (0), kind);
    }
}

void InspectionPage::setExtremes (const ExtremaTracker& landMin, const ExtremaTracker& excursionMax, const ExtremaTracker& widthMin,
                                  const ExtremaTracker& widthMax, const ExtremaTracker& velocityMax, double rate)
{
    // The diameter needs no tracker: its maximum is placed at time 0 and its minimum at the last
    // record. With 1001 records at a rate of 100 that is 1000 / 100 = 10 seconds. In microscope
    // mode this method leaves the row's extremes as they are.
    if (! microscopeMode)
    {
        auto& row = *statsRows[diameterRow];
        const auto n = microscopeView.getStatisticsRecordCount();
        double innerRadius = 0, outerRadius = 0;
        if (n > 0 && microscopeView.getDataRadiusRange (innerRadius, outerRadius))
        {
            row.setMinPositions (rate > 0.0 && std::isfinite (rate) ? std::vector<double> { (double) (n - 1) / rate } : std::vector<double> {});
            row.setMin (2.0 * innerRadius, millimetres);
            row.setMaxPositions ({ 0.0 });
            row.setMax (2.0 * outerRadius, millimetres);
        }
        else
        {
            row.setMinPositions ({});
            row.setMinText ("...", false);
            row.setMaxPositions ({});
            row.setMaxText ("...", false);
        }
    }
    setExtremeColumn (*statsRows[excursionRow], true, excursionMax, rate, micrometres, false);
    setExtremeColumn (*statsRows[widthRow], false, widthMin, rate, micrometres, false);
    setExtremeColumn (*statsRows[widthRow], true, widthMax, rate, micrometres, false);
    setExtremeColumn (*statsRows[velocityRow], true, velocityMax, rate, centimetresPerSecond, false);
    // Land passes bestOnly, so its list holds one position at most, while the calls above keep
    // each valid entry.
    setExtremeColumn (*statsRows[landRow], false, landMin, rate, micrometres, true);
}

void InspectionPage::setWidthRange (double minimum, double nominal, double maximum)
{
    // Kept here as well because updateLegend() uses it as the lower end of the width overview.
    nominalWidth = nominal;
    microscopeView.setWidthHeatScale (minimum, nominal, maximum);
}

void InspectionPage::jumpToNextExtreme (StatsRow* row, const std::vector<double>& positions)
{
    // Walks through the extremes in turn. With 2, 5 and 9 seconds, a play head at 5 moves to 9,
    // and one at 9 or away from all three goes to 2. The loop leaves out the last entry, which has
    // no successor, so the first one stays the choice.
    if (positions.empty())
        return;
    double next = positions.front();
    const double current = playHeadOverlay.getPosition();
    for (size_t i = 0; i + 1 < positions.size(); ++i)
        if (std::abs (positions[i] - current) < jumpTolerance)
        {
            next = positions[i + 1];
            break;
        }
    setPlayheadPosition (next, 8);
    recentreOverview();
    if (! microscopeMode)
        rowClicked (row);
}

void InspectionPage::rowClicked (StatsRow* row)
{
    if (microscopeMode)
        return;
    // A row that is not in the list gives -1, and the header and diameter rows come before
    // excursionRow, so these do nothing. The other four map straight to channels 0 to 3.
    const int index = statsRows.indexOf (row);
    if (index >= excursionRow && index <= landRow)
        selectHeatMapChannel (index - excursionRow);
}

//==============================================================================
// Legend

void InspectionPage::updateLegend()
{
    // setMode() hides the legend in this mode, so only the overview gets a scale, running from 0
    // to 1.
    if (microscopeMode)
    {
        setOverviewColourScale (Palette::microscopeLightPresetA, 1.0, 0.0);
        return;
    }
    const int channel = selectedHeatMapChannel();
    // With no channel selected, the legend and the overview keep what they had.
    if (channel < 0)
        return;
    // The thresholds are in metres: 0.00005 becomes 50 micrometres before it is formatted.
    auto micrometresText = [this] (float metres) { return formatUnitValue ((double) metres * 1.0e6, micrometres, 0, imperialUnits, true); };
    switch (channel)
    {
        case 0:
        {
            // Excursion, width and velocity are labelled "> " with their highest threshold, while
            // land is labelled "< " with its lowest. The overview's top is in the unit of the
            // scale, so 0.00008 here is 80 micrometres.
            const auto s = microscopeView.getHeatScale (MicroscopeComponent::excursionChannel);
            legend.setLegend (s, "> " + micrometresText (s.t4), {}, {});
            setOverviewColourScale (s, 0.00008, 0.0);
            break;
        }
        case 1:
        {
            const auto s = microscopeView.getHeatScale (MicroscopeComponent::widthChannel);
            legend.setLegend (s, "> " + micrometresText (s.t4), {}, {});
            // The overview of the width begins at the nominal width instead of 0, so its height is
            // spent on what goes beyond that.
            setOverviewColourScale (s, 0.00011, nominalWidth);
            break;
        }
        case 2:
        {
            // The velocity scale is a constant: its text stays metric.
            const auto s = microscopeView.getHeatScale (MicroscopeComponent::velocityChannel);
            // The scale is in metres per second, so a threshold of 0.5 is multiplied by 100 and
            // shown as 50 cm/s.
            legend.setLegend (s, "> " + formatUnitValue ((double) s.t4 * 100.0, centimetresPerSecond, 1, false, true), {}, {});
            setOverviewColourScale (s, 0.5, 0.0);
            break;
        }
        default:
        {
            const auto s = microscopeView.getHeatScale (MicroscopeComponent::landChannel);
            legend.setLegend (s, {}, {}, "< " + micrometresText (s.t0));
            setOverviewColourScale (s, 0.00015, 0.0);
            break;
        }
    }
}

//==============================================================================
void InspectionPage::setOverviewColourScale (const HeatScale& s, double top, double bottom)
{
    overviewTop = top;
    overviewBottom = bottom;
    waveformGroove.setColourScale (s, waveformGroove.getHeight(), top, bottom);
}

void InspectionPage::repaintOverview()
{
    waveformGroove.repaint();
    rulers.repaint();
}

/*
 * Builds and runs the tabbed settings window. The constructor creates the controls for all pages,
 * setValues loads the current state into them silently, and resized places them from the scale. A
 * click or slider move ends in buttonClicked or sliderValueChanged, which either send a named
 * action message for a listener to act on or do the work here, as for the frame rate, the AAX
 * flags and the local data. The clock, link opener, message boxes and file chooser are reached
 * through replaceable services. Boxes and file choosers answer later, so their callbacks check
 * that the overlay still exists.
 */
#include "editor/SettingsOverlay.h"

#include "editor/MakerAddresses.h"
#include "ui/EmbeddedArtwork.h"
#include "ui/EmbeddedFonts.h"

#include "BinaryData.h"

namespace
{
    // The order must match the page indices: the constructor labels tabs[i] with tabNames[i], and
    // a click on tabs[i] shows pages[i].
    const char* const tabNames[] = { "Sliders", "Graphics", "Processing", "AAX Config", "Local Data", "Updates", "Help", "About" };
    // Compared with the format number given to the constructor. Any other number leaves the format
    // name in the About text empty and keeps the AAX page hidden.
    constexpr int formatVst2 = 1, formatVst3 = 2, formatAu = 3, formatAax = 6;
}

// The disc fills the component's bounds, so it is a circle only while width and height are equal,
// as resized makes them.
void MenuMarker::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff0084f2));
    g.fillEllipse (getLocalBounds().toFloat());
    g.setColour (juce::Colours::white);
    drawIconGlyph (g, 0xf12a, (float) getHeight(), getLocalBounds().toFloat());
}

// One value shared by all overlays in the process, so a newly built overlay opens on the page that
// was shown last. It is returned by reference because showPage assigns through it.
int& SettingsOverlay::lastPage()
{
    static int page = 0;
    return page;
}

juce::String SettingsOverlay::supportMailTarget()
{
    // In a mailto link a plus sign stands for itself and not for a space, so any plus in the
    // escaped name is turned into %20. A name of two words then arrives as two words in the
    // subject.
    return juce::String ("mailto:") + makeraddresses::supportMailbox + "?subject=Technical%20support%20for%20"
           + juce::URL::addEscapeChars (UpdateCheck::productName, true).replace ("+", "%20");
}

// Default for services.showBox. It returns at once and the answer comes later. AlertWindow reports
// the first of two buttons as 1 and the second as 0, which is what deleteLocalData tests for, so
// the order of box.buttons matters.
void SettingsOverlay::showBoxWithAlertWindow (const Box& box, std::function<void (int)> then)
{
    auto options = juce::MessageBoxOptions().withIconType (box.icon).withTitle (box.title).withMessage (box.message);
    // withButton returns a changed copy and leaves the original alone, so the result has to be
    // assigned back or the button is lost.
    for (auto& b : box.buttons)
        options = options.withButton (b);
    // Boxes that need no answer come with an empty function, and calling one would throw.
    juce::AlertWindow::showAsync (options, [then] (int result) { if (then) then (result); });
}

// Passes empty services, so the main constructor fills in the default for each of the four
// functions.
SettingsOverlay::SettingsOverlay (const juce::String& title, int format, ParamStateManager& s, UpdateCheck* u)
    : SettingsOverlay (title, format, s, u, Services())
{
}

// localData is built from services.appDataFolder, so services must stay declared before localData
// in the class: members are initialised in declaration order, whatever the order written here.
SettingsOverlay::SettingsOverlay (const juce::String& title, int format, ParamStateManager& s, UpdateCheck* u, Services svc)
    : WindowOverlay (title), pluginFormat (format), state (s), updates (u), services (std::move (svc)),
      localData (services.appDataFolder)
{
    // Each service function the caller left empty gets its default here, before anything below can
    // use it. checkConfigFolderWritable at the end of this constructor may already need showBox
    // and opener.
    if (services.clock == nullptr)
        services.clock = [] { return juce::Time::currentTimeMillis(); };
    // The function captures this and is stored in the overlay's own services, so it must not be
    // copied to a place that outlives the overlay.
    if (services.opener == nullptr)
        services.opener = [this] (const juce::String& target) { return systemOpener.open (target); };
    if (services.showBox == nullptr)
        services.showBox = showBoxWithAlertWindow;
    if (services.chooseFile == nullptr)
        services.chooseFile = [this] (const juce::String& t, const juce::File& start, const juce::String& pattern, bool save,
                                      std::function<void (const juce::File&)> then)
        {
            // launchAsync returns while the dialog is still open, and destroying the FileChooser
            // would end it, so it is kept in a member. Choosing again replaces the previous one.
            chooser = std::make_unique<juce::FileChooser> (t, start, pattern);
            const int flags = save ? (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting)
                                   : juce::FileBrowserComponent::openMode;
            // The user can close the overlay while the file dialog is open; the answer is then
            // dropped. A cancelled dialog does call back, with an empty File, which the callers
            // check for.
            juce::Component::SafePointer<SettingsOverlay> safe (this);
            chooser->launchAsync (flags | juce::FileBrowserComponent::canSelectFiles, [safe, then] (const juce::FileChooser& fc) {
                if (safe != nullptr)
                    then (fc.getResult());
            });
        };

    // Sliders
    auto& sliders = pages[slidersPage];
    addLabel (slidersTitle, sliders, "Continuous Drag");
    // Velocity and linear share radio group 1 on this page, so switching one on switches the other
    // off.
    addToggle (velocityButton, sliders, overlayLookAndFeel, 1);
    velocityButton.setTooltip ("Velocity: Control movement depends on mouse speed.");
    addToggle (linearButton, sliders, overlayLookAndFeel, 1);
    linearButton.setTooltip ("Linear: Control movement proportional to mouse movement.");
    addLabel (sensitivityTitle, sliders, "Drag Sensitivity");
    for (auto* slider : { &sensitivitySlider, &frameRateSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearBarVertical);
        slider->setColour (0x1000282, juce::Colour (0xff444444));
        slider->addListener (this);
    }
    sensitivitySlider.setRange (1.0, 200.0, 1.0);
    sensitivitySlider.setDoubleClickReturnValue (true, 100.0);
    sensitivitySlider.setTextValueSuffix ("%");
    sensitivitySlider.setTooltip ("Linear mode mouse sensivity.");
    sliders.addAndMakeVisible (sensitivitySlider);
    addLabel (mouseTitle, sliders, "Mouse Configuration");
    // invertButton and mousePicture are two views of one setting with opposite states. setValues
    // and buttonClicked have to set both.
    addToggle (invertButton, sliders, checkboxLookAndFeel);
    addToggle (mousePicture, sliders, overlayLookAndFeel);

    // Graphics
    auto& graphics = pages[graphicsPage];
    addLabel (scaleTitle, graphics, "User Interface Scale");
    // Radio group 22 joins the three scale buttons. getScaleChoice reads the choice back from
    // their toggle states.
    for (auto* b : { &scale100Button, &scale125Button, &scale150Button })
        addToggle (*b, graphics, overlayLookAndFeel, 22);
    addLabel (frameRateTitle, graphics, "Framerate");
    // 5 FPS at least: below that the editor's refresh would look broken and the settings would lag.
    frameRateSlider.setRange (5.0, 100.0, 1.0);
    frameRateSlider.setDoubleClickReturnValue (true, 25.0);
    frameRateSlider.setTextValueSuffix (" FPS");
    {
        // The stored text is used only if it is made of digits alone. Cutting it to six characters
        // keeps getIntValue from overflowing, and the limit then applies: "250" gives 100 and "3"
        // gives 5, while "25.5", "-5" or a missing entry gives the default of 25.
        juce::String fps;
        if (state.getSetting ("refreshRate", "fps", fps) && fps.trim().containsOnly ("0123456789") && fps.trim().isNotEmpty())
            frameRateSlider.setValue (juce::jlimit (5, 100, fps.trim().substring (0, 6).getIntValue()), juce::dontSendNotification);
        else
            frameRateSlider.setValue (25.0, juce::dontSendNotification);
    }
    graphics.addAndMakeVisible (frameRateSlider);

    // Processing
    auto& processing = pages[processingPage];
    addLabel (processingTitle, processing, "Processing");
    // Left empty here; buildInfoText writes the latency and sample rate once setValues has
    // supplied them.
    addDescription (processingInfo, processing, {});
    addToggle (highestQualityButton, processing, checkboxLookAndFeel);

    // AAX Config (laid out only in AAX hosts)
    auto& aax = pages[aaxPage];
    // These controls are created for every format, because setValues and the destructor handle
    // them without asking for the format. Outside AAX hosts the page simply cannot be reached by
    // its tab.
    addLabel (aaxTitle, aax, "AAX Configuration");
    addDescription (aaxInfo, aax, "These settings are meant to troubleshoot AAX specific issues. Use only if advised to do so.");
    addDescription (aaxStepInfo, aax, "Enable compatibility with automations created by early AAX versions of this plugin.");
    addToggle (oldStepModeButton, aax, checkboxLookAndFeel);
    addDescription (aaxIdInfo, aax, juce::String ("Fix an AAX Plugin ID issue preventing Protools from identifying ") + UpdateCheck::productName + " on recall.");
    addToggle (legacyIdButton, aax, checkboxLookAndFeel);

    // Local Data
    auto& local = pages[localDataPage];
    addLabel (localTitle, local, "Local Data Management");
    addDescription (localInfo, local,
                    juce::String ("User preferences and presets are saved on this computer as configuration files. The local data "
                                  "manager lets you browse, export and import this data.\n\nImportant: These operations affect *all* VEK "
                                  "plugins, not just ")
                        + UpdateCheck::productName);
    addIconButton (deleteButton, local, 0xf1f8, "Delete the local data of all Quorvane Labs plugins, including preferences and user presets.");
    addIconButton (revealButton, local, 0xf07c, "View the local data directory in Finder/Explorer.");
    addLabel (exportTitle, local, "Local Data Export");
    addDescription (exportInfo, local, "Creates a zip file of the Quorvane Labs local data: preferences and presets.");
    addToggle (exportButton, local, checkboxLookAndFeel);
    addLabel (importTitle, local, "Local Data Import");
    addDescription (importInfo, local, "Imports a zipped local data package. This operation overwrites any previously present local data.");
    addToggle (importButton, local, checkboxLookAndFeel);

    // Updates
    auto& upd = pages[updatesPage];
    addLabel (updatesTitle, upd, "Product Updates");
    addDescription (updateStatus, upd, {});
    updateStatus.setScrollbarsShown (false);
    addToggle (checkNowButton, upd, checkboxLookAndFeel);
    addToggle (downloadButton, upd, checkboxLookAndFeel);
    addLabel (automaticTitle, upd, "Automatic Lookups");
    addToggle (autoCheckButton, upd, checkboxLookAndFeel);

    // Help
    auto& help = pages[helpPage];
    addLabel (helpTitle, help, "Documentation and Support");
    for (auto* b : { &manualButton, &tutorialButton, &bugButton, &supportButton })
        addToggle (*b, help, checkboxLookAndFeel);
    // Has to come after addToggle, which makes each button visible.
    tutorialButton.setVisible (juce::String (makeraddresses::tutorialPage).isNotEmpty());

    // About
    auto& about = pages[aboutPage];
    aboutTitle.setText (UpdateCheck::productName, juce::dontSendNotification);
    aboutTitle.setLookAndFeel (&titleLookAndFeel);
    about.addAndMakeVisible (aboutTitle);
    logo.setShape (EmbeddedArtwork::getPath ("logomark_path"), false, true, false);
    about.addAndMakeVisible (logo);
    addIconButton (webButton, about, 0xf0ac, "Quorvane Labs website");
    addIconButton (facebookButton, about, 0xf09a, "Quorvane Labs Facebook page");
    addIconButton (twitterButton, about, 0xf099, "Quorvane Labs @ Twitter");
    addDescription (aboutText, about, {});
    aboutText.setBorder (juce::BorderSize<int> (2));
    aboutText.setScrollbarsShown (true);

    // The tabs get no radio group; showPage sets all their toggle states itself.
    for (int i = 0; i < numPages; ++i)
    {
        tabs[i].setButtonText (tabNames[i]);
        tabs[i].setLookAndFeel (&buttonLookAndFeel);
        tabs[i].setRepaintsOnMouseActivity (true);
        tabs[i].addListener (this);
        addAndMakeVisible (tabs[i]);
    }
    tabs[0].setToggleState (true, juce::dontSendNotification);
    tabs[aaxPage].setVisible (pluginFormat == formatAax);
    // Added after the tabs so that it is drawn on top of the Updates tab, and added hidden, since
    // refreshUpdateMarker decides whether it shows.
    addChildComponent (updateMarker);
    addAndMakeVisible (viewport);
    viewport.setScrollBarsShown (false, false);

    refreshUpdateMarker();
    // The size is set once all the children exist, because the change of size runs resized, which
    // positions every one of them.
    setSize (scaled (460), scaled (360));
    // An index outside the pages falls back to the first page, since showPage would ignore it and
    // leave the viewport empty.
    showPage (juce::isPositiveAndBelow (lastPage(), (int) numPages) ? lastPage() : 0);
    startTimer (500);
    // Comes last because it may open a message box and the data folder, for which the services and
    // localData must be ready.
    checkConfigFolderWritable();
}

SettingsOverlay::~SettingsOverlay()
{
    stopTimer();
    // The pages are members of this object, so the viewport has to let go of the current one
    // before they are destroyed. The false keeps it from sending change messages for this.
    viewport.setViewedComponent (nullptr, false);
    // The look-and-feel objects are members too, and JUCE requires that no component still points
    // to one when it is destroyed. A control added outside addLabel, addDescription, addToggle and
    // addIconButton is covered as well, as long as it is a direct child of a page.
    for (auto& page : pages)
        for (auto* child : page.getChildren())
            child->setLookAndFeel (nullptr);
    // The tabs are children of the overlay and not of a page, so the loop above misses them.
    for (auto& t : tabs)
        t.setLookAndFeel (nullptr);
}

void SettingsOverlay::addLabel (juce::Label& label, juce::Component& page, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setLookAndFeel (&buttonLookAndFeel);
    label.setBorderSize ({});
    page.addAndMakeVisible (label);
}

// Uses a read-only, multi-line text editor instead of a label so that long text wraps within the
// field. The font is not set here but in resized, because it depends on the scale.
void SettingsOverlay::addDescription (juce::TextEditor& field, juce::Component& page, const juce::String& text)
{
    field.setLookAndFeel (&textLookAndFeel);
    field.setMultiLine (true, true);
    field.setReadOnly (true);
    field.setCaretVisible (false);
    field.setIndents (0, 0);
    field.setBorder ({});
    field.setText (text, false);
    page.addAndMakeVisible (field);
}

void SettingsOverlay::addToggle (juce::Button& button, juce::Component& page, juce::LookAndFeel& lookAndFeel, int radioGroup)
{
    button.setLookAndFeel (&lookAndFeel);
    // Toggle buttons change state before their listeners are called, so buttonClicked reads the
    // state after the click.
    if (dynamic_cast<juce::ToggleButton*> (&button) != nullptr)
        button.setClickingTogglesState (true);
    // Group 0 means no radio group in JUCE, so the default leaves the button independent.
    if (radioGroup != 0)
        button.setRadioGroupId (radioGroup, juce::dontSendNotification);
    button.addListener (this);
    page.addAndMakeVisible (button);
}

// The icon is the button's text, a single character given by its code point, which
// symbolLookAndFeel draws. Without that look-and-feel the button would show the bare character in
// an ordinary font.
void SettingsOverlay::addIconButton (juce::Button& button, juce::Component& page, int codepoint, const juce::String& tooltip)
{
    button.setButtonText (juce::String::charToString ((juce::juce_wchar) codepoint));
    button.setTooltip (tooltip);
    button.setLookAndFeel (&symbolLookAndFeel);
    button.addListener (this);
    page.addAndMakeVisible (button);
}

// Reads the radio group back as a factor. With no button on, as after setValues was given 1.1, the
// answer is 1.0.
float SettingsOverlay::getScaleChoice() const
{
    if (scale125Button.getToggleState())
        return 1.25f;
    if (scale150Button.getToggleState())
        return 1.5f;
    return 1.0f;
}

// Loads the current state into the controls. Everything is set without notification, because a
// notified change would run buttonClicked or sliderValueChanged and send the same values back as
// if the user had changed them.
void SettingsOverlay::setValues (int sliderMode, int sensitivity, bool incrementMode, bool checkForUpdates, float uiScale, int newLatency,
                                 double newSampleRate, bool highestQuality)
{
    const auto n = juce::dontSendNotification;
    // Any other mode leaves both buttons as they were.
    if (sliderMode == 0 || sliderMode == 1)
    {
        velocityButton.setToggleState (sliderMode == 0, n);
        linearButton.setToggleState (sliderMode == 1, n);
    }
    // Exact comparison works because 1.0, 1.25 and 1.5 have exact float values. A scale in
    // between, such as 1.1, leaves all three buttons off.
    scale100Button.setToggleState (uiScale == 1.0f, n);
    scale125Button.setToggleState (uiScale == 1.25f, n);
    scale150Button.setToggleState (uiScale == 1.5f, n);
    mousePicture.setToggleState (! incrementMode, n);
    invertButton.setToggleState (incrementMode, n);
    sensitivitySlider.setValue (sensitivity, n);
    autoCheckButton.setToggleState (checkForUpdates, n);
    highestQualityButton.setToggleState (highestQuality, n);
    latency = newLatency;
    sampleRate = newSampleRate;
    juce::String v;
    // Only the text "1", which setAaxFlag writes for on, counts as on. A missing entry or any
    // other text reads as off.
    oldStepModeButton.setToggleState (state.getSetting ("on_load", "AAX_stepped_force_old_behavior", v) && v == "1", n);
    // The string is reused, so it is emptied to judge the second flag by its own entry alone.
    v.clear();
    legacyIdButton.setToggleState (state.getSetting ("on_load", "AAX_useLegacyPluginID", v) && v == "1", n);
    // Must follow the two assignments above, since it reads latency and sampleRate.
    buildInfoText();
    updateStatusText ({});
    refreshUpdateMarker();
}

void SettingsOverlay::buildInfoText()
{
    juce::String formatName;
    switch (pluginFormat)
    {
        case formatVst2: formatName = " VST2"; break;
        case formatVst3: formatName = " VST3"; break;
        case formatAu: formatName = " AU"; break;
        case formatAax: formatName = " AAX"; break;
        default: break;
    }
    juce::String about;
    // __DATE__ and __TIME__ are the moment this source file was compiled. An incremental build
    // that does not recompile it keeps the earlier values.
    about << "Version: " << UpdateCheck::builtInVersion << "\n"
          << "Build date: " << __DATE__ << ", " << __TIME__ << "\n"
          << "Format: " << formatName << " 64bit";
    int size = 0;
    if (const char* authors = BinaryData::getNamedResource ("authors_txt", size))
        about << "\n\n" << juce::String::fromUTF8 (authors, size) << "\n\n";
    else
        about << "\n\n\n\n";
    about << "Copyright Quorvane Labs. All rights reserved.\n";
    aboutText.setText (about, true);

    // Samples become milliseconds: 512 samples at 48000 Hz give 1000 / 48000 * 512, shown as
    // 10.667. Without a positive sample rate the result is 0, which avoids a division by zero
    // before the host has set one.
    const double ms = latency > 0 && sampleRate > 0.0 ? 1000.0 / sampleRate * latency : 0.0;
    processingInfo.setText ("Plugin Latency: " + juce::String (latency) + " samples (" + juce::String (ms, 3) + " ms)\n\n"
                                + "I/O Sample-Rate: " + juce::String (sampleRate) + " Hz",
                            false);
}

// The first matching case wins: an error, then no stored version, no stored time, an available
// update, and last the age of the latest check. The order matters because each case returns with
// its own text and, except where no version is stored, its own button states.
void SettingsOverlay::updateStatusText (const juce::String& error)
{
    // After a failed check both buttons stay usable, so the user can try again or visit the
    // product page directly.
    if (error.isNotEmpty())
    {
        updateStatus.setText ("Can't check update, " + error + "\n", false);
        checkNowButton.setEnabled (true);
        downloadButton.setEnabled (true);
        return;
    }
    juce::String v, t;
    state.getSetting ("last_update_check", "version", v);
    state.getSetting ("last_update_check", "time", t);
    // With no version stored there is nothing to report. The text is cleared, which also removes a
    // leftover "Searching...", and the buttons keep their state.
    if (v.isEmpty())
    {
        updateStatus.setText ({}, false);
        return;
    }
    if (t.isEmpty())
    {
        updateStatus.setText ("Haven't searched for updates yet", false);
        checkNowButton.setEnabled (true);
        downloadButton.setEnabled (false);
        return;
    }
    // Without an UpdateCheck object this case cannot apply, and the text below reports the product
    // as up to date with the age of the stored check.
    if (updates != nullptr && updates->isUpdateAvailable())
    {
        updateStatus.setText ("A product update is available!\nPlease download version " + v, false);
        checkNowButton.setEnabled (true);
        downloadButton.setEnabled (true);
        return;
    }
    // The difference is taken in 64-bit milliseconds and only then narrowed to float, which could
    // not hold a full timestamp to the second. A stored time in the future gives a negative value
    // and ends at "just a moment ago".
    const float elapsed = (float) (services.clock() - t.getLargeIntValue());
    // Each unit counts the whole elapsed time, and the largest that is above zero is shown. A
    // check 90 minutes old, 5400000 ms, gives 0 days and 1 hour, so the text says 1 hour(s). Days,
    // hours and minutes round down, while seconds round to the nearest: 500 ms counts as 1 second.
    const int days = (int) (elapsed / 86400000.0f), hours = (int) (elapsed / 3600000.0f), minutes = (int) (elapsed / 60000.0f),
              seconds = (int) (elapsed / 1000.0f + 0.5f);
    juce::String age;
    if (days > 0)
        age = "Searched for updates " + juce::String (days) + " day(s) ago.";
    else if (hours > 0)
        age = "Searched for updates " + juce::String (hours) + " hour(s) ago.";
    else if (minutes > 0)
        age = "Searched for updates " + juce::String (minutes) + " minute(s) ago.";
    else if (seconds > 0)
        age = "Searched for updates " + juce::String (seconds) + " second(s) ago.";
    else
        age = "Searched for updates just a moment ago.";
    updateStatus.setText ("Product is up to date.\n" + age, false);
    checkNowButton.setEnabled (true);
    downloadButton.setEnabled (false);
}

// The versions are compared again before the result is read, so the marker reflects the latest
// comparison. With no UpdateCheck object the marker is hidden.
void SettingsOverlay::refreshUpdateMarker()
{
    if (updates != nullptr)
        updates->compareUpdateVersion();
    updateMarker.setVisible (updates != nullptr && updates->isUpdateAvailable());
}

void SettingsOverlay::showPage (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) numPages))
        return;
    for (int i = 0; i < numPages; ++i)
        tabs[i].setToggleState (i == index, juce::dontSendNotification);
    // The false tells the viewport not to delete the page when another replaces it, as the pages
    // are members of the overlay.
    viewport.setViewedComponent (&pages[index], false);
    pages[index].setVisible (true);
    lastPage() = index;
}

// The look-and-feel objects hold their own copy of the scale, so they are updated before the
// layout is redone.
void SettingsOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    checkboxLookAndFeel.scale = newScale;
    titleLookAndFeel.scale = newScale;
    overlayLookAndFeel.scale = newScale;
    textLookAndFeel.scale = newScale;
    setSize (scaled (460), scaled (360));
    // setSize lays out only when the size really changes. This call covers the case where it stays
    // the same, and otherwise just repeats the layout.
    resized();
}

void SettingsOverlay::resized()
{
    computeLayout();
    const float s = scale;
    // R is the step from one row to the next, Lh the height of a control and e the shorter step
    // from a title to what belongs to it. At scale 1 they are 34, 22 and 24 pixels.
    const int R = scaled (34), Lh = scaled (22), e = scaled (24);

    int y = scaled (15);
    for (int i = 0; i < numPages; ++i)
    {
        // Outside AAX hosts the tab gets no area and y does not advance, so the tabs below close
        // the gap: at scale 1 Local Data sits at 84 instead of 107.
        if (i == aaxPage && pluginFormat != formatAax)
        {
            tabs[i].setBounds ({});
            continue;
        }
        tabs[i].setBounds (scaled (15), y, scaled (100), Lh);
        // Placed from the same y as the Updates tab, so the marker stays on it when the AAX tab is
        // missing.
        if (i == updatesPage)
            updateMarker.setBounds (scaled (66), y + scaled (6), scaled (10), scaled (10));
        y += scaled (23);
    }
    // At the unscaled size of 460 by 360 this gives an area of 325 by 340, starting right of the
    // tabs.
    viewport.setBounds (scaled (120), scaled (15), getWidth() - scaled (135), getHeight() - scaled (20));
    const int V = viewport.getWidth(), VH = viewport.getHeight();
    // The hidden pages get their size as well, so showPage can switch without a new layout.
    for (auto& page : pages)
        page.setBounds (0, 0, V, VH);

    // The font size follows the scale, so text already in the fields has to be given the new font.
    // It also becomes the font for text set later, such as the update status.
    const auto font = EmbeddedFonts::getRegularFont (14.0f * s);
    for (auto* field : { &processingInfo, &updateStatus, &aboutText, &aaxInfo, &aaxStepInfo, &aaxIdInfo, &localInfo, &exportInfo, &importInfo })
        field->applyFontToAllText (font);

    // Sliders
    slidersTitle.setBounds (0, 0, V, Lh);
    velocityButton.setBounds (0, R, scaled (110), Lh);
    linearButton.setBounds (velocityButton.getRight(), R, scaled (64), Lh);
    sensitivityTitle.setBounds (0, 2 * R, V, Lh);
    sensitivitySlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, scaled (50), scaled (18));
    sensitivitySlider.setBounds (0, 3 * R, scaled (60), scaled (18));
    mouseTitle.setBounds (0, 4 * R, V, Lh);
    invertButton.setBounds (0, 5 * R, V, Lh);
    mousePicture.setBounds (0, 6 * R, V / 2 + scaled (30), scaled (56));

    // Graphics
    const int K = scaled (28);
    scaleTitle.setBounds (0, 0, V, Lh);
    scale100Button.setBounds (0, R, V, Lh);
    scale125Button.setBounds (0, R + K, V, Lh);
    scale150Button.setBounds (0, R + 2 * K, V, Lh);
    // Positions build on the controls above: at scale 1 the last scale button is at 90, this title
    // at 134 and the slider at 168. Moving a scale row moves both.
    frameRateTitle.setBounds (0, scale150Button.getY() + R + scaled (10), V, Lh);
    frameRateSlider.setBounds (0, frameRateTitle.getY() + R, scaled (60), Lh);

    // Processing
    processingTitle.setBounds (0, 0, V, Lh);
    processingInfo.setBounds (0, R, V, scaled (45));
    highestQualityButton.setBounds (0, R + scaled (55), V, Lh);

    // AAX Config: usable only in AAX hosts, where every control gets a row.
    if (pluginFormat == formatAax)
    {
        aaxTitle.setBounds (0, 0, V, Lh);
        aaxInfo.setBounds (0, R, V, scaled (35));
        aaxStepInfo.setBounds (0, R + scaled (40), V, scaled (35));
        oldStepModeButton.setBounds (0, R + scaled (80), V, Lh);
        aaxIdInfo.setBounds (0, R + scaled (110), V, scaled (35));
        legacyIdButton.setBounds (0, R + scaled (150), V, Lh);
    }

    // Local Data
    deleteButton.setBounds (V - scaled (56), 0, scaled (26), Lh);
    revealButton.setBounds (V - scaled (28), 0, scaled (26), Lh);
    localTitle.setBounds (0, 0, V, Lh);
    localInfo.setBounds (0, R, V, scaled (85));
    const int X = R + scaled (98);
    // At scale 1 the export title is at 132, just below the introduction that ends at 119. The
    // export button follows at 191, the import title at 225, its text at 249 and its button at
    // 284, ending at 306 of the 340 available. Making the introduction taller means raising the 98
    // in X.
    exportTitle.setBounds (0, X, scaled (240), Lh);
    exportInfo.setBounds (0, X + e, V, scaled (30));
    const int Y = X + e + scaled (35);
    exportButton.setBounds (0, Y, V - scaled (100), Lh);
    importTitle.setBounds (0, Y + R, V, Lh);
    importInfo.setBounds (0, Y + R + e, V, scaled (30));
    importButton.setBounds (0, Y + R + e + scaled (35), V, Lh);

    // Updates
    const int U = R + scaled (45);
    // At scale 1 the status text covers 34 to 69, which leaves room for two lines. The buttons
    // follow at 79 and 103, the automatic title at 137 and its checkbox at 161.
    updatesTitle.setBounds (0, 0, V, Lh);
    updateStatus.setBounds (0, R, V, scaled (35));
    checkNowButton.setBounds (0, U, V, Lh);
    downloadButton.setBounds (0, U + e, V, Lh);
    automaticTitle.setBounds (0, U + e + R, V, Lh);
    autoCheckButton.setBounds (0, U + 2 * e + R, V, Lh);

    // Help (the tutorial's row stays free while it is hidden)
    helpTitle.setBounds (0, 0, V, Lh);
    // The rows form two pairs, at scale 1 manual and tutorial at 34 and 58, then bug report and
    // support at 92 and 116.
    manualButton.setBounds (0, R, V, Lh);
    tutorialButton.setBounds (0, R + e, V, Lh);
    bugButton.setBounds (0, 2 * R + e, V, Lh);
    supportButton.setBounds (0, 2 * (R + e), V, Lh);

    // About
    aboutText.setScrollBarThickness (scaled (8));
    aboutTitle.setBounds (scaled (32), 1, V - scaled (84), Lh);
    logo.setBounds (0, 0, scaled (26), scaled (25));
    const int A = e + scaled (10);
    aboutText.setBounds (0, A, V, VH - A + 5);
    webButton.setBounds (V - scaled (84), 0, scaled (26), Lh);
    facebookButton.setBounds (V - scaled (56), 0, scaled (26), Lh);
    twitterButton.setBounds (V - scaled (28), 0, scaled (26), Lh);
}

// An empty target is ignored, so a button whose address is empty does nothing when clicked.
void SettingsOverlay::open (const juce::String& target)
{
    if (target.isNotEmpty())
        services.opener (target);
}

// Wraps the answer function so that it is dropped once the overlay is gone. Callers may therefore
// capture a plain this in it, as deleteLocalData does, provided they go through this method and do
// not call services.showBox directly.
void SettingsOverlay::showBox (const Box& box, std::function<void (int)> then)
{
    juce::Component::SafePointer<SettingsOverlay> safe (this);
    services.showBox (box, [safe, then] (int result) {
        if (safe != nullptr && then)
            then (result);
    });
}

// Tabs are handled first and return. The other buttons send an action message, open an address or
// start a task here. The messages carry only a name, so the control's state must be final before
// one is sent.
void SettingsOverlay::buttonClicked (juce::Button* b)
{
    for (int i = 0; i < numPages; ++i)
        if (b == &tabs[i])
            return showPage (i);

    if (b == &linearButton || b == &velocityButton)
    {
        // The radio group switches the other one off with a click message of its own: one message.
        if (! b->getToggleState())
            return;
        sendActionMessage ("changeSettings_sliderMode");
        repaint();
    }
    else if (b == &mousePicture)
    {
        // The partner is set silently. A notification would run the other branch and send the same
        // message a second time.
        invertButton.setToggleState (! mousePicture.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (b == &invertButton)
    {
        mousePicture.setToggleState (! invertButton.getToggleState(), juce::dontSendNotification);
        sendActionMessage ("changeSettings_sliderIncrementMode");
        repaint();
    }
    else if (b == &scale100Button || b == &scale125Button || b == &scale150Button)
    {
        // Going from 100% to 125% brings two clicks here, one from the button switched off and one
        // from the button switched on. Only the latter sends the message, so the scale changes
        // once.
        if (b->getToggleState())
            sendActionMessage ("changeSettings_scale");
    }
    else if (b == &highestQualityButton)
        sendActionMessage ("changeSettings_useHighestQualityRendering");
    else if (b == &autoCheckButton)
    {
        sendActionMessage ("changeSettings_checkForUpdate");
        repaint();
    }
    else if (b == &checkNowButton)
    {
        // The lookup itself is left to the receiver of the message. This text stays until
        // updateStatusText replaces it with a result.
        updateStatus.setText ("Searching...", false);
        sendActionMessage ("infoOverlay_checkForUpdate");
    }
    else if (b == &downloadButton || b == &webButton)
        open (makeraddresses::productPage);
    else if (b == &manualButton)
        open (makeraddresses::manualPage);
    else if (b == &tutorialButton)
        open (makeraddresses::tutorialPage);
    else if (b == &bugButton)
        open (makeraddresses::bugReportPage);
    else if (b == &supportButton)
        open (supportMailTarget());
    else if (b == &facebookButton)
        open (makeraddresses::facebookPage);
    else if (b == &twitterButton)
        open (makeraddresses::twitterPage);
    else if (b == &oldStepModeButton)
        setAaxFlag ("AAX_stepped_force_old_behavior", oldStepModeButton.getToggleState());
    else if (b == &legacyIdButton)
        setAaxFlag ("AAX_useLegacyPluginID", legacyIdButton.getToggleState());
    else if (b == &exportButton)
        exportLocalData();
    else if (b == &importButton)
        importLocalData();
    else if (b == &deleteButton)
        deleteLocalData();
    else if (b == &revealButton)
        open (localData.getDataFolder().getFullPathName());
}

void SettingsOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &sensitivitySlider)
        sendActionMessage ("changeSettings_mouseSensitivity");
    else if (slider == &frameRateSlider)
    {
        // Stored before the message goes out, so a listener that reads the setting finds the new
        // rate. The whole number is written as plain digits, the form the constructor accepts when
        // it reads the setting back.
        state.setSetting ("refreshRate", "fps", juce::String ((int) frameRateSlider.getValue()));
        sendActionMessage ("changeSettings_framerate");
    }
}

// Stores one on_load flag as "1" or "0", the form setValues reads, and then tells the user what to
// restart or reload, since the box is the only sign that the change needs a further step.
void SettingsOverlay::setAaxFlag (const char* attribute, bool on)
{
    const juce::String value = on ? "1" : "0";
    const bool stored = state.setSetting ("on_load", attribute, value);
    // The attribute is turned into a juce::String so that the text is compared; two char pointers
    // would compare by address.
    const bool legacy = juce::String (attribute) == "AAX_useLegacyPluginID";
    if (legacy)
    {
        // Only that exact file, and only a regular file: never a folder or a link's target.
        const auto cache = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                               .getChildFile ("Avid/Pro Tools/InstalledAAXPlugIns");
        // Pro Tools keeps its list of installed plug-ins in this file and builds it again when the
        // file is gone, which lets it pick up the changed ID.
        if (cache.existsAsFile() && ! cache.isSymbolicLink())
            cache.deleteFile();
    }
    // A failed save takes precedence over both success texts, so the user is not told that a flag
    // is active when it was not stored.
    Box box;
    box.title = "Flag updated";
    if (! stored)
        box.message = "The setting could not be saved. Please verify the access rights for your computer user.";
    else if (legacy)
        box.message = "Legacy Plugin ID support is now " + juce::String (on ? "active" : "inactive")
                      + ". Please restart Pro Tools and reload the affected session.";
    else
        box.message = "Old step mode is now " + juce::String (on ? "active" : "inactive") + ". Please reload the affected session.";
    box.buttons.add ("OK");
    showBox (box);
}

void SettingsOverlay::exportLocalData()
{
    // Checked before the file dialog opens, so the user is not asked for a file name when there is
    // nothing to export.
    if (! localData.hasValidData())
        return showBox ({ juce::MessageBoxIconType::NoIcon, "Can't find local data", "Error: Invalid local data structure.", { "Ok" } });

    // The default chooseFile guards its callback already, but a service supplied by the caller may
    // not, so the callback checks for itself.
    juce::Component::SafePointer<SettingsOverlay> safe (this);
    services.chooseFile ("File to be exported", juce::File::getSpecialLocation (juce::File::userDesktopDirectory), "*.zip", true,
                         [safe] (const juce::File& target) {
                             // An empty File means that the user cancelled, and nothing is shown.
                             if (safe == nullptr || target == juce::File())
                                 return;
                             switch (safe->localData.exportTo (target))
                             {
                                 case LocalDataManager::ExportResult::done:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Local data export complete",
                                                      "The local data package has been exported.", { "Ok" } });
                                     break;
                                 case LocalDataManager::ExportResult::noLocalData:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Can't find local data",
                                                      "Error: Invalid local data structure.", { "Ok" } });
                                     break;
                                 case LocalDataManager::ExportResult::targetInsideData:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Local data export failed",
                                                      "The package can't be saved inside the local data folder itself.", { "Ok" } });
                                     break;
                                 case LocalDataManager::ExportResult::writeFailed:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Local data export failed",
                                                      "The local data package could not be written to " + target.getFullPathName() + " ("
                                                          + safe->localData.getProblem() + "). A file that was there is unchanged.",
                                                      { "Ok" } });
                                     break;
                             }
                         });
}

// Asks for a package and hands it to localData, which does the unpacking, checking, backup and
// replacement. This method only turns the result into a message.
void SettingsOverlay::importLocalData()
{
    juce::Component::SafePointer<SettingsOverlay> safe (this);
    services.chooseFile ("Select local data package to be imported", juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                         "*.zip", false, [safe] (const juce::File& package) {
                             if (safe == nullptr || package == juce::File())
                                 return;
                             auto& data = safe->localData;
                             // The messages tell the user what state the local data was left in,
                             // for example unchanged or kept in a backup. If importFrom changes
                             // what it leaves behind for a result, the text here has to change
                             // with it.
                             switch (data.importFrom (package))
                             {
                                 case LocalDataManager::ImportResult::done:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Local data import complete",
                                                      "The local data package has been imported. The previous local data was kept in "
                                                          + data.getBackupFolder().getFullPathName() + ".",
                                                      { "Ok" } });
                                     break;
                                 case LocalDataManager::ImportResult::unpackFailed:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Opening file failed", "Failed to unzip the provided file.",
                                                      { "Ok" } });
                                     break;
                                 case LocalDataManager::ImportResult::invalidPackage:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Invalid local data package",
                                                      "The file doesn't appear to be a valid local data package. Only packages created via "
                                                      "the export function can be imported.",
                                                      { "Ok" } });
                                     break;
                                 case LocalDataManager::ImportResult::unreadableFile:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Invalid local data package",
                                                      "The package's " + data.getProblem()
                                                          + " can't be read by the plugins, so nothing was imported. The local data is unchanged.",
                                                      { "Ok" } });
                                     break;
                                 case LocalDataManager::ImportResult::backupFailed:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Local data import failed",
                                                      "The previous local data could not be backed up (" + data.getProblem()
                                                          + "). Nothing was changed.",
                                                      { "Ok" } });
                                     break;
                                 case LocalDataManager::ImportResult::swapFailed:
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Local data import failed",
                                                      "The local data could not be replaced (" + data.getProblem()
                                                          + "). The previous local data and its backup are unchanged.",
                                                      { "Ok" } });
                                     break;
                                 case LocalDataManager::ImportResult::swapIncomplete:
                                     // The only result whose text promises neither unchanged data
                                     // nor a finished import, so the problem text is all the user
                                     // has to go by.
                                     safe->showBox ({ juce::MessageBoxIconType::NoIcon, "Local data import failed",
                                                      "The local data import stopped part way and could not be undone in full: " + data.getProblem(),
                                                      { "Ok" } });
                                     break;
                             }
                         });
}

// Asks twice before deleting. The second box is opened from the answer to the first, so the
// questions appear one after the other, and the deletion happens only after both were answered
// with the first button.
void SettingsOverlay::deleteLocalData()
{
    Box first { juce::MessageBoxIconType::QuestionIcon, "Deletion of local data",
                "All settings and presets of every Quorvane Labs plugin associated with the user \"" + services.logonName
                    + "\".\n\nDo you really want to proceed?",
                { "Yes", "Cancel" } };
    showBox (first, [this] (int choice) {
        // 1 is the first button, "Yes". Any other result, such as the 0 for Cancel, ends here with
        // nothing changed.
        if (choice != 1)
            return;
        showBox ({ juce::MessageBoxIconType::QuestionIcon, "Confirm deletion of local data", "You are absolutely sure?", { "Yes, totally!", "Cancel" } },
                 [this] (int sure) {
                     if (sure != 1)
                         return;
                     // The folder is named in the failure message so that the user can look at it
                     // or remove it by hand.
                     if (localData.deleteData())
                         showBox ({ juce::MessageBoxIconType::NoIcon, "Local data deleted", "Local data has been deleted.", { "OK" } });
                     else
                         showBox ({ juce::MessageBoxIconType::NoIcon, "Local data not deleted",
                                    "The local data folder could not be deleted: " + localData.getDataFolder().getFullPathName(), { "OK" } });
                 });
    });
}

// Runs once for each overlay, from the constructor. Only an outright failure of the write check is
// reported; the other results pass silently.
void SettingsOverlay::checkConfigFolderWritable()
{
    if (localData.checkConfigFolderWritable() != LocalDataManager::WriteCheck::failed)
        return;
    const auto folder = localData.getDataFolder().getFullPathName();
    showBox ({ juce::MessageBoxIconType::WarningIcon, UpdateCheck::productName,
               "Can't get write access to config directory: " + folder + "\nPlease verify the access rights for your computer user.",
               { "OK" } });
    // The default box does not block, so the folder opens at once beside the message, without
    // waiting for OK.
    open (folder);
}

#pragma once

#include "editor/LocalDataManager.h"
#include "editor/SystemOpener.h"
#include "editor/UpdateCheck.h"
#include "editor/WindowOverlay.h"
#include "ui/LfTextEditor.h"
#include "ui/LookAndFeelOverlayCheckbox.h"
#include "ui/MouseToggleButton.h"

#include <functional>

/** The dot beside the "Updates" tab while an update is available. */
class MenuMarker : public juce::Component
{
public:
    MenuMarker() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override;
};

/** The settings dialog: a column of tabs and one page at a time ("Sliders", "Graphics", "Processing",
    "AAX Config", "Local Data", "Updates", "Help", "About"). Most controls send "changeSettings_<what>" and
    the editor reads the new value back; the frame rate and the AAX flags write product settings, the help
    buttons open pages or mail, the local-data buttons run the LocalDataManager.

    Every box, chooser and opener goes through `Services`, asynchronously and guarded against the overlay
    going meanwhile; tests replace them and show or launch nothing. Message thread only. */
class SettingsOverlay : public WindowOverlay, public juce::Slider::Listener, private juce::Timer
{
public:
    /** A message box: icon (JUCE's MessageBoxIconType), title, text, button texts (first = result 1). */
    struct Box
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::String title, message;
        juce::StringArray buttons;
    };

    /** Shows a box through JUCE's asynchronous alert window (what `Services::showBox` does unless replaced). */
    static void showBoxWithAlertWindow (const Box& box, std::function<void (int)> then);

    struct Services
    {
        /** Opens a page, a "mailto:" address or a folder; false when it failed. Null: the overlay's own
            SystemOpener (no shell). */
        std::function<bool (const juce::String&)> opener;
        /** Shows a box; the callback gets the button (1 = first, 0 = the last / cancel). */
        std::function<void (const Box&, std::function<void (int)>)> showBox;
        /** Asks for a file: title, start folder, pattern, saving; the callback gets the file or an empty
            one on cancel. */
        std::function<void (const juce::String&, const juce::File&, const juce::String&, bool, std::function<void (const juce::File&)>)> chooseFile;
        /** Milliseconds since 1970. */
        std::function<juce::int64()> clock;
        /** The folder holding "Quorvane Labs" (the user's application-data folder). */
        juce::File appDataFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
        /** The user's logon name, shown in the deletion question. */
        juce::String logonName = juce::SystemStats::getLogonName();
    };

    enum Page
    {
        slidersPage,
        graphicsPage,
        processingPage,
        aaxPage,
        localDataPage,
        updatesPage,
        helpPage,
        aboutPage,
        numPages
    };

    /** pluginFormat: the host wrapper type (1 VST2, 2 VST3, 3 AU, 6 AAX). updates may be null. */
    SettingsOverlay (const juce::String& title, int pluginFormat, ParamStateManager& state, UpdateCheck* updates,
                     Services services);
    SettingsOverlay (const juce::String& title, int pluginFormat, ParamStateManager& state, UpdateCheck* updates);
    ~SettingsOverlay() override;

    void setValues (int sliderMode, int sensitivity, bool sliderIncrementMode, bool checkForUpdates, float uiScale, int latency,
                    double sampleRate, bool highestQuality);
    void updateStatusText (const juce::String& error);
    void buildInfoText();
    void showPage (int index);
    void refreshUpdateMarker();

    float getScaleChoice() const;
    int getSensitivity() const { return (int) sensitivitySlider.getValue(); }
    int getFrameRate() const { return (int) frameRateSlider.getValue(); }
    bool isLinearMode() const { return linearButton.getToggleState(); }
    bool getMouseToggleState() const { return mousePicture.getToggleState(); }
    bool isCheckForUpdatesOn() const { return autoCheckButton.getToggleState(); }
    bool isHighestQualityOn() const { return highestQualityButton.getToggleState(); }

    /** The page a new overlay opens on (shared by every instance in the process). */
    static int& lastPage();

    void setScale (float newScale) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    // Controls, for the editor's tests and the gallery.
    juce::ToggleButton velocityButton { "Velocity" }, linearButton { "Linear" }, invertButton { "Invert Left/Right Buttons" };
    MouseToggleButton mousePicture;
    juce::Slider sensitivitySlider, frameRateSlider;
    juce::ToggleButton scale100Button { "100%" }, scale125Button { "125%" }, scale150Button { "150%" };
    juce::ToggleButton highestQualityButton { "Highest quality rendering" };
    juce::ToggleButton oldStepModeButton { "Force old step mode" }, legacyIdButton { "Force legacy plugin ID compatibility" };
    juce::TextButton checkNowButton { "Check for updates" }, downloadButton { "Download latest version" };
    juce::ToggleButton autoCheckButton { "Check for updates (once per day)" };
    juce::TextButton manualButton { "User manual" }, tutorialButton { "Official video tutorial" }, bugButton { "Report a bug" },
        supportButton { "Support" };
    juce::TextButton exportButton { "Export Zip" }, importButton { "Import Zip" };
    juce::TextButton deleteButton, revealButton, webButton, facebookButton, twitterButton;
    juce::ShapeButton logo { "logo", juce::Colours::black, juce::Colours::black, juce::Colours::black };
    juce::TextEditor processingInfo, updateStatus, aboutText;
    juce::ToggleButton tabs[numPages];
    MenuMarker updateMarker;
    juce::Viewport viewport;

    juce::Component& getPage (int index) { return pages[index]; }
    LocalDataManager& getLocalData() { return localData; }

    /** The "Support" mail address. */
    static juce::String supportMailTarget();

private:
    void timerCallback() override {}
    void addLabel (juce::Label& label, juce::Component& page, const juce::String& text);
    void addDescription (juce::TextEditor& field, juce::Component& page, const juce::String& text);
    void addToggle (juce::Button& button, juce::Component& page, juce::LookAndFeel& lookAndFeel, int radioGroup = 0);
    void addIconButton (juce::Button& button, juce::Component& page, int codepoint, const juce::String& tooltip);
    void layoutPages();
    void open (const juce::String& target);
    void showBox (const Box& box, std::function<void (int)> then = {});
    void setAaxFlag (const char* attribute, bool on);
    void exportLocalData();
    void importLocalData();
    void deleteLocalData();
    void checkConfigFolderWritable();

    LfTextEditor textLookAndFeel;
    LookAndFeelOverlayCheckbox checkboxLookAndFeel;

    juce::Label slidersTitle, sensitivityTitle, mouseTitle, scaleTitle, frameRateTitle, processingTitle, aaxTitle, localTitle,
        exportTitle, importTitle, updatesTitle, automaticTitle, helpTitle, aboutTitle;
    juce::TextEditor aaxInfo, aaxStepInfo, aaxIdInfo, localInfo, exportInfo, importInfo;
    juce::Component pages[numPages];

    const int pluginFormat;
    ParamStateManager& state;
    UpdateCheck* updates;
    SystemOpener systemOpener;
    Services services;
    LocalDataManager localData;
    std::unique_ptr<juce::FileChooser> chooser;
    int latency = 0;
    double sampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsOverlay)
};

// The parts of the inspection page that reach outside it: view settings, read and write toggles, the
// pre-roll menu, the host's edit cursor and the project report.

#include "inspection/InspectionPage.h"

#include "disc/DiscSide.h"
#include "framework/AtomicFileWriter.h"
#include "framework/ParamStateManager.h"
#include "product/DiscReport.h"
#include "product/LatheCommand.h"
#include "product/VekSulcatoCvAudioProcessor.h"

#include <cmath>

namespace
{
    constexpr const char* exportSection = "lastReportExportDir";
    constexpr const char* exportKey = "path";
    constexpr int maxPreRoll = 4;

    juce::String flag (bool on) { return on ? "1" : "0"; }

    /** A stored number; one that is not finite reads as the default. */
    float parseNumber (const juce::String& text, float fallback)
    {
        // Text that holds no number parses as 0, which is finite, so the fallback is not used for
        // it.
        const float v = text.getFloatValue();
        return std::isfinite (v) ? v : fallback;
    }
}

juce::String InspectionPage::readSetting (const juce::String& section, const juce::String& key, const juce::String& fallback)
{
    juce::String value;
    // The fallback applies only when getSetting reports no value; a stored empty text is returned
    // empty.
    if (! stateManager.getSetting (section, key, value))
        return fallback;
    return value;
}

void InspectionPage::writeSetting (const juce::String& section, const juce::String& key, const juce::String& value)
{
    stateManager.setSetting (section, key, value);
}

double InspectionPage::discSpeedRpm() const
{
    return DiscSide::rpmForSpeedChoice (stateManager.getParameterInt (ProductParameters::DiscSpeedRPM));
}

//==============================================================================
void InspectionPage::restoreViewSettings()
{
    // Each mode reads from its own section constant, the same choice saveViewSettings makes, so
    // the keys written there are found here.
    const juce::String section = microscopeMode ? microscopeSection : statisticsSection;
    auto read = [&] (const char* key, const char* fallback) { return readSetting (section, key, fallback); };
    // A stored id of 0, or one the list does not hold, reads as the default.
    auto readId = [&] (const char* key, int fallback, int count)
    {
        const int id = read (key, juce::String (fallback).toRawUTF8()).getIntValue();
        return id >= 1 && id <= count ? id : fallback;
    };
    auto setToggle = [this] (juce::TextButton& toggle, bool on)
    {
        // With notification even when the state stays: the click's effects are applied again.
        toggle.setToggleState (on, juce::dontSendNotification);
        buttonClicked (&toggle);
    };

    microscopeView.setZoom (parseNumber (read ("viewZoom", "32.0"), 32.0f));
    // The slider shows the zoom read back from the view, not the stored number, and sends nothing,
    // so the view is not set a second time.
    viewZoomSlider.setValue (microscopeView.getZoom(), juce::dontSendNotification);
    // A stored 120 becomes 90. The synchronous notification runs the slider's listeners before
    // savedCameraAngle is assigned, so that field ends at the restored angle whatever they do.
    const float angle = juce::jlimit (10.0f, 90.0f, parseNumber (read ("viewAngle", "90.0"), 90.0f));
    camAngleSlider.setValue (angle, juce::sendNotificationSync);
    savedCameraAngle = angle;
    setToggle (dollyButton, read ("viewMagMode", "1") == "1");
    markerCombo.setSelectedId (readId ("markers", microscopeMode ? 1 : 2, 3), juce::sendNotificationSync);

    if (microscopeMode)
    {
        lightAngleSlider.setValue (parseNumber (read ("lightPos", "40.0"), 40.0f), juce::sendNotificationSync);
        lightIllustration.setColourIndex (read ("lightColour", "0").getIntValue(), true);
        setToggle (wireframeButton, read ("wireframe", "0").getIntValue() == 1);
        // Asynchronous, unlike the marker combo: its listeners run from the message loop after
        // this method has returned, when the rest of the settings is in place.
        meshQualityCombo.setSelectedId (readId ("meshDetail", 1, 5), juce::sendNotificationAsync);
    }
    else
    {
        const int channel = read ("heatMapMode", "0").getIntValue();
        auto toggles = getHeatMapButtons();
        // The range test guards the array index; a channel outside 0 to 3 leaves the toggles as
        // they are.
        if (channel >= 0 && channel < 4)
            setToggle (*toggles[(size_t) channel], true);
        lightIllustration.setColourIndex (0, true);
    }

    const bool canControl = services.canControlTransport();
    auto& readToggle = microscopeMode ? playheadReadGrooveButton : playheadReadCoarseButton;
    auto& writeToggle = microscopeMode ? playheadWriteGrooveButton : playheadWriteCoarseButton;
    // These toggles are set without notification and without setToggle, so no click handler runs
    // and the stored values are not written back. When nothing is stored, reading starts on in
    // statistics mode and off in microscope mode.
    readToggle.setToggleState (read (microscopeMode ? "readGroove" : "readCoarse", microscopeMode ? "0" : "1").getIntValue() != 0,
                               juce::dontSendNotification);
    // Without control of the host's transport the write toggle is off and disabled, but the stored
    // value is left alone.
    writeToggle.setToggleState (canControl && read (microscopeMode ? "writeGroove" : "writeCoarse", "0").getIntValue() != 0,
                                juce::dontSendNotification);
    writeToggle.setEnabled (canControl);

    // A stored 9 becomes 4, the highest choice createPreRollMenu offers.
    const double preRoll = juce::jlimit (0, maxPreRoll, read (microscopeMode ? "prerollGroove" : "prerollCoarse", "0").getIntValue());
    (microscopeMode ? preRollGroove : preRollCoarse) = preRoll;

    applyCameraMode();
    viewSettingsRestored = true;
}

void InspectionPage::saveViewSettings()
{
    // The read, write and pre-roll values are left out here because readWriteToggleClicked and
    // onPreRollChosen write them at once.
    const juce::String section = microscopeMode ? microscopeSection : statisticsSection;
    writeSetting (section, "markers", juce::String (markerCombo.getSelectedId()));
    writeSetting (section, "viewMagMode", flag (dollyButton.getToggleState()));
    writeSetting (section, "viewZoom", juce::String ((double) microscopeView.getZoom()));
    writeSetting (section, "viewAngle", juce::String (camAngleSlider.getValue()));
    if (microscopeMode)
    {
        writeSetting (section, "lightColour", juce::String (lightIllustration.getColourIndex()));
        writeSetting (section, "lightPos", juce::String (lightAngleSlider.getValue()));
        writeSetting (section, "wireframe", flag (microscopeView.isWireframe()));
        writeSetting (section, "meshDetail", juce::String (meshQualityCombo.getSelectedId()));
    }
    else
        writeSetting (section, "heatMapMode", juce::String (microscopeView.getHeatMapChannel()));
}

void InspectionPage::readWriteToggleClicked (juce::TextButton& toggle)
{
    const bool groove = &toggle == &playheadReadGrooveButton || &toggle == &playheadWriteGrooveButton;
    const bool isRead = &toggle == &playheadReadGrooveButton || &toggle == &playheadReadCoarseButton;
    // The section comes from the button pressed, not from the current mode. Switching on
    // playheadWriteCoarseButton, for example, stores "1" under "writeCoarse" in the statistics
    // section; restoreViewSettings reads the same composed names, so both must change together.
    writeSetting (groove ? microscopeSection : statisticsSection,
                  juce::String (isRead ? "read" : "write") + (groove ? "Groove" : "Coarse"), flag (toggle.getToggleState()));
    gliding = false;
}

//==============================================================================
// Host edit cursor and pre-roll

void InspectionPage::moveHostCursor (double position)
{
    if (! stateManager.getParameterBool (ProductParameters::HostPlayHeadSync) || ! services.canControlTransport())
        return;
    const auto& writeToggle = microscopeMode ? playheadWriteGrooveButton : playheadWriteCoarseButton;
    if (! writeToggle.getToggleState())
        return;
    // Revolutions to seconds: 2 revolutions at 45 rpm are 2 * 60 / 45 = 2.67 s. With position 10
    // and waveformStartTime 5 the host is sent to 12.33 s, so it starts that much earlier.
    const double preRoll = getPreRollRevolutions() * 60.0 / discSpeedRpm();
    services.moveHostCursor (position + waveformStartTime - preRoll);
}

juce::PopupMenu InspectionPage::createPreRollMenu()
{
    const int current = (int) getPreRollRevolutions();
    const double rpm = discSpeedRpm();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&customLook);
    // Ids are the revolutions plus one, because a dismissed menu reports 0; onPreRollChosen takes
    // the one off again.
    menu.addItem (1, "No pre-roll", true, current == 0);
    for (int i = 1; i <= maxPreRoll; ++i)
        menu.addItem (i + 1,
                      "Pre-roll " + juce::String (i) + " revolution" + (i > 1 ? "s" : "") + " ("
                          + juce::String ((double) i * 60.0 / rpm, 1) + " seconds)",
                      true, current == i);
    return menu;
}

void InspectionPage::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && syncLabel.getBounds().contains (e.getPosition()))
        showPreRollMenu (e.getScreenPosition());
}

void InspectionPage::showPreRollMenu (juce::Point<int> screenPosition)
{
    // The menu answers later, when the page may be gone. The callback holds only a weak reference
    // to the shared pointer slot and drops the result if the slot has expired or holds null.
    std::weak_ptr<InspectionPage*> weak = alive;
    services.showMenu (createPreRollMenu(), screenPosition,
                       [weak] (int result)
                       {
                           if (auto strong = weak.lock(); strong != nullptr && *strong != nullptr)
                               (*strong)->onPreRollChosen (result);
                       });
}

void InspectionPage::onPreRollChosen (int result)
{
    // 0 means dismissed and leaves the pre-roll unchanged. Otherwise id 3 means 2 revolutions; the
    // value goes to the mode that is current when the answer arrives, and is stored at once.
    if (result <= 0)
        return;
    const int revolutions = juce::jlimit (0, maxPreRoll, result - 1);
    (microscopeMode ? preRollGroove : preRollCoarse) = revolutions;
    writeSetting (microscopeMode ? microscopeSection : statisticsSection, microscopeMode ? "prerollGroove" : "prerollCoarse",
                  juce::String (revolutions));
}

//==============================================================================
// Report

juce::Result InspectionPage::writeReport (const juce::File& file)
{
    if (auto made = file.getParentDirectory().createDirectory(); made.failed())
        return made;

    // Sent before the statistics are fetched for the report; keep this order.
    processor.sendValue (LatheCommand::storeSide, juce::var());
    auto name = projectNameInput.getText().trim();
    const auto html = writeDiscReportHtml (name, processor.getSideStatistics(),
                                           stateManager.getParameterBool (ProductParameters::FixedPitchMode));
    // Line ends are first reduced to \n, since replacing \n directly would turn an existing \r\n
    // into \r\r\n.
    const auto text = html.replace ("\r\n", "\n").replace ("\n", "\r\n");
    return AtomicFileWriter::writeText (file, text);
}

void InspectionPage::finishReport (const juce::File& file, bool open)
{
    // A failed write is reported and ends here, so an older report is not opened in its place.
    if (auto written = writeReport (file); written.failed())
    {
        services.reportError ("Can't write the project report: " + file.getFullPathName() + " (" + written.getErrorMessage() + ")");
        return;
    }
    if (open && ! services.opener (file.getFullPathName()))
        services.reportError ("Can't open the project report: " + file.getFullPathName());
}

void InspectionPage::viewReport()
{
    finishReport (services.appDataFolder.getChildFile ("Quorvane Labs").getChildFile ("Sulcato").getChildFile (reportFileName), true);
}

juce::File InspectionPage::getExportStartFolder()
{
    const auto stored = readSetting (exportSection, exportKey, {});
    // The remembered folder may have been removed since. The absolute-path test comes before
    // juce::File is built from the text, as that constructor expects an absolute path.
    if (stored.isNotEmpty() && juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
        return juce::File (stored);
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    if (desktop.isDirectory())
        return desktop;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void InspectionPage::exportReport()
{
    std::weak_ptr<InspectionPage*> weak = alive;
    services.chooseSaveFile ("Save Report", getExportStartFolder(), "*.html",
                             [weak] (const juce::File& file)
                             {
                                 auto strong = weak.lock();
                                 // An empty file means the dialog was cancelled. The slot test has
                                 // the same purpose as in showPreRollMenu: the page can go while
                                 // the dialog is open.
                                 if (strong == nullptr || *strong == nullptr || file == juce::File())
                                     return;
                                 auto* self = *strong;
                                 if (auto written = self->writeReport (file); written.failed())
                                 {
                                     self->services.reportError ("Can't write the project report: " + file.getFullPathName() + " ("
                                                                 + written.getErrorMessage() + ")");
                                     return;
                                 }
                                 // Reached only after a successful write, so a folder that could
                                 // not be written to is not remembered for getExportStartFolder.
                                 self->writeSetting (exportSection, exportKey, file.getParentDirectory().getFullPathName());
                             });
}

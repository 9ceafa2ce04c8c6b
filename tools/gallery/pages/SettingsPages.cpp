// Gallery pages of the settings dialog: every page in its dialog window as the user sees it.
#include "editor/SettingsOverlay.h"
#include "editor/VEKDialog.h"
#include "tools/gallery/Gallery.h"

namespace
{
    // Renders the settings dialog page by page, painting a real dialog window into each sheet
    // cell. One parameter state and one update check are built per render and shared by reference
    // between the painters, while each painter makes its own overlay and dialog. The state must
    // therefore outlive the sheet's rendering. The outside services are stubs, so painting a page
    // opens nothing and asks nothing.
    std::unique_ptr<ParamStateManager> settingsState()
    {
        auto m = std::make_unique<ParamManager> (1, 2, 4);
        m->setParameter (0, std::make_unique<Parameter> ("Gain", "Gain", "dB", -10.0, 10.0, 0.0, 1));
        m->initialisePresetSlots();
        return std::make_unique<ParamStateManager> (std::move (m), "VEK Sulcato ZAN.conf");
    }

    // The format goes to the overlay unchanged. An empty updateError leaves the overlay's own
    // status text alone.
    void addPage (gallery::Sheet& sheet, LookAndFeelOverlay& lookAndFeel, ParamStateManager& state, UpdateCheck& updates, float scale,
                  int page, int format, const juce::String& updateError = {})
    {
        sheet.addPainter (juce::String (page) + ": " + juce::String (page == SettingsOverlay::aaxPage ? "AAX Config (AAX host)" : ""), 464, 394,
                          [&lookAndFeel, &state, &updates, scale, page, format, updateError] (juce::Graphics& g, juce::Rectangle<int> area) {
                              SettingsOverlay::Services services;
                              // The opener reports success without opening anything. The box and
                              // the file chooser never call back, so nothing that waits for an
                              // answer goes on.
                              services.opener = [] (const juce::String&) { return true; };
                              services.showBox = [] (const SettingsOverlay::Box&, std::function<void (int)>) {};
                              services.chooseFile = [] (const juce::String&, const juce::File&, const juce::String&, bool,
                                                        std::function<void (const juce::File&)>) {};
                              auto* overlay = new SettingsOverlay ("SETTINGS", format, state, &updates, services);
                              overlay->setValues (0, 100, false, true, scale, 512, 48000.0, false);
                              if (updateError.isNotEmpty())
                                  overlay->updateStatusText (updateError);
                              overlay->showPage (page);
                              VEKDialog dialog ("SETTINGS", overlay, scale);
                              dialog.setLookAndFeel (&lookAndFeel);
                              dialog.setTopLeftPosition (0, 0);
                              // The dialog sits at 0, 0, so moving the origin puts its painting
                              // into the cell.
                              g.setOrigin (area.getPosition());
                              dialog.paintEntireComponent (g, true);
                              // The look belongs to the page function and serves the other
                              // painters too, so the dialog lets go of it before it is destroyed.
                              dialog.setLookAndFeel (nullptr);
                          });
    }

    const gallery::Registration settingsPages ("editor", "SettingsPages", [] (float scale) {
        LookAndFeelOverlay lookAndFeel;
        lookAndFeel.scale = scale;
        // Declared before the update check that is built from it, so it is destroyed after it.
        auto state = settingsState();
        UpdateCheck updates (*state);
        state->setSetting ("last_update_check", "version", "1.0.6");
        // Ninety minutes before now: 90 * 60 * 1000 = 5,400,000 ms. The stored time moves with the
        // clock, so its distance from now is the same in each render.
        state->setSetting ("last_update_check", "time", juce::String (juce::Time::currentTimeMillis() - 90 * 60 * 1000));
        gallery::Sheet sheet (scale, juce::Colour (0xff2b2b2b));
        sheet.addRow ("Sliders, Graphics, Processing, AAX Config (AAX hosts only)");
        for (int p = 0; p < 4; ++p)
            addPage (sheet, lookAndFeel, *state, updates, scale, p, p == SettingsOverlay::aaxPage ? 6 : 2);
        sheet.addRow ("Local Data, Updates (an update known), Help, About");
        for (int p = 4; p < 8; ++p)
            addPage (sheet, lookAndFeel, *state, updates, scale, p, 2);
        sheet.addRow ("Updates after a failed check (the longest reason)");
        addPage (sheet, lookAndFeel, *state, updates, scale, SettingsOverlay::updatesPage, 2, AsyncUrl::Reasons::tooSlow);
        // This value belongs to the class and not to one overlay, so it is reset here to keep an
        // earlier page choice from carrying over.
        SettingsOverlay::lastPage() = 0;
        return sheet.render (lookAndFeel);
    });
}

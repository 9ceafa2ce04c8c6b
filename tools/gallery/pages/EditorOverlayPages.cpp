// Gallery pages of the editor's overlays, each shown in its dialog window as the user sees it.
#include "editor/EditInstanceNameOverlay.h"
#include "editor/PresetComboBox.h"
#include "editor/PresetOverlays.h"
#include "editor/SharePresetOverlay.h"
#include "editor/VEKDialog.h"
#include "framework/ParamStateManager.h"
#include "tools/gallery/GalleryWidgets.h"

namespace
{
    // Shared by the two dialog pages; the menu page below has a lighter grey of its own.
    const juce::Colour backdrop (0xff2b2b2b);

    /** A dialog cell: the overlay in a real VEKDialog (title bar, close button, border) drawn by the overlay
        look at the page's scale. Cell size at 1.0: the overlay's base size plus the title bar and border. */
    void addDialog (gallery::Sheet& sheet, LookAndFeelOverlay& lookAndFeel, float scale, const juce::String& caption, int baseWidth, int baseHeight,
                    std::function<WindowOverlay*()> makeOverlay)
    {
        // Adds 4 to the width and 34 to the height, so a 360 x 140 overlay gets a 364 x 174 cell.
        // The look is captured by reference and must live until the sheet is rendered; scale and
        // makeOverlay are copied, so the painter can run after this function has returned.
        sheet.addPainter (caption, baseWidth + 4, baseHeight + 34, [&lookAndFeel, scale, makeOverlay] (juce::Graphics& g, juce::Rectangle<int> area) {
            // Each paint makes a new overlay and hands the raw pointer to a new dialog, so no
            // state carries over from one paint to the next.
            auto* overlay = makeOverlay();
            VEKDialog dialog (overlay->getTitle(), overlay, scale);
            dialog.setLookAndFeel (&lookAndFeel);
            dialog.setTopLeftPosition (0, 0);
            // The dialog stays at (0, 0) and is not put on the desktop. Moving the origin to the
            // cell's corner is what makes it land in the right place on the sheet.
            g.setOrigin (area.getPosition());
            dialog.paintEntireComponent (g, true);
            // Detaches the look while both objects still exist, so the dialog doesn't refer to the
            // page's look when it is destroyed.
            dialog.setLookAndFeel (nullptr);
        });
    }

    // Builds a small preset state with a single parameter, enough for the name entry dialogs. The
    // manager is moved into the state manager at the end, so m must not be used after that.
    std::unique_ptr<ParamStateManager> galleryState()
    {
        auto m = std::make_unique<ParamManager> (1, 2, 4);
        m->setParameter (0, std::make_unique<Parameter> ("Gain", "Gain", "dB", -10.0, 10.0, 0.0, 1));
        m->initialisePresetSlots();
        return std::make_unique<ParamStateManager> (std::move (m), "VEK Sulcato ZAN.conf");
    }

    // The look, the state and the sheet are locals that the cells refer to, so rendering has to
    // happen before this lambda returns.
    const gallery::Registration presetOverlays ("editor", "PresetOverlays", [] (float scale) {
        LookAndFeelOverlay lookAndFeel;
        lookAndFeel.scale = scale;
        auto state = galleryState();
        // Gives preset 1 the same name that the "overwrite" dialog is told below, so that the
        // dialog and the state agree.
        state->renamePreset (1, "Lacquer Master");
        gallery::Sheet sheet (scale, backdrop);

        sheet.addRow ("Name entry (create: empty, confirm disabled; overwrite: the preset's own name)");
        addDialog (sheet, lookAndFeel, scale, "create", 360, 140, [&] { return new AddUserPresetOverlay ("CREATE USER PRESET", *state); });
        // The lambda returns a raw pointer and sets the preset first, so the dialog is built
        // around an overlay that already has its name filled in.
        addDialog (sheet, lookAndFeel, scale, "overwrite", 360, 140, [&] {
            auto* o = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", *state);
            o->setPreset (1, "Lacquer Master");
            return o;
        });

        sheet.addRow ("Questions");
        addDialog (sheet, lookAndFeel, scale, "overwrite default", 330, 140, [] { return new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"); });
        addDialog (sheet, lookAndFeel, scale, "revert default", 360, 140, [] { return new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"); });

        sheet.addRow ("Delete (a long name wraps inside the box) and no free slot");
        addDialog (sheet, lookAndFeel, scale, "delete", 320, 110, [] {
            auto* o = new DeleteUserPresetOverlay ("DELETE USER PRESET");
            // This overlay takes its index and name directly and gets no preset state, so slot 9
            // needs no entry anywhere. The name is long on purpose, to force the wrap.
            o->setPreset (9, "Side B Hot Cut With Long Name 32");
            return o;
        });
        addDialog (sheet, lookAndFeel, scale, "all slots in use", 320, 110, [] { return new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"); });
        return sheet.render (lookAndFeel);
    });

    const gallery::Registration renameAndShare ("editor", "RenameAndShareOverlays", [] (float scale) {
        LookAndFeelOverlay lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, backdrop);

        sheet.addRow ("Instance renaming and preset sharing (with a preset name typed)");
        addDialog (sheet, lookAndFeel, scale, "rename instance", 360, 140, [] {
            auto* o = new EditInstanceNameOverlay ("RENAME INSTANCE", nullptr);
            // The second argument turns the change notification off: the text is set without
            // telling the field's listeners.
            o->getNameField().setText ("VEK Sulcato ZAN (1)", false);
            return o;
        });
        addDialog (sheet, lookAndFeel, scale, "share preset", 440, 370, [] {
            auto* o = new SharePresetOverlay ("SHARE PRESET");
            o->setCode ("<VEKSulcatoZAN HostPlayHeadSync=\"On\" DiscDiameterType=\"12 inch\" DiscSpeedRPM=\"33 1/3\" InputTrim=\"0.0 dB\" "
                        "HighPassFreq=\"20.0 Hz\" EllipticalFreq=\"150 Hz\" VelocityLimit=\"25.0 cm/s\" ExcursionLimit=\"60 um\" "
                        "GrooveWidthLimit=\"85 um\" Quality=\"Precise\" MasterBypass=\"Off\"/>");
            o->getNameField().setText ("Side A Loud", false);
            // setText above sent no notification, so the overlay is told of the change by hand.
            // Without this call it would not react to the name as it does when a user types it.
            o->textEditorTextChanged (o->getNameField());
            return o;
        });
        return sheet.render (lookAndFeel);
    });

    /** The state menu as the combo box builds it, as gallery menu items. */
    std::vector<gallery::MenuItem> stateMenuItems (PresetComboBox& box, int highlightedId)
    {
        // Reads the real menu from the box, so the gallery follows changes in buildStateMenu. The
        // iterator visits the top level only and doesn't enter submenus. An id that no item has
        // leaves the list without a highlight.
        std::vector<gallery::MenuItem> items;
        const auto menu = box.buildStateMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Flags are combined bit by bit, so an item can be inactive and highlighted at once.
            int flags = item.isSeparator ? gallery::MenuItem::separator : 0;
            if (! item.isEnabled)
                flags |= gallery::MenuItem::inactive;
            if (item.itemID == highlightedId)
                flags |= gallery::MenuItem::highlighted;
            items.emplace_back (item.text, flags);
        }
        return items;
    }

    const gallery::Registration stateMenu ("editor", "PresetComboBox_stateMenu", [] (float scale) {
        LookAndFeelContextMenu lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff8a8f94));
        sheet.addRow ("Right-click menu of the preset list: no preset items; a factory preset, modified; a user preset");

        // Each case sets the box's public flags directly instead of selecting a preset, and flags
        // that aren't named keep their defaults. The second argument of stateMenuItems is the id
        // of the item to highlight.
        PresetComboBox onlyReset;
        onlyReset.resetEnabled = true;
        gallery::addMenu (sheet, lookAndFeel, "preset items hidden", 280, 40, stateMenuItems (onlyReset, 1));

        PresetComboBox factory;
        // With a factory preset, reset and revert are switched on; userPresetSelected and
        // deleteEnabled are left alone, in contrast to the user preset case below.
        factory.presetItemsShown = factory.resetEnabled = factory.revertEnabled = true;
        gallery::addMenu (sheet, lookAndFeel, "factory preset current", 280, 250, stateMenuItems (factory, 2));

        PresetComboBox user;
        user.presetItemsShown = user.userPresetSelected = user.deleteEnabled = true;
        gallery::addMenu (sheet, lookAndFeel, "user preset current", 280, 250, stateMenuItems (user, 4));
        return sheet.render (lookAndFeel);
    });
}

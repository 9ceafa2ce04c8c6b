#pragma once

#include "ui/LookAndFeelContextMenu.h"

/** The toolbar's preset list (item id n stands for preset index n - 1). A left click opens the list as
    usual; a right click on the enabled box opens the state menu, whose choice (0 when dismissed) goes to
    the parent's StateMenuHandler (the editor base) with the box as the component. The editor's tick sets
    the five flags. Message thread only. */
class PresetComboBox : public juce::ComboBox
{
public:
    /** Implemented by the editor base: receives the state menu's result. */
    class StateMenuHandler
    {
    public:
        virtual ~StateMenuHandler() = default;
        virtual void handleStateMenuResult (int id, juce::Component* component) = 0;
    };

    PresetComboBox();
    ~PresetComboBox() override;

    /** Stores the scale and lays the box out again when it changed. */
    virtual void setScale (float newScale);
    float getScale() const { return scale; }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    /** The state menu as it would open now: item 1 "Reset to Original State" (resetEnabled), and with
        presetItemsShown the preset, default-state and copy/paste/share items. */
    juce::PopupMenu buildStateMenu();
    /** Opens the state menu asynchronously; its result reaches the parent only while the box still exists. */
    void showStateMenu();

    bool resetEnabled = false;
    /** A user preset is current: enables "Overwrite/Rename Selected User Preset...". */
    bool userPresetSelected = false;
    bool deleteEnabled = false;
    bool presetItemsShown = false;
    bool revertEnabled = false;

private:
    void deliverStateMenuResult (int id);

    LookAndFeelContextMenu menuLookAndFeel;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComboBox)
};

#pragma once

#include "editor/DynamicHelpOverlay.h"
#include "editor/InfoBanner.h"
#include "editor/PresetComboBox.h"
#include "editor/SettingsOverlay.h"
#include "editor/SystemOpener.h"
#include "editor/UpdateCheck.h"
#include "editor/VEKDialog.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "ui/BetterSlider.h"
#include "ui/LookAndFeelContextMenu.h"
#include "ui/LookAndFeelOverlay.h"
#include "ui/LookAndFeelToolbar.h"
#include "ui/LookAndFeelToolbarAB.h"
#include "ui/LookAndFeelToolbarBA.h"
#include "ui/LookAndFeelToolbarSymbol.h"

#include <atomic>
#include <cmath>
#include <functional>

class QuorvaneLabsEditor;
class WindowOverlay;

/** The black cover over the whole editor until its fourth refresh. */
class Curtain : public juce::Component
{
public:
    Curtain();
    void paint (juce::Graphics&) override;
    /** No repaint: JUCE leaves out every sibling under an opaque component, so at half alpha the curtain
        still shows nothing but the editor's black, and repainting the whole editor through a transparency
        layer only to show the same black again is the biggest single cost of the editor's first second. */
    void alphaChanged() override {}
};

/** The process-wide set of live editors. A refresh message reaches its editor only through acquire /
    release, so nothing runs on an editor after it left the set; the busy count says a refresh is running.
    Every editor carries a serial, so a message for a dead editor cannot reach a new one at the same address. */
class EditorRegistry
{
public:
    static void add (QuorvaneLabsEditor* editor, juce::uint64 serial);
    static void remove (QuorvaneLabsEditor* editor);
    /** True (and the editor's busy count raised) when the editor with that serial is live. */
    static bool acquire (QuorvaneLabsEditor* editor, juce::uint64 serial);
    /** Lowers the busy count when the editor is still live; nothing for one that left meanwhile. */
    static void release (QuorvaneLabsEditor* editor);
    static bool contains (const QuorvaneLabsEditor* editor);
    /** Another live editor than this one, or null (any thread; the answer may age at once). */
    static QuorvaneLabsEditor* findOther (const QuorvaneLabsEditor* editor);
    static juce::CriticalSection& getLock();
};

/** What the editor base takes from outside, replaceable for tests: whether the refresh thread runs, the
    wall clock, and how pages, mail and folders are opened. */
struct EditorServices
{
    /** False: the timer thread is never started; tests call timerTick themselves. */
    bool runTimerThread = true;
    /** Milliseconds since 1970. */
    std::function<juce::int64()> clock;
    /** Opens a web page, a "mailto:" address or a folder; null uses SystemOpener. */
    SystemOpener::Function opener;
    /** The store server of the update check (empty: the maker's); tests give a loopback server and allow
        plain HTTP to it. */
    juce::String updateBaseUrl;
    bool allowLoopbackHttp = false;
    /** Boxes, choosers and folders of the settings dialog (its opener defaults to the editor's). */
    SettingsOverlay::Services settings;
    /** What help mode reads from the machine. */
    DynamicHelpOverlay::Environment help;
};

/** The framework's editor window under the product editor: the toolbar (undo, redo, preset list, previous
    and next, A/B, copy, help, settings), the UI scale, a timer thread that paces the refresh, the curtain,
    the context and state menus, the action dispatch of overlays and banners, the clipboard and the hosting
    of one in-editor overlay, one dialog and one banner.

    A product editor: sets its base width and height, appends its BetterSliders to the registered sliders,
    makes the editor the listener of its sliders, calls setUIScale (getUIScale()) at the end of its
    constructor and the base's resized from its own, and overrides the virtuals below calling the base.
    Message thread only, except the timer thread, which only posts refresh messages. */
class QuorvaneLabsEditor : public juce::AudioProcessorEditor,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::TextEditor::Listener,
                           public juce::ComboBox::Listener,
                           public juce::ChangeListener,
                           public juce::KeyListener,
                           public juce::ActionListener,
                           public VEKDialog::Listener,
                           public PresetComboBox::StateMenuHandler
{
public:
    explicit QuorvaneLabsEditor (QuorvaneLabsAudioProcessor& processor, EditorServices services = {});
    ~QuorvaneLabsEditor() override;

    //==============================================================================
    /** Posts a refresh of its editor once per frame and waits (at most 50 x 10 ms) until it ran. */
    class TimerThread : public juce::Thread
    {
    public:
        TimerThread (QuorvaneLabsEditor& owner, juce::uint64 serial);
        void setIntervalMs (int ms) { intervalMs = ms; }
        int getIntervalMs() const { return intervalMs; }
        void run() override;

    private:
        QuorvaneLabsEditor& owner;
        const juce::uint64 serial;
        std::atomic<int> intervalMs { 40 };
    };

    /** One refresh: runs the editor's timerTick when the editor is still live, then signals. */
    class TimerThreadMessage : public juce::MessageManager::MessageBase
    {
    public:
        TimerThreadMessage (QuorvaneLabsEditor* editor, juce::uint64 serial);
        void messageCallback() override;
        juce::WaitableEvent done;

    private:
        QuorvaneLabsEditor* const editor;
        const juce::uint64 serial;
    };

    /** The time of the last dispatched refresh (juce::Time::getMillisecondCounter), shared by all editors. */
    static std::atomic<juce::uint32>& lastRefreshTime();

    //==============================================================================
    // Own virtual operations (product editors override them and call the base).
    /** The periodic refresh (message thread). */
    virtual void timerTick();
    /** Appends the scale, instance and copy/paste/share items to menu and shows it at the mouse; the choice
        goes to handleStateMenuResult while the editor lives. */
    virtual void showContextMenu (const juce::MouseEvent& event, juce::PopupMenu menu);
    /** The base's context-menu items, appended to menu (what showContextMenu shows after the caller's). */
    void appendContextMenuItems (juce::PopupMenu& menu);
    /** Snaps to 1.0, 1.25 or 1.5 (exact comparison; anything else is 1.0), sizes the window, stores the
        setting and passes the scale on. */
    virtual void setUIScale (float requested);
    /** Copies the current scale (not the argument) into the looks and the registered sliders. */
    virtual void propagateUIScale (float requested);
    void reapplyUIScale() { setUIScale (scale); }
    void copyStateToClipboard();
    /** Interprets a pasted state text; empty in the base. Pasted text is outside input. */
    virtual void pasteStateText (const juce::String& text);
    void pasteStateFromClipboard();
    /** Called by timerTick after the preset-list refresh; empty in the base. */
    virtual void onTimerTickExtra() {}
    /** Clears the help overlay's regions and adds the toolbar's (tips below). A product editor calls the
        base and adds its own with overlay.addHelpRegion (area in editor coordinates, help id, TipSide). */
    virtual void registerHelpRegions (DynamicHelpOverlay& overlay);
    void applySliderSettings (int sliderMode, int sensitivity, int incrementMode);
    void refreshSliderTextBoxes();
    /** The menu ids of the context and state menus (1..9, 20..22, 99); other ids do nothing. */
    void handleStateMenuResult (int id, juce::Component* component) override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void actionListenerCallback (const juce::String& message) override;
    void dialogClosed (VEKDialog*) override;

    //==============================================================================
    /** Clamped to 5..100 frames per second; interval 1000 / fps ms; restarts the timer thread. */
    void setFrameRate (int fps);
    int getFrameRate() const { return frameRate; }
    int getFrameIntervalMs() const { return timerThread.getIntervalMs(); }

    float getUIScale() const { return scale; }
    int getHeaderHeight() const { return headerHeight; }
    int scalePx (float x) const { return (int) std::floor (x * scale + 0.5f); }
    int scalePxInt (int x) const { return scalePx ((float) x); }
    float scalePxFloat (float x) const { return std::floor (x * scale + 0.5f); }

    /** Replaces the banner (0, 0, width, header height). durationMs 0 keeps it up. */
    void showBanner (juce::Colour colour, const juce::String& text, const juce::String& actionMessage, int durationMs,
                     bool closeOnPrepare);
    void closeBanner();
    /** Shows a window overlay in a new dialog centred on the editor (an open dialog is deleted first). */
    void showOverlayInDialog (WindowOverlay* overlay);
    /** Lays an overlay over the whole editor (the help overlay); the editor's tooltips pause meanwhile. */
    void showOverlay (AbstractOverlay* overlay);
    void closeOverlay();
    void closeDialog();

    /** Opens a page, a "mailto:" address or a folder through the injected opener; false when it failed. */
    bool openTarget (const juce::String& target);
    const SystemOpener::Function& getOpener() const { return opener; }
    juce::int64 now() const { return clock(); }

    /** The editor's overlay look: the process-wide default look while this editor is the newest open one. */
    LookAndFeelOverlay& getOverlayLookAndFeel() { return overlayLookAndFeel; }
    LookAndFeelToolbar& getToolbarLookAndFeel() { return toolbarLookAndFeel; }
    LookAndFeelContextMenu& getContextMenuLookAndFeel() { return contextMenuLookAndFeel; }

    QuorvaneLabsAudioProcessor& getProcessor() const { return processor; }
    ParamStateManager& getStateManager() const { return *stateManager; }

    // Read-only views for the product editor and tests.
    AbstractOverlay* getOverlay() const { return overlay.get(); }
    VEKDialog* getDialog() const { return dialog.get(); }
    WindowOverlay* getDialogOverlay() const { return dialogOverlay; }
    InfoBanner* getBanner() const { return banner.get(); }
    bool isBannerCloseOnPrepare() const { return bannerClosesOnPrepare; }
    Curtain& getCurtain() { return curtain; }
    PresetComboBox& getPresetList() { return presetList; }
    juce::TooltipWindow& getTooltipWindow() { return tooltipWindow; }
    int getTickCount() const { return tickCounter; }
    int getBusyCount() const { return busyCount.load(); }
    /** The editor's number in the registry (refresh messages carry it). */
    juce::uint64 getSerial() const { return serial; }

    juce::ToggleButton undoButton, redoButton, copyAtoBButton, copyBtoAButton, helpButton, settingsButton, stateAButton,
        stateBButton, previousPresetButton, nextPresetButton;

    /** "Can't get write access to config directory: " + the maker's folder. */
    static juce::String writeAccessFailureText();

protected:
    /** Asks the store server for the latest version unless a request runs (automatically at the 30th tick
        when the global checkForUpdate is on and no check succeeded within 24 h; "infoOverlay_checkForUpdate"
        always). */
    void startUpdateCheck() { updateCheck.startUpdateCheck(); }

public:
    UpdateCheck& getUpdateCheck() { return updateCheck; }
    /** Opens the settings dialog filled with the current values. */
    void openSettings();
    /** Switches help mode on or off (the help button). */
    void setHelpMode (bool on);

protected:
    /** A newer version is known: the update banner is considered every 200 ticks, at most once a day. */
    void announceUpdate (const juce::String& version)
    {
        latestVersion = version;
        updateAvailable = true;
    }

    /** Entries the product editor appends; the base passes scale, drag mode and text-box style to them. */
    juce::Array<BetterSlider*> registeredSliders;
    int baseWidth = 400;
    int baseHeight = 300;

private:
    friend class EditorRegistry;

    void buildToolbar();
    void fillPresetList();
    void refreshToolbarState();
    void refreshHistoryTooltips();
    void showLatencyBannerIfChanged();
    void showUpdateBannerIfDue();
    void rebindChangedSliders();
    void notifyHostAndFlush();
    void stepPreset (bool forward);
    void showFailure();
    /** Shows what happened to the settings files (a file set aside, a rewrite that failed) in one box, once. */
    void showSettingsFileNotices();
    BetterSlider* asBoundSlider (juce::Slider*) const;
    void dispatchPresetMessage (const juce::String& message);
    void dispatchSettingsMessage (const juce::String& message);
    void updateCheckAnswered (const juce::String& error);
    void handOverDefaultLookAndFeel();
    float readScaleSetting (float upperClamp);

    QuorvaneLabsAudioProcessor& processor;
    ParamStateManager* stateManager;
    SystemOpener systemOpener;
    SystemOpener::Function opener;
    std::function<juce::int64()> clock;
    const bool runTimerThread;
    const juce::uint64 serial;

    LookAndFeelToolbar toolbarLookAndFeel;
    LookAndFeelToolbarAB toolbarABLookAndFeel;
    LookAndFeelToolbarBA toolbarBALookAndFeel;
    LookAndFeelToolbarSymbol toolbarSymbolLookAndFeel;
    LookAndFeelOverlay overlayLookAndFeel;
    LookAndFeelContextMenu contextMenuLookAndFeel;

    juce::String latestVersion;
    bool updateAvailable = false;
    SettingsOverlay::Services settingsServices;
    DynamicHelpOverlay::Environment helpEnvironment;
    UpdateCheck updateCheck;

    TimerThread timerThread;
    float scale = 1.0f;
    int headerHeight = 28;
    bool sliderSettingsPending = true;
    juce::TooltipWindow tooltipWindow { this };
    Curtain curtain;
    PresetComboBox presetList;

    std::unique_ptr<AbstractOverlay> overlay;
    std::unique_ptr<VEKDialog> dialog;
    WindowOverlay* dialogOverlay = nullptr;
    std::unique_ptr<InfoBanner> banner;
    bool bannerClosesOnPrepare = false;

    int tickCounter = 0;
    int updateBannerPhase = 0;
    int frameRate = 25;
    std::atomic<int> busyCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneLabsEditor)
};

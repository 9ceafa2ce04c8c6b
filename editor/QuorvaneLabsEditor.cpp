/*
 * Runs the common part of a plug-in editor: the toolbar, the UI scale, the banner, overlay and
 * dialog it can show, and a periodic refresh. A thread of the editor's own posts a message at each
 * interval, and the message thread then calls timerTick, but only if the process-wide registry
 * still knows that editor under the same serial. This lets messages outlive their editor
 * harmlessly. An editor registers before its thread starts and leaves the registry first when
 * destroyed. Banner, overlay and dialog close when their change message comes back to the editor.
 */
#include "editor/QuorvaneLabsEditor.h"

#include "editor/WindowOverlay.h"
#include "framework/SettingsFiles.h"
#include "ui/EmbeddedFonts.h"

#include "dsp/AudioMemory.h"

#include <map>

namespace
{
juce::String glyph (juce::juce_wchar c) { return juce::String::charToString (c); }

// The serial tells an editor from a later one built at the same address. The busy pointer leads
// into the editor itself, so it holds good only as long as the entry is registered.
struct RegistryEntry
{
    juce::uint64 serial;
    std::atomic<int>* busy;
};

// Built on the first call and shared by all editors of the process. The EditorRegistry methods
// hold the lock for as long as they use it.
std::map<QuorvaneLabsEditor*, RegistryEntry>& registry()
{
    static std::map<QuorvaneLabsEditor*, RegistryEntry> editors;
    return editors;
}

// A fork copies the registry as the parent's threads go on: it takes the lock where it is free, so that the child
// finds the registry whole; where another thread holds it (an editor opening, closing or ticking) the child starts
// with no editor registered, the copy maybe halfway through a change (forgotten, never freed there). The fork never
// waits for it.
bool registryTakenByFork = false; // forks come one at a time

// Tries once and goes on whatever the outcome; the flag tells the handlers that run after the fork
// which case they are in.
void takeRegistryForFork() { registryTakenByFork = EditorRegistry::getLock().tryEnter(); }

void letGoOfRegistryAfterFork()
{
    // Only a lock that was really entered may be left; after a failed try it belongs to another
    // thread.
    if (registryTakenByFork)
        EditorRegistry::getLock().exit();
}

void remakeRegistryInChild()
{
    AudioMemory::remakeInChild (EditorRegistry::getLock());
    // A new empty map is constructed over the old one without destroying it, since walking a
    // half-changed tree could crash. When the lock had been taken the copy is whole and is kept.
    if (! registryTakenByFork)
        ::new (&registry()) std::map<QuorvaneLabsEditor*, RegistryEntry>();
}

// As the library loads, the registry and its lock made first: a child would wait for ever on a one-time set-up that
// another thread was in at the fork.
[[maybe_unused]] const bool registryForkLockAdded = (EditorRegistry::getLock(), registry(),
                                                     AudioMemory::addForkLock (takeRegistryForFork, letGoOfRegistryAfterFork, remakeRegistryInChild),
                                                     true);

juce::uint64 nextSerial()
{
    static std::atomic<juce::uint64> counter { 0 };
    // Incremented before it is returned, so serials start at 1 and grow. EditorRegistry::findOther
    // relies on both: 0 stands below every editor and the largest is the newest.
    return ++counter;
}

// Layout terms of the toolbar at scale 1.
constexpr float margin = 3, buttonHeight = 22, halfHeight = 11, buttonWidth = 24, abWidth = 36, gap = 1, spacing = 14,
                defaultListWidth = 214;
} // namespace

//==============================================================================
Curtain::Curtain()
{
    setOpaque (true);
    // While the curtain is visible it takes the clicks itself, so they don't reach the controls
    // beneath it.
    setInterceptsMouseClicks (true, false);
}

void Curtain::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff000000)); }

//==============================================================================
juce::CriticalSection& EditorRegistry::getLock()
{
    static juce::CriticalSection lock;
    return lock;
}

void EditorRegistry::add (QuorvaneLabsEditor* editor, juce::uint64 serial)
{
    const juce::ScopedLock sl (getLock());
    // The editor has to call remove() before it is destroyed; otherwise acquire() would count up
    // in freed memory.
    registry()[editor] = { serial, &editor->busyCount };
}

void EditorRegistry::remove (QuorvaneLabsEditor* editor)
{
    const juce::ScopedLock sl (getLock());
    registry().erase (editor);
}

bool EditorRegistry::acquire (QuorvaneLabsEditor* editor, juce::uint64 serial)
{
    const juce::ScopedLock sl (getLock());
    const auto found = registry().find (editor);
    // Address and serial must both match. If editor 3 is destroyed and editor 4 is built at the
    // same address, a message still queued for 3 finds serial 4 and is refused. The pointer serves
    // only as a key until then, so a stale one does no harm.
    if (found == registry().end() || found->second.serial != serial)
        return false;
    ++*found->second.busy;
    return true;
}

void EditorRegistry::release (QuorvaneLabsEditor* editor)
{
    const juce::ScopedLock sl (getLock());
    const auto found = registry().find (editor);
    if (found != registry().end())
        --*found->second.busy;
}

bool EditorRegistry::contains (const QuorvaneLabsEditor* editor)
{
    const juce::ScopedLock sl (getLock());
    // The map's keys are pointers to non-const; the cast serves the lookup alone and nothing is
    // changed through it.
    return registry().count (const_cast<QuorvaneLabsEditor*> (editor)) != 0;
}

QuorvaneLabsEditor* EditorRegistry::findOther (const QuorvaneLabsEditor* editor)
{
    const juce::ScopedLock sl (getLock());
    // The newest other editor: the one most likely to stay open.
    QuorvaneLabsEditor* other = nullptr;
    juce::uint64 newest = 0;
    for (auto& [e, entry] : registry())
        if (e != editor && entry.serial > newest)
            other = e, newest = entry.serial;
    // Null when no other editor is open. The lock ends here, so the pointer is good only on the
    // message thread, where editors are destroyed.
    return other;
}

//==============================================================================
std::atomic<juce::uint32>& QuorvaneLabsEditor::lastRefreshTime()
{
    // One value for all editors, since its purpose is to keep their refreshes apart.
    static std::atomic<juce::uint32> time { 0 };
    return time;
}

QuorvaneLabsEditor::TimerThread::TimerThread (QuorvaneLabsEditor& e, juce::uint64 s) : juce::Thread ({}), owner (e), serial (s) {}

void QuorvaneLabsEditor::TimerThread::run()
{
    while (! threadShouldExit())
    {
        // notify() ends this wait early, so stopping need not sit out an interval. The wait starts
        // after the previous refresh has been handled: at 40 ms with a tick of 5 ms, refreshes
        // come about 45 ms apart.
        wait (intervalMs.load());
        if (threadShouldExit())
            break;

        // Two editors never dispatch in the same millisecond.
        const auto now = juce::Time::getMillisecondCounter();
        const auto last = lastRefreshTime().load();
        // If the last refresh ended at 1000, a thread arriving at 1000 or 1001 holds back 2 ms.
        // The sum is unsigned, so the test still works when the millisecond counter wraps to 0.
        if (now == last || now == last + 1)
            wait (2);

        // Reference-counted because the thread and the message queue both use it: the thread may
        // give up waiting before the message is delivered, and whichever lets go last frees it.
        juce::ReferenceCountedObjectPtr<TimerThreadMessage> message (new TimerThreadMessage (&owner, serial));
        // Nothing was queued, so no signal will come; going round again waits a whole interval
        // before the next try.
        if (! message->post())
            continue;
        // Waits at most 50 x 10 = 500 ms, in short slices. The slices matter when the message
        // thread is itself inside stopThread: it can't deliver this message then, and the exit
        // flag ends the wait within about 10 ms instead of both threads holding each other up.
        for (int i = 0; i < 50 && ! threadShouldExit(); ++i)
            if (message->done.wait (10))
                break;
        if (threadShouldExit())
            break;
        // Taken after the refresh was handled or given up, so the spacing between editors counts
        // from its end.
        lastRefreshTime().store (juce::Time::getMillisecondCounter());
    }
}

QuorvaneLabsEditor::TimerThreadMessage::TimerThreadMessage (QuorvaneLabsEditor* e, juce::uint64 s) : editor (e), serial (s) {}

void QuorvaneLabsEditor::TimerThreadMessage::messageCallback()
{
    if (EditorRegistry::acquire (editor, serial))
    {
        editor->timerTick();
        // The tick may have destroyed the editor: release only looks the pointer up.
        EditorRegistry::release (editor);
    }
    // Signalled even when the editor is gone or refused; otherwise the posting thread could sit
    // out its full 500 ms.
    done.signal();
}

//==============================================================================
QuorvaneLabsEditor::QuorvaneLabsEditor (QuorvaneLabsAudioProcessor& p, EditorServices services)
    : juce::AudioProcessorEditor (p),
      processor (p),
      stateManager (&p.getStateManager()),
      opener (std::move (services.opener)),
      clock (std::move (services.clock)),
      runTimerThread (services.runTimerThread),
      serial (nextSerial()),
      settingsServices (std::move (services.settings)),
      helpEnvironment (std::move (services.help)),
      updateCheck (p.getStateManager(), [this] { return clock(); }),
      timerThread (*this, serial)
{
    // Services left empty get working defaults. The settings services are then routed through
    // openTarget and clock(), so replacing the editor's opener or clock replaces theirs too.
    if (! opener)
        opener = [this] (const juce::String& target) { return systemOpener.open (target); };
    // updateCheck was constructed earlier with a lambda that reads this member only when called,
    // so it gets this default as well.
    if (! clock)
        clock = [] { return juce::Time::currentTimeMillis(); };
    if (! settingsServices.opener)
        settingsServices.opener = [this] (const juce::String& target) { return openTarget (target); };
    if (! settingsServices.clock)
        settingsServices.clock = [this] { return clock(); };
    if (! settingsServices.showBox)
        settingsServices.showBox = SettingsOverlay::showBoxWithAlertWindow;
    if (services.updateBaseUrl.isNotEmpty())
        updateCheck.setBaseUrl (services.updateBaseUrl);
    updateCheck.getLoader().setAllowLoopbackHttp (services.allowLoopbackHttp);
    updateCheck.onStatus = [this] (const juce::String& error) { updateCheckAnswered (error); };

    // The font set goes with the last processor; an editor of a new one builds it again.
    EmbeddedFonts::getInstance();

    setOpaque (true);
    headerHeight = (int) std::floor (scale * 28.0f + 0.5f);
    scale = readScaleSetting (1.5f);

    // The default look is process-wide, so the newest editor's look also serves the other editors'
    // unstyled components. The windows already open are told below, and handOverDefaultLookAndFeel
    // passes it on at the end.
    juce::LookAndFeel::setDefaultLookAndFeel (&overlayLookAndFeel);
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent (i))
            c->sendLookAndFeelChange();

    tooltipWindow.setLookAndFeel (&toolbarLookAndFeel);
    tooltipWindow.setOpaque (false);

    buildToolbar();

    curtain.setAlwaysOnTop (true);
    addAndMakeVisible (curtain);
    addKeyListener (this);

    // Every control refreshes on the first tick.
    stateManager->markAllParametersForEditor();

    // Has to come before setFrameRate starts the thread, as refreshes for an unregistered editor
    // are dropped, and after the toolbar is built, as a tick may use it.
    EditorRegistry::add (this, serial);

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();

    juce::String fps;
    if (! stateManager->getSetting ("refreshRate", "fps", fps))
    {
        stateManager->setSetting ("refreshRate", "fps", "25");
        fps = "25";
    }
    // Text that is no number reads as 0, which setFrameRate raises to 5.
    setFrameRate (fps.getIntValue());
}

QuorvaneLabsEditor::~QuorvaneLabsEditor()
{
    // Leave the registry first: a refresh delivered from now on does nothing, and one running (this
    // destructor called from the editor's own tick) releases nothing. No waiting, which could never end.
    EditorRegistry::remove (this);
    handOverDefaultLookAndFeel();
    timerThread.signalThreadShouldExit();
    timerThread.notify();
    timerThread.stopThread (5000);

    // These go while the editor's looks still exist, and closeDialog needs the editor alive to
    // take its listeners off.
    closeDialog();
    closeOverlay();
    closeBanner();
    removeKeyListener (this);

    // Controls and looks are all members; dropping the look pointers first means that no control
    // is left holding one to a look already destroyed, whatever the order of destruction.
    for (auto* b : { &undoButton, &redoButton, &copyAtoBButton, &copyBtoAButton, &helpButton, &settingsButton, &stateAButton,
                     &stateBButton, &previousPresetButton, &nextPresetButton })
    {
        b->removeListener (this);
        b->setLookAndFeel (nullptr);
    }
    presetList.removeListener (this);
    presetList.setLookAndFeel (nullptr);
    tooltipWindow.setLookAndFeel (nullptr);
}

// Hands on the default only if it is still this editor's look; one set by a newer editor stays.
// With no other editor open, null brings back JUCE's own default, so the global pointer never
// outlives the look it names.
void QuorvaneLabsEditor::handOverDefaultLookAndFeel()
{
    // Editors live and die on the message thread, so the other one found here is still alive below.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &overlayLookAndFeel)
    {
        auto* other = EditorRegistry::findOther (this);
        juce::LookAndFeel::setDefaultLookAndFeel (other != nullptr ? &other->overlayLookAndFeel : nullptr);
    }
    // Cached typefaces may come from this editor's looks.
    juce::Typeface::clearTypefaceCache();
}

float QuorvaneLabsEditor::readScaleSetting (float upperClamp)
{
    juce::String text;
    if (! stateManager->getSetting ("ui_scale", "scale", text) || text.trim().isEmpty())
    {
        stateManager->setSetting ("ui_scale", "scale", "1.0");
        return 1.0f;
    }
    // A decimal comma is accepted: "1,25" gives 1.25. With an upper clamp of 1.5, "2" gives 1.5,
    // and text that is no number reads as 0 and is raised to 1.
    return juce::jlimit (1.0f, upperClamp, text.replaceCharacter (',', '.').getFloatValue());
}

void QuorvaneLabsEditor::buildToolbar()
{
    const auto setUp = [this] (juce::ToggleButton& b, juce::LookAndFeel& look, const juce::String& text, const juce::String& tip) {
        b.setLookAndFeel (&look);
        b.setButtonText (text);
        b.setTooltip (tip);
        b.addListener (this);
        addAndMakeVisible (b);
    };
    setUp (undoButton, toolbarSymbolLookAndFeel, glyph (0xf060), {});
    setUp (redoButton, toolbarSymbolLookAndFeel, glyph (0xf061), {});
    setUp (helpButton, toolbarSymbolLookAndFeel, glyph (0xf128), {});
    helpButton.setClickingTogglesState (true);
    helpButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffa500));
    setUp (settingsButton, toolbarSymbolLookAndFeel, glyph (0xf013), {});
    setUp (stateAButton, toolbarABLookAndFeel, {}, "State A");
    setUp (stateBButton, toolbarBALookAndFeel, {}, "State B");
    setUp (copyAtoBButton, toolbarLookAndFeel, "A > B", "Copy A to B");
    setUp (copyBtoAButton, toolbarLookAndFeel, "A < B", "Copy B to A");
    setUp (previousPresetButton, toolbarSymbolLookAndFeel, glyph (0xf0d8), {});
    setUp (nextPresetButton, toolbarSymbolLookAndFeel, glyph (0xf0d7), {});
    // A JUCE ToggleButton flips its state on every click by default; all but the help button are
    // made to act as plain push buttons.
    for (auto* b : { &undoButton, &redoButton, &helpButton, &settingsButton, &stateAButton, &stateBButton, &copyAtoBButton,
                     &copyBtoAButton, &previousPresetButton, &nextPresetButton })
        b->setClickingTogglesState (b == &helpButton);
    // Help and settings arrive with the help overlay and the settings overlay.

    presetList.setLookAndFeel (&toolbarLookAndFeel);
    presetList.setEditableText (false);
    presetList.setJustificationType (juce::Justification::centredLeft);
    fillPresetList();
    presetList.addListener (this);
    addAndMakeVisible (presetList);
}

// Item ids are the slot index plus one because a combo box keeps 0 for "nothing selected". With 10
// factory presets, ids 1 to 10 are theirs and the first user slot, index 10, gets id 11. User
// slots not in use are listed too, but disabled. Nothing here notifies, so refilling the list is
// not taken for a choice by the user.
void QuorvaneLabsEditor::fillPresetList()
{
    auto& manager = stateManager->getParamManager();
    presetList.clear (juce::dontSendNotification);
    const int factory = manager.getFactoryCount();
    for (int i = 0; i < factory; ++i)
        presetList.addItem (stateManager->getPresetName (i), i + 1);
    if (manager.getNumSlots() > factory)
    {
        presetList.addSeparator();
        for (int i = factory; i < manager.getNumSlots(); ++i)
        {
            presetList.addItem (stateManager->getPresetName (i), i + 1);
            presetList.setItemEnabled (i + 1, manager.getSlot (i).inUse);
        }
    }
    presetList.setSelectedId (manager.getCurrentPreset() + 1, juce::dontSendNotification);
}

//==============================================================================
void QuorvaneLabsEditor::setFrameRate (int fps)
{
    frameRate = juce::jlimit (5, 100, fps);
    // The thread is stopped before the interval changes and started afresh, so this also serves as
    // its first start. It must not be called from the timer thread, which would wait for itself.
    timerThread.signalThreadShouldExit();
    timerThread.notify();
    timerThread.stopThread (5000);
    // Whole milliseconds: 25 fps gives 40 and 30 fps gives 33. The clamp above rules out a
    // division by zero and keeps the result between 10 and 200.
    timerThread.setIntervalMs (1000 / frameRate);
    if (runTimerThread)
        timerThread.startThread();
}

void QuorvaneLabsEditor::setUIScale (float requested)
{
    // Exact comparison works because 1.25 and 1.5 have exact float values; any other request falls
    // back to 1. The header heights are 28 times the scale.
    if (requested == 1.25f)
        scale = 1.25f, headerHeight = 35;
    else if (requested == 1.5f)
        scale = 1.5f, headerHeight = 42;
    else
        scale = 1.0f, headerHeight = 28;

    // Before setBounds, because the resize it causes lays out the toolbar and should find the
    // looks already at the new scale.
    propagateUIScale (requested);
    setBounds (getX(), getY(), scalePxInt (baseWidth), scalePxInt (baseHeight) + headerHeight);
    stateManager->setSetting ("ui_scale", "scale", juce::String (scale, 2));

    if (overlay != nullptr)
        overlay->setScale (scale);
    if (banner != nullptr)
        banner->setScale (scale);
    if (dialog != nullptr)
    {
        dialog->setScale (scale);
        if (dialogOverlay != nullptr)
            dialogOverlay->setScale (scale);
    }
    repaint();
}

void QuorvaneLabsEditor::propagateUIScale (float)
{
    // The argument is ignored: the looks take the member scale, which setUIScale has already
    // limited to its three steps.
    for (juce::ScalableLookAndFeel* look : std::initializer_list<juce::ScalableLookAndFeel*> {
             &toolbarLookAndFeel, &toolbarABLookAndFeel, &toolbarBALookAndFeel, &toolbarSymbolLookAndFeel, &overlayLookAndFeel,
             &contextMenuLookAndFeel })
        look->scale = scale;
    for (auto* slider : registeredSliders)
        if (slider != nullptr && slider->getScale() != scale)
            slider->setScale (scale);
}

//==============================================================================
void QuorvaneLabsEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff000000)); }

void QuorvaneLabsEditor::resized()
{
    const int width = getWidth();
    const int m = scalePx (margin), bh = scalePx (buttonHeight), hh = scalePx (halfHeight), bw = scalePx (buttonWidth),
              aw = scalePx (abWidth), g = scalePx (gap), sp = scalePx (spacing);

    curtain.setBounds (getLocalBounds());

    settingsButton.setBounds (width - g - bw - m, m, bw, bh);
    helpButton.setBounds (settingsButton.getX() - g - bw, m, bw, bh);
    undoButton.setBounds (m, m, bw, bh);
    redoButton.setBounds (undoButton.getRight() + g, m, bw, bh);

    // The list takes what the other controls leave, up to its default width. At scale 1 that is
    // the editor's width minus 246, so the full 214 is reached from a width of 460 and a narrower
    // editor shrinks only the list.
    const int listWidth = std::min (scalePx (defaultListWidth),
                                    helpButton.getRight() + g - 5 * sp - 2 * aw - redoButton.getRight() - bw);
    if (presetList.getScale() != scale)
        presetList.setScale (scale);
    presetList.setBounds (redoButton.getRight() + sp, m, listWidth, bh);

    previousPresetButton.setBounds (presetList.getRight() + g, m, bw, hh);
    nextPresetButton.setBounds (previousPresetButton.getX(), previousPresetButton.getBottom(), bw, hh);

    stateAButton.setBounds (previousPresetButton.getRight() + sp, m, aw, bh);
    // Lies exactly over the State A button, as the two copy buttons do over each other; the width
    // sum above therefore counts two places, not four.
    stateBButton.setBounds (stateAButton.getBounds());
    copyAtoBButton.setBounds (stateAButton.getRight() + g, m, aw, bh);
    copyBtoAButton.setBounds (copyAtoBButton.getBounds());

    if (overlay != nullptr)
    {
        overlay->setBounds (getLocalBounds());
        overlay->repaint();
    }
    if (banner != nullptr)
        banner->setBounds (0, 0, width, headerHeight);
}

int QuorvaneLabsEditor::getControlParameterIndex (juce::Component& c)
{
    if (auto* bound = dynamic_cast<ParamManagerComponent*> (&c))
        return bound->getParameterIndex();
    // Tells the host that the component belongs to no parameter.
    return -1;
}

void QuorvaneLabsEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() && isEnabled())
        showContextMenu (e, {});
}

//==============================================================================
void QuorvaneLabsEditor::showBanner (juce::Colour colour, const juce::String& text, const juce::String& actionMessage,
                                     int durationMs, bool closeOnPrepare)
{
    // Built before the old banner is closed, so that arguments referring into the old one are
    // still valid while they are read.
    auto fresh = std::make_unique<InfoBanner> (colour, text, actionMessage, durationMs);
    fresh->setBounds (0, 0, getWidth(), headerHeight);
    closeBanner();
    banner = std::move (fresh);
    banner->addChangeListener (this);
    banner->addActionListener (this);
    // Set after closeBanner, which clears the flag.
    bannerClosesOnPrepare = closeOnPrepare;
    banner->setScale (scale);
    banner->resized();
    addAndMakeVisible (*banner);
    banner->toFront (false);
}

void QuorvaneLabsEditor::closeBanner()
{
    if (banner == nullptr)
        return;
    removeChildComponent (banner.get());
    banner.reset();
    bannerClosesOnPrepare = false;
}

void QuorvaneLabsEditor::showOverlayInDialog (WindowOverlay* windowOverlay)
{
    closeDialog();
    // A plain pointer, used for scaling and for taking the listeners off; closeDialog clears it
    // before the dialog goes, so it is never left dangling.
    dialogOverlay = windowOverlay;
    dialog = std::make_unique<VEKDialog> (windowOverlay->getTitle(), windowOverlay, scale);
    // Centred on the editor when the editor is on screen; the dialog centres itself on the screen otherwise.
    if (isShowing())
        dialog->setCentrePosition (getScreenBounds().getCentre());
    windowOverlay->addChangeListener (this);
    windowOverlay->addActionListener (this);
    dialog->addListener (this);
}

void QuorvaneLabsEditor::closeDialog()
{
    if (dialog == nullptr)
        return;
    if (dialogOverlay != nullptr)
    {
        dialogOverlay->removeChangeListener (this);
        dialogOverlay->removeActionListener (this);
    }
    dialogOverlay = nullptr;
    dialog.reset();
}

void QuorvaneLabsEditor::showOverlay (AbstractOverlay* newOverlay)
{
    closeOverlay();
    // Takes ownership. The pointer must not be null, nor the overlay already shown, which
    // closeOverlay has just deleted.
    overlay.reset (newOverlay);
    overlay->addChangeListener (this);
    overlay->addActionListener (this);
    overlay->setScale (scale);
    overlay->setBounds (getLocalBounds());
    addAndMakeVisible (*overlay);
    overlay->toFront (false);
    // Comes after closeOverlay, which switches tooltips back on; they stay off until the new
    // overlay is closed.
    tooltipWindow.setEnabled (false);
}

void QuorvaneLabsEditor::closeOverlay()
{
    if (overlay == nullptr)
        return;
    removeChildComponent (overlay.get());
    overlay.reset();
    tooltipWindow.setEnabled (true);
}

void QuorvaneLabsEditor::dialogClosed (VEKDialog* closing)
{
    if (closing == dialog.get())
        closeDialog();
}

void QuorvaneLabsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Matched against the current banner, overlay and dialog only: a late message of a replaced one closes
    // nothing.
    if (source == nullptr)
        return;
    if (banner != nullptr && source == banner.get())
        closeBanner();
    else if (overlay != nullptr && source == overlay.get())
        closeOverlay();
    else if (dialogOverlay != nullptr && source == dialogOverlay)
        closeDialog();
}

bool QuorvaneLabsEditor::openTarget (const juce::String& target) { return opener != nullptr && opener (target); }

juce::String QuorvaneLabsEditor::writeAccessFailureText()
{
    return "Can't get write access to config directory: " + settingsFolder().getFullPathName();
}

void QuorvaneLabsEditor::showFailure() { showBanner (juce::Colours::red, writeAccessFailureText(), {}, 6000, false); }

void QuorvaneLabsEditor::showSettingsFileNotices()
{
    // Taken, so said once whatever the number of editors: a file the processor set aside as it started
    // (before any editor) is shown by the first editor to open.
    const auto notices = takeSettingsNotices();
    if (notices.isEmpty())
        return;
    juce::StringArray sentences;
    // Each notice becomes a sentence: "file was moved" turns into "File was moved." All of them
    // share one box, parted by blank lines.
    for (const auto& notice : notices)
        sentences.add (notice.substring (0, 1).toUpperCase() + notice.substring (1) + ".");
    settingsServices.showBox ({ juce::MessageBoxIconType::WarningIcon, UpdateCheck::productName, sentences.joinIntoString ("\n\n"), { "OK" } },
                              nullptr);
}

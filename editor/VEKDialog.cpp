#include "editor/VEKDialog.h"

VEKDialog::VEKDialog (const juce::String& title, WindowOverlay* overlay, float scale)
    : juce::DocumentWindow (title, juce::Colour (0xffeeeeee), juce::DocumentWindow::closeButton, true)
{
    setResizable (false, false);
    setScale (scale);
    overlay->setScale (scale);
    overlay->setBufferedToImage (true);
    setTitleBarTextCentred (false);
    setUsingNativeTitleBar (false);
    setContentOwned (overlay, true);
    setResizable (false, false);
    setDropShadowEnabled (true);
    setOpaque (true);

    // In front once, then an ordinary window; modal without taking the focus, so the editor underneath keeps
    // its keys, and without a callback or self-deletion: the host deletes the dialog.
    setAlwaysOnTop (true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    enterModalState (false, nullptr, false);
    setAlwaysOnTop (false);
}

VEKDialog::~VEKDialog()
{
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void VEKDialog::setScale (float newScale)
{
    if (newScale == dialogScale)
        return;

    dialogScale = newScale;
    setTitleBarHeight ((int) (newScale * 30.5f));
    resized();
    repaint (getTitleBarArea());
    resized();
}

void VEKDialog::closeButtonPressed()
{
    // Any listener may delete the dialog; stop calling the others once it has.
    juce::Component::BailOutChecker checker (this);
    for (int i = listeners.size(); --i >= 0;)
    {
        if (checker.shouldBailOut())
            return;
        if (i < listeners.size())
            listeners.getUnchecked (i)->dialogClosed (this);
    }
}

int VEKDialog::getDesktopWindowStyleFlags() const
{
    return juce::DocumentWindow::getDesktopWindowStyleFlags() & ~juce::ComponentPeer::windowAppearsOnTaskbar;
}

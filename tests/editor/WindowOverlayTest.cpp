/*
 * Tests an overlay that derives its layout and painting from a scale factor, and the dialog window
 * that holds such an overlay. The overlay tests build a probe on the stack and call resized, paint
 * and mouseDown directly, with a recording context in place of the screen. The dialog tests hand a
 * heap-allocated probe to a real window, which owns it from then on and follows its size. Closing
 * is left to the listeners, one of which may delete the dialog while they are still being told.
 */
#include "editor/VEKDialog.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/SyntheticMouse.h"

using testsupport::RecordingGraphicsContext;

namespace
{
    using WindowOverlayTest = testsupport::GuiTest;
    using VEKDialogTest = testsupport::GuiTest;

    // A minimal overlay of 300 x 100 at scale 1. The using lines make the base class's layout
    // values public so that the tests can read them.
    struct ProbeOverlay : WindowOverlay
    {
        ProbeOverlay() : WindowOverlay ("PROBE") { setSize (300, 100); }
        void setScale (float s) override
        {
            // The base call comes first because scaled() has to work with the new factor; the
            // other way round the size would lag one scale behind.
            WindowOverlay::setScale (s);
            setSize (scaled (300), scaled (100));
        }
        using WindowOverlay::boxHeight;
        using WindowOverlay::boxWidth;
        using WindowOverlay::contentArea;
        using WindowOverlay::frameArea;
        using WindowOverlay::margin;
    };

    struct Closer : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++closes; }
        int closes = 0;
    };

    struct DialogListener : VEKDialog::Listener
    {
        void dialogClosed (VEKDialog* d) override
        {
            // Recorded before the deletion, so the vector shows who was called and in which order.
            // Only the dialog is deleted, not this listener, but d must not be touched afterwards.
            calls.push_back (this);
            if (deletes)
                delete d;
        }
        // A reference shared by all listeners of a test, which is what makes their relative order
        // visible.
        std::vector<DialogListener*>& calls;
        bool deletes = false;
        DialogListener (std::vector<DialogListener*>& c, bool del = false) : calls (c), deletes (del) {}
    };
}

TEST_F (WindowOverlayTest, LayoutValuesFollowTheScale)
{
    ProbeOverlay overlay;
    overlay.resized();
    EXPECT_EQ (overlay.boxWidth, 420);
    EXPECT_EQ (overlay.boxHeight, 200);
    EXPECT_EQ (overlay.margin, 14);
    EXPECT_EQ (overlay.frameArea, juce::Rectangle<int> (0, 0, 422, 200));
    // The content leaves one margin at the left and right and two in the height: 420 - 2 * 14 =
    // 392 and 200 - 28 = 172. These come from the box, not from the probe's own 300 x 100.
    EXPECT_EQ (overlay.contentArea, juce::Rectangle<int> (14, 0, 392, 172));
    EXPECT_EQ (overlay.getTitle(), "PROBE");

    overlay.setScale (1.5f);
    EXPECT_EQ (overlay.boxWidth, 630);
    EXPECT_EQ (overlay.margin, 21);
    EXPECT_EQ (overlay.frameArea, juce::Rectangle<int> (0, 0, 633, 300));
    EXPECT_EQ (overlay.getBounds().getWidth(), 450);
}

TEST_F (WindowOverlayTest, BoxIsOneLightFillWithAShadowAlongTheTop)
{
    struct Case
    {
        float scale;
        float x0;
        std::vector<juce::uint32> rows;
    };
    for (auto& c : { Case { 1.0f, 0.0f, { 0x99000000, 0x55000000, 0x22000000, 0x11000000 } },
                     Case { 1.25f, 1.0f, { 0x99000000, 0x50000000, 0x20000000, 0x10000000, 0x09000000 } },
                     Case { 1.5f, 1.0f, { 0x99000000, 0x50000000, 0x20000000, 0x10000000, 0x09000000 } } })
    {
        ProbeOverlay overlay;
        overlay.setScale (c.scale);
        RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            overlay.paint (g);
        }
        auto fills = recorder.fills();
        ASSERT_EQ (fills.size(), 1u);
        // Begins 10 above the overlay and is 10 taller, so the bottom edge still falls exactly on
        // the overlay's height.
        EXPECT_EQ (fills[0]->bounds, juce::Rectangle<float> (0, -10, (float) overlay.getWidth(), (float) overlay.getHeight() + 10));
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xffeeeeee));
        auto lines = recorder.operationsOfKind (RecordingGraphicsContext::Kind::drawLine);
        // One line per shadow row plus the highlight. ASSERT, because the loop below indexes lines
        // by row and must not run past the end.
        ASSERT_EQ (lines.size(), c.rows.size() + 1) << "scale " << c.scale;
        for (size_t i = 0; i < c.rows.size(); ++i)
        {
            EXPECT_EQ (lines[i]->fill.colour, juce::Colour (c.rows[i])) << "scale " << c.scale << " row " << i;
            // Each row is a horizontal line through the middle of its pixel row, ending half a
            // pixel before the right edge. At scale 1.5 it runs from x = 1 over 448.5 to 449.5 of
            // 450.
            EXPECT_EQ (lines[i]->bounds, juce::Rectangle<float> (c.x0, (float) i + 0.5f, overlay.getWidth() - 0.5f - c.x0, 0.0f))
                << "scale " << c.scale << " row " << i;
        }
        // Drawn last at the same height as the first shadow row, so the nearly opaque white ends
        // up on top of it. Painted earlier, it would be darkened by the shadow.
        EXPECT_EQ (lines.back()->fill.colour, juce::Colour (0xeeffffff));
        EXPECT_EQ (lines.back()->bounds, juce::Rectangle<float> (0, 0.5f, (float) overlay.getWidth(), 0.0f));
        EXPECT_TRUE (recorder.glyphRuns().empty()) << "the title is the dialog's to draw";
    }
}

TEST_F (WindowOverlayTest, PressesInsideTheOverlayNeverAskToClose)
{
    ProbeOverlay overlay;
    overlay.resized();
    Closer host;
    overlay.addChangeListener (&host);
    testsupport::SyntheticMouse mouse;
    for (auto p : { juce::Point<float> (0, 0), { 150, 50 }, { 300, 100 } })
        overlay.mouseDown (mouse.event (overlay, p));
    // Change messages are delivered through the message loop, not at once. Without this run the
    // count would be 0 even if a press had asked to close.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (host.closes, 0);
    // host is declared after overlay and therefore destroyed first, so it must be taken off the
    // list before that.
    overlay.removeChangeListener (&host);
}

TEST_F (VEKDialogTest, TitleBarHeightFollowsTheScaleAndTheWindowFitsTheOverlay)
{
    // The bar is 30 times the scale, rounded: 30 * 1.25 = 37.5 gives 38.
    for (auto [scale, bar] : { std::pair { 1.0f, 30 }, { 1.25f, 38 }, { 1.5f, 45 } })
    {
        // Not deleted here: the dialog takes ownership and deletes it at the end of each round.
        auto* overlay = new ProbeOverlay();
        VEKDialog dialog ("PROBE", overlay, scale);
        EXPECT_EQ (dialog.getTitleBarHeight(), bar) << scale;
        EXPECT_EQ (dialog.getScale(), scale);
        EXPECT_EQ (overlay->getScale(), scale);
        EXPECT_EQ (dialog.getContentComponent(), overlay);
        EXPECT_EQ (dialog.getOverlay(), overlay);
        EXPECT_EQ (dialog.getName(), "PROBE");
        EXPECT_EQ (overlay->getWidth(), (int) (300.5f * scale));
        // JUCE's one-pixel window border around title bar and content.
        EXPECT_EQ (dialog.getHeight(), bar + overlay->getHeight() + 2);
        EXPECT_EQ (dialog.getWidth(), overlay->getWidth() + 2);
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_FALSE (dialog.isAlwaysOnTop());
        EXPECT_FALSE (dialog.isResizable());
        EXPECT_EQ (dialog.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);
        EXPECT_NE (dialog.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasDropShadow, 0);

        // A later scale reaches the title bar; the overlay's own setScale resizes the window with it.
        dialog.setScale (scale == 1.0f ? 1.5f : 1.0f);
        // The dialog's scale was just switched to a value different from the round's own, so every
        // round sees a real change. From 1.0 to 1.5 the height becomes 45 + 150 + 2 = 197.
        overlay->setScale (dialog.getScale());
        EXPECT_EQ (dialog.getTitleBarHeight(), scale == 1.0f ? 45 : 30);
        EXPECT_EQ (dialog.getHeight(), dialog.getTitleBarHeight() + overlay->getHeight() + 2);
    }
}

TEST_F (VEKDialogTest, CloseButtonTellsListenersLastFirstAndStopsOnceOneDeletesTheDialog)
{
    std::vector<DialogListener*> calls;
    {
        auto dialog = std::make_unique<VEKDialog> ("PROBE", new ProbeOverlay(), 1.0f);
        DialogListener first (calls), second (calls);
        dialog->addListener (&first);
        dialog->addListener (&second);
        // Added twice on purpose: the expected calls list second only once, so a repeated
        // registration has no effect.
        dialog->addListener (&second);
        dialog->closeButtonPressed();
        EXPECT_EQ (calls, (std::vector<DialogListener*> { &second, &first }));
        EXPECT_TRUE (dialog->isVisible()) << "the dialog leaves closing to its listeners";
        EXPECT_TRUE (dialog->isOnDesktop());
    }

    calls.clear();
    // Held by a SafePointer, which turns null when the component dies. A unique_ptr would delete
    // the dialog a second time after the listener has done so.
    juce::Component::SafePointer<VEKDialog> dialog (new VEKDialog ("PROBE", new ProbeOverlay(), 1.0f));
    DialogListener keeps (calls), deletes (calls, true);
    dialog->addListener (&keeps);
    // Added last and so called first. It deletes the dialog, and the round must end there without
    // reaching keeps or reading the dialog's members again.
    dialog->addListener (&deletes);
    dialog->closeButtonPressed();
    EXPECT_EQ (dialog.getComponent(), nullptr);
    EXPECT_EQ (calls, (std::vector<DialogListener*> { &deletes }));
}

TEST_F (VEKDialogTest, DeletingTheDialogDeletesItsOverlay)
{
    auto* overlay = new ProbeOverlay();
    // The raw pointer dangles once the dialog is gone, so the overlay's end is observed through a
    // SafePointer taken beforehand.
    juce::Component::SafePointer<juce::Component> watch (overlay);
    delete new VEKDialog ("PROBE", overlay, 1.25f);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

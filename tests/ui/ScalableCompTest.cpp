/*
 * Checks when a scalable component lays itself out again, and how a view built on it derives its
 * content area, its range span and its handling of clicks. Layouts are counted by a subclass that
 * can also clear the layout flag, so a test can tell a newly raised flag from one left over.
 */
#include "tests/support/GuiTestSupport.h"
#include "ui/ScalableView.h"

namespace
{
    struct CountingComp : ScalableComp
    {
        void resized() override
        {
            // The base class goes first so that its own handling of the resize still happens; the
            // count only adds to it.
            ScalableComp::resized();
            ++layouts;
        }
        void markLaidOut() { needsLayout = false; }
        int layouts = 0;
    };

    using ScalableCompTest = testsupport::GuiTest;
}

TEST_F (ScalableCompTest, ANewScaleLaysOutOnceAndARepeatedOneOnlyWhenForced)
{
    CountingComp comp;
    comp.markLaidOut();

    // A new component is already at scale 1, so neither call changes anything.
    comp.setScale (1.0f);
    comp.applyScale (1.0f, false);
    EXPECT_EQ (comp.layouts, 0);
    EXPECT_FALSE (comp.isLayoutNeeded());

    comp.setScale (1.25f);
    EXPECT_EQ (comp.layouts, 1);
    EXPECT_EQ (comp.getScale(), 1.25f);
    EXPECT_TRUE (comp.isLayoutNeeded());

    // With the flag cleared, the check after the forced call proves that forcing raises it again
    // even at an unchanged scale.
    comp.markLaidOut();
    comp.setScale (1.25f);
    EXPECT_EQ (comp.layouts, 1);
    comp.applyScale (1.25f, true);
    EXPECT_EQ (comp.layouts, 2);
    EXPECT_TRUE (comp.isLayoutNeeded());

    comp.applyScale (1.5f, false);
    EXPECT_EQ (comp.layouts, 3);
    EXPECT_EQ (comp.getScale(), 1.5f);
}

TEST_F (ScalableCompTest, ViewContentAreaFollowsInsetsAndSize)
{
    ScalableView view;
    EXPECT_TRUE (view.getContentArea().isEmpty());

    view.setSize (100, 50);
    EXPECT_EQ (view.getContentArea(), juce::Rectangle<float> (0, 0, 100, 50));
    // Insets come off both sides: 100 - 10 - 10 = 80 wide and 50 - 5 - 5 = 40 high.
    view.setInsets (10, 5, 10, 5);
    EXPECT_EQ (view.getContentArea(), juce::Rectangle<float> (10, 5, 80, 40));
    view.setSize (120, 60);
    EXPECT_EQ (view.getContentArea(), juce::Rectangle<float> (10, 5, 100, 50));
    // The scale does not multiply the insets; they stay as given.
    view.applyScale (1.5f, false);
    EXPECT_EQ (view.getContentArea(), juce::Rectangle<float> (10, 5, 100, 50));
}

TEST_F (ScalableCompTest, ViewRangeStartsAtMinus40To0WithItsSpan)
{
    ScalableView view;
    EXPECT_EQ (view.getRangeLower(), -40.0f);
    EXPECT_EQ (view.getRangeUpper(), 0.0f);
    EXPECT_EQ (view.getRangeSpan(), 40.0f);

    view.setRange (-60.0f, 6.0f);
    EXPECT_EQ (view.getRangeSpan(), 66.0f);
}

TEST_F (ScalableCompTest, ViewLetsClicksThroughToWhatLiesBeneath)
{
    juce::Component parent;
    parent.setSize (100, 100);
    // getComponentAt passes over invisible components, so the parent must be visible to be found.
    parent.setVisible (true);
    ScalableView view;
    juce::Component child;
    parent.addAndMakeVisible (view);
    view.setBounds (parent.getLocalBounds());
    view.addAndMakeVisible (child);
    // The child fills the view, so the point hits all three, and both the view and its child have
    // to let it through.
    child.setBounds (view.getLocalBounds());

    EXPECT_EQ (parent.getComponentAt (50, 50), &parent);
}

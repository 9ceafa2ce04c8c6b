#include "inspection/InspectionPage.h"

#include "dsp/ExtremaTracker.h"
#include "editor/SystemOpener.h"
#include "framework/ParamStateManager.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tests/support/FullDisk.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SyntheticMouse.h"
#include "tests/support/TestSupport.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    using P = ProductParameters;


    // Counts the callbacks it receives, so a test can tell one notification from none or from a
    // double one.
    struct PageRecorder : InspectionPage::Listener
    {
        int closed = 0, refreshes = 0, nameChanges = 0, menus = 0;
        void pageClosed() override { ++closed; }
        void coarseModelRefreshRequested() override { ++refreshes; }
        void projectNameChanged (juce::TextEditor&) override { ++nameChanges; }
        void contextMenuRequested (const juce::MouseEvent&) override { ++menus; }
    };

    /** What the page did to the outside world. */
    struct World
    {
        std::vector<juce::String> opened;
        std::vector<juce::String> errors;
        // Times in seconds the page sent to the host, in order. The length matters as much as the
        // values: a move that must not reach the host shows up as one entry too many.
        std::vector<double> hostCursor;
        // False at the start, so a test that wants the Write toggles has to set it before the
        // setMode call that reads it.
        bool canControl = false;
        // The page's clock in milliseconds. It moves when a test adds to it, which makes the glide
        // steps exact numbers.
        double nowMs = 1000.0;
        juce::ModifierKeys mods;
        // Handed back by the save chooser. Left as an empty File it plays a cancelled dialog.
        juce::File chosenFile;
        std::vector<juce::File> chooserStarts;
        bool openerSucceeds = true;
        std::vector<juce::PopupMenu> menus;
        // The page's callback for the last menu shown. A test calls it with an item id to play the
        // user's choice, or with 0 for a dismissed menu.
        std::function<void (int)> menuResult;
    };

    // Holds a page and its processor for the length of a test. A test may drop the page and call
    // makePage again: the processor, its settings and the World stay, so the new page meets what
    // the old one left behind.
    class InspectionPageTest : public testsupport::GuiTest
    {
    protected:
        /** Runs the message loop for ms, and on until the page's play-head moves have arrived (a loaded machine
            can take longer than ms to deliver them). */
        void pump (int ms = 20)
        {
            // This first run also delivers clicks, because triggerClick posts a message and does
            // not call the handler itself.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
            // At most 400 rounds of 5 ms, about 2 seconds, so a move that does not arrive ends in
            // a failed expectation and not in a hang. The null check covers a test that has
            // dropped its page.
            for (int i = 0; i < 400 && page != nullptr && page->playHeadOverlay.getPendingNotifications() > 0; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        // The settings file is deleted and reloaded before the page exists, so values saved by an
        // earlier test cannot reach it. The processor comes first because the page is built on
        // references to it and to its state manager, and appData has to be set before makePage
        // copies it into the services.
        void SetUp() override
        {
            processor = std::make_unique<VekSulcatoCvAudioProcessor>();
            auto& state = processor->getStateManager();
            state.getConfFile().deleteFile();
            state.reloadConfIfChanged();
            appData = testsupport::makeTemporaryFolder ("appdata");
            page = makePage();
        }

        // The page goes first: it saves the current view as it is destroyed and needs the
        // processor's state manager for that.
        void TearDown() override
        {
            page.reset();
            processor.reset();
        }

        // Builds a page at its scale 1 size, 1096 by 664, with services that write to the World or
        // read from it. The lambdas capture the fixture and look at the World when called, so a
        // test can change an answer, such as canControl or the clock, without making a new page.
        std::unique_ptr<InspectionPage> makePage()
        {
            InspectionPage::Services services;
            services.opener = [this] (const juce::String& target) { world.opened.push_back (target); return world.openerSucceeds; };
            services.chooseSaveFile = [this] (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                              std::function<void (const juce::File&)> then)
            {
                EXPECT_EQ (title, "Save Report");
                EXPECT_EQ (pattern, "*.html");
                world.chooserStarts.push_back (start);
                // The answer comes back inside the call, where a real dialog would answer later.
                // World.chosenFile therefore has to be set before the export click is pumped.
                then (world.chosenFile);
            };
            services.clock = [this] { return world.nowMs; };
            services.modifierKeys = [this] { return world.mods; };
            services.reportError = [this] (const juce::String& text) { world.errors.push_back (text); };
            services.canControlTransport = [this] { return world.canControl; };
            services.moveHostCursor = [this] (double t) { world.hostCursor.push_back (t); };
            services.appDataFolder = appData;
            services.showMenu = [this] (const juce::PopupMenu& menu, juce::Point<int>, std::function<void (int)> then)
            {
                // The menu is kept and not shown, so nothing waits for a user. The callback is
                // stored until the test picks an item.
                world.menus.push_back (menu);
                world.menuResult = std::move (then);
            };
            auto p = std::make_unique<InspectionPage> (processor->getStateManager(), *processor, services);
            p->setBounds (0, 0, 1096, 664);
            return p;
        }

        ParamStateManager& state() { return processor->getStateManager(); }

        // Takes the value in the parameter's own terms, such as a choice index, and converts it to
        // the normalised range that the state manager expects.
        void setParameter (int index, double value)
        {
            state().setParameterNormalised (index, (float) state().valueToNormalised (index, value));
        }

        // Reads a stored setting as text. The result of getSetting is dropped, so a key that it
        // does not fill compares as an empty string.
        juce::String setting (const char* section, const char* key)
        {
            juce::String v;
            state().getSetting (section, key, v);
            return v;
        }

        /** A side of n statistics records at 195 per second, radius shrinking inwards. */
        void feedStatistics (int n)
        {
            // The records are shared with the view through a shared_ptr, so they stay alive after
            // this function returns.
            auto records = std::make_shared<std::vector<DiscStatsRecord>>();
            for (int i = 0; i < n; ++i)
            {
                DiscStatsRecord r;
                // Radius, width, velocity and land are in metres and metres per second. The rows
                // show 0.00006 as 60.0 micrometres and 0.1 as 10.0 cm/s.
                r.radius = 0.146 - 0.00001 * i;
                r.width = 0.00006;
                r.velocity = 0.1;
                // The first ten records have no land, marked by -1. At 195 records per second they
                // cover the first 0.05 s, so a play head at 0 meets one of them and a play head at
                // 2.0 s, record 390, does not.
                r.land = i < 10 ? -1.0 : 0.00002;
                records->push_back (r);
            }
            page->microscopeView.setSampleRate (195.0);
            page->microscopeView.setDiscStatistics (records);
            // One silent channel for each of the four heat maps, one sample per record. The length
            // gives the page its total time: 195 * 10 records make 10 seconds.
            juce::AudioBuffer<float> heat (4, n);
            heat.clear();
            page->setWaveformSource (heat, 195.0, 0.0);
        }

        /** n groove records at rate per second, one revolution of 33 1/3 rpm = 1.8 s. */
        GrooveBuffer::Buffer::Ptr feedGroove (int n, double rate)
        {
            GrooveBuffer::Buffer::Ptr groove (new GrooveBuffer::Buffer());
            for (int i = 0; i < n; ++i)
            {
                GrooveRecord r;
                // The spiral moves inwards by 1.0e-7 m per record. At 1000 records per second a
                // revolution is 1800 records, so neighbouring turns lie 0.00018 m apart, and a
                // groove of 0.00006 m leaves about 0.00012 m of land between them.
                r.centre = 0.14 - 1.0e-7 * i;
                // Even records are 0.00006 m wide and odd ones 0.000059 m. A test that expects a
                // width of exactly 60.0 has to stop on an even record.
                r.wallA = r.centre - 0.00003 + 1.0e-6 * (i % 2);
                r.wallB = r.centre + 0.00003;
                // The fraction of a turn, starting again at 0 after each revolution. With a rate
                // of 1000, record 900 has phase 0.5 and record 1800 is back at 0.
                r.phase = std::fmod (i / (rate * 1.8), 1.0);
                groove->records.push_back (r);
            }
            // fill says how many of the records are valid and has to agree with the number pushed
            // above.
            groove->fill = (std::uint64_t) n;
            groove->rate = rate;
            page->microscopeView.setSampleRate (rate);
            page->microscopeView.setGrooveData (groove, 0.0);
            // The waveform has as many samples as there are records, at the same rate, so the
            // overview and the microscope cover the same stretch of time.
            juce::AudioBuffer<float> audio (2, n);
            audio.clear();
            page->setWaveformSource (audio, rate, 0.0);
            return groove;
        }

        // Members are destroyed in reverse order, so the World, which the page's services write
        // to, outlives the page and the processor even without TearDown.
        World world;
        juce::File appData;
        std::unique_ptr<VekSulcatoCvAudioProcessor> processor;
        std::unique_ptr<InspectionPage> page;
    };

    // Gives the names used in the layout fixture their components. A name in the fixture without
    // an entry here stops the layout test, so the two have to change together.
    std::map<juce::String, juce::Component*> namedChildren (InspectionPage& p)
    {
        return {
            { "microscopeView", &p.microscopeView }, { "reticleLabel", &p.reticleLabel }, { "markerCombo", &p.markerCombo },
            { "magnificationLabel", &p.magnificationLabel }, { "viewZoomAButton", &p.viewZoomAButton },
            { "viewZoomBButton", &p.viewZoomBButton }, { "viewZoomCButton", &p.viewZoomCButton }, { "viewZoomSlider", &p.viewZoomSlider },
            { "zoomButton", &p.zoomButton }, { "dollyButton", &p.dollyButton }, { "camAngleLabel", &p.camAngleLabel },
            { "viewAngleAButton", &p.viewAngleAButton }, { "viewAngleBButton", &p.viewAngleBButton },
            { "viewAngleCButton", &p.viewAngleCButton }, { "camAngleSlider", &p.camAngleSlider }, { "lightLabel", &p.lightLabel },
            { "lightIllustration", &p.lightIllustration }, { "lightAngleSlider", &p.lightAngleSlider },
            { "wireframeButton", &p.wireframeButton }, { "meshLabel", &p.meshLabel }, { "meshQualityCombo", &p.meshQualityCombo },
            { "heatMapLabel", &p.heatMapLabel }, { "excursionButton", &p.excursionButton }, { "widthButton", &p.widthButton },
            { "velocityButton", &p.velocityButton }, { "landButton", &p.landButton }, { "legend", &p.legend },
            { "positionCaption", &p.positionCaption }, { "positionValue", &p.positionValue }, { "positionTotal", &p.positionTotal },
            { "jumpToStartButton", &p.jumpToStartButton }, { "jumpToEndButton", &p.jumpToEndButton },
            { "revolutionCaption", &p.revolutionCaption }, { "revolutionValue", &p.revolutionValue },
            { "revolutionTotal", &p.revolutionTotal }, { "jumpToPrevGrooveButton", &p.jumpToPrevGrooveButton },
            { "jumpToNextGrooveButton", &p.jumpToNextGrooveButton }, { "syncLabel", &p.syncLabel },
            { "playheadReadGrooveButton", &p.playheadReadGrooveButton }, { "playheadWriteGrooveButton", &p.playheadWriteGrooveButton },
            { "playheadReadCoarseButton", &p.playheadReadCoarseButton }, { "playheadWriteCoarseButton", &p.playheadWriteCoarseButton },
            { "waveformZoomSlider", &p.waveformZoomSlider }, { "waveformGroove", &p.waveformGroove }, { "rulers", &p.rulers },
            { "playHeadOverlay", &p.playHeadOverlay }, { "overviewScrollBar", &p.overviewScrollBar }, { "titleLabel", &p.titleLabel },
            { "coarseModelRefreshButton", &p.coarseModelRefreshButton }, { "discSideLabel", &p.discSideLabel },
            { "microscopeInfoArea", &p.microscopeInfoArea }, { "projectNameInput", &p.projectNameInput },
            { "viewReportButton", &p.viewReportButton }, { "exportReportButton", &p.exportReportButton },
            { "cutterIllustration", &p.cutterIllustration }, { "microscopeCloseButton", &p.microscopeCloseButton },
        };
    }
}

//==============================================================================
TEST_F (InspectionPageTest, EveryChildSitsWhereTheLayoutTablesPutItAtEveryScaleInBothModes)
{
    const auto fixture = juce::File (SULCATO_INSPECTION_FIXTURES_DIR).getChildFile ("inspection_page_layout.txt");
    // A line holds seven fields: scale, mode, child name, x, y, width and height.
    juce::StringArray lines;
    fixture.readLines (lines);
    auto children = namedChildren (*page);
    int checked = 0;
    for (const float s : { 1.0f, 1.25f, 1.5f })
        for (const bool microscope : { true, false })
        {
            page->setMode (microscope);
            page->setScale (s);
            page->setBounds (0, 0, (int) (1096 * s + 0.5f), (int) (664 * s + 0.5f));
            // JUCE calls resized from setBounds when the size changes. The second mode at a scale
            // has the same size as the first, so the layout is asked for directly.
            page->resized();
            // The scale is written with two decimals to match the fixture, for example "1.25
            // microscope " or "1.00 statistics ".
            const auto prefix = juce::String (s, 2) + (microscope ? " microscope " : " statistics ");
            for (const auto& line : lines)
            {
                if (! line.startsWith (prefix))
                    continue;
                const auto fields = juce::StringArray::fromTokens (line, " ", {});
                ASSERT_EQ (fields.size(), 7) << line;
                auto it = children.find (fields[2]);
                // An assertion, because the iterator is dereferenced next and an unknown name
                // would give the end of the map.
                ASSERT_NE (it, children.end()) << line;
                EXPECT_EQ (it->second->getBounds(), juce::Rectangle<int> (fields[3].getIntValue(), fields[4].getIntValue(),
                                                                          fields[5].getIntValue(), fields[6].getIntValue()))
                    << line;
                // The fixture lists a child under a mode in which it is shown, so a hidden one is
                // an error even if its bounds are right.
                EXPECT_TRUE (it->second->isVisible()) << line.toStdString();
                ++checked;
            }
        }
    // If the fixture were absent or its prefixes changed, no line would match and the loop would
    // pass without comparing anything. This count catches that.
    EXPECT_GT (checked, 200);

    // The loop ended at scale 1.5, so the page goes back to scale 1 before the fixed numbers
    // below.
    page->setScale (1.0f);
    page->setBounds (0, 0, 1096, 664);
    EXPECT_EQ (page->microscopeView.getBounds(), juce::Rectangle<int> (7, 6, 548, 479));
    EXPECT_EQ (page->waveformGroove.getBounds(), juce::Rectangle<int> (6, 525, 1084, 105));
    // Table rows: header at 0, the first data row at R(24) + R(4), then every R(24).
    EXPECT_EQ (page->getRow (InspectionPage::headerRow).getBounds(), juce::Rectangle<int> (0, 0, 404, 24));
    EXPECT_EQ (page->getRow (InspectionPage::diameterRow).getY(), 28);
    // Land is the fourth row below the diameter: 28 + 4 * 24 = 124.
    EXPECT_EQ (page->getRow (InspectionPage::landRow).getY(), 124);
}

// Compares pixels, not layout numbers: the field is drawn to an image, the same words are drawn to
// a reference image, and the bounds of the ink in both have to agree within a pixel or two.
TEST_F (InspectionPageTest, TheProjectNameScalesWithThePageAndStandsInTheMiddleOfItsField)
{
    /** Where ink lies in an image: the bounds of the pixels unlike the background, away from the edges. */
    const auto inkIn = [] (const juce::Image& image, juce::Colour background, int margin)
    {
        juce::Rectangle<int> ink;
        const auto inside = image.getBounds().reduced (margin);
        // A pixel counts as ink when its brightness differs from the background by more than 0.2,
        // which leaves out the faintest edge pixels of the smoothed letters.
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                if (std::abs (image.getPixelAt (x, y).getBrightness() - background.getBrightness()) > 0.2f)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        return ink;
    };

    auto& field = page->projectNameInput;
    const auto background = field.findColour (juce::TextEditor::backgroundColourId);
    for (const float s : { 1.0f, 1.25f, 1.5f })
    {
        page->setScale (s);
        page->setBounds (0, 0, (int) (1096 * s + 0.5f), (int) (664 * s + 0.5f));
        // The field is 24, 30 and 36 pixels high at the three scales.
        ASSERT_EQ (field.getHeight(), (int) (24 * s + 0.5f));
        for (const auto* text : { "Night Drive LP", "" }) // typed, and the hint "Project Name"
        {
            SCOPED_TRACE (juce::String (s) + " " + text);
            field.setText (text, false);
            // The outline stays out of the count.
            const auto ink = inkIn (field.createComponentSnapshot (field.getLocalBounds()), background, (int) std::ceil (2.0f * s));

            // The same words as a label would draw them: the regular face at 14 px times the scale, the line
            // centred in the field's height.
            juce::Image reference (juce::Image::RGB, field.getWidth(), field.getHeight(), true);
            {
                juce::Graphics g (reference);
                g.fillAll (background);
                g.setColour (juce::Colours::white);
                g.setFont (EmbeddedFonts::getRegularFont (14.0f * s));
                // An empty text is drawn as the hint, since that is what the field shows then. The
                // inset of 8 pixels needs no exact match, because the left edge of the ink is not
                // compared.
                g.drawText (juce::String (text).isEmpty() ? "Project Name" : text, reference.getBounds().withTrimmedLeft (8),
                            juce::Justification::centredLeft, false);
            }
            // The reference has no outline, so nothing has to be cut off its edges.
            const auto expected = inkIn (reference, background, 0);
            EXPECT_NEAR (ink.getY(), expected.getY(), 1.0);
            EXPECT_NEAR (ink.getBottom(), expected.getBottom(), 1.0);
            EXPECT_NEAR (ink.getWidth(), expected.getWidth(), 2.0);
        }
    }
}

TEST_F (InspectionPageTest, EachModeShowsItsOwnChildren)
{
    const std::vector<juce::Component*> microscopeOnly { &page->wireframeButton, &page->meshLabel, &page->meshQualityCombo,
                                                         &page->lightLabel, &page->lightAngleSlider, &page->lightIllustration,
                                                         &page->cutterIllustration, &page->playheadReadGrooveButton,
                                                         &page->playheadWriteGrooveButton };
    const std::vector<juce::Component*> statisticsOnly { &page->excursionButton, &page->widthButton, &page->velocityButton,
                                                         &page->landButton, &page->heatMapLabel, &page->legend,
                                                         &page->projectNameInput, &page->viewReportButton, &page->exportReportButton,
                                                         &page->coarseModelRefreshButton, &page->playheadReadCoarseButton,
                                                         &page->playheadWriteCoarseButton, &page->discSideLabel };
    // Statistics comes twice so that both directions of the switch are tested. A child left
    // visible by the microscope mode would show in the third round.
    for (const bool microscope : { false, true, false })
    {
        page->setMode (microscope);
        EXPECT_EQ (page->isMicroscopeMode(), microscope);
        EXPECT_EQ (page->titleLabel.getText(), microscope ? "Groove Microscope" : "Disc Statistics");
        EXPECT_EQ (page->microscopeView.isMicroscopeMode(), microscope);
        for (auto* c : microscopeOnly)
            EXPECT_EQ (c->isVisible(), microscope) << c->getName();
        for (auto* c : statisticsOnly)
            EXPECT_EQ (c->isVisible(), ! microscope) << c->getName();
        // The casts give the braced list one element type. These children belong to both modes.
        for (auto* c : { static_cast<juce::Component*> (&page->microscopeView), static_cast<juce::Component*> (&page->syncLabel),
                         static_cast<juce::Component*> (&page->microscopeInfoArea), static_cast<juce::Component*> (&page->waveformGroove) })
            EXPECT_TRUE (c->isVisible());
        // A channel that is not selected is grey on the statistics page.
        const auto numbers = page->getRow (InspectionPage::velocityRow).getValueLabel().findColour (juce::Label::textColourId);
        EXPECT_EQ (numbers, microscope ? Palette::white : Palette::grey);
    }

    // Clicks pass through the page where it shows nothing.
    EXPECT_TRUE (page->hitTest (10, 10)) << "the microscope";
    EXPECT_FALSE (page->hitTest (1094, 200)) << "between the right column's children";
}

// Clicks toggles in an order with repeats, then checks that the toggles, the microscope's heat
// map, the overview and the table rows all follow the same channel number.
TEST_F (InspectionPageTest, ExactlyOneHeatMapToggleIsOnAfterAnyClick)
{
    page->setMode (false);
    feedStatistics (400);
    auto toggles = page->getHeatMapButtons();
    // The repeated 1 and 2 click a toggle that is already on. It has to stay on, or no channel
    // would be selected.
    for (int clicked : { 1, 1, 3, 0, 2, 2 })
    {
        toggles[(size_t) clicked]->triggerClick();
        pump (20);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (toggles[(size_t) i]->getToggleState(), i == clicked) << "clicked " << clicked << ", toggle " << i;
        EXPECT_EQ (page->microscopeView.getHeatMapChannel(), clicked);
        EXPECT_EQ (page->getOverviewChannel(), clicked);
        for (int i = 0; i < 4; ++i)
        {
            // The four channel rows follow one another in the order of the toggles, so
            // excursionRow + i belongs to toggle i. Inserting a row between them would break this.
            const auto& row = page->getRow (InspectionPage::excursionRow + i);
            EXPECT_EQ (row.getTitleLabel().findColour (juce::Label::textColourId), i == clicked ? Palette::white : Palette::grey);
            EXPECT_EQ (row.getUnitLabel().findColour (juce::Label::textColourId), Palette::grey);
        }
    }
    // The land legend states its threshold at the bottom.
    toggles[3]->triggerClick();
    pump (20);
    EXPECT_TRUE (page->legend.getLowerText().startsWith ("< "));
    // Full scale for land is 0.00015 m, or 150 micrometres.
    EXPECT_EQ (page->getOverviewFullScale(), 0.00015);

    // A row click selects its channel in the statistics mode only.
    page->rowClicked (&page->getRow (InspectionPage::widthRow));
    EXPECT_TRUE (page->widthButton.getToggleState());
    // The diameter has no heat map, so a click on its row leaves the width selected.
    page->rowClicked (&page->getRow (InspectionPage::diameterRow));
    EXPECT_TRUE (page->widthButton.getToggleState());
}

// Sets an angle in Dolly mode, goes to Zoom mode, where the angle is fixed and its controls are
// dimmed, and comes back to see that the earlier angle was kept.
TEST_F (InspectionPageTest, ZoomAndDollyAreOppositesAndZoomModeHoldsTheCameraAt90)
{
    page->setMode (true); // fresh settings: Dolly on
    EXPECT_TRUE (page->dollyButton.getToggleState());
    EXPECT_FALSE (page->zoomButton.getToggleState());
    // Any angle other than 90 would do. It has to differ from the held one, or the return to it
    // could not be seen.
    page->camAngleSlider.setValue (30.0, juce::sendNotificationSync);

    page->zoomButton.triggerClick();
    pump (20);
    EXPECT_TRUE (page->zoomButton.getToggleState());
    EXPECT_FALSE (page->dollyButton.getToggleState());
    EXPECT_FALSE (page->microscopeView.isDollyMode());
    EXPECT_EQ (page->camAngleSlider.getValue(), 90.0);
    // The slider's 90 degrees is the view's elevation 0, so the two numbers are not
    // interchangeable.
    EXPECT_FLOAT_EQ (page->microscopeView.getElevation(), 0.0f);
    for (auto* c : { static_cast<juce::Component*> (&page->camAngleSlider), static_cast<juce::Component*> (&page->viewAngleAButton),
                     static_cast<juce::Component*> (&page->viewAngleCButton) })
    {
        EXPECT_FALSE (c->isEnabled());
        // JUCE keeps a component's alpha in eight bits, so 0.3 reads back as 76/255 or 77/255.
        // Both lie within 0.005.
        EXPECT_NEAR (c->getAlpha(), 0.3f, 0.005f);
    }
    EXPECT_NEAR (page->camAngleLabel.getAlpha(), 0.3f, 0.005f);

    page->dollyButton.triggerClick();
    pump (20);
    EXPECT_FALSE (page->zoomButton.getToggleState());
    EXPECT_TRUE (page->microscopeView.isDollyMode());
    EXPECT_EQ (page->camAngleSlider.getValue(), 30.0) << "the angle comes back";
    EXPECT_TRUE (page->camAngleSlider.isEnabled());
    EXPECT_NEAR (page->camAngleSlider.getAlpha(), 1.0f, 0.005f);

    page->viewAngleBButton.triggerClick();
    pump (20);
    EXPECT_EQ (page->camAngleSlider.getValue(), 15.0);
    page->viewZoomBButton.triggerClick();
    pump (20);
    EXPECT_FLOAT_EQ (page->microscopeView.getZoom(), 700.0f);
}

// Fills one of five trackers, gives them to the page and follows the width row's jump button
// through the stored positions. The other four stay empty to show what a row does without
// extremes.
TEST_F (InspectionPageTest, ExtremeJumpsCycleThroughTheirPositionsAndBackToTheFirst)
{
    page->setMode (false);
    feedStatistics (195 * 60);
    ExtremaTracker landMin (false), excursionMax, widthMin (false), widthMax, velocityMax;
    // The position is given as a record number and the row turns it into seconds with the rate:
    // 195 * 10 at 195 per second is 10.0. The values fall from one entry to the next, so the
    // largest is visited first.
    widthMax.add (0.0001, 195 * 10, 1);
    widthMax.add (0.00009, 195 * 20, 1);
    widthMax.add (0.00008, 195 * 30, 1);
    page->clearStatsRows();
    page->setExtremes (landMin, excursionMax, widthMin, widthMax, velocityMax, 195.0);

    auto& width = page->getRow (InspectionPage::widthRow);
    EXPECT_EQ (width.getMaxPositions(), (std::vector<double> { 10.0, 20.0, 30.0 }));
    EXPECT_TRUE (width.getMaxJumpButton().isVisible());
    EXPECT_EQ (width.getMinLabel().getText(), "...") << "empty tracker";
    EXPECT_FALSE (width.getMinJumpButton().isVisible());
    EXPECT_EQ (page->getRow (InspectionPage::landRow).getMinLabel().getText(), "...");
    // The diameter row takes nothing from the trackers. The fed radius shrinks from the first
    // record on, so the largest diameter lies at time 0.
    EXPECT_EQ (page->getRow (InspectionPage::diameterRow).getMaxPositions(), (std::vector<double> { 0.0 }));

    // Another channel is selected first, so that the width toggle found on below can be credited
    // to the jump.
    page->velocityButton.triggerClick();
    pump (20);
    std::vector<double> visited;
    // Four clicks on three positions: the fourth has to return to the first.
    for (int i = 0; i < 4; ++i)
    {
        width.getMaxJumpButton().triggerClick();
        pump();
        visited.push_back (page->playHeadOverlay.getPosition());
    }
    EXPECT_EQ (visited, (std::vector<double> { 10.0, 20.0, 30.0, 10.0 }));
    EXPECT_TRUE (page->widthButton.getToggleState()) << "a jump selects the row's heat map";
    EXPECT_EQ (page->positionValue.getText(), "00:10.000");

    page->clearStatsRows();
    // Cleared rows show "-", while a tracker without entries shows "...". The two states have to
    // stay distinct.
    EXPECT_EQ (width.getMaxLabel().getText(), "-");
    EXPECT_FALSE (width.getMaxJumpButton().isVisible());
}

// Reads the page right after setMode on an empty settings file, first in one mode and then in the
// other. The marker defaults differ, which shows that the modes do not share them.
TEST_F (InspectionPageTest, AFreshSettingsFileGivesTheDefaultsOfBothModes)
{
    page->setMode (true);
    EXPECT_FLOAT_EQ (page->microscopeView.getZoom(), 32.0f);
    EXPECT_EQ (page->camAngleSlider.getValue(), 90.0);
    EXPECT_TRUE (page->dollyButton.getToggleState());
    EXPECT_FALSE (page->zoomButton.getToggleState());
    EXPECT_EQ (page->markerCombo.getText(), "Ruler");
    EXPECT_EQ (page->lightAngleSlider.getValue(), 40.0);
    EXPECT_EQ (page->getLightColourIndex(), 0);
    EXPECT_FALSE (page->wireframeButton.getToggleState());
    pump();
    EXPECT_EQ (page->meshQualityCombo.getText(), "Very Low");
    EXPECT_FALSE (page->playheadReadGrooveButton.getToggleState());
    EXPECT_FALSE (page->playheadWriteGrooveButton.getToggleState());
    EXPECT_FALSE (page->playheadWriteGrooveButton.isEnabled()) << "no transport control";
    EXPECT_EQ (page->getPreRollRevolutions(), 0.0);
    EXPECT_TRUE (page->areViewSettingsRestored());

    page->setMode (false);
    EXPECT_EQ (page->markerCombo.getText(), "Hair Cross");
    EXPECT_TRUE (page->excursionButton.getToggleState());
    EXPECT_TRUE (page->playheadReadCoarseButton.getToggleState());
    EXPECT_FALSE (page->playheadWriteCoarseButton.getToggleState());
    EXPECT_EQ (page->getPreRollRevolutions(), 0.0);
}

// Changes the microscope view, closes it, changes the statistics view and destroys the page. A new
// page on the same processor then has to restore both modes.
TEST_F (InspectionPageTest, ViewSettingsRoundTripPerMode)
{
    page->setMode (true);
    page->zoomButton.triggerClick();
    page->markerCombo.setSelectedId (3, juce::sendNotificationSync);
    page->lightAngleSlider.setValue (55.0, juce::sendNotificationSync);
    page->lightIllustration.setColourIndex (2, true);
    page->wireframeButton.triggerClick();
    page->meshQualityCombo.setSelectedId (4, juce::sendNotificationSync);
    page->viewZoomBButton.triggerClick();
    pump (20);
    page->microscopeCloseButton.triggerClick();
    pump (20);
    // Settings are stored as text, and choices by their combo id or index. A viewMagMode of "0"
    // stands for Zoom mode.
    EXPECT_EQ (setting ("microscopeView", "viewMagMode"), "0");
    EXPECT_EQ (setting ("microscopeView", "markers"), "3");
    EXPECT_EQ (setting ("microscopeView", "meshDetail"), "4");
    EXPECT_EQ (setting ("microscopeView", "wireframe"), "1");
    EXPECT_EQ (setting ("microscopeView", "lightColour"), "2");

    page->setMode (false);
    page->landButton.triggerClick();
    pump (20);
    page.reset(); // saves the current mode's view

    // The new page shares nothing with the old one but the processor and the World, so what it
    // shows next came from the stored settings.
    page = makePage();
    // The statistics view is restored first, and the switch to the microscope then has to bring
    // back that mode's own values.
    page->setMode (false);
    EXPECT_TRUE (page->landButton.getToggleState());
    page->setMode (true);
    pump();
    EXPECT_TRUE (page->zoomButton.getToggleState());
    EXPECT_EQ (page->camAngleSlider.getValue(), 90.0);
    EXPECT_NEAR (page->camAngleSlider.getAlpha(), 0.3f, 0.005f);
    EXPECT_EQ (page->markerCombo.getSelectedId(), 3);
    EXPECT_EQ (page->lightAngleSlider.getValue(), 55.0);
    EXPECT_EQ (page->getLightColourIndex(), 2);
    EXPECT_TRUE (page->microscopeView.isWireframe());
    EXPECT_EQ (page->meshQualityCombo.getSelectedId(), 4);
    // Combo ids count from 1 and the view's detail from 0, so id 4 becomes detail 3.
    EXPECT_EQ (page->microscopeView.getMeshDetail(), 3);
    EXPECT_FLOAT_EQ (page->microscopeView.getZoom(), 700.0f);
}

// Puts unusual values into the settings before the page reads them in setMode, then checks which
// are replaced by the default and which are clamped.
TEST_F (InspectionPageTest, StoredOddValuesReadAsTheTablesSay)
{
    struct Case
    {
        const char* key;
        const char* value;
    };
    for (auto [key, value] : { Case { "markers", "0" }, Case { "lightColour", "5" }, Case { "viewMagMode", "0" },
                               Case { "viewZoom", "nan" }, Case { "meshDetail", "9" } })
        state().setSetting ("microscopeView", key, value);
    page->setMode (true);
    pump();
    EXPECT_EQ (page->markerCombo.getSelectedId(), 1) << "markers 0 reads as the default";
    EXPECT_EQ (page->getLightColourIndex(), 2) << "colour 5 is clamped";
    EXPECT_TRUE (page->zoomButton.getToggleState()) << "viewMagMode 0: Zoom mode";
    EXPECT_EQ (page->camAngleSlider.getValue(), 90.0);
    EXPECT_FALSE (page->viewAngleAButton.isEnabled());
    EXPECT_FLOAT_EQ (page->microscopeView.getZoom(), 32.0f) << "a number that is not finite reads as the default";
    // A mesh quality of 9 falls back to the first entry, whereas colour 5 above goes to the last
    // one. The two settings do not share a rule for values out of range.
    EXPECT_EQ (page->meshQualityCombo.getSelectedId(), 1);
}

// Stores both Write settings as on and looks at the statistics page without and with transport
// control. Without it the toggle is off and disabled.
TEST_F (InspectionPageTest, WriteTogglesNeedTransportControl)
{
    state().setSetting ("discModelView", "writeCoarse", "1");
    state().setSetting ("microscopeView", "writeGroove", "1");
    page->setMode (false);
    EXPECT_FALSE (page->playheadWriteCoarseButton.getToggleState());
    EXPECT_FALSE (page->playheadWriteCoarseButton.isEnabled());

    world.canControl = true;
    // Calling setMode again with the same mode makes the page ask for transport control anew. That
    // the toggle comes on also shows that the stored "1" was not overwritten while it was forced
    // off.
    page->setMode (false);
    EXPECT_TRUE (page->playheadWriteCoarseButton.getToggleState());
    EXPECT_TRUE (page->playheadWriteCoarseButton.isEnabled());

    page->playheadReadCoarseButton.triggerClick();
    pump (20);
    EXPECT_EQ (setting ("discModelView", "readCoarse"), "0") << "written at the click";
}

// Checks the menu's texts, picks an entry and follows a jump to the host, whose cursor lands the
// chosen number of revolutions before the page's position.
TEST_F (InspectionPageTest, PreRollMovesTheHostCursorBeforeThePagePosition)
{
    page->setMode (true);
    juce::StringArray texts;
    // The menu is built before the speed changes below, so a revolution lasts 60 / 33.333 = 1.8
    // seconds in its texts.
    const auto menu = page->createPreRollMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts, juce::StringArray ({ "No pre-roll", "Pre-roll 1 revolution (1.8 seconds)", "Pre-roll 2 revolutions (3.6 seconds)",
                                           "Pre-roll 3 revolutions (5.4 seconds)", "Pre-roll 4 revolutions (7.2 seconds)" }));

    setParameter (P::DiscSpeedRPM, 1); // 45 rpm
    // Moves reach the host here with sync on, transport control granted and the Write toggle on.
    // The toggle can be used once control is granted, so that is set before setMode.
    setParameter (P::HostPlayHeadSync, 1);
    world.canControl = true;
    page->setMode (false);
    page->playheadWriteCoarseButton.setToggleState (true, juce::sendNotificationSync);
    feedStatistics (195 * 60);
    page->onPreRollChosen (0);
    EXPECT_EQ (page->getPreRollRevolutions(), 0.0) << "a dismissed menu changes nothing";
    // Item ids are one above the number of revolutions, because 0 is what JUCE returns for a
    // dismissed menu. Id 3 therefore means 2 revolutions.
    page->onPreRollChosen (3);
    EXPECT_EQ (page->getPreRollRevolutions(), 2.0);
    EXPECT_EQ (setting ("discModelView", "prerollCoarse"), "2");

    // The second argument tells where a move comes from: 0 for a move by the editor, 1 for a press
    // by the user in the glide test. The page uses it to keep the editor's moves from going back
    // to the host.
    page->setPlayheadPosition (30.0, 0);
    pump();
    EXPECT_TRUE (world.hostCursor.empty()) << "the editor's own moves never move the host";
    page->jumpToEndButton.triggerClick();
    pump();
    ASSERT_EQ (world.hostCursor.size(), 1u);
    // The side ends at 60 s and a revolution at 45 rpm lasts 60 / 45 = 1.333 s, so two of them put
    // the cursor at about 57.333 s.
    EXPECT_NEAR (world.hostCursor[0], 60.0 - 2.0 * 60.0 / 45.0, 1e-9);

    page->playheadWriteCoarseButton.setToggleState (false, juce::sendNotificationSync);
    page->jumpToStartButton.triggerClick();
    pump();
    EXPECT_EQ (world.hostCursor.size(), 1u) << "Write off";
}

// Tries a right press beside the label and a left press on it before the right press on it, so
// that both the place and the button are shown to matter.
TEST_F (InspectionPageTest, OnlyARightPressOnTheSyncLabelOpensThePreRollMenu)
{
    page->setMode (true);
    testsupport::SyntheticMouse mouse;
    const auto onLabel = page->syncLabel.getBounds().getCentre().toFloat();
    // 100 pixels below the label's centre, which lies outside the label.
    page->mouseDown (mouse.event (*page, onLabel + juce::Point<float> (0, 100), juce::ModifierKeys::rightButtonModifier));
    page->mouseDown (mouse.event (*page, onLabel, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (world.menus.empty());
    page->mouseDown (mouse.event (*page, onLabel, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ (world.menus.size(), 1u);
    EXPECT_EQ (world.menus[0].getNumItems(), 5);
    // Plays the choice of the second entry, 1 revolution. In the microscope mode it is stored as
    // prerollGroove, apart from the prerollCoarse of the statistics mode.
    world.menuResult (2);
    EXPECT_EQ (page->getPreRollRevolutions(), 1.0);
    EXPECT_EQ (setting ("microscopeView", "prerollGroove"), "1");
}

//==============================================================================
TEST_F (InspectionPageTest, TheReportIsEscapedUtf8WithCrlfAndOpensAsOneArgument)
{
    page->setMode (false);
    // The name holds a letter of two UTF-8 bytes and the characters that HTML has to escape, with
    // spaces at both ends.
    page->projectNameInput.setText (juce::CharPointer_UTF8 ("  Caf\xc3\xa9 <Live> & more  "), false);
    page->viewReportButton.triggerClick();
    pump (20);
    const auto file = appData.getChildFile ("Quorvane Labs/Sulcato/Sulcato Report.html");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock bytes;
    // The file is read as bytes because JUCE's own text reading skips a byte-order mark, and the
    // check for one could then not fail.
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    // The next line reads the first three bytes, so a shorter file has to stop the test here.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_FALSE (data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) << "no byte-order mark";
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    EXPECT_TRUE (text.contains (juce::CharPointer_UTF8 ("Caf\xc3\xa9 &lt;Live&gt; &amp; more")));
    EXPECT_FALSE (text.contains ("<Live>"));
    // Once the CRLF pairs are gone, any line feed left over stood alone. The check after next
    // makes sure there were pairs at all, since a file of one line would pass this one too.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CRLF";
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (testsupport::parsesAsStrictHtml (text));
    // The opener was called once with the whole path, although the path contains spaces.
    EXPECT_EQ (world.opened, std::vector<juce::String> { file.getFullPathName() });
    EXPECT_TRUE (world.errors.empty());

    // A path that a shell would act on stays one argument of xdg-open.
    const juce::String hostile = "/tmp/a \"b\" $(touch x) `y`/Sulcato Report.html";
    EXPECT_EQ (SystemOpener::commandFor (hostile), juce::StringArray (juce::String ("xdg-open"), hostile));
}

// Puts an old report in place, fills the disk and asks for a new one, by the view button and by
// the export. The page has to report one error that names the file and leave the folder as it was.
TEST_F (InspectionPageTest, AReportOnAFullDiskIsRefusedWithAMessageAndLosesNothing)
{
    page->setMode (false);
    const auto exports = testsupport::makeTemporaryFolder ("report-exports");
    struct Row
    {
        const char* name;
        bool viewed; // the report button (written to the application-data folder and opened), else the export
        juce::int64 room;
    };
    // With no room the write fails at once. With 4096 left it can begin and then run out, which is
    // the case that could leave half a report in place of the old one.
    const Row rows[] {
        { "viewed, full disk", true, 0 },
        { "viewed, nearly full disk", true, 4096 },
        { "exported, full disk", false, 0 },
        { "exported, nearly full disk", false, 4096 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto folder = row.viewed ? appData : exports;
        const auto file = row.viewed ? appData.getChildFile ("Quorvane Labs/Sulcato/Sulcato Report.html") : exports.getChildFile ("side A.html");
        testsupport::FullDisk disk (folder);
        // The folder, the old report and the listing have to come before the disk is filled, or
        // they would fail for lack of space themselves.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("old report"));
        const auto before = testsupport::filesBelow (folder);
        disk.fill (row.room);

        world.errors.clear();
        world.opened.clear();
        // Used by the export rows. The view button writes to its fixed place in the application
        // data folder and does not ask for a file.
        world.chosenFile = file;
        (row.viewed ? page->viewReportButton : page->exportReportButton).triggerClick();
        pump (20);
        // Guards the index: without an error there is no first entry, and the verdict below then
        // reports the absent message.
        const auto message = world.errors.empty() ? juce::String() : world.errors[0];
        EXPECT_EQ (testsupport::refusalVerdict (world.errors.size() == 1, message, before, testsupport::filesBelow (folder)),
                   testsupport::refusedNothingLost)
            << disk.describe();
        EXPECT_TRUE (message.contains (file.getFullPathName())) << message;
        EXPECT_TRUE (world.opened.empty());
    }
}

// A plain file takes the name of the report's folder, so the folder cannot be created. The page
// has to report that once and must not open a report that was not written.
TEST_F (InspectionPageTest, AReportFolderThatCannotBeMadeIsReportedAndNothingIsOpened)
{
    page->setMode (false);
    appData.getChildFile ("Quorvane Labs").createDirectory();
    appData.getChildFile ("Quorvane Labs/Sulcato").replaceWithText ("not a folder");
    page->viewReportButton.triggerClick();
    pump (20);
    EXPECT_EQ (world.errors.size(), 1u);
    EXPECT_TRUE (world.opened.empty());
}

// Exports three times: to a chosen file, again to see where the chooser starts, and a last time
// with the stored folder gone and the dialog cancelled.
TEST_F (InspectionPageTest, ExportWritesTheChosenFileAndRemembersItsFolder)
{
    page->setMode (false);
    const auto folder = testsupport::makeTemporaryFolder ("export");
    world.chosenFile = folder.getChildFile ("side A.html");
    page->exportReportButton.triggerClick();
    pump (20);
    EXPECT_TRUE (world.chosenFile.existsAsFile());
    EXPECT_TRUE (world.opened.empty()) << "an export is not opened";
    EXPECT_EQ (setting ("lastReportExportDir", "path"), folder.getFullPathName());
    ASSERT_EQ (world.chooserStarts.size(), 1u);

    page->exportReportButton.triggerClick();
    pump (20);
    // An assertion, because the entry is indexed next and would not exist if the chooser had not
    // been asked.
    ASSERT_EQ (world.chooserStarts.size(), 2u);
    EXPECT_EQ (world.chooserStarts[1], folder) << "the next export starts in the stored folder";

    folder.deleteRecursively();
    world.chosenFile = juce::File();
    page->exportReportButton.triggerClick();
    pump (20);
    ASSERT_EQ (world.chooserStarts.size(), 3u);
    // The desktop folder need not exist on a test machine, so the expectation allows the home
    // folder in its place.
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    EXPECT_EQ (world.chooserStarts[2],
               desktop.isDirectory() ? desktop : juce::File::getSpecialLocation (juce::File::userHomeDirectory))
        << "a vanished folder falls back";
    EXPECT_TRUE (world.chooserStarts[2].isDirectory());
    EXPECT_EQ (setting ("lastReportExportDir", "path"), folder.getFullPathName()) << "a cancel stores nothing";
}

//==============================================================================
TEST_F (InspectionPageTest, JumpButtonsMoveByRevolutionsAndToTheEnds)
{
    page->setMode (false);
    feedStatistics (195 * 120);
    struct Case
    {
        juce::TextButton* button;
        double from, to;
    };
    const double rev = 1.8;
    // Time runs inwards, and the next-groove button goes back in time while the previous one goes
    // forward: from 50.0 they lead to 48.2 and 51.8. From 1.0 a step back would give -0.8, which
    // is held at 0.
    for (const auto& c : { Case { &page->jumpToNextGrooveButton, 1.0, 0.0 }, Case { &page->jumpToNextGrooveButton, 50.0, 50.0 - rev },
                           Case { &page->jumpToPrevGrooveButton, 50.0, 50.0 + rev }, Case { &page->jumpToEndButton, 50.0, 120.0 },
                           Case { &page->jumpToStartButton, 50.0, 0.0 } })
    {
        page->setPlayheadPosition (c.from, 0);
        // The page has to have taken the starting position before the click, since the jump is
        // counted from there.
        pump();
        c.button->triggerClick();
        pump();
        EXPECT_NEAR (page->playHeadOverlay.getPosition(), c.to, 1e-9) << c.button->getButtonText() << " from " << c.from;
    }
}

// Moves the play head over the fed records and compares the row texts, first in metric units and
// then in imperial ones.
TEST_F (InspectionPageTest, StatisticsRowsShowTheRecordAtThePlayHead)
{
    page->setMode (false);
    EXPECT_FALSE (page->waveformZoomSlider.isEnabled()) << "nothing to zoom yet";
    // Even without data the slider keeps a range with a maximum above 1.
    EXPECT_GE (page->waveformZoomSlider.getMaximum(), 1.01);
    feedStatistics (195 * 10);
    EXPECT_TRUE (page->waveformZoomSlider.isEnabled());
    page->setPlayheadPosition (1.0, 0);
    EXPECT_NE (page->positionValue.getText(), "00:01.000") << "the page takes the move later, never inside the call";
    pump();
    EXPECT_EQ (page->positionValue.getText(), "00:01.000");
    page->setPlayheadPosition (0.0, 0);
    pump();
    EXPECT_EQ (page->getRow (InspectionPage::landRow).getValueLabel().getText(), "...") << "land -1: no land";
    page->setPlayheadPosition (2.0, 0);
    pump();
    EXPECT_EQ (page->getRow (InspectionPage::landRow).getValueLabel().getText(), "20.0");
    EXPECT_EQ (page->getRow (InspectionPage::widthRow).getValueLabel().getText(), "60.0");
    EXPECT_EQ (page->getRow (InspectionPage::velocityRow).getValueLabel().getText(), "10.0");
    EXPECT_EQ (page->positionValue.getText(), "00:02.000");
    // 1950 records at 195 per second give the total of 10 seconds.
    EXPECT_EQ (page->positionTotal.getText(), "/  00:10.000");

    page->setImperialUnits (true);
    EXPECT_EQ (page->getRow (InspectionPage::velocityRow).getUnitLabel().getText(), "IPS");
    // 60 micrometres divided by 25.4 is 2.36 thousandths of an inch.
    EXPECT_EQ (page->getRow (InspectionPage::widthRow).getValueLabel().getText(), "2.36");
    page->velocityButton.triggerClick();
    pump (20);
    EXPECT_TRUE (page->legend.getUpperText().endsWith ("cm/s")) << page->legend.getUpperText();
    // The legend stays in cm/s while the velocity row has changed to IPS.
    EXPECT_EQ (page->legend.getUpperText(), "> 40.0 cm/s");
}

// Groove records carry walls and a centre but no land or velocity, so the page works these out
// from neighbouring records. The test stops where the neighbour is absent and where it exists.
TEST_F (InspectionPageTest, MicroscopeRowsComputeLandAndVelocityFromTheGroove)
{
    page->setMode (true);
    const double rate = 1000.0; // 1800 records per revolution at 33 1/3
    feedGroove (4000, rate);
    page->setPlayheadPosition (0.0, 0);
    pump();
    EXPECT_EQ (page->getRow (InspectionPage::velocityRow).getValueLabel().getText(), "0.0") << "no previous record";
    EXPECT_EQ (page->getRow (InspectionPage::landRow).getValueLabel().getText(), "...");
    page->setPlayheadPosition (1.0, 0);
    pump();
    EXPECT_EQ (page->getRow (InspectionPage::landRow).getValueLabel().getText(), "...") << "first revolution";
    page->setPlayheadPosition (2.0, 0);
    pump();
    // At 2.0 s the play head is on record 2000 and the turn before it is record 200, so there is a
    // groove to measure against. At 1.0 s, record 1000, there was none.
    EXPECT_NE (page->getRow (InspectionPage::landRow).getValueLabel().getText(), "...");
    EXPECT_EQ (page->getRow (InspectionPage::widthRow).getValueLabel().getText(), "60.0");
    EXPECT_NEAR (page->cutterIllustration.getGrooveWidth(), 0.00006, 1e-9);

    // No rate: no revolution of records, so no land.
    page->microscopeView.setSampleRate (0.0);
    GrooveBuffer::Buffer::Ptr groove (new GrooveBuffer::Buffer());
    groove->records.resize (10);
    groove->fill = 10;
    // At 0.5 records per second a revolution of 1.8 s spans 0.9 of a record, so no whole record
    // lies one turn back.
    page->microscopeView.setSampleRate (0.5);
    page->microscopeView.setGrooveData (groove, 0.0);
    page->setPosition (5.0, false);
    EXPECT_EQ (page->getRow (InspectionPage::landRow).getValueLabel().getText(), "...");
}

// A Shift press moves the play-head line at once and lets the microscope follow slowly. The test
// calls the timer by hand and advances the clock itself, so the position after a tick is an exact
// number.
TEST_F (InspectionPageTest, AShiftPressGlidesTheMicroscopeOnTheInjectedClock)
{
    page->setMode (true);
    feedGroove (20000, 1000.0);
    page->setPlayheadPosition (10.0, 0);
    pump();
    ASSERT_DOUBLE_EQ (page->microscopeView.getPositionTime(), 10.0);

    world.mods = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    page->setPlayheadPosition (10.004, 1);
    // The injected clock stands still during this run, so timer ticks that come through add no
    // distance.
    pump();
    EXPECT_TRUE (page->isGliding());
    EXPECT_DOUBLE_EQ (page->playHeadOverlay.getPosition(), 10.004) << "the line jumps at once";
    EXPECT_DOUBLE_EQ (page->microscopeView.getPositionTime(), 10.0) << "the microscope glides";

    // The real timer is stopped so that no tick comes between the calls below.
    page->stopTimer();
    page->timerCallback(); // first tick: the clock starts
    world.nowMs += 1000.0;
    page->timerCallback();
    EXPECT_NEAR (page->getGlidePosition(), 10.001, 1e-12) << "0.001 s of material per second";
    EXPECT_TRUE (page->glideSpeedSlider.isVisible());
    world.nowMs += 5000.0; // a stall counts as one second
    page->timerCallback();
    EXPECT_NEAR (page->getGlidePosition(), 10.002, 1e-12);
    // The glide stands at 10.002 with 0.002 to go, so two ticks of one second reach the target and
    // the third shows that it does not run past it.
    for (int i = 0; i < 3; ++i)
    {
        world.nowMs += 1000.0;
        page->timerCallback();
    }
    EXPECT_FALSE (page->isGliding());
    EXPECT_DOUBLE_EQ (page->microscopeView.getPositionTime(), 10.004) << "it ends on the target";
    EXPECT_DOUBLE_EQ (page->playHeadOverlay.getPosition(), 10.004) << "the line stayed at the target throughout";
    page->timerCallback();
    EXPECT_FALSE (page->glideSpeedSlider.isVisible());

    // With Read on, the same press jumps.
    page->playheadReadGrooveButton.setToggleState (true, juce::sendNotificationSync);
    // Shift still counts as held, since world.mods has not changed, so the Read toggle alone makes
    // this press a jump.
    page->setPlayheadPosition (12.0, 1);
    pump();
    EXPECT_FALSE (page->isGliding());
    EXPECT_DOUBLE_EQ (page->microscopeView.getPositionTime(), 12.0);
}

// Presses left, presses right further down and then drags, to show that the drag is measured from
// the left press and that the right press asks for the menu.
TEST_F (InspectionPageTest, MicroscopeDragsMoveThePlayHeadByTheVisibleSpan)
{
    PageRecorder recorder;
    page->addListener (&recorder);
    page->setMode (true);
    feedGroove (20000, 1000.0);
    page->setPlayheadPosition (10.0, 0);
    pump();
    testsupport::SyntheticMouse mouse;
    auto& m = page->microscopeView;
    page->microscopeMouseDown (mouse.event (m, { 100.0f, 100.0f }, juce::ModifierKeys::leftButtonModifier));
    page->microscopeMouseDown (mouse.event (m, { 100.0f, 400.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (recorder.menus, 1);
    // The pointer ends exactly one view height below the left press, so the play head should move
    // by the whole visible time span. Measured from the right press, the way would be 300 pixels
    // shorter.
    page->microscopeMouseDrag (mouse.event (m, { 100.0f, 100.0f + (float) m.getHeight() }, juce::ModifierKeys::leftButtonModifier,
                                            nullptr, 1, true));
    // The time per pixel is rounded to float before it is multiplied, and the result is limited to
    // the 20 seconds that 20000 records at 1000 per second make.
    const double expected = 10.0 + (double) (float) (m.getVisibleTimeSpan() / m.getHeight()) * m.getHeight();
    EXPECT_NEAR (page->playHeadOverlay.getPosition(), juce::jlimit (0.0, 20.0, expected), 1e-4)
        << "from the left press, not the right one";
}

// Counts the callbacks of two listeners through scale changes, a mode change and clicks on the
// page's buttons.
TEST_F (InspectionPageTest, AScaleChangeOnTheStatisticsPageAsksEveryListenerOnceForAModel)
{
    juce::Component editor;
    editor.setVisible (true);
    editor.addAndMakeVisible (*page);
    PageRecorder a, b;
    page->addListener (&a);
    page->addListener (&b);
    // The same listener is added a second time on purpose. It still has to be called once, so the
    // counts below would show 2 if it were entered twice.
    page->addListener (&a);
    page->setMode (false);
    page->setScale (1.25f);
    EXPECT_EQ (a.refreshes, 1);
    EXPECT_EQ (b.refreshes, 1);
    page->setScale (1.25f);
    EXPECT_EQ (a.refreshes, 1) << "the same scale is no change";
    page->setMode (true);
    page->setScale (1.5f);
    EXPECT_EQ (a.refreshes, 1) << "not in the microscope mode";

    // The page is in the microscope mode, where this button is hidden. triggerClick reaches it all
    // the same, and the request goes out without a change of scale.
    page->coarseModelRefreshButton.triggerClick();
    pump (20);
    EXPECT_EQ (b.refreshes, 2);
    page->projectNameInput.insertTextAtCaret ("x");
    pump (20);
    EXPECT_EQ (a.nameChanges, 1);
    page->microscopeCloseButton.triggerClick();
    pump (20);
    EXPECT_EQ (a.closed, 1);
    EXPECT_EQ (b.closed, 1);
    // The page belongs to the fixture and outlives this local parent, so it is taken out before
    // the parent is destroyed.
    editor.removeChildComponent (page.get());
}

// The shipped VST3, loaded and driven through JUCE's VST3 hosting like a host would.
#include "tests/support/AllocationCounter.h"
#include "tests/support/ForkedChildProbe.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/HostAudioThread.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ThreadSleepMeter.h"
#include "X11Input.h"

#include "framework/QuorvaneLabsAudioProcessor.h"
#include "product_editor/ProductEditorLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // COM-style: see ReaperHostApplication.h
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#pragma GCC diagnostic pop

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace
{
class Vst3Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats.addFormat (new juce::VST3PluginFormat());
        juce::OwnedArray<juce::PluginDescription> found;
        formats.getFormat (0)->findAllTypesForFile (found, SULCATO_VST3_BUNDLE);
        ASSERT_EQ (found.size(), 1) << "no plug-in in " << SULCATO_VST3_BUNDLE;
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    testsupport::ScopedGuiInit gui;
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};

float processAndMeasure (juce::AudioPluginInstance& plugin, double rate, int blockSize, int numBlocks)
{
    plugin.setPlayConfigDetails (2, 2, rate, blockSize);
    plugin.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    int t = 0;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++t)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * std::sin ((float) t * 0.05f));
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            peak = std::max (peak, buffer.getMagnitude (ch, 0, blockSize));
    }
    plugin.releaseResources();
    return peak;
}

/** A host starts its own desktop long before its audio runs: where no XSettings manager answers (a bare X server
    such as Xvfb) JUCE 7.0.5 asks gsettings for the theme and scale in a forked child. The plug-in's toolkit
    starts its own when the plug-in is loaded. */
void startTheHostsDesktop()
{
    juce::Desktop::getInstance();
}

/** Forks of this process since the first call: fork() runs the handler, a spawn that shares the memory does not. */
std::atomic<int> forks { 0 };
void countFork() { ++forks; }
int forksSoFar()
{
    static const int registered = pthread_atfork (countFork, nullptr, nullptr);
    return registered == 0 ? forks.load() : -1;
}

/** The plug-in's microscope loads Mesa's drivers, and the host unloads the plug-in's module when the instance
    goes: what either still holds at exit would then read as leaked from an unknown module. Both stay loaded
    for the process, as the GL tests keep Mesa's. */
void keepModulesLoadedForTheLeakCheck()
{
    testsupport::pinMesaDrivers();
    const auto binaries = juce::File (SULCATO_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux");
    for (const auto& so : binaries.findChildFiles (juce::File::findFiles, false, "*.so"))
        dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}
}

TEST_F (Vst3Host, IdentityBusesAndPrograms)
{
    EXPECT_EQ (description.name, "VEK Sulcato ZAN");
    EXPECT_EQ (description.manufacturerName, "Quorvane Labs");
    EXPECT_EQ (description.version, "1.0.5");
    EXPECT_FALSE (description.isInstrument);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");

    // The product's 78 parameters, plus the "Program" parameter JUCE's VST3 wrapper adds.
    int ours = 0;
    for (auto* p : plugin->getParameters())
        ours += p->getName (100) != "Program" ? 1 : 0;
    EXPECT_EQ (ours, 78);

    // 8 factory and 20 user slots; the factory names as shipped.
    ASSERT_EQ (plugin->getNumPrograms(), 28);
    const char* factory[] = { "Default", "01 Hot 12\" 45rpm Maxi <9min", "02 Hot 12\" 33rpm Maxi <14min",
                              "03 Nice 7\" 45rpm <4:30 min", "04 Punk 7\" 33rpm <6min", "05 Pop 12\" LP 33rpm <20min",
                              "06 Super HiFi 12\" 45rpm <14min", "07 Classic 12\" 33rpm <18min" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (plugin->getProgramName (i), factory[i]);
}

TEST_F (Vst3Host, ParametersHaveTextsAndSteps)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    for (auto* p : plugin->getParameters())
    {
        SCOPED_TRACE (p->getName (100).toStdString());
        EXPECT_FALSE (p->getName (100).isEmpty());
        EXPECT_FALSE (p->getCurrentValueAsText().isEmpty());
        EXPECT_GE (p->getValue(), 0.0f);
        EXPECT_LE (p->getValue(), 1.0f);
        if (p->isDiscrete())
        {
            EXPECT_GE (p->getNumSteps(), 2);
        }
    }
}

TEST_F (Vst3Host, ProcessesEveryBlockSizeAndRateWithFiniteOutput)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (int block : { 1, 32, 33, 512, 4096 })
        {
            const float peak = processAndMeasure (*plugin, rate, block, block == 1 ? 2000 : 8);
            EXPECT_TRUE (std::isfinite (peak)) << rate << " Hz, " << block;
            EXPECT_LT (peak, 4.0f) << rate << " Hz, " << block;
        }
}

TEST_F (Vst3Host, StateRestoresIntoASecondInstance)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    auto& params = first->getParameters();
    ASSERT_GT (params.size(), 0);

    // Move every parameter somewhere other than its default.
    for (auto* p : params)
    {
        const float target = p->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        p->beginChangeGesture();
        p->setValueNotifyingHost (target);
        p->endChangeGesture();
    }
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    // JUCE's VST3 wrapper adds a "Program" parameter of its own; programs are checked elsewhere. The automated
    // play-head position is automation only, never part of the state.
    auto isOurs = [] (juce::AudioProcessorParameter* p) {
        const auto name = p->getName (100);
        return name != "Program" && name != "Automated Position";
    };
    int compared = 0;
    for (auto* p : params)
        compared += isOurs (p) ? 1 : 0;
    EXPECT_EQ (compared, 77);
    for (int i = 0; i < params.size(); ++i)
        if (isOurs (params[i]))
        {
            EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText())
                << params[i]->getName (100);
        }

    // Garbage leaves the instance as it was.
    const char garbage[] = "VC2!\xff\xff\xff\x7fnot xml";
    second->setStateInformation (garbage, (int) sizeof (garbage));
    for (int i = 0; i < params.size(); ++i)
        if (isOurs (params[i]))
        {
            EXPECT_EQ (second->getParameters()[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText());
        }
}

TEST_F (Vst3Host, TheHostsBypassSurvivesAStateRoundTripAsSteinbergsValidatorChecksIt)
{
    // The validator's "Parameter Bypass persistence": bypass on through a processed block and the controller,
    // the state stored, bypass off the same way, the state restored: the controller's bypass is on again.
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "MasterBypass");

    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto setBypass = [&] (float value) {
        bypass->beginChangeGesture();
        bypass->setValueNotifyingHost (value);
        bypass->endChangeGesture();
        buffer.clear();
        plugin->processBlock (buffer, midi);
    };

    setBypass (1.0f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    setBypass (0.0f);
    ASSERT_LT (bypass->getValue(), 0.5f);

    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_GE (bypass->getValue(), 1.0f) << "the bypass parameter is not in sync after the restore";

    // And back: a state stored with bypass off turns it off again.
    setBypass (0.0f);
    plugin->getStateInformation (state);
    setBypass (1.0f);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_LE (bypass->getValue(), 0.0f);
    plugin->releaseResources();
}

TEST_F (Vst3Host, DiscStateTravelsWithTheChunkIntoASecondInstance)
{
    // The product's disc element ("param": sides, their values and measured slots, seed, project name)
    // rides inside the host's state; a second instance restored from it writes the same element back.
    const auto discElement = [] (const juce::MemoryBlock& state) {
        // The hosting layer wraps the plug-in's own chunk as base-64 text in its component state.
        juce::MemoryBlock component;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            if (auto* text = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (text->getAllSubText().trim());
        const std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
        const auto begin = bytes.find ("<param ");
        const auto end = bytes.find ("</param>", begin);
        return begin == std::string::npos || end == std::string::npos ? std::string() : bytes.substr (begin, end - begin);
    };

    auto first = load();
    ASSERT_NE (first, nullptr);
    processAndMeasure (*first, 48000.0, 512, 4);
    juce::MemoryBlock state;
    first->getStateInformation (state);
    const auto written = discElement (state);
    ASSERT_NE (written.find ("side_entry"), std::string::npos);
    ASSERT_NE (written.find ("audio_slots_v1"), std::string::npos);
    ASSERT_NE (written.find ("seed="), std::string::npos);

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (discElement (restored), written);
}

TEST_F (Vst3Host, EditorOpensAndClosesTwice)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    // The second window meets what the first one left behind: its refresh thread, its default look and its
    // fonts must all be gone or handed over cleanly.
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        editor->addToDesktop (0);
        editor->setVisible (true);
        // The product editor at one of its three scales (the scale setting is shared with other tests).
        const auto size = std::make_pair (editor->getWidth(), editor->getHeight());
        EXPECT_TRUE (size == std::make_pair (1096, 692) || size == std::make_pair (1370, 865) || size == std::make_pair (1644, 1038))
            << size.first << " x " << size.second;
        // Long enough for a few refreshes of the lathe page on its own timer thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        editor->setVisible (false);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

TEST_F (Vst3Host, OpeningTheEditorOnABusyMachineNeverHoldsTheAudioThreadUp)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // The editor refreshes at its highest rate, 100 a second, so that it asks the processor as often as it
    // can (the product file of this process's temporary HOME).
    const auto conf = testsupport::temporaryHome().getChildFile (".config/Quorvane Labs/VEK Sulcato ZAN.conf");
    auto settings = conf.existsAsFile() ? juce::XmlDocument::parse (conf) : nullptr;
    if (settings == nullptr)
        settings = std::make_unique<juce::XmlElement> ("QuorvaneLabs");
    if (auto* old = settings->getChildByName ("refreshRate"))
        settings->removeChildElement (old, true);
    settings->createNewChildElement ("refreshRate")->setAttribute ("fps", 100);
    ASSERT_TRUE (conf.getParentDirectory().createDirectory().wasOk() && settings->writeTo (conf));

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 64);
    plugin->prepareToPlay (48000.0, 64);
    startTheHostsDesktop();
    {
        // A host's audio thread at a low latency, 64 frames a period, so that it spends much of its time
        // inside blocks; the hosted plug-in's wrapper takes its callback lock itself.
        HostAudioThread audio (*plugin, 48000.0, 64, false);
        // What JUCE's VST3 hosting and wrapper allocate in a block of their own, from the thread's first block
        // on, before any editor exists.
        audio.waitForBlocks (150, true);
        const auto idleHeapOperations = audio.getMostHeapOperations();
        const SpinningCores busy;
        audio.waitForBlocks (75, true);
        audio.resetWorst();

        // The editor opens and closes while audio runs, each time long enough (0.4 s of audio) for its
        // refreshes to query the processor many times. The first is the first of the process, and forks
        // nothing: a fork would hold the audio thread up and leave it page faults.
        const int forksBefore = forksSoFar();
        for (int round = 0; round < 3; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);
            audio.waitForBlocks (300, true);
            editor->setVisible (false);
            editor.reset();
            audio.waitForBlocks (40, true);
        }
        audio.stop();

        if (ScopedLockWaitCount::isAvailable())
        {
            EXPECT_EQ (audio.getLockWaits(), 0u) << "the audio thread waited on a lock:\n" << audio.getWhereItWaited();
        }
        EXPECT_EQ (forksSoFar(), forksBefore) << "the editor forked the host";
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_LE (audio.getMostHeapOperations(), idleHeapOperations) << "the plug-in allocated on the audio thread";
            EXPECT_LT (audio.getLongestSleepMs(), 0.5) << audio.getWhereItWaited();
            EXPECT_LE (audio.getPageFaults(), HostAudioThread::strayPageFaults) << "the audio thread took page faults";
        }
    }
    plugin->releaseResources();
}

namespace
{
/** A host transport's position at 48 kHz, playing, `seconds` in. */
juce::AudioPlayHead::PositionInfo playingAt (double seconds)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (true);
    info.setTimeInSeconds (seconds);
    info.setTimeInSamples ((juce::int64) (seconds * 48000.0));
    info.setBpm (120.0);
    return info;
}

/** A host transport that plays from a given time; the test moves it block by block. */
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return playingAt (seconds); }
    double seconds = 10.0;
};

/** The state with the first disc side's end moved to three minutes (from the one second a new side spans), so
    that the side has a workable length; the text keeps its length, so whatever frames the chunk stays true. */
juce::MemoryBlock withThreeMinuteSide (const juce::MemoryBlock& state)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* text = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (text == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding (text->getAllSubText().trim());
    std::string bytes (static_cast<const char*> (component.getData()), component.getSize());
    // The selected side's span is written both with the side and as the product's current properties.
    const std::string key = "project_end_time_sec=\"", end = "0:03:00.000";
    int moved = 0;
    for (auto at = bytes.find (key); at != std::string::npos; at = bytes.find (key, at + 1))
        if (bytes.find ('"', at + key.size()) == at + key.size() + end.size())
        {
            bytes.replace (at + key.size(), end.size(), end);
            ++moved;
        }
    if (moved == 0)
        return {};
    text->deleteAllTextElements();
    text->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}
}

TEST_F (Vst3Host, EditorPagesFollowClicksInTheHostWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    X11Input x11;
    ASSERT_TRUE (x11.isOpen());
    keepModulesLoadedForTheLeakCheck();

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    PlayingHead head;
    plugin->setPlayHead (&head);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int t = 0;
    const auto processBlock = [&] {
        for (int i = 0; i < 512; ++i, ++t)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * std::sin ((float) t * 0.05f));
        plugin->processBlock (buffer, midi);
        head.seconds += 512.0 / 48000.0;
    };
    processBlock();
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto withSide = withThreeMinuteSide (state);
    ASSERT_GT (withSide.getSize(), 0u) << "no disc side end to move in the state";
    plugin->setStateInformation (withSide.getData(), (int) withSide.getSize());
    // Two seconds of groove history for the inspect button.
    for (int b = 0; b < 200; ++b)
        processBlock();

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Away from the corner where other tests' windows open on a shared display, and kept in front of them.
    editor->setTopLeftPosition (juce::jmax (0, 1920 - editor->getWidth()), juce::jmax (0, 1080 - editor->getHeight()));
    editor->addToDesktop (0);
    editor->setVisible (true);
    const float scale = editor->getWidth() >= 1644 ? 1.5f : editor->getWidth() >= 1370 ? 1.25f : 1.0f;
    const auto R = [scale] (double v) { return (int) std::floor (v * scale + 0.5); };
    const int width = editor->getWidth(), toolbar = R (28);

    // The plug-in's own window, inside whatever the host wrapped around it.
    unsigned long window = 0;
    for (int tries = 0; tries < 200 && window == 0; ++tries)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        window = x11.findDescendantOfSize ((unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle(),
                                           editor->getWidth(), editor->getHeight());
    }
    ASSERT_NE (window, 0u);

    // Read back as the editor drew it, whatever other tests' windows lie over it on the shared display.
    ASSERT_TRUE (x11.keepContents ((unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle()))
        << "reading the window back needs the X server's Composite extension";

    // The microscope's area of the inspection page, which the lathe page fills with other things.
    const juce::Rectangle<int> area (R (7), toolbar + R (6), R (548), R (479));
    const auto capture = [&] { return x11.capture (window, area.getX(), area.getY(), area.getWidth(), area.getHeight()); };
    // Faster than real time, as an offline render would run: the groove history the inspect button waits for
    // fills while the editor is open.
    const auto pump = [&] {
        for (int b = 0; b < 4; ++b)
            processBlock();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    };

    // The lathe page, once it has been drawn and holds still (the area shows no meters).
    std::vector<std::uint32_t> lathe;
    for (int round = 0; round < 200; ++round)
    {
        pump();
        auto now = capture();
        if (round >= 5 && changedShare (lathe, now) < 0.01)
            break;
        lathe = std::move (now);
    }
    ASSERT_FALSE (lathe.empty());
    const auto onLathe = [&] (const std::vector<std::uint32_t>& now) { return changedShare (lathe, now) < 0.05; };
    const auto inspecting = [&] (const std::vector<std::uint32_t>& now) { return changedShare (lathe, now) > 0.3; };

    // The inspect button waits for half a second of groove history recorded while the editor is open.
    for (int b = 0; b < 100; b += 4)
        pump();

    // One click, then the page it shows, however long a loaded machine takes to draw it: a second click would
    // land on the new page, where "Disc Stats" and "Back to Lathe" stand over each other. Only the inspect
    // button is clicked until the page changes: it lands once the editor's refresh has enabled the button (it
    // reads the groove history, which grows as the transport keeps moving), and where it stands the inspection
    // page has nothing to click. The time limit only ends a test that has already failed.
    const auto clickUntil = [&] (const char* what, juce::Point<int> centre, auto&& reached, bool untilItLands = false) {
        std::vector<std::uint32_t> now;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        x11.click (window, centre.x, centre.y);
        while (juce::Time::getMillisecondCounterHiRes() - start < 120000.0)
        {
            pump();
            x11.hover (window, centre.x, centre.y);
            now = capture();
            if (reached (now))
                return now;
            if (untilItLands)
                x11.click (window, centre.x, centre.y);
        }
        ADD_FAILURE() << what << ": the page did not change (" << changedShare (lathe, now) << " of the area differs from the lathe page)";
        return now;
    };

    const juce::Point<int> inspect (width - R (293) + R (152) / 2, toolbar + R (14) + R (48) / 2);
    const juce::Point<int> discStats (width - R (293) + R (152) + R (128) / 2, toolbar + R (14) + R (48) / 2);
    const juce::Point<int> backToLathe (width - R (120) + R (110) / 2, toolbar + R (10) + R (34) / 2);

    // The two modes are not told apart here: until the microscope has drawn its first frame (or when it has
    // no GL context) both show the same empty view.
    clickUntil ("Inspect", inspect, inspecting, true);
    clickUntil ("Back to Lathe from the microscope", backToLathe, onLathe);
    clickUntil ("Disc Stats", discStats, inspecting);
    clickUntil ("Back to Lathe from the statistics", backToLathe, onLathe);

    editor->setVisible (false);
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);
}

namespace
{
/** The plug-in's own chunk inside a state the hosting layer gives (it wraps it as base-64 text). */
juce::MemoryBlock componentChunkOf (const juce::MemoryBlock& state)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* text = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (text->getAllSubText().trim());
    return component;
}

/** The state with the plug-in's chunk replaced. */
juce::MemoryBlock withComponentChunk (const juce::MemoryBlock& state, const juce::MemoryBlock& chunk)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* text = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (text == nullptr)
        return {};
    text->deleteAllTextElements();
    text->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

/** A plug-in chunk ("VC2!", length, text, zero) around raw text. */
juce::MemoryBlock pluginChunkAround (const std::string& text)
{
    juce::MemoryBlock chunk;
    const juce::uint32 magic = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
    const juce::uint32 length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    chunk.append (&magic, 4);
    chunk.append (&length, 4);
    chunk.append (text.data(), text.size());
    chunk.append ("", 1);
    return chunk;
}

/** Our state's root with values that would apply, around elements nested `depth` deep in all. */
std::string deepState (int depth)
{
    std::string text = "<VEKSulcatoZAN InputTrim=\"-3.0\" LandUM=\"60\">";
    for (int i = 1; i < depth; ++i)
        text += "<a>";
    for (int i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</VEKSulcatoZAN>";
}

std::vector<juce::String> parameterTexts (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::String> texts;
    for (auto* p : plugin.getParameters())
        texts.push_back (p->getName (100) + "=" + p->getCurrentValueAsText());
    return texts;
}
}

namespace
{
/** A host transport that plays along with the host's audio thread: from ten seconds on, one block further for
    every block the thread has processed (the hosting layer asks for the position once a block, on that thread). */
struct TransportOfTheAudioThread : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto* thread = audio.load();
        return playingAt (10.0 + (thread != nullptr ? thread->getBlockCount() * 512.0 / 48000.0 : 0.0));
    }
    std::atomic<const HostAudioThread*> audio { nullptr };
};

/** A hosted parameter by its name (its index among the host's parameters is getParameterIndex()). */
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    ADD_FAILURE() << "no parameter " << name;
    return plugin.getParameters()[0];
}

/** The plug-in playing in a host: a disc side of three minutes, the host's audio thread running (a block of 512
    frames every 10.7 ms at 48 kHz, a sine in, the transport rolling with it) on a machine with every core busy,
    and the product editor in a real window, which the test clicks into, types into and reads back at the X
    level as its user sees it (the plug-in runs its own copy of the toolkit). */
class Vst3HostPlaying : public Vst3Host
{
protected:
    void SetUp() override
    {
        Vst3Host::SetUp();
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ASSERT_TRUE (x11.isOpen());
        keepModulesLoadedForTheLeakCheck();

        // The fork of each desktop also leaves every page of the process write-protected until its next write,
        // the next write a page fault: both desktops are made before the instance that plays is loaded, the
        // plug-in's toolkit kept up by an instance of its own, so that a page fault of the audio thread is the
        // playing instance's own doing.
        startTheHostsDesktop();
        desktops = load();
        ASSERT_NE (desktops, nullptr);

        plugin = load();
        ASSERT_NE (plugin, nullptr);
        plugin->setPlayHead (&transport);
        plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        plugin->processBlock (buffer, midi);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto withSide = withThreeMinuteSide (state);
        ASSERT_GT (withSide.getSize(), 0u) << "no disc side end to move in the state";
        plugin->setStateInformation (withSide.getData(), (int) withSide.getSize());
        report.deleteFile();

        // The desktop's opener: one that notes what it was handed, first on the PATH the plug-in searches.
        const auto bin = testsupport::makeTemporaryFolder ("bin");
        const auto opener = bin.getChildFile ("xdg-open");
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.target\"\n", false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));
        opened = bin.getChildFile ("xdg-open.target");
        setenv ("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);
    }

    void TearDown() override
    {
        editor.reset();
        audio.reset();
        busy.reset();
        setenv ("PATH", path.toRawUTF8(), 1);
        if (plugin != nullptr)
        {
            plugin->releaseResources();
            plugin->setPlayHead (nullptr);
        }
    }

    /** The host's audio thread from here on, a new thread as a host's is. */
    void startAudio()
    {
        audio = std::make_unique<HostAudioThread> (*plugin, 48000.0, 512, false);
        transport.audio = audio.get();
        // What JUCE 7.0.5's VST3 hosting and wrapper allocate and free in a block of their own (the wrapper's
        // channel mappings), from the new thread's first block on, before any editor exists.
        audio->waitForBlocks (50, true);
        wrapperHeapOperations = audio->getMostHeapOperations();
        // The wrapper's thread_local (inParameterChangedCallback) gets its block from glibc the first time a
        // parameter change reaches the wrapper on a thread: taken here, with a change the product only stores
        // (the automated play-head position while the play head is the host's).
        automate ("Automated Position", 0.5f);
#if ! SULCATO_SANITIZED
        busy = std::make_unique<SpinningCores>(); // a thread that gives up the CPU waits a while to get it back
#endif
    }

    //==============================================================================
    // What the user reaches.
    void openEditor()
    {
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // Away from the corner where other tests' windows open on a shared display.
        editor->setTopLeftPosition (juce::jmax (0, 1920 - editor->getWidth()), juce::jmax (0, 1080 - editor->getHeight()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        width = editor->getWidth();
        scale = width >= 1644 ? 1.5f : width >= 1370 ? 1.25f : 1.0f;
        toolbar = ProductEditorLayout::toolbarHeightFor (scale);
        pageArea = { R (7), toolbar + R (6), R (548), R (479) };
        toolbarStrip = juce::Rectangle<int>::leftTopRightBottom (toolbarButton ("copy").getRight() + R (20), R (3),
                                                                 placed ("resetButton").getX() - R (20), R (25));
        // The plug-in's own window, inside whatever the host wrapped around it, read back as the editor drew it
        // whatever other tests' windows lie over it.
        const auto host = (unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
        waitFor ("the plug-in's window", [&] { return (window = x11.findDescendantOfSize (host, width, editor->getHeight())) != 0; });
        ASSERT_TRUE (x11.keepContents (host)) << "reading the window back needs the X server's Composite extension";
        // Drawn once the curtain is gone, and holding still.
        lathe.clear();
        waitFor ("the lathe page", [&] {
            auto now = capture (pageArea);
            const bool drawn = changedShare (std::vector<std::uint32_t> (now.size(), 0u), now) > 0.2;
            const bool still = drawn && changedShare (lathe, now) < 0.01;
            lathe = std::move (now);
            return still;
        });
        emptyToolbar = capture (toolbarStrip);
    }

    void showDiscStats()
    {
        click (placed ("coarseModelButton"));
        waitFor ("the statistics page", [&] { return inspecting(); });
    }

    /** On the statistics page: the statistics fetched again, then the report written (and handed to the
        desktop's opener). */
    void refreshStatisticsAndWriteTheReport()
    {
        click ({ R (790), toolbar + R (10), R (30), R (34) });
        const int infoBottom = R (10) + R (27) + R (16) + R (42) + R (26) + R (160);
        click ({ width - R (138), toolbar + infoBottom + R (10), R (100), R (34) });
        waitFor ("the report in the desktop's opener", [&] { return opened.loadFileAsString() == report.getFullPathName(); });
    }

    //==============================================================================
    /** Runs a user's command while the audio plays, waits until what it set off is done, and checks the audio
        thread's blocks meanwhile: its longest wait in one (asleep, a wait in JUCE's wrapper for its callback
        lock too, or spinning on a lock) under 0.5 ms, no heap operation beyond the wrapper's own, and no block
        skipped. */
    void measure (const char* name, const std::function<void()>& command)
    {
        SCOPED_TRACE (name);
        audio->resetWorst();
        const int from = audio->getBlockCount();
        const auto settings = engineSettings();
        const auto latency = plugin->getLatencySamples();
        // The latency banner stays up for two seconds, which a loaded machine can spend inside one turn of the
        // message loop: it is looked for all along, from a thread of its own.
        std::optional<X11ChangeWatch> banner;
        if (editor != nullptr)
            banner.emplace (window, toolbarStrip.getX(), toolbarStrip.getY(), toolbarStrip.getWidth(),
                            toolbarStrip.getHeight(), emptyToolbar, 0.5);
        command();

        // A skipped block comes out as silence. So does a new engine's first output, its latency, and the
        // run of silent blocks it makes is how the host hears it take over (the refresh thread builds one for
        // a new Quality, disc speed or look-ahead): that run, and nothing else, may be silent.
        const bool newEngine = engineSettings() != settings;
        const auto silentSince = [&] {
            auto silent = audio->getSilentBlocks();
            silent.erase (silent.begin(), std::lower_bound (silent.begin(), silent.end(), from));
            return silent;
        };
        if (newEngine)
            waitFor ("the new engine", [&] {
                const auto silent = silentSince();
                return ! silent.empty() && audio->getBlockCount() > silent.back() + 2;
            });
        // The blocks that take in what the command handed over.
        audio->waitForBlocks (4, true);
        // A new latency is announced over the toolbar for two seconds: the next click there waits for it.
        if (plugin->getLatencySamples() != latency && editor != nullptr)
        {
            waitFor ("the latency banner", [&] { return banner->changed(); });
            waitFor ("the toolbar again", [&] { return changedShare (emptyToolbar, capture (toolbarStrip)) < 0.01; });
        }

        const auto silent = silentSince();
        const int latencyBlocks = (plugin->getLatencySamples() + 511) / 512;
        if (newEngine && ! silent.empty())
        {
            EXPECT_LE ((int) silent.size(), latencyBlocks) << "silent blocks beyond the new engine's latency";
            EXPECT_EQ (silent.back() - silent.front() + 1, (int) silent.size()) << "silent blocks apart from the new engine's first";
        }
        else if (! newEngine)
        {
            EXPECT_TRUE (silent.empty()) << silent.size() << " silent blocks, the first " << silent.front() - from << " blocks in";
        }
        // The longest wait in one block: asleep, or off the CPU waiting for a lock (a yielding spin lock).
        const double waited = std::max (audio->getLongestSleepMs(), audio->getLongestLockWaitMs());
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_LT (waited, 0.5) << audio->getWhereItWaited();
            EXPECT_LE (audio->getMostHeapOperations(), wrapperHeapOperations) << "the plug-in allocated on the audio thread";
            // A page the audio thread writes first is a page fault, which sleeps now and then (memory
            // reclaimed, another thread mapping or unmapping): rarely the wait, every time the fault.
            EXPECT_LE (audio->getPageFaults(), HostAudioThread::strayPageFaults) << "the audio thread was the first to write memory";
        }
        RecordProperty (name, (juce::String (waited, 3) + " ms waited, " + juce::String (audio->getMostHeapOperations())
                               + " heap operations, " + juce::String (audio->getPageFaults()) + " page faults, "
                               + juce::String ((int) silent.size()) + " silent blocks")
                                  .toStdString());
    }

    //==============================================================================
    // The host's side.
    juce::String text (const char* name) const { return parameterNamed (*plugin, name)->getCurrentValueAsText(); }
    std::vector<juce::String> texts() const { return parameterTexts (*plugin); }
    /** What a new engine is built for. */
    juce::String engineSettings() const { return text ("Quality") + "|" + text ("DiscSpeed") + "|" + text ("Preview/Lookahead"); }

    /** The host moves a parameter through its process data (to `otherwise` when it stands at `normalised`
        already), and the value it reads back follows. */
    void automate (const char* name, float normalised, float otherwise = 0.0f)
    {
        auto* parameter = parameterNamed (*plugin, name);
        const auto before = parameter->getCurrentValueAsText();
        audio->automate (parameter->getParameterIndex(), std::abs (parameter->getValue() - normalised) < 1.0e-4f ? otherwise : normalised);
        waitFor (juce::String (name) + " from the host", [&] { return parameter->getCurrentValueAsText() != before; });
        // The host's value changes as the block that carries it starts: that block ends too.
        audio->waitForBlocks (2, true);
    }

    //==============================================================================
    // The window.
    int R (double v) const { return (int) std::floor (v * scale + 0.5); }

    /** Where the product editor lays a control out, in the window's coordinates (the lathe page sits below the
        toolbar), for the side count and the disc-time setup mode the layout depends on. */
    juce::Rectangle<int> placed (const char* name, int sides = 1, bool setup = false) const
    {
        ProductEditorLayout layout;
        layout.compute (ProductEditorLayout::inputsFor (scale, sides, setup));
        const auto* p = layout.find (name);
        EXPECT_NE (p, nullptr) << name;
        if (p == nullptr)
            return {};
        return p->frame == ProductEditorLayout::Frame::editor ? p->bounds : p->bounds.translated (0, toolbar);
    }

    /** The toolbar's buttons as the editor base lays them out: undo, redo, the preset list with the previous
        and next buttons, A/B and the copy between A and B. */
    juce::Rectangle<int> toolbarButton (const juce::String& name) const
    {
        const int m = R (3), bw = R (24), bh = R (22), g = R (1), sp = R (14), aw = R (36);
        const juce::Rectangle<int> undo (m, m, bw, bh);
        const auto redo = undo.translated (bw + g, 0);
        const juce::Rectangle<int> next (redo.getRight() + sp + R (214) + g, m + R (11), bw, R (11));
        const juce::Rectangle<int> ab (next.getRight() + sp, m, aw, bh);
        return name == "undo" ? undo : name == "redo" ? redo : name == "next preset" ? next : name == "A/B" ? ab : ab.translated (aw + g, 0);
    }

    /** The inspection page's way back. */
    juce::Rectangle<int> backToLathe() const { return { width - R (120), toolbar + R (10), R (110), R (34) }; }

    /** The microscope's area of the inspection page holds the lathe page's controls while that shows. */
    bool onLathe() const { return changedShare (lathe, capture (pageArea)) < 0.05; }
    bool inspecting() const { return changedShare (lathe, capture (pageArea)) > 0.3; }

    std::vector<std::uint32_t> capture (juce::Rectangle<int> r) const
    {
        return x11.capture (window, r.getX(), r.getY(), r.getWidth(), r.getHeight());
    }

    void click (juce::Rectangle<int> control)
    {
        lastClick = control.getCentre();
        x11.click (window, lastClick.x, lastClick.y);
    }

    /** A click, then the change it makes to an area of the window. */
    void clickChanging (const juce::String& what, juce::Rectangle<int> control, juce::Rectangle<int> area)
    {
        const auto before = capture (area);
        click (control);
        waitFor (what, [&] { return changedShare (before, capture (area)) > 0.01; });
    }

    /** Clicked until the click lands: once more every few turns of the message loop until what it sets off
        has happened. */
    template <typename Happened>
    void clickUntil (const juce::String& what, juce::Rectangle<int> control, Happened&& happened)
    {
        waitFor (what, [&] {
            click (control);
            for (int i = 0; i < 5; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            return happened();
        });
    }

    /** A click, then the change it makes to the values the host reads. */
    void clickChangingValues (const juce::String& what, juce::Rectangle<int> control)
    {
        const auto before = texts();
        click (control);
        waitFor (what, [&] { return texts() != before; });
    }

    /** The Quality button opens a menu of the plug-in's: the item `down` steps down is chosen by keyboard (a
        menu takes the keys its window gets while it is open). The host's latency follows each Quality. A
        menu closes unchosen when no window of its process has the keyboard focus, which another test's window
        on the shared display may take at any moment: the button is clicked again until the choice lands. */
    void chooseQuality (const char* quality, int down)
    {
        const auto latency = plugin->getLatencySamples();
        for (int attempt = 0; text ("Quality") != quality; ++attempt)
        {
            if (attempt == 20)
            {
                ADD_FAILURE() << "no Quality menu took the choice of " << quality;
                return;
            }
            click (placed ("qualityButton"));
            // The menu itself: a tooltip of the editor's floats the same way, and keys sent while it alone is
            // up reach no menu. A menu chosen before may still be going.
            unsigned long menu = 0;
            if (! waitFor ("the Quality menu", [&] {
                    menu = x11.findPopupOfThisProcess ("menu");
                    return menu != 0 && menu != lastMenu;
                }))
                return;
            lastMenu = menu;
            for (int i = 0; i < down; ++i)
                x11.key (window, "Down");
            x11.key (window, "Return");
            // A chosen item's menu goes once its choice is made; an unchosen one at once.
            if (! waitFor ("the Quality menu to close", [&] { return x11.findPopupOfThisProcess ("menu") != menu; }))
                return;
        }
        waitFor (quality, [&] { return plugin->getLatencySamples() != latency; });
    }

    /** A notch of the mouse wheel over a combo box steps it one item (a click opens its list). */
    void wheel (const char* control, bool up)
    {
        const auto r = placed (control);
        x11.wheel (window, r.getCentreX(), r.getCentreY(), up);
    }

    /** Runs the message loop until what a command set off has happened, however long a loaded machine takes;
        the time limit only ends a test that has already failed. */
    template <typename Happened>
    bool waitFor (const juce::String& what, Happened&& happened)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (! happened())
        {
            if (juce::Time::getMillisecondCounterHiRes() - start > 60000.0)
            {
                ADD_FAILURE() << what << " did not happen";
                return false;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            // The hand stays where it clicked: a click the plug-in's toolkit took in but has not handled yet
            // is handled once more comes in on its display connection.
            if (window != 0)
                x11.hover (window, lastClick.x, lastClick.y);
        }
        return true;
    }

    std::unique_ptr<juce::AudioPluginInstance> desktops, plugin;
    unsigned long lastMenu = 0;
    TransportOfTheAudioThread transport;
    std::unique_ptr<HostAudioThread> audio;
    std::unique_ptr<SpinningCores> busy;
    std::size_t wrapperHeapOperations = 0;
    const juce::File report = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile ("Quorvane Labs/Sulcato/Sulcato Report.html");
    juce::File opened;
    const juce::String path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");

    X11Input x11;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    unsigned long window = 0;
    juce::Point<int> lastClick;
    float scale = 1.0f;
    int toolbar = 28, width = 1096;
    juce::Rectangle<int> pageArea, toolbarStrip;
    /** The lathe page's part of pageArea and the empty toolbar strip, as the window opened. */
    std::vector<std::uint32_t> lathe, emptyToolbar;
};
}

TEST_F (Vst3HostPlaying, NothingTheUserDoesMakesTheAudioThreadWaitAllocateOrSkipABlock)
{
    startAudio();

    struct Command
    {
        const char* name;
        std::function<void()> run;
    };
    juce::MemoryBlock saved;
    const Command commands[] {
        { "the editor opened", [&] { openEditor(); } },
        // The button waits for half a second of groove history recorded while the editor is open: it is clicked
        // until it lands (where it stands the inspection page has nothing to click).
        { "Inspect", [&] { clickUntil ("the microscope page", placed ("microscopeButton"), [&] { return inspecting(); }); } },
        { "Back to Lathe from the microscope", [&] {
             click (backToLathe());
             waitFor ("the lathe page", [&] { return onLathe(); });
         } },
        { "Disc Stats", [&] { showDiscStats(); } },
        // The report is handed to the desktop's opener by a spawn: a fork would hold up the audio thread.
        { "statistics refreshed, and the project report", [&] {
             const int before = forksSoFar();
             refreshStatisticsAndWriteTheReport();
             EXPECT_EQ (forksSoFar(), before) << "the host forked";
         } },
        { "Back to Lathe from the statistics", [&] {
             click (backToLathe());
             waitFor ("the lathe page", [&] { return onLathe(); });
         } },
        { "Quality Insane", [&] { chooseQuality ("Insane", 3); } },
        { "Quality Eco", [&] { chooseQuality ("Eco", 1); } },
        { "Quality Precise", [&] { chooseQuality ("Precise", 2); } },
        { "pickup Hifi", [&] { clickChangingValues ("pickup Hifi", placed ("monitorCButton")); } },
        { "pickup Lathe: Input", [&] { clickChangingValues ("pickup Lathe: Input", placed ("monitorAButton")); } },
        { "disc speed 45", [&] {
             wheel ("discRPMCombo", false);
             waitFor ("45", [&] { return text ("DiscSpeed") == "45"; });
         } },
        { "disc speed 33 1/3", [&] {
             wheel ("discRPMCombo", true);
             waitFor ("33 1/3", [&] { return text ("DiscSpeed") == "33 1/3"; });
         } },
        { "disc diameter", [&] {
             const auto before = text ("Disc Diameter");
             wheel ("discDiameterCombo", true); // from 12" to 10"
             waitFor ("another diameter", [&] { return text ("Disc Diameter") != before; });
         } },
        { "side added", [&] { clickChanging ("a second side", placed ("addDiscSideButton"), placed ("discSideButton0").withWidth (3 * R (27) + R (28))); } },
        { "side removed", [&] {
             clickChanging ("one side", placed ("deleteDiscSideButton", 2), placed ("discSideButton0", 2).withWidth (3 * R (27) + R (28)));
         } },
        { "disc time setup", [&] { clickChanging ("the setup row", placed ("discTimeSetup"), placed ("discStart", 1, true)); } },
        // The end first: a start set first would leave a side of a second, too short to confirm. The editor asks
        // the audio thread for the play head: one click gets its answer however busy the machine.
        { "side end at the play head", [&] { clickChanging ("a new end", placed ("discEnd", 1, true), placed ("discEndTimeLabel", 1, true)); } },
        { "side start at the play head", [&] { clickChanging ("a new start", placed ("discStart", 1, true), placed ("discStartTimeLabel", 1, true)); } },
        { "disc time confirmed", [&] { clickChanging ("the time row", placed ("discTimeConfirm", 1, true), placed ("discStart", 1, true)); } },
        { "next preset", [&] { clickChangingValues ("the next preset", toolbarButton ("next preset")); } },
        { "undo", [&] { clickChangingValues ("undo", toolbarButton ("undo")); } },
        { "redo", [&] { clickChangingValues ("redo", toolbarButton ("redo")); } },
        // A and B start linked, the A/B button disabled: a copy parts them. B then gets a pickup of its own.
        { "A > B", [&] { clickChanging ("A/B enabled", toolbarButton ("copy"), toolbarButton ("A/B")); } },
        { "A/B to B", [&] { clickChanging ("B", toolbarButton ("A/B"), toolbarButton ("A/B")); } },
        { "pickup Club in B", [&] { clickChangingValues ("pickup Club", placed ("monitorDButton")); } },
        { "A/B to A", [&] { clickChangingValues ("A", toolbarButton ("A/B")); } },
        { "state saved", [&] { plugin->getStateInformation (saved); } },
        { "state loaded", [&] { plugin->setStateInformation (saved.getData(), (int) saved.getSize()); } },
        { "Quality Insane from the host", [&] { automate ("Quality", 1.0f); } },
        { "Quality Eco from the host", [&] { automate ("Quality", 0.0f); } },
        { "Quality Precise from the host", [&] { automate ("Quality", 0.5f); } },
        { "disc speed from the host", [&] { automate ("DiscSpeed", 0.25f); } },
        { "disc speed back from the host", [&] { automate ("DiscSpeed", 0.0f, 0.25f); } },
        { "look-ahead from the host", [&] { automate ("Preview/Lookahead", 0.0f, 1.0f); } },
        { "pickup from the host", [&] { automate ("Pickup Type", 0.5f); } },
        { "disc diameter from the host", [&] { automate ("Disc Diameter", 0.0f, 1.0f); } },
        { "low-pass frequency from the host", [&] { automate ("LP Freq", 0.3f, 0.6f); } },
        { "preset from the host", [&] { automate ("Program", 3.0f / (float) (plugin->getNumPrograms() - 1)); } },
        { "the editor closed", [&] { editor.reset(); } },
    };
    for (const auto& command : commands)
        measure (command.name, command.run);
}

TEST_F (Vst3HostPlaying, TheHostIsToldEachNewEnginesLatencyWhileItPlaysWithNoEditorOpen)
{
    // What each Quality's engine has, as an instance of its own that the host prepares with it reports.
    const std::pair<const char*, float> qualities[] { { "Insane", 1.0f }, { "Eco", 0.0f }, { "Precise", 0.5f } };
    std::map<juce::String, int> latencies;
    for (const auto& [quality, normalised] : qualities)
    {
        auto reference = load();
        ASSERT_NE (reference, nullptr);
        parameterNamed (*reference, "Quality")->setValue (normalised);
        reference->setPlayConfigDetails (2, 2, 48000.0, 512);
        reference->prepareToPlay (48000.0, 512);
        waitFor ("the reference's latency", [&] { return reference->getLatencySamples() > 0; });
        latencies[quality] = reference->getLatencySamples();
        reference->releaseResources();
    }
    ASSERT_NE (latencies["Insane"], latencies["Eco"]);

    startAudio();
    for (const auto& [quality, normalised] : qualities)
    {
        automate ("Quality", normalised);
        waitFor (juce::String ("the host told ") + quality + "'s latency", [&, q = quality] { return plugin->getLatencySamples() == latencies[q]; });
    }
}

TEST_F (Vst3Host, DeepOrSelfExpandingChunksLeaveTheStateAsItWas)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    processAndMeasure (*plugin, 48000.0, 512, 4);
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    // The host's view of the values as a restore leaves it.
    plugin->setStateInformation (before.getData(), (int) before.getSize());
    const auto texts = parameterTexts (*plugin);

    // A damaged project: the plug-in's XML reader recursed once per level until the host's stack ran out.
    for (const auto& [name, text] : { std::pair<const char*, std::string> { "30,000 levels", deepState (30000) },
                                      { "40,000 levels", deepState (40000) },
                                      { "an entity that expands itself",
                                        "<!DOCTYPE VEKSulcatoZAN [<!ENTITY &xy \"ab&xy;\">]><VEKSulcatoZAN InputTrim=\"-3.0\">&&xy;</VEKSulcatoZAN>" } })
    {
        SCOPED_TRACE (name);
        const auto hostile = withComponentChunk (before, pluginChunkAround (text));
        ASSERT_GT (hostile.getSize(), 0u);
        plugin->setStateInformation (hostile.getData(), (int) hostile.getSize());
        juce::MemoryBlock after;
        plugin->getStateInformation (after);
        EXPECT_TRUE (componentChunkOf (after) == componentChunkOf (before));
        EXPECT_EQ (parameterTexts (*plugin), texts);
    }
}

TEST_F (Vst3Host, ADeepPasteLeavesTheStateAsItWas)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    X11Input x11;
    ASSERT_TRUE (x11.isOpen());
    keepModulesLoadedForTheLeakCheck();

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (juce::jmax (0, 1920 - editor->getWidth()), 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    const float scale = editor->getWidth() >= 1644 ? 1.5f : editor->getWidth() >= 1370 ? 1.25f : 1.0f;
    const auto R = [scale] (double v) { return (int) std::floor (v * scale + 0.5); };
    unsigned long window = 0;
    for (int tries = 0; tries < 200 && window == 0; ++tries)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        window = x11.findDescendantOfSize ((unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle(),
                                           editor->getWidth(), editor->getHeight());
    }
    ASSERT_NE (window, 0u);

    const auto trimText = [&plugin] {
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == "Input Trim")
                return p->getCurrentValueAsText();
        return juce::String();
    };

    // Another application holds the clipboard; a click on the toolbar's empty stretch gives the editor the
    // keyboard, and Ctrl+V reads the clipboard there and pastes. Both come again every second until the editor
    // asks for the clipboard: on a loaded machine a click may reach the window before it takes the keyboard.
    // Bounded by time, not by a count, so that a loaded machine only makes it slower.
    const auto paste = [&] (const std::string& text, auto&& done) {
        X11ClipboardOwner clipboard (text);
        ASSERT_TRUE (clipboard.holdsTheSelection());
        const auto start = juce::Time::getMillisecondCounterHiRes();
        double lastTry = -1.0e9;
        while (juce::Time::getMillisecondCounterHiRes() - start < 60000.0)
        {
            if (clipboard.answeredRequests() == 0 && juce::Time::getMillisecondCounterHiRes() - lastTry > 1000.0)
            {
                x11.click (window, R (640), R (14));
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                x11.controlKey (window, 'v');
                lastTry = juce::Time::getMillisecondCounterHiRes();
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (clipboard.answeredRequests() > 0 && done())
                return;
        }
        ADD_FAILURE() << "the paste did not happen (" << clipboard.answeredRequests() << " clipboard requests)";
    };

    // The way in works: a state code pastes.
    paste ("<VEKSulcatoZAN InputTrim=\"-3.0\"/>", [&] { return trimText().startsWith ("-3.0"); });
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    const auto texts = parameterTexts (*plugin);

    // The same door, 30,000 levels deep: read, refused, and nothing changes.
    paste (deepState (30000), [] { return true; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (parameterTexts (*plugin), texts);
    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_TRUE (componentChunkOf (after) == componentChunkOf (before));

    editor->setVisible (false);
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

namespace
{
/** Blocks of a sine through the plug-in: false at the first one whose output is not finite. */
bool renderBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin ((float) (b * 512 + i) * 0.05f));
        plugin.processBlock (buffer, midi);
        if (! std::isfinite (buffer.getMagnitude (0, 0, 512)))
            return false;
    }
    return true;
}
}

// A host's fork-based worker (a script's process pool, a render farm's forked workers) goes on, on the one thread
// it has, with the plug-in it inherited through the format's entry points: blocks, engine work (a new Quality),
// an instance of its own made, run and destroyed, the inherited one torn down. The plug-in's message thread
// exists only in the parent, and every wait for it (JUCE's wrapper makes and tears down instances holding its
// lock) would last for ever; so would letting the toolkit's last hold go.
TEST_F (Vst3Host, AForkedChildMakesUsesAndDestroysInstancesThroughTheEntryPoints)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (renderBlocks (*plugin, 8));

    const pid_t child = fork();
    if (child == 0)
    {
        const auto goOn = [&] {
            if (! renderBlocks (*plugin, 8))
                return 1;
            plugin->setNonRealtime (true);
            parameterNamed (*plugin, "Quality")->setValue (0.0f);
            if (! renderBlocks (*plugin, 8))
                return 2;
            {
                auto own = load (44100.0, 256);
                if (own == nullptr)
                    return 3;
                own->setPlayConfigDetails (2, 2, 44100.0, 512);
                own->prepareToPlay (44100.0, 512);
                if (! renderBlocks (*own, 8))
                    return 4;
                own->releaseResources();
            }
            plugin->releaseResources();
            plugin.reset();
            return 0;
        };
        _exit (goOn());
    }
    EXPECT_EQ (testsupport::exitOfChild (child), 0) << "-1: it hung, 128 and more: a signal ended it";
    EXPECT_TRUE (renderBlocks (*plugin, 8)) << "the parent's instance after the fork";
}

namespace
{
/** The plug-in's own functions, found in its module by their names: its live instances, the locks JUCE keeps in one
    (QuorvaneLabsAudioProcessor::getToolkitLock) and the mutex of the wrapper's state of the host's run loop. The
    test's own copies would answer for the test's instances. */
struct PluginModule
{
    PluginModule()
    {
        const auto binaries = juce::File (SULCATO_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux");
        for (const auto& so : binaries.findChildFiles (juce::File::findFiles, false, "*.so"))
            if (handle == nullptr)
                handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return;
        liveInstances = reinterpret_cast<decltype (liveInstances)> (dlsym (handle, "_ZN26QuorvaneLabsAudioProcessor16getLiveInstancesEv"));
        toolkitLock = reinterpret_cast<decltype (toolkitLock)> (dlsym (handle, "_ZN26QuorvaneLabsAudioProcessor14getToolkitLockEi"));
        hostRunLoopLock = reinterpret_cast<decltype (hostRunLoopLock)> (dlsym (handle, "sulcatoHostRunLoopLock"));
    }

    ~PluginModule()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    const std::set<QuorvaneLabsAudioProcessor*>& (*liveInstances)() = nullptr;
    juce::CriticalSection* (*toolkitLock) (QuorvaneLabsAudioProcessor*, int) = nullptr;
    std::mutex* (*hostRunLoopLock)() = nullptr;
};
}

// A host forks while another of its threads holds the listener lock of the program parameter JUCE's VST3 wrapper
// makes of its own (the plug-in has many programs), as the host's audio thread does while a program the host sets
// goes through: the fork copies it held, with the rest of the wrapper. The child finds it free with every other lock
// JUCE keeps in the instance, sets programs and renders on (a lock found held names a holder in another process,
// which the system refuses to wait for: glibc aborts the child).
TEST_F (Vst3Host, AForkWhileAnotherThreadHoldsTheWrappersProgramParameterLeavesAChildThatGoesOn)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    ASSERT_GT (plugin->getNumPrograms(), 2);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (renderBlocks (*plugin, 4));
    const PluginModule module;
    ASSERT_TRUE (module.liveInstances != nullptr && module.toolkitLock != nullptr) << "the plug-in's module or its functions not found";
    ASSERT_EQ (module.liveInstances().size(), 1u);
    auto* instance = *module.liveInstances().begin();
    // The wrapper's own come after the processor's two locks and those of the processor's parameters.
    const int programLock = 2 + instance->getParameters().size();
    ASSERT_NE (module.toolkitLock (instance, programLock), nullptr) << "no lock of the wrapper's program parameter";
    EXPECT_EQ (module.toolkitLock (instance, programLock + 1), nullptr) << "a wrapper's parameter besides the program";

    auto& held = *module.toolkitLock (instance, programLock);
    const auto goOn = [&] {
        for (const int program : { 2, 1 })
        {
            plugin->setCurrentProgram (program);
            if (! renderBlocks (*plugin, 2))
                return 1;
        }
        for (int i = 0; auto* lock = module.toolkitLock (instance, i); ++i)
        {
            if (! lock->tryEnter())
                return 2;
            lock->exit();
        }
        return 0;
    };
    EXPECT_EQ (testsupport::exitOfChildForkedWhileHeld ([&] { held.enter(); }, [&] { held.exit(); }, goOn), 0) << "134: the child aborted";
    plugin->setCurrentProgram (1);
    EXPECT_TRUE (renderBlocks (*plugin, 2)) << "the parent's instance after the fork";
}

// A host forks while another of its threads holds the mutex of the state JUCE's VST3 wrapper keeps of the host's run
// loop, as a thread restoring a state through the controller holds it, or one whose editor's run loop comes or goes.
// The child restores states through the controller too: it finds the mutex free (held, it would be waited for for
// ever) and goes on with the instance it inherited and one of its own.
TEST_F (Vst3Host, AForkWhileAnotherThreadHoldsTheWrappersRunLoopStateLeavesAChildThatRestoresStates)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (renderBlocks (*plugin, 4));
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const PluginModule module;
    ASSERT_TRUE (module.hostRunLoopLock != nullptr) << "the plug-in's module or its function not found";

    auto& held = *module.hostRunLoopLock();
    const auto goOn = [&] {
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        if (! renderBlocks (*plugin, 2))
            return 1;
        auto own = load();
        if (own == nullptr)
            return 2;
        own->setStateInformation (state.getData(), (int) state.getSize());
        own.reset();
        plugin.reset();
        return 0;
    };
    EXPECT_EQ (testsupport::exitOfChildForkedWhileHeld ([&] { held.lock(); }, [&] { held.unlock(); }, goOn, std::chrono::seconds (30)), 0)
        << "-1: the child hung";
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (renderBlocks (*plugin, 2)) << "the parent's instance after the fork";
}

// The plug-in's toolkit in such a child is its parent's: its message queue and display connection are sockets the
// parent goes on using. The host that asks for a view there gets none, from the instance it inherited or one it
// makes, and the plug-in writes nothing to any socket the child shares with its parent.
TEST_F (Vst3Host, AForkedChildGetsNoViewAndWritesNothingToItsParentsSockets)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto outcome = testsupport::ForkedChildProbe::run ([&] {
        if (plugin->createEditorIfNeeded() != nullptr)
            return 1;
        auto own = load();
        if (own == nullptr)
            return 2;
        if (own->createEditorIfNeeded() != nullptr)
            return 3;
        if (plugin->hasEditor() || own->hasEditor())
            return 4;
        own.reset();
        plugin.reset();
        return 0;
    });
    EXPECT_TRUE (outcome.clean()) << outcome.describe()
                                  << " (1: the inherited instance gave a view; 2: no instance of its own; 3: that gave a view; 4: hasEditor said yes)";
    EXPECT_GE (outcome.sharedSockets, 4) << "the host's and the plug-in's queues and display connections";
    EXPECT_TRUE (plugin->hasEditor()) << "in the parent";
}

namespace
{
/** A host's stream over bytes it holds, as hosts give them to setState: with a size (ISizeableStream) that may be
    wrong, none, or none but where a seek to its end lands; and one whose seek fails. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor" // COM-style: see ReaperHostApplication.h
class HostStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    enum class Size { none, true_, smaller, larger, atItsEnd };

    explicit HostStream (juce::MemoryBlock bytesToGive = {}, Size sizeToGive = Size::true_, bool seekWorks = true)
        : bytes (std::move (bytesToGive)), sizeGiven (sizeToGive), seeks (seekWorks) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        using namespace Steinberg;
        *object = nullptr;
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<IBStream*> (this);
        else if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid) && sizeGiven != Size::none && sizeGiven != Size::atItsEnd)
            *object = static_cast<ISizeableStream*> (this);
        else
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    // The test owns it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 wanted, Steinberg::int32* got) override
    {
        const auto n = (size_t) juce::jlimit ((Steinberg::int64) 0, (Steinberg::int64) wanted, (Steinberg::int64) bytes.getSize() - position);
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, n);
        position += (Steinberg::int64) n;
        if (got != nullptr)
            *got = (Steinberg::int32) n;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 count, Steinberg::int32* written) override
    {
        bytes.append (buffer, (size_t) count);
        position = (Steinberg::int64) bytes.getSize();
        if (written != nullptr)
            *written = count;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 to, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        if (seeks && sizeGiven == Size::atItsEnd && mode == kIBSeekEnd && to <= 0)
            to += (Steinberg::int64) bytes.getSize();
        else if (! seeks || mode != kIBSeekSet)
            return Steinberg::kResultFalse;
        if (to < 0 || to > (Steinberg::int64) bytes.getSize())
            return Steinberg::kResultFalse;
        position = to;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* result) override
    {
        *result = position;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
    {
        const auto actual = (Steinberg::int64) bytes.getSize();
        size = sizeGiven == Size::smaller ? actual / 3 : sizeGiven == Size::larger ? actual * 3 / 2 : actual;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kResultFalse; }

    juce::MemoryBlock bytes;

private:
    Size sizeGiven;
    bool seeks;
    Steinberg::int64 position = 0;
};
#pragma GCC diagnostic pop

Steinberg::Vst::IComponent& componentOf (juce::AudioPluginInstance& plugin)
{
    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr()); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    jassert (visitor.component != nullptr);
    return *visitor.component;
}

juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    HostStream stream;
    EXPECT_EQ (componentOf (plugin).getState (&stream), Steinberg::kResultOk);
    return stream.bytes;
}

/** The component's state with `bytes` more after the text of the plug-in's chunk, which reads its text's length
    and no more: a state as large as one of many long measured sides, which restores the instance it was made of. */
juce::MemoryBlock paddedState (const juce::MemoryBlock& state, size_t bytes)
{
    juce::uint32 length = 0;
    if (state.getSize() > 8 && std::memcmp (state.getData(), "VC2!", 4) == 0)
        std::memcpy (&length, static_cast<const char*> (state.getData()) + 4, 4);
    const auto end = 8 + (size_t) juce::ByteOrder::swapIfBigEndian (length) + 1;
    if (length == 0 || end > state.getSize())
        return {};
    juce::MemoryBlock padded (state.getData(), end);
    padded.setSize (end + bytes, true);
    padded.append (static_cast<const char*> (state.getData()) + end, state.getSize() - end);
    return padded;
}
}

// A host hands a state to setState in a stream of its own, with a size or none, a wrong one at times (Cubase's),
// and of any length: a state of sixteen long measured sides is more than 100 MB. Every stream restores all of it,
// reading it into one buffer the size of the state where the stream gives a size it may have (or a seek to its end
// does), else grown geometrically: JUCE's wrapper read a stream of 100 MB or more, or one without a size, 4 kB at a
// time into a buffer it grew by 1 MB at most, each step a new block: 6.7 GB allocated for a state of 115 MB.
TEST_F (Vst3Host, SetStateRestoresAStateOfAnySizeFromAnyStreamInOneLinearRead)
{
    auto original = load();
    ASSERT_NE (original, nullptr);
    for (auto* p : original->getParameters())
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
        p->endChangeGesture();
    }
    const auto state = componentState (*original);
    const auto large = paddedState (state, (size_t) 115 << 20);
    ASSERT_GT (large.getSize(), (size_t) 100 << 20) << "no chunk of the plug-in's in the state";

    // What the instance is once it restored that state from a small stream with its size, as JUCE read it: the
    // product's restore of some extremes does not give back the very bytes it was given.
    using Size = HostStream::Size;
    auto reference = load();
    ASSERT_NE (reference, nullptr);
    const auto fresh = componentState (*reference);
    HostStream small (state);
    ASSERT_EQ (componentOf (*reference).setState (&small), Steinberg::kResultTrue);
    const auto restored = componentState (*reference);
    ASSERT_NE (restored, fresh);

    const struct
    {
        const char* name;
        const juce::MemoryBlock& bytes;
        Size size;
    } cases[] = {
        { "a sized stream of a small state", state, Size::true_ },
        { "a sized stream of more than 100 MB", large, Size::true_ },
        { "a stream without a size", large, Size::none },
        { "a stream saying its size by where its end lies", large, Size::atItsEnd },
        { "a stream giving a third of its size", large, Size::smaller },
        { "a stream giving half as much again", large, Size::larger },
        { "a small stream giving a third of its size", state, Size::smaller },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        HostStream stream (c.bytes, c.size);
        std::atomic<size_t> allocated { 0 };
        Steinberg::tresult result;
        {
            const auto restoring = std::this_thread::get_id();
            const ScopedLargeAllocationHook hook (1 << 20, [&] (size_t bytes, bool isFree) {
                if (! isFree && std::this_thread::get_id() == restoring)
                    allocated += bytes;
            });
            result = componentOf (*plugin).setState (&stream);
        }
        EXPECT_EQ (result, Steinberg::kResultTrue);
        EXPECT_EQ (componentState (*plugin), restored) << "not the state of the instance it was made of";
        // The buffer, of the state's size where the stream says it, else grown to it in doublings; the hook counts
        // its pages too as they are mapped.
        if (ScopedLargeAllocationHook::isAvailable())
        {
            const auto saysItsSize = c.size == Size::true_ || c.size == Size::atItsEnd;
            EXPECT_LT (allocated.load(), (saysItsSize ? 2 : 4) * c.bytes.getSize() + (16 << 20)) << allocated.load() / (1 << 20) << " MB allocated for a state of "
                                                                             << c.bytes.getSize() / (1 << 20) << " MB";
        }
    }

    // A host's setState gets JUCE's results: no stream, one that will not seek, an empty one.
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto& component = componentOf (*plugin);
    EXPECT_EQ (component.setState (nullptr), Steinberg::kInvalidArgument);
    HostStream unseekable (state, Size::true_, false), empty, emptyWithoutSize ({}, Size::none);
    EXPECT_EQ (component.setState (&unseekable), Steinberg::kResultFalse);
    EXPECT_EQ (component.setState (&empty), Steinberg::kResultFalse);
    EXPECT_EQ (component.setState (&emptyWithoutSize), Steinberg::kResultFalse);
}

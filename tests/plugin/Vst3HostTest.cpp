// The shipped VST3, loaded and driven through JUCE's VST3 hosting like a host would.
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    // JUCE's VST3 wrapper adds a "Program" parameter of its own; programs are checked elsewhere. The host's
    // bypass and the automated play-head position are automation only, never part of the state.
    auto isOurs = [] (juce::AudioProcessorParameter* p) {
        const auto name = p->getName (100);
        return name != "Program" && name != "MasterBypass" && name != "Automated Position";
    };
    int compared = 0;
    for (auto* p : params)
        compared += isOurs (p) ? 1 : 0;
    EXPECT_EQ (compared, 76);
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

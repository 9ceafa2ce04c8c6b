#pragma once

// A small product for the state manager's file tests, and a fixture that starts and ends each test with no
// configuration file and no shared configuration in the process.

#include "framework/ParamStateManager.h"
#include "framework/SettingsFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace statefiles
{
    inline const juce::String confName = "VEK Sulcato ZAN.conf";

    inline std::unique_ptr<ParamManager> makeProduct()
    {
        auto m = std::make_unique<ParamManager> (3, 8, 20);
        m->setParameter (0, std::make_unique<Parameter> ("Gain", "Gain", "dB", -10.0, 10.0, 0.0, 1));
        m->setParameter (1, std::make_unique<Parameter> ("Width", "Width", "", 0.0, 100.0, 50.0, 0));
        m->setParameter (2, std::make_unique<Parameter> ("Pitch", "Pitch", "", 0.0, 10.0, 0.0, 1));
        m->setProperty ("markers", "");
        m->initialisePresetSlots();
        return m;
    }

    inline juce::File confFile() { return juce::File (settingsFilePath (confName)); }

    struct StateFiles : ::testing::Test
    {
        void SetUp() override { clean(); }
        void TearDown() override { clean(); }
        static void clean()
        {
            ParamStateManager::releaseSharedConfiguration();
            settingsFolder().deleteRecursively();
            takeSettingsNotices();
        }
    };
}

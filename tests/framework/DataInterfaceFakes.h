#pragma once

#include "framework/DataInterface.h"

#include <array>
#include <atomic>
#include <thread>

namespace fakedata
{
// Answers item i with i * 10 (item 7 never answers) and records commands.
struct TestExchange : DataInterface
{
    explicit TestExchange (juce::CriticalSection& l) : DataInterface (l, {}) {}

    juce::var getItem (int index) override
    {
        ++served[(size_t) index];
        servedOnThread = std::this_thread::get_id();
        return index == 7 ? juce::var() : juce::var (index * 10);
    }

    void setItem (int index, const juce::var& value) override
    {
        lastCommandIndex = index;
        lastCommandValue = value;
    }

    std::array<std::atomic<int>, numItems> served {};
    std::thread::id servedOnThread;
    int lastCommandIndex = -1;
    juce::var lastCommandValue;
};
}

#pragma once

#include "framework/DataInterface.h"

#include <array>
#include <atomic>
#include <thread>

namespace fakedata
{
// Answers item i with i * 10 (item 7 never answers) and records commands. Items and commands can be given
// other access marks; an object item answers with a fresh reference-counted object. audioMayRun stands for a
// prepared processor: the host may run blocks, so only the audio thread answers plain items.
struct TestExchange : DataInterface
{
    explicit TestExchange (juce::CriticalSection& l) : DataInterface (l, {}), lock (l) {}

    void mark (int index, Access access) { setItemAccess (index, access); }
    void markCommandLocksItself (int index) { setCommandLocksItself (index); }
    bool audioThreadMayRun() const noexcept override { return audioMayRun.load(); }
    bool isAudioThreadInBlock() const noexcept override { return audioInBlock.load(); }

    bool answerItem (int index, ItemAnswer& answer) override
    {
        note (index);
        if (index == 7)
            return false;
        answer.setInt (index * 10);
        return true;
    }

    juce::var getItem (int index) override
    {
        if (getItemAccess (index) == Access::plain)
            return DataInterface::getItem (index);
        note (index);
        return juce::var (new juce::DynamicObject());
    }

    void setItem (int index, const juce::var& value) override
    {
        commandCouldLock = lockIsFree();
        lastCommandIndex = index;
        lastCommandValue = value;
    }

    // True when this thread could take the processor lock on the spot (it was free or already ours).
    bool lockIsFree()
    {
        if (! lock.tryEnter())
            return false;
        lock.exit();
        return true;
    }

    void note (int index)
    {
        ++served[(size_t) index];
        servedOnThread = std::this_thread::get_id();
        servedWhileLockBusy[(size_t) index] = ! lockIsFree();
    }

    juce::CriticalSection& lock;
    std::atomic<bool> audioMayRun { false }, audioInBlock { false };
    std::array<std::atomic<int>, numItems> served {};
    std::array<std::atomic<bool>, numItems> servedWhileLockBusy {};
    std::atomic<std::thread::id> servedOnThread {};
    int lastCommandIndex = -1;
    juce::var lastCommandValue;
    bool commandCouldLock = false;
};
}

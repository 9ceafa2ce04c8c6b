#pragma once

#include "framework/AudioProcessorRemoteDSP.h"

#include <array>
#include <atomic>
#include <vector>

/** Commands and queries between the editor and the processor that are not parameters.

    35 data items are addressed by index (0 to 34). The product answers queries in `getItem` and carries
    out commands in `setItem`; both are always called with the processor lock held.

    Local mode (no transport): the editor's commands run under the processor lock; its queries are served
    under the lock, or, while the audio thread holds it, by the audio thread at its next sub-block
    (`processPendingFromAudioThread`). Each request is taken by exactly one server (compare-and-swap).

    Remote mode: the same exchange travels as tagged `juce::var` messages through a `DataTransport`. */
class DataInterface : public AudioProcessorRemoteDSP
{
public:
    static constexpr int numItems = 35;

    static constexpr int tagControl = 0x63747230; // 'ctr0'
    static constexpr int tagRequest = 0x72657130; // 'req0'
    static constexpr int tagReply = 0x72657030;   // 'rep0'

    struct ItemDescriptor
    {
        int kind = 0;
        juce::String name;
        int value1 = 0;
        int value2 = 0;
    };

    /** processorLock: the processor's callback lock; it must outlive this object. Only descriptors of
        kind 0 are kept. */
    DataInterface (juce::CriticalSection& processorLock, const std::vector<ItemDescriptor>& namedItems);
    ~DataInterface() override;

    // AudioProcessorRemoteDSP
    juce::int64 getReservedSize() const override { return sizeValue; }
    void setRemote (DataTransport* transport) override;
    int getItemCount() const override;
    juce::String getItemName (int index) const override;
    bool handleMessage (int& tag, juce::var& message) override;

    /** The product's answer to a query; void means no answer. Called with the processor lock held. */
    virtual juce::var getItem (int index);

    /** The product's command. Called with the processor lock held. */
    virtual void setItem (int index, const juce::var& value);

    // Editor side (message thread)
    void sendValue (int index, const juce::var& value);
    int requestItem (int index);
    bool sendRequests();
    bool pollReplies();
    bool fetchItem (int index);
    bool hasPendingRequests() const;

    /** The latest answer to an item (read it after a poll). */
    const juce::var& getItemValue (int index) const;

    /** True when a new answer for the item arrived since the last `sendRequests`. */
    bool isItemFresh (int index) const;

    // Processor side
    int servePendingRequests();

    /** Audio thread, once per sub-block: serves the editor's queries while it waits for this thread. */
    void processPendingFromAudioThread();

    /** How long the editor waits for the audio thread to start and to finish serving (ms). */
    static constexpr int audioStartTimeoutMs = 10;
    static constexpr int audioFinishTimeoutMs = 1000;

protected:
    bool isRemote() const { return transport != nullptr; }
    juce::CriticalSection& getProcessorLock() const { return *lock; }

private:
    static bool isValidIndex (int index) { return index >= 0 && index < numItems; }
    bool takeRequest (int index);
    void storeAnswer (int index, juce::var&& value);
    void setFresh (int index);
    void clearFresh (int index);

    juce::CriticalSection* lock;
    std::array<juce::var, numItems> items;
    std::array<std::atomic<int>, numItems> pending {};
    std::atomic<juce::uint64> fresh { 0 };
    juce::CriticalSection replyLock;
    std::atomic<DataTransport*> transport { nullptr };
    juce::int64 sizeValue = 8192;
    std::vector<ItemDescriptor> namedItems;
    std::atomic<bool> editorWaiting { false };
    juce::WaitableEvent audioServing, audioServed;

    JUCE_DECLARE_NON_COPYABLE (DataInterface)
};

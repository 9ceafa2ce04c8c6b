#pragma once

#include "framework/AudioProcessorRemoteDSP.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** Commands and queries between the editor and the processor that are not parameters.

    35 data items are addressed by index (0 to 34). The product answers queries and carries out commands
    (`setItem`). Each item and command has an access mark:

    - `Access::plain` (every item at first): `answerItem` answers in plain values under the processor lock.
      While the audio thread holds that lock it serves the editor's waiting queries of this kind at its next
      sub-block, into answer slots made in advance: nothing is allocated or freed on the audio thread. The
      message thread turns the slots into the `juce::var`s the editor reads.
    - `Access::object`: `getItem` answers (typically a reference-counted object) under the processor lock,
      on the message thread only. A poll that cannot take the lock at once leaves it for the next poll.
    - `Access::locksItself`: `getItem` answers, or `setItem` carries out a command, on the calling thread
      without the processor lock: the product takes the (smaller) locks it needs. For work the audio thread
      must never wait for, such as allocating or copying hundreds of megabytes.

    Commands without the mark run under the processor lock. Each request is taken by exactly one server
    (compare-and-swap). Nothing is allocated or freed under the processor lock by this class.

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

    enum class Access
    {
        plain,
        object,
        locksItself
    };

    /** A query's answer in plain values: one bool, int, 64-bit int or double, or an array of up to
        maxValues of them. Fixed size, so any thread (the audio thread too) can fill one without the heap. */
    class ItemAnswer
    {
    public:
        static constexpr int maxValues = 32;

        enum class Type : std::uint8_t
        {
            boolean,
            integer,
            int64,
            real
        };

        void setBool (bool v) noexcept;
        void setInt (int v) noexcept;
        void setInt64 (juce::int64 v) noexcept;
        void setReal (double v) noexcept;

        /** Starts an empty array; the add functions append to it. */
        void beginArray() noexcept;
        /** False (and nothing added) when the array is full. */
        bool addBool (bool v) noexcept;
        bool addInt (int v) noexcept;
        bool addReal (double v) noexcept;

        bool isArray() const noexcept { return array; }
        int size() const noexcept { return count; }

        /** The answer as the editor reads it: a scalar var, or an array var. Allocates for an array:
            never on the audio thread. */
        juce::var toVar() const;

    private:
        struct Value
        {
            Type type = Type::real;
            double real = 0.0;
            juce::int64 whole = 0;
        };

        bool add (Value v) noexcept;

        std::array<Value, maxValues> values {};
        int count = 0;
        bool array = false;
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

    /** The plain answer to a query of an item marked `Access::plain`; false means no answer. Called with
        the processor lock held, on the audio thread too: no allocation, no blocking lock. */
    virtual bool answerItem (int index, ItemAnswer& answer);

    /** The product's answer to a query as a var; void means no answer. Items marked `Access::object` are
        answered here with the processor lock held, items marked `Access::locksItself` without it; both on
        the message thread only. The default turns `answerItem` into a var (callers then hold the lock). */
    virtual juce::var getItem (int index);

    /** The product's command: with the processor lock held, or without it for a command marked
        `Access::locksItself`. */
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
    /** Serves every pending request now on the calling thread (message thread), waiting for the processor
        lock where a request needs it. Returns numItems. */
    int servePendingRequests();

    /** Audio thread, once per sub-block: serves the editor's plain queries while it waits for this thread. */
    void processPendingFromAudioThread();

    /** How long the editor waits for the audio thread to start and to finish serving (ms). */
    static constexpr int audioStartTimeoutMs = 10;
    static constexpr int audioFinishTimeoutMs = 1000;

    Access getItemAccess (int index) const noexcept;
    bool commandLocksItself (int index) const noexcept;

protected:
    bool isRemote() const { return transport != nullptr; }
    juce::CriticalSection& getProcessorLock() const { return *lock; }

    /** Marks how an item is served (constructor time, before any request). */
    void setItemAccess (int index, Access access) noexcept;
    /** Marks a command that takes the locks it needs itself (constructor time). */
    void setCommandLocksItself (int index) noexcept;

private:
    using ObjectAnswers = std::array<juce::var, numItems>;

    static bool isValidIndex (int index) { return index >= 0 && index < numItems; }
    bool takeRequest (int index);
    void storeAnswer (int index, juce::var&& value);
    void setFresh (int index);
    void clearFresh (int index);
    bool hasPending (Access access) const;
    void serveSelfLocking();
    void serveUnderLock (ObjectAnswers* objects);
    void publishAnswers (ObjectAnswers& objects);
    juce::var answerNow (int index);

    struct AnswerSlot
    {
        ItemAnswer answer;
        std::atomic<bool> filled { false };
    };

    juce::CriticalSection* lock;
    std::array<juce::var, numItems> items;
    std::array<std::atomic<int>, numItems> pending {};
    std::atomic<juce::uint64> fresh { 0 };
    std::array<AnswerSlot, numItems> slots;
    std::array<Access, numItems> itemAccess {};
    std::array<bool, numItems> commandSelfLocking {};
    juce::CriticalSection replyLock;
    std::atomic<DataTransport*> transport { nullptr };
    juce::int64 sizeValue = 8192;
    std::vector<ItemDescriptor> namedItems;
    std::atomic<bool> editorWaiting { false };
    juce::WaitableEvent audioServing, audioServed;

    JUCE_DECLARE_NON_COPYABLE (DataInterface)
};

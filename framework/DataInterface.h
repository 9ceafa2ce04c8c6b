#pragma once

#include "framework/AudioProcessorRemoteDSP.h"
#include "framework/StandInLock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** Commands and queries between the editor and the processor that are not parameters.

    35 data items are addressed by index (0 to 34). The product answers queries and carries out commands
    (`setItem`). Each item and command has an access mark:

    - `Access::plain` (every item at first): `answerItem` answers in plain values. While the audio thread
      runs (`audioThreadMayRun`) only it answers them, at its next sub-block, into answer slots made in
      advance: nothing is allocated or freed on the audio thread, and nothing the audio thread works on is
      read by another thread meanwhile. While it does not (before prepare, after release, or when the host
      has not run a block for a while) the calling thread stands in for it, holding the stand-in lock. The
      message thread turns the slots into the `juce::var`s the editor reads.
    - `Access::object`: `getItem` answers (typically a reference-counted object) on the message thread under
      the exchange lock; it must not need the processor lock.
    - `Access::locksItself`: `getItem` answers, or `setItem` carries out a command, on the calling thread
      without any lock of this class: the product takes the (smaller) locks it needs. For work the audio
      thread must never wait for, such as allocating or copying hundreds of megabytes.

    The exchange has a lock of its own, which the audio thread only ever tries: when another thread holds
    it the audio thread skips one sub-block's service instead of waiting. The processor lock (the host's
    callback lock, which the host's wrapper holds around every block) is never taken for a query; commands
    without the mark run under it. Each request is taken by exactly one server (compare-and-swap).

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

    /** The plain answer to a query of an item marked `Access::plain`; false means no answer. Called on the
        audio thread between sub-blocks, or, while the audio thread cannot run, with the exchange lock held:
        no allocation, no blocking lock. */
    virtual bool answerItem (int index, ItemAnswer& answer);

    /** The product's answer to a query as a var; void means no answer. Items marked `Access::object` are
        answered here with the exchange lock held, items marked `Access::locksItself` without it; both on
        the message thread only. The default turns `answerItem` into a var. */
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
    /** Serves every pending request that the calling thread (message thread) may answer now: all of them
        while the audio thread cannot run, else all but the plain ones, which wait for the audio thread.
        Returns numItems. */
    int servePendingRequests();

    /** Audio thread, once per sub-block: answers the editor's pending plain queries. Never waits: when the
        exchange lock is taken it leaves them for the next sub-block. */
    void processPendingFromAudioThread() noexcept;

    /** Guards the answer slots and the object answers. The audio thread only tries it, once per sub-block;
        other threads hold it briefly (no waiting on anything under it). Taken after the stand-in lock. */
    juce::CriticalSection& getExchangeLock() noexcept { return exchangeLock; }

    /** Held by a thread that does the audio thread's part while it does not run: answering plain queries
        here, delivering parameters in the processor. The processor takes it, after its callback lock, to
        change whether the audio thread may run, and a block looks at it when it starts. A thread holding it
        leaves the rest of its part to a block that started meanwhile (isAudioThreadInBlock). */
    StandInLock& getStandInLock() noexcept { return standInLock; }

    /** How long a poll waits for an audio thread inside a block to start serving (ms). */
    static constexpr int audioStartTimeoutMs = 10;

    /** One block period of the host (ms): the longest a direct query (fetchItem) waits for the audio thread
        to start serving, and again for it to finish. */
    virtual double getBlockPeriodMs() const noexcept { return 10.0; }

    Access getItemAccess (int index) const noexcept;
    bool commandLocksItself (int index) const noexcept;

protected:
    bool isRemote() const { return transport != nullptr; }
    juce::CriticalSection& getProcessorLock() const { return *lock; }

    /** True while the audio thread runs or may at any moment: plain queries are then its own. False while
        it does not (a processor: before prepare, after release, no block for a while); a thread holding the
        stand-in lock may then rely on it staying so. */
    virtual bool audioThreadMayRun() const noexcept { return false; }
    /** True while the audio thread is inside a block: it reaches a sub-block soon, so a poll waits for it
        (up to audioStartTimeoutMs). Between blocks a poll leaves the queries to the next block. */
    virtual bool isAudioThreadInBlock() const noexcept { return false; }

    /** Called first by the editor side's calls, the serving of its requests and the remote's messages, on the
        calling thread with no lock held: a processor a forked child inherited is built anew there first. */
    virtual void makeWholeBeforeServing() {}

    /** In a child made by fork: the locks of this object start free, whatever thread of the parent held them as
        the fork copied the object (the processor's continueInChild). */
    void remakeLocksInChild() noexcept;

    /** Called by getItem when it cannot answer just now (a lock it only tries was taken): the request stays
        pending for the next poll instead of being answered with nothing. */
    void answerLater (int index) noexcept;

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
    void serveUnderExchangeLock (bool plainToo, bool objectsToo, bool standingIn = false) noexcept;
    void publishAnswers();
    void serveOnCallingThread();
    bool waitForAudioThread (double startTimeoutMs);
    juce::var answerNow (int index);

    struct AnswerSlot
    {
        ItemAnswer answer;
        bool filled = false;
    };

    juce::CriticalSection* lock;
    StandInLock standInLock;
    juce::CriticalSection exchangeLock;
    std::array<juce::var, numItems> items;
    std::array<std::atomic<int>, numItems> pending {};
    std::atomic<juce::uint64> fresh { 0 };
    std::atomic<bool> plainRequested { false }; // lets the audio thread pass by with one load
    std::atomic<bool> answersWaiting { false }; // slots the audio thread filled, not yet published
    std::array<AnswerSlot, numItems> slots;      // exchange lock
    ObjectAnswers objectAnswers;                 // exchange lock
    std::array<Access, numItems> itemAccess {};
    std::array<bool, numItems> commandSelfLocking {};
    juce::CriticalSection replyLock;
    std::atomic<DataTransport*> transport { nullptr };
    juce::int64 sizeValue = 8192;
    std::vector<ItemDescriptor> namedItems;
    // The hand-off: the editor waits for the audio thread by polling these, so that the audio thread never
    // takes the lock a waitable event signals under.
    std::atomic<bool> editorWaiting { false };
    std::atomic<bool> audioServing { false }, audioServed { false };

    JUCE_DECLARE_NON_COPYABLE (DataInterface)
};

#include "framework/DataInterface.h"

#include "dsp/AudioMemory.h"

#include <chrono>
#include <thread>

DataInterface::DataInterface (juce::CriticalSection& processorLock, const std::vector<ItemDescriptor>& descriptors)
    : lock (&processorLock)
{
    for (auto& d : descriptors)
        if (d.kind == 0)
            namedItems.push_back (d);

    for (auto& p : pending)
        p.store (0);
}

DataInterface::~DataInterface() = default;

void DataInterface::remakeLocksInChild() noexcept
{
    AudioMemory::remakeInChild (standInLock);
    AudioMemory::remakeInChild (exchangeLock);
    AudioMemory::remakeInChild (replyLock);
}

void DataInterface::setRemote (DataTransport* newTransport)
{
    transport.store (newTransport);
}

int DataInterface::getItemCount() const
{
    return (int) namedItems.size();
}

juce::String DataInterface::getItemName (int index) const
{
    return juce::isPositiveAndBelow (index, (int) namedItems.size()) ? namedItems[(size_t) index].name : juce::String();
}

//==============================================================================
void DataInterface::ItemAnswer::setBool (bool v) noexcept { array = false; count = 1; values[0] = { Type::boolean, 0.0, v ? 1 : 0 }; }
void DataInterface::ItemAnswer::setInt (int v) noexcept { array = false; count = 1; values[0] = { Type::integer, 0.0, v }; }
void DataInterface::ItemAnswer::setInt64 (juce::int64 v) noexcept { array = false; count = 1; values[0] = { Type::int64, 0.0, v }; }
void DataInterface::ItemAnswer::setReal (double v) noexcept { array = false; count = 1; values[0] = { Type::real, v, 0 }; }

void DataInterface::ItemAnswer::beginArray() noexcept
{
    array = true;
    count = 0;
}

bool DataInterface::ItemAnswer::add (Value v) noexcept
{
    jassert (array);
    if (count >= maxValues)
        return false;
    values[(size_t) count++] = v;
    return true;
}

bool DataInterface::ItemAnswer::addBool (bool v) noexcept { return add ({ Type::boolean, 0.0, v ? 1 : 0 }); }
bool DataInterface::ItemAnswer::addInt (int v) noexcept { return add ({ Type::integer, 0.0, v }); }
bool DataInterface::ItemAnswer::addReal (double v) noexcept { return add ({ Type::real, v, 0 }); }

juce::var DataInterface::ItemAnswer::toVar() const
{
    const auto toVarValue = [] (const Value& v) -> juce::var {
        switch (v.type)
        {
            case Type::boolean: return v.whole != 0;
            case Type::integer: return (int) v.whole;
            case Type::int64:   return v.whole;
            case Type::real:    break;
        }
        return v.real;
    };

    if (! array)
        return count > 0 ? toVarValue (values[0]) : juce::var();

    juce::Array<juce::var> list;
    list.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
        list.add (toVarValue (values[(size_t) i]));
    return list;
}

//==============================================================================
bool DataInterface::answerItem (int, ItemAnswer&)
{
    return false;
}

juce::var DataInterface::getItem (int index)
{
    ItemAnswer answer;
    return answerItem (index, answer) ? answer.toVar() : juce::var();
}

void DataInterface::setItem (int, const juce::var&)
{
}

DataInterface::Access DataInterface::getItemAccess (int index) const noexcept
{
    return isValidIndex (index) ? itemAccess[(size_t) index] : Access::plain;
}

bool DataInterface::commandLocksItself (int index) const noexcept
{
    return isValidIndex (index) && commandSelfLocking[(size_t) index];
}

void DataInterface::setItemAccess (int index, Access access) noexcept
{
    if (isValidIndex (index))
        itemAccess[(size_t) index] = access;
}

void DataInterface::setCommandLocksItself (int index) noexcept
{
    if (isValidIndex (index))
        commandSelfLocking[(size_t) index] = true;
}

//==============================================================================
void DataInterface::answerLater (int index) noexcept
{
    if (isValidIndex (index))
        pending[(size_t) index].store (1);
}

bool DataInterface::takeRequest (int index)
{
    int expected = 1;
    return pending[(size_t) index].compare_exchange_strong (expected, 0);
}

void DataInterface::setFresh (int index)
{
    fresh.fetch_or (juce::uint64 (1) << index);
}

void DataInterface::clearFresh (int index)
{
    fresh.fetch_and (~(juce::uint64 (1) << index));
}

void DataInterface::storeAnswer (int index, juce::var&& value)
{
    if (value.isVoid())
        return;

    items[(size_t) index] = std::move (value);
    setFresh (index);
}

const juce::var& DataInterface::getItemValue (int index) const
{
    static const juce::var none;
    return isValidIndex (index) ? items[(size_t) index] : none;
}

bool DataInterface::isItemFresh (int index) const
{
    return isValidIndex (index) && (fresh.load() & (juce::uint64 (1) << index)) != 0;
}

bool DataInterface::hasPendingRequests() const
{
    for (auto& p : pending)
        if (p.load() != 0)
            return true;
    return false;
}

//==============================================================================
void DataInterface::sendValue (int index, const juce::var& value)
{
    makeWholeBeforeServing();
    if (auto* t = transport.load())
    {
        juce::var message (juce::Array<juce::var> { index, value });
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (t->send (tagControl, message))
                return;
            juce::Thread::sleep (1);
            pollReplies();
        }
        return; // dropped after 100 ms of refusals
    }

    if (commandLocksItself (index))
    {
        setItem (index, value);
        return;
    }

    const juce::ScopedLock sl (*lock);
    setItem (index, value);
}

int DataInterface::requestItem (int index)
{
    makeWholeBeforeServing();
    if (! isValidIndex (index))
        return 0;

    clearFresh (index);
    const int previous = pending[(size_t) index].exchange (1);
    if (itemAccess[(size_t) index] == Access::plain)
        plainRequested.store (true);
    return previous;
}

bool DataInterface::sendRequests()
{
    makeWholeBeforeServing();
    fresh.store (0);

    auto* t = transport.load();
    if (t == nullptr)
        return true;

    juce::Array<juce::var> indexes;
    for (int i = 0; i < numItems; ++i)
        if (pending[(size_t) i].load() != 0)
            indexes.add (i);

    if (indexes.isEmpty())
        return true;

    return t->send (tagRequest, juce::var (indexes));
}

bool DataInterface::hasPending (Access access) const
{
    for (int i = 0; i < numItems; ++i)
        if (itemAccess[(size_t) i] == access && pending[(size_t) i].load() != 0)
            return true;
    return false;
}

void DataInterface::serveSelfLocking()
{
    for (int i = 0; i < numItems; ++i)
        if (itemAccess[(size_t) i] == Access::locksItself && takeRequest (i))
            storeAnswer (i, getItem (i));
}

// The caller holds the exchange lock. Plain answers go into their slots, object answers (message thread
// only) into objectAnswers; requests of a kind not served here stay pending. A thread standing in stops at a
// block that started meanwhile and waits for it: the block answers the rest.
void DataInterface::serveUnderExchangeLock (bool plainToo, bool objectsToo, bool standingIn) noexcept
{
    for (int i = 0; i < numItems; ++i)
    {
        if (standingIn && isAudioThreadInBlock())
            return;

        const auto access = itemAccess[(size_t) i];
        if (access == Access::locksItself || (access == Access::plain && ! plainToo) || (access == Access::object && ! objectsToo))
            continue;
        if (! takeRequest (i))
            continue;

        if (access == Access::object)
        {
            objectAnswers[(size_t) i] = getItem (i);
            continue;
        }

        auto& slot = slots[(size_t) i];
        slot.filled = answerItem (i, slot.answer);
        if (slot.filled)
            answersWaiting.store (true, std::memory_order_relaxed);
    }
}

// Message thread, exchange lock held: answers become the editor's vars here, and the values they replace
// are released here. The audio thread skips its service meanwhile rather than wait for the allocations.
void DataInterface::publishAnswers()
{
    answersWaiting.store (false, std::memory_order_relaxed);
    for (int i = 0; i < numItems; ++i)
    {
        auto& slot = slots[(size_t) i];
        if (slot.filled)
        {
            slot.filled = false;
            storeAnswer (i, slot.answer.toVar());
        }

        storeAnswer (i, std::move (objectAnswers[(size_t) i]));
        objectAnswers[(size_t) i] = juce::var();
    }
}

int DataInterface::servePendingRequests()
{
    makeWholeBeforeServing();
    serveSelfLocking();
    serveOnCallingThread();
    return numItems;
}

// Objects always; the plain queries too while the audio thread does not run, standing in for it. The
// stand-in lock is taken only then, and only for the plain answers' reading (a resuming block waits for
// it): the objects, which need nothing of the audio thread's, and the vars are made after, under the
// exchange lock alone.
void DataInterface::serveOnCallingThread()
{
    if (! audioThreadMayRun())
    {
        const StandInLock::ScopedLockType si (standInLock);
        const juce::ScopedLock el (exchangeLock);
        serveUnderExchangeLock (! audioThreadMayRun(), false, true);
    }

    const juce::ScopedLock el (exchangeLock);
    serveUnderExchangeLock (false, true);
    publishAnswers();
}

void DataInterface::processPendingFromAudioThread() noexcept
{
    if (! plainRequested.load (std::memory_order_relaxed) && ! editorWaiting.load (std::memory_order_relaxed))
        return;

    if (! exchangeLock.tryEnter())
        return; // the editor is taking answers just now: the next sub-block serves

    // Only one side may take the hand-off: the editor clears the flag itself when it gives up waiting.
    const bool handOff = editorWaiting.exchange (false);
    if (handOff)
        audioServing.store (true);
    plainRequested.store (false);
    serveUnderExchangeLock (true, false);
    exchangeLock.exit();
    if (handOff)
        audioServed.store (true);
}

// The editor waits for the audio thread to serve its plain queries: up to startTimeoutMs for it to start and
// one block period for it to finish (a sub-block's service, far shorter unless the thread was pre-empted).
// What it has not served by then stays pending for a later poll: nothing else may answer those while the
// host can run a block. True when the audio thread served.
bool DataInterface::waitForAudioThread (double startTimeoutMs)
{
    const double finishTimeoutMs = getBlockPeriodMs();
    const auto waitFor = [] (const std::atomic<bool>& flag, double timeoutMs) {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! flag.load())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        return true;
    };

    audioServing.store (false);
    audioServed.store (false);
    editorWaiting.store (true);

    bool started = waitFor (audioServing, startTimeoutMs);
    if (! started && ! editorWaiting.exchange (false))
        started = waitFor (audioServing, finishTimeoutMs); // it took the hand-off just now

    return started && waitFor (audioServed, finishTimeoutMs);
}

bool DataInterface::pollReplies()
{
    makeWholeBeforeServing();
    if (auto* t = transport.load())
    {
        int tag = 0;
        juce::var message;
        if (! t->receive (tag, message))
            return false;

        if (tag == tagReply && message.isArray())
        {
            const juce::ScopedLock sl (replyLock);
            auto* pairs = message.getArray();
            for (int k = 0; k + 1 < pairs->size(); k += 2)
            {
                const auto& indexVar = pairs->getReference (k);
                if (! indexVar.isInt())
                    continue;

                const int g = (int) indexVar;
                if (isValidIndex (g) && takeRequest (g))
                    storeAnswer (g, juce::var (pairs->getReference (k + 1)));
            }
        }
        return true;
    }

    // The audio thread may have answered since the last poll: those answers are published even when
    // nothing is pending any more.
    if (! hasPendingRequests() && ! answersWaiting.load())
        return true;

    serveSelfLocking();

    if (audioThreadMayRun() && isAudioThreadInBlock() && hasPending (Access::plain))
        waitForAudioThread (audioStartTimeoutMs);

    serveOnCallingThread();
    return true;
}

bool DataInterface::fetchItem (int index)
{
    makeWholeBeforeServing();
    if (! isValidIndex (index))
        return false;

    if (auto* t = transport.load())
    {
        juce::ignoreUnused (t);
        clearFresh (index);
        pending[(size_t) index].store (1);

        int attempts = 0;
        while (! sendRequests())
        {
            if (++attempts >= 100)
                return false;
            juce::Thread::sleep (1);
            pollReplies();
        }

        for (int round = 0; round < 100; ++round)
        {
            if (pollReplies())
                return true;
            sendRequests();
            juce::Thread::sleep (1);
        }
        return pollReplies();
    }

    auto v = answerNow (index);
    if (v.isVoid())
        return false;

    storeAnswer (index, std::move (v));
    return true;
}

// One item answered on the calling thread, taking only the lock the item needs; a plain one while the host
// may run a block is asked of the audio thread, within the editor's waits (void when it did not answer).
juce::var DataInterface::answerNow (int index)
{
    switch (getItemAccess (index))
    {
        case Access::locksItself:
            return getItem (index);

        case Access::object:
        {
            const juce::ScopedLock el (exchangeLock);
            return getItem (index);
        }

        case Access::plain:
            break;
    }

    ItemAnswer answer;
    bool answered = false;
    if (! audioThreadMayRun())
    {
        bool stoodIn = false;
        {
            const StandInLock::ScopedLockType si (standInLock);
            if (! audioThreadMayRun())
            {
                answered = answerItem (index, answer);
                stoodIn = true;
            }
        }
        if (stoodIn)
            return answered ? answer.toVar() : juce::var(); // made after the stand-in lock is let go
    }

    {
        // The audio thread answers at its next sub-block, or at the next block if it is between blocks just
        // now: this thread waits one block period for that. An unpublished answer of an earlier request
        // gives way. Not answered in time: void, and the request stays pending for the next poll.
        const juce::ScopedLock el (exchangeLock);
        pending[(size_t) index].store (1);
        slots[(size_t) index].filled = false;
        plainRequested.store (true);
    }
    waitForAudioThread (getBlockPeriodMs());

    const juce::ScopedLock el (exchangeLock);
    auto& slot = slots[(size_t) index];
    answered = slot.filled;
    if (answered)
    {
        answer = slot.answer;
        slot.filled = false;
    }
    return answered ? answer.toVar() : juce::var();
}

bool DataInterface::handleMessage (int& tag, juce::var& message)
{
    makeWholeBeforeServing();
    if (tag == tagControl)
    {
        auto* a = message.getArray();
        if (a == nullptr || a->size() != 2 || ! a->getReference (0).isInt())
            return false;

        const int index = (int) a->getReference (0);
        if (isValidIndex (index))
        {
            if (commandLocksItself (index))
            {
                setItem (index, a->getReference (1));
            }
            else
            {
                const juce::ScopedLock sl (*lock);
                setItem (index, a->getReference (1));
            }
        }
        tag = 0;
        message = juce::var();
        return true;
    }

    if (tag == tagRequest)
    {
        auto* a = message.getArray();
        if (a == nullptr)
            return false;

        juce::Array<juce::var> reply;
        for (auto& e : *a)
        {
            if (! e.isInt() || ! isValidIndex ((int) e))
                continue;
            reply.add (e);
            reply.add (answerNow ((int) e));
        }
        tag = tagReply;
        message = juce::var (reply);
        return true;
    }

    return false;
}

#include "framework/DataInterface.h"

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
    if (! isValidIndex (index))
        return 0;

    clearFresh (index);
    return pending[(size_t) index].exchange (1);
}

bool DataInterface::sendRequests()
{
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

// The caller holds the processor lock. Plain answers go into their slots, object answers into `objects`
// (message thread); without `objects` (the audio thread) object requests stay pending.
void DataInterface::serveUnderLock (ObjectAnswers* objects)
{
    for (int i = 0; i < numItems; ++i)
    {
        const auto access = itemAccess[(size_t) i];
        if (access == Access::locksItself || (access == Access::object && objects == nullptr))
            continue;
        if (! takeRequest (i))
            continue;

        if (access == Access::object)
        {
            (*objects)[(size_t) i] = getItem (i);
            continue;
        }

        auto& slot = slots[(size_t) i];
        if (answerItem (i, slot.answer))
            slot.filled.store (true, std::memory_order_release);
    }
}

// Message thread, without the processor lock: answers become the editor's vars here, and the values they
// replace are released here.
void DataInterface::publishAnswers (ObjectAnswers& objects)
{
    for (int i = 0; i < numItems; ++i)
    {
        auto& slot = slots[(size_t) i];
        if (slot.filled.exchange (false, std::memory_order_acquire))
            storeAnswer (i, slot.answer.toVar());

        storeAnswer (i, std::move (objects[(size_t) i]));
    }
}

int DataInterface::servePendingRequests()
{
    serveSelfLocking();
    ObjectAnswers objects;
    {
        const juce::ScopedLock sl (*lock);
        serveUnderLock (&objects);
    }
    publishAnswers (objects);
    return numItems;
}

void DataInterface::processPendingFromAudioThread()
{
    // Only one side may take the hand-off: the editor clears the flag itself when it gives up waiting.
    if (! editorWaiting.exchange (false))
        return;

    audioServing.signal();
    serveUnderLock (nullptr);
    audioServed.signal();
}

bool DataInterface::pollReplies()
{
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

    if (! hasPendingRequests())
        return true;

    serveSelfLocking();

    ObjectAnswers objects;
    bool served = false;
    {
        const juce::ScopedTryLock stl (*lock);
        if (stl.isLocked())
        {
            serveUnderLock (&objects);
            served = true;
        }
    }

    if (! served && hasPending (Access::plain))
    {
        // The audio thread holds the lock: hand the plain queries to it at its next sub-block.
        audioServing.reset();
        audioServed.reset();
        editorWaiting.store (true);

        bool audioStarted = audioServing.wait (audioStartTimeoutMs);
        if (! audioStarted && ! editorWaiting.exchange (false))
            audioStarted = audioServing.wait (audioFinishTimeoutMs); // it took the hand-off just now

        const bool audioFinished = audioStarted && audioServed.wait (audioFinishTimeoutMs);

        if (! audioFinished)
        {
            // Waiting for the lock also waits for an audio thread that is still serving; the
            // compare-and-swap then leaves it every request it already took.
            const juce::ScopedLock sl (*lock);
            serveUnderLock (&objects);
            served = true;
        }
    }

    if (! served && hasPending (Access::object))
    {
        // The audio thread never answers objects: they wait for a moment the lock is free, at the latest
        // the next poll, rather than holding the editor up for a whole block.
        const juce::ScopedTryLock stl (*lock);
        if (stl.isLocked())
            serveUnderLock (&objects);
    }

    publishAnswers (objects);
    return true;
}

bool DataInterface::fetchItem (int index)
{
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

// One item answered at once on the calling thread, taking the processor lock only where the item needs it,
// and never holding it while the answer becomes a var.
juce::var DataInterface::answerNow (int index)
{
    switch (getItemAccess (index))
    {
        case Access::locksItself:
            return getItem (index);

        case Access::object:
        {
            const juce::ScopedLock sl (*lock);
            return getItem (index);
        }

        case Access::plain:
            break;
    }

    ItemAnswer answer;
    bool answered = false;
    {
        const juce::ScopedLock sl (*lock);
        answered = answerItem (index, answer);
    }
    return answered ? answer.toVar() : juce::var();
}

bool DataInterface::handleMessage (int& tag, juce::var& message)
{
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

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

juce::var DataInterface::getItem (int)
{
    return {};
}

void DataInterface::setItem (int, const juce::var&)
{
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

int DataInterface::servePendingRequests()
{
    for (int i = 0; i < numItems; ++i)
        if (takeRequest (i))
            storeAnswer (i, getItem (i));

    return numItems;
}

void DataInterface::processPendingFromAudioThread()
{
    // Only one side may take the hand-off: the editor clears the flag itself when it gives up waiting.
    if (! editorWaiting.exchange (false))
        return;

    audioServing.signal();
    servePendingRequests();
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

    {
        const juce::ScopedTryLock stl (*lock);
        if (stl.isLocked())
        {
            servePendingRequests();
            return true;
        }
    }

    // The audio thread holds the lock: hand the work to it at its next sub-block.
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
        servePendingRequests();
    }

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

    const juce::ScopedLock sl (*lock);
    auto v = getItem (index);
    if (v.isVoid())
        return false;

    storeAnswer (index, std::move (v));
    return true;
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
            const juce::ScopedLock sl (*lock);
            setItem (index, a->getReference (1));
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
        {
            const juce::ScopedLock sl (*lock);
            for (auto& e : *a)
            {
                if (! e.isInt() || ! isValidIndex ((int) e))
                    continue;
                reply.add (e);
                reply.add (getItem ((int) e));
            }
        }
        tag = tagReply;
        message = juce::var (reply);
        return true;
    }

    return false;
}

#include "ui/EmbeddedArtwork.h"

#include "BinaryData.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace
{
    juce::Image decode (const char* resourceName)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (resourceName, size);
        if (data == nullptr)
            return {};
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    /** The decoded images of the process and the thread that decodes ahead. Freed when JUCE shuts down (the
        last plug-in instance of the process goes), on the message thread. */
    class DecodedArtwork : private juce::DeletedAtShutdown, private juce::Thread
    {
    public:
        DecodedArtwork() : juce::Thread ("artwork") {}

        ~DecodedArtwork() override
        {
            stopThread (-1); // an image being decoded is finished first
            clearSingletonInstance();
        }

        juce::Image get (const char* name)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (const auto found = images.find (name); found != images.end())
                    return found->second;
            }
            // Decoded outside the lock: an image the decoder is working on meanwhile is decoded twice, and
            // the first copy stored wins.
            return store (name, decode (name));
        }

        void ahead (std::initializer_list<const char*> names)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                for (const char* name : names)
                    if (name != nullptr && images.count (name) == 0)
                        queue.emplace_back (name);
                if (queue.empty() || decoding)
                    return; // the running decoder takes the new names too
                decoding = true;
            }
            // A decoder that found its queue empty is ending: let it end, then start another.
            waitForThreadToExit (-1);
            startThread();
        }

        JUCE_DECLARE_SINGLETON (DecodedArtwork, false)

    private:
        juce::Image store (const std::string& name, juce::Image image)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return images.emplace (name, std::move (image)).first->second;
        }

        void run() override
        {
            for (;;)
            {
                if (threadShouldExit())
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    decoding = false;
                    return;
                }

                std::string name;
                {
                    const std::lock_guard<std::mutex> lock (mutex);
                    if (queue.empty())
                    {
                        decoding = false;
                        return;
                    }
                    name = std::move (queue.front());
                    queue.pop_front();
                    if (images.count (name) != 0)
                        continue;
                }
                store (name, decode (name.c_str()));
            }
        }

        std::mutex mutex;
        std::map<std::string, juce::Image> images; // null images too: a missing resource is looked up once
        std::deque<std::string> queue;
        bool decoding = false; // a decoder runs and will look at the queue again
    };

    JUCE_IMPLEMENT_SINGLETON (DecodedArtwork)
}

namespace EmbeddedArtwork
{
juce::Image getImage (const char* resourceName)
{
    if (resourceName == nullptr)
        return {};
    return DecodedArtwork::getInstance()->get (resourceName);
}

void decodeAhead (std::initializer_list<const char*> resourceNames)
{
    DecodedArtwork::getInstance()->ahead (resourceNames);
}

juce::Path getPath (const char* resourceName)
{
    int size = 0;
    juce::Path path;
    if (const char* data = BinaryData::getNamedResource (resourceName, size))
        path.loadPathFromData (data, (size_t) size);
    return path;
}
}

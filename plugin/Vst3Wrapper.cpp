// JUCE's VST3 wrapper, compiled here in place of its module's file (see CMakeLists.txt): its classes are known
// only in its own file, and the plug-in's instances reach the parameters it makes of its own through them. Its
// entry point is renamed: the one the host calls is below, and makes the components that read states whole.
#define GetPluginFactory makeJucePluginFactory
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
#undef GetPluginFactory

#include "dsp/AudioMemory.h"
#include "dsp/Prefault.h"
#include "framework/QuorvaneLabsAudioProcessor.h"

namespace
{
// The wrapper's component is the play head it gives the instance, and hands out its parameters: the program
// parameter it adds for more than one program, and a bypass where the instance has none.
juce::AudioProcessorParameter* vst3WrapperParameter (QuorvaneLabsAudioProcessor& processor, int index) noexcept
{
    const auto* playHead = processor.getPlayHeadWrapper();
    auto* component = playHead != nullptr ? dynamic_cast<juce::JuceVST3Component*> (playHead->getHostPlayHead()) : nullptr;
    juce::VSTComSmartPtr<juce::JuceAudioProcessor> wrapper;
    if (component == nullptr || ! wrapper.loadFrom (static_cast<Steinberg::Vst::IComponent*> (component)))
        return nullptr;
    for (auto* parameter : { wrapper->getProgramParameter(), wrapper->getBypassParameter() })
        if (parameter != nullptr && parameter->getParameterIndex() < 0 && index-- == 0)
            return parameter;
    return nullptr;
}

[[maybe_unused]] const bool vst3WrapperParametersFound = (QuorvaneLabsAudioProcessor::setWrapperParameters (vst3WrapperParameter), true);
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The state of the host's run loop (whether the host's thread runs the toolkit's messages), which the wrapper keeps
// for every instance's editor: private members of its classes, which an explicit instantiation may name.
template <std::mutex juce::HostMessageThreadState::*lock, juce::HostMessageThreadState* state>
struct PrivateRunLoopLock
{
    friend std::mutex& hostRunLoopLock() { return state->*lock; }
};

std::mutex& hostRunLoopLock();
template struct PrivateRunLoopLock<&juce::HostMessageThreadState::m, &juce::EventHandler::hostMessageThreadState>;

// A thread of the parent holds its mutex as a state is restored through the controller, or as an editor's run loop
// comes or goes (while the plug-in's message thread is started again, up to 10 s), and the child restores states
// through the controller too: it finds the mutex free. What it guards is one word, whole at any instant.
[[maybe_unused]] const bool hostRunLoopLockRemade = (AudioMemory::addForkLock ([] {}, [] {}, [] { AudioMemory::remakeInChild (hostRunLoopLock()); }),
                                                     true);
}

// For the tests that hold it across a fork, from outside the plug-in's module, whose own names are hidden.
extern "C" __attribute__ ((visibility ("default"))) std::mutex* sulcatoHostRunLoopLock()
{
    return &hostRunLoopLock();
}
#endif

namespace
{
using namespace Steinberg;

/** All a host's stream holds from where it stands, in one buffer. A size the stream gives (or a seek to its end)
    is taken as a guess to read into where a chunk may be that large; without one, the buffer doubles as it
    fills. JUCE's wrapper read a stream of 100 MB or more, or one without a size, 4 kB at a time into a block it
    grew by 1 MB at most, a new block each step: gigabytes allocated and copied for a state of many long sides. */
struct StreamedState
{
    struct Free
    {
        void operator() (char* p) const noexcept { std::free (p); }
    };
    std::unique_ptr<char, Free> data;
    size_t size = 0;
    bool sized = false;   ///< the stream gave a size a chunk may have
    bool failed = false;  ///< more than a chunk may be, or no memory for it

    StreamedState (IBStream& stream, bool askSize, bool quirkyStatus)
    {
        // A chunk is handed on with an int's size; hosts have been seen to give junk sizes.
        constexpr size_t largest = 0x7ffffffe;
        const auto hint = sizeOf (stream, askSize);
        sized = hint > 0 && hint <= (int64) largest;
        size_t capacity = sized ? (size_t) hint : (size_t) 1 << 16;
        data.reset (static_cast<char*> (std::malloc (capacity)));
        if (data == nullptr)
            data.reset (static_cast<char*> (std::malloc (capacity = (size_t) 1 << 16)));

        // Some hosts' sizes are wrong either way (Cubase's): the stream is read until it ends, and a full buffer
        // grows only once a read shows there is more.
        char probe[4096];
        while (data != nullptr)
        {
            const bool full = size == capacity;
            auto* into = full ? probe : data.get() + size;
            // A piece at a time, its pages mapped in one call first, as huge pages where the system has them free:
            // a page fault per 4 kB page cost more than the read itself, and on a virtual machine the first write
            // of each small page as much again (the 114 MB of sixteen sides: 200 ms against 16 ms). Pieces end on
            // whole huge pages, and a size given too large maps no more than the stream holds.
            constexpr size_t piece = (size_t) 8 << 20;
            const auto toPieceEnd = piece - ((uintptr_t) into & (piece - 1));
            const auto wanted = (int32) (full ? sizeof (probe) : juce::jmin (capacity - size, toPieceEnd));
            if (! full)
                prefaultPages (into, (size_t) wanted, true);
            int32 bytesRead = 0;
            const auto status = stream.read (into, wanted, &bytesRead);
            // Wavelab says a read failed that read.
            if (bytesRead <= 0 || (status != kResultTrue && ! quirkyStatus))
                return;
            const auto got = (size_t) juce::jmin (bytesRead, wanted);
            if (got > largest - size)
                break;
            if (full)
            {
                capacity = juce::jmin (juce::jmax (capacity * 2, size + got), largest);
                auto* grown = static_cast<char*> (std::realloc (data.get(), capacity));
                if (grown == nullptr)
                    break;
                data.release();
                data.reset (grown);
                std::memcpy (data.get() + size, probe, got);
            }
            size += got;
        }
        failed = true;
    }

    /** What the stream holds, as it says: its whole size where it gives one (ISizeableStream), else what lies
        between where it stands and where a seek to its end lands, the stream then put back; 0 where it says
        neither. */
    static int64 sizeOf (IBStream& stream, bool askSize)
    {
        if (! askSize)
            return 0;
        int64 size = 0;
        if (FUnknownPtr<ISizeableStream> sizeable (&stream); sizeable != nullptr)
            return sizeable->getStreamSize (size) == kResultOk ? size : 0;
        int64 at = 0, end = 0;
        if (stream.tell (&at) != kResultOk || stream.seek (0, IBStream::kIBSeekEnd, &end) != kResultOk)
            return 0;
        return stream.seek (at, IBStream::kIBSeekSet, nullptr) == kResultOk ? end - at : -1;
    }
};

/** JUCE's component, reading a host's state in time and memory linear in its size; what it does with it is JUCE's. */
class StateReadingComponent : public juce::JuceVST3Component
{
public:
    using JuceVST3Component::JuceVST3Component;

    tresult PLUGIN_API setState (IBStream* state) override
    {
        // Where JUCE's setState asserts the host's thread, returns its results and honours its hosts' quirks.
        juce::assertHostMessageThread();
        if (state == nullptr)
            return kInvalidArgument;
        FUnknownPtr<IBStream> stateRefHolder (state); // a host may not have counted its reference
        if (state->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
            return kResultFalse;

        const auto& host = juce::getHostType();
        const StreamedState read (*state, ! host.isFruityLoops(), host.isWavelab());
        if (read.size == 0 || read.failed)
            return kResultFalse;
        // Adobe Audition CS6 gives corrupted streams of a size that begin so.
        if (read.sized && host.isAdobeAudition() && read.size >= 5 && std::memcmp (read.data.get(), "VC2!E", 5) == 0)
            return kResultFalse;
        loadStateData (read.data.get(), (int) read.size);
        return kResultTrue;
    }
};

FUnknown* createStateReadingComponent (Vst::IHostApplication* host)
{
    return static_cast<Vst::IAudioProcessor*> (new StateReadingComponent (host));
}

// The factory's list of classes is private; an explicit instantiation may name it.
template <typename Classes, Classes juce::JucePluginFactory::*classes>
struct ComponentClassEntries
{
    static void replace (juce::JucePluginFactory& factory)
    {
        for (auto& entry : factory.*classes)
            if (entry->createFunction == juce::createComponentInstance)
                entry->createFunction = createStateReadingComponent;
    }

    friend void makeStateReadingComponents (juce::JucePluginFactory& factory) { replace (factory); }
};

void makeStateReadingComponents (juce::JucePluginFactory&);
template struct ComponentClassEntries<decltype (juce::JucePluginFactory::classes), &juce::JucePluginFactory::classes>;
}

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* factory = makeJucePluginFactory();
    if (juce::globalFactory != nullptr)
        makeStateReadingComponents (*juce::globalFactory);
    return factory;
}

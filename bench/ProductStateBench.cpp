// Saving and restoring the product's state: getStateInformation and setStateInformation on a prepared
// processor, on the host's thread, as a host's getState / setState calls them (JUCE's VST3 wrapper passes the
// chunk on whole). Every row is the calling thread's CPU time of one call, and the peak memory the process took
// meanwhile above what it held before. One chunk of each shape: each restored into a fresh processor, and the
// shapes that restore a disc saved again from the instance the restore made. Beside them, on the same chunk in
// the same run, the references: a pass over its bytes (a copy into memory already mapped) and a well-kept
// parser (pugixml's load_buffer, which copies the text and parses it). A chunk the limits refuse shows what
// refusing it costs.
//
// Scaled by default: a side of two hours (43 MB), as many bytes of markers on one, the other shapes 64 MB, and
// sixteen sides of twenty minutes at Insane (120 MB) through the plug-in's VST3 (IComponent::setState /
// getState, hosted by JUCE) where it was built. --full adds the sizes the limits admit or the product writes:
// sixteen sides of two hours (720 MB, the product's largest state), 200 MB of every other shape, the worst
// document at the limit (1 GiB) and a gigabyte of long names. --full needs about 8 GB of memory and several
// minutes.
#include "bench/BenchSupport.h"
#include "bench/OutsideXmlDocuments.h"
#include "disc/TimeText.h"
#include "framework/StateChunk.h"
#include "product/LatheCommand.h"
#include "product/VekSulcatoCvAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#if defined(SULCATO_VST3_BUNDLE)
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wpedantic", "-Wextra")
 #include <pluginterfaces/vst/ivstcomponent.h>
 #include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
#endif

#include <pugixml.hpp>

#include <ctime>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
    using Processor = VekSulcatoCvAudioProcessor;
    using P = ProductParameters;
    using benchdocuments::fill;

    juce::JUCEApplicationBase* noApplication() { return nullptr; }

    /** A kB figure of /proc/self/status ("VmRSS:", "VmHWM:"). */
    double megabytesOf (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stod (line.substr (std::strlen (field))) / 1024.0;
        return -1.0;
    }

    double threadSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
    }

    /** The calling thread's page faults so far and its CPU seconds in the system. */
    std::pair<long, double> threadFaultsAndSystemSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return { usage.ru_minflt + usage.ru_majflt, (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1e-6 };
    }

    /** The calling thread's CPU time and the process's peak resident size above what it held when made. */
    class Measure
    {
    public:
        Measure() : before (megabytesOf ("VmRSS:"))
        {
            std::ofstream ("/proc/self/clear_refs") << "5"; // the peak (VmHWM) starts again from now
            startFaults = threadFaultsAndSystemSeconds();
            start = threadSeconds();
        }

        /** Ends the measure: the CPU seconds since it was made. */
        double stop()
        {
            seconds = threadSeconds() - start;
            const auto [faultsNow, systemNow] = threadFaultsAndSystemSeconds();
            faults = faultsNow - startFaults.first;
            systemSeconds = systemNow - startFaults.second;
            peak = megabytesOf ("VmHWM:") - before;
            return seconds;
        }

        double seconds = 0.0, peak = 0.0, systemSeconds = 0.0;
        long faults = 0;

    private:
        double before = 0.0, start = 0.0;
        std::pair<long, double> startFaults;
    };

    std::unique_ptr<Processor> preparedProcessor()
    {
        auto p = std::make_unique<Processor>();
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        return p;
    }

    juce::MemoryBlock chunkAround (const juce::String& xml)
    {
        juce::MemoryBlock chunk;
        const auto bytes = xml.getNumBytesAsUTF8();
        chunk.setSize (8 + bytes + 1);
        auto* data = static_cast<char*> (chunk.getData());
        const auto magic = juce::ByteOrder::swapIfBigEndian (StateChunk::magic);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes);
        std::memcpy (data, &magic, 4);
        std::memcpy (data + 4, &length, 4);
        std::memcpy (data + 8, xml.toRawUTF8(), bytes + 1);
        return chunk;
    }

    void setText (Processor& p, int index, const juce::String& text)
    {
        float normalised = 0.0f;
        if (! p.getStateManager().parameterTextToNormalised (index, text, normalised))
            throw std::runtime_error ("no such parameter text");
        p.getStateManager().setParameterNormalised (index, normalised);
        p.flushParameterChanges();
        p.waitForEngineWork();
    }

    /** The product's own state: `sides` sides of `seconds` each at `quality`, every level slot measured. */
    juce::MemoryBlock productState (int sides, double seconds = 7200.0, const char* quality = nullptr)
    {
        auto p = preparedProcessor();
        if (quality != nullptr)
            setText (*p, P::Quality, quality);
        for (int side = 0; side < sides; ++side)
        {
            const double begin = side * (seconds + 100.0);
            if (side > 0)
            {
                p->setItem (LatheCommand::addSide, begin);
                p->setItem (LatheCommand::selectSide, side);
            }
            p->setItem (LatheCommand::projectSpan, juce::Array<juce::var> { begin, begin + seconds });
            p->setItem (LatheCommand::storeSide, {});
        }
        std::mt19937 random (1);
        std::uniform_real_distribution<float> level (-1.0f, 1.0f);
        for (int side = 0; side < sides; ++side)
        {
            const juce::ScopedLock ml (p->getModelLock());
            auto* planner = p->getEngine().getGrooveSimulator().getSidePlanner (side);
            juce::MemoryBlock blob ((size_t) planner->getSlotCount() * LevelSlotStore::bytesPerSlot);
            auto* floats = static_cast<float*> (blob.getData());
            for (size_t i = 0; i < blob.getSize() / sizeof (float); ++i)
                floats[i] = level (random);
            if (planner->loadFloats (blob) != LevelSlotStore::LoadResult::loaded)
                throw std::runtime_error ("the level slots of a side were not loaded");
        }
        juce::MemoryBlock chunk;
        p->getStateInformation (chunk);
        return chunk;
    }

    /** The worst document a state chunk may be, of `bytes`. */
    juce::MemoryBlock worstState (size_t bytes)
    {
        auto limits = OutsideXml::stateChunk;
        limits.bytes = bytes;
        return chunkAround (benchdocuments::worstDocument (limits, "VEKSulcatoZAN"));
    }

    /** As many attributes as a state may hold, their names as long as `bytes` allow, sharing their beginnings. */
    juce::MemoryBlock longNames (size_t bytes)
    {
        const int attributes = OutsideXml::stateChunk.attributes - 16;
        const std::string beginning (bytes / (size_t) attributes - 16, 'n');
        juce::MemoryOutputStream text;
        text << "<VEKSulcatoZAN>";
        for (int i = 0; i < attributes; ++i)
            text << (i % 1000 == 0 ? (i == 0 ? "<a" : "/><a") : "") << " " << beginning.c_str() << (i % 4000) << "=\"\"";
        text << "/></VEKSulcatoZAN>";
        return chunkAround (text.toString());
    }

    /** A side of two hours whose markers text takes `bytes`: a marker every millisecond, the last first. */
    juce::MemoryBlock sideMarkers (size_t bytes)
    {
        juce::MemoryOutputStream text;
        text << "<VEKSulcatoZAN><param side_count=\"1\"><disc_sides><side_entry ActiveDiscSide=\"0\""
                " project_end_time_sec=\"2:00:00.000\" markers=\"";
        const auto start = text.getDataSize();
        char time[maxTimeTextBytes];
        for (juce::int64 ms = 7200000; text.getDataSize() - start < bytes; ms = ms > 0 ? ms - 1 : 7200000)
        {
            text.write (time, writeTimeText ((double) ms * 0.001, time));
            text.writeByte (' ');
        }
        text << "\"/></disc_sides></param></VEKSulcatoZAN>";
        return chunkAround (text.toString());
    }

    /** `bytes` of one character between `before` and `after`: a run of text in the root, or an attribute value. */
    juce::MemoryBlock filled (const char* before, size_t bytes, const char* after)
    {
        juce::MemoryOutputStream text;
        text << before;
        fill (text, 'x', bytes);
        text << after;
        return chunkAround (text.toString());
    }

    struct Shape
    {
        std::string name;
        std::function<juce::MemoryBlock()> make;
        bool saved = false; ///< the restore makes a disc, which is saved again
    };

    std::vector<Shape> shapes (bool full)
    {
        const size_t scaled = (size_t) 64 << 20, largest = 200000000;
        std::vector<Shape> list {
            { "product", [] { return productState (1); }, true },
            { "worst", [scaled] { return worstState (scaled); } },
            { "longNames", [scaled] { return longNames (scaled); } },
            { "markers", [] { return sideMarkers ((size_t) 43 << 20); }, true },
            { "text", [scaled] { return filled ("<VEKSulcatoZAN>", scaled, "</VEKSulcatoZAN>"); } },
            { "value", [scaled] { return filled ("<VEKSulcatoZAN v=\"", scaled, "\"/>"); } },
        };
        if (full)
            list.insert (list.end(), {
                { "product16", [] { return productState (16); }, true },
                { "worst200MB", [largest] { return worstState (largest); } },
                { "longNames200MB", [largest] { return longNames (largest); } },
                { "markers200MB", [largest] { return sideMarkers (largest); }, true },
                { "text200MB", [largest] { return filled ("<VEKSulcatoZAN>", largest, "</VEKSulcatoZAN>"); } },
                { "value200MB", [largest] { return filled ("<VEKSulcatoZAN v=\"", largest, "\"/>"); } },
                { "worst1GiB", [] { return worstState (OutsideXml::stateChunk.bytes); } },
                { "longNames1GB", [] { return longNames (1000000000); } },
            });
        return list;
    }

    /** Each shape's chunk, made once when its first row runs and let go after its last. */
    struct Chunks
    {
        const juce::MemoryBlock& get (const Shape& shape)
        {
            if (name != shape.name)
            {
                chunk.reset();
                chunk = shape.make();
                name = shape.name;
            }
            return chunk;
        }

        std::string name;
        juce::MemoryBlock chunk;
    };
    Chunks chunks;

    void report (benchmark::State& state, const Measure& measure, size_t chunkBytes)
    {
        state.SetIterationTime (measure.seconds);
        state.counters["chunkMB"] = (double) chunkBytes / (1 << 20);
        state.counters["peakMB"] = measure.peak;
        state.counters["faults"] = (double) measure.faults;
        state.counters["systemMs"] = measure.systemSeconds * 1e3;
    }

    void restore (benchmark::State& state, const Shape& shape)
    {
        const auto& chunk = chunks.get (shape);
        for (auto _ : state)
        {
            auto p = preparedProcessor();
            Measure measure;
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            measure.stop();
            report (state, measure, chunk.getSize());
            state.counters["sides"] = p->getSideCount();
        }
    }

    /** Waits until the process's memory has stopped growing (for a second): the refresh thread's work after a
        restore, the models of the sides it made, falls out of what is measured next. */
    void waitForSteadyMemory()
    {
        for (auto [resident, steady] = std::pair { megabytesOf ("VmRSS:"), 0 }; steady < 10; juce::Thread::sleep (100))
        {
            const auto now = megabytesOf ("VmRSS:");
            steady = std::abs (now - resident) < 0.5 ? steady + 1 : 0;
            resident = now;
        }
    }

    /** Waits until the refresh thread has computed the models of every side a restore made, so that none of its
        work falls into what is measured next. */
    void waitForTheSideModels (Processor& p)
    {
        const auto modelsWanted = [&p] {
            const juce::ScopedLock ml (p.getModelLock());
            auto& groove = p.getEngine().getGrooveSimulator();
            for (int side = 0; side < groove.getSideCount(); ++side)
                if (auto* planner = groove.getSidePlanner (side); planner != nullptr && planner->needsRefresh())
                    return true;
            return false;
        };
        for (int waited = 0; waited < 120000 && modelsWanted(); waited += 10)
            juce::Thread::sleep (10);
        waitForSteadyMemory();
    }

    void save (benchmark::State& state, const Shape& shape)
    {
        const auto& chunk = chunks.get (shape);
        for (auto _ : state)
        {
            auto p = preparedProcessor();
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
            waitForTheSideModels (*p);
            juce::MemoryBlock saved;
            Measure measure;
            p->getStateInformation (saved);
            measure.stop();
            report (state, measure, saved.getSize());
            state.counters["same"] = saved == chunk ? 1 : 0;
        }
    }

    /** The reference of the least a restore does: one pass over the chunk's bytes, into memory mapped already. */
    void pass (benchmark::State& state, const Shape& shape)
    {
        const auto& chunk = chunks.get (shape);
        juce::MemoryBlock copy (chunk.getSize(), true);
        std::memset (copy.getData(), 1, copy.getSize()); // mapped before the pass
        for (auto _ : state)
        {
            Measure measure;
            std::memcpy (copy.getData(), chunk.getData(), chunk.getSize());
            benchmark::DoNotOptimize (copy.getData());
            measure.stop();
            report (state, measure, chunk.getSize());
        }
    }

    /** The reference of a well-kept parser: pugixml reads the chunk's text into a document, as it comes
        (load_buffer, which copies it), and in place in a copy mapped already (the parser's own work). */
    void pugixmlParse (benchmark::State& state, const Shape& shape, bool inPlace)
    {
        const auto& chunk = chunks.get (shape);
        const auto* text = static_cast<const char*> (chunk.getData()) + 8;
        const auto length = strnlen (text, chunk.getSize() - 8);
        std::vector<char> copy;
        for (auto _ : state)
        {
            if (inPlace)
                copy.assign (text, text + length);
            auto document = std::make_unique<pugi::xml_document>();
            Measure measure;
            const auto result = inPlace ? document->load_buffer_inplace (copy.data(), copy.size(), pugi::parse_default, pugi::encoding_utf8)
                                        : document->load_buffer (text, length, pugi::parse_default, pugi::encoding_utf8);
            measure.stop();
            report (state, measure, chunk.getSize());
            state.counters["parsed"] = result ? 1 : 0;
        }
    }

#if defined(SULCATO_VST3_BUNDLE)
    /** Sixteen sides of twenty minutes at Insane, restored and saved through the plug-in's VST3 component as a
        host calls it: JUCE's hosting loads the bundle, and the host's stream is the SDK's memory stream. */
    class Vst3Path
    {
    public:
        Vst3Path()
        {
            formats.addFormat (new juce::VST3PluginFormat());
            juce::OwnedArray<juce::PluginDescription> found;
            formats.getFormat (0)->findAllTypesForFile (found, SULCATO_VST3_BUNDLE);
            if (found.size() != 1)
                throw std::runtime_error ("no plug-in in " SULCATO_VST3_BUNDLE);
            description = *found[0];
        }

        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            juce::String error;
            auto instance = formats.createPluginInstance (description, 48000.0, 512, error);
            if (instance == nullptr)
                throw std::runtime_error (error.toStdString());
            instance->prepareToPlay (48000.0, 512);
            return instance;
        }

        static Steinberg::Vst::IComponent& componentOf (juce::AudioPluginInstance& instance)
        {
            struct Visitor : juce::ExtensionsVisitor
            {
                void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
                Steinberg::Vst::IComponent* component = nullptr;
            } visitor;
            instance.getExtensions (visitor);
            if (visitor.component == nullptr)
                throw std::runtime_error ("no VST3 component");
            return *visitor.component;
        }

        const juce::MemoryBlock& chunk()
        {
            if (state.isEmpty())
                state = productState (16, 1200.0, "Insane");
            return state;
        }

    private:
        juce::AudioPluginFormatManager formats;
        juce::PluginDescription description;
        juce::MemoryBlock state;
    };
    std::unique_ptr<Vst3Path> vst3;

    void vst3Restore (benchmark::State& state)
    {
        const auto& chunk = vst3->chunk();
        for (auto _ : state)
        {
            auto instance = vst3->load();
            Steinberg::MemoryStream stream (const_cast<void*> (chunk.getData()), (Steinberg::TSize) chunk.getSize());
            Measure measure;
            const auto result = Vst3Path::componentOf (*instance).setState (&stream);
            measure.stop();
            report (state, measure, chunk.getSize());
            state.counters["restored"] = result == Steinberg::kResultTrue ? 1 : 0;
        }
    }

    /** The wrapper's own part of a restore: a chunk of the same size that the plug-in refuses at its first bytes. */
    void vst3RestoreRefused (benchmark::State& state)
    {
        juce::MemoryBlock refused (vst3->chunk());
        static_cast<char*> (refused.getData())[0] = 'X';
        for (auto _ : state)
        {
            auto instance = vst3->load();
            Steinberg::MemoryStream stream (refused.getData(), (Steinberg::TSize) refused.getSize());
            Measure measure;
            Vst3Path::componentOf (*instance).setState (&stream);
            measure.stop();
            report (state, measure, refused.getSize());
        }
    }

    void vst3Save (benchmark::State& state)
    {
        const auto& chunk = vst3->chunk();
        for (auto _ : state)
        {
            auto instance = vst3->load();
            auto& component = Vst3Path::componentOf (*instance);
            {
                Steinberg::MemoryStream stream (const_cast<void*> (chunk.getData()), (Steinberg::TSize) chunk.getSize());
                component.setState (&stream);
            }
            // The plug-in's refresh thread computes the restored sides' models meanwhile.
            waitForSteadyMemory();
            // The host's stream, ready for a chunk of that size (a host saving its project again).
            Steinberg::MemoryStream saved;
            saved.setSize ((Steinberg::TSize) chunk.getSize() + (1 << 20));
            std::memset (saved.getData(), 0, (size_t) saved.getSize());
            saved.setSize (1);
            saved.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
            Measure measure;
            component.getState (&saved);
            measure.stop();
            report (state, measure, (size_t) saved.getSize());
            // The wrapper appends its own few bytes after the plug-in's chunk.
            state.counters["same"] = (size_t) saved.getSize() > chunk.getSize()
                                         && std::memcmp (saved.getData(), chunk.getData(), chunk.getSize()) == 0 ? 1 : 0;
        }
    }
#endif

    std::vector<std::string> registered;

    /** A row's seconds, or one of its counters, by the name it was registered under; negative when it did not run. */
    double figureOf (const benchsupport::Timings& t, const std::string& row, const std::string& counter = {})
    {
        const auto prefix = "ProductState/" + row + "/";
        for (const auto& [name, value] : t)
            if (name.rfind (prefix, 0) == 0 && (counter.empty() ? name.find ('#') == std::string::npos : name.size() > counter.size() + 1
                                                    && name.compare (name.size() - counter.size() - 1, std::string::npos, "#" + counter) == 0))
                return value;
        return -1.0;
    }

    void printSummary (const benchsupport::Timings& t)
    {
        // A figure per row: its milliseconds, its megabytes of chunk a second, its peak per megabyte of chunk.
        struct Row
        {
            double ms = -1.0, rate = -1.0, peak = -1.0;
        };
        const auto rowOf = [&t] (const std::string& row) {
            Row r;
            const auto seconds = figureOf (t, row), chunk = figureOf (t, row, "chunkMB"), peak = figureOf (t, row, "peakMB");
            if (seconds < 0 || chunk <= 0)
                return r;
            r.ms = seconds * 1e3;
            r.rate = seconds > 0 ? chunk / seconds : -1.0;
            r.peak = peak / chunk;
            return r;
        };
        const auto cell = [] (double value, const char* format) {
            char text[32];
            if (value < 0)
                std::snprintf (text, sizeof (text), "%s", "-");
            else
                std::snprintf (text, sizeof (text), format, value);
            return std::string (text);
        };

        std::printf ("\nState restore and save, the calling thread's CPU time; MB/s of chunk; peak per MB of chunk (above what the\n"
                     "process held); the references on the same chunk in this run: a pass over its bytes (ms), pugixml's\n"
                     "load_buffer of it (ms) and its parse in place of a copy mapped already (ms); the restore's ratio to both\n");
        std::printf ("%-15s %8s | %9s %7s %5s | %9s %7s %5s | %7s %8s %8s | %6s %6s\n", "shape", "chunk MB", "restore", "MB/s", "peak",
                     "save", "MB/s", "peak", "pass", "pugixml", "inPlace", "/pass", "/inPl.");
        for (const auto& name : registered)
        {
            const auto chunk = figureOf (t, name + "/restore", "chunkMB");
            if (chunk <= 0)
                continue;
            const auto restored = rowOf (name + "/restore"), saved = rowOf (name + "/save"), passed = rowOf (name + "/pass"),
                       parsed = rowOf (name + "/pugixml"), inPlace = rowOf (name + "/pugixmlInPlace");
            std::printf ("%-15s %8.1f | %9s %7s %5s | %9s %7s %5s | %7s %8s %8s | %6s %6s\n", name.c_str(), chunk,
                         cell (restored.ms, "%.0f ms").c_str(), cell (restored.rate, "%.0f").c_str(), cell (restored.peak, "%.2f").c_str(),
                         cell (saved.ms, "%.0f ms").c_str(), cell (saved.rate, "%.0f").c_str(), cell (saved.peak, "%.2f").c_str(),
                         cell (passed.ms, "%.1f").c_str(), cell (parsed.ms, "%.0f").c_str(), cell (inPlace.ms, "%.0f").c_str(),
                         cell (passed.ms > 0 && restored.ms >= 0 ? restored.ms / passed.ms : -1.0, "%.1f").c_str(),
                         cell (inPlace.ms > 0 && restored.ms >= 0 ? restored.ms / inPlace.ms : -1.0, "%.2f").c_str());
        }
        const auto vst3Restored = rowOf ("vst3/restore"), vst3Saved = rowOf ("vst3/save"), vst3Refused = rowOf ("vst3/restoreRefused");
        if (vst3Restored.ms >= 0 || vst3Saved.ms >= 0)
            std::printf ("%-15s %8.1f | %9s %7s %5s | %9s %7s %5s | the wrapper alone (a chunk refused at once): %s\n", "vst3 16x20min",
                         figureOf (t, "vst3/restore", "chunkMB"), cell (vst3Restored.ms, "%.0f ms").c_str(), cell (vst3Restored.rate, "%.0f").c_str(),
                         cell (vst3Restored.peak, "%.2f").c_str(), cell (vst3Saved.ms, "%.0f ms").c_str(), cell (vst3Saved.rate, "%.0f").c_str(),
                         cell (vst3Saved.peak, "%.2f").c_str(), cell (vst3Refused.ms, "%.0f ms").c_str());

        double load[3] {};
        if (getloadavg (load, 3) == 3)
            std::printf ("Load average at the end: %.2f %.2f %.2f on %d cores.\n", load[0], load[1], load[2], juce::SystemStats::getNumCpus());
        std::printf ("A save's peak includes the chunk it returns; a restore's the sides it makes (about 130 MB a side of two\n"
                     "hours). The VST3 rows go through JUCE's wrapper, which copies the chunk once more each way.\n");
    }

    void add (const std::string& name, const std::function<void (benchmark::State&)>& run)
    {
        benchmark::RegisterBenchmark (("ProductState/" + name).c_str(), run)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
    }
}

int main (int argc, char** argv)
{
    bool full = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--full") == 0)
            full = true;
        else
            arguments.push_back (argv[i]);
    }
    int count = (int) arguments.size();

    juce::JUCEApplicationBase::createInstance = &noApplication;
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto home = juce::File::createTempFile ("product-state-bench");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    for (const auto& shape : shapes (full))
    {
        registered.push_back (shape.name);
        add (shape.name + "/pass", [shape] (benchmark::State& state) { pass (state, shape); });
        add (shape.name + "/pugixml", [shape] (benchmark::State& state) { pugixmlParse (state, shape, false); });
        add (shape.name + "/pugixmlInPlace", [shape] (benchmark::State& state) { pugixmlParse (state, shape, true); });
        add (shape.name + "/restore", [shape] (benchmark::State& state) { restore (state, shape); });
        if (shape.saved)
            add (shape.name + "/save", [shape] (benchmark::State& state) { save (state, shape); });
    }
#if defined(SULCATO_VST3_BUNDLE)
    vst3 = std::make_unique<Vst3Path>();
    add ("vst3/restore", vst3Restore);
    add ("vst3/restoreRefused", vst3RestoreRefused);
    add ("vst3/save", vst3Save);
#endif
    const int result = benchsupport::runWithSummary (count, arguments.data(), printSummary);
#if defined(SULCATO_VST3_BUNDLE)
    vst3.reset();
#endif
    chunks = {};
    home.deleteRecursively();
    return result;
}

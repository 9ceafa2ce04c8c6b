// Restoring the product's state: setStateInformation on a prepared processor, as a host's setState hands it a
// chunk (JUCE's VST3 wrapper passes the chunk on whole), on the host's thread. One chunk of each shape, each
// restored into a fresh processor: the wall time of the call, and the peak memory the process took meanwhile
// above what it held before (the chunk was held already). The reference is the product's own shape, a state of
// sides of two hours with their measured level slots: the summary gives each shape's milliseconds and peak
// megabytes per megabyte of chunk against it. A chunk the limits refuse shows what refusing it costs.
//
// Scaled by default: a side of two hours (43 MB), as many bytes of markers on one, the other shapes 64 MB.
// --full restores the sizes the limits admit or the product writes: sixteen sides of two hours (720 MB, the
// product's largest state), the worst document (1 GiB, every count at its limit, the bytes in what the parser
// is slowest on) and 200 MB of it, and a gigabyte of long names. --full needs about 6 GB of memory and several
// minutes.
#include "bench/BenchSupport.h"
#include "bench/OutsideXmlDocuments.h"
#include "disc/TimeText.h"
#include "framework/StateChunk.h"
#include "product/LatheCommand.h"
#include "product/VekSulcatoCvAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <chrono>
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

    /** Starts the peak resident size (VmHWM) again from what the process holds now. */
    void resetPeak()
    {
        std::ofstream ("/proc/self/clear_refs") << "5";
    }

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

    /** The product's own state: `sides` sides of two hours, every level slot measured. */
    juce::MemoryBlock productState (int sides)
    {
        const double seconds = 7200.0;
        auto p = preparedProcessor();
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
                throw std::runtime_error ("the level slots of a side of two hours were not loaded");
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
    };

    std::vector<Shape> shapes (bool full)
    {
        const size_t scaled = (size_t) 64 << 20;
        if (full)
            return { { "product", [] { return productState (16); } },
                     { "worst", [] { return worstState (OutsideXml::stateChunk.bytes); } },
                     { "worst200MB", [] { return worstState (200000000); } },
                     { "longNames", [] { return longNames (1000000000); } } };
        return { { "product", [] { return productState (1); } },
                 { "worst", [scaled] { return worstState (scaled); } },
                 { "longNames", [scaled] { return longNames (scaled); } },
                 { "markers", [] { return sideMarkers ((size_t) 43 << 20); } },
                 { "text", [scaled] { return filled ("<VEKSulcatoZAN>", scaled, "</VEKSulcatoZAN>"); } },
                 { "value", [scaled] { return filled ("<VEKSulcatoZAN v=\"", scaled, "\"/>"); } } };
    }

    void restore (benchmark::State& state, const Shape& shape)
    {
        const auto chunk = shape.make();
        double peak = 0.0, sides = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            auto p = preparedProcessor();
            const auto before = megabytesOf ("VmRSS:");
            resetPeak();
            state.ResumeTiming();

            p->setStateInformation (chunk.getData(), (int) chunk.getSize());

            state.PauseTiming();
            peak = std::max (peak, megabytesOf ("VmHWM:") - before);
            sides = p->getSideCount();
            p.reset();
            state.ResumeTiming();
        }
        state.counters["chunkMB"] = (double) chunk.getSize() / (1 << 20);
        state.counters["peakMB"] = peak;
        state.counters["sides"] = sides;
    }

    std::vector<std::string> registered;

    /** A shape's seconds, or one of its counters, by the name it was registered under; negative when it did not
        run. */
    double figureOf (const benchsupport::Timings& t, const std::string& shape, const std::string& counter = {})
    {
        const auto prefix = "ProductState/" + shape + "/";
        for (const auto& [name, value] : t)
            if (name.rfind (prefix, 0) == 0 && (counter.empty() ? name.find ('#') == std::string::npos : name.size() > counter.size() + 1
                                                    && name.compare (name.size() - counter.size() - 1, std::string::npos, "#" + counter) == 0))
                return value;
        return -1.0;
    }

    void printSummary (const benchsupport::Timings& t)
    {
        const auto product = [&t] (const std::string& counter) {
            const auto chunk = figureOf (t, "product", "chunkMB");
            const auto value = counter.empty() ? figureOf (t, "product") * 1e3 : figureOf (t, "product", counter);
            return chunk > 0 && value >= 0 ? value / chunk : -1.0;
        };
        const double productMs = product ({}), productPeak = product ("peakMB");
        std::printf ("\nRestoring a state (setStateInformation), per MB of chunk; the product's own shape is the reference\n");
        std::printf ("%-12s %9s %10s %8s %11s %9s %11s %11s\n", "shape", "chunk MB", "ms", "ms/MB", "vs product", "peak MB",
                     "peak/chunk", "vs product");
        for (const auto& name : registered)
        {
            const auto chunk = figureOf (t, name, "chunkMB");
            if (chunk <= 0)
                continue;
            const double ms = figureOf (t, name) * 1e3, peak = figureOf (t, name, "peakMB");
            std::printf ("%-12s %9.1f %10.0f %8.2f %11.2f %9.0f %11.2f %11.2f\n", name.c_str(), chunk, ms, ms / chunk,
                         productMs > 0 ? ms / chunk / productMs : -1.0, peak, peak / chunk,
                         productPeak > 0 ? peak / chunk / productPeak : -1.0);
        }
        std::printf ("The peak is what the process took above what it held before the call; a state's sides take memory\n"
                     "of their length whatever the chunk (about 130 MB a side of two hours). A refused chunk (\"longNames\",\n"
                     "\"text\" past what a state may hold) shows what refusing it costs.\n");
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
        benchmark::RegisterBenchmark (("ProductState/" + shape.name).c_str(), [shape] (benchmark::State& state) { restore (state, shape); })
            ->Iterations (1)
            ->UseRealTime()
            ->Unit (benchmark::kMillisecond);
    }
    const int result = benchsupport::runWithSummary (count, arguments.data(), printSummary);
    home.deleteRecursively();
    return result;
}

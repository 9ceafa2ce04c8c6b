// Outside XML. What a document of many distinct attribute names costs JUCE's parser alone (its process-wide
// name pool grows by insertion into a sorted array, so the time grows with the square of the names), what
// the guard adds to a document at its bound, and how soon the guard refuses one far past it. Then the worst
// document each kind of outside document may be (every size OutsideXml counts at its kind's limit at once,
// the rest of its bytes in the text the parser is slowest on), parsed through the guard and by JUCE alone;
// a local-data package whose settings files hold that together, imported; the product's largest state; and
// how soon the guard refuses the documents that froze a host before it counted the parser's work.
#include "bench/BenchSupport.h"
#include "bench/OutsideXmlDocuments.h"
#include "editor/LocalDataManager.h"
#include "framework/OutsideXml.h"
#include "framework/SettingsFiles.h"

#include <string>

namespace
{
    /** A root holding elements whose attributes use `names` distinct names in all (1000 on an element). */
    juce::String documentWithNames (int names)
    {
        juce::MemoryOutputStream text;
        text << "<r><e";
        for (int i = 0; i < names; ++i)
            text << (i % 1000 == 999 ? "/><e" : "") << " n" << i << "=\"1\"";
        text << "/></r>";
        return text.toString();
    }

    // Each iteration meets the names as a first document does: the pool lets go of them in between.
    template <typename Parse>
    void parseFresh (benchmark::State& state, const juce::String& text, Parse parse)
    {
        for (auto _ : state)
        {
            benchmark::DoNotOptimize (parse (text));
            state.PauseTiming();
            juce::StringPool::getGlobalPool().garbageCollect();
            state.ResumeTiming();
        }
    }

    void juceParse (benchmark::State& state)
    {
        parseFresh (state, documentWithNames ((int) state.range (0)), [] (const juce::String& text) { return juce::parseXML (text); });
        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    void guardedParse (benchmark::State& state)
    {
        parseFresh (state, documentWithNames ((int) state.range (0)),
                    [] (const juce::String& text) { return OutsideXml::parse (text, OutsideXml::settingsFile); });
        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    const int atBound = OutsideXml::maxDistinctNames - 2; // with "r" and "e"

    //==============================================================================================================
    using benchdocuments::worstDocument;

    /** A state of the product's largest shape: sixteen side entries, each with two hours of level slots in
        base-64 (33.7 MB of floats) and a level history beside them. */
    juce::String productLargestState()
    {
        juce::MemoryBlock slots ((size_t) 1404000 * 24), history ((size_t) 2400 * 16);
        for (size_t i = 0; i < slots.getSize(); ++i)
            slots[i] = (char) (i * 7);
        const auto slotsText = slots.toBase64Encoding(), historyText = history.toBase64Encoding();
        juce::MemoryOutputStream text;
        text << "<VEKSulcatoZAN LandUM=\"25\" markers=\"0:00:12.345 0:03:12.345\"><param side_count=\"16\"><disc_sides>";
        for (int side = 0; side < 16; ++side)
            text << "<side_entry LandUM=\"25\" audio_slots_v1=\"" << slotsText << "\" levels_slots_v1=\"" << historyText
                 << "\" ActiveDiscSide=\"" << side << "\"/>";
        text << "</disc_sides></param></VEKSulcatoZAN>";
        return text.toString();
    }

    struct Kind
    {
        const char* name;
        const OutsideXml::Sizes& limits;
    };
    const Kind kinds[] = { { "stateCode", OutsideXml::stateCode }, { "settingsFile", OutsideXml::settingsFile },
                           { "stateChunk", OutsideXml::stateChunk } };

    /** The worst document of a kind, checked to reach every limit of it. */
    juce::String checkedWorstDocument (const OutsideXml::Sizes& limits)
    {
        const auto text = worstDocument (limits);
        OutsideXml::Sizes held;
        juce::String why;
        if (OutsideXml::parse (text, limits, &why, &held) == nullptr)
            throw std::runtime_error ("the worst document a kind allows was refused: it " + why.toStdString());
        if (held.bytes != limits.bytes || held.elements != limits.elements || held.attributes != limits.attributes
            || held.references != limits.references || held.valueCopies != limits.valueCopies
            || held.text != std::min (limits.text, limits.bytes - (held.bytes - held.text)))
            throw std::runtime_error ("the worst document a kind allows misses one of its limits");
        return text;
    }

    void registerWorst (const Kind& kind)
    {
        const auto& limits = kind.limits;
        benchmark::RegisterBenchmark ((std::string ("OutsideXml/worst/") + kind.name).c_str(), [&limits] (benchmark::State& state) {
            const auto text = checkedWorstDocument (limits);
            parseFresh (state, text, [&limits] (const juce::String& t) { return OutsideXml::parse (t, limits); });
        })->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((std::string ("OutsideXml/worstJuce/") + kind.name).c_str(), [&limits] (benchmark::State& state) {
            parseFresh (state, worstDocument (limits), [] (const juce::String& t) { return juce::parseXML (t); });
        })->Unit (benchmark::kMillisecond);
    }

    /** A local-data package whose two settings files together hold what one settings file may, imported. */
    void importWorstPackage (benchmark::State& state)
    {
        const auto root = juce::File::createTempFile ("outside-xml-bench");
        const auto package = root.getChildFile ("package.zip");
        root.createDirectory();
        {
            const auto& limits = OutsideXml::settingsFile;
            auto halves = limits;
            halves.bytes /= 2;
            halves.elements /= 2;
            halves.attributes /= 2;
            halves.references /= 2;
            halves.valueCopies /= 2;
            halves.text /= 2;
            const auto half = worstDocument (halves, settingsRootTag);
            juce::ZipFile::Builder zip;
            for (const auto* name : { "global.conf", "VEK Sulcato ZAN.conf" })
                zip.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (half.toRawUTF8(), half.getNumBytesAsUTF8()), true), 0, name,
                              juce::Time::getCurrentTime());
            juce::FileOutputStream out (package);
            zip.writeToStream (out, nullptr);
        }
        LocalDataManager manager (root);
        for (auto _ : state)
        {
            if (manager.importFrom (package) != LocalDataManager::ImportResult::done)
                throw std::runtime_error ("the worst package allowed was refused: " + manager.getProblem().toStdString());
            state.PauseTiming();
            manager.getBackupFolder().deleteRecursively();
            state.ResumeTiming();
        }
        root.deleteRecursively();
    }

    void registerRefused (const char* name, const OutsideXml::Sizes& limits, std::function<juce::String()> make)
    {
        benchmark::RegisterBenchmark ((std::string ("OutsideXml/refused/") + name).c_str(), [&limits, make] (benchmark::State& state) {
            const auto text = make();
            for (auto _ : state)
                if (OutsideXml::parse (text, limits) != nullptr)
                    throw std::runtime_error ("a document that froze a host was read");
        })->Unit (benchmark::kMillisecond);
    }

    void registerAll()
    {
        // Each name gets its count of names appended: "OutsideXml/juce/1024".
        benchmark::RegisterBenchmark ("OutsideXml/juce", juceParse)
            ->Arg (1024)->Arg (atBound)->Arg (4 * atBound)->Arg (16 * atBound)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("OutsideXml/guarded", guardedParse)
            ->Arg (1024)->Arg (atBound)->Arg (256 * atBound)->Unit (benchmark::kMillisecond);

        for (const auto& kind : kinds)
            registerWorst (kind);
        benchmark::RegisterBenchmark ("OutsideXml/worst/localDataPackage", importWorstPackage)->Unit (benchmark::kMillisecond);
        // A state chunk's bytes are what its time is made of: its counts alone, in as few bytes as they take.
        benchmark::RegisterBenchmark ("OutsideXml/worstCounts/stateChunk", [] (benchmark::State& state) {
            auto countsOnly = OutsideXml::stateChunk;
            countsOnly.bytes = 0;
            parseFresh (state, worstDocument (countsOnly), [] (const juce::String& t) { return OutsideXml::parse (t, OutsideXml::stateChunk); });
        })->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("OutsideXml/productLargest/stateChunk", [] (benchmark::State& state) {
            parseFresh (state, productLargestState(), [] (const juce::String& t) { return OutsideXml::parse (t, OutsideXml::stateChunk); });
        })->Unit (benchmark::kMillisecond);

        registerRefused ("stateChunkWith2MBOfAmpInAValue", OutsideXml::stateChunk, [] {
            return "<VEKSulcatoZAN v=\"" + juce::String::repeatedString ("&amp;", 400000) + "\"/>";
        });
        registerRefused ("productFileWith2MBOfAmpInAName", OutsideXml::settingsFile, [] {
            return "<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"" + juce::String::repeatedString ("&amp;", 400000)
                   + "\"/></presets></QuorvaneLabs>";
        });
        registerRefused ("stateChunkWith50MBOfElements", OutsideXml::stateChunk, [] {
            return "<VEKSulcatoZAN>" + juce::String::repeatedString ("<a/>", 50 << 18) + "</VEKSulcatoZAN>";
        });
    }

    std::string ms (double seconds)
    {
        return seconds > 0 ? std::to_string (seconds * 1e3) : std::string ("-");
    }

    void printSummary (const benchsupport::Timings& t)
    {
        using benchsupport::timingOf;
        std::printf ("\nParsing a document of N distinct attribute names, milliseconds (the bound is %d names)\n",
                     OutsideXml::maxDistinctNames);
        std::printf ("%10s %12s %12s %14s\n", "N", "juce", "guarded", "guarded/juce");
        for (const int names : { 1024, atBound, 4 * atBound, 16 * atBound, 256 * atBound })
        {
            const auto n = std::to_string (names);
            const double juceTime = timingOf (t, "OutsideXml/juce/" + n), guarded = timingOf (t, "OutsideXml/guarded/" + n);
            const double ratio = juceTime > 0 && guarded > 0 ? guarded / juceTime : -1.0;
            std::printf ("%10d %12s %12s %14s\n", names, ms (juceTime).c_str(), ms (guarded).c_str(),
                         ratio > 0 ? std::to_string (ratio).c_str() : "-");
        }
        std::printf ("Past the bound the guard refuses the document before the parser sees it.\n");

        std::printf ("\nThe worst document each kind allows (every limit reached), milliseconds\n");
        std::printf ("%-18s %10s %9s %11s %11s %10s %8s %12s %12s\n", "kind", "MB", "elements", "attributes", "references",
                     "copies MB", "text MB", "guarded", "juce alone");
        for (const auto& kind : kinds)
        {
            const auto& l = kind.limits;
            std::printf ("%-18s %10zu %9d %11d %11d %10zu %8zu %12s %12s\n", kind.name, l.bytes >> 20, l.elements, l.attributes,
                         l.references, l.valueCopies >> 20, l.text >> 20, ms (timingOf (t, std::string ("OutsideXml/worst/") + kind.name)).c_str(),
                         ms (timingOf (t, std::string ("OutsideXml/worstJuce/") + kind.name)).c_str());
        }
        std::printf ("%-18s %10s %9s %11s %11s %10s %8s %12s %12s\n", "localDataPackage", "(as one", "settings", "file,", "two files,",
                     "imported)", "", ms (timingOf (t, "OutsideXml/worst/localDataPackage")).c_str(), "-");
        std::printf ("%-18s %10s %9s %11s %11s %10s %8s %12s %12s\n", "stateChunk counts", "-", "", "", "", "", "",
                     ms (timingOf (t, "OutsideXml/worstCounts/stateChunk")).c_str(), "-");
        std::printf ("%-18s %10s %9s %11s %11s %10s %8s %12s %12s\n", "product's largest", "720", "", "", "", "", "",
                     ms (timingOf (t, "OutsideXml/productLargest/stateChunk")).c_str(), "-");
        std::printf ("A state chunk's time is that of its bytes: the product's own largest takes seconds whatever guards it.\n");
        std::printf ("\nRefused (JUCE's parser alone took 114 s, 35 s and 52 s on these), milliseconds\n");
        for (const auto* name : { "stateChunkWith2MBOfAmpInAValue", "productFileWith2MBOfAmpInAName", "stateChunkWith50MBOfElements" })
            std::printf ("%-34s %12s\n", name, ms (timingOf (t, std::string ("OutsideXml/refused/") + name)).c_str());
    }
}

int main (int argc, char** argv)
{
    registerAll();
    return benchsupport::runWithSummary (argc, argv, printSummary);
}

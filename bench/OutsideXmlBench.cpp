// Outside XML: what a document of many distinct attribute names costs JUCE's parser alone (its process-wide
// name pool grows by insertion into a sorted array, so the time grows with the square of the names), what
// the guard adds to a document at its bound, and how soon the guard refuses one far past it.
#include "bench/BenchSupport.h"
#include "framework/OutsideXml.h"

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
    void parseFresh (benchmark::State& state, Parse parse)
    {
        const auto text = documentWithNames ((int) state.range (0));
        for (auto _ : state)
        {
            benchmark::DoNotOptimize (parse (text));
            state.PauseTiming();
            juce::StringPool::getGlobalPool().garbageCollect();
            state.ResumeTiming();
        }
        state.SetItemsProcessed (state.iterations() * state.range (0));
    }

    void juceParse (benchmark::State& state)
    {
        parseFresh (state, [] (const juce::String& text) { return juce::parseXML (text); });
    }

    void guardedParse (benchmark::State& state)
    {
        parseFresh (state, [] (const juce::String& text) { return OutsideXml::parse (text); });
    }

    const int atBound = OutsideXml::maxDistinctNames - 2; // with "r" and "e"

    void registerAll()
    {
        // Each name gets its count of names appended: "OutsideXml/juce/1024".
        benchmark::RegisterBenchmark ("OutsideXml/juce", juceParse)
            ->Arg (1024)->Arg (atBound)->Arg (4 * atBound)->Arg (16 * atBound)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ("OutsideXml/guarded", guardedParse)
            ->Arg (1024)->Arg (atBound)->Arg (256 * atBound)->Unit (benchmark::kMillisecond);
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
            const auto ms = [] (double seconds) { return seconds > 0 ? std::to_string (seconds * 1e3) : std::string ("-"); };
            std::printf ("%10d %12s %12s %14s\n", names, ms (juceTime).c_str(), ms (guarded).c_str(),
                         ratio > 0 ? std::to_string (ratio).c_str() : "-");
        }
        std::printf ("Past the bound the guard refuses the document before the parser sees it.\n");
    }
}

int main (int argc, char** argv)
{
    registerAll();
    return benchsupport::runWithSummary (argc, argv, printSummary);
}

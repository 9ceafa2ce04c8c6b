#pragma once

// Shared by the benchmark executables: runs the registered benchmarks with the usual console output, keeps each
// benchmark's wall time per iteration, and hands them to a summary that prints the ratios against the
// references measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchsupport
{
    /** Seconds per iteration (wall time) by benchmark name ("Subject/implementation/size"), and each user
        counter's value as "name#counter". */
    using Timings = std::map<std::string, double>;

    class CollectingReporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
                if (! run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
                {
                    timings[run.benchmark_name()] = run.real_accumulated_time / (double) run.iterations;

                    // User counters, finished (rates per CPU second), as "name#counter".
                    for (const auto& [counter, value] : run.counters)
                        timings[run.benchmark_name() + "#" + counter] = value.value;
                }
        }

        Timings timings;
    };

    inline int runWithSummary (int argc, char** argv, const std::function<void (const Timings&)>& summary)
    {
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        CollectingReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
        benchmark::Shutdown();
        summary (reporter.timings);
        return 0;
    }

    /** The timing of name, or a negative value when it did not run (filtered out or failed). */
    inline double timingOf (const Timings& t, const std::string& name)
    {
        const auto it = t.find (name);
        return it == t.end() ? -1.0 : it->second;
    }

    inline std::string microseconds (double seconds)
    {
        if (seconds < 0)
            return "-";

        char text[32];
        std::snprintf (text, sizeof (text), "%.3f", seconds * 1.0e6);
        return text;
    }
}

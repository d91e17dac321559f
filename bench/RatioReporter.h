#pragma once
// The console reporter of the benchmarks, which also keeps each benchmark's mean time per
// iteration in nanoseconds so that a benchmark can print its ratio against a baseline.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.run_type == Run::RT_Aggregate)  // aggregates: NAME_median, ...
                nanos[run.benchmark_name()] =
                    run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> nanos;  // per iteration, by benchmark name
};

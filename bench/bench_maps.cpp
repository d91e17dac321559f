// Building every parameter map at start against merely reading the bytes of their data files.
#include "core/DataModule.h"
#include "core/ProgramMaps.h"

#include <QFile>
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// The five map names; the baseline reads each one from the resource ":/maps/<name>.map", so both
// benchmarks cover the same set of maps.
const char* const kMaps[] = {"ParamLog", "ParamWLess", "ParamWLe10", "ParamWLe10Orig", "ParamWLe10Pel"};

// This is the baseline. Each iteration opens and reads every map file in full and sums their
// sizes, and DoNotOptimize on the total keeps the reads from being dropped.
void BM_ReadMapResources(benchmark::State& state)
{
    for (auto _ : state) {
        qsizetype total = 0;
        for (const char* name : kMaps) {
            QFile file(QStringLiteral(":/maps/%1.map").arg(QLatin1String(name)));
            file.open(QIODevice::ReadOnly);
            total += file.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_BuildAllMaps(benchmark::State& state)
{
    // The data module is built once, outside the timed loop, with its settings not opened.
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    for (auto _ : state) {
        // A fresh owner is made for each iteration and goes out of scope at the end of that
        // iteration.
        QObject owner;
        benchmark::DoNotOptimize(CreateParamMaps(&owner, data).wle10);
    }
}

BENCHMARK(BM_ReadMapResources)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildAllMaps)->Unit(benchmark::kMicrosecond);


} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double read = reporter.nanos["BM_ReadMapResources"];
    const double build = reporter.nanos["BM_BuildAllMaps"];
    // The ratio is printed only when both benchmarks reported a positive time.
    if (read > 0 && build > 0)
        std::printf("All maps built in %.2f ms, %.1fx the time to read their data files\n", build / 1e6, build / read);
    benchmark::Shutdown();
    return 0;
}

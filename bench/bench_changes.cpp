// Collecting the changes of a panel image: an unchanged image against one memcmp per gap between
// the holes, and a fully changed image.
#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "params/PanelTypes.h"

#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

// The same version string lays out the map and selects the download holes in BM_MemcmpPerGap.
const char* const kVersion = "S5.02.06";

struct Panel {
    // Members are built in declaration order, so data and owner exist before CreateParamMaps uses
    // them.
    Panel() : data(nullptr, DataModuleFolders{.openSettings = false}), maps(CreateParamMaps(&owner, data))
    {
        data.PanelType = ptWLe10;
        data.PanelVersion = QLatin1String(kVersion);
        LayOutParamWLe10(maps, ptWLe10, data.PanelVersion);
        data.ParData->allocateBuffer(4096);
        // Bytes follow i*7 truncated to 8 bits; for example, i=37 gives 259, stored as 3.
        for (int i = 0; i < 4096; ++i) data.ParData->Buffer()[i] = uint8_t(i * 7);
        // The reference is copied after the fill, so image and reference start identical: the
        // unchanged case.
        data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), 4096);
    }
    TData1 data;
    QObject owner;
    ParamMapSet maps;
};

void BM_MemcmpPerGap(benchmark::State& state)
{
    Panel panel;
    // The gaps between the download holes of the version.
    QList<std::pair<int, int>> gaps;
    // `start` is the first byte after the previous hole. Holes "100-199" and "300-310" give the
    // gaps {0,100}, {200,100} and {311,3785}; a hole beginning at `start` adds no gap.
    int start = 0;
    for (const QString& hole : panel.data.RangesFor(panel.data.PanelVersion, 1)) {
        const int first = hole.section(u'-', 0, 0).toInt(), last = hole.section(u'-', 1, 1).toInt();
        if (first > start) gaps.append({start, first - start});
        start = last + 1;
    }
    if (start < 4096) gaps.append({start, 4096 - start});
    const uint8_t* image = panel.data.ParData->Buffer();
    const char* reference = panel.data.ReferenceImage.constData();
    for (auto _ : state) {
        bool differs = false;
        // `|=` gives no early exit, so every gap is compared on each iteration.
        for (const auto& [first, count] : gaps) differs |= std::memcmp(image + first, reference + first, count) != 0;
        benchmark::DoNotOptimize(differs);
    }
}

void BM_CollectUnchanged(benchmark::State& state)
{
    Panel panel;
    TChangeTracker tracker(panel.data, &panel.maps.forType(ptWLe10), FieldsInMapOrder(panel.maps, ptWLe10));
    for (auto _ : state) benchmark::DoNotOptimize(tracker.CollectChanges(0));
}

void BM_CollectFullyChanged(benchmark::State& state)
{
    Panel panel;
    // Inverting every reference byte makes each byte of the image differ from it.
    for (char& b : panel.data.ReferenceImage) b = char(~b);
    TChangeTracker tracker(panel.data, &panel.maps.forType(ptWLe10), FieldsInMapOrder(panel.maps, ptWLe10));
    for (auto _ : state) benchmark::DoNotOptimize(tracker.CollectChanges(0));
}

BENCHMARK(BM_MemcmpPerGap);
BENCHMARK(BM_CollectUnchanged);
BENCHMARK(BM_CollectFullyChanged)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields 0 for a benchmark that did not run, and the > 0 checks then skip its line.
    const double memcmp = reporter.nanos["BM_MemcmpPerGap"];
    const double unchanged = reporter.nanos["BM_CollectUnchanged"];
    const double full = reporter.nanos["BM_CollectFullyChanged"];
    if (memcmp > 0 && unchanged > 0)
        std::printf("Unchanged image: %.1fx one memcmp per gap (wanted within 2x)\n", unchanged / memcmp);
    if (full > 0) std::printf("Fully changed image: %.2f ms (wanted under 5 ms)\n", full / 1e6);
    benchmark::Shutdown();
    // The exit code is 0 whether or not the wanted bounds are met; they are only printed.
    return 0;
}

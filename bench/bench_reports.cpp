// The reports of a full type 10 image: the parameter list prepared and written as PDF, and the
// comparison of two images that differ in every byte, prepared and written as PDF. Each against
// the walk alone (the baseline); medians of repeated runs. The goal is under one second each.
#include "core/ReportDocument.h"
#include "core/ReportWalk.h"
#include "reportpages/ReportPages.h"
#include "tests/core/LoadedWLe10Panel.h"

#include "bench/RatioReporter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// A panel whose image holds a value in every byte, and another image that differs in every byte.
struct FullPanel {
    FullPanel() : panel(10, "S5.02.06")
    {
        for (int i = 0; i < 4096; ++i) panel.data.ParData->Buffer()[i] = uint8_t(0x41 + i % 26);
        other = panel.image();
        for (char& b : other) b = char(b + 1);
    }
    LoadedWLe10Panel panel;
    QByteArray other;
    QTemporaryDir dir;
};

void BM_ParameterListWalk(benchmark::State& state)
{
    FullPanel full;
    for (auto _ : state)
        benchmark::DoNotOptimize(ParameterListLines(HostedReportForm(full.panel.maps, full.panel.data, full.panel.state)));
}

void BM_ParameterListPdf(benchmark::State& state)
{
    FullPanel full;
    const QString pdf = full.dir.filePath("list.pdf");
    for (auto _ : state) {
        const auto lines = ParameterListLines(HostedReportForm(full.panel.maps, full.panel.data, full.panel.state));
        benchmark::DoNotOptimize(WriteReportPdf(ParameterListReport(lines, "Tarvex", "Site 42", "S5.02.06"), pdf));
    }
}

void BM_ComparisonPdf(benchmark::State& state)
{
    FullPanel full;
    const QString pdf = full.dir.filePath("compare.pdf");
    for (auto _ : state) {
        const ReportForm form = HostedReportForm(full.panel.maps, full.panel.data, full.panel.state);
        const auto lines = ComparisonLines(form, full.panel.data, full.other, CompareScope::OnlyDifferences);
        benchmark::DoNotOptimize(
            WriteReportPdf(ComparisonReport(lines, "Tarvex", "a.srp", "b.srp", "Only Differences"), pdf));
    }
}

BENCHMARK(BM_ParameterListWalk)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ParameterListPdf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComparisonPdf)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto medianOf = [&](const char* name) {
        for (const auto& [run, nanos] : reporter.nanos)
            if (run.rfind(name, 0) == 0 && run.size() > 7 && run.compare(run.size() - 7, 7, "_median") == 0) return nanos;
        return -1.0;
    };
    const double walk = medianOf("BM_ParameterListWalk"), list = medianOf("BM_ParameterListPdf"),
                 compare = medianOf("BM_ComparisonPdf");
    std::printf("parameter list as PDF: %.0f ms (goal < 1000), %.1f x the walk alone\n", list / 1e6, list / walk);
    std::printf("comparison, every byte different, as PDF: %.0f ms (goal < 1000), %.1f x the walk alone\n",
                compare / 1e6, compare / walk);
    return 0;
}

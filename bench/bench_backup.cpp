// vantor-cli backup of every simulated panel with a latency of 50 ms on each service request:
// four panels at a time against one at a time, in interleaved rounds (the order alternating),
// the median wall time of each, and their ratio. The goal is four at a time at least three
// times faster; the exit code is 1 when it is missed. Argument: the number of rounds (3).
#include "BenchTiming.h"
#include "cli/Cli.h"
#include "tests/e2e/SimProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double Goal = 3.0;

// One backup into a fresh folder; its wall time in seconds, or a negative number on failure.
double backupSeconds(const SimProcess& sim, int jobs, int& panels)
{
    QTemporaryDir dir;
    const QString code = dir.filePath("code");
    QFile file(code);
    if (!file.open(QIODevice::WriteOnly) || file.write("Abc123\n") != 7) return -1;
    file.close();
    CliPrompts prompts;
    prompts.password = [] { return std::optional<QString>(QStringLiteral("demo")); };
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    QElapsedTimer clock;
    clock.start();
    const int exit = RunCli({"backup", sim.url(), "--user", "supervisor", "-d", dir.filePath("backup"), "--passcode-file",
                             code, "--jobs", QString::number(jobs)},
                            out, err, prompts);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // The simulated directory has offline panels, so exit code 1 (some failed) is expected.
    if (exit != 0 && exit != 1) {
        std::fprintf(stderr, "backup failed (%d): %s\n", exit, qPrintable(errText.right(400)));
        return -1;
    }
    panels = int(QDir(dir.filePath("backup")).entryList({"*.srp"}, QDir::Files).size());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    SimProcess sim(false);
    if (sim.control("latency 50") != "ok") return 2;

    std::vector<double> one, four;
    int panels = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const int jobs : round % 2 ? std::vector<int>{4, 1} : std::vector<int>{1, 4}) {
            const double seconds = backupSeconds(sim, jobs, panels);
            if (seconds < 0) return 2;
            (jobs == 1 ? one : four).push_back(seconds);
            std::printf("round %d, %d at a time: %.2f s, %d files\n", round + 1, jobs, seconds, panels);
            std::fflush(stdout);
        }
    }
    const double ratio = median(one) / median(four);
    std::printf("backup of %d panels, 50 ms per request: median %.2f s one at a time, %.2f s four at a time\n", panels,
                median(one), median(four));
    std::printf("ratio %.2f (goal at least %.1f): %s\n", ratio, Goal, ratio >= Goal ? "met" : "MISSED");
    return ratio >= Goal ? 0 : 1;
}

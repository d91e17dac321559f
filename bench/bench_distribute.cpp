// vantor-cli distribute of a template to every online simulated panel with a latency of 50 ms on
// each service request: four panels at a time against one at a time, in interleaved rounds (the
// order alternating), the median wall time of each, and their ratio. The template (two zone names
// of a type 10 S5.02.06 panel) goes to the online panels of that version; the others are skipped
// without a request. The goal is four at a time at least three times faster; the exit code is 1
// when it is missed. Argument: the number of rounds (3).
#include "BenchTiming.h"
#include "cli/Cli.h"
#include "tests/e2e/SimProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double Goal = 3.0;

struct Cli {
    CliPrompts prompts{.passcode = {}, .password = [] { return std::optional<QString>(QStringLiteral("demo")); }};
    QString outText, errText;

    int operator()(const QStringList& args)
    {
        outText.clear();
        errText.clear();
        QTextStream out(&outText), err(&errText);
        const int exit = RunCli(args, out, err, prompts);
        out.flush();
        err.flush();
        return exit;
    }
};

// The template, made from panel 10000013's data with two zone names set; empty on failure.
QString makeTemplate(const SimProcess& sim, const QTemporaryDir& dir, Cli& cli)
{
    const QString code = dir.filePath("code"), a = dir.filePath("a.srp"), b = dir.filePath("b.srp"),
                  tpl = dir.filePath("zones.tpl");
    QFile file(code);
    if (!file.open(QIODevice::WriteOnly) || file.write("Abc123\n") != 7) return {};
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (cli({"upload", sim.url(), "--user", "supervisor", "--panel", "10000013", "-o", a, "--passcode-file", code}) != 0
        || cli({"set", a, "ZoLCD[2]=PATIO DOOR", "ZoLCD[3]=GARAGE", "-o", b, "--passcode-file", code}) != 0
        || cli({"template", "new", tpl, "--from", a, "--to", b, "--passcode-file", code}) != 0) {
        std::fprintf(stderr, "making the template failed: %s\n", qPrintable(cli.errText.right(400)));
        return {};
    }
    return tpl;
}

// One distribution; its wall time in seconds, or a negative number on failure.
double distributeSeconds(const SimProcess& sim, const QString& tpl, int jobs, Cli& cli, int& sent)
{
    QElapsedTimer clock;
    clock.start();
    const int exit = cli({"distribute", sim.url(), "--user", "supervisor", tpl, "--online", "--jobs", QString::number(jobs)});
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Panels of other types and versions are skipped, so exit code 1 is expected.
    static const QRegularExpression summary(QStringLiteral("Sent to (\\d+) of (\\d+) panels; 0 failed"));
    const auto match = summary.match(cli.outText);
    if ((exit != 0 && exit != 1) || !match.hasMatch()) {
        std::fprintf(stderr, "distribute failed (%d): %s\n", exit, qPrintable(cli.errText.right(400)));
        return -1;
    }
    sent = match.captured(1).toInt();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    SimProcess sim(false);
    QTemporaryDir dir;
    Cli cli;
    const QString tpl = makeTemplate(sim, dir, cli);
    if (tpl.isEmpty() || sim.control("latency 50") != "ok") return 2;

    std::vector<double> one, four;
    int sent = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const int jobs : round % 2 ? std::vector<int>{4, 1} : std::vector<int>{1, 4}) {
            const double seconds = distributeSeconds(sim, tpl, jobs, cli, sent);
            if (seconds < 0) return 2;
            (jobs == 1 ? one : four).push_back(seconds);
            std::printf("round %d, %d at a time: %.2f s, sent to %d panels\n", round + 1, jobs, seconds, sent);
            std::fflush(stdout);
        }
    }
    const double ratio = median(one) / median(four);
    std::printf("distribution to %d panels, 50 ms per request: median %.2f s one at a time, %.2f s four at a time\n",
                sent, median(one), median(four));
    std::printf("ratio %.2f (goal at least %.1f): %s\n", ratio, Goal, ratio >= Goal ? "met" : "MISSED");
    return ratio >= Goal ? 0 : 1;
}

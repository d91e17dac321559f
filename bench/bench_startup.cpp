// Start-up of Vantor in internal mode (no splash) up to its shown main window, against a minimal
// Qt Widgets program that shows one empty window, both run as processes side by side.
// Usage: bench_startup VANTOR MINIMAL [runs]
#include "BenchTiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double runOnce(const QString& program, const QStringList& arguments = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VANTOR_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup VANTOR MINIMAL [runs]\n");
        return 2;
    }
    const QString vantor = QString::fromLocal8Bit(argv[1]), minimal = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(3, atoi(argv[3])) : 9;

    // Internal mode through the configuration file next to the program; the old file comes back.
    const QString config = QFileInfo(vantor).absolutePath() + QStringLiteral("/Vantor.ini");
    QFile file(config);
    const bool existed = file.exists();
    QByteArray saved;
    if (existed && file.open(QIODevice::ReadOnly)) saved = file.readAll(), file.close();
    if (file.open(QIODevice::WriteOnly)) file.write("[Configuration]\nHVAccess=1\nWindowState=Normal\n"), file.close();

    std::vector<double> vantorTimes, minimalTimes, textTimes;
    for (int i = 0; i < runs; ++i) {  // interleaved, so that all see the same machine
        minimalTimes.push_back(runOnce(minimal));
        textTimes.push_back(runOnce(minimal, {QStringLiteral("text")}));
        vantorTimes.push_back(runOnce(vantor));
    }
    if (existed) {
        if (file.open(QIODevice::WriteOnly)) file.write(saved), file.close();
    } else {
        QFile::remove(config);
    }
    if (*std::min_element(vantorTimes.begin(), vantorTimes.end()) < 0 ||
        *std::min_element(minimalTimes.begin(), minimalTimes.end()) < 0) {
        std::fprintf(stderr, "a program did not start and end cleanly\n");
        return 1;
    }
    const double v = median(vantorTimes), m = median(minimalTimes), t = median(textTimes);
    std::printf("Start-up to a shown window (median of %d runs): Vantor %.1f ms, empty Qt window %.1f ms, "
                "ratio %.2fx\n",
                runs, v, m, v / m);
    std::printf("Against a Qt window with one label (which loads the font database too): %.1f ms, ratio %.2fx\n", t,
                v / t);
    return 0;
}

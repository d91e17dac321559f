// The event log viewer: decoding a log and filling the viewer for 256 and 65,536 records, against
// filling a plain QTableWidget with the same texts; the longest pause of the event loop while the
// long log decodes; and the memory the decoded log takes against the size of its texts. The
// viewer and the plain table are timed in turns in one process; medians of the rounds are printed.
#include "BenchTiming.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ProgramMaps.h"
#include "logview/LogViewer.h"
#include "params/DataInfo.h"
#include "tests/support/LaidOutType10Data.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtEndian>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A type 10 log of `records` records (the last the trailer) of varied events.
QByteArray makeLog(int records)
{
    QByteArray log(records * 8, '\0');
    for (int i = 0; i + 1 < records; ++i) {
        const int codes[] = {13, 16, 3, 7, 28, 29, 103, 14, 53, 71, 44, 23, 24, 0};
        const int code = codes[i % 14];
        const quint64 bits = quint64((i * 5) & 0xFFF) | quint64(code) << 14 | quint64(1 + i % 30) << 22 |
                             quint64(code == 103 ? 40 : (code == 53 ? 21 : 0)) << 30 | quint64(i % 60) << 38 |
                             quint64(i % 24) << 44 | quint64(1 + (i / 40) % 28) << 49 | quint64(1 + (i / 1120) % 12) << 54 |
                             quint64(20 + i / 13440) << 58;
        qToLittleEndian(bits, log.data() + i * 8);
    }
    log[(records - 1) * 8] = 0x02;
    log[(records - 1) * 8 + 1] = 0x05;
    return log;
}

double millis(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// Bytes the program holds allocated (the allocator's own count, so that freed and reused memory
// does not hide what a structure takes).
qint64 allocatedBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

qint64 textBytes(const TDecodedLog& log)
{
    qint64 bytes = 0;
    for (const TLogRow& r : log.rows)
        bytes += 2 * (r.dateTimeText.size() + r.eventText.size() + r.zoneUserText.size() + r.reportText.size());
    return bytes;
}

struct Figures {
    double decode, viewer, plain;
};

Figures measure(TData1& data, const ParamMapSet& maps, int records, int rounds)
{
    const QByteArray log = makeLog(records);
    data.Log->Length = records;
    data.Log->setBuffer(reinterpret_cast<const uint8_t*>(log.constData()), int(log.size()));
    LogDecodeOptions options = LogOptionsForData(data, nullptr, nullptr);
    const TDecodedLog decoded = DecodeEventLog(log, options);

    TlgvWLess_6 viewer(data, maps);
    viewer.resize(800, 600);
    viewer.show();
    QTableWidget plain(0, 5);
    plain.resize(800, 600);
    plain.show();
    QCoreApplication::processEvents();

    std::vector<double> decodes, viewers, plains;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const TDecodedLog again = DecodeEventLog(log, options);
        decodes.push_back(millis(clock));

        clock.restart();
        viewer.DecodeLog();
        QCoreApplication::processEvents();
        viewers.push_back(millis(clock));

        // The plain table gets the texts already decoded: only its filling is timed.
        plain.setRowCount(0);
        QCoreApplication::processEvents();
        clock.restart();
        plain.setRowCount(int(decoded.rows.size()));
        for (int r = 0; r < int(decoded.rows.size()); ++r) {
            const TLogRow& row = decoded.rows[size_t(r)];
            const QString cells[] = {QString::number(r + 1), row.dateTimeText, row.eventText, row.zoneUserText, row.reportText};
            for (int c = 0; c < 5; ++c) plain.setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        QCoreApplication::processEvents();
        plains.push_back(millis(clock));
    }
    return {median(decodes), median(viewers), median(plains)};
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetMessageBoxHook([](const QString&, int) { return 0; });
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 9;
    LaidOutType10Data type10(LaidOutType10Data::Image::None);
    TData1& data = type10.data;
    const ParamMapSet& maps = type10.maps;
    InternalMode = true;  // every record is shown

    std::printf("Event log viewer, type 10, median of %d rounds (viewer and plain table in turns):\n", rounds);
    for (const auto& [records, budget] : {std::pair{256, 20.0}, std::pair{65536, 1000.0}}) {
        const Figures f = measure(data, maps, records, records > 1000 ? std::max(3, rounds / 3) : rounds);
        std::printf("  %6d records: decode %.2f ms; decode and fill the viewer %.2f ms (budget %.0f ms); "
                    "plain QTableWidget given the texts %.2f ms; viewer / plain %.2fx (budget 2x)\n",
                    records, f.decode, f.viewer, budget, f.plain, f.viewer / f.plain);
    }

    // The longest pause of the event loop while the viewer decodes and fills 65,536 records.
    {
        const QByteArray log = makeLog(65536);
        data.Log->Length = 65536;
        data.Log->setBuffer(reinterpret_cast<const uint8_t*>(log.constData()), int(log.size()));
        TlgvWLess_6 viewer(data, maps);
        viewer.show();
        QCoreApplication::processEvents();
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, millis(sinceTick));
            sinceTick.restart();
        });
        ticker.start();
        sinceTick.start();
        QTimer::singleShot(0, [&] { viewer.DecodeLog(); });
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        std::printf("  65536 records: longest event-loop pause while decoding and filling %.1f ms (budget 100 ms)\n", longest);
    }

    // Memory of the decoded log (kept by the viewer) against the bytes of its texts.
    {
        const QByteArray log = makeLog(65536);
        const LogDecodeOptions options = LogOptionsForData(data, nullptr, nullptr);
        const qint64 before = allocatedBytes();
        const TDecodedLog decoded = DecodeEventLog(log, options);
        const qint64 after = allocatedBytes();
        const qint64 texts = textBytes(decoded);
        std::printf("  65536 records: decoded log %.1f MB allocated, its texts %.1f MB: %.2fx (budget 4x)\n",
                    double(after - before) / 1e6, double(texts) / 1e6, double(after - before) / double(texts));
    }
    return 0;
}

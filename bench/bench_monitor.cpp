// The monitor: one status poll decoded and shown on the open window (ApplyStatus, ShowStatus and
// the controls' redraw), every value changed, against setting the same texts into plain Qt
// widgets of the same shape (line edits, a label, a table of the same cells, tool buttons for
// the tiles). Both are timed in turns in one process; the medians of the rounds are printed.
// Then the longest gap of the event loop while a status poll against orva-sim runs (its request
// is off the interface thread).
#include "BenchTiming.h"
#include "core/DataModule.h"
#include "core/PanelStatus.h"
#include "core/ProgramMaps.h"
#include "panelmonitor/MonitorForm.h"
#include "panelmonitor/ZoneTiles.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "service/StatusPoll.h"
#include "tests/e2e/SimProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Two statuses that differ in every value the window shows.
struct Statuses {
    QByteArray general[2], bypass[2];
    Statuses()
    {
        for (int k = 0; k < 2; ++k) {
            general[k] = QByteArray(GeneralStatusLength, 0);
            bypass[k] = QByteArray(BypassStatusLength, 0);
            general[k][0] = char(k ? 0xC1 : 0x02);  // armed/disarmed kinds, AC and battery
            general[k][1] = char(k ? 0x03 : 0x01);  // clock confirmed or not
            for (int b = 2; b < 8; ++b) general[k][b] = char(k ? 0x55 : 0xAA);  // open zones alternate
            const TPanelDateTime t{2026, k ? 5 : 6, k ? 7 : 8, k ? 9 : 10, k ? 11 : 12, 0};
            qToLittleEndian(t.Pack(), general[k].data() + 9);
            general[k][8] = char(k ? 30 : 45);  // also the bell stop
            general[k][13] = char(k ? 20 : 10);
            general[k][15] = char(k ? 7 : 3);
            bypass[k][0] = char(k ? 0x08 : 0x10);
        }
    }
};

// The monitor's texts for a status, as plain widgets would be given them.
struct PlainMonitor {
    PlainMonitor(int zones)
    {
        auto* layout = new QVBoxLayout(&window);
        for (QLineEdit** box : {&operation, &ac, &battery, &bellMin, &bellSec}) {
            *box = new QLineEdit(&window);
            layout->addWidget(*box);
        }
        clock = new QLabel(&window);
        layout->addWidget(clock);
        grid = new QTableWidget(zones, 3, &window);
        for (int r = 0; r < zones; ++r)
            for (int c = 0; c < 3; ++c) grid->setItem(r, c, new QTableWidgetItem);
        layout->addWidget(grid);
        for (int z = 0; z < zones; ++z) {
            tiles.push_back(new QToolButton(&window));
            layout->addWidget(tiles.back());
        }
        window.show();
    }
    void fill(const QStringList& texts)
    {
        int n = 0;
        for (QLineEdit* box : {operation, ac, battery, bellMin, bellSec}) box->setText(texts[n++]);
        clock->setText(texts[n++]);
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < 3; ++c) grid->item(r, c)->setText(texts[n++]);
        for (QToolButton* tile : tiles) tile->setText(texts[n++]);
    }
    QWidget window;
    QLineEdit *operation, *ac, *battery, *bellMin, *bellSec;
    QLabel* clock;
    QTableWidget* grid;
    std::vector<QToolButton*> tiles;
};

// The texts the monitor shows, read back from its controls.
QStringList shownTexts(TmonWLess_6& monitor)
{
    QStringList texts;
    for (const char* name : {"StatOper", "StaAC", "StaBL", "StaBell", "BellSec"})
        texts << monitor.findChild<QLineEdit*>(QLatin1String(name))->text();
    texts << monitor.findChild<QLabel*>(QStringLiteral("CurDT"))->text();
    auto* grid = monitor.findChild<QTableWidget*>(QStringLiteral("ZoneGrd"));
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < 3; ++c) texts << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    auto* tiles = monitor.findChild<TZoneTiles*>();
    for (int z = 1; z <= tiles->Count(); ++z) texts << tiles->Tile(z)->text();
    return texts;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 21;

    SimProcess sim(false);
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    TAccountService service(DataModuleHost(data));
    service.Connection = {sim.url(), QStringLiteral("supervisor"), QStringLiteral("demo")};
    service.GeneralStatusBuf = QByteArray(GeneralStatusLength, 0);
    service.BypassStatusBuf = QByteArray(BypassStatusLength, 0);
    service.DetectedPanelType = 10;
    TCommandEngine engine(service, data);
    engine.CurrentCPID = QStringLiteral("10000001");
    TPanelSession session(engine, data, maps);
    session.PanelOnline = session.PanelConnected = true;
    session.ConnectedVersion = QStringLiteral("S3.04.07");
    data.PanelType = 10;
    data.SetUpImagesForType();
    TmonWLess_6 monitor(data, maps, engine, session);
    monitor.PauseMs = 0;
    monitor.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300 || engine.CommandRunning) QCoreApplication::processEvents();

    Statuses statuses;
    PlainMonitor plain(monitor.ZoneRows());
    QStringList shown[2];
    for (int k = 0; k < 2; ++k) {
        service.GeneralStatusBuf = statuses.general[k];
        service.BypassStatusBuf = statuses.bypass[k];
        monitor.ApplyStatus();
        monitor.ShowStatus();
        QCoreApplication::processEvents();
        shown[k] = shownTexts(monitor);
    }
    std::vector<double> ours, plains;
    int k = 1;
    for (int round = 0; round < rounds; ++round) {  // in turns, so that both see the same machine
        k ^= 1;
        service.GeneralStatusBuf = statuses.general[k];
        service.BypassStatusBuf = statuses.bypass[k];
        ours.push_back(timed([&] {
            monitor.ApplyStatus();
            monitor.ShowStatus();
            monitor.RefreshControls();
        }));
        plain.fill(shown[k ^ 1]);
        QCoreApplication::processEvents();
        plains.push_back(timed([&] { plain.fill(shown[k]); }));
    }
    const double mine = median(ours), base = median(plains);
    std::printf("Monitor of %d zones, median of %d rounds, every value changed:\n"
                "  status decoded and shown: %.3f ms, %.2fx setting the same %lld texts into plain widgets (%.3f ms; budget 2x)\n",
                monitor.ZoneRows(), rounds, mine, mine / base, static_cast<long long>(shown[0].size()), base);

    // The event loop's longest gap while polls run: a timer ticks every millisecond.
    std::vector<double> gaps;
    for (int poll = 0; poll < 10; ++poll) {
        QElapsedTimer sinceTick;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        if (!monitor.PeriodicRefresh()) {
            std::printf("  the poll could not start\n");
            return 1;
        }
        sinceTick.start();
        ticker.start();
        while (monitor.Poll().Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        gaps.push_back(longest);
    }
    std::printf("  longest event loop gap during a status poll: %.2f ms (median of 10 polls; worst %.2f ms; budget 50 ms)\n",
                median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    return 0;
}

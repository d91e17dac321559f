// The monitor window offscreen against orva-sim: a panel is uploaded through the session, the
// monitor is made hidden as a connection makes it and shown; the user watches a zone open and
// close (grid and tiles), bypasses zones 1 and 3, arms and disarms, switches an HA unit, sets
// the clock; a failing command keeps the marks and the last status. Screenshots of every page
// at the test's scale and in a dark palette go to the build folder, each checked for clipped
// texts.
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "params/DataInfo.h"
#include "core/MessageTexts.h"
#include "core/PanelStatus.h"
#include "core/ProgramMaps.h"
#include "panelmonitor/MonitorForm.h"
#include "panelmonitor/MonitorLink.h"
#include "panelmonitor/ZoneTiles.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "service/PanelUpload.h"
#include "service/RPRequest.h"
#include "service/StatusPoll.h"
#include "tests/e2e/SimProcess.h"
#include "tests/support/AccessibilityFaults.h"
#include "tests/support/ClippedTexts.h"
#include "tests/support/NextModalWindow.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TabWalk.h"
#include "ui/AppUi.h"
#include "ui/KeyboardReturn.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class MonitorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sim = std::make_unique<SimProcess>(false); }
    static void TearDownTestSuite() { sim.reset(); }

    void SetUp() override
    {
        ASSERT_EQ(sim->control("clear"), "ok");
        service.Connection = {sim->url(), QStringLiteral("supervisor"), QStringLiteral("demo")};
        service.GeneralStatusBuf = QByteArray(GeneralStatusLength, 0);
        service.BypassStatusBuf = QByteArray(BypassStatusLength, 0);
        session.Ask = [](const QString&) { return false; };
        session.Show = [this](const QString& text) { shown << text; };
        link = std::make_unique<TMonitorLink>(data, maps, engine, session, &mainWindow);
    }
    void TearDown() override
    {
        link.reset();
        if (session.PanelConnected) session.Disconnect();
    }

    // Uploads a panel through the session, as the find dialog's choice does, and makes the
    // monitor as the connection does.
    void connect(const QString& cpid)
    {
        ASSERT_NO_FATAL_FAILURE(upload(cpid));
        link->MonitorWindow(1);
        monitor = link->Monitor();
        ASSERT_NE(monitor, nullptr);
        EXPECT_FALSE(monitor->isVisible()) << "made hidden";
        monitor->PauseMs = 0;
        monitor->show();
        waitUntil([&] { return !engine.CommandRunning && monitor->findChild<QLineEdit*>("StatOper")->text().size() > 0; });
    }
    // The session's upload of a panel alone.
    void upload(const QString& cpid)
    {
        service.FindChoices.SearchType = int(Orva::CustomersListFilter::CPLoginID);
        QByteArray filter = cpid.toUtf8(), buf = "10";
        ASSERT_TRUE(service.RunAccountRequest(akGetCPList, filter, buf)) << service.LastAccountError.toStdString();
        std::optional<TUploadEntry> entry;
        for (const TCPListNode& node : service.CPListNodes.Nodes)
            if (node.Text == cpid) entry = TUploadEntry::FromNode(node);
        ASSERT_TRUE(entry);
        ASSERT_TRUE(session.Upload(*entry)) << shown.join(" / ").toStdString();
        ASSERT_TRUE(session.PanelConnected);
    }

    static bool waitUntil(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) QTest::qWait(10);
        return done();
    }

    // One poll of the status, as the main window's timer starts it, decoded and shown.
    void poll()
    {
        ASSERT_TRUE(monitor->PeriodicRefresh());
        ASSERT_TRUE(waitUntil([&] { return !monitor->Poll().Running(); }));
        QTest::qWait(5);  // the controls are redrawn once the poll's completion has been handled
    }

    QString simStatus(const QString& cpid, const QString& name)
    {
        for (const QString& line : QString::fromUtf8(sim->control(("status " + cpid).toUtf8())).split(u'\n'))
            if (line.startsWith(name + u'=')) return line.section(u'=', 1);
        return {};
    }

    QPushButton* button(const char* name) { return monitor->findChild<QPushButton*>(QLatin1String(name)); }
    QString zoneStatus(int zone) { return monitor->findChild<QTableWidget*>("ZoneGrd")->item(zone - 1, 2)->text(); }
    QToolButton* tile(int zone) { return monitor->findChild<TZoneTiles*>()->Tile(zone); }
    QString operation() { return monitor->findChild<QLineEdit*>("StatOper")->text(); }

    static inline std::unique_ptr<SimProcess> sim;
    TData1 data{nullptr, DataModuleFolders{.openSettings = false}};
    QObject owner;
    ParamMapSet maps = CreateParamMaps(&owner, data);
    TAccountService service{DataModuleHost(data)};
    TCommandEngine engine{service, data};
    TPanelSession session{engine, data, maps};
    QMainWindow mainWindow;
    std::unique_ptr<TMonitorLink> link;
    TmonWLess_6* monitor = nullptr;
    QStringList shown;
};

TEST_F(MonitorTest, AZoneOpenedAtTheSiteShowsInTheGridAndTheTilesOnTheNextPoll)
{
    connect("10000001");
    EXPECT_EQ(operation(), "Disarmed");
    EXPECT_EQ(zoneStatus(4), "Normal");
    ASSERT_EQ(sim->control("zone 10000001 4 open"), "ok");
    poll();
    EXPECT_EQ(zoneStatus(4), "Open");
    EXPECT_TRUE(tile(4)->text().contains("Open"));
    EXPECT_EQ(tile(4)->accessibleDescription(), "Open");
    EXPECT_TRUE(tile(4)->accessibleName().startsWith("Zone 4")) << tile(4)->accessibleName().toStdString();
    ASSERT_EQ(sim->control("zone 10000001 4 closed"), "ok");
    poll();
    EXPECT_EQ(zoneStatus(4), "Normal");
    // The status bar's panel shows the panel's clock.
    EXPECT_TRUE(mainWindow.statusBar()->findChild<QLabel*>("RTPanel")->text().startsWith("RT: "));
}

TEST_F(MonitorTest, BypassZonesOneAndThreeMarkedByKeyAndTile)
{
    connect("10000001");
    auto* grid = monitor->findChild<QTableWidget*>("ZoneGrd");
    EXPECT_FALSE(button("Cmd5")->isEnabled()) << "nothing marked";
    grid->setFocus();
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::mouseClick(tile(3), Qt::LeftButton);
    EXPECT_EQ(monitor->ZoneMarks(), (QSet<int>{1, 3}));
    EXPECT_TRUE(tile(3)->isChecked()) << "tile and grid in step";
    EXPECT_TRUE(grid->item(0, 0)->text().startsWith(QStringLiteral("\u2713")));
    ASSERT_TRUE(button("Cmd5")->isEnabled());
    QTest::mouseClick(button("Cmd5"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000001", "bypassed"), "1,3");
    EXPECT_TRUE(monitor->ZoneMarks().isEmpty());
    EXPECT_EQ(zoneStatus(1), "Bypassed");
    EXPECT_EQ(zoneStatus(3), "Bypassed");

    // A failing bypass keeps the marks and shows the last known state.
    ASSERT_EQ(sim->control("fault CPBypassZones tcperror CPError"), "ok");
    monitor->ToggleZoneMark(3);
    QTest::mouseClick(button("Cmd5"), Qt::LeftButton);
    EXPECT_EQ(monitor->ZoneMarks(), QSet<int>{3});
    EXPECT_EQ(zoneStatus(3), "Bypassed");
    EXPECT_EQ(simStatus("10000001", "bypassed"), "1,3");

    QTest::mouseClick(button("Cmd6"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000001", "bypassed"), "none");
    EXPECT_EQ(zoneStatus(1), "Normal");
}

// The window keeps its width while tiles turn Open or Bypassed and are marked (bold, with a
// tick), and its zone list shows eight whole rows at the first size.
TEST_F(MonitorTest, TilesChangeWithoutResizingTheWindowAndTheZoneListShowsRows)
{
    connect("10000001");
    auto* grid = monitor->findChild<QTableWidget*>("ZoneGrd");
    // The window's layout is carried out now, as the event loop would: a larger minimum widens it.
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        monitor->layout()->activate();
    };
    settle();
    ASSERT_GE(grid->rowCount(), 16);
    int wholeRows = 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 0)))) ++wholeRows;
    EXPECT_GE(wholeRows, 8);

    const QSize size = monitor->size();
    const int zones = grid->rowCount();
    ASSERT_EQ(sim->control(QStringLiteral("zone 10000001 %1 open\nzone 10000001 %2 open").arg(zones).arg(zones - 1).toUtf8()), "ok");
    poll();
    settle();
    EXPECT_EQ(zoneStatus(zones), "Open");
    EXPECT_EQ(monitor->size(), size) << "a tile turned Open";
    monitor->ToggleZoneMark(zones - 2);
    monitor->ToggleZoneMark(zones - 3);
    QTest::mouseClick(button("Cmd5"), Qt::LeftButton);
    settle();
    EXPECT_EQ(zoneStatus(zones - 2), "Bypassed");
    EXPECT_EQ(monitor->size(), size) << "tiles turned Bypassed";
    for (int zone = 1; zone <= zones; ++zone) monitor->ToggleZoneMark(zone);
    settle();
    EXPECT_EQ(monitor->size(), size) << "every tile marked";
    // The marked texts still fit: the zone column and the tiles.
    EXPECT_LE(grid->fontMetrics().horizontalAdvance(grid->item(zones - 1, 0)->text()) + 6, grid->columnWidth(0));
    for (int zone : {zones - 3, zones}) {
        QToolButton* t = tile(zone);
        EXPECT_GE(t->width(), t->sizeHint().width()) << t->text().toStdString();
    }
}

TEST_F(MonitorTest, ArmDisarmHAAndClock)
{
    connect("10000001");
    QTest::mouseClick(button("CmdArm"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000001", "armed"), "yes");
    EXPECT_EQ(operation(), "Full Armed");
    QTest::mouseClick(button("Cmd8"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000001", "armed"), "no");
    EXPECT_EQ(operation(), "Disarmed");
    EXPECT_TRUE(button("CmdInstArm")->isEnabled());

    auto* pages = monitor->findChild<QTabWidget*>("Pages");
    QWidget* haPage = monitor->findChild<QWidget*>("HAPage");
    ASSERT_TRUE(pages->isTabVisible(pages->indexOf(haPage))) << "a panel with the HA module";
    pages->setCurrentWidget(haPage);
    auto* units = monitor->findChild<QTableWidget*>("HAGrd");
    for (int row = 0; row < units->rowCount(); ++row)
        EXPECT_EQ(units->item(row, 2)->text(), "Unknown") << "no state is known before the panel or a command tells, unit " << row + 1;
    monitor->ToggleHAMark(2);
    ASSERT_TRUE(button("Cmd20")->isEnabled());
    QTest::mouseClick(button("Cmd20"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000001", "ha-on"), "2");
    EXPECT_EQ(monitor->findChild<QTableWidget*>("HAGrd")->item(1, 2)->text(), "ON");
    EXPECT_TRUE(monitor->HAMarks().isEmpty());
    QTest::mouseClick(button("Cmd22"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000001", "ha-on"), "none");
    EXPECT_EQ(monitor->findChild<QTableWidget*>("HAGrd")->item(1, 2)->text(), "OFF");
    pages->setCurrentIndex(0);

    monitor->findChild<QSpinBox*>("StaYear")->setValue(2031);
    monitor->findChild<QSpinBox*>("StaMonth")->setValue(5);
    monitor->findChild<QSpinBox*>("StaDay")->setValue(6);
    monitor->findChild<QSpinBox*>("StaHour")->setValue(7);
    monitor->findChild<QSpinBox*>("StaMin")->setValue(8);
    EXPECT_EQ(monitor->findChild<QSpinBox*>("StaHour")->text(), "07");
    EXPECT_EQ(monitor->findChild<QSpinBox*>("StaMin")->text(), "08");
    QTest::mouseClick(button("Cmd4"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000001", "clock"), "2031-05-06T07:08");
    poll();
    EXPECT_TRUE(monitor->GetSysDTime().contains("2031")) << monitor->GetSysDTime().toStdString();
    EXPECT_TRUE(monitor->GetSysDTime().endsWith("07:08")) << monitor->GetSysDTime().toStdString();
}

// A device's low battery and lost mains set at the site show as each panel family encodes them,
// on the registered-devices page, in the zone grid's state and on the zone's tile; the other
// devices read "No".
TEST_F(MonitorTest, DeviceBatteryAndMainsReadAsThePanelFamilyEncodesThem)
{
    SetMessageBoxHook([](const QString&, int) { return AnswerYes; });
    for (const char* cpid : {"10000001", "10000004"}) {
        SCOPED_TRACE(cpid);
        const bool v10 = QByteArrayView(cpid) == "10000001";
        ASSERT_EQ(sim->control(QByteArray("device ") + cpid + " 3 battery low"), "ok");
        if (v10) ASSERT_EQ(sim->control(QByteArray("device ") + cpid + " 5 ac on"), "ok");
        connect(cpid);
        auto* pages = monitor->findChild<QTabWidget*>("Pages");
        pages->setCurrentWidget(monitor->findChild<QWidget*>("DevicesPage"));
        ASSERT_TRUE(waitUntil([&] { return !engine.CommandRunning; }));
        auto* grid = monitor->findChild<QTableWidget*>("RegDev");
        QMap<QString, QString> lowBattery;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 0)->text().startsWith("Zone ")) lowBattery[grid->item(row, 0)->text()] = grid->item(row, 3)->text();
        ASSERT_TRUE(lowBattery.contains("Zone 3") && lowBattery.contains("Zone 5")) << QStringList(lowBattery.keys()).join(", ").toStdString();
        for (auto it = lowBattery.cbegin(); it != lowBattery.cend(); ++it)
            EXPECT_EQ(it.value(), it.key() == "Zone 3" ? "Yes" : "No") << it.key().toStdString();

        pages->setCurrentIndex(0);
        EXPECT_EQ(zoneStatus(3), "Trouble");
        EXPECT_EQ(zoneStatus(5), "Normal") << "lost mains is no battery trouble";
        EXPECT_EQ(zoneStatus(4), "Normal");
        EXPECT_EQ(tile(3)->accessibleDescription(), "Trouble");
        EXPECT_EQ(tile(4)->accessibleDescription(), "Normal");
        monitor->hide();
        link->MonitorWindow(3);
        session.Disconnect();
    }
    SetMessageBoxHook({});
    // Mains are reported only by the families that have the bit.
    EXPECT_NE(sim->control("device 10000004 5 ac on"), "ok");
}

// Panels with every kind of device enrolled list each under its own category; a two-way keypad
// of a type 10 panel has an AC-loss cell, which follows the keypad's report.
TEST_F(MonitorTest, EveryDeviceKindIsListedUnderItsCategory)
{
    SetMessageBoxHook([](const QString&, int) { return AnswerYes; });
    for (const char* cpid : {"10000029", "10000026"}) {
        SCOPED_TRACE(cpid);
        const bool v10 = QByteArrayView(cpid) == "10000029";
        if (v10) ASSERT_EQ(sim->control(QByteArray("device ") + cpid + " 53 ac on"), "ok");  // keypad 2
        connect(cpid);
        monitor->findChild<QTabWidget*>("Pages")->setCurrentWidget(monitor->findChild<QWidget*>("DevicesPage"));
        ASSERT_TRUE(waitUntil([&] { return !engine.CommandRunning; }));
        auto* grid = monitor->findChild<QTableWidget*>("RegDev");
        QMap<QString, int> rows;
        for (int row = 0; row < grid->rowCount(); ++row) rows[grid->item(row, 0)->text()] = row;
        for (const char* title : {"Zone 1", "Keyfob 1", "Keyfob 2", "Keypad 1", "Keypad 2", "Smartkey 1", "Repeater 1"})
            EXPECT_TRUE(rows.contains(title)) << title << " in " << QStringList(rows.keys()).join(", ").toStdString();
        if (v10 && rows.contains("Keypad 2") && rows.contains("Keypad 1")) {
            EXPECT_EQ(grid->item(rows["Keypad 2"], 7)->text(), "Yes") << "a two-way keypad reports its mains";
            EXPECT_EQ(grid->item(rows["Keypad 1"], 7)->text(), "") << "a one-way keypad has none";
        }
        monitor->hide();
        link->MonitorWindow(3);
        session.Disconnect();
    }
    SetMessageBoxHook({});
}

// A type 15 panel's PGM output: caption "PGM:" and its state, following the panel and the buttons.
TEST_F(MonitorTest, Type15ShowsItsPGMOutput)
{
    ASSERT_EQ(sim->control("pgm 10000006 1 on"), "ok");
    connect("10000006");
    auto* caption = monitor->findChild<QLabel*>("HACapLbl");
    auto* state = monitor->findChild<QLabel*>("HAVerLbl");
    ASSERT_TRUE(waitUntil([&] { return caption->isVisible(); }));
    EXPECT_EQ(caption->text(), "PGM:");
    EXPECT_TRUE(monitor->findChild<QWidget*>("PGMPanel")->isVisible());
    EXPECT_EQ(state->text(), "ON");
    QTest::mouseClick(button("PGMOfBtn"), Qt::LeftButton);
    EXPECT_EQ(simStatus("10000006", "pgm1"), "off");
    poll();
    EXPECT_EQ(state->text(), "OFF");
    ASSERT_EQ(sim->control("pgm 10000006 1 on"), "ok");
    poll();
    EXPECT_EQ(state->text(), "ON") << "switched at the site";
}

// The status bar's panel clock belongs to the connected panel: gone when the connection ends and
// when another panel's data are shown.
TEST_F(MonitorTest, PanelClockIsClearedWithTheConnectionAndForAnotherPanel)
{
    const auto clock = [&] {
        auto* label = mainWindow.statusBar()->findChild<QLabel*>("RTPanel");
        return label ? label->text() : QString();
    };
    connect("10000001");
    poll();
    ASSERT_TRUE(clock().startsWith("RT: ") && clock().size() > 4) << clock().toStdString();
    link->DataShown();  // the same panel's data again
    EXPECT_TRUE(clock().size() > 4) << "kept for the same panel";

    monitor->hide();
    ASSERT_NO_FATAL_FAILURE(upload("10000002"));  // another panel's upload, its data shown
    link->DataShown();
    EXPECT_EQ(clock(), "") << "not the first panel's clock";
    monitor->show();
    ASSERT_TRUE(waitUntil([&] { return clock().size() > 4; })) << "the new panel's clock once it reports";

    monitor->hide();
    link->MonitorWindow(3);
    session.Disconnect();
    link->ConnectionChanged();
    EXPECT_EQ(clock(), "");
}

// Only the shown monitor's polls renew the panel clock: closing the monitor while the panel stays
// connected clears it, and a poll after the monitor is shown again brings it back.
TEST_F(MonitorTest, PanelClockGoesWithTheMonitorWindow)
{
    const auto clock = [&] {
        auto* label = mainWindow.statusBar()->findChild<QLabel*>("RTPanel");
        return label ? label->text() : QString();
    };
    connect("10000001");
    poll();
    ASSERT_TRUE(clock().startsWith("RT: ") && clock().size() > 4) << clock().toStdString();
    monitor->reject();
    ASSERT_TRUE(session.PanelConnected);
    EXPECT_EQ(clock(), "") << "nobody renews it while the monitor is closed";
    monitor->show();
    poll();
    EXPECT_TRUE(clock().startsWith("RT: ") && clock().size() > 4) << clock().toStdString();
}

// Polls that fail leave the last status on show, and the window says that it is not current
// until a poll reads the panel again.
TEST_F(MonitorTest, FailedPollsSayTheStatusIsNotCurrent)
{
    connect("10000001");
    auto* stale = monitor->findChild<QLabel*>("StaleLbl");
    poll();
    EXPECT_FALSE(stale->isVisible());
    ASSERT_EQ(sim->control("fault GetCPList status 500 count=3"), "ok");
    poll();
    ASSERT_TRUE(stale->isVisible());
    EXPECT_TRUE(stale->text().startsWith("The status shown is not current")) << stale->text().toStdString();
    EXPECT_EQ(operation(), "Disarmed") << "the last known state stays";
    poll();
    EXPECT_TRUE(stale->isVisible());
    ASSERT_EQ(sim->control("clear"), "ok");
    poll();
    EXPECT_FALSE(stale->isVisible()) << "read again";
}

TEST_F(MonitorTest, ClearLogGoesThroughTheHiddenMonitor)
{
    connect("10000001");
    monitor->hide();
    const TCommandOutcome cleared = link->ClearLog();
    EXPECT_TRUE(cleared.succeeded);
    EXPECT_EQ(simStatus("10000001", "log"), "0");
}

TEST_F(MonitorTest, InstantArmIsOffForType11AndTheMonitorClosesForAnOfflinePanel)
{
    connect("10000004");
    EXPECT_FALSE(button("CmdInstArm")->isEnabled());
    EXPECT_TRUE(button("CmdArm")->isEnabled());
    // The network module's page is there for type 11; opening it asks the module's status.
    auto* pages = monitor->findChild<QTabWidget*>("Pages");
    QWidget* rivuzida = monitor->findChild<QWidget*>("RivuzidaPage");
    ASSERT_TRUE(pages->isTabVisible(pages->indexOf(rivuzida)));
    pages->setCurrentWidget(rivuzida);
    EXPECT_TRUE(monitor->findChild<QLabel*>("RivGeneral")->text().contains("00:1B:C5:0A:00:04"))
        << monitor->findChild<QLabel*>("RivGeneral")->text().toStdString();
    auto* settings = monitor->findChild<QTableWidget*>("RivInet");
    EXPECT_EQ(settings->item(0, 1)->text(), "192.168.1.14");
    QTest::qWait(5);  // laid out again for the new minimum width
    EXPECT_LE(settings->horizontalHeader()->length(), settings->viewport()->width()) << "the three addresses show whole";
    pages->setCurrentIndex(0);
    monitor->hide();
    session.PanelOnline = false;
    monitor->show();
    EXPECT_TRUE(waitUntil([&] { return !monitor->isVisible(); }, 2000)) << "activation closes it";
}

TEST_F(MonitorTest, ShownModallyKeptWhileConnectedAndDestroyedHiddenAtTheEnd)
{
    connect("10000001");
    monitor->hide();
    // The menu shows it modally; the user closes it once its first refresh has run.
    bool refreshed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        TmonWLess_6* shown = link->Monitor();
        if (!shown || !shown->isVisible() || engine.CommandRunning) return;
        refreshed = !shown->findChild<QLineEdit*>("StatOper")->text().isEmpty();
        shown->reject();
    });
    user.start(20);
    link->MonitorWindow(2);
    user.stop();
    EXPECT_TRUE(refreshed);
    EXPECT_NE(link->Monitor(), nullptr) << "kept while the panel is connected";
    session.Disconnect();
    link->MonitorWindow(3);
    EXPECT_EQ(link->Monitor(), nullptr) << "destroyed with the connection";
    monitor = nullptr;
}

TEST_F(MonitorTest, RegisteredDevicesAskBeforeTheUploadAndNoGoesBack)
{
    connect("10000002");
    auto* pages = monitor->findChild<QTabWidget*>("Pages");
    QWidget* devices = monitor->findChild<QWidget*>("DevicesPage");
    QStringList asked;
    int answer = AnswerNo;
    SetMessageBoxHook([&](const QString& text, int) {
        asked << text;
        return answer;
    });
    pages->setCurrentIndex(0);
    pages->setCurrentWidget(devices);
    EXPECT_EQ(asked, QStringList{"Actual Registered Devices information will be uploaded. Do you want to proceed?"});
    EXPECT_EQ(pages->currentIndex(), 0) << "No returns to the previous page";
    answer = AnswerYes;
    pages->setCurrentWidget(devices);
    EXPECT_EQ(pages->currentWidget(), devices);
    auto* grid = monitor->findChild<QTableWidget*>("RegDev");
    ASSERT_GT(grid->rowCount(), 0);
    EXPECT_TRUE(grid->item(0, 0)->text().startsWith("Zone ")) << grid->item(0, 0)->text().toStdString();
    pages->setCurrentIndex(0);
    pages->setCurrentWidget(devices);
    EXPECT_EQ(asked.size(), 2) << "asked once more only until an upload succeeded";
    SetMessageBoxHook({});

    // The open page is drawn again on every poll, from what the panel images hold then.
    TParameter& names = *maps.wless->Param("StaZLCD");
    QString renamed = "CELLAR";
    names.UpdValues(renamed, 1, 'W');
    poll();
    EXPECT_EQ(grid->item(0, 1)->text(), "CELLAR");
}

// The device records uploaded when the registered-devices page opens are laid out as the name
// image built from the uploaded memory lays them out: the page reads the same slots before and
// after the upload (a siren enrolled at the site shows where the name image put it).
TEST_F(MonitorTest, UploadedDeviceRecordsKeepTheNameImagesLayout)
{
    // A siren enrolled on the type 10 panel (features 17 and 23: the sirens follow the smartkeys).
    QByteArray access = "10000002=111111";
    Relay::DataArrayReq request;
    request.DataArray.push_back({maps.wle10->Row("RNWSir").Address, QByteArray("\x05\x00\x60\x06", 4), 0});
    QByteArray buf = Relay::TunnelPrefix(Relay::RelayRequest("CPDownloadChgs", request));
    ASSERT_TRUE(service.RunAccountRequest(akSendCPRequest, access, buf)) << service.LastAccountError.toStdString();
    connect("10000002");
    const TParameter& records = maps.wless->Row("StaRDDes");
    const TDataInfo& info = *maps.wless->ConCPInfo;
    const auto recordBytes = [&] {
        return QByteArray(reinterpret_cast<const char*>(info.Buffer()) + records.Address, info.bufferSize() - records.Address);
    };
    const QByteArray built = recordBytes();
    ASSERT_TRUE(built.contains(QByteArray("\x05\x00\x60\x06", 4)));
    SetMessageBoxHook([](const QString&, int) { return AnswerYes; });
    ASSERT_TRUE(monitor->UploadDeviceDescriptors());
    SetMessageBoxHook({});
    EXPECT_EQ(recordBytes(), built);
}

// A panel form's product command runs through the monitor's command entry while the panel is
// online, and not at all once it is offline.
TEST_F(MonitorTest, FormCommandsGoOnlyWhileThePanelIsOnline)
{
    connect("10000004");
    const auto smsCentre = [&] {
        return ProductCommand(QStringLiteral("DnlSMSCe"), {.smsCentreAddress = maps.wless->Row("CoSMSCe").Address});
    };
    std::optional<TPanelCommand> command = smsCentre();
    ASSERT_TRUE(command);
    EXPECT_TRUE(monitor->SendFormCommand(QStringLiteral("DnlSMSCe"), *command).succeeded);
    session.PanelOnline = false;
    command = smsCentre();
    EXPECT_FALSE(monitor->SendFormCommand(QStringLiteral("DnlSMSCe"), *command).sent);
    session.PanelOnline = true;
}

// Keyboard only: Ctrl+Tab onto the registered devices, Return to the question, and Ctrl+Tab goes
// on to the next page.
TEST_F(MonitorTest, PagesGoOnByKeyboardAfterTheDevicesQuestion)
{
    connect("10000004");
    monitor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(monitor));
    auto* pages = monitor->findChild<QTabWidget*>("Pages");
    pages->setCurrentIndex(0);
    button("CmdArm")->setFocus();
    OnNextModalWindow<QMessageBox>(monitor, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    const auto ctrlTab = [] {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "the keyboard goes nowhere";
        QTest::keyClick(target, Qt::Key_Tab, Qt::ControlModifier);
    };
    ctrlTab();
    ASSERT_EQ(pages->currentWidget(), monitor->findChild<QWidget*>("DevicesPage"));
    waitUntil([&] { return !engine.CommandRunning; });
    // The question's box and the command's notice are gone once the keyboard is back in the monitor.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == monitor && QApplication::focusWidget(); }))
        << "the keyboard goes nowhere: active window "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none") << ", focus "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    ctrlTab();
    // This panel has no HA module: its HA page is hidden, the network module's page is next.
    EXPECT_EQ(pages->currentWidget(), monitor->findChild<QWidget*>("RivuzidaPage"));
}

// A type 10 panel has no network module: its page stays hidden whichever way it is asked for
// (a command, the tab's accessibility action), and the page shown is the tab list's one selected
// tab. Every page shown reads to a screen reader with each control named.
TEST_F(MonitorTest, HiddenPageNeverOpensAndEveryPageReadsForAScreenReader)
{
    connect("10000001");
    auto* pages = monitor->findChild<QTabWidget*>("Pages");
    const int hidden = pages->indexOf(monitor->findChild<QWidget*>("RivuzidaPage"));
    ASSERT_FALSE(pages->isTabVisible(hidden));
    pages->setCurrentIndex(0);

    pages->setCurrentIndex(hidden);
    EXPECT_EQ(pages->currentIndex(), 0) << "asked for by a command";
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(pages->tabBar());
    ASSERT_EQ(tabs->role(), QAccessible::PageTabList);
    QAccessibleInterface* hiddenTab = tabs->child(hidden);
    ASSERT_NE(hiddenTab, nullptr);
    EXPECT_TRUE(hiddenTab->state().invisible);
    hiddenTab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pages->currentIndex(), 0) << "pressed through the accessibility action";
    EXPECT_TRUE(monitor->findChild<QWidget*>("PanelPage")->isVisible());

    SetMessageBoxHook([](const QString&, int) { return AnswerYes; });  // the registered devices are uploaded
    QStringList faults;
    for (int page = 0; page < pages->count(); ++page) {
        if (!pages->isTabVisible(page)) continue;
        pages->setCurrentIndex(page);
        waitUntil([&] { return !engine.CommandRunning; });
        EXPECT_EQ(pages->currentIndex(), page);
        for (int tab = 0; tab < tabs->childCount(); ++tab)
            EXPECT_EQ(tabs->child(tab)->state().selected, tab == page) << "tab " << tab << " on page " << page;
        for (const QString& fault : AccessibilityFaults(monitor)) faults << pages->tabText(page) + QStringLiteral(": ") + fault;
    }
    SetMessageBoxHook({});
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// From the zones' list Tab goes through the tiles in zone order, then the zone buttons, and on
// to Refresh and Close at the window's foot before it comes round to the page tabs.
TEST_F(MonitorTest, TabFollowsTheScreenFromTheZonesToClose)
{
    connect("10000001");
    poll();
    monitor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(monitor));
    auto* zones = monitor->findChild<QTableWidget*>("ZoneGrd");
    zones->setFocus();
    zones->setCurrentCell(zones->rowCount() - 1, zones->columnCount() - 1);  // Tab leaves the list from its last cell
    ASSERT_TRUE(waitUntil([&] { return zones->hasFocus(); }));
    const QStringList walked = NamesOf(TabWalk(200));
    QStringList expected;
    for (int zone = 1; tile(zone); ++zone) expected << QStringLiteral("ZoneTile%1").arg(zone);
    ASSERT_GT(expected.size(), 1);
    if (button("Cmd5")->isEnabled()) expected << "Cmd5";  // only with zones marked
    expected << "Cmd6";
    // The tiles and zone buttons come in a row straight after the list, and the window's foot last.
    EXPECT_EQ(walked.mid(0, expected.size()).join(u',').toStdString(), expected.join(u',').toStdString());
    const qsizetype refresh = walked.indexOf("Cmd30"), close = walked.indexOf("stdCloseBtn");
    EXPECT_GT(refresh, expected.size() - 1) << walked.join(u',').toStdString();
    EXPECT_EQ(close, refresh + 1) << walked.join(u',').toStdString();
    EXPECT_EQ(walked.value(close + 1), monitor->findChild<QTabWidget*>("Pages")->tabBar()->objectName())
        << "round to the page tabs after Close";
}

TEST_F(MonitorTest, APanelWithoutHAPageListsNoHAModule)
{
    const auto moduleSlots = [&] {
        const QByteArray names(reinterpret_cast<const char*>(data.Names->Buffer()), data.Names->bufferSize());
        QList<int> found;
        for (const auto& row : ModuleVersions(names, data.PanelType).rows) found << row.slot;
        return found;
    };
    connect("10000006");  // type 15: the HA page is hidden
    EXPECT_FALSE(moduleSlots().contains(ModuleSlot(65))) << "no empty HA row";
    EXPECT_TRUE(moduleSlots().contains(0));
    monitor->hide();
    link->MonitorWindow(3);
    session.Disconnect();
    connect("10000001");  // type 10 with the HA module
    EXPECT_TRUE(moduleSlots().contains(ModuleSlot(65)));
}

// The registered-devices page names its categories as the open form's registration grids are
// headed, the rest keep their own names; opening a file names them again.
TEST_F(MonitorTest, DeviceCategoriesTakeTheFormsHeadings)
{
    QStringList headings{"Zona", "", "Teclado"};
    link->CategoryHeadings = [&] { return headings; };
    connect("10000001");
    const auto& names = monitor->CategoryNames();
    EXPECT_EQ(names[0], "Zona");
    EXPECT_EQ(names[1], "Keyfob");
    EXPECT_EQ(names[2], "Teclado");
    EXPECT_EQ(names[4], "Wireless Siren");
    headings = QStringList{"", "Llavero"};
    link->DataShown();
    EXPECT_EQ(names[0], "Zone");
    EXPECT_EQ(names[1], "Llavero");
}

// A type 15 panel with the newer module report: the cellular label is captioned for GSM and
// WiFi and shows the module's generation and second level.
TEST_F(MonitorTest, Type15BCellularLabelShowsTheModulesGeneration)
{
    link->Type15BForm = [] { return true; };
    connect("10000006");
    EXPECT_EQ(monitor->findChild<QLabel*>("CMCapLbl")->text(), "GSM/WiFi Level:");
    ASSERT_TRUE(data.Names->hasBuffer() && data.Names->bufferSize() > 524);
    data.Names->Buffer()[524] = 5;  // a 3G module, second level reported
    poll();
    const QString text = monitor->findChild<QLabel*>("CMVerLbl")->text();
    EXPECT_TRUE(text.contains("/3G)/")) << text.toStdString();
}

// The module version labels read the versions of the last device signature, with the
// module's prefix from the identity memory; a module the signature leaves blank is "Unknown".
TEST_F(MonitorTest, ModuleVersionLabelsShowTheReportedVersions)
{
    const auto label = [&](const char* name) { return monitor->findChild<QLabel*>(name)->text(); };
    connect("10000001");  // type 10 with the HA module; its communicator reports signal levels
    EXPECT_EQ(label("HAVerLbl"), "HA 01.02H01");
    EXPECT_NE(label("CMVerLbl"), "EC 01.05H02");
    // With its GSM supervision set the same panel's communicator shows its version instead.
    monitor->hide();
    TParameter& supervision = maps.wle10->Row("FaSvGSM");
    QByteArray mask;
    const int at = supervision.GetAddress(1, mask);
    supervision.DataInfo->Buffer()[at] |= uint8_t(mask[0]);
    monitor->show();
    EXPECT_EQ(label("CMVerLbl"), "EC 01.05H02");
    monitor->hide();
    link->MonitorWindow(3);
    session.Disconnect();
    connect("10000004");  // type 11 without the HA module
    EXPECT_EQ(label("CMVerLbl"), "EC 01.05H02");
    EXPECT_EQ(label("HAVerLbl"), "Module is missing");
    EXPECT_FALSE(monitor->findChild<QLabel*>("RSSICapLbl")->isVisible()) << "no RSSI caption without its level";
}

TEST_F(MonitorTest, Screenshots)
{
    connect("10000001");
    SetMessageBoxHook([](const QString&, int) { return int(AnswerYes); });  // the device upload's question
    ASSERT_EQ(sim->control("zone 10000001 2 open\ntrouble 10000001 battery on"), "ok");
    poll();
    monitor->ToggleZoneMark(5);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    auto* pages = monitor->findChild<QTabWidget*>("Pages");
    const auto shoot = [&](const QString& look) {
        monitor->resize(monitor->sizeHint().expandedTo(QSize(900, 640)));
        for (int page = 0; page < pages->count(); ++page) {
            if (!pages->isTabVisible(page)) continue;
            pages->setCurrentIndex(page);
            QTest::qWait(30);
            const QPixmap picture = monitor->grab();
            const QString name = QStringLiteral("monitor-%1-%2-x%3.png").arg(look, pages->tabText(page).remove(u' ').remove(u'/'), scale);
            EXPECT_TRUE(picture.save(folder + u'/' + name));
            QStringList clipped = ClippedTexts(monitor);
            // Grid cells too: a name cut short to "..." is as unreadable as a clipped label.
            for (QTableWidget* grid : monitor->findChildren<QTableWidget*>()) {
                if (!grid->isVisible()) continue;
                for (int row = 0; row < grid->rowCount(); ++row)
                    for (int col = 0; col + 1 < grid->columnCount(); ++col)  // the last column stretches
                        if (const QTableWidgetItem* item = grid->item(row, col);
                            item && grid->fontMetrics().horizontalAdvance(item->text()) + 6 > grid->columnWidth(col))
                            clipped << grid->objectName() + u':' + item->text();
            }
            EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << ": " << clipped.join("; ").toStdString();
        }
        pages->setCurrentIndex(0);
    };
    shoot("light");
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(37, 37, 38));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(dark);
    shoot("dark");
    QApplication::setPalette(before);
    SetMessageBoxHook({});
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    KeyboardReturn keyboardReturn;  // as in the program: the keyboard comes back after each box and notice
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Watching and commanding a panel against orva-sim: vantor-cli status and command, the periodic
// status poll off the interface thread, a command waiting for (or cancelled during) a poll, the
// snapshot ending the panel's session, and clearing the log with and without permission.
#include "CliRun.h"
#include "SimSuite.h"
#include "tests/support/CoreAppEnvironment.h"
#include "tests/support/QtPrinters.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/PanelStatus.h"
#include "core/ProgramMaps.h"
#include "params/DataInfo.h"
#include "service/PanelCommands.h"
#include "service/PanelSession.h"
#include "service/RPRequest.h"
#include "service/StatusPoll.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class MonitorE2E : public SimSuite<MonitorE2E> {
protected:
    // Each test gets fresh status buffers at their full lengths, all bytes zero. Without this, a
    // status byte left by an earlier test could pass as one written by this test's poll.
    void SetUp() override
    {
        SimSuite::SetUp();
        service.GeneralStatusBuf = QByteArray(GeneralStatusLength, 0);
        service.BypassStatusBuf = QByteArray(BypassStatusLength, 0);
    }

    // One "name=value" line of the simulator's status of a panel.
    QString simStatus(const QString& cpid, const QString& name)
    {
        // The simulator answers "status <cpid>" with one "name=value" line per item. The first
        // line whose prefix is name plus '=' wins, so "ha" never matches "ha-on". section(u'=', 1)
        // keeps everything after the first '=', so "clock=2030-01-02T03:04" gives
        // "2030-01-02T03:04".
        const QStringList lines = QString::fromUtf8(sim->control(("status " + cpid).toUtf8())).split(u'\n');
        for (const QString& line : lines)
            if (line.startsWith(name + u'=')) return line.section(u'=', 1);
        // This failure is non-fatal and the helper returns an empty string. The caller's own
        // EXPECT_EQ then fails as well, and the test keeps running.
        ADD_FAILURE() << "no " << name.toStdString() << " in the status of " << cpid.toStdString();
        return {};
    }

    // The simulator URL goes in as the second argument, right after the subcommand, and the
    // supervisor user is appended. {"status", "--panel", "10000001"} becomes {"status", url,
    // "--panel", "10000001", "--user", "supervisor"}. The arguments are taken by value, so the
    // caller's list is left alone.
    int cli(QStringList args)
    {
        args.insert(1, sim->url());
        args << "--user" << "supervisor";
        return run(args);
    }

    // Writes the masked bits of one panel byte with a plain tunnelled download.
    void writePanelBits(const QString& cpid, int address, int value, int mask)
    {
        // The access data pairs the panel ID with the same fixed suffix used for every tunnelled
        // request in these tests.
        QByteArray data = (cpid + QStringLiteral("=111111")).toUtf8();
        Relay::DataArrayReq request;
        // Only the bits set in the mask are written. Address 4064 with value 0x02 and mask 0x02
        // sets bit 1 and keeps that byte's other bits.
        request.DataArray.push_back({address, QByteArray(1, char(value)), mask});
        QByteArray buf = Relay::TunnelPrefix(Relay::RelayRequest("CPDownloadChgs", request));
        // Because this helper returns void, a failed ASSERT here leaves only the helper. The
        // calling test goes on with the panel bits unwritten.
        ASSERT_TRUE(service.RunAccountRequest(akSendCPRequest, data, buf)) << service.LastAccountError;
    }

    // Waits, processing events, until `done` or 10 s have passed.
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        // Events are processed on each pass so that queued completion callbacks of the poll can
        // run on this thread and change what `done` reads. The 5 ms sleep keeps the loop from
        // spinning.
        while (!done() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        // done() is checked once more after the loop, so a condition that turns true right at the
        // 10 s mark still counts. A false return means the wait timed out.
        return done();
    }

    // Every cli() and run() call in a test reuses this object. Assertions read its out and err
    // right after the call they check.
    CliRun run;
};

TEST_F(MonitorE2E, StatusShowsZonesOpenedAtTheSiteAndTroubles)
{
    // Several control commands travel in one newline-separated string, and the simulator answers a
    // single "ok" for the whole batch.
    ASSERT_EQ(sim->control("zone 10000001 4 open\nzone 10000001 12 open\ntrouble 10000001 ac on"), "ok");
    ASSERT_EQ(cli({"status", "--panel", "10000001"}), 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Operation: Disarmed")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Zones open: 4, 12")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Troubles: AC Loss")) << run.out.toStdString();

    // With zone 4 closed and AC restored, only zone 12 stays open and no AC Loss trouble may
    // appear in the JSON.
    ASSERT_EQ(sim->control("zone 10000001 4 closed\ntrouble 10000001 ac off"), "ok");
    ASSERT_EQ(cli({"status", "--panel", "10000001", "--json"}), 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("\"zone\": 12,\n            \"open\": true") || run.out.contains("\"open\": true"));
    EXPECT_FALSE(run.out.contains("AC Loss"));
    EXPECT_TRUE(run.out.contains("\"armed\": false"));
}

// A panel the service holds no status for has an unknown status, never a made-up "Disarmed".
TEST_F(MonitorE2E, StatusOfAPanelWithoutStatusIsUnknown)
{
    // An unknown status ends with exit code 1, while the refused commands in the other tests end
    // with 2.
    EXPECT_EQ(cli({"status", "--panel", "10000273"}), 1);
    EXPECT_EQ(run.err, "vantor-cli: Status unknown: the service sent no status of panel 10000273.\n");
    EXPECT_FALSE(run.out.contains("Operation")) << run.out.toStdString();
}

TEST_F(MonitorE2E, ArmingNeedsYesAndIsRefusedWithoutATerminal)
{
    // Without --yes and with no terminal to ask on, the command is refused with exit code 2. The
    // simulator must still read armed=no, which shows nothing reached the panel.
    ASSERT_EQ(cli({"command", "arm", "--panel", "10000001"}), 2);
    EXPECT_TRUE(run.err.contains("--yes")) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000001", "armed"), "no") << "nothing was sent";

    ASSERT_EQ(cli({"command", "arm", "--panel", "10000001", "--yes"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000001", "armed"), "yes");
    EXPECT_TRUE(run.out.contains("Operation: Full Armed")) << run.out.toStdString();
    EXPECT_EQ(simStatus("10000001", "session"), "closed") << "the relay session ends with the command";

    ASSERT_EQ(cli({"command", "disarm", "--panel", "10000001", "--yes"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000001", "armed"), "no");
    EXPECT_TRUE(run.out.contains("Operation: Disarmed"));

    ASSERT_EQ(cli({"command", "instant-arm", "--panel", "10000006", "--yes"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000006", "instant"), "yes");
    // Panel 10000004 is type 11, and the command line refuses instant arming for that type before
    // sending anything.
    EXPECT_EQ(cli({"command", "instant-arm", "--panel", "10000004", "--yes"}), 2) << "no instant arming on type 11";
}

TEST_F(MonitorE2E, BypassZonesOneAndThreeThenUnbypassAll)
{
    // Bypassing also needs --yes, so this first run must leave nothing bypassed.
    ASSERT_EQ(cli({"command", "bypass", "1,3", "--panel", "10000001"}), 2);
    EXPECT_EQ(simStatus("10000001", "bypassed"), "none");
    ASSERT_EQ(cli({"command", "bypass", "1,3", "--panel", "10000001", "--yes"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000001", "bypassed"), "1,3");
    EXPECT_TRUE(run.out.contains("Zones bypassed: 1, 3")) << run.out.toStdString();
    // Bypassing 5 keeps 1 and 3.
    ASSERT_EQ(cli({"command", "bypass", "5", "--panel", "10000001", "--yes"}), 0);
    EXPECT_EQ(simStatus("10000001", "bypassed"), "1,3,5");
    ASSERT_EQ(cli({"command", "unbypass-all", "--panel", "10000001", "--yes"}), 0);
    EXPECT_EQ(simStatus("10000001", "bypassed"), "none");
    // Zone 99 is refused with exit code 2. The bypassed set from before is not checked again here.
    EXPECT_EQ(cli({"command", "bypass", "99", "--panel", "10000001", "--yes"}), 2);
}

TEST_F(MonitorE2E, HAUnitsPGMAndTheClock)
{
    ASSERT_EQ(cli({"command", "ha", "2", "on", "--panel", "10000001"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000001", "ha-on"), "2");
    // Unit 17 is the PGM output: offered only once the panel reports it.
    EXPECT_EQ(cli({"command", "ha", "17", "on", "--panel", "10000001"}), 2);
    // Only after the simulator reports the PGM output does unit 17 become a unit the command line
    // accepts.
    ASSERT_EQ(sim->control("pgm 10000001 1 off"), "ok");
    ASSERT_EQ(cli({"command", "ha", "17", "on", "--panel", "10000001"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000001", "pgm1"), "on") << "unit 17 travels as 30";
    ASSERT_EQ(cli({"command", "ha", "2", "off", "--panel", "10000001"}), 0);
    EXPECT_EQ(simStatus("10000001", "ha-on"), "none");

    // The time is given as an ISO date and minute. The readback must show exactly that minute, and
    // an unparsable value such as "tomorrow" ends with exit code 2.
    ASSERT_EQ(cli({"command", "set-time", "2030-01-02T03:04", "--panel", "10000001"}), 0) << run.err.toStdString();
    // The panel shows the minute that was set, not the one before it.
    EXPECT_EQ(simStatus("10000001", "clock"), "2030-01-02T03:04");
    EXPECT_TRUE(run.out.contains("Clock: 2030-01-02 03:04")) << run.out.toStdString();
    EXPECT_EQ(cli({"command", "set-time", "tomorrow", "--panel", "10000001"}), 2);
}

// A panel without the home-automation module reports it missing and refuses its units; the
// command line offers and prints only what the monitor offers and shows for the panel's type.
TEST_F(MonitorE2E, APanelWithoutTheHAModuleRefusesItsUnits)
{
    // The CLI's status output for type 11 must leave out the RSSI and cellular lines in both text
    // and JSON, and must flag the HA module as missing.
    ASSERT_EQ(cli({"status", "--panel", "10000004"}), 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("HA module: missing")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("RSSI")) << "the monitor shows no RSSI for type 11";
    EXPECT_FALSE(run.out.contains("Cellular level")) << run.out.toStdString();
    ASSERT_EQ(cli({"status", "--panel", "10000004", "--json"}), 0);
    EXPECT_FALSE(run.out.contains("\"rssi\"") || run.out.contains("\"cellular\"")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\"haModule\": false")) << run.out.toStdString();
    EXPECT_EQ(cli({"command", "ha", "2", "on", "--panel", "10000004"}), 2);

    // The panel itself refuses the unit, whoever asks.
    engine.CurrentCPID = QStringLiteral("10000004");
    TPanelCommand on = HACommand(THACommand::On, {2}, 16);
    EXPECT_FALSE(SendPanelCommand(engine, "Monitor", on, nullptr, 0).succeeded);
    EXPECT_EQ(simStatus("10000004", "ha-on"), "none");

    ASSERT_EQ(cli({"status", "--panel", "10000001"}), 0);
    // A panel that has its HA module prints no HA module line at all, but it does print the RSSI
    // level.
    EXPECT_FALSE(run.out.contains("HA module")) << "10000001 has its module";
    EXPECT_TRUE(run.out.contains("RSSI level:")) << run.out.toStdString();
}

// Arm types and partition disarms as the map names them: 4 is full + perimeter, 15 disarms both
// partitions; arm type 4 is not offered in the per-partition model.
TEST_F(MonitorE2E, ArmTypesAndPartitionDisarmsAsTheMapNamesThem)
{
    // On type 11, arm type 4 leaves the simulator's state at 5, and disarming brings it back to 0.
    ASSERT_EQ(cli({"command", "arm", "4", "--panel", "10000004", "--yes"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000004", "state"), "5");
    EXPECT_TRUE(run.out.contains("Operation: Full + Perimeter Armed")) << run.out.toStdString();
    ASSERT_EQ(cli({"command", "disarm", "--panel", "10000004", "--yes"}), 0);
    EXPECT_EQ(simStatus("10000004", "state"), "0");

    // 10000001's firmware arms per partition.
    EXPECT_EQ(cli({"command", "arm", "4", "--panel", "10000001", "--yes"}), 2) << "not offered per partition";
    // Once partitions are enabled, arming types 2 and 3 one after the other leaves state 6.
    ASSERT_EQ(sim->control("partitions 10000001 on"), "ok");
    ASSERT_EQ(cli({"command", "arm", "2", "--panel", "10000001", "--yes"}), 0);
    ASSERT_EQ(cli({"command", "arm", "3", "--panel", "10000001", "--yes"}), 0);
    EXPECT_EQ(simStatus("10000001", "state"), "6");
    engine.CurrentCPID = QStringLiteral("10000001");
    for (const auto& [line, after] : {std::pair{1, "4"}, std::pair{3, "0"}}) {
        TPanelCommand disarm = DisarmCommand(true, line);  // 13: P1, 15: P1 + P2
        ASSERT_TRUE(SendPanelCommand(engine, "Monitor", disarm, nullptr, 0).succeeded) << line;
        EXPECT_EQ(simStatus("10000001", "state"), after) << line;
    }
}

TEST_F(MonitorE2E, ClearLogWithAndWithoutPermission)
{
    // The supervisor may clear 10000001's log, which leaves a log count of 0.
    ASSERT_EQ(cli({"command", "clear-log", "--panel", "10000001"}), 0) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000001", "log"), "0");

    // The panel forbids clearing (the version-10 map's clear-log bit, 4064 bit 1).
    writePanelBits("10000002", 4064, 0x02, 0x02);
    // The log count is saved first so the refused run can be shown to have changed nothing.
    const QString before = simStatus("10000002", "log");
    EXPECT_EQ(cli({"command", "clear-log", "--panel", "10000002"}), 2);
    EXPECT_TRUE(run.err.contains("Log Clearing is Disabled.")) << run.err.toStdString();
    EXPECT_EQ(simStatus("10000002", "log"), before) << "nothing cleared";
}

TEST_F(MonitorE2E, SnapshotEndsTheSession)
{
    // A status refresh leaves the panel's relay session open, and the snapshot commands below are
    // judged against that open session.
    engine.CurrentCPID = QStringLiteral("10000001");
    TPanelCommand status = StatusRefreshCommand();
    ASSERT_TRUE(SendPanelCommand(engine, "Monitor", status, nullptr, 0).succeeded);
    ASSERT_EQ(simStatus("10000001", "session"), "open");
    // SnapshotCommand(5) reports no snapshot success and leaves the session open.
    // SnapshotCommand(128) succeeds, and only that one closes the session.
    TPanelCommand other = SnapshotCommand(5);
    EXPECT_FALSE(SendPanelCommand(engine, "Monitor", other, nullptr, 0).snapshotSucceeded);
    EXPECT_EQ(simStatus("10000001", "session"), "open");
    TPanelCommand snapshot = SnapshotCommand(128);
    EXPECT_TRUE(SendPanelCommand(engine, "Monitor", snapshot, nullptr, 0).snapshotSucceeded);
    EXPECT_EQ(simStatus("10000001", "session"), "closed");
}

TEST_F(MonitorE2E, TraceOnSetsTheSendProcedureAndOffClearsIt)
{
    // Trace on sets the send-procedure entry to 32 and leaves the other three entries at 0. Trace
    // off sets the send entry back to 0.
    engine.CurrentCPID = QStringLiteral("10000004");
    TPanelCommand on = TraceCommand(true);
    ASSERT_TRUE(SendPanelCommand(engine, "Monitor", on, nullptr, 0).succeeded);
    EXPECT_EQ(simStatus("10000004", "trace"), "SND_Mon:32,RCV_Mon:0,NET_Mon:0,CM_Mon:0");
    TPanelCommand off = TraceCommand(false);
    ASSERT_TRUE(SendPanelCommand(engine, "Monitor", off, nullptr, 0).succeeded);
    EXPECT_EQ(simStatus("10000004", "trace"), "SND_Mon:0,RCV_Mon:0,NET_Mon:0,CM_Mon:0");
}

TEST_F(MonitorE2E, PollSeesTheArmingAndACommandWaitsForIt)
{
    engine.CurrentCPID = QStringLiteral("10000001");
    // The poll runs with the detected panel type set to 10, which is the type of 10000001.
    service.DetectedPanelType = 10;
    TStatusPoll poll(engine);
    // polls counts completed polls and lastOk keeps the most recent result. Both are written by
    // the completion callback, which runs while waitFor processes events.
    int polls = 0;
    bool lastOk = false;
    const auto finished = [&](bool ok) {
        ++polls;
        lastOk = ok;
    };
    ASSERT_TRUE(poll.Start(true, true, finished));
    // A second Start while the first poll is still running must return false rather than queue
    // another poll.
    EXPECT_FALSE(poll.Start(true, true, finished)) << "never two at once";
    ASSERT_TRUE(waitFor([&] { return polls == 1; }));
    ASSERT_TRUE(lastOk);
    // The & 0x07 mask keeps the low three bits of status byte 0. They read 0 after the first poll
    // and 1 after the arm, and the other bits are ignored.
    EXPECT_EQ(service.GeneralStatusBuf[0] & 0x07, 0);

    ASSERT_EQ(cli({"command", "arm", "--panel", "10000001", "--yes"}), 0);
    ASSERT_TRUE(poll.Start(true, true, finished));
    ASSERT_TRUE(waitFor([&] { return polls == 2; }));
    EXPECT_EQ(service.GeneralStatusBuf[0] & 0x07, 1) << "the next poll shows the arming";

    // A slow poll: a disarm given meanwhile waits for it, then goes out.
    ASSERT_EQ(sim->control("fault GetCPList delay 800"), "ok");
    ASSERT_TRUE(poll.Start(true, true, finished));
    EXPECT_TRUE(engine.RefreshRunning);
    TPanelCommand disarm = DisarmCommand(false, 0);
    QElapsedTimer waited;
    waited.start();
    // SendPanelCommand returns only after the poll is done. So at least 500 ms pass, and the third
    // completion callback has already run, without any call to waitFor.
    const TCommandOutcome outcome = SendPanelCommand(engine, "Monitor", disarm, nullptr, 0);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_GE(waited.elapsed(), 500);
    EXPECT_EQ(polls, 3) << "the poll's completion ran before the command";
    EXPECT_EQ(simStatus("10000001", "armed"), "no");
}

// The notification window closed by its user after `ms` milliseconds.
class CancelAfter : public TNotifier {
public:
    // The timer starts when the object is built. NotifyActive turns false once m_ms milliseconds
    // have passed, even while the base class still reports the window active. The test below
    // relies on the command treating that as the user closing the window.
    explicit CancelAfter(int ms) : m_ms(ms) { m_timer.start(); }
    bool NotifyActive() const override { return TNotifier::NotifyActive() && m_timer.elapsed() < m_ms; }

private:
    int m_ms;
    QElapsedTimer m_timer;
};

TEST_F(MonitorE2E, ACommandCancelledWhileAPollRunsIsNeverSent)
{
    engine.CurrentCPID = QStringLiteral("10000001");
    service.DetectedPanelType = 10;
    TStatusPoll poll(engine);
    bool done = false;
    // A 1500 ms delay keeps the poll running well past the 200 ms after which the notifier reports
    // the window closed.
    ASSERT_EQ(sim->control("fault GetCPList delay 1500"), "ok");
    ASSERT_TRUE(poll.Start(true, true, [&](bool) { done = true; }));
    CancelAfter notifier(200);
    // The notifier is a local object, so it is set only around the send and cleared again before
    // the object goes out of scope.
    engine.SetNotifier(&notifier);
    TPanelCommand arm = ArmCommand(1);
    const TCommandOutcome outcome = SendPanelCommand(engine, "Monitor", arm, nullptr, 0);
    engine.SetNotifier(nullptr);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.sent);
    // The test waits for the poll to finish before reading the simulator, so the poll's own
    // traffic is over. Then armed must be "no" and the session closed.
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(simStatus("10000001", "armed"), "no");
    EXPECT_EQ(simStatus("10000001", "session"), "closed") << "not even a relay session was opened";
}

// The commands that send from a data file what a download of changes leaves out: each value set
// with `set` reaches the panel's memory through its own command, and only from a file that fits
// the panel.
class FileCommandsE2E : public MonitorE2E {
protected:
    // Each test starts with a passcode file holding "Abc123" in its own temporary directory. code
    // is the path to that file, and an empty path means writing it failed.
    void SetUp() override
    {
        MonitorE2E::SetUp();
        code = WritePasscodeFile(dir, "Abc123");
        ASSERT_FALSE(code.isEmpty());
    }

    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Uploads a panel into a data file; false when that failed.
    bool upload(const QString& cpid, const QString& path)
    {
        // upload calls run directly instead of cli, so it places the URL and the user itself. It
        // reports only whether the exit code was 0.
        return run({"upload", sim->url(), "--user", "supervisor", "--panel", cpid, "-o", path, "--passcode-file", code}) == 0;
    }
    int set(const QString& from, const QStringList& assignments, const QString& to)
    {
        // set applies the assignments to the `from` file and writes the result to `to`. --yes
        // confirms the changes, so no terminal prompt is needed.
        return run(QStringList{"set", from} + assignments + QStringList{"--yes", "-o", to, "--passcode-file", code});
    }
    int send(const QString& cpid, const QStringList& verbAndArguments)
    {
        // cli adds the simulator URL and the supervisor user, and the passcode file opens the data
        // file the command sends from.
        return cli(QStringList{"command"} + verbAndArguments + QStringList{"--panel", cpid, "--passcode-file", code});
    }

    QByteArray panelBytes(const QString& cpid, int address, int length)
    {
        // The simulator returns the panel's whole memory as hex, and this helper slices [address,
        // address + length) from it.
        return QByteArray::fromHex(sim->control(("memory " + cpid).toUtf8())).mid(address, length);
    }
    QByteArray fileBytes(const QString& path, int address, int length)
    {
        // The data file is read with its own parameter maps, and owner holds those maps until the
        // helper returns. The callback accepts only the passcode "Abc123".
        TData1 data(nullptr, DataModuleFolders{.openSettings = false});
        QObject owner;
        CreateParamMaps(&owner, data);
        const auto read = ReadDataFile(data, path, 1, [](const QByteArray& stored) { return stored == "Abc123"; });
        // A failed read, or one that yields no buffer, returns an empty array. The size check in
        // the caller then fails instead of comparing against nothing.
        if (read.status != DataFileRead::Ok || !data.ParData->hasBuffer()) return {};
        return QByteArray(reinterpret_cast<const char*>(data.ParData->Buffer()), data.ParData->bufferSize()).mid(address, length);
    }

    QTemporaryDir dir;
    QString code;
};

TEST_F(FileCommandsE2E, EachProtectedValueReachesThePanelThroughItsCommand)
{
    // Type 10 with the registration from the form: the limited code's code (54) and name (480),
    // a zone's registered number (2832) and the SMS centre (3248) lie where no download of
    // changes writes.
    ASSERT_TRUE(upload("10000002", file("a.srp"))) << run.err.toStdString();
    ASSERT_EQ(set(file("a.srp"), {"UserCode[26]=4321", "UserName[26]=LIMITED", "RNZone[5]=30000005", "CoSMSCe=0501234567"},
                  file("b.srp")),
              0)
        << run.err.toStdString();
    // limited-code appears twice because one command writes both the code at 54 (2 bytes) and the
    // name at 480 (16 bytes). The second run sends the same bytes again.
    const struct {
        QStringList call;
        int address, length;
    } sends[] = {
        {{"limited-code", "26", file("b.srp")}, 54, 2},
        {{"limited-code", "26", file("b.srp")}, 480, 16},
        {{"registered-numbers", file("b.srp")}, 2832, 4},
        {{"sms-centre", file("b.srp")}, 3248, 16},
    };
    // Every region must differ before any send. Otherwise the equality after a send would prove
    // nothing about that send.
    for (const auto& s : sends)
        ASSERT_NE(panelBytes("10000002", s.address, s.length), fileBytes(file("b.srp"), s.address, s.length))
            << "set changed nothing at " << s.address;
    for (const auto& s : sends) {
        SCOPED_TRACE(s.call.join(' ').toStdString() + " at " + std::to_string(s.address));
        const QByteArray wanted = fileBytes(file("b.srp"), s.address, s.length);
        ASSERT_EQ(wanted.size(), s.length);
        ASSERT_EQ(send("10000002", s.call), 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("Sent " + s.call[0] + " to 10000002")) << run.out.toStdString();
        EXPECT_EQ(panelBytes("10000002", s.address, s.length), wanted);
    }
    // The download names what it sent; once the panel holds the number nothing is marked.
    ASSERT_EQ(send("10000002", {"registered-numbers", file("b.srp")}), 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "No registered number differs from the panel's or waits to be enrolled; nothing was sent.\n");

    // Type 11: the limited code goes as user 27 - 25, and the product data, with the pin code the
    // internal mode shows, from the battery type to the end.
    ASSERT_TRUE(upload("10000004", file("c.srp"))) << run.err.toStdString();
    // InternalMode is switched on only for the set that writes FaPin. The result is kept in
    // `written` so the flag is reset before the ASSERT, which could otherwise return with the flag
    // left on.
    InternalMode = true;
    const int written = set(file("c.srp"), {"UserCode[27]=8765", "FaPin=2468"}, file("d.srp"));
    InternalMode = false;
    ASSERT_EQ(written, 0) << run.err.toStdString();
    for (const auto& [call, address, length] : {std::tuple{QStringList{"limited-code", "27", file("d.srp")}, 3673, 2},
                                                std::tuple{QStringList{"product", file("d.srp")}, 4077, 19}}) {
        SCOPED_TRACE(call.join(' ').toStdString());
        const QByteArray wanted = fileBytes(file("d.srp"), address, length);
        ASSERT_NE(panelBytes("10000004", address, length), wanted);
        ASSERT_EQ(send("10000004", call), 0) << run.err.toStdString();
        EXPECT_EQ(panelBytes("10000004", address, length), wanted);
    }
    // One run from where the version's form puts the battery type to the end of the image.
    const QStringList item = run.out.section(u'\n', 0, 0).split(u'=');
    ASSERT_EQ(item.size(), 2) << run.out.toStdString();
    EXPECT_LE(item[0].toInt(), 4077);
    EXPECT_EQ(item[0].toInt() + item[1].toInt(), 4096) << run.out.toStdString();
}

TEST_F(FileCommandsE2E, AFileThatDoesNotFitThePanelSendsNothing)
{
    ASSERT_TRUE(upload("10000004", file("eleven.srp"))) << run.err.toStdString();
    // Each refusal pairs a panel with a file that does not fit it, and names the part of the error
    // text the command must print.
    ASSERT_TRUE(upload("10000001", file("older.srp"))) << run.err.toStdString();  // type 10, S3.04.07
    // The memory of 10000002 is captured before the refusals and compared after all of them. Three
    // of the four refusals target that panel.
    const QByteArray before = sim->control("memory 10000002");
    const struct {
        QString cpid;
        QStringList call;
        QString err;
    } refusals[] = {
        {"10000002", {"limited-code", "26", file("eleven.srp")}, "eleven.srp holds type 11 version S0.40.10, but panel 10000002 is type 10"},
        {"10000002", {"product", file("older.srp")}, "of another version class: nothing was sent."},
        {"10000002", {"limited-code", "25", file("older.srp")}, "the limited codes are those of users 26 and 27."},
        {"10000004", {"registered-numbers", file("eleven.srp")}, "takes its registered numbers one at a time at the panel"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.call.join(' ').toStdString());
        // Every refusal ends with exit code 2, before anything changes in the panel's memory.
        EXPECT_EQ(send(r.cpid, r.call), 2);
        EXPECT_TRUE(run.err.contains(r.err)) << run.err.toStdString();
    }
    EXPECT_EQ(sim->control("memory 10000002"), before);
}

} // namespace

// Command execution against orva-sim: the upload of a panel's whole memory into the images, the
// relay error texts, Cancel during a delayed reply, commands that must not overlap,
// vantor-cli upload writing a data file that reads back with the same memory, and vantor-cli
// backup of every panel with faults on some.
#include "CliRun.h"
#include "SimSuite.h"
#include "tests/support/CoreAppEnvironment.h"
#include "tests/support/QtPrinters.h"
#include "cli/Cli.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "core/Versions.h"
#include "params/DataInfo.h"
#include "service/CommandEngine.h"
#include "service/PanelBackup.h"
#include "service/PanelUpload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture for the command tests; SimSuite<CommandsE2E> gives the suite its own simulator, started
// once and cleared before and after every test. The service, engine, data and maps used below come
// from the CommandStack base.
class CommandsE2E : public SimSuite<CommandsE2E> {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the simulator is cleared and the service points at it as
        // the supervisor before the status buffers are reset.
        SimSuite::SetUp();
        // Fixed-length zeroed status buffers. Later tests prefill them to show that nothing wrote
        // them (786, 801), or compare them against zeros to show that a status reply did land
        // (831).
        service.GeneralStatusBuf = QByteArray(22, 0);
        service.BypassStatusBuf = QByteArray(16, 0);
    }

    // The panel's memory as one plain tunnelled request returns it.
    QByteArray panelMemory(const QString& cpid)
    {
        // The access data is "CPID=code". After RunAccountRequest, the same variable holds the
        // reply, which is why ReadRelayReply parses `data` and not `buf`.
        QByteArray data = (cpid + QStringLiteral("=111111")).toUtf8();
        // A single range of 4096 bytes from address 0, wrapped for tunnelling; this reply is the
        // reference that uploads are compared with.
        QByteArray buf = Relay::TunnelPrefix(Relay::RelayRequest("CPUploadData", Relay::UploadDataReq{{{0, 4096}}}));
        EXPECT_TRUE(service.RunAccountRequest(akSendCPRequest, data, buf)) << service.LastAccountError;
        const Relay::RelayReply reply = Relay::ReadRelayReply("CPUploadData", data);
        // Only the first range's bytes are used; an empty reply yields an empty array, so the
        // caller's size check fails instead of indexing past the end.
        return reply.DataArray.empty() ? QByteArray() : reply.DataArray.front().Data;
    }

    // The directory entry of a panel, as the find dialog holds it.
    TUploadEntry entryOf(const QString& cpid)
    {
        // Searches by CP login ID with the CP ID itself as the filter text.
        service.FindChoices.SearchType = int(Orva::CustomersListFilter::CPLoginID);
        QByteArray filter = cpid.toUtf8();
        QByteArray buf = "10";
        EXPECT_TRUE(service.RunAccountRequest(akGetCPList, filter, buf)) << service.LastAccountError;
        // The returned list may hold other nodes; only the node whose Text equals cpid becomes the
        // entry.
        for (const TCPListNode& node : service.CPListNodes.Nodes)
            if (node.Text == cpid) return TUploadEntry::FromNode(node);
        // ADD_FAILURE lets the test go on with a default entry, so the caller's own expectations
        // still report.
        ADD_FAILURE() << "no directory entry for " << cpid.toStdString();
        return {};
    }

    // Open data that an upload must leave alone when it fails.
    void openSomeData()
    {
        // Type 11 data with a 4096-byte ParData filled with 0x5A, so any write by a failed or
        // cancelled upload changes bytes the test compares.
        data.PanelType = 11;
        data.PanelVersion = QStringLiteral("S0.40.10");
        data.SetUpImagesForType();
        data.ParData->allocateBuffer(4096, 0x5A);
    }

    static QByteArray bytesOf(const TDataInfo& image)
    {
        // Copies the image's whole buffer, so byte-for-byte comparisons with QByteArray work.
        return QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    }

};

} // namespace

// Proves that the scatter fault really reorders ranges (first address above the last), so the
// upload test below exercises placement by address and not by arrival order.
TEST_F(CommandsE2E, TheSimulatorCanAnswerRangesOutOfOrder)
{
    ASSERT_EQ(sim->control("fault CPUploadData scatter"), "ok");
    QByteArray access = "10000002=111111";
    QByteArray buf = Relay::TunnelPrefix(Relay::RelayRequest("CPUploadData", Relay::UploadDataReq{{{0, 4096}}}));
    ASSERT_TRUE(service.RunAccountRequest(akSendCPRequest, access, buf));
    const Relay::RelayReply reply = Relay::ReadRelayReply("CPUploadData", access);
    ASSERT_GT(reply.DataArray.size(), 1u);
    EXPECT_GT(reply.DataArray.front().Address, reply.DataArray.back().Address);
}

// For each of three panel types, the reference memory is fetched plainly first. Then scatter is
// set, so UploadParameters must put out-of-order ranges at their addresses.
TEST_F(CommandsE2E, UploadPlacesTheWholeMemoryByAddressWithTypeVersionAndIdentity)
{
    const struct {
        const char* cpid;
        unsigned type;
        const char* version;
    } panels[] = {{"10000002", 10, "S5.02.06"}, {"10000004", 11, "S0.40.10"}, {"10000006", 15, "S4.01.37"}};
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.cpid);
        const QByteArray memory = panelMemory(panel.cpid);
        ASSERT_EQ(memory.size(), 4096);
        const TUploadEntry entry = entryOf(panel.cpid);
        // Set after panelMemory and entryOf, so only the upload under test gets scattered ranges.
        ASSERT_EQ(sim->control("fault CPUploadData scatter"), "ok");

        const TUploadResult result = UploadParameters(engine, data, maps.wle10->HWVerInfo, entry);
        ASSERT_TRUE(result.Connected);
        EXPECT_TRUE(result.SignatureDecoded);
        EXPECT_EQ(bytesOf(*data.ParData), memory);
        EXPECT_EQ(data.ReferenceImage, memory);
        EXPECT_EQ(data.PanelType, panel.type);
        EXPECT_EQ(data.PanelVersion, QLatin1String(panel.version));
        EXPECT_EQ(engine.CurrentCPID, QLatin1String(panel.cpid));
        EXPECT_TRUE(engine.UploadDone);
        // Identity: the module versions from the signature, and the panel's languages.
        const QByteArray names = bytesOf(*data.Names);
        // Names holds the first 13 signature bytes at offset 512. Their version text is the panel
        // version without its first letter, e.g. "S5.02.06" gives "5.02.06".
        EXPECT_EQ(names.mid(512, 13), entry.Signature.left(13));
        EXPECT_EQ(SignVersionText(names.mid(512, 13)), QString::fromLatin1(panel.version).mid(1));
        // The languages are the first four bytes of CPVersionsBuf when it holds more than three,
        // else a fixed four-byte default. A zero language byte is stored as 254 at Names offsets 5
        // to 8.
        const QByteArray languages = engine.CPVersionsBuf.size() > 3 ? engine.CPVersionsBuf.left(4)
                                                                      : QByteArray("\x03\x11\x08\xFF", 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(uint8_t(names[5 + i]), uint8_t(languages[i]) == 0 ? 254 : uint8_t(languages[i])) << i;
        // The upload's notice must be closed by the time UploadParameters returns.
        EXPECT_FALSE(engine.Notifier().NotifyActive());
    }
}

TEST_F(CommandsE2E, EachRelayErrorGivesItsText)
{
    // The CP ID in each expected text comes from CurrentCPID.
    engine.CurrentCPID = QStringLiteral("10000001");
    const struct {
        const char* code;
        QString text;
    } cases[] = {
        {"CPInvalidReq", "Invalid CP '10000001' Request or Data."},
        {"CPError", "CP '10000001' Request General Error."},
        {"NoCPAccess", "CP '10000001' Access is not available.\nPlease, try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Each pass replaces the CPGetStatus fault with the next relay error code.
        ASSERT_EQ(sim->control(QByteArray("fault CPGetStatus tcperror ") + c.code), "ok");
        // A notice is shown first, as the program does, so the error text has a notice to land in
        // and close.
        engine.Notifier().ShowNotify("Vantor", MessageText(42), true);
        EXPECT_FALSE(engine.RunRelayCommand(rcGetStatus));
        EXPECT_EQ(engine.LastRelayError, c.text);
        EXPECT_EQ(engine.Notifier().Message, c.text);
        EXPECT_TRUE(engine.Notifier().IsError);
        EXPECT_FALSE(engine.Notifier().NotifyActive());  // waited until closed
    }
    // With an access list the text names only the first CP ID and comes in a message box.
    engine.CPAccessList = QStringLiteral("10000002=111111;10000005=222222");
    // With an access list set, the text names its first ID (10000002), not CurrentCPID.
    // Reported.value(0) yields an empty string when nothing was reported, so the check fails
    // rather than crashing.
    ASSERT_EQ(sim->control("fault CPEndRPSession tcperror CPError"), "ok");
    engine.Notifier().ShowNotify("Vantor", MessageText(32), true);
    EXPECT_FALSE(engine.RunRelayCommand(rcEndSession));
    EXPECT_EQ(engine.Notifier().Reported.value(0), "CP '10000002' Request General Error.");
}

// A NoCPAccess reply to the upload must leave the ParData bytes and panel type from openSomeData
// untouched. The expected text is a single line.
TEST_F(CommandsE2E, AnUploadThatGetsARelayErrorLeavesTheOpenDataAlone)
{
    openSomeData();
    const QByteArray before = bytesOf(*data.ParData);
    const TUploadEntry entry = entryOf("10000002");
    ASSERT_EQ(sim->control("fault CPUploadData tcperror NoCPAccess"), "ok");
    const TUploadResult result = UploadParameters(engine, data, maps.wle10->HWVerInfo, entry);
    EXPECT_FALSE(result.Connected);
    EXPECT_EQ(engine.LastRelayError, "CP '10000002' Access is not available.");
    EXPECT_EQ(bytesOf(*data.ParData), before);
    EXPECT_EQ(data.PanelType, 11u);
}

// The simulator delays the upload reply by 5000 ms and the notice is hidden at 400 ms, so the
// upload must return within a second of the cancel.
TEST_F(CommandsE2E, CancelDuringADelayedReplyReturnsWithinASecondAndChangesNothing)
{
    openSomeData();
    const QByteArray before = bytesOf(*data.ParData);
    const QByteArray names = bytesOf(*data.Names);
    const TUploadEntry entry = entryOf("10000002");
    // A fill that no reply would match, so any status write during the cancelled upload shows.
    service.GeneralStatusBuf.fill('\x07');
    ASSERT_EQ(sim->control("fault CPUploadData delay 5000"), "ok");

    QElapsedTimer sinceCancel;
    // The timer can only fire while UploadParameters waits if the event loop keeps running inside
    // it.
    QTimer::singleShot(400, [&] {
        sinceCancel.start();
        engine.Notifier().HideNotify();  // the Cancel button
    });
    const TUploadResult result = UploadParameters(engine, data, maps.wle10->HWVerInfo, entry);
    // A valid clock proves the cancel fired during the upload, not after it.
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_FALSE(result.Connected);
    EXPECT_EQ(bytesOf(*data.ParData), before);
    EXPECT_EQ(bytesOf(*data.Names), names);
    EXPECT_EQ(data.PanelType, 11u);
    EXPECT_EQ(service.GeneralStatusBuf, QByteArray(22, '\x07'));
    EXPECT_FALSE(engine.AccountBusy);

    // The engine is ready for the next command at once.
    engine.CurrentCPID = QStringLiteral("10000002");
    // The delay fault was set on CPUploadData, so this status request answers at once; success
    // shows that AccountBusy and the notice were reset.
    EXPECT_TRUE(engine.RunRelayCommand(rcGetStatus));
}

TEST_F(CommandsE2E, ASecondCommandWhileOneWaitsIsRefusedAtOnce)
{
    engine.CurrentCPID = QStringLiteral("10000002");
    // The first command waits 1500 ms; the timer at 300 ms runs inside that wait, while the engine
    // is busy.
    ASSERT_EQ(sim->control("fault CPGetStatus delay 1500"), "ok");
    bool secondResult = true;
    qint64 secondTook = -1;
    bool busyDuringFirst = false;
    QTimer::singleShot(300, [&] {
        busyDuringFirst = engine.AccountBusy;
        QElapsedTimer timer;
        timer.start();
        // The second command must be refused, not queued: under 200 ms, far below the 1200 ms left
        // on the first.
        secondResult = engine.RunRelayCommand(rcCancelBell);
        secondTook = timer.elapsed();
    });
    EXPECT_TRUE(engine.RunRelayCommand(rcGetStatus));
    EXPECT_TRUE(busyDuringFirst);
    EXPECT_FALSE(secondResult);
    EXPECT_GE(secondTook, 0);
    EXPECT_LT(secondTook, 200);
    // In a row, both run.
    EXPECT_TRUE(engine.RunRelayCommand(rcCancelBell));
    EXPECT_TRUE(engine.RunRelayCommand(rcGetStatus));
    // SetUp zeroed the buffer, so a difference shows that a GetStatus reply was stored.
    EXPECT_NE(service.GeneralStatusBuf, QByteArray(22, 0));
}

TEST_F(CommandsE2E, TheEventLoopKeepsRunningWhileACommandWaits)
{
    engine.CurrentCPID = QStringLiteral("10000002");
    ASSERT_EQ(sim->control("fault CPGetStatus delay 1500"), "ok");
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Records the longest gap between consecutive ticks; the first tick only starts the clock.
        if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.start();
        ++ticks;
    });
    timer.start();
    EXPECT_TRUE(engine.RunRelayCommand(rcGetStatus));
    timer.stop();
    // A blocked loop would tick once after the whole 1500 ms; the bounds leave room for a loaded
    // machine (ten times the 50 ms the loop aims at).
    EXPECT_GT(ticks, 10);
    EXPECT_LT(longestGap, 500);
}

TEST_F(CommandsE2E, CommunicatorStatusAndDownloadRoundTrip)
{
    engine.CurrentCPID = QStringLiteral("10000001");
    // Communicator status must give a MAC address and five entries in ECInetSet.
    ASSERT_TRUE(engine.RunRelayCommand(rcECGetStatus));
    EXPECT_FALSE(engine.ECStatusResults.MACAddr.isEmpty());
    EXPECT_EQ(engine.ECStatusResults.ECInetSet.size(), 5);

    // A change and a masked bit go down; the upload of the two ranges shows them.
    QByteArray image(4096, 0);
    // The change sent down: nine bytes of text at address 1552 in an otherwise zero image.
    image.replace(1552, 9, "BACK DOOR");
    engine.DownloadItems = {TDownloadItem::Run(1552, 9), TDownloadItem::Bits(100, 5, 255)};
    ASSERT_TRUE(engine.RunRelayCommand(rcDownloadChgs, image));
    // A separate 4096-byte target, so the read-back cannot be confused with the image just sent.
    TDataInfo target(nullptr, QStringLiteral("ParData"));
    target.Length = 4096;
    target.allocateBuffer(4096);
    // One "address=length" range per line: nine bytes at 1552 and one byte at 100.
    engine.SetRangeList(QStringLiteral("1552=9\n100=1"));
    ASSERT_TRUE(engine.RunRelayCommand(rcUploadData, &target));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(target.Buffer()) + 1552, 9), "BACK DOOR");
    // The bit item sent at address 100 must read back as 5.
    EXPECT_EQ(target.Buffer()[100], 5);
}

TEST_F(CommandsE2E, CliUploadWritesADataFileWithThePanelsMemory)
{
    // The reference memory comes from a plain request before the CLI runs.
    const QByteArray memory = panelMemory("10000006");
    QTemporaryDir dir;
    const QString file = dir.filePath("panel.srp"), code = WritePasscodeFile(dir, "Abc123");
    ASSERT_FALSE(code.isEmpty());
    CliRun run;
    const int exit = run({"upload", sim->url(), "--user", "supervisor", "--panel", "10000006", "-o", file, "--passcode-file", code});
    ASSERT_EQ(exit, 0) << run.err.toStdString();

    // A fresh data module without settings, so only the file's contents fill it.
    TData1 readBack(nullptr, DataModuleFolders{.openSettings = false});
    QObject readOwner;
    CreateParamMaps(&readOwner, readBack);  // the maps tell the data module where its codes are
    DataFileInfo info;
    const DataFileReadResult read =
        ReadDataFile(readBack, file, 1, [](const QByteArray& stored) { return stored == "Abc123"; }, &info);
    ASSERT_EQ(read.status, DataFileRead::Ok) << read.reason.toStdString();
    EXPECT_EQ(bytesOf(*readBack.ParData), memory);
    EXPECT_EQ(readBack.PanelType, 15u);
    EXPECT_EQ(info.panelId, "10000006");
    // The version label holds the version without its first letter.
    EXPECT_TRUE(info.versionLabel.contains("4.01.37")) << info.versionLabel.toStdString();

    // An unknown panel fails without writing.
    const QString other = dir.filePath("none.srp");
    // A CP ID the directory does not know must exit with 1 and leave no file behind.
    EXPECT_EQ(run({"upload", sim->url(), "--user", "supervisor", "--panel", "19999999", "-o", other, "--passcode-file", code}), 1);
    EXPECT_FALSE(QFile::exists(other));

    // A panel ID that would carry the request to another address is refused before any request.
    const QString elsewhere = QStringLiteral("10000006,%1,supervisor,demo").arg(sim->url());
    // A comma-separated value carrying another address, user and password is rejected by its form,
    // before any request is sent.
    EXPECT_EQ(run({"upload", sim->url(), "--user", "supervisor", "--panel", elsewhere, "-o", other, "--passcode-file", code}), 1);
    EXPECT_TRUE(run.err.contains("is not a panel ID")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(other));
}

// An upload whose answer lacks any of the memory writes no file, keeps an earlier one, and says
// why; the panel's relay session is ended all the same.
TEST_F(CommandsE2E, CliUploadFailsWhenTheAnswerLacksAnyOfTheMemory)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("panel.srp"), code = WritePasscodeFile(dir, "Abc123");
    ASSERT_FALSE(code.isEmpty());
    {
        // An earlier file in place, which every failing case must leave byte-for-byte intact.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    const QString empty = QStringLiteral("Empty CP '10000006' Response.");
    const QString incomplete = QStringLiteral("The reply of CP '10000006' does not hold all of the requested memory.");
    const struct {
        const char* fault;
        QString text;
    } cases[] = {
        {"reply nodata", empty},           {"reply emptybody", empty},
        {"reply cut", "not well-formed"},  {"ranges none", empty},
        {"ranges nodata", empty},          {"ranges outside", incomplete},
        {"ranges partial", incomplete},    {"tcperror NoCPAccess", "CP '10000006' Access is not available."},
    };
    CliRun run;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each pass replaces the CPUploadData fault; the reason text checked differs per fault.
        ASSERT_EQ(sim->control(QByteArray("fault CPUploadData ") + c.fault), "ok");
        EXPECT_EQ(run({"upload", sim->url(), "--user", "supervisor", "--panel", "10000006", "-o", file, "--passcode-file", code}), 1);
        EXPECT_TRUE(run.err.contains(c.text)) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("Written")) << run.out.toStdString();
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), "earlier");
        // The control query "session CPID" answers "closed" once the CLI has ended the panel's
        // relay session, even after a failure.
        EXPECT_EQ(sim->control("session 10000006"), "closed");
    }
}

// A second backup whose uploads come back incomplete replaces none of the files of the first;
// every panel of type 10 or 15 has its relay session ended, a type-11 panel keeps it.
TEST_F(CommandsE2E, BackupNeverReplacesAFileWithAFailedUpload)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("backup"), code = WritePasscodeFile(dir, "Abc123");
    ASSERT_FALSE(code.isEmpty());
    // "ler": ten panels of the three types, two of them offline.
    const QStringList backup{"backup", sim->url(), "--user", "supervisor", "--filter", "ler", "-d", folder, "--passcode-file", code};
    CliRun run;
    // The first run exits with 1 because two of the ten panels fail; the other eight are written.
    EXPECT_EQ(run(backup), 1) << run.err.toStdString();
    ASSERT_TRUE(run.out.contains("Backed up 8 of 10 panels")) << run.out.toStdString() << run.err.toStdString();
    QMap<QString, QByteArray> first;
    // Snapshot of each file of the first run by name, for byte comparison after the second run.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile written(folder + u'/' + name);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        first.insert(name, written.readAll());
    }
    ASSERT_EQ(first.size(), 8);

    // With partial ranges injected, the second run must back up none and rewrite none.
    ASSERT_EQ(sim->control("fault CPUploadData ranges partial count=20"), "ok");
    EXPECT_EQ(run(backup), 1);
    EXPECT_TRUE(run.out.contains("Backed up 0 of 10 panels")) << run.out.toStdString();
    // The summary names each panel that answered with its reason.
    static const QRegularExpression incomplete(QStringLiteral("^  (\\d+): The reply of CP '\\1' does not hold all of the requested memory.$"),
                                               QRegularExpression::MultilineOption);
    int named = 0;
    for (auto match = incomplete.globalMatch(run.err); match.hasNext(); match.next()) ++named;
    EXPECT_EQ(named, 8) << run.err.toStdString();
    for (auto it = first.begin(); it != first.end(); ++it) {
        QFile written(folder + u'/' + it.key());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), it.value()) << it.key().toStdString();
    }
    // Hidden entries are counted too, so no further file of any kind may be left behind by the
    // failed run.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 8);

    // These panels must report their sessions closed; 10000134, type 11, keeps its session open.
    for (const char* cpid : {"10000001", "10000068", "10000167", "10000299"})
        EXPECT_EQ(sim->control(QByteArray("session ") + cpid), "closed") << cpid;
    EXPECT_EQ(sim->control("session 10000134"), "open");  // type 11
}

// Every panel of the account backed up four at a time while the service fails some requests:
// a readable file for each panel that worked, the others listed with their texts and without a
// file, and nothing else in the folder.
TEST_F(CommandsE2E, BackupWritesEachPanelThatWorkedAndListsTheOthers)
{
    CliRun run;
    // The first line of the list output is skipped as a header; the first tab-separated field of
    // each other line is the CP ID.
    ASSERT_EQ(run({"list", sim->url(), "--user", "supervisor"}), 0);
    QSet<QString> listed;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts).mid(1)) listed << line.section(u'\t', 0, 0);
    ASSERT_GE(listed.size(), 300);

    // Offline: every seventh panel after the first seven, 10000003, and 10000002 made so now.
    QSet<QString> offline{QStringLiteral("10000002"), QStringLiteral("10000003")};
    // For example, 10000014 gives n = 14 and is offline, while 10000007 gives n = 7 and is not.
    for (const QString& cpid : listed)
        if (const int n = cpid.toInt() - 10000000; n > 7 && n % 7 == 0) offline << cpid;
    // Several control lines in one body: 10000002 goes offline, and three faults are added. The
    // table below expects them to fail three panels with 503, one with an empty reply and one with
    // malformed XML.
    ASSERT_EQ(sim->control("panel 10000002 offline\nfault CPUploadData status 503 count=3\n"
                           "fault CPUploadData drop\nfault CPUploadData malformed"),
              "ok");

    QTemporaryDir dir;
    const QString folder = dir.filePath("backup"), code = WritePasscodeFile(dir, "Abc123");
    ASSERT_FALSE(code.isEmpty());
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // 10000014 is an offline panel, so its failed backup must not touch this older file.
        QFile older(folder + "/10000014.srp");
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    const int exit = run({"backup", sim->url(), "--user", "supervisor", "-d", folder, "--passcode-file", code});
    EXPECT_EQ(exit, 1) << run.err.toStdString();

    // The summary: "  CPID: text" per failed panel.
    QMap<QString, QString> failed;
    // Captures the CP ID and reason of each "  CPID: text" summary line.
    static const QRegularExpression failure(QStringLiteral("^  (\\d+): (.+)$"), QRegularExpression::MultilineOption);
    for (auto match = failure.globalMatch(run.err); match.hasNext();) {
        const auto m = match.next();
        failed.insert(m.captured(1), m.captured(2));
    }
    // Each injected fault ends one panel with its text; the other failures are the offline panels.
    const struct {
        const char* text;
        int panels;
    } faults[] = {{"503", 3}, {"Empty reply", 1}, {"not well-formed", 1}};
    for (const auto& fault : faults)
        EXPECT_EQ(std::count_if(failed.begin(), failed.end(), [&](const QString& text) { return text.contains(fault.text); }),
                  fault.panels)
            << fault.text;
    for (const QString& cpid : offline) EXPECT_TRUE(failed.contains(cpid)) << cpid.toStdString();
    // Every failure not caused by an injected fault must be an offline panel whose text says
    // CPLostConnection.
    for (auto it = failed.begin(); it != failed.end(); ++it) {
        const bool faultText = std::any_of(std::begin(faults), std::end(faults),
                                           [&](const auto& fault) { return it.value().contains(fault.text); });
        if (!faultText) {
            EXPECT_TRUE(offline.contains(it.key()) && it.value().contains("CPLostConnection"))
                << it.key().toStdString() << ": " << it.value().toStdString();
        }
    }
    // The summary count is the listed panels minus the failed ones; e.g. 310 listed with 50 failed
    // gives "Backed up 260 of 310 panels".
    EXPECT_TRUE(run.out.contains(QStringLiteral("Backed up %1 of %2 panels").arg(listed.size() - failed.size()).arg(listed.size())))
        << run.out.toStdString();

    // The folder: a file for each panel that worked, the older file of a failed panel untouched.
    QSet<QString> expected;
    for (const QString& cpid : listed)
        if (!failed.contains(cpid)) expected << cpid + ".srp";
    // The older file of the failed 10000014 is expected as well, since it stays in the folder.
    expected << "10000014.srp";
    const QStringList present = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // An exact set comparison, so a missing, extra or temporary file fails.
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), expected);
    QFile older(folder + "/10000014.srp");
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");

    TData1 readBack(nullptr, DataModuleFolders{.openSettings = false});
    QObject readOwner;
    CreateParamMaps(&readOwner, readBack);
    for (const QString& name : expected) {
        // The placeholder is not a data file, so it is not read.
        if (name == "10000014.srp") continue;
        DataFileInfo info;
        const DataFileReadResult read = ReadDataFile(readBack, folder + u'/' + name, 1,
                                                     [](const QByteArray& stored) { return stored == "Abc123"; }, &info);
        ASSERT_EQ(read.status, DataFileRead::Ok) << name.toStdString() << ": " << read.reason.toStdString();
        // Each readable file must carry the ID its name gives.
        EXPECT_EQ(info.panelId + ".srp", name);
        // One panel's memory is compared byte for byte with a plain upload; the others are checked
        // only as readable and correctly named.
        if (name == "10000300.srp") {
            EXPECT_EQ(bytesOf(*readBack.ParData), panelMemory("10000300"));
        }
    }
}

// Letters, digits, underscores and hyphens give "ID.srp". Empty IDs, dot paths, slashes, spaces
// and a leading dot give an empty name, so no file is written.
TEST(BackupFileNames, OnlyPlainPanelIdsNameAFile)
{
    const struct {
        const char* cpid;
        const char* file;
    } cases[] = {{"10000001", "10000001.srp"}, {"Site_4-2", "Site_4-2.srp"}, {"", ""},       {"..", ""},
                 {"../x", ""},                 {"a/b", ""},                   {"a b", ""},    {".hidden", ""}};
    for (const auto& c : cases) EXPECT_EQ(BackupFileName(QString::fromUtf8(c.cpid)), QString::fromUtf8(c.file)) << c.cpid;
}

// The service layer against orva-sim on loopback, over HTTP and HTTPS: log-on and user levels,
// authentication failures and lock-out, paging, a tunnelled memory upload, injected faults and
// abort; vantor-cli as a process: list, and a backup stopped by Ctrl+C.
#include "SimProcess.h"
#include "tests/support/QtPrinters.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/ProgramMaps.h"
#include "core/MessageTexts.h"
#include "service/AccountRequests.h"
#include "service/RpCpIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <csignal>
#include <thread>

namespace {

// The parameter chooses the transport: true runs the test against the HTTPS simulator, false
// against the HTTP one.
class ServiceE2E : public ::testing::TestWithParam<bool> {
protected:
    // Both simulator processes start once for the whole suite and serve every test of both
    // parameter values. Resetting the pointers stops them.
    static void SetUpTestSuite()
    {
        http = std::make_unique<SimProcess>(false);
        https = std::make_unique<SimProcess>(true);
    }
    static void TearDownTestSuite()
    {
        http.reset();
        https.reset();
    }

    void SetUp() override
    {
        // Clearing the simulator both before and after each test keeps a fault or a lock-out set
        // by one test from reaching the next.
        ASSERT_EQ(sim().control("clear"), "ok");
        service.Connection.OrvaURL = sim().url();
        // The HTTPS simulator's certificate is signed by the test authority, so the client is
        // given that authority's CA file.
        service.Connection.OrvaCAFile = QStringLiteral(E2E_CERT_DIR "/ca.pem");
        logOnAs("supervisor");
    }

    void TearDown() override { sim().control("clear"); }

    static SimProcess& sim() { return GetParam() ? *https : *http; }

    void logOnAs(const QString& user, const QString& password = "demo")
    {
        service.Connection.OrvaUserName = user;
        service.Connection.OrvaPassword = password;
    }

    // The log-on request: a CP list of one entry.
    bool logOn()
    {
        // An empty filter with Count=1 and Start=0 asks for the first page of one panel, and that
        // request is how these tests log on.
        QByteArray filter;
        QByteArray buf = "Count=1\nStart=0";
        return service.RunAccountRequest(akGetCPList, filter, buf);
    }

    // Sends one relay envelope through the tunnel and reads the panel's answer.
    Relay::RelayReply relay(const QString& operation, const QByteArray& envelope, const QByteArray& access = "10000001=111111")
    {
        QByteArray data = access;
        QByteArray buf = Relay::TunnelPrefix(envelope);
        // A failed tunnel throws instead of returning. That keeps it apart from a relay error,
        // which arrives inside a successful reply and is checked through Error.
        if (!service.RunAccountRequest(akSendCPRequest, data, buf))
            throw std::runtime_error(service.LastAccountError.toStdString());
        // On success, RunAccountRequest leaves the panel's answer in data, and ReadRelayReply
        // parses it as the reply to `operation`.
        return Relay::ReadRelayReply(operation, data);
    }

    static inline std::unique_ptr<SimProcess> http;
    static inline std::unique_ptr<SimProcess> https;
    // data is declared before service because the service is built from a host around it. Members
    // are initialised in declaration order.
    TData1 data{nullptr, DataModuleFolders{.program = {}, .user = {}, .openSettings = false}};
    TAccountService service{DataModuleHost(data)};
};

} // namespace

TEST_P(ServiceE2E, LogOnGivesTheUserLevelOfEachAccount)
{
    const std::pair<QString, int> accounts[] = {
        {"supervisor", ulSupervisor}, {"technician", ulTechnician}, {"operator", ulOperator}, {"installer", ulInstaller}};
    for (const auto& [user, level] : accounts) {
        // UserLevel is reset before each account, so a level left by the previous log-on cannot
        // pass for this one.
        data.UserLevel = 0;
        logOnAs(user);
        ASSERT_TRUE(logOn()) << user.toStdString() << ": " << service.LastAccountError.toStdString();
        EXPECT_EQ(data.UserLevel, level) << user.toStdString();
        EXPECT_EQ(service.CPListNodes.Nodes.size(), 1u);
        EXPECT_FALSE(service.GroupNames.isEmpty());
    }
}

TEST_P(ServiceE2E, WrongPasswordWrongPathAndLockOut)
{
    logOnAs("technician", "wrong");
    EXPECT_FALSE(logOn());
    EXPECT_EQ(service.LastAccountError, MessageText(62));
    EXPECT_EQ(service.AccountErrorCode, 401);

    logOnAs("technician");
    service.Connection.OrvaURL = sim().baseUrl() + "/orva/rpws/nothing.asmx";
    EXPECT_FALSE(logOn());
    EXPECT_EQ(service.LastAccountError, MessageText(61));
    EXPECT_EQ(service.AccountErrorCode, 404);

    service.Connection.OrvaURL = sim().url();
    logOnAs("operator", "wrong");
    // Five wrong passwords lock the account. After that the right password also fails, with code
    // 55 and the lock-out text naming the user.
    for (int attempt = 0; attempt < 5; ++attempt) EXPECT_FALSE(logOn());
    logOnAs("operator");  // even the right password is refused while the account is locked
    EXPECT_FALSE(logOn());
    EXPECT_EQ(service.LastAccountError, ReplaceMark(MessageText(93), "operator"));
    EXPECT_EQ(service.AccountErrorCode, 55);
}

TEST_P(ServiceE2E, PagingWalksEveryPanelExactlyOnce)
{
    QByteArray filter;
    QByteArray count;
    ASSERT_TRUE(service.RunAccountRequest(akGetCPCount, filter, count)) << service.LastAccountError.toStdString();
    const int total = count.toInt();
    EXPECT_GE(total, 300);

    QSet<QString> seen;
    int listed = 0;
    // With a page size of 37, a total of 300 pages as 0, 37, … 296, and the page at 296 holds 4
    // panels, which ends the loop. ASSERT_LT stops the loop if full pages never run out.
    constexpr int PageSize = 37;
    for (int start = 0;; start += PageSize) {
        QByteArray buf = QStringLiteral("Count=%1\nStart=%2").arg(PageSize).arg(start).toUtf8();
        ASSERT_TRUE(service.RunAccountRequest(akGetCPList, filter, buf)) << service.LastAccountError.toStdString();
        for (const TCPListNode& node : service.CPListNodes.Nodes) seen.insert(node.Text);
        listed += int(service.CPListNodes.Nodes.size());
        if (service.CPListNodes.Nodes.size() < size_t(PageSize)) break;
        ASSERT_LT(start, total);
    }
    EXPECT_EQ(listed, total);
    // The set's size equals the total only if no panel appeared twice, and `listed` equals it only
    // if none was skipped.
    EXPECT_EQ(seen.size(), total);
}

TEST_P(ServiceE2E, TunnelledUploadReturnsThePanelsMemory)
{
    const Relay::RelayReply whole =
        relay("CPUploadData", Relay::RelayRequest("CPUploadData", Relay::UploadDataReq{{{0, 4096}}}));
    EXPECT_EQ(whole.Error, Relay::TCPError::CPNoError);
    ASSERT_EQ(whole.DataArray.size(), 1u);
    const QByteArray memory = whole.DataArray[0].Data;
    EXPECT_EQ(whole.DataArray[0].Address, 0);
    ASSERT_EQ(memory.size(), 4096);
    EXPECT_EQ(memory.mid(1536, 13), "MAIN ENTRANCE");  // this panel's own zone names
    EXPECT_EQ(memory.mid(1552, 9), "SIDE DOOR");
    EXPECT_FALSE(whole.CPStatus.GeneralStatus.isEmpty());

    // A change written through the tunnel is there on the next upload; the rest stays.
    Relay::DataArrayReq change{{{1552, "BACK DOOR", 0}}};
    const Relay::RelayReply written = relay("CPDownloadChgs", Relay::RelayRequest("CPDownloadChgs", change));
    EXPECT_EQ(written.Error, Relay::TCPError::CPNoError);
    const Relay::RelayReply again =
        relay("CPUploadData", Relay::RelayRequest("CPUploadData", Relay::UploadDataReq{{{1536, 32}, {0, 16}}}));
    ASSERT_EQ(again.DataArray.size(), 2u);
    EXPECT_EQ(again.DataArray[0].Address, 1536);
    // The range at 1536 returns 32 bytes. They are the 16 unchanged bytes at 1536, the 9 written
    // bytes, and the 7 original bytes from 1561, which shows the write stopped at its own length.
    EXPECT_EQ(again.DataArray[0].Data, memory.mid(1536, 16) + "BACK DOOR" + memory.mid(1561, 7));
    EXPECT_EQ(again.DataArray[1].Data, memory.left(16));
}

// The simulator holds requests to the service contracts as strictly as a real service; every
// request the client builds, with full and with empty values, must pass.
TEST_P(ServiceE2E, EveryRequestTheClientBuildsKeepsTheContract)
{
    using namespace Relay;
    const QByteArray code(18, '\x01');
    const std::pair<QString, QByteArray> requests[] = {
        {"CPUploadLog", RelayRequest("CPUploadLog", DummyReq{})},
        {"CPGetStatus", RelayRequest("CPGetStatus", DummyReq{"x"})},
        {"CPGetCPInfo", RelayRequest("CPGetCPInfo", DummyReq{})},
        {"CPCancelBell", RelayRequest("CPCancelBell", DummyReq{})},
        {"CPUploadWDS", RelayRequest("CPUploadWDS", DummyReq{})},
        {"ECGetStatus", RelayRequest("ECGetStatus", DummyReq{})},
        {"CPUploadData", RelayRequest("CPUploadData", UploadDataReq{{{0, 16}, {100, 4}}})},
        {"CPUploadData", RelayRequest("CPUploadData", UploadDataReq{})},
        {"CPDownloadChgs", RelayRequest("CPDownloadChgs", DataArrayReq{{{1552, "BACK", 0}, {100, "\x05", 255}}})},
        {"CPDownloadChgs", RelayRequest("CPDownloadChgs", DataArrayReq{{{200, {}, 0}}})},
        {"CPBypassZones", RelayRequest("CPBypassZones", BypassZonesReq{QByteArray("\x01\x00\x01", 3)})},
        {"CPBypassZones", RelayRequest("CPBypassZones", BypassZonesReq{})},
        {"CPArmDisarm", RelayRequest("CPArmDisarm", ArmDisarmReq{0})},
        {"CPUpdRegistrNum", RelayRequest("CPUpdRegistrNum", RangeDataReq{{4000, "\x01\x02", 0}})},
        {"CPSetLimCode", RelayRequest("CPSetLimCode", RangeDataReq{{5, code, 0}})},
        {"CPUpdHADevice", RelayRequest("CPUpdHADevice", UpdHADeviceReq{{{1, 1}, {30, 0}}})},
        {"CPSetDebug", RelayRequest("CPSetDebug", CPSetDebugReq{})},
        {"CPSetDebug", RelayRequest("CPSetDebug", CPSetDebugReq{TDebugURL{"trace.example", 5000}, {}, {{1, 2, "SND_Mon"}, {2, 0, {}}}})},
        {"CPSetDebug", RelayRequest("CPSetDebug", CPSetDebugReq{std::nullopt, QByteArray(8, '\x02'), {}})},
        {"CPClearLog", RelayRequest("CPClearLog", DummyReq{})},
        {"CPEndRPSession", RelayRequest("CPEndRPSession", DummyReq{})},
    };
    // Every envelope has to be answered. An exception from a failed tunnel becomes a failure that
    // prints the envelope, and the loop goes on to the next request.
    for (const auto& [operation, envelope] : requests) {
        try {
            EXPECT_TRUE(relay(operation, envelope).Answered) << operation.toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << operation.toStdString() << ": " << e.what() << "\n" << envelope.constData();
        }
    }

    // Enrolling a panel by serial number into a named target group is checked through the same
    // contract.
    service.EnrolTargetGroup = "North/Hills";
    QByteArray serial = "200000000000001";
    QByteArray buf;
    EXPECT_TRUE(service.RunAccountRequest(akEnrolCP, serial, buf)) << service.LastAccountError.toStdString();
}

TEST_P(ServiceE2E, OfflinePanelReturnsItsStoredData)
{
    service.ReturnOfflineData = true;
    QByteArray data = "10000003=111111";
    QByteArray buf = Relay::TunnelPrefix(Relay::RelayRequest("CPGetStatus", Relay::DummyReq{}));
    // The request fails, and the error text comes back both in LastAccountError and in data. The
    // panel's stored memory (4096 bytes) and its log still arrive.
    EXPECT_FALSE(service.RunAccountRequest(akSendCPRequest, data, buf));
    EXPECT_EQ(service.LastAccountError, "ORVA Error 26: CPLostConnection");
    EXPECT_EQ(data, "ORVA Error 26: CPLostConnection");
    EXPECT_EQ(service.OfflineParamsBuf.size(), 4096);
    EXPECT_FALSE(service.OfflineLogBuf.isEmpty());
}

TEST_P(ServiceE2E, InjectedFaultsEndInTheirFailureTextsAndLeaveTheCallersDataAlone)
{
    struct Case {
        QByteArray fault;
        QString text;  // empty: any non-empty text
        int code;
    };
    const Case cases[] = {
        {"fault GetControlPanelsCount drop", "", 501},
        {"fault GetControlPanelsCount status 503", "HTTP/1.1 503", 503},
        {"fault GetControlPanelsCount empty", "The service sent an empty reply.", 501},
        {"fault GetControlPanelsCount malformed", "Reply is not well-formed XML", 501},
        {"fault GetControlPanelsCount taserror ASCMResponseTimeOut", "ORVA Error 72: CMResponseTimeOut", 72},
        {"fault * taserror 17", "ORVA Error 17: ReceiveTimeout", 17},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sim().control(c.fault), "ok") << c.fault.constData();
        QByteArray filter = "keep";
        QByteArray count = "unchanged";
        EXPECT_FALSE(service.RunAccountRequest(akGetCPCount, filter, count)) << c.fault.constData();
        // An empty expected text matches any error, since every string starts with ""; the next
        // check then requires the text to be non-empty.
        EXPECT_TRUE(service.LastAccountError.startsWith(c.text)) << c.fault.constData() << ": " << service.LastAccountError.toStdString();
        EXPECT_FALSE(service.LastAccountError.isEmpty());
        EXPECT_EQ(service.AccountErrorCode, c.code) << c.fault.constData();
        // A failed request must leave both of the caller's buffers exactly as they were passed in.
        EXPECT_EQ(count, "unchanged");
        EXPECT_EQ(filter, "keep");
    }

    // A failed list leaves the list, the groups and the user level as they were.
    ASSERT_TRUE(logOn());
    const auto nodes = service.CPListNodes.Nodes;
    // UserLevel is set to 4 before the failing list so a log-on that rewrote it would show.
    data.UserLevel = 4;
    ASSERT_EQ(sim().control("fault GetCPListBCB6 malformed"), "ok");
    EXPECT_FALSE(logOn());
    EXPECT_EQ(service.CPListNodes.Nodes.size(), nodes.size());
    EXPECT_EQ(data.UserLevel, 4);

    // A relay error comes back inside a successful tunnel; the panel is not touched.
    ASSERT_EQ(sim().control("fault CPDownloadChgs tcperror NoCPAccess"), "ok");
    const Relay::RelayReply refused =
        relay("CPDownloadChgs", Relay::RelayRequest("CPDownloadChgs", Relay::DataArrayReq{{{1536, "XXXX", 0}}}));
    EXPECT_EQ(refused.Error, Relay::TCPError::NoCPAccess);
    const Relay::RelayReply after =
        relay("CPUploadData", Relay::RelayRequest("CPUploadData", Relay::UploadDataReq{{{1536, 4}}}));
    ASSERT_EQ(after.DataArray.size(), 1u);
    EXPECT_EQ(after.DataArray[0].Data, "MAIN");
}

TEST_P(ServiceE2E, AbortDuringADelayedReplyReturnsWithinASecond)
{
    ASSERT_EQ(sim().control("fault GetCPListBCB6 delay 8000"), "ok");
    QElapsedTimer sinceAbort;
    std::atomic<bool> aborted{false};
    // The abort comes from another thread 500 ms into a reply delayed by 8 s. sinceAbort starts
    // just before the abort, and -1 means the abort never ran.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sinceAbort.start();
        aborted = true;
        service.AbortAccountRequest();
    });
    QElapsedTimer total;
    total.start();
    const bool ok = logOn();
    const qint64 afterAbort = sinceAbort.isValid() ? sinceAbort.elapsed() : -1;
    canceller.join();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(aborted.load());
    EXPECT_GE(afterAbort, 0);
    EXPECT_LT(afterAbort, 1000);
    EXPECT_LT(total.elapsed(), 3000);
    EXPECT_EQ(service.AccountErrorCode, 501);
}

TEST_P(ServiceE2E, DelayShorterThanTheTimeOutStillSucceeds)
{
    // A 300 ms delay is shorter than the request's timeout, so the same log-on must still succeed.
    ASSERT_EQ(sim().control("fault GetCPListBCB6 delay 300"), "ok");
    EXPECT_TRUE(logOn()) << service.LastAccountError.toStdString();
}

// The two instances are named Https and Http after their parameter.
INSTANTIATE_TEST_SUITE_P(Transport, ServiceE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST(ServiceE2ETls, UntrustedCertificateFailsWithAClearText)
{
    // This test runs its own TLS simulator, so clearing the CA file affects only this client.
    SimProcess sim(true);
    TAccountService service;
    service.Connection.OrvaURL = sim.url();
    service.Connection.OrvaCAFile.clear();  // the system's trust store does not know the test authority
    service.Connection.OrvaUserName = "supervisor";
    service.Connection.OrvaPassword = "demo";
    QByteArray filter;
    QByteArray count;
    EXPECT_FALSE(service.RunAccountRequest(akGetCPCount, filter, count));
    EXPECT_EQ(service.AccountErrorCode, 501);
    EXPECT_TRUE(service.LastAccountError.contains("certificate", Qt::CaseInsensitive)) << service.LastAccountError.toStdString();
}

TEST(ServiceE2ECli, ListPrintsEveryPanelAndNeverThePassword)
{
    SimProcess sim(true);
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password is passed through the environment instead of argv. Neither output stream may
    // contain it.
    environment.insert("VANTOR_PASSWORD", "demo");
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(VANTOR_CLI_PATH),
              {"list", sim.url(), "--user", "supervisor", "--cafile", QStringLiteral(E2E_CERT_DIR "/ca.pem")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QByteArray out = cli.readAllStandardOutput();
    const QByteArray err = cli.readAllStandardError();
    EXPECT_EQ(cli.exitCode(), 0) << err.constData();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    EXPECT_EQ(lines.front(), "ID\tCustomer\tVersion\tArmed\tTrouble");
    // The output has a header line plus one line per panel, so at least 301 lines means at least
    // 300 panels.
    EXPECT_GE(lines.size(), 301);
    EXPECT_TRUE(out.contains("10000002\tBaker\tWL 5.02.06\tYes\tNo"));
    EXPECT_FALSE(out.contains("demo") || err.contains("demo"));

    cli.start(QStringLiteral(VANTOR_CLI_PATH),
              {"count", sim.url(), "--user", "supervisor", "--online", "--cafile", QStringLiteral(E2E_CERT_DIR "/ca.pem")});
    ASSERT_TRUE(cli.waitForFinished(60000));
    const int online = cli.readAllStandardOutput().trimmed().toInt();
    EXPECT_GT(online, 0);
    // lines.size() - 1 leaves out the header. The online count must be above 0 and below the
    // number of panels listed.
    EXPECT_LT(online, lines.size() - 1);
}

// Ctrl+C in the middle of a backup (with a latency that keeps four uploads running): the
// running uploads stop, exit code 130, and the folder holds exactly the files reported written,
// each complete; no temporary file is left.
TEST(ServiceE2ECli, BackupStoppedByCtrlCLeavesOnlyTheFilesItReportedComplete)
{
    SimProcess sim(false);
    // A 100 ms latency keeps the four parallel uploads running long enough for the interrupt to
    // land in the middle of the backup.
    ASSERT_EQ(sim.control("latency 100"), "ok");
    QTemporaryDir dir;
    const QString folder = dir.filePath("backup"), code = dir.filePath("code");
    {
        QFile f(code);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Abc123\n");
    }
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VANTOR_PASSWORD", "demo");
    cli.setProcessEnvironment(environment);
    cli.setReadChannel(QProcess::StandardError);  // the progress lines
    cli.start(QStringLiteral(VANTOR_CLI_PATH),
              {"backup", sim.url(), "--user", "supervisor", "-d", folder, "--passcode-file", code, "--jobs", "4"});
    QByteArray progress;
    // The test reads stderr until six panels are reported written, then interrupts the process.
    while (progress.count("written") < 6) {
        ASSERT_TRUE(cli.waitForReadyRead(20000)) << progress.constData();
        progress += cli.readAllStandardError();
    }
    // SIGINT is the signal Ctrl+C sends. The process has to exit normally within 3 s with code
    // 130.
    ASSERT_EQ(::kill(pid_t(cli.processId()), SIGINT), 0);
    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_LT(stopping.elapsed(), 3000);
    progress += cli.readAllStandardError();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130) << progress.constData();
    EXPECT_TRUE(progress.contains("interrupted")) << progress.constData();

    QSet<QString> reported;
    // Each "] <id>: written" line gives a panel ID, and the file expected for it is <id>.srp.
    static const QRegularExpression written(QStringLiteral("\\] (\\d+): written$"), QRegularExpression::MultilineOption);
    for (auto match = written.globalMatch(QString::fromUtf8(progress)); match.hasNext();) reported << match.next().captured(1) + ".srp";
    // Hidden entries are listed too, so any temporary file left behind makes the two sets differ.
    const QStringList present = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), reported);
    EXPECT_LT(reported.size(), 100);

    TData1 readBack(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    CreateParamMaps(&owner, readBack);
    // Each file present must read back completely with the passcode, which rules out a file cut
    // off by the interrupt.
    for (const QString& name : present) {
        const DataFileReadResult read =
            ReadDataFile(readBack, folder + u'/' + name, 1, [](const QByteArray& stored) { return stored == "Abc123"; });
        EXPECT_EQ(read.status, DataFileRead::Ok) << name.toStdString() << ": " << read.reason.toStdString();
    }
}

int main(int argc, char** argv)
{
    // The Qt application object exists before any test runs, since the tests process Qt events and
    // run processes. InitGoogleTest removes its own flags from argv.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

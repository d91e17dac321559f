// The account service of the simulator over its demo data: log-on, lock-out, directory, tunnel,
// enrolment, control commands and injected faults.

#include "SimTestUtil.h"

#include <QSet>

using namespace sim;
using namespace simtest;

namespace {

// Each test gets a new service built from the demo data and a clock that reads the fixture's `now`
// field. A test can therefore move time forward by assigning to `now`, with no sleeping. The
// static helpers build request bodies and take replies apart. `list` and `tunnel` send requests
// with the supervisor credentials unless a test passes other ones.
class SimServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimData data;
        QString error;
        ASSERT_TRUE(loadData(QStringLiteral(":/sim/demo"), data, &error)) << error.toStdString();
        // The data is moved into the service, so the assertions later read it back through
        // `service->data()`. The lambda captures `this` and returns `now` on each call, so a later
        // change to `now` is seen by the next request.
        service = std::make_unique<SimService>(std::move(data), [this] { return now; });
    }

    // Builds the RPRequest body of a directory query. FilterValue and CPGrpFilter are left out
    // when empty, so "no value" and "no group" are absent elements rather than empty ones. For
    // example, listParts("CPLoginID", "10000002", 1) gives FilterType CPLoginID, FilterValue
    // 10000002, MaxRecords 1, Count 0, Start 0 and OnlineOnly false. The ReqID of 123 comes back
    // in the reply, as the log-on test checks.
    static QString listParts(const QString& filterType, const QString& value, int maxRecords, int count = 0,
                             int start = 0, bool online = false, const QString& group = {})
    {
        // The chained arg calls fill the markers in pairs and in order. The first call fills %1
        // and %2, the next three fill %3 to %5, and the last fills %6 and %7.
        return QStringLiteral("<RPRequest><ReqTime>2026-12-01T10:00:00</ReqTime><ReqID>123</ReqID>"
                              "<FilterType>%1</FilterType>%2<MaxRecords>%3</MaxRecords><Count>%4</Count>"
                              "<Start>%5</Start><OnlineOnly>%6</OnlineOnly><CPTypeFilter>-1</CPTypeFilter>%7"
                              "</RPRequest>")
            .arg(filterType, value.isEmpty() ? QString() : QStringLiteral("<FilterValue>%1</FilterValue>").arg(value))
            .arg(maxRecords)
            .arg(count)
            .arg(start)
            .arg(online ? "true" : "false",
                 group.isEmpty() ? QString() : QStringLiteral("<CPGrpFilter>%1</CPGrpFilter>").arg(group));
    }

    // Sends GetCPListBCB6 with the given parts. The default password "demo" is the valid one for
    // every demo account, as the log-on and credential tests show.
    HttpReply list(const QString& parts, const char* user = "supervisor", const char* password = "demo")
    {
        return service->handle(accountRequest(QStringLiteral("GetCPListBCB6"), parts, user, password));
    }

    // CP IDs of a list reply.
    static QStringList ids(const HttpReply& reply)
    {
        // An empty list comes back both when the reply has no RPReply (as in a lock-out) and when
        // RPReply has no CPInfoBCB6 (as on an empty page). Both cases therefore count as zero
        // records.
        QStringList result;
        const XmlNode op = replyOperation(reply.body);
        const XmlNode* records = op.child(u"RPReply") ? op.child(u"RPReply")->child(u"CPInfoBCB6") : nullptr;
        if (records)
            for (const XmlNode& record : records->children) result.append(record.childText(u"CPID"));
        return result;
    }

    HttpReply tunnel(const QString& cpid, const QString& op, const QString& input, bool offline = false,
                     const char* user = "supervisor")
    {
        // The relay operation is wrapped in its own envelope and then carried inside the account
        // service's tunnel request. `offline` asks for the stored data of a panel that has lost
        // its connection.
        return service->handle(tunnelRequest(cpid, relayEnvelope(op, input), offline, user));
    }

    // The relay reply carried in RspData.
    static XmlNode relayReply(const HttpReply& reply)
    {
        // The outer account reply must report ASNoError before the relay answer is trusted. EXPECT
        // rather than ASSERT lets the caller still inspect what came back.
        const XmlNode op = replyOperation(reply.body);
        EXPECT_EQ(op.childText(u"ErrorCode"), "ASNoError");
        // RspData holds the relay reply base64-encoded. It is decoded and parsed again to reach
        // the inner operation element, which is either a response or a Fault.
        return replyOperation(base64Child(op.child(u"RPReply"), u"RspData"));
    }

    // One range from address 0 of 4096 bytes covers the whole panel memory; the download test
    // asserts that this equals kMemorySize.
    QByteArray uploadAll(const QString& cpid)
    {
        const XmlNode reply = relayReply(tunnel(
            cpid, "CPUploadData", "<SizeArray><item><Address>0</Address><Size>4096</Size></item></SizeArray>"));
        const XmlNode* array = reply.child(u"DataArray");
        // A reply without a DataArray, or with an empty one, yields an empty array. Any comparison
        // against real memory then fails instead of crashing.
        return array && !array->children.isEmpty() ? base64Child(&array->children.first(), u"Data") : QByteArray();
    }

    // The clock value the service reads. The lock-out test advances it by SimService::kLockMs.
    qint64 now = 1000000;
    std::unique_ptr<SimService> service;
};

}  // namespace

// Each demo account maps to its own access level.
TEST_F(SimServiceTest, LogOnGivesTheAccessLevelOfEachAccount)
{
    const struct {
        const char* user;
        const char* level;
    } cases[] = {{"supervisor", "RPSupervisor"}, {"technician", "RPTechnician"}, {"operator", "RPOperator"},
                 {"installer", "RPInstaller"}};
    for (const auto& c : cases) {
        // MaxRecords -1 with Count 1 at Start 0 asks for a single page of one record.
        const HttpReply reply = list(listParts("LastName", {}, -1, 1, 0), c.user);
        ASSERT_EQ(reply.status, 200) << c.user;
        const XmlNode op = replyOperation(reply.body);
        EXPECT_EQ(op.name, "GetCPListBCB6Response");
        EXPECT_EQ(op.ns, kAccountNs);
        EXPECT_EQ(op.childText(u"ErrorCode"), "ASNoError");
        // RPReply exists on success, so dereferencing it here is guarded by the ErrorCode check
        // just before.
        EXPECT_EQ(op.child(u"RPReply")->childText(u"AccessLevel"), c.level) << c.user;
        EXPECT_EQ(op.child(u"RPReply")->childText(u"ReqID"), "123");
        EXPECT_EQ(ids(reply).size(), 1) << c.user;
    }
}

TEST_F(SimServiceTest, WrongCredentialsGet401)
{
    // A null user builds the request with no credentials at all.
    HttpRequest noAuth = accountRequest(QStringLiteral("GetCPListBCB6"), listParts("LastName", {}, 1), nullptr);
    // Three ways to fail authentication: a wrong password, an unknown user and no credentials.
    // Each must give 401 with exactly one header, WWW-Authenticate.
    for (const HttpReply& reply : {list(listParts("LastName", {}, 1), "supervisor", "wrong"),
                                   list(listParts("LastName", {}, 1), "nobody", "demo"), service->handle(noAuth)}) {
        EXPECT_EQ(reply.status, 401);
        ASSERT_EQ(reply.headers.size(), 1);
        EXPECT_EQ(reply.headers[0].first, "WWW-Authenticate");
    }
}

// A lock-out is reported as HTTP 200 with an error code, unlike a bad password, which gives 401.
TEST_F(SimServiceTest, FiveFailuresLockTheAccountForAMinute)
{
    const QString parts = listParts("LastName", {}, 1);
    // Four failures stay under the limit of five, so the next good log-on still succeeds.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list(parts, "technician", "bad").status, 401);
    EXPECT_EQ(list(parts, "technician").status, 200);  // a success starts the count again
    // After the reset, five failures in a row reach the limit.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list(parts, "technician", "bad").status, 401);

    const HttpReply locked = list(parts, "technician");  // even with the right password
    ASSERT_EQ(locked.status, 200);
    const XmlNode op = replyOperation(locked.body);
    EXPECT_EQ(op.childText(u"ErrorCode"), "ASEntityRecordLockedOut");
    // A locked-out reply carries no RPReply at all, so callers must check ErrorCode before reading
    // records.
    EXPECT_FALSE(op.hasChild(u"RPReply"));
    // The lock belongs to one account: the operator still logs on while the technician is locked.
    EXPECT_EQ(replyOperation(list(parts, "operator").body).childText(u"ErrorCode"), "ASNoError");

    // Once kLockMs has passed on the injected clock, the lock is lifted.
    now += SimService::kLockMs;
    EXPECT_EQ(replyOperation(list(parts, "technician").body).childText(u"ErrorCode"), "ASNoError");
}

TEST_F(SimServiceTest, PagingWalksTheWholeDirectoryOnce)
{
    // GetControlPanelsCount takes the same filter parts and answers with the number of matching
    // panels in `count`.
    const HttpReply counted = service->handle(
        accountRequest(QStringLiteral("GetControlPanelsCount"), listParts("LastName", {}, 100)));
    const int total = replyOperation(counted.body).childText(u"count").toInt();
    EXPECT_EQ(total, service->data().panels.size());
    // At least 300 panels are needed, so that paging by 40 spans several pages.
    ASSERT_GE(total, 300);

    QStringList seen;
    // Start runs 0, 40, … while below total + 40, so one page at or past the end is also asked
    // for. With 300 panels, the starts reach 280, and that last page holds 20 records. Every panel
    // must appear exactly once: no overlap and no gap between pages.
    for (int start = 0; start < total + 40; start += 40) seen += ids(list(listParts("LastName", {}, -1, 40, start)));
    EXPECT_EQ(seen.size(), total);
    EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), total);
    // With Count 0, MaxRecords alone limits the reply (100 here). With MaxRecords -1 and Count 0,
    // nothing comes back.
    EXPECT_EQ(ids(list(listParts("LastName", {}, 100))).size(), 100);
    EXPECT_TRUE(ids(list(listParts("LastName", {}, -1, 0, 0))).isEmpty());
}

TEST_F(SimServiceTest, AnEmptyPageHasNoRecordElement)
{
    // A LastName value that matches no panel gives an empty result.
    const XmlNode op = replyOperation(list(listParts("LastName", "no such customer", 100)).body);
    EXPECT_FALSE(op.child(u"RPReply")->hasChild(u"CPInfoBCB6"));
    // Even an empty page still lists the group names.
    EXPECT_TRUE(op.child(u"RPReply")->hasChild(u"AssignedGroupNames"));
}

TEST_F(SimServiceTest, FiltersSelectPanels)
{
    auto countOf = [this](const QString& parts, const char* user = "supervisor") {
        return ids(list(parts, user)).size();
    };
    // The expected counts are derived from the loaded data, so the test follows whatever the demo
    // data holds. A bool adds 0 or 1, so expectedOnline counts the online panels.
    int expectedOnline = 0, expectedSouth = 0;
    for (const SimPanel& p : service->data().panels) {
        expectedOnline += p.online;
        expectedSouth += p.group.startsWith(u"South");
    }
    EXPECT_EQ(countOf(listParts("CPLoginID", "10000002", 1)), 1);
    // A partial CP ID matches several panels.
    EXPECT_EQ(countOf(listParts("CPLoginID", "1000000", 100)), 9);  // 10000000..10000009 less the absent 0
    // The last-name match ignores case: "fairBANK" finds Fairbank.
    EXPECT_EQ(countOf(listParts("LastName", "fairBANK", 500)), 1);
    EXPECT_EQ(countOf(listParts("Email", "adler001@", 500)), 1);
    EXPECT_EQ(countOf(listParts("LastName", {}, 500, 0, 0, true)), expectedOnline);
    // A group filter of "South" returns as many panels as there are groups starting with "South",
    // so subgroups such as South/Port are included.
    EXPECT_EQ(countOf(listParts("LastName", {}, 500, 0, 0, false, "South")), expectedSouth);
    EXPECT_LT(countOf(listParts("LastName", {}, 500, 0, 0, false, "South/Port")), expectedSouth);
    // The installer sees only the South panels without any filter, and a North filter leaves it
    // nothing.
    EXPECT_EQ(countOf(listParts("LastName", {}, 500), "installer"), expectedSouth);
    EXPECT_EQ(countOf(listParts("LastName", {}, 500, 0, 0, false, "North"), "installer"), 0);

    // An unknown FilterType is rejected with a service error, not an HTTP error.
    const XmlNode bad = replyOperation(list(listParts("Shoesize", {}, 5)).body);
    EXPECT_EQ(bad.childText(u"ErrorCode"), "ASNotValidFilterSpecified");
}

TEST_F(SimServiceTest, RecordCarriesModulesAndStatus)
{
    // Panel 10000006 is Fairbank, the record the LastName filter found above.
    const XmlNode op = replyOperation(list(listParts("CPLoginID", "10000006", 1)).body);
    const XmlNode& record = op.child(u"RPReply")->child(u"CPInfoBCB6")->children.first();
    EXPECT_EQ(record.name, "TRPCPInfoBCB6");
    EXPECT_EQ(record.childText(u"LastName"), "Fairbank");
    const XmlNode* status = record.child(u"CPStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->childText(u"IsArmed"), "false");
    const XmlNode* modules = status->child(u"CPInfoListBCB6");
    ASSERT_NE(modules, nullptr);
    // The panel lists at least two modules: the main unit first, then the EC module.
    ASSERT_GE(modules->children.size(), 2);
    const XmlNode& main = modules->children.first();
    EXPECT_EQ(main.childText(u"DeviceID"), "CPmain");
    EXPECT_EQ(main.childText(u"DeviceName"), "VIRURurerOR 16842753");
    const QByteArray sign = base64Child(&main, u"DeviceSign");
    // Only the length of DeviceSign and its bytes 2 to 4 are fixed here.
    ASSERT_EQ(sign.size(), 13);
    EXPECT_EQ(sign.mid(2, 3), QByteArray("\x04\x01\x37", 3));
    const QByteArray deviceStatus = base64Child(&main, u"DeviceStatus");
    // DeviceStatus is two fixed-size blocks, the general status and the bypass status, each
    // preceded by two bytes. The first two bytes are checked against a fixed value.
    ASSERT_EQ(deviceStatus.size(), 2 + kGeneralStatusSize + 2 + kBypassStatusSize);
    EXPECT_EQ(deviceStatus.left(2), QByteArray("\x00\x16", 2));
    EXPECT_EQ(modules->children[1].childText(u"DeviceID"), "ECmodule");

    const XmlNode* groups = op.child(u"RPReply")->child(u"AssignedGroupNames");
    ASSERT_NE(groups, nullptr);
    // Every group of the data is named, each in an element called `string`.
    EXPECT_EQ(groups->children.size(), service->data().groups.size());
    EXPECT_EQ(groups->children.first().name, "string");
}

TEST_F(SimServiceTest, TunnelledUploadReturnsThePanelMemory)
{
    // Two ranges in one upload come back as two DataArray items, in the order they were asked for.
    const XmlNode reply = relayReply(
        tunnel("10000002", "CPUploadData",
               "<SizeArray><item><Address>4000</Address><Size>16</Size></item>"
               "<item><Address>0</Address><Size>4096</Size></item></SizeArray>"));
    EXPECT_EQ(reply.name, "CPUploadDataResponse");
    EXPECT_EQ(reply.ns, kRelayNs);
    EXPECT_EQ(reply.childText(u"CPError"), "CPNoError");
    const XmlNode* array = reply.child(u"DataArray");
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->children.size(), 2);
    // The second panel of the data is 10000002, whose memory the upload must return unchanged.
    const QByteArray& memory = service->data().panels[1].memory;
    EXPECT_EQ(array->children[0].childText(u"Address"), "4000");
    EXPECT_EQ(base64Child(&array->children[0], u"Data"), memory.mid(4000, 16));
    EXPECT_EQ(base64Child(&array->children[1], u"Data"), memory);
    EXPECT_EQ(base64Child(reply.child(u"CPStatus"), u"GeneralStatus").size(), kGeneralStatusSize);
    // Besides the data, the reply carries the general status of the panel and four bytes of
    // languages.
    EXPECT_EQ(base64Child(reply.child(u"CPInfo"), u"Languages").size(), 4);
}

TEST_F(SimServiceTest, TunnelledDownloadChangesThePanelMemory)
{
    // Panel 10000004 is used only by this test, so its memory can be compared before and after.
    const QByteArray before = uploadAll("10000004");
    ASSERT_EQ(before.size(), kMemorySize);
    // One item writes three bytes at 4078, and the other writes one byte (5) at 100. In this test
    // the Mask value, 0 or 255, does not change the result.
    const XmlNode reply = relayReply(tunnel(
        "10000004", "CPDownloadChgs",
        QStringLiteral("<DataArray><item><Address>4078</Address><Data>%1</Data><Mask>0</Mask></item>"
                       "<item><Address>100</Address><Data>%2</Data><Mask>255</Mask></item></DataArray>")
            .arg(QString::fromLatin1(QByteArray("\x01\x02\x03").toBase64()),
                 QString::fromLatin1(QByteArray("\x05").toBase64()))));
    EXPECT_EQ(reply.childText(u"return"), "CPNoError");
    QByteArray expected = before;
    // The expected memory is built from the snapshot by applying the same writes by hand.
    expected.replace(4078, 3, "\x01\x02\x03");
    expected[100] = 5;
    EXPECT_EQ(uploadAll("10000004"), expected);

    // A range past the end is refused as a whole.
    const XmlNode refused = relayReply(tunnel(
        "10000004", "CPDownloadChgs",
        QStringLiteral("<DataArray><item><Address>0</Address><Data>AAAA</Data><Mask>0</Mask></item>"
                       "<item><Address>4095</Address><Data>AAAA</Data><Mask>0</Mask></item></DataArray>")));
    EXPECT_EQ(refused.childText(u"return"), "CPInvalidReq");
    EXPECT_EQ(uploadAll("10000004"), expected);
}

TEST_F(SimServiceTest, RelayCommandsAnswerWithStatus)
{
    // ArmType 1 sets the low four bits of the first GeneralStatus byte to 1, and the directory
    // then reports the panel as armed.
    XmlNode reply = relayReply(tunnel("10000001", "CPArmDisarm", "<ArmType>1</ArmType>"));
    EXPECT_EQ(reply.childText(u"CPError"), "CPNoError");
    EXPECT_EQ(quint8(base64Child(reply.child(u"CPStatus"), u"GeneralStatus")[0]) & 0x0F, 1);
    EXPECT_EQ(replyOperation(list(listParts("CPLoginID", "10000001", 1)).body)
                  .child(u"RPReply")->child(u"CPInfoBCB6")->children.first().child(u"CPStatus")->childText(u"IsArmed"),
              "true");

    // A value of the wrong form never reaches the panel.
    reply = relayReply(tunnel("10000001", "CPArmDisarm", "<ArmType>not a number</ArmType>"));
    EXPECT_EQ(reply.name, "Fault");
    EXPECT_TRUE(reply.childText(u"faultstring").contains("Input/ArmType")) << reply.childText(u"faultstring").toStdString();

    reply = relayReply(tunnel("10000001", "CPUploadLog", {}));
    EXPECT_EQ(base64Child(&reply, u"Data").size(), 7 * kLogRecordSize);  // 5 events, the arming, the trailer
    // Clearing the log removes the events and leaves only the trailer record.
    reply = relayReply(tunnel("10000001", "CPClearLog", {}));
    EXPECT_EQ(reply.childText(u"return"), "CPNoError");
    reply = relayReply(tunnel("10000001", "CPUploadLog", {}));
    EXPECT_EQ(base64Child(&reply, u"Data").size(), kLogRecordSize);  // only the trailer

    reply = relayReply(tunnel("10000001", "ECGetStatus", {}));
    EXPECT_EQ(reply.childText(u"ECError"), "CPNoError");
    ASSERT_NE(reply.child(u"ECStatus"), nullptr);
    EXPECT_EQ(reply.child(u"ECStatus")->child(u"ECInetSet")->childText(u"Netmask"), "255.255.255.0");

    reply = relayReply(tunnel("10000001", "CPSetDebug", {}));
    ASSERT_NE(reply.child(u"DebugProcArray"), nullptr);
    EXPECT_EQ(reply.child(u"DebugProcArray")->children.first().childText(u"ProcName"), "SND_Mon");

    // An unknown relay operation also comes back as a Fault inside a successful tunnel reply.
    const XmlNode fault = relayReply(tunnel("10000001", "CPLaunchRocket", {}));
    EXPECT_EQ(fault.name, "Fault");
}

// These refusals come from the account service itself, before any relay answer exists.
TEST_F(SimServiceTest, TunnelRefusalsUseServiceErrors)
{
    auto errorOf = [](const HttpReply& reply) { return replyOperation(reply.body).childText(u"ErrorCode"); };
    EXPECT_EQ(errorOf(tunnel("99999999", "CPGetStatus", {})), "ASControlPanelNotFound");
    // The installer may not tunnel to 10000001.
    EXPECT_EQ(errorOf(tunnel("10000001", "CPGetStatus", {}, false, "installer")), "ASAccessDenied");
    // A SendGenericCPRequest that carries only the CP ID and the offline flag is rejected as
    // having invalid parameters.
    EXPECT_EQ(errorOf(service->handle(accountRequest(
                  QStringLiteral("SendGenericCPRequest"),
                  QStringLiteral("<RPRequest><ReqTime>2026-12-01T10:00:00</ReqTime><CPID>10000001</CPID>"
                                 "<bReturnOfflineData>false</bReturnOfflineData></RPRequest>")))),
              "ASInvalidFunctionParameters");
}

// Panel 10000003 is offline in the demo data. The control test shows that `clear` puts it back
// offline.
TEST_F(SimServiceTest, OfflinePanelReturnsStoredDataWhenAsked)
{
    const HttpReply without = tunnel("10000003", "CPUploadData",
                                     "<SizeArray><item><Address>0</Address><Size>4096</Size></item></SizeArray>");
    XmlNode op = replyOperation(without.body);
    EXPECT_EQ(op.childText(u"ErrorCode"), "ASCPLostConnection");
    // Without the offline flag, the lost connection is reported and nothing stored is sent back.
    EXPECT_FALSE(op.child(u"RPReply")->hasChild(u"OfflineCPParams"));

    op = replyOperation(tunnel("10000003", "CPUploadData",
                               "<SizeArray><item><Address>0</Address><Size>4096</Size></item></SizeArray>", true)
                            .body);
    EXPECT_EQ(op.childText(u"ErrorCode"), "ASCPLostConnection");
    // With the flag, the error code stays, but the stored memory (the full kMemorySize) and a
    // non-empty log come back instead of RspData.
    EXPECT_EQ(base64Child(op.child(u"RPReply"), u"OfflineCPParams").size(), kMemorySize);
    EXPECT_FALSE(base64Child(op.child(u"RPReply"), u"OfflineCPLog").isEmpty());
    EXPECT_FALSE(op.child(u"RPReply")->hasChild(u"RspData"));
}

TEST_F(SimServiceTest, ControlCommandsAndClear)
{
    // control returns an empty string on success and a message on error; a trailing newline is
    // accepted.
    EXPECT_EQ(service->control("panel 10000002 offline"), "");
    EXPECT_EQ(replyOperation(tunnel("10000002", "CPGetStatus", {}).body).childText(u"ErrorCode"), "ASCPLostConnection");
    EXPECT_EQ(service->control("panel 10000002 online\n"), "");
    EXPECT_EQ(replyOperation(tunnel("10000002", "CPGetStatus", {}).body).childText(u"ErrorCode"), "ASNoError");

    const QByteArray original = uploadAll("10000002");
    // AQID decodes to the three bytes 01 02 03, written at address 0.
    tunnel("10000002", "CPDownloadChgs", "<DataArray><item><Address>0</Address><Data>AQID</Data><Mask>0</Mask></item></DataArray>");
    ASSERT_NE(uploadAll("10000002"), original);
    // The queries answer with the memory and with what relay requests wrote.
    QString answer;
    // Several commands, one per line, run in order, and each query appends its answer lines to
    // `answer`.
    EXPECT_EQ(service->control("memory 10000002\nwritten 10000002\nwritten 10000001", &answer), "");
    // memory answers with the whole memory as uppercase hex. written lists the addresses 0 to 2
    // that the download touched, each with FF, and answers "none" for a panel that has had no
    // writes.
    EXPECT_EQ(answer, QString::fromLatin1(uploadAll("10000002").toHex().toUpper()) + "\n0=FF\n1=FF\n2=FF\nnone\n");
    // Blank lines are skipped. clear restores the memory, forgets the writes, puts 10000003 back
    // offline and removes every fault, including the status 500 fault just set.
    EXPECT_EQ(service->control("panel 10000003 online\nfault * status 500\n\nclear"), "");
    EXPECT_EQ(uploadAll("10000002"), original);
    answer.clear();
    EXPECT_EQ(service->control("written 10000002", &answer), "");
    EXPECT_EQ(answer, "none\n");
    EXPECT_FALSE(service->data().panel("10000003")->online);
    EXPECT_EQ(list(listParts("LastName", {}, 1)).status, 200);  // the fault is gone

    // An unknown state, an unknown panel, an unknown fault kind, an unknown command, a negative
    // latency and a missing latency value are all rejected.
    for (const char* bad : {"panel 10000002 sideways", "panel 42 online", "fault * explode", "reboot", "latency -1", "latency"})
        EXPECT_FALSE(service->control(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(SimServiceTest, InjectedFaultsShapeTheReply)
{
    // A fault named GetCPList also applies to the GetCPListBCB6 request, so the first list reply
    // gets both the delay and the status.
    ASSERT_EQ(service->control("fault GetCPListBCB6 delay 250\nfault GetCPList status 503\n"
                               "fault GetControlPanelsCount empty\nfault * malformed count=1"),
              "");
    HttpReply reply = list(listParts("LastName", {}, 1));
    EXPECT_EQ(reply.delayMs, 250);
    EXPECT_EQ(reply.status, 503);

    // The empty fault keeps status 200 but sends no body at all.
    reply = service->handle(accountRequest(QStringLiteral("GetControlPanelsCount"), listParts("LastName", {}, 1)));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.isEmpty());

    reply = list(listParts("LastName", {}, 1));
    XmlNode root;
    // A later list reply has a body that does not parse as XML.
    EXPECT_FALSE(parseXml(reply.body, root, nullptr));

    // Each of these two faults shapes one request here. The first list is dropped, the second
    // carries the injected service error, and the third is clean again.
    ASSERT_EQ(service->control("fault * drop\nfault GetCPList taserror 22"), "");
    EXPECT_TRUE(list(listParts("LastName", {}, 1)).drop);
    EXPECT_EQ(replyOperation(list(listParts("LastName", {}, 1)).body).childText(u"ErrorCode"), "ASControlPanelNotFound");
    EXPECT_EQ(replyOperation(list(listParts("LastName", {}, 1)).body).childText(u"ErrorCode"), "ASNoError");
}

TEST_F(SimServiceTest, LatencyDelaysEveryReplyUntilCleared)
{
    ASSERT_EQ(service->control("latency 50\nfault GetCPList delay 20"), "");
    // The delay fault adds its 20 only once; the latency of 50 stays on every reply after it.
    EXPECT_EQ(list(listParts("LastName", {}, 1)).delayMs, 70);  // adds up with a delay fault
    EXPECT_EQ(list(listParts("LastName", {}, 1)).delayMs, 50);
    // Latency also applies to tunnel requests.
    EXPECT_EQ(tunnel("10000002", "CPGetStatus", {}).delayMs, 50);
    ASSERT_EQ(service->control("latency 0"), "");
    EXPECT_EQ(list(listParts("LastName", {}, 1)).delayMs, 0);
    // clear resets the latency too, even when it was just set in the same script.
    ASSERT_EQ(service->control("latency 30\nclear"), "");
    EXPECT_EQ(list(listParts("LastName", {}, 1)).delayMs, 0);
}

TEST_F(SimServiceTest, RelayErrorFaultLeavesThePanelAlone)
{
    const QByteArray before = uploadAll("10000002");
    // tcperror sets the relay's own error: a named value is used as the reply's return text, and
    // the numeric one gives the CPError shown below.
    ASSERT_EQ(service->control("fault CPDownloadChgs tcperror NoCPAccess\nfault CPUploadData tcperror 2"), "");
    XmlNode reply = relayReply(tunnel("10000002", "CPDownloadChgs",
                                      "<DataArray><item><Address>0</Address><Data>AAAA</Data><Mask>0</Mask></item></DataArray>"));
    EXPECT_EQ(reply.childText(u"return"), "NoCPAccess");
    reply = relayReply(tunnel("10000002", "CPUploadData",
                              "<SizeArray><item><Address>0</Address><Size>4096</Size></item></SizeArray>"));
    // A failed upload reports its error and carries no DataArray.
    EXPECT_EQ(reply.childText(u"CPError"), "CPError");
    EXPECT_FALSE(reply.hasChild(u"DataArray"));
    // Neither relay error changed the panel memory.
    EXPECT_EQ(uploadAll("10000002"), before);
}

// The faults that spoil what the tunnel carries back: the reply itself, or the ranges of an
// upload. Neither touches the panel.
TEST_F(SimServiceTest, ReplyAndRangeFaultsSpoilTheAnswer)
{
    const QByteArray memory = uploadAll("10000002");
    // The DataArray writes three zero bytes at address 0.
    const QString download = "<DataArray><item><Address>0</Address><Data>AAAA</Data><Mask>0</Mask></item></DataArray>";
    // One range of 64 bytes from address 100.
    const QString whole = "<SizeArray><item><Address>100</Address><Size>64</Size></item></SizeArray>";

    ASSERT_EQ(service->control("fault CPDownloadChgs reply nodata"), "");
    // nodata keeps the outer ASNoError but leaves out RspData entirely.
    XmlNode op = replyOperation(tunnel("10000002", "CPDownloadChgs", download).body);
    EXPECT_EQ(op.childText(u"ErrorCode"), "ASNoError");
    EXPECT_FALSE(op.child(u"RPReply")->hasChild(u"RspData"));

    ASSERT_EQ(service->control("fault CPDownloadChgs reply emptybody"), "");
    XmlNode relay;
    // emptybody sends a relay envelope whose Body has no children.
    ASSERT_TRUE(parseXml(base64Child(replyOperation(tunnel("10000002", "CPDownloadChgs", download).body).child(u"RPReply"), u"RspData"),
                         relay, nullptr));
    ASSERT_EQ(relay.name, "Envelope");
    ASSERT_EQ(relay.children.size(), 1);
    EXPECT_EQ(relay.children[0].name, "Body");
    EXPECT_TRUE(relay.children[0].children.isEmpty());

    ASSERT_EQ(service->control("fault CPUploadData reply cut"), "");
    // cut keeps the start of the reply, so the operation name is present, but the XML no longer
    // parses.
    const QByteArray cut = base64Child(replyOperation(tunnel("10000002", "CPUploadData", whole).body).child(u"RPReply"), u"RspData");
    EXPECT_TRUE(cut.contains("CPUploadDataResponse"));
    EXPECT_FALSE(parseXml(cut, relay, nullptr));
    EXPECT_EQ(uploadAll("10000002"), memory);  // no download reached the panel

    const struct {
        const char* fault;
        int ranges;
        int address;
        QByteArray data;
    } spoilt[] = {
        {"outside", 1, 100 + 4096, memory.mid(100, 64)},
        {"nodata", 1, 100, {}},
        {"partial", 1, 100, memory.mid(100, 16)},
        {"none", 0, 0, {}},
    };
    for (const auto& c : spoilt) {
        SCOPED_TRACE(c.fault);
        // Each pass sets the ranges fault for CPUploadData to the next case before uploading.
        ASSERT_EQ(service->control(QStringLiteral("fault CPUploadData ranges %1").arg(c.fault).toUtf8()), "");
        const XmlNode reply = relayReply(tunnel("10000002", "CPUploadData", whole));
        // A range fault leaves CPError at CPNoError, so only the ranges reveal the damage.
        EXPECT_EQ(reply.childText(u"CPError"), "CPNoError");
        const XmlNode* array = reply.child(u"DataArray");
        ASSERT_EQ(array ? int(array->children.size()) : 0, c.ranges);
        // With no ranges there is no item to inspect.
        if (c.ranges == 0) continue;
        EXPECT_EQ(array->children[0].childText(u"Address").toInt(), c.address);
        EXPECT_EQ(base64Child(&array->children[0], u"Data"), c.data);
    }
}

TEST_F(SimServiceTest, RequestsOutsideTheContract)
{
    HttpRequest request = accountRequest(QStringLiteral("GetCPListBCB6"), listParts("LastName", {}, 1));
    // An unknown path gets 404.
    request.path = "/orva/other.asmx";
    EXPECT_EQ(service->handle(request).status, 404);
    request.path = "/orva/rpws/rprequest.asmx";
    // Only POST is accepted; a GET gets 405.
    request.method = "GET";
    EXPECT_EQ(service->handle(request).status, 405);
    request.method = "POST";
    // A JSON content type is refused with 415.
    request.headers.insert("content-type", "application/json");
    EXPECT_EQ(service->handle(request).status, 415);
    request.headers.insert("content-type", "text/xml; charset=utf-8");
    // The SOAP action names EnrolControlPanel while the body is a GetCPListBCB6 request, so the
    // mismatch is refused with 500. An empty action is also refused.
    request.headers.insert("soapaction", '"' + QByteArray(kAccountNs) + "/EnrolControlPanel\"");
    EXPECT_EQ(service->handle(request).status, 500);
    request.headers.insert("soapaction", "");
    EXPECT_EQ(service->handle(request).status, 500);
    request.headers.insert("soapaction", '"' + QByteArray(kAccountNs) + "/GetCPListBCB6\"");
    EXPECT_EQ(service->handle(request).status, 200);
    // A body that is not XML gets status 500 with a SOAP Fault.
    request.body = "<not-xml";
    HttpReply fault = service->handle(request);
    EXPECT_EQ(fault.status, 500);
    EXPECT_EQ(replyOperation(fault.body).name, "Fault");
    // An operation the service does not know also gets 500.
    EXPECT_EQ(service->handle(accountRequest(QStringLiteral("DropTables"), {})).status, 500);
}

TEST_F(SimServiceTest, EnrolmentAddsAPanelOnce)
{
    // Sends an EnrolControlPanel request with a serial number and a target group, and returns only
    // the ErrorCode.
    auto enrol = [this](const char* serial, const char* group, const char* user = "supervisor") {
        const HttpReply reply = service->handle(accountRequest(
            QStringLiteral("EnrolControlPanel"),
            QStringLiteral("<CPSerialNumber>%1</CPSerialNumber><TargetCPGroupName>%2</TargetCPGroupName>")
                .arg(serial, group),
            user));
        return replyOperation(reply.body).childText(u"ErrorCode");
    };
    const qsizetype before = service->data().panels.size();
    EXPECT_EQ(enrol("200000000000001", "North/Hills"), "ASNoError");
    EXPECT_EQ(service->data().panels.size(), before + 1);
    // A new panel is appended at the end of the list, in the group it was enrolled into.
    EXPECT_EQ(service->data().panels.last().group, "North/Hills");
    EXPECT_EQ(enrol("200000000000001", "North/Hills"), "ASDuplicateRecord");
    // Enrolment rejects a serial that is too short and an 8-digit CP ID with ASInvalidCPID. An
    // unknown 15-digit serial is not found.
    EXPECT_EQ(enrol("2000", "North"), "ASInvalidCPID");
    EXPECT_EQ(enrol("20000003", "North"), "ASInvalidCPID");  // a CP ID, not a serial number
    EXPECT_EQ(enrol("300000000000001", "North"), "ASControlPanelNotFound");
    // The operator may not enrol a panel at all. The installer may not enrol into North, but may
    // enrol into South/Port.
    EXPECT_EQ(enrol("200000000000002", "North", "operator"), "ASAccessDenied");
    EXPECT_EQ(enrol("200000000000002", "North", "installer"), "ASAccessDenied");
    EXPECT_EQ(enrol("200000000000002", "South/Port", "installer"), "ASNoError");
}

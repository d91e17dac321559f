// TAccountService::RunAccountRequest against a canned HTTP server: what is sent, what the replies
// change, and the failure texts and codes.
#include "tests/support/QtPrinters.h"
#include "tests/support/FakeHttpServer.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "service/AccountRequests.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Wraps a body in a SOAP envelope and Body element. Every canned reply below is built through it,
// so the service always parses a complete SOAP document.
QByteArray envelope(const QByteArray& body)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
           + body + "</soap:Body></soap:Envelope>";
}

// Builds a successful GetCPListBCB6 reply with ErrorCode ASNoError, a fixed report time, the given
// access level, the records inside CPInfoBCB6 and the group names inside AssignedGroupNames. With
// the default empty groups the element is still present but has no children.
QByteArray listReply(const QByteArray& level, const QByteArray& records, const QByteArray& groups = {})
{
    return envelope(R"(<GetCPListBCB6Response xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode><RPReply>)"
                    "<RepTime>2024-05-01T10:30:00Z</RepTime><AccessLevel>" + level + "</AccessLevel>"
                    "<CPInfoBCB6>" + records + "</CPInfoBCB6>"
                    "<AssignedGroupNames>" + groups + "</AssignedGroupNames></RPReply></GetCPListBCB6Response>");
}

// Builds a reply for any operation that holds only an ErrorCode. The code may be a symbolic name
// such as ASAccessDenied or a bare number such as "80"; the failure tests check how each form
// becomes text and a number.
QByteArray errorReply(const char* operation, const QByteArray& code)
{
    return envelope("<" + QByteArray(operation) + R"(Response xmlns="http://vantor.example/ORVA"><ErrorCode>)" + code
                    + "</ErrorCode></" + operation + "Response>");
}

// Builds one TCPInfo element of a panel's device list. sign and status are base64-encoded here, so
// callers pass raw bytes. DeviceName is added only for a non-null name and DeviceStatus only for a
// non-empty status, which lets cases build modules lacking either.
QByteArray module(const char* id, const QByteArray& sign, const QByteArray& status = {}, const char* name = nullptr)
{
    QByteArray m = "<TCPInfo><DeviceID>" + QByteArray(id) + "</DeviceID>";
    if (name) m += "<DeviceName>" + QByteArray(name) + "</DeviceName>";
    m += "<DeviceSign>" + sign.toBase64() + "</DeviceSign>";
    if (!status.isEmpty()) m += "<DeviceStatus>" + status.toBase64() + "</DeviceStatus>";
    return m + "</TCPInfo>";
}

// A 13-byte signature: "S5", then version bytes 05 02 06, then `tag` at byte 11.
QByteArray signature(char tag)
{
    QByteArray s = QByteArray::fromHex("5335050206000000000000000000");
    // The hex holds 14 bytes, so cutting to 13 drops one trailing zero before byte 11 is
    // overwritten with the tag.
    s.resize(13);
    s[11] = tag;
    return s;
}

// Each test gets a fresh fake server, data module and service. SetUp points the connection at the
// server with fixed credentials and fills the two status buffers with filler so a test can see
// exactly which bytes a reply overwrote.
class AccountRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.Connection.OrvaURL = server.url();
        service.Connection.OrvaUserName = "installer";
        service.Connection.OrvaPassword = "demo";
        // Four 'g' and three 'b' bytes: any of these left in place after a run means the service
        // did not write that position.
        service.GeneralStatusBuf = QByteArray(4, 'g');
        service.BypassStatusBuf = QByteArray(3, 'b');
        data.UserLevel = 0;
    }

    // RunAccountRequest takes data and buf by reference and writes results back into them, such as
    // the count into buf or the error text into data. The copies are kept in members so the test
    // can read them after the call.
    bool run(int kind, QByteArray requestData, QByteArray buf = {})
    {
        lastData = requestData;
        lastBuf = buf;
        return service.RunAccountRequest(kind, lastData, lastBuf);
    }

    // index counts the requests the server has received since the fixture was built, in the order
    // they arrived.
    QByteArray sentBody(size_t index = 0) const { return server.received().at(index).body; }

    FakeHttpServer server;
    // Declared before service because members are initialised in declaration order and service is
    // built from a host over this data module.
    TData1 data{nullptr, DataModuleFolders{.program = {}, .user = {}, .openSettings = false}};
    // The user level the service derives from a reply is written through this host into
    // data.UserLevel, as AccessLevelBecomesTheUserLevel checks.
    TAccountService service{DataModuleHost(data)};
    QByteArray lastData;
    QByteArray lastBuf;
};

} // namespace

// buf is read either as key=value lines, split on "\n" or "\r\n", or as a bare record count. Lines
// give MaxRecords -1 with Count and Start, and a missing Count becomes 10. Text that is neither
// form gives MaxRecords 100 with zero Count and Start, and a bare number becomes MaxRecords alone.
TEST_F(AccountRequests, ListRequestFieldsFromBufAndFindChoices)
{
    struct Case {
        QByteArray buf;
        QByteArray expected;
    };
    const Case cases[] = {
        {"Count=20\nStart=40", "<MaxRecords>-1</MaxRecords><Count>20</Count><Start>40</Start>"},
        {"Start=5\r\nOther=1", "<MaxRecords>-1</MaxRecords><Count>10</Count><Start>5</Start>"},
        {"abc", "<MaxRecords>100</MaxRecords><Count>0</Count><Start>0</Start>"},
        {"25", "<MaxRecords>25</MaxRecords>"},
    };
    // Set once for all cases; for every buf the body must then hold OnlineOnly true, CPTypeFilter
    // -1 and group North.
    service.FindChoices = {2, true, 1, "North"};
    for (const Case& c : cases) {
        // The server answers requests from its queue in order, so one reply is queued per case and
        // back() reads the request just made.
        server.queue({200, listReply("RPOperator", "")});
        EXPECT_TRUE(run(akGetCPList, "smi", c.buf)) << service.LastAccountError.toStdString();
        const QByteArray body = server.received().back().body;
        EXPECT_TRUE(body.contains(c.expected)) << c.buf.constData() << "\n" << body.constData();
        EXPECT_TRUE(body.contains("<FilterType>WebLoginID</FilterType><FilterValue>smi</FilterValue>"));
        EXPECT_TRUE(body.contains("<OnlineOnly>true</OnlineOnly><CPTypeFilter>-1</CPTypeFilter><CPGrpFilter>North</CPGrpFilter>"));
        EXPECT_TRUE(body.contains("<ReqID>123</ReqID>"));
    }
    // Only the first request's header is checked; the SOAPAction is the namespace followed by the
    // operation name.
    EXPECT_TRUE(server.received().front().head.contains("SOAPAction: \"http://vantor.example/ORVA/GetCPListBCB6\""));
}

// Each AccessLevel text becomes a fixed user level; AUReadOnly shares level 1 with RPSupervisor.
TEST_F(AccountRequests, AccessLevelBecomesTheUserLevel)
{
    const std::pair<QByteArray, int> cases[] = {
        {"RPSupervisor", 1}, {"RPTechnician", 2}, {"RPOperator", 4}, {"RPInstaller", 17}, {"AUReadOnly", 1}};
    for (const auto& [level, userLevel] : cases) {
        // Reset to 99 each round so a level left over from the previous case cannot pass the
        // check.
        data.UserLevel = 99;
        server.queue({200, listReply(level, "", "<string>North</string><string>South</string>")});
        ASSERT_TRUE(run(akGetCPList, "", "Count=1\nStart=0"));
        EXPECT_EQ(data.UserLevel, userLevel) << level.constData();
        EXPECT_EQ(service.GroupNames, (QStringList{"North", "South"}));
        EXPECT_EQ(service.AccountStatusText, "CP List Gotten");
    }
}

// Each TRPCPInfoBCB6 record becomes a node whose Text is the CPID and whose nine children are the
// CPID, last name, version text, the tag byte in upper-case hex, armed, trouble, the composed
// signature, the communicator status and the device name. A record without CPStatus gets "Unknown"
// for both flags and empty signature fields.
TEST_F(AccountRequests, ListNodesHoldTheNineChildren)
{
    QTemporaryDir folder;
    // Record 200 has CfgSource RP and no main module, so its version text is taken from the
    // SWVersions section under its CPID, here "S4 4.01.02".
    data.Settings = std::make_unique<IniFile>(folder.filePath("Vantor.ini"));
    data.Settings->WriteString("SWVersions", "200", "S4 4.01.02");
    const QByteArray ecSign = QByteArray(13, '\x0e');
    const QByteArray records =
        "<TRPCPInfoBCB6><CPID>100</CPID><CfgSource>CP</CfgSource><LastName>Smith</LastName>"
        "<CPStatus><IsArmed>true</IsArmed><IsTrouble>false</IsTrouble><CPInfoListBCB6>"
        + module("CPmain", signature('\xab'), QByteArray::fromHex("000201020101ff"), "Main panel")
        + module("ECmodule", ecSign, "EC-OK") + module("HAmodule", QByteArray(13, '\x0a'))
        + module("GSMmodule", QByteArray(14, '\x01'))
        + "</CPInfoListBCB6></CPStatus></TRPCPInfoBCB6>"
          "<TRPCPInfoBCB6><CPID>200</CPID><CfgSource>RP</CfgSource><LastName>Jones</LastName></TRPCPInfoBCB6>";
    server.queue({200, listReply("RPTechnician", records)});
    // A bare "100" asks for up to 100 records, enough for both.
    ASSERT_TRUE(run(akGetCPList, "", "100")) << service.LastAccountError.toStdString();

    ASSERT_EQ(service.CPListNodes.Nodes.size(), 2u);
    const TCPListNode& first = service.CPListNodes.Nodes[0];
    EXPECT_EQ(first.Text, "100");
    // ASSERT so that the comparisons indexing into the children do not run on a short list.
    ASSERT_EQ(first.Children.size(), 9);
    // The composed signature is the main, EC and HA signatures in that order, 39 bytes. The GSM
    // module's 14-byte signature is not part of it.
    QByteArray composed = signature('\xab') + ecSign + QByteArray(13, '\x0a');
    EXPECT_EQ(first.Children, (QStringList{"100", "Smith", "S5 5.02.06", "AB", "Yes", "No",
                                           QString::fromLatin1(composed), "EC-OK", "Main panel"}));
    EXPECT_EQ(first.ChildBytes(cpcSignature), composed);
    EXPECT_EQ(service.CPListNodes.Nodes[1].Children,
              (QStringList{"200", "Jones", "S4 4.01.02", "", "Unknown", "Unknown", "", "", ""}));
    // A list does not touch the status of the connected panel.
    EXPECT_EQ(service.GeneralStatusBuf, QByteArray(4, 'g'));
}

// With SignatureTarget set, a list run writes the composed signature into the target, copies the
// main module's status blocks over the front of GeneralStatusBuf and BypassStatusBuf, and sets
// DetectedPanelType from the device name. LastStatusFound tells whether the blocks were read
// whole, missing or cut. Two bytes aabb over "gggg", for example, leave aabb followed by "gg".
TEST_F(AccountRequests, SignatureModeComposesTheSignatureAndReadsTheStatusBlocks)
{
    struct Case {
        const char* deviceName;
        QByteArray status;
        int panelType;
        QByteArray general;
        QByteArray bypass;
        TStatusFound found;
    };
    const Case cases[] = {
        {"VIRURurerOR", QByteArray::fromHex("0002aabb0103010203"), 10, QByteArray::fromHex("aabb") + "gg",
         QByteArray::fromHex("010203"), TStatusFound::Status},
        {"VIRURurerOR 16777217", QByteArray::fromHex("010401020304"), 15, "gggg", QByteArray::fromHex("010203"),
         TStatusFound::NoStatus},                                                                            // no general block
        {"VIRURurerOR 33554432", QByteArray::fromHex("0002"), 10, "gggg", "bbb", TStatusFound::CutStatus},  // two bytes: not read
        {"Other", QByteArray::fromHex("000901"), 11, "gggg", "bbb", TStatusFound::CutStatus},  // block runs past the end
        {"Other", QByteArray::fromHex("0002aabb01050102"), 11, QByteArray::fromHex("aabb") + "gg", "bbb",
         TStatusFound::CutStatus},  // the bypass block is cut
        {"Other", QByteArray::fromHex("07000003aabbcc"), 11, QByteArray::fromHex("aabbcc") + "g", "bbb", TStatusFound::Status},
    };
    for (const Case& c : cases) {
        service.GeneralStatusBuf = QByteArray(4, 'g');
        service.BypassStatusBuf = QByteArray(3, 'b');
        // One node with nine empty children is selected so the service has a place to store the
        // communicator's status text, checked below.
        service.CPListNodes.Nodes = {TCPListNode{"100", QStringList(9, QString())}};
        service.CPListNodes.Selected = 0;
        const QByteArray record = "<TRPCPInfoBCB6><CPID>100</CPID><CfgSource>CP</CfgSource><CPStatus><IsArmed>false</IsArmed>"
                                  "<IsTrouble>false</IsTrouble><CPInfoListBCB6>"
                                  + module("CPmain", signature('\x01'), c.status, c.deviceName)
                                  + module("ECmodule", QByteArray(20, '\x0e'), "EC") + "</CPInfoListBCB6></CPStatus></TRPCPInfoBCB6>";
        server.queue({200, listReply("RPInstaller", record)});
        // target is a local of each round, so the check that SignatureTarget is reset to null
        // afterwards shows the service holds no pointer to it past the call.
        QByteArray target;
        service.SignatureTarget = &target;
        ASSERT_TRUE(run(akGetCPList, "100", "")) << service.LastAccountError.toStdString();
        EXPECT_EQ(service.SignatureTarget, nullptr);
        EXPECT_EQ(service.DetectedPanelType, c.panelType) << c.deviceName;
        // A longer communicator signature makes the composed one its length + 15 long.
        QByteArray expected = signature('\x01') + QByteArray(2, 0) + QByteArray(20, '\x0e');
        EXPECT_EQ(target, expected);
        EXPECT_EQ(service.GeneralStatusBuf, c.general) << c.status.toHex().constData();
        EXPECT_EQ(service.BypassStatusBuf, c.bypass) << c.status.toHex().constData();
        EXPECT_EQ(service.LastStatusFound, c.found) << c.status.toHex().constData();
        EXPECT_EQ(service.CPListNodes.Nodes[0].Children[cpcECStatus], "EC");
        // In this mode data is sent as a CPLoginID filter and the record count asked is
        // SignatureRecordsAsked, whatever buf holds.
        EXPECT_TRUE(server.received().back().body.contains(
            "<FilterType>CPLoginID</FilterType><FilterValue>100</FilterValue><MaxRecords>" +
            QByteArray::number(SignatureRecordsAsked) + "</MaxRecords>"));
    }
}

// The service filters on IDs that start with the one asked for: the status, signature and type
// come only from the record of exactly that ID, wherever it stands in the reply; without it
// nothing is taken and the status is not found.
TEST_F(AccountRequests, SignatureModeTakesOnlyTheRecordOfExactlyThePanel)
{
    const auto record = [](const QByteArray& cpid, const QByteArray& status, const char* name) {
        return "<TRPCPInfoBCB6><CPID>" + cpid + "</CPID><CfgSource>CP</CfgSource><CPStatus><IsArmed>false</IsArmed>"
               "<IsTrouble>false</IsTrouble><CPInfoListBCB6>" + module("CPmain", signature('\x01'), status, name) +
               "</CPInfoListBCB6></CPStatus></TRPCPInfoBCB6>";
    };
    // "20001" starts with "2000", so a prefix filter returns it as well. Its device name would
    // give type 10 and its status eeee, so either value appearing means the wrong record was used.
    const QByteArray other = record("20001", QByteArray::fromHex("0002eeee"), "VIRURurerOR");
    const QByteArray own = record("2000", QByteArray::fromHex("00021111"), "Other");
    const struct {
        const char* name;
        QByteArray records;
        QByteArray general;
        int panelType;
        TStatusFound found;
    } cases[] = {
        {"longer ID first", other + own, QByteArray::fromHex("1111") + "gg", 11, TStatusFound::Status},
        {"own ID first", own + other, QByteArray::fromHex("1111") + "gg", 11, TStatusFound::Status},
        {"only a longer ID", other, "gggg", 0, TStatusFound::NoRecord},
        {"no record", "", "gggg", 0, TStatusFound::NoRecord},
    };
    for (const auto& c : cases) {
        service.GeneralStatusBuf = QByteArray(4, 'g');
        service.BypassStatusBuf = QByteArray(3, 'b');
        // Reset so the NoRecord cases can show the type left at 0.
        service.DetectedPanelType = 0;
        server.queue({200, listReply("RPInstaller", c.records)});
        // Preset text that stays in place exactly when no record of the asked ID was found.
        QByteArray target("untouched");
        service.SignatureTarget = &target;
        ASSERT_TRUE(run(akGetCPList, "2000", "Timer")) << c.name;
        EXPECT_EQ(service.GeneralStatusBuf, c.general) << c.name;
        EXPECT_EQ(service.DetectedPanelType, c.panelType) << c.name;
        EXPECT_EQ(service.LastStatusFound, c.found) << c.name;
        EXPECT_EQ(target == "untouched", c.found == TStatusFound::NoRecord) << c.name;
    }
}

// HTTP 401 maps to message 62, and 404 and 405 map to message 61. Other HTTP failures keep the
// status line as text with the status as code. Service error names become "ORVA Error n: Name"
// without the AS prefix, an unknown numeric code keeps only its number, and an empty 200 body is
// code 501. Every failure leaves LastAccountResult false and buf empty.
TEST_F(AccountRequests, FailureTextsAndCodes)
{
    struct Case {
        FakeHttpServer::Reply reply;
        QString text;
        int code;
    };
    // The mark in message 93 is filled with the user name set in SetUp.
    const QString locked = ReplaceMark(MessageText(93), "installer");
    const Case cases[] = {
        {{401, ""}, MessageText(62), 401},
        {{404, ""}, MessageText(61), 404},
        {{405, ""}, MessageText(61), 405},
        {{500, "<fault/>"}, "HTTP/1.1 500 Internal Server Error", 500},
        {{200, errorReply("GetControlPanelsCount", "ASControlPanelNotFound")}, "ORVA Error 22: CustomerNotFound", 22},
        {{200, errorReply("GetControlPanelsCount", "80")}, "ORVA Error 80", 80},
        {{200, errorReply("GetControlPanelsCount", "ASEntityRecordLockedOut")}, locked, 55},
        {{200, ""}, "The service sent an empty reply.", 501},
    };
    for (const Case& c : cases) {
        server.queue(c.reply);
        EXPECT_FALSE(run(akGetCPCount, ""));
        EXPECT_EQ(service.LastAccountError, c.text);
        EXPECT_EQ(service.AccountErrorCode, c.code) << c.text.toStdString();
        EXPECT_FALSE(service.LastAccountResult);
        EXPECT_TRUE(lastBuf.isEmpty());
    }
    // A body that is not XML also counts as 501, with the parser's message as text.
    server.queue({200, "this is no envelope"});
    EXPECT_FALSE(run(akGetCPCount, ""));
    EXPECT_TRUE(service.LastAccountError.startsWith("Reply is not well-formed XML")) << service.LastAccountError.toStdString();
    EXPECT_EQ(service.AccountErrorCode, 501);
}

// An enrolment's error codes that a user can act on read as sentences of their own, in every
// place the failure is shown: the request's error, the text handed back and the status line. The
// same codes of another request keep the service's text.
TEST_F(AccountRequests, EnrolmentErrorsReadAsTheirOwnSentencesEverywhere)
{
    QString statusError;
    // Captures the error argument of the status callback, the third place the failure text must
    // show up.
    service.AccountStatusChanged = [&](const QString&, const QString& error) { statusError = error; };
    const struct {
        const char* name;
        int code;
        int message;  // -1: the service's text
    } cases[] = {
        {"ASInvalidCPID", 4, 107},         {"ASDuplicateRecord", 6, 106},         {"ASAccessDenied", 11, 108},
        {"ASControlPanelNotFound", 22, 105}, {"ASNoMoreCPsSupported", 46, 109}, {"ASMaxCPsPerGroupExceeded", 70, 111},
        {"ASSystemException", 29, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.queue({200, errorReply("EnrolControlPanel", c.name)});
        EXPECT_FALSE(run(akEnrolCP, "200000000000001"));
        // ASSystemException has no sentence of its own, so it keeps the service's text.
        const QString expected = c.message < 0 ? QStringLiteral("ORVA Error 29: SystemException") : MessageText(c.message);
        EXPECT_EQ(service.LastAccountError, expected);
        // For an enrolment the error text is also handed back through data.
        EXPECT_EQ(QString::fromUtf8(lastData), expected);
        EXPECT_EQ(statusError, expected);
        EXPECT_EQ(service.AccountErrorCode, c.code);
    }
    // The same code on a count request keeps the service's text, so the sentences apply only to
    // enrolment.
    server.queue({200, errorReply("GetControlPanelsCount", "ASAccessDenied")});
    EXPECT_FALSE(run(akGetCPCount, ""));
    EXPECT_EQ(service.LastAccountError, "ORVA Error 11: AccessDenied");
    EXPECT_EQ(statusError, "ORVA Error 11: AccessDenied");
}

// A reply that fails after its 200 status gives the transport's text, not "empty reply".
TEST_F(AccountRequests, FailureAfterStatus200GivesTheTransportText)
{
    // A well-formed reply with no error, so each failure below comes only from how it is
    // delivered.
    const QByteArray reply = errorReply("GetControlPanelsCount", "ASNoError");
    // With a 500 ms read timeout and a 1500 ms total, a reply that stalls fails on the read, while
    // one that keeps dripping stays under the read limit but runs past the total, giving the "1.5
    // seconds" text.
    service.Connection.ReceiveTimeout = 500;
    service.Connection.TotalTimeout = 1500;
    const struct {
        FakeHttpServer::Reply reply;
        QString text;
        // Cases that give no limit keep MaxReplySize.
        qsizetype limit = MaxReplySize;
    } cases[] = {
        {{.body = reply, .bodyBytesSent = 20, .stall = true}, "Read timed out"},
        {{.body = reply, .dripMs = 100}, "No complete reply within 1.5 seconds"},
        {{.body = reply, .withLength = false}, "The reply is longer than the limit of 100 bytes", 100},
    };
    for (const auto& c : cases) {
        // Set per case and restored below, so the later enrolment case is not held to 100 bytes.
        service.Connection.MaxReplyBytes = c.limit;
        server.queue(c.reply);
        EXPECT_FALSE(run(akGetCPCount, ""));
        EXPECT_EQ(service.LastAccountError, c.text);
        EXPECT_EQ(service.AccountErrorCode, 501);
    }
    service.Connection.MaxReplyBytes = MaxReplySize;
    // Twenty body bytes and then the connection closes without a stall, so the transport reports a
    // closed transfer.
    server.queue({.body = reply, .bodyBytesSent = 20});
    EXPECT_FALSE(run(akEnrolCP, "SN-1"));
    EXPECT_TRUE(service.LastAccountError.startsWith("transfer closed")) << service.LastAccountError.toStdString();
    EXPECT_EQ(lastData, service.LastAccountError.toUtf8());
}

TEST_F(AccountRequests, UnreachableServiceIs501WithTheTransportText)
{
    // Nothing is expected to listen on port 1 of the loopback address, so the connection itself
    // fails.
    service.Connection.OrvaURL = "http://127.0.0.1:1/orva/rpws/rprequest.asmx";
    EXPECT_FALSE(run(akEnrolCP, "SN-1"));
    EXPECT_EQ(service.AccountErrorCode, 501);
    EXPECT_FALSE(service.LastAccountError.isEmpty());
    EXPECT_FALSE(service.LastAccountError.startsWith("HTTP error"));
    EXPECT_EQ(lastData, service.LastAccountError.toUtf8());  // kinds 2 and 4 hand the text back in data
}

// A failed list must not replace the node tree, the group names or the user level set before it.
TEST_F(AccountRequests, FailedListLeavesTreeGroupsAndLevelAlone)
{
    service.CPListNodes.Nodes = {TCPListNode{"1", QStringList(9, "x")}};
    service.GroupNames = {"Old"};
    data.UserLevel = 4;
    server.queue({200, errorReply("GetCPListBCB6", "ASAccessDenied")});
    EXPECT_FALSE(run(akGetCPList, "", "Count=1\nStart=0"));
    EXPECT_EQ(service.LastAccountError, "ORVA Error 11: AccessDenied");
    EXPECT_EQ(service.CPListNodes.Nodes.size(), 1u);
    EXPECT_EQ(service.GroupNames, QStringList{"Old"});
    EXPECT_EQ(data.UserLevel, 4);
}

// data holds CPID=PassCode lines, and the first one is sent as the access. buf goes base64-encoded
// as ReqData and the flag as bReturnOfflineData. RspData is decoded back into data, and the CPID
// is kept as TunnelCPID.
TEST_F(AccountRequests, GenericRequestCarriesAccessAndPayload)
{
    server.queue({200, envelope(R"(<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode>
<RPReply><AccessLevel>RPInstaller</AccessLevel><RspData>)" + QByteArray("<answer/>").toBase64()
                                + "</RspData></RPReply></SendGenericCPRequestResponse>")});
    service.ReturnOfflineData = true;
    ASSERT_TRUE(run(akSendCPRequest, "100234=654321\n100235=1", "<relay/>")) << service.LastAccountError.toStdString();
    EXPECT_EQ(lastData, "<answer/>");
    EXPECT_EQ(service.AccountStatusText, "CP Command Done");
    const QByteArray body = sentBody();
    EXPECT_TRUE(body.contains("<CPID>100234</CPID><PassCode>654321</PassCode><ReqID>"));
    EXPECT_TRUE(body.contains("<ReqData>" + QByteArray("<relay/>").toBase64() + "</ReqData><bReturnOfflineData>true"));
    EXPECT_EQ(service.TunnelCPID, "100234");

    // Failure: the text goes back in data, the stored panel data into the offline buffers.
    server.queue({200, envelope(R"(<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASCPNeverConnected</ErrorCode>
<RPReply><AccessLevel>RPInstaller</AccessLevel><OfflineCPParams>AAEC</OfflineCPParams><OfflineCPLog>Aw==</OfflineCPLog></RPReply></SendGenericCPRequestResponse>)")});
    service.ReturnOfflineData = false;
    // Empty data reuses the access stored by the previous call, as the body check at the end
    // shows.
    EXPECT_FALSE(run(akSendCPRequest, "", "<relay/>"));
    EXPECT_EQ(lastData, "ORVA Error 21: CPNeverConnected");
    EXPECT_EQ(service.OfflineParamsBuf, QByteArray("\0\1\2", 3));
    EXPECT_EQ(service.OfflineLogBuf, "\x03");
    EXPECT_TRUE(sentBody(1).contains("<CPID>100234</CPID><PassCode>654321</PassCode>"));  // kept from before
}

TEST_F(AccountRequests, CountAndThreeLineConnectionOverride)
{
    // The stored URL leads nowhere, so success proves the three lines in data took its place for
    // this call.
    service.Connection.OrvaURL = "http://127.0.0.1:1/unused";
    server.queue({200, envelope(R"(<GetControlPanelsCountResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode><count>312</count></GetControlPanelsCountResponse>)")});
    // Lines are URL, user name and password; the last two form the Basic authorization header.
    const QByteArray connection = server.url().toUtf8() + "\nsupervisor\nsecret";
    ASSERT_TRUE(run(akGetCPCount, connection)) << service.LastAccountError.toStdString();
    // The count comes back in buf as decimal text and data is emptied.
    EXPECT_EQ(lastBuf, "312");
    EXPECT_TRUE(lastData.isEmpty());
    EXPECT_TRUE(server.received().front().head.contains("Authorization: Basic " + QByteArray("supervisor:secret").toBase64()));
    EXPECT_TRUE(sentBody().contains("<FilterType>LastName</FilterType><FilterValue></FilterValue>"));
}

// A host that records what the service asks of the program, and on which thread.
struct RecordingHost {
    int userLevel = 0;
    std::vector<std::thread::id> callers;
    // The lambdas capture this, so the RecordingHost must outlive any service built from this
    // host.
    TAccountHost host()
    {
        return {[this](const QString& cpId) {
                    callers.push_back(std::this_thread::get_id());
                    return "stored " + cpId;
                },
                [this](int level) {
                    callers.push_back(std::this_thread::get_id());
                    userLevel = level;
                }};
    }
};

// CfgSource RP without CPStatus, so the version child comes from the host's lookup.
const QByteArray recordWithoutMain = "<TRPCPInfoBCB6><CPID>300</CPID><CfgSource>RP</CfgSource><LastName>Lee</LastName></TRPCPInfoBCB6>";

// a uses the recording host and b is default-built. bystander shows that a's level goes to a's
// host, not to a data module.
TEST(AccountServices, TwoServicesKeepTheirOwnStateAndAskOnlyTheirHost)
{
    FakeHttpServer server;
    TData1 bystander{nullptr, DataModuleFolders{.program = {}, .user = {}, .openSettings = false}};
    bystander.UserLevel = 7;
    RecordingHost recordA;
    TAccountService a(recordA.host());
    TAccountService b;
    for (TAccountService* s : {&a, &b}) {
        s->Connection.OrvaURL = server.url();
        s->Connection.OrvaUserName = "installer";
    }
    server.queue({200, listReply("RPTechnician", recordWithoutMain, "<string>North</string>")});
    QByteArray filter, buf = "Count=1\nStart=0";
    ASSERT_TRUE(a.RunAccountRequest(akGetCPList, filter, buf)) << a.LastAccountError.toStdString();
    EXPECT_EQ(recordA.userLevel, ulTechnician);
    EXPECT_EQ(bystander.UserLevel, 7);  // the program-wide data module is not the service's
    ASSERT_EQ(a.CPListNodes.Nodes.size(), 1u);
    EXPECT_EQ(a.CPListNodes.Nodes[0].Children[cpcVersion], "stored 300");

    // b's request fails with 401 while a's earlier success must stay untouched.
    server.queue({401, ""});
    QByteArray otherFilter = "SN-1";
    b.TunnelCPID = "B";
    EXPECT_FALSE(b.RunAccountRequest(akGetCPList, otherFilter, buf));
    EXPECT_EQ(b.AccountErrorCode, 401);
    EXPECT_EQ(b.LastAccountError, MessageText(62));
    EXPECT_TRUE(b.CPListNodes.Nodes.empty());
    EXPECT_TRUE(b.GroupNames.isEmpty());
    // Nothing of b's failure reached a, and nothing of a's list reached b.
    EXPECT_TRUE(a.LastAccountResult);
    EXPECT_EQ(a.AccountErrorCode, 0);
    EXPECT_TRUE(a.LastAccountError.isEmpty());
    EXPECT_EQ(a.AccountStatusText, "CP List Gotten");
    EXPECT_EQ(a.GroupNames, QStringList{"North"});
    EXPECT_TRUE(a.TunnelCPID.isEmpty());
    EXPECT_EQ(a.CPListNodes.Nodes.size(), 1u);
}

// When AccountWorkerThread is the thread running the request, the parsed list is held back: no
// nodes, groups or host calls happen until ApplyPendingCPList runs, and then both host calls come
// from the thread that applied it.
TEST(AccountServices, ListOnTheWorkerWaitsForTheInterfaceThreadToApplyIt)
{
    FakeHttpServer server;
    RecordingHost record;
    TAccountService service(record.host());
    service.Connection.OrvaURL = server.url();
    server.queue({200, listReply("RPOperator", recordWithoutMain, "<string>South</string>")});
    bool ok = false;
    std::thread worker([&] {
        // Set inside the worker so the service sees its request running on the worker thread.
        service.AccountWorkerThread = QThread::currentThread();
        QByteArray filter, buf = "10";
        ok = service.RunAccountRequest(akGetCPList, filter, buf);
    });
    worker.join();
    ASSERT_TRUE(ok) << service.LastAccountError.toStdString();
    EXPECT_TRUE(service.CPListNodes.Nodes.empty());
    EXPECT_TRUE(service.GroupNames.isEmpty());
    EXPECT_TRUE(record.callers.empty());

    service.ApplyPendingCPList();
    ASSERT_EQ(service.CPListNodes.Nodes.size(), 1u);
    EXPECT_EQ(service.CPListNodes.Nodes[0].Children[cpcVersion], "stored 300");
    EXPECT_EQ(service.GroupNames, QStringList{"South"});
    EXPECT_EQ(record.userLevel, ulOperator);
    EXPECT_EQ(record.callers, std::vector<std::thread::id>(2, std::this_thread::get_id()));
    service.CPListNodes = {};
    // A second apply finds nothing pending and leaves the cleared tree empty.
    service.ApplyPendingCPList();  // applied once only
    EXPECT_TRUE(service.CPListNodes.Nodes.empty());
}

// A name without the marker gives 11 and the marker anywhere gives 10. A decimal number after it
// from 16777216 to 33554431 gives 15, while 33554432 and a hex form give 10.
TEST(AccountHelpers, PanelTypeFromDeviceName)
{
    const std::pair<const char*, int> names[] = {
        {"Plain", 11}, {"xVIRURurerORx", 10}, {"VIRURurerOR 16777216", 15}, {"VIRURurerOR 33554431", 15},
        {"VIRURurerOR 33554432", 10}, {"VIRURurerOR 0x1000001", 10}};
    for (const auto& [name, type] : names) EXPECT_EQ(PanelTypeFromDeviceName(name), type) << name;
}

// For codes 26 and 11 a sentence follows the text after "\r". Other codes, including 22 and 401,
// leave the text as it is.
TEST(FailureForUser, TheServiceCodesAUserMeetsGetASentence)
{
    const struct {
        const char* text;
        int code;
        const char* shown;
    } cases[] = {
        {"ORVA Error 26: CPLostConnection", 26,
         "ORVA Error 26: CPLostConnection\rThe panel is not connected to the service now. Try again when it is online."},
        {"ORVA Error 11: AccessDenied", 11, "ORVA Error 11: AccessDenied\rYour account is not allowed to do this."},
        {"ORVA Error 29: SystemException", 29, "ORVA Error 29: SystemException"},
        {"The specified CP does not exist on ORVA database.", 22, "The specified CP does not exist on ORVA database."},
        {"Access Denied. Please check the Name and the Password and try again.", 401,
         "Access Denied. Please check the Name and the Password and try again."},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureForUser(QLatin1String(c.text), c.code), QLatin1String(c.shown)) << c.text;
}

TEST(AccountHelpers, PanelIDsAndTextsFromOutside)
{
    // Letters, digits and the punctuation - . _ / : are accepted. Empty text, commas, semicolons,
    // '=', CR, spaces, non-ASCII letters and a 65-character ID are refused.
    for (const char* id : {"10000002", "CP-7.a_b/c:d", "x"}) EXPECT_TRUE(IsAcceptableCPID(QString::fromLatin1(id))) << id;
    for (const char* id : {"", "1000,http://127.0.0.1:1/x,user,pw", "100;200", "100=111111", "100\r200", "10 0", "ä1",
                           "1234567890123456789012345678901234567890123456789012345678901234x"})
        EXPECT_FALSE(IsAcceptableCPID(QString::fromUtf8(id))) << id;
    // CR and ESC become \x escapes while printable characters stay as they are.
    EXPECT_EQ(EscapedForDisplay(QStringLiteral("Bad\rname\x1b[K")), QStringLiteral("Bad\\x0dname\\x1b[K"));
}

// A page holding more panels than asked for is refused; a record whose ID could split an access
// list is left out; a relay request's access list of three entries is never read as an address.
TEST_F(AccountRequests, HostileListsAndAccessListsAreRefused)
{
    const auto record = [](const QByteArray& id) {
        return "<TRPCPInfoBCB6><CPID>" + id + "</CPID><CfgSource>RP</CfgSource><LastName>X</LastName></TRPCPInfoBCB6>";
    };
    server.queue({200, listReply("RPTechnician", record("1") + record("2") + record("3"))});
    // Three records for a Count of 2 fail the whole request.
    EXPECT_FALSE(run(akGetCPList, "", "Count=2\nStart=0"));
    EXPECT_TRUE(service.LastAccountError.contains("3 panels for a page of 2")) << service.LastAccountError.toStdString();

    // The second CPID holds commas and is dropped, leaving only record 1.
    server.queue({200, listReply("RPTechnician", record("1") + record("2,http://127.0.0.1:1/x,u,p"))});
    ASSERT_TRUE(run(akGetCPList, "", "100")) << service.LastAccountError.toStdString();
    ASSERT_EQ(service.CPListNodes.Nodes.size(), 1u);
    EXPECT_EQ(service.CPListNodes.Nodes[0].Text, "1");

    server.queue({200, envelope(R"(<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode>
<RPReply><AccessLevel>RPInstaller</AccessLevel><RspData>)" + QByteArray("<answer/>").toBase64()
                                + "</RspData></RPReply></SendGenericCPRequestResponse>")});
    // Three lines in data again, but each one holds '=', so they are read as access entries and
    // not as URL, user and password.
    ASSERT_TRUE(run(akSendCPRequest, "100=1\n200=2\n300=3", "<relay/>")) << service.LastAccountError.toStdString();
    // The relay request is the third sent in this test, at index 2.
    ASSERT_EQ(server.received().size(), 3u);
    EXPECT_TRUE(sentBody(2).contains("<CPID>100</CPID><PassCode>1</PassCode>")) << sentBody(2).toStdString();
}

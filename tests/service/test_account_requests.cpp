// RunAccountRequest against a canned HTTP server: what is sent, what the replies change, and
// the failure texts and codes.
#include "tests/support/QtPrinters.h"
#include "FakeHttpServer.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "service/AccountRequests.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray envelope(const QByteArray& body)
{
    return R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>)"
           + body + "</soap:Body></soap:Envelope>";
}

QByteArray listReply(const QByteArray& level, const QByteArray& records, const QByteArray& groups = {})
{
    return envelope(R"(<GetCPListBCB6Response xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode><RPReply>)"
                    "<RepTime>2024-05-01T10:30:00Z</RepTime><AccessLevel>" + level + "</AccessLevel>"
                    "<CPInfoBCB6>" + records + "</CPInfoBCB6>"
                    "<AssignedGroupNames>" + groups + "</AssignedGroupNames></RPReply></GetCPListBCB6Response>");
}

QByteArray errorReply(const char* operation, const QByteArray& code)
{
    return envelope("<" + QByteArray(operation) + R"(Response xmlns="http://vantor.example/ORVA"><ErrorCode>)" + code
                    + "</ErrorCode></" + operation + "Response>");
}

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
    s.resize(13);
    s[11] = tag;
    return s;
}

class AccountRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrvaURL = server.url();
        OrvaUserName = "installer";
        OrvaPassword = "demo";
        FindChoices = {};
        CPListNodes = {};
        GroupNames = {};
        GeneralStatusBuf = QByteArray(4, 'g');
        BypassStatusBuf = QByteArray(3, 'b');
        data.UserLevel = 0;
    }

    bool run(int kind, QByteArray requestData, QByteArray buf = {})
    {
        lastData = requestData;
        lastBuf = buf;
        return RunAccountRequest(kind, lastData, lastBuf);
    }

    QByteArray sentBody(size_t index = 0) const { return server.received().at(index).body; }

    FakeHttpServer server;
    TData1 data{nullptr, DataModuleFolders{.program = {}, .user = {}, .openSettings = false}};
    QByteArray lastData;
    QByteArray lastBuf;
};

} // namespace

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
    FindChoices = {2, true, 1, "North"};
    for (const Case& c : cases) {
        server.queue({200, listReply("RPOperator", "")});
        EXPECT_TRUE(run(akGetCPList, "smi", c.buf)) << LastAccountError.toStdString();
        const QByteArray body = server.received().back().body;
        EXPECT_TRUE(body.contains(c.expected)) << c.buf.constData() << "\n" << body.constData();
        EXPECT_TRUE(body.contains("<FilterType>WebLoginID</FilterType><FilterValue>smi</FilterValue>"));
        EXPECT_TRUE(body.contains("<OnlineOnly>true</OnlineOnly><CPTypeFilter>-1</CPTypeFilter><CPGrpFilter>North</CPGrpFilter>"));
        EXPECT_TRUE(body.contains("<ReqID>123</ReqID>"));
    }
    EXPECT_TRUE(server.received().front().head.contains("SOAPAction: \"http://vantor.example/ORVA/GetCPListBCB6\""));
}

TEST_F(AccountRequests, AccessLevelBecomesTheUserLevel)
{
    const std::pair<QByteArray, int> cases[] = {
        {"RPSupervisor", 1}, {"RPTechnician", 2}, {"RPOperator", 4}, {"RPInstaller", 17}, {"AUReadOnly", 1}};
    for (const auto& [level, userLevel] : cases) {
        data.UserLevel = 99;
        server.queue({200, listReply(level, "", "<string>North</string><string>South</string>")});
        ASSERT_TRUE(run(akGetCPList, "", "Count=1\nStart=0"));
        EXPECT_EQ(data.UserLevel, userLevel) << level.constData();
        EXPECT_EQ(GroupNames, (QStringList{"North", "South"}));
        EXPECT_EQ(AccountStatusText, "CP List Gotten");
    }
}

TEST_F(AccountRequests, ListNodesHoldTheNineChildren)
{
    QTemporaryDir folder;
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
    ASSERT_TRUE(run(akGetCPList, "", "100")) << LastAccountError.toStdString();

    ASSERT_EQ(CPListNodes.Nodes.size(), 2u);
    const TCPListNode& first = CPListNodes.Nodes[0];
    EXPECT_EQ(first.Text, "100");
    ASSERT_EQ(first.Children.size(), 9);
    QByteArray composed = signature('\xab') + ecSign + QByteArray(13, '\x0a');
    EXPECT_EQ(first.Children, (QStringList{"100", "Smith", "S5 5.02.06", "AB", "Yes", "No",
                                           QString::fromLatin1(composed), "EC-OK", "Main panel"}));
    EXPECT_EQ(first.ChildBytes(cpcSignature), composed);
    EXPECT_EQ(CPListNodes.Nodes[1].Children,
              (QStringList{"200", "Jones", "S4 4.01.02", "", "Unknown", "Unknown", "", "", ""}));
    // A list does not touch the status of the connected panel.
    EXPECT_EQ(GeneralStatusBuf, QByteArray(4, 'g'));
}

TEST_F(AccountRequests, SignatureModeComposesTheSignatureAndReadsTheStatusBlocks)
{
    struct Case {
        const char* deviceName;
        QByteArray status;
        int panelType;
        QByteArray general;
        QByteArray bypass;
    };
    const Case cases[] = {
        {"VIRURurerOR", QByteArray::fromHex("0002aabb0103010203"), 10, QByteArray::fromHex("aabb") + "gg",
         QByteArray::fromHex("010203")},
        {"VIRURurerOR 16777217", QByteArray::fromHex("010401020304"), 15, "gggg", QByteArray::fromHex("010203")},
        {"VIRURurerOR 33554432", QByteArray::fromHex("0002"), 10, "gggg", "bbb"},     // two bytes: not read
        {"Other", QByteArray::fromHex("000901"), 11, "gggg", "bbb"},                  // block runs past the end
        {"Other", QByteArray::fromHex("07000003aabbcc"), 11, QByteArray::fromHex("aabbcc") + "g", "bbb"},
    };
    for (const Case& c : cases) {
        GeneralStatusBuf = QByteArray(4, 'g');
        BypassStatusBuf = QByteArray(3, 'b');
        CPListNodes.Nodes = {TCPListNode{"100", QStringList(9, QString())}};
        CPListNodes.Selected = 0;
        const QByteArray record = "<TRPCPInfoBCB6><CPID>100</CPID><CfgSource>CP</CfgSource><CPStatus><IsArmed>false</IsArmed>"
                                  "<IsTrouble>false</IsTrouble><CPInfoListBCB6>"
                                  + module("CPmain", signature('\x01'), c.status, c.deviceName)
                                  + module("ECmodule", QByteArray(20, '\x0e'), "EC") + "</CPInfoListBCB6></CPStatus></TRPCPInfoBCB6>";
        server.queue({200, listReply("RPInstaller", record)});
        QByteArray target;
        SignatureTarget = &target;
        ASSERT_TRUE(run(akGetCPList, "100", "")) << LastAccountError.toStdString();
        EXPECT_EQ(SignatureTarget, nullptr);
        EXPECT_EQ(DetectedPanelType, c.panelType) << c.deviceName;
        // A longer communicator signature makes the composed one its length + 15 long.
        QByteArray expected = signature('\x01') + QByteArray(2, 0) + QByteArray(20, '\x0e');
        EXPECT_EQ(target, expected);
        EXPECT_EQ(GeneralStatusBuf, c.general) << c.status.toHex().constData();
        EXPECT_EQ(BypassStatusBuf, c.bypass) << c.status.toHex().constData();
        EXPECT_EQ(CPListNodes.Nodes[0].Children[cpcECStatus], "EC");
        EXPECT_TRUE(server.received().back().body.contains(
            "<FilterType>CPLoginID</FilterType><FilterValue>100</FilterValue><MaxRecords>1</MaxRecords>"));
    }
}

TEST_F(AccountRequests, FailureTextsAndCodes)
{
    struct Case {
        FakeHttpServer::Reply reply;
        QString text;
        int code;
    };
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
        EXPECT_EQ(LastAccountError, c.text);
        EXPECT_EQ(AccountErrorCode, c.code) << c.text.toStdString();
        EXPECT_FALSE(LastAccountResult);
        EXPECT_TRUE(lastBuf.isEmpty());
    }
    server.queue({200, "this is no envelope"});
    EXPECT_FALSE(run(akGetCPCount, ""));
    EXPECT_TRUE(LastAccountError.startsWith("Reply is not well-formed XML")) << LastAccountError.toStdString();
    EXPECT_EQ(AccountErrorCode, 501);
}

TEST_F(AccountRequests, UnreachableServiceIs501WithTheTransportText)
{
    OrvaURL = "http://127.0.0.1:1/orva/rpws/rprequest.asmx";
    EXPECT_FALSE(run(akEnrolCP, "SN-1"));
    EXPECT_EQ(AccountErrorCode, 501);
    EXPECT_FALSE(LastAccountError.isEmpty());
    EXPECT_FALSE(LastAccountError.startsWith("HTTP error"));
    EXPECT_EQ(lastData, LastAccountError.toUtf8());  // kinds 2 and 4 hand the text back in data
}

TEST_F(AccountRequests, FailedListLeavesTreeGroupsAndLevelAlone)
{
    CPListNodes.Nodes = {TCPListNode{"1", QStringList(9, "x")}};
    GroupNames = {"Old"};
    data.UserLevel = 4;
    server.queue({200, errorReply("GetCPListBCB6", "ASAccessDenied")});
    EXPECT_FALSE(run(akGetCPList, "", "Count=1\nStart=0"));
    EXPECT_EQ(LastAccountError, "ORVA Error 11: AccessDenied");
    EXPECT_EQ(CPListNodes.Nodes.size(), 1u);
    EXPECT_EQ(GroupNames, QStringList{"Old"});
    EXPECT_EQ(data.UserLevel, 4);
}

TEST_F(AccountRequests, GenericRequestCarriesAccessAndPayload)
{
    server.queue({200, envelope(R"(<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode>
<RPReply><AccessLevel>RPInstaller</AccessLevel><RspData>)" + QByteArray("<answer/>").toBase64()
                                + "</RspData></RPReply></SendGenericCPRequestResponse>")});
    ReturnOfflineData = true;
    ASSERT_TRUE(run(akSendCPRequest, "100234=654321\n100235=1", "<relay/>")) << LastAccountError.toStdString();
    EXPECT_EQ(lastData, "<answer/>");
    EXPECT_EQ(AccountStatusText, "CP Command Done");
    const QByteArray body = sentBody();
    EXPECT_TRUE(body.contains("<CPID>100234</CPID><PassCode>654321</PassCode><ReqID>"));
    EXPECT_TRUE(body.contains("<ReqData>" + QByteArray("<relay/>").toBase64() + "</ReqData><bReturnOfflineData>true"));
    EXPECT_EQ(TunnelCPID, "100234");

    // Failure: the text goes back in data, the stored panel data into the offline buffers.
    server.queue({200, envelope(R"(<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASCPNeverConnected</ErrorCode>
<RPReply><AccessLevel>RPInstaller</AccessLevel><OfflineCPParams>AAEC</OfflineCPParams><OfflineCPLog>Aw==</OfflineCPLog></RPReply></SendGenericCPRequestResponse>)")});
    ReturnOfflineData = false;
    EXPECT_FALSE(run(akSendCPRequest, "", "<relay/>"));
    EXPECT_EQ(lastData, "ORVA Error 21: CPNeverConnected");
    EXPECT_EQ(OfflineParamsBuf, QByteArray("\0\1\2", 3));
    EXPECT_EQ(OfflineLogBuf, "\x03");
    EXPECT_TRUE(sentBody(1).contains("<CPID>100234</CPID><PassCode>654321</PassCode>"));  // kept from before
}

TEST_F(AccountRequests, CountAndThreeLineConnectionOverride)
{
    OrvaURL = "http://127.0.0.1:1/unused";
    server.queue({200, envelope(R"(<GetControlPanelsCountResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode><count>312</count></GetControlPanelsCountResponse>)")});
    const QByteArray connection = server.url().toUtf8() + "\nsupervisor\nsecret";
    ASSERT_TRUE(run(akGetCPCount, connection)) << LastAccountError.toStdString();
    EXPECT_EQ(lastBuf, "312");
    EXPECT_TRUE(lastData.isEmpty());
    EXPECT_TRUE(server.received().front().head.contains("Authorization: Basic " + QByteArray("supervisor:secret").toBase64()));
    EXPECT_TRUE(sentBody().contains("<FilterType>LastName</FilterType><FilterValue></FilterValue>"));
}

TEST(AccountHelpers, VersionTextAndPanelType)
{
    EXPECT_EQ(SignVersionText(QByteArray::fromHex("000005020600")), "5.02.06");
    EXPECT_EQ(SignVersionText(QByteArray::fromHex("00001a0bcd")), "A.0B.CD");
    EXPECT_EQ(SignVersionText(QByteArray::fromHex("0000")), "");
    const std::pair<const char*, int> names[] = {
        {"Plain", 11}, {"xVIRURurerORx", 10}, {"VIRURurerOR 16777216", 15}, {"VIRURurerOR 33554431", 15},
        {"VIRURurerOR 33554432", 10}, {"VIRURurerOR 0x1000001", 10}};
    for (const auto& [name, type] : names) EXPECT_EQ(PanelTypeFromDeviceName(name), type) << name;
}

// Account service envelopes: hand-written expected requests and replies.
#include "tests/support/QtPrinters.h"
#include "service/RPRequest.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Orva;

namespace {

// Whitespace between elements and at line ends does not count.
QString normalised(const QByteArray& xml)
{
    // Built once and reused across calls.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Trims the text, turns each run of whitespace into one space, then drops the space between
    // adjacent tags. Indented and one-line XML thus compare equal, though whitespace inside
    // element text is collapsed too.
    return QString::fromUtf8(xml).trimmed().replace(space, QStringLiteral(" ")).replace(QStringLiteral("> <"), QStringLiteral("><"));
}

// The offset of 7200 seconds and the 250 ms appear in requests as ".250+02:00".
const QDateTime RequestTime(QDate(2024, 5, 1), QTime(12, 30, 0, 250), QTimeZone(7200));

// Wraps a body in the SOAP 1.1 envelope with the xsi and xsd namespace declarations.
QByteArray accountEnvelope(const QByteArray& body)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"
 xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema">
<soap:Body>)" + body + "</soap:Body></soap:Envelope>";
}

// Replies use the same envelope as requests.
QByteArray reply(const QByteArray& body)
{
    return accountEnvelope(body);
}

} // namespace

TEST(AccountEnvelopes, GetCPListBCB6PagingRequest)
{
    TRPGetCPListReqBCB6 r;
    r.ReqTime = RequestTime;
    r.ReqID = "123";
    r.FilterType = CustomersListFilter::CPLoginID;
    // "&" and "<" must come out escaped as "&amp;" and "&lt;".
    r.FilterValue = "A&B<C";
    r.MaxRecords = -1;
    r.Count = 20;
    r.Start = 40;
    r.OnlineOnly = true;
    r.CPGrpFilter = "North";
    // CPTypeFilter is never set here, and is written with its default of -1.
    const QByteArray expected = accountEnvelope(R"(
<GetCPListBCB6 xmlns="http://vantor.example/ORVA">
  <RPRequest>
    <ReqTime>2024-05-01T12:30:00.250+02:00</ReqTime>
    <ReqID>123</ReqID>
    <FilterType>CPLoginID</FilterType>
    <FilterValue>A&amp;B&lt;C</FilterValue>
    <MaxRecords>-1</MaxRecords>
    <Count>20</Count>
    <Start>40</Start>
    <OnlineOnly>true</OnlineOnly>
    <CPTypeFilter>-1</CPTypeFilter>
    <CPGrpFilter>North</CPGrpFilter>
  </RPRequest>
</GetCPListBCB6>)");
    EXPECT_EQ(normalised(GetCPListBCB6Request(r)), normalised(expected));
}

TEST(AccountEnvelopes, CountRequestLeavesUnsetOptionalFieldsOut)
{
    TRPGetCPListReqBCB6 r;
    r.ReqTime = RequestTime;
    r.ReqID = "123";
    // FilterValue and CPGrpFilter are left out when unset, while the enum, number and boolean
    // fields are always written with their defaults.
    const QByteArray expected = accountEnvelope(R"(
<GetControlPanelsCount xmlns="http://vantor.example/ORVA">
  <RPRequest>
    <ReqTime>2024-05-01T12:30:00.250+02:00</ReqTime>
    <ReqID>123</ReqID>
    <FilterType>LastName</FilterType>
    <MaxRecords>0</MaxRecords>
    <Count>0</Count>
    <Start>0</Start>
    <OnlineOnly>false</OnlineOnly>
    <CPTypeFilter>-1</CPTypeFilter>
  </RPRequest>
</GetControlPanelsCount>)");
    // The count operation takes the same request type as the list but wraps it in its own
    // operation element.
    EXPECT_EQ(normalised(GetControlPanelsCountRequest(r)), normalised(expected));
    // The SOAP action is the service namespace followed by "/" and the operation name.
    EXPECT_EQ(SoapActionOf("GetControlPanelsCount"), "http://vantor.example/ORVA/GetControlPanelsCount");
}

TEST(AccountEnvelopes, SendGenericCPRequestCarriesThePayloadAsBase64)
{
    TRPGenericCPReq r;
    r.ReqTime = RequestTime;
    r.CPID = "100234";
    r.PassCode = "123456";
    r.ReqID = "host/4711";
    // The length is given because the literal holds a NUL byte, which would otherwise end it. The
    // six bytes include a NUL and 0xFF.
    r.ReqData = QByteArray("<x/>\0\xff", 6);
    r.bReturnOfflineData = true;
    // ReqData carries those six bytes as Base64.
    const QByteArray expected = accountEnvelope(R"(
<SendGenericCPRequest xmlns="http://vantor.example/ORVA">
  <RPRequest>
    <ReqTime>2024-05-01T12:30:00.250+02:00</ReqTime>
    <CPID>100234</CPID>
    <PassCode>123456</PassCode>
    <ReqID>host/4711</ReqID>
    <ReqData>PHgvPgD/</ReqData>
    <bReturnOfflineData>true</bReturnOfflineData>
  </RPRequest>
</SendGenericCPRequest>)");
    EXPECT_EQ(normalised(SendGenericCPRequestRequest(r)), normalised(expected));
}

TEST(AccountEnvelopes, EnrolAndAliveRequests)
{
    EXPECT_EQ(normalised(EnrolControlPanelRequest("SN-77", "South")), normalised(accountEnvelope(R"(
<EnrolControlPanel xmlns="http://vantor.example/ORVA">
  <CPSerialNumber>SN-77</CPSerialNumber>
  <TargetCPGroupName>South</TargetCPGroupName>
</EnrolControlPanel>)")));
    // An operation without parameters is expected as a self-closing element, hence the replace on
    // the expected text.
    EXPECT_EQ(normalised(IsServiceAliveRequest()),
              normalised(accountEnvelope(R"(<__IsServiceAlive xmlns="http://vantor.example/ORVA"></__IsServiceAlive>)"))
                  .replace("></__IsServiceAlive>", "/>"));
}

TEST(AccountEnvelopes, ListReplyWithModulesGroupsAndAbsentFields)
{
    // The response element's namespace differs from the one requests use, and the reply is still
    // read.
    const QByteArray text = reply(R"(
<GetCPListBCB6Response xmlns="urn:any:service/ORVA">
  <ErrorCode>ASNoError</ErrorCode>
  <RPReply>
    <RepTime>2024-05-01T10:30:00Z</RepTime>
    <AccessLevel>RPInstaller</AccessLevel>
    <CPInfoBCB6>
      <TRPCPInfoBCB6>
        <CPID>100234</CPID><CfgSource>RP</CfgSource><LastName>Smith</LastName>
        <CPStatus>
          <IsArmed>true</IsArmed><IsTrouble>false</IsTrouble>
          <CPInfoListBCB6>
            <TCPInfo><DeviceID>CPmain</DeviceID><DeviceName>Main</DeviceName>
              <DeviceSign>AAECAwQFBgcICQoLDA==</DeviceSign>
              <DeviceParams><Source>PSECoffLine</Source><Params>AQI=</Params></DeviceParams></TCPInfo>
            <TCPInfo><DeviceID>ECmodule</DeviceID></TCPInfo>
          </CPInfoListBCB6>
        </CPStatus>
      </TRPCPInfoBCB6>
      <TRPCPInfoBCB6><CPID>100235</CPID><CfgSource>CP</CfgSource>
        <CPStatus><IsArmed>false</IsArmed><IsTrouble>true</IsTrouble></CPStatus></TRPCPInfoBCB6>
      <TRPCPInfoBCB6><CfgSource>CP</CfgSource></TRPCPInfoBCB6>
    </CPInfoBCB6>
    <AssignedGroupNames><string>North</string><string>South</string></AssignedGroupNames>
  </RPReply>
</GetCPListBCB6Response>)");
    const auto result = ReadGetCPListBCB6Response(text);
    ASSERT_TRUE(result.Answered);
    EXPECT_EQ(result.ErrorCode, ASNoError);
    ASSERT_TRUE(result.RPReply);
    const TRPGetCPListReplyBCB6& r = *result.RPReply;
    // A trailing Z is read as UTC.
    EXPECT_EQ(r.RepTime, QDateTime(QDate(2024, 5, 1), QTime(10, 30), QTimeZone::utc()));
    // Elements absent from the reply stay unset: ReqID here, and DeviceStatus and the second
    // module's DeviceSign below.
    EXPECT_FALSE(r.ReqID);
    EXPECT_EQ(r.AccessLevel, AccessLevels::RPInstaller);
    EXPECT_EQ(r.AssignedGroupNames, (QStringList{"North", "South"}));
    ASSERT_EQ(r.CPInfoBCB6.size(), 3u);
    const TRPCPInfoBCB6& first = r.CPInfoBCB6[0];
    EXPECT_EQ(first.CfgSource, TCPCfgSource::RP);
    EXPECT_EQ(first.LastName, "Smith");
    ASSERT_TRUE(first.CPStatus);
    EXPECT_TRUE(first.CPStatus->IsArmed);
    ASSERT_EQ(first.CPStatus->CPInfoListBCB6.size(), 2u);
    const TCPInfo& main = first.CPStatus->CPInfoListBCB6[0];
    EXPECT_EQ(main.DeviceID, TOffLineActionSubj::CPmain);
    // Byte fields are decoded from Base64.
    EXPECT_EQ(main.DeviceSign, QByteArray::fromHex("000102030405060708090a0b0c"));
    EXPECT_FALSE(main.DeviceStatus);
    ASSERT_TRUE(main.DeviceParams);
    EXPECT_EQ(main.DeviceParams->Source, TDeviceParamsSource::PSECoffLine);
    EXPECT_EQ(main.DeviceParams->Params, QByteArray("\1\2"));
    EXPECT_FALSE(first.CPStatus->CPInfoListBCB6[1].DeviceSign);
    ASSERT_TRUE(r.CPInfoBCB6[1].CPStatus);
    // A status without its module list gives an empty list.
    EXPECT_TRUE(r.CPInfoBCB6[1].CPStatus->CPInfoListBCB6.empty());
    EXPECT_TRUE(r.CPInfoBCB6[1].CPStatus->IsTrouble);
    // A record holding only CfgSource has no CPID and no status.
    EXPECT_FALSE(r.CPInfoBCB6[2].CPID);
    EXPECT_FALSE(r.CPInfoBCB6[2].CPStatus);
}

TEST(AccountEnvelopes, ListReplyWithoutRecordsIsAnEmptyList)
{
    const auto result = ReadGetCPListBCB6Response(reply(R"(
<GetCPListBCB6Response xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode>
<RPReply><RepTime>2024-05-01T10:30:00Z</RepTime><AccessLevel>RPOperator</AccessLevel></RPReply>
</GetCPListBCB6Response>)"));
    // A reply without records or group names still parses, with empty containers.
    ASSERT_TRUE(result.RPReply);
    EXPECT_TRUE(result.RPReply->CPInfoBCB6.empty());
    EXPECT_TRUE(result.RPReply->AssignedGroupNames.isEmpty());
}

TEST(AccountEnvelopes, UnboundedArraysRepeatDirectlyInTheParent)
{
    // Unlike the reply above, this one repeats each array item directly in its parent, with no
    // wrapper element around CPInfo or CPInfoList.
    const auto result = ReadGetCPListResponse(reply(R"(
<GetCPListResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode><RPReply>
<AccessLevel>RPSupervisor</AccessLevel>
<CPInfo><CPID>1</CPID><CfgSource>CP</CfgSource><CPStatus><IsArmed>true</IsArmed><IsTrouble>false</IsTrouble>
  <CPInfoList><DeviceID>CPmain</DeviceID></CPInfoList><CPInfoList><DeviceID>HAmodule</DeviceID></CPInfoList>
  <CMIP>10.0.0.7</CMIP></CPStatus></CPInfo>
<CPInfo><CPID>2</CPID><CfgSource>CP</CfgSource></CPInfo>
</RPReply></GetCPListResponse>)"));
    ASSERT_TRUE(result.RPReply);
    ASSERT_EQ(result.RPReply->CPInfo.size(), 2u);
    const auto& status = result.RPReply->CPInfo[0].CPStatus;
    ASSERT_TRUE(status);
    ASSERT_EQ(status->CPInfoList.size(), 2u);
    EXPECT_EQ(status->CPInfoList[1].DeviceID, TOffLineActionSubj::HAmodule);
    EXPECT_EQ(status->CMIP, "10.0.0.7");
}

TEST(AccountEnvelopes, OtherReplies)
{
    const auto generic = ReadSendGenericCPRequestResponse(reply(R"(
<SendGenericCPRequestResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASCPNeverConnected</ErrorCode>
<RPReply><AccessLevel>RPTechnician</AccessLevel><OfflineCPParams>AAE=</OfflineCPParams></RPReply>
</SendGenericCPRequestResponse>)"));
    // The error identifier is read as its numeric code, 21.
    EXPECT_EQ(generic.ErrorCode, 21);
    ASSERT_TRUE(generic.RPReply);
    // Absent payload fields stay unset.
    EXPECT_FALSE(generic.RPReply->RspData);
    EXPECT_EQ(generic.RPReply->OfflineCPParams, QByteArray("\0\1", 2));
    EXPECT_FALSE(generic.RPReply->OfflineCPLog);

    const auto count = ReadGetControlPanelsCountResponse(reply(
        R"(<GetControlPanelsCountResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoError</ErrorCode><count>312</count></GetControlPanelsCountResponse>)"));
    EXPECT_TRUE(count.Answered);
    // The count is read from a lowercase element.
    EXPECT_EQ(count.count, 312);

    const auto enrol = ReadEnrolControlPanelResponse(reply(
        R"(<EnrolControlPanelResponse xmlns="http://vantor.example/ORVA"><ErrorCode>80</ErrorCode></EnrolControlPanelResponse>)"));
    // A numeric error code is taken as it stands.
    EXPECT_EQ(enrol.ErrorCode, 80);

    EXPECT_EQ(ReadIsServiceAliveResponse(reply(
                  R"(<__IsServiceAliveResponse xmlns="http://vantor.example/ORVA"><__IsServiceAliveResult>true</__IsServiceAliveResult></__IsServiceAliveResponse>)")),
              true);
}

TEST(AccountEnvelopes, EmptyBodyLeavesEveryOutputAtItsDefault)
{
    // A body with no operation element in it.
    const QByteArray empty = reply("");
    const auto list = ReadGetCPListBCB6Response(empty);
    // Nothing is answered, nothing is thrown, and every output keeps its default.
    EXPECT_FALSE(list.Answered);
    EXPECT_EQ(list.ErrorCode, ASNoError);
    EXPECT_FALSE(list.RPReply);
    EXPECT_FALSE(ReadGetControlPanelsCountResponse(empty).Answered);
}

TEST(AccountEnvelopes, UnreadableRepliesRaise)
{
    // Each of these must throw SoapError. They are: text that is not XML, HTML that is not SOAP, a
    // SOAP fault, a count that is not a number, an unknown error identifier, the reply element of
    // another operation, and a document declaring a DTD with an entity.
    const QByteArray bad[] = {
        "not xml at all",
        "<html><body>500</body></html>",
        reply("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Server was unable</faultstring></soap:Fault>"),
        reply(R"(<GetControlPanelsCountResponse xmlns="http://vantor.example/ORVA"><count>many</count></GetControlPanelsCountResponse>)"),
        reply(R"(<GetControlPanelsCountResponse xmlns="http://vantor.example/ORVA"><ErrorCode>ASNoSuchThing</ErrorCode></GetControlPanelsCountResponse>)"),
        reply(R"(<EnrolControlPanelResponse xmlns="http://vantor.example/ORVA"/>)"),  // reply of another operation
        R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body/></soap:Envelope>)",
    };
    for (const QByteArray& text : bad)
        EXPECT_THROW(ReadGetControlPanelsCountResponse(text), Soap::SoapError) << text.constData();
    try {
        ReadGetControlPanelsCountResponse(bad[2]);
    } catch (const Soap::SoapError& e) {
        // A fault's faultstring becomes the exception's message.
        EXPECT_STREQ(e.what(), "Server was unable");
    }
}

TEST(AccountEnvelopes, ErrorTexts)
{
    const std::pair<int, QString> cases[] = {
        {1, "ORVA Error 1: DB"},
        {2, "ORVA Error 2: Internal"},
        {49, "ORVA Error 49: InternalQueueError"},
        {10, "ORVA Error 10: NoCustomerSpecified"},
        {22, "ORVA Error 22: CustomerNotFound"},
        {55, "ORVA Error 55: EntityRecordLockedOut"},
        {72, "ORVA Error 72: CMResponseTimeOut"},
        {80, "ORVA Error 80"},
    };
    // Known codes give the prefix, the code and the error's name, while code 80 gives only the
    // prefix and the code.
    for (const auto& [code, text] : cases) EXPECT_EQ(OrvaErrorText(code), text);
    // The identifier is the error's name with an "AS" prefix; code 73 gives an empty one.
    EXPECT_EQ(TASErrorIdentifier(72), "ASCMResponseTimeOut");
    EXPECT_EQ(TASErrorIdentifier(73), "");
}

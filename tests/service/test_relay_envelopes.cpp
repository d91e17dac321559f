// Relay service envelopes: hand-written expected requests for every operation the program
// sends, the tunnel prefix, and replies.
#include "tests/support/QtPrinters.h"
#include "service/RpCpIn.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Relay;

namespace {

// Trims the text, turns each whitespace run into one space, then drops a space between two tags,
// so '</a>\n  <b>' becomes '</a><b>'. Indentation in the hand-written literals therefore cannot
// affect a comparison.
QString normalised(const QByteArray& xml)
{
    // Static, so the pattern is compiled once across calls.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QString::fromUtf8(xml).trimmed().replace(space, QStringLiteral(" ")).replace(QStringLiteral("> <"), QStringLiteral("><"));
}

// The request envelope as the relay proxy writes it, around the operation element.
QByteArray relayEnvelope(const QByteArray& operation)
{
    // The operation element goes inside a Body carrying the SOAP encoding style, within an
    // envelope that declares four namespace prefixes. The raw literal's line breaks vanish under
    // normalised.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
 xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
 xmlns:SOAP-ENC="http://schemas.xmlsoap.org/soap/encoding/">
<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
           + operation + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

QByteArray replyEnvelope(const QByteArray& response)
{
    // Replies need only the SOAP-ENV prefix and a plain Body, so ReadRelayReply is given just this
    // minimal wrapper.
    return R"(<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>)"
           + response + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace

TEST(RelayEnvelopes, RequestsOfEveryOperation)
{
    struct Case {
        QByteArray written;
        QByteArray expected;
    };
    // Byte fields are written as Base64 text and numbers as decimal text. Parts left empty write
    // no element: an empty BypassZonesReq gives a self-closing operation with no Input, and a
    // RangeDataReq with no bytes keeps only Address and Mask. CPSetDebug drops a missing URL, an
    // empty key, an empty process list and an empty ProcName.
    const Case cases[] = {
        {RelayRequest("CPUploadData", UploadDataReq{{{0, 4096}, {4078, 1}}}),
         R"(<NS1:CPUploadData xmlns:NS1="http://vantor.example/RP"><Input><SizeArray>
              <item><Address>0</Address><Size>4096</Size></item>
              <item><Address>4078</Address><Size>1</Size></item>
            </SizeArray></Input></NS1:CPUploadData>)"},
        {RelayRequest("CPDownloadChgs", DataArrayReq{{{100, QByteArray("\x05"), 255}, {4078, QByteArray("\x01\x02"), 0}}}),
         R"(<NS1:CPDownloadChgs xmlns:NS1="http://vantor.example/RP"><Input><DataArray>
              <item><Address>100</Address><Data>BQ==</Data><Mask>255</Mask></item>
              <item><Address>4078</Address><Data>AQI=</Data><Mask>0</Mask></item>
            </DataArray></Input></NS1:CPDownloadChgs>)"},
        {RelayRequest("CPBypassZones", BypassZonesReq{QByteArray("\x01\x00\x01", 3)}),
         R"(<NS1:CPBypassZones xmlns:NS1="http://vantor.example/RP"><Input><ZoneS>AQAB</ZoneS></Input></NS1:CPBypassZones>)"},
        {RelayRequest("CPBypassZones", BypassZonesReq{}),
         R"(<NS1:CPBypassZones xmlns:NS1="http://vantor.example/RP"/>)"},
        {RelayRequest("CPArmDisarm", ArmDisarmReq{3}),
         R"(<NS1:CPArmDisarm xmlns:NS1="http://vantor.example/RP"><Input><ArmType>3</ArmType></Input></NS1:CPArmDisarm>)"},
        {RelayRequest("CPSetLimCode", RangeDataReq{{7, QByteArray("\0\0\x12", 3), 0}}),
         R"(<NS1:CPSetLimCode xmlns:NS1="http://vantor.example/RP"><Input><Data>
              <Address>7</Address><Data>AAAS</Data><Mask>0</Mask></Data></Input></NS1:CPSetLimCode>)"},
        {RelayRequest("CPUpdRegistrNum", RangeDataReq{{300, {}, 0}}),
         R"(<NS1:CPUpdRegistrNum xmlns:NS1="http://vantor.example/RP"><Input><Data>
              <Address>300</Address><Mask>0</Mask></Data></Input></NS1:CPUpdRegistrNum>)"},
        {RelayRequest("CPUpdHADevice", UpdHADeviceReq{{{16, 255}}}),
         R"(<NS1:CPUpdHADevice xmlns:NS1="http://vantor.example/RP"><Input><Data>
              <item><Address>16</Address><Data>255</Data></item></Data></Input></NS1:CPUpdHADevice>)"},
        {RelayRequest("CPSetDebug", CPSetDebugReq{TDebugURL{"10.1.1.1", 5000}, {}, {{3, 32, {}}}}),
         R"(<NS1:CPSetDebug xmlns:NS1="http://vantor.example/RP"><Input>
              <DebugURL><Address>10.1.1.1</Address><Port>5000</Port></DebugURL>
              <DebugProcArray><item><ProcID>3</ProcID><ProcLevel>32</ProcLevel></item></DebugProcArray>
            </Input></NS1:CPSetDebug>)"},
        {RelayRequest("CPSetDebug", CPSetDebugReq{std::nullopt, "key", {}}),
         R"(<NS1:CPSetDebug xmlns:NS1="http://vantor.example/RP"><Input><DESKey>a2V5</DESKey></Input></NS1:CPSetDebug>)"},
    };
    // Both sides pass through normalised, so only tags, attributes and text must match, not
    // layout.
    for (const Case& c : cases) EXPECT_EQ(normalised(c.written), normalised(relayEnvelope(c.expected)));

    // The operations whose only input is the empty Dummy send no Input at all.
    for (const char* op : {"CPUploadLog", "CPGetStatus", "CPGetCPInfo", "CPClearLog", "CPCancelBell",
                           "CPEndRPSession", "CPUploadWDS", "ECGetStatus"})
        EXPECT_EQ(normalised(RelayRequest(op, DummyReq{})),
                  normalised(relayEnvelope("<NS1:" + QByteArray(op) + R"( xmlns:NS1="http://vantor.example/RP"/>)")));
}

TEST(RelayEnvelopes, TunnelPrefixRenamesOnlyTheMarkup)
{
    // Texts that happen to hold "NS1:" or "NS1=" must reach the panel unchanged.
    const QByteArray request =
        RelayRequest("CPSetDebug", CPSetDebugReq{TDebugURL{"NS1=host", 1}, {}, {{1, 2, "NS1:main"}}});
    // TunnelPrefix renames the NS1 prefix to s1 in element tags and in the xmlns declaration. It
    // leaves the same letters inside the Address and ProcName text as they were.
    const QByteArray tunnelled = TunnelPrefix(request);
    EXPECT_EQ(normalised(tunnelled), normalised(relayEnvelope(R"(
<s1:CPSetDebug xmlns:s1="http://vantor.example/RP"><Input>
  <DebugURL><Address>NS1=host</Address><Port>1</Port></DebugURL>
  <DebugProcArray><item><ProcID>1</ProcID><ProcLevel>2</ProcLevel><ProcName>NS1:main</ProcName></item></DebugProcArray>
</Input></s1:CPSetDebug>)")));
}

TEST(RelayEnvelopes, UploadDataReplyKeepsEachRangesAddress)
{
    // The reply's namespace differs from the one requests use and is still read. The ranges arrive
    // out of address order, 4078 then 0, and DataArray keeps that order with each item's own
    // address instead of sorting or merging them.
    const RelayReply r = ReadRelayReply("CPUploadData", replyEnvelope(R"(
<s1:CPUploadDataResponse xmlns:s1="urn:panel:relay/RP">
  <CPError>CPNoError</CPError>
  <DataArray>
    <item><Address>4078</Address><Data>Bw==</Data><Mask>0</Mask></item>
    <item><Address>0</Address><Data>AQID</Data><Mask>0</Mask></item>
  </DataArray>
  <CPStatus><GeneralStatus>AQI=</GeneralStatus><BypassStatus>AA==</BypassStatus></CPStatus>
  <CPInfo><Languages>AQIDBA==</Languages><Versions>BQY=</Versions></CPInfo>
</s1:CPUploadDataResponse>)"));
    // Answered is set once the named response element is found in the body.
    EXPECT_TRUE(r.Answered);
    EXPECT_EQ(r.Error, TCPError::CPNoError);
    ASSERT_EQ(r.DataArray.size(), 2u);
    EXPECT_EQ(r.DataArray[0], (TRangeData{4078, "\x07", 0}));
    EXPECT_EQ(r.DataArray[1], (TRangeData{0, "\x01\x02\x03", 0}));
    EXPECT_EQ(r.CPStatus.GeneralStatus, "\x01\x02");
    EXPECT_EQ(r.CPStatus.BypassStatus, QByteArray(1, 0));
    // Elements absent from the reply, HAStatus here and Defaults below, stay empty instead of
    // failing the read.
    EXPECT_TRUE(r.CPStatus.HAStatus.isEmpty());
    EXPECT_EQ(r.CPInfo.Languages, "\x01\x02\x03\x04");
    EXPECT_TRUE(r.CPInfo.Defaults.isEmpty());
    EXPECT_EQ(r.CPInfo.Versions, "\x05\x06");
}

TEST(RelayEnvelopes, ResultsErrorsAndOtherOutputs)
{
    // An operation that replies with a return element reports its result through Error, the same
    // field a CPError element fills.
    const RelayReply result = ReadRelayReply(
        "CPDownloadChgs",
        replyEnvelope(R"(<s1:CPDownloadChgsResponse xmlns:s1="http://vantor.example/RP"><return>NoCPAccess</return></s1:CPDownloadChgsResponse>)"));
    EXPECT_EQ(result.Error, TCPError::NoCPAccess);

    // The Data text is split across lines with indentation; the whitespace is skipped and the two
    // pieces join into six bytes.
    const RelayReply log = ReadRelayReply(
        "CPUploadLog",
        replyEnvelope(R"(<s1:CPUploadLogResponse xmlns:s1="http://vantor.example/RP"><CPError>CPError</CPError><Data>
          AAEC
          AwQF</Data></s1:CPUploadLogResponse>)"));
    EXPECT_EQ(log.Error, TCPError::CPError);
    EXPECT_EQ(log.Data, QByteArray("\0\1\2\3\4\5", 6));

    // An error status does not stop the rest of the reply being read: RangeData is still filled
    // from the Data element.
    const RelayReply reg = ReadRelayReply(
        "CPUpdRegistrNum",
        replyEnvelope(R"(<s1:CPUpdRegistrNumResponse xmlns:s1="http://vantor.example/RP"><CPError>CPInvalidReq</CPError><Data><Address>9</Address><Data>AQ==</Data><Mask>0</Mask></Data></s1:CPUpdRegistrNumResponse>)"));
    EXPECT_EQ(reg.Error, TCPError::CPInvalidReq);
    EXPECT_EQ(reg.RangeData, (TRangeData{9, "\x01", 0}));

    // ECInetSet is present and FlashInetSet absent, so one optional is filled and the other stays
    // empty. Each list item becomes one element of its list.
    const RelayReply ec = ReadRelayReply("ECGetStatus", replyEnvelope(R"(
<s1:ECGetStatusResponse xmlns:s1="http://vantor.example/RP"><ECError>CPNoError</ECError><ECStatus>
  <ECTime>2024-05-01T08:00:00</ECTime><ECTimeZone>2</ECTimeZone><UdpPort>5010</UdpPort><MACAddr>00:11:22</MACAddr>
  <ECInetSet><IPAddr>10.0.0.2</IPAddr><DnsIP>10.0.0.1</DnsIP></ECInetSet>
  <ECURLsList><item>https://a</item><item>https://b</item></ECURLsList>
  <ECErrorList><item><TimeStamp>2024-05-01T07:00:00</TimeStamp><ErrorTag>NET</ErrorTag><ErrorMsg>down</ErrorMsg></item></ECErrorList>
  <ECInternalsList><item><Parameter>Uptime</Parameter><Value>42</Value></item></ECInternalsList>
</ECStatus></s1:ECGetStatusResponse>)"));
    EXPECT_EQ(ec.ECStatus.ECTimeZone, 2);
    EXPECT_EQ(ec.ECStatus.UdpPort, 5010);
    EXPECT_EQ(ec.ECStatus.MACAddr, "00:11:22");
    ASSERT_TRUE(ec.ECStatus.ECInetSet);
    EXPECT_EQ(ec.ECStatus.ECInetSet->DnsIP, "10.0.0.1");
    EXPECT_FALSE(ec.ECStatus.FlashInetSet);
    EXPECT_EQ(ec.ECStatus.ECURLsList.size(), 2u);
    ASSERT_EQ(ec.ECStatus.ECErrorList.size(), 1u);
    EXPECT_EQ(ec.ECStatus.ECErrorList[0].ErrorMsg, "down");
    ASSERT_EQ(ec.ECStatus.ECInternalsList.size(), 1u);
    EXPECT_EQ(ec.ECStatus.ECInternalsList[0].Value, "42");
}

TEST(RelayEnvelopes, EmptyEnvelopeKeepsDefaultsAndBadRepliesRaise)
{
    // A body with no response element sets Answered to false and leaves every other field at its
    // default, with no error raised.
    const RelayReply empty = ReadRelayReply(
        "CPUploadData",
        R"(<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body/></soap:Envelope>)");
    EXPECT_FALSE(empty.Answered);
    EXPECT_EQ(empty.Error, TCPError::CPNoError);
    EXPECT_TRUE(empty.DataArray.empty());

    // Each of these raises SoapError: a response to another operation, an error name outside the
    // known ones, a DataArray item with unreadable Data and no Address, and text that is not a
    // complete document.
    const QByteArray bad[] = {
        replyEnvelope(R"(<s1:CPGetStatusResponse xmlns:s1="http://vantor.example/RP"/>)"),  // another operation
        replyEnvelope(R"(<s1:CPUploadDataResponse xmlns:s1="http://vantor.example/RP"><CPError>Broken</CPError></s1:CPUploadDataResponse>)"),
        replyEnvelope(R"(<s1:CPUploadDataResponse xmlns:s1="http://vantor.example/RP"><DataArray><item><Data>!!</Data></item></DataArray></s1:CPUploadDataResponse>)"),
        "<s1:CPUploadDataResponse",
    };
    for (const QByteArray& text : bad) EXPECT_THROW(ReadRelayReply("CPUploadData", text), Soap::SoapError);
}

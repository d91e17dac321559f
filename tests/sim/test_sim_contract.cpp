// The simulator holds requests to the service contracts: each kind of malformed request is refused
// with a SOAP fault naming the problem (and a log line), and every well-formed request of each
// operation is accepted.

#include "SimTestUtil.h"

#include "sim/SimContract.h"

#include <functional>

using namespace sim;
using namespace simtest;

namespace {

// Collects the warnings (the refusal log lines) while alive.
class LogCapture {
public:
    // The handler is installed for the capture's lifetime, and the previous one is put back on
    // destruction. Every message is recorded whatever its type, and is not passed on.
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines()
    {
        // This function-local static is created on first use and shared by every capture across
        // tests, so callers clear it themselves before counting.
        static QStringList captured;
        return captured;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }
    QtMessageHandler previous_;
};

// Each test loads the demo data from the Qt resource and builds a fresh SimService on it. The log
// member installs its handler when the fixture is constructed, before SetUp runs.
class SimContractTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimData data;
        QString error;
        // ASSERT in SetUp stops the test when the data cannot be loaded, before service is used.
        ASSERT_TRUE(loadData(QStringLiteral(":/sim/demo"), data, &error)) << error.toStdString();
        service = std::make_unique<SimService>(std::move(data));
        // Clearing here keeps messages written while loading out of the tests' counts.
        LogCapture::lines().clear();
    }

    // The fault text of a refused reply, after checking that it is a SOAP client fault.
    static QString faultText(const QByteArray& body)
    {
        // A refused request must come back as a Fault element whose faultcode is soap:Client.
        const XmlNode op = replyOperation(body);
        EXPECT_EQ(op.name, "Fault") << body.toStdString();
        EXPECT_EQ(op.childText(u"faultcode"), "soap:Client");
        return op.childText(u"faultstring");
    }

    // The relay reply carried back by a tunnelled envelope.
    XmlNode relayReply(const QByteArray& envelope)
    {
        // Even when the relay envelope inside is refused, the outer account reply is 200 with
        // ErrorCode ASNoError. The relay's own reply, fault or not, comes back base64-encoded in
        // RPReply/RspData, and it is decoded and parsed here.
        const HttpReply reply = service->handle(tunnelRequest(QStringLiteral("10000001"), envelope));
        EXPECT_EQ(reply.status, 200);
        const XmlNode op = replyOperation(reply.body);
        EXPECT_EQ(op.childText(u"ErrorCode"), "ASNoError");
        return replyOperation(base64Child(op.child(u"RPReply"), u"RspData"));
    }

    std::unique_ptr<SimService> service;
    LogCapture log;
};

// A complete BCB6 list request with every field in contract order. The refusal cases each change
// exactly one piece of it.
const QString kListRequest = QStringLiteral(
    "<RPRequest><ReqTime>2026-12-01T10:00:00.123+01:00</ReqTime><CPID>10000001</CPID><PassCode>1</PassCode>"
    "<ReqID>host/1</ReqID><FilterType>LastName</FilterType><FilterValue>a</FilterValue><MaxRecords>5</MaxRecords>"
    "<Count>0</Count><Start>0</Start><OnlineOnly>false</OnlineOnly><CPTypeFilter>-1</CPTypeFilter>"
    "<CPGrpFilter>North</CPGrpFilter></RPRequest>");

// The list request with one piece of text replaced.
QString listWith(const char* from, const char* to)
{
    QString parts = kListRequest;
    // QString::replace changes every occurrence, so each caller picks "from" text that selects the
    // field it means to change.
    return parts.replace(QLatin1String(from), QLatin1String(to));
}

}  // namespace

TEST_F(SimContractTest, MalformedAccountRequestsAreRefusedWithAFaultNamingTheProblem)
{
    using Tweak = std::function<void(HttpRequest&)>;
    // header() overwrites a header after accountRequest has built the request, and body() edits
    // the serialised body text. A case with no tweak leaves the request exactly as accountRequest
    // builds it.
    const auto header = [](const char* name, const QByteArray& value) {
        return Tweak([=](HttpRequest& r) { r.headers.insert(name, value); });
    };
    const auto body = [](const char* from, const char* to) {
        return Tweak([=](HttpRequest& r) { r.body.replace(from, to); });
    };
    const QByteArray ns(kAccountNs);
    // Each row names an operation, its parts, an optional tweak, the expected HTTP status and a
    // fragment of the fault text. A wrong method gives 405, an unacceptable content type gives
    // 415, and every header, envelope or contract problem after that gives 500.
    const struct {
        const char* name;
        QString op;
        QString parts;
        Tweak tweak;
        int status;
        QString expected;  // a piece of the fault text
    } cases[] = {
        {"wrong method", "GetCPListBCB6", kListRequest, [](HttpRequest& r) { r.method = "PUT"; }, 405,
         "HTTP method PUT"},
        {"SOAP 1.2 content type", "GetCPListBCB6", kListRequest, header("content-type", "application/soap+xml"), 415,
         "is not text/xml"},
        {"content type without charset", "GetCPListBCB6", kListRequest, header("content-type", "text/xml"), 415,
         "names no charset"},
        {"another charset", "GetCPListBCB6", kListRequest, header("content-type", "text/xml; charset=iso-8859-1"), 415,
         "charset iso-8859-1"},
        {"content type with an action", "GetCPListBCB6", kListRequest,
         header("content-type", "text/xml; charset=utf-8; action=x"), 415, "unexpected parameter action"},
        {"no SOAPAction", "GetCPListBCB6", kListRequest, [](HttpRequest& r) { r.headers.remove("soapaction"); }, 500,
         "missing SOAPAction"},
        {"empty SOAPAction", "GetCPListBCB6", kListRequest, header("soapaction", ""), 500, "SOAPAction header is empty"},
        {"unquoted SOAPAction", "GetCPListBCB6", kListRequest, header("soapaction", ns + "/GetCPListBCB6"), 500,
         "not a quoted URI"},
        {"SOAPAction of another operation", "GetCPListBCB6", kListRequest,
         header("soapaction", '"' + ns + "/GetCPList\""), 500, "does not name the operation GetCPListBCB6"},
        {"SOAPAction without the namespace", "GetCPListBCB6", kListRequest, header("soapaction", "\"GetCPListBCB6\""),
         500, "does not name the operation"},
        {"operation in another namespace", "GetCPListBCB6", kListRequest, body("http://vantor.example/ORVA", "urn:x/ORVA"),
         500, "operation element GetCPListBCB6 is in namespace \"urn:x/ORVA\""},
        {"operation without namespace", "GetCPListBCB6", kListRequest,
         body(" xmlns=\"http://vantor.example/ORVA\"", ""), 500, "is in namespace \"\""},
        {"part without namespace", "GetCPListBCB6", kListRequest, body("<RPRequest>", "<RPRequest xmlns=\"\">"), 500,
         "element RPRequest is in namespace \"\""},
        {"unknown operation", "DropTables", {}, {}, 500, "unknown operation DropTables"},
        {"missing part", "GetCPListBCB6", {}, {}, 500, "missing required element RPRequest"},
        {"missing ReqTime", "GetCPListBCB6", listWith("<ReqTime>2026-12-01T10:00:00.123+01:00</ReqTime>", ""), {}, 500,
         "missing required element RPRequest/ReqTime (before RPRequest/CPID)"},
        {"ReqTime not a date-time", "GetCPListBCB6", listWith("2026-12-01T10:00:00.123+01:00", "yesterday"), {}, 500,
         "RPRequest/ReqTime: \"yesterday\" is not an xsd:dateTime"},
        {"ReqTime on no real day", "GetCPListBCB6", listWith("2026-12-01T", "2026-02-30T"), {}, 500,
         "is not an xsd:dateTime"},
        {"fields out of order", "GetCPListBCB6",
         listWith("<PassCode>1</PassCode><ReqID>host/1</ReqID>", "<ReqID>host/1</ReqID><PassCode>1</PassCode>"), {}, 500,
         "element RPRequest/PassCode is out of order: it must come before RPRequest/ReqID"},
        {"repeated field", "GetCPListBCB6", listWith("<Count>0</Count>", "<Count>0</Count><Count>1</Count>"), {}, 500,
         "element RPRequest/Count is repeated"},
        {"unknown field", "GetCPListBCB6", listWith("<Start>", "<Colour>red</Colour><Start>"), {}, 500,
         "unexpected element RPRequest/Colour"},
        {"missing required field", "GetCPListBCB6", listWith("<OnlineOnly>false</OnlineOnly>", ""), {}, 500,
         "missing required element RPRequest/OnlineOnly (before RPRequest/CPTypeFilter)"},
        {"int not a number", "GetCPListBCB6", listWith("<MaxRecords>5<", "<MaxRecords>five<"), {}, 500,
         "RPRequest/MaxRecords: \"five\" is not an xsd:int"},
        {"int out of range", "GetCPListBCB6", listWith("<MaxRecords>5<", "<MaxRecords>4294967296<"), {}, 500,
         "is not an xsd:int"},
        {"boolean as a word", "GetCPListBCB6", listWith(">false<", ">no<"), {}, 500,
         "RPRequest/OnlineOnly: \"no\" is not an xsd:boolean"},
        {"enumeration as a number", "GetCPListBCB6", listWith(">LastName<", ">0<"), {}, 500,
         "RPRequest/FilterType: \"0\" is not an enumeration identifier"},
        {"value holding elements", "GetCPListBCB6", listWith("<Count>0</Count>", "<Count><n>0</n></Count>"), {}, 500,
         "element RPRequest/Count holds elements"},
        {"structure holding text", "GetCPListBCB6", "<RPRequest>everything</RPRequest>", {}, 500,
         "element RPRequest holds text"},
        {"BCB6 field in the plain list", "GetCPList", listWith("<CPTypeFilter>-1</CPTypeFilter><CPGrpFilter>North</CPGrpFilter>", ""),
         body("</OnlineOnly>", "</OnlineOnly><CPTypeFilter>-1</CPTypeFilter>"), 500,
         "unexpected element RPRequest/CPTypeFilter"},
        {"tunnel without bReturnOfflineData", "SendGenericCPRequest",
         "<RPRequest><ReqTime>2026-12-01T10:00:00</ReqTime><CPID>10000001</CPID><ReqData>AAAA</ReqData></RPRequest>", {},
         500, "missing required element RPRequest/bReturnOfflineData"},
        {"ReqData not base64", "SendGenericCPRequest",
         "<RPRequest><ReqTime>2026-12-01T10:00:00</ReqTime><ReqData>@@@@</ReqData>"
         "<bReturnOfflineData>false</bReturnOfflineData></RPRequest>",
         {}, 500, "RPRequest/ReqData: \"@@@@\" is not xsd:base64Binary"},
        {"enrolment without its group", "EnrolControlPanel", "<CPSerialNumber>200000000000001</CPSerialNumber>", {}, 500,
         "missing required element TargetCPGroupName"},
        {"enrolment parts swapped", "EnrolControlPanel",
         "<TargetCPGroupName>North</TargetCPGroupName><CPSerialNumber>200000000000001</CPSerialNumber>", {}, 500,
         "element CPSerialNumber is out of order: it must come before TargetCPGroupName"},
        {"alive with a part", "__IsServiceAlive", "<Ping>1</Ping>", {}, 500, "unexpected element Ping"},
        {"two operations in the body", "GetCPListBCB6", kListRequest,
         body("</soap:Body>", "<GetCPList xmlns=\"http://vantor.example/ORVA\"/></soap:Body>"), 500,
         "the Body holds 2 elements"},
        {"SOAP 1.2 envelope", "GetCPListBCB6", kListRequest,
         body("http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/2003/05/soap-envelope"), 500,
         "not a SOAP 1.1 envelope"},
        {"element beside the body", "GetCPListBCB6", kListRequest, body("</soap:Body>", "</soap:Body><soap:Trailer/>"),
         500, "unexpected element {http://schemas.xmlsoap.org/soap/envelope/}Trailer in the envelope"},
        {"declared encoding not utf-8", "GetCPListBCB6", kListRequest, body("encoding=\"utf-8\"", "encoding=\"ISO-8859-1\""),
         500, "names encoding ISO-8859-1"},
        {"not XML", "GetCPListBCB6", kListRequest, [](HttpRequest& r) { r.body = "<soap:Envelope"; }, 500,
         "not well-formed XML"},
    };
    // Every row is built from scratch, optionally tweaked, and sent to the service. The status,
    // the fault fragment and exactly one log line containing the whole fault text are then
    // checked.
    for (const auto& c : cases) {
        HttpRequest request = accountRequest(c.op, c.parts);
        if (c.tweak) c.tweak(request);
        // Clearing per row ties the one expected log line to this request alone.
        LogCapture::lines().clear();
        const HttpReply reply = service->handle(request);
        EXPECT_EQ(reply.status, c.status) << c.name;
        const QString text = faultText(reply.body);
        EXPECT_TRUE(text.contains(c.expected)) << c.name << ": " << text.toStdString();
        // ASSERT keeps first() from being called on an empty list when no line was logged.
        ASSERT_EQ(LogCapture::lines().size(), 1) << c.name;
        EXPECT_TRUE(LogCapture::lines().first().contains(text)) << c.name;
    }
}

TEST_F(SimContractTest, MalformedRelayEnvelopesAreRefusedWithAFaultNamingTheProblem)
{
    // The edit works on a copy, so the three base envelopes stay unchanged for every row that is
    // built from them.
    const auto edit = [](const QByteArray& envelope, const char* from, const char* to) {
        return QByteArray(envelope).replace(from, to);
    };
    const QByteArray status = relayEnvelope("CPGetStatus", {});
    const QByteArray upload =
        relayEnvelope("CPUploadData", "<SizeArray><item><Address>0</Address><Size>16</Size></item></SizeArray>");
    const QByteArray registration =
        relayEnvelope("CPUpdRegistrNum", "<Data><Address>4000</Address><Data>AQI=</Data><Mask>0</Mask></Data>");
    // The rows are variants of the status, upload and registration envelopes, plus whole envelopes
    // for other operations. Each one breaks one rule of the relay contract.
    const struct {
        const char* name;
        QByteArray envelope;
        QString expected;
    } cases[] = {
        {"prefix left as NS1", edit(status, "s1", "NS1"), "has the prefix NS1, expected s1"},
        {"operation in the default namespace", edit(edit(status, "s1:", ""), "xmlns:s1", "xmlns"),
         "relay operation element CPGetStatus has no prefix"},
        {"another relay namespace", edit(status, "http://vantor.example/RP", "urn:other/RP"),
         "is in namespace \"urn:other/RP\""},
        {"no SOAP encoding", edit(status, " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"", ""),
         "does not declare the SOAP encoding"},
        {"literal encoding", edit(status, "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"", "encodingStyle=\"urn:literal\""),
         "encodingStyle \"urn:literal\" is not the SOAP encoding"},
        {"unknown operation", relayEnvelope("CPLaunchRocket", {}), "unknown relay operation CPLaunchRocket"},
        {"qualified Input", edit(upload, "Input>", "s1:Input>"), "element Input is in namespace \"http://vantor.example/RP\", expected no namespace"},
        {"part other than Input", relayEnvelope("CPGetStatus", {}).replace("</s1:CPGetStatus>", "<Output/></s1:CPGetStatus>"),
         "unexpected element Output"},
        {"Input fields out of order", edit(registration, "<Address>4000</Address><Data>AQI=</Data>", "<Data>AQI=</Data><Address>4000</Address>"),
         "element Input/Data/Address is out of order: it must come before Input/Data/Data"},
        {"range without its mask", edit(registration, "<Mask>0</Mask>", ""), "missing required element Input/Data/Mask"},
        {"arming without Input", relayEnvelope("CPArmDisarm", {}), "missing required element Input"},
        {"arm type negative", relayEnvelope("CPArmDisarm", "<ArmType>-1</ArmType>"),
         "Input/ArmType: \"-1\" is not an xsd:unsignedInt"},
        {"size not a number", edit(upload, "<Size>16</Size>", "<Size>big</Size>"),
         "Input/SizeArray/item/Size: \"big\" is not an xsd:int"},
        {"array item with a type name", edit(upload, "item>", "TRangeSize>"),
         "array Input/SizeArray holds element TRangeSize"},
        {"zones not base64", relayEnvelope("CPBypassZones", "<ZoneS>!!</ZoneS>"), "is not xsd:base64Binary"},
        {"field of another request", relayEnvelope("CPUploadData", "<Dummy>x</Dummy>"), "unexpected element Input/Dummy"},
        {"byte above 255", relayEnvelope("ECGetECInfo", "<Dummy>256</Dummy>"), "is not an unsigned byte"},
        {"enumeration as a number", relayEnvelope("ECSetFtpServer", "<Action>1</Action>"), "is not an enumeration identifier"},
        {"declared encoding not utf-8", edit(status, "encoding=\"UTF-8\"", "encoding=\"ISO-8859-1\""), "names encoding ISO-8859-1"},
        {"not XML", "<SOAP-ENV:Envelope", "not well-formed XML"},
    };
    for (const auto& c : cases) {
        LogCapture::lines().clear();
        // Each envelope goes through the tunnel. relayReply already checks that the outer reply
        // succeeded, so the refusal must appear as a Fault inside RspData.
        const XmlNode reply = relayReply(c.envelope);
        EXPECT_EQ(reply.name, "Fault") << c.name;
        EXPECT_EQ(reply.childText(u"faultcode"), "soap:Client") << c.name;
        const QString text = reply.childText(u"faultstring");
        EXPECT_TRUE(text.contains(c.expected)) << c.name << ": " << text.toStdString();
        ASSERT_EQ(LogCapture::lines().size(), 1) << c.name;
        EXPECT_TRUE(LogCapture::lines().first().contains(text)) << c.name;
    }
}

TEST_F(SimContractTest, RefusedRelayRequestLeavesThePanelAlone)
{
    // The panel memory is copied before the request so it can be compared afterwards.
    const QByteArray before = service->data().panel("10000001")->memory;
    // The first item is complete, but the second lacks its Mask. Unchanged memory shows that the
    // refusal comes before even the first item is written.
    const XmlNode reply = relayReply(relayEnvelope(
        "CPDownloadChgs", "<DataArray><item><Address>0</Address><Data>AAAA</Data><Mask>0</Mask></item>"
                          "<item><Address>8</Address><Data>AAAA</Data></item></DataArray>"));
    EXPECT_EQ(reply.name, "Fault");
    EXPECT_EQ(service->data().panel("10000001")->memory, before);
}

TEST_F(SimContractTest, EveryAccountOperationAcceptsItsFullAndItsShortestRequest)
{
    // The fullest tunnel request, carrying a status envelope and asking for offline data.
    const QString tunnel = QStringLiteral("<RPRequest><ReqTime>2026-12-01T10:00:00Z</ReqTime><CPID>10000001</CPID>"
                                          "<ReqData>%1</ReqData><bReturnOfflineData>true</bReturnOfflineData></RPRequest>")
                               .arg(QString::fromLatin1(relayEnvelope("CPGetStatus", {}).toBase64()));
    // The shortest list request keeps only the required fields, with -1 for MaxRecords and 1 as a
    // boolean. %1 is filled with CPTypeFilter for the BCB6 form and left empty for the plain one.
    const QString shortList = QStringLiteral(
        "<RPRequest><ReqTime>2026-12-01T10:00:00</ReqTime><FilterType>CPLoginID</FilterType><MaxRecords>-1</MaxRecords>"
        "<Count>5</Count><Start>0</Start><OnlineOnly>1</OnlineOnly>%1</RPRequest>");
    const struct {
        const char* op;
        QString parts;
    } cases[] = {
        {"GetCPListBCB6", kListRequest},
        {"GetCPListBCB6", shortList.arg("<CPTypeFilter>10</CPTypeFilter>")},
        {"GetCPList", listWith("<CPTypeFilter>-1</CPTypeFilter><CPGrpFilter>North</CPGrpFilter>", "")},
        {"GetCPList", shortList.arg(QString())},
        {"GetControlPanelsCount", kListRequest},  // the BCB6 form the client sends
        {"GetControlPanelsCount", shortList.arg(QString())},
        {"SendGenericCPRequest", tunnel},
        {"SendGenericCPRequest",
         "<RPRequest><ReqTime>2026-12-01T10:00:00-05:30</ReqTime><bReturnOfflineData>0</bReturnOfflineData></RPRequest>"},
        {"EnrolControlPanel", "<CPSerialNumber>200000000000001</CPSerialNumber><TargetCPGroupName>North</TargetCPGroupName>"},
        {"EnrolControlPanel", "<CPSerialNumber/><TargetCPGroupName/>"},
        {"__IsServiceAlive", {}},
    };
    // Each accepted request must return 200 with an element named after the operation plus
    // Response.
    for (const auto& c : cases) {
        const HttpReply reply = service->handle(accountRequest(QString::fromLatin1(c.op), c.parts));
        EXPECT_EQ(reply.status, 200) << c.op << ": " << reply.body.toStdString();
        EXPECT_EQ(replyOperation(reply.body).name, QString::fromLatin1(c.op) + "Response") << c.op;
    }
    // Accepted requests write no log line at all, so any captured line is shown as the failure
    // message.
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << LogCapture::lines().join('\n').toStdString();
}

TEST_F(SimContractTest, EveryRelayOperationAcceptsItsFullAndItsEmptyRequest)
{
    // range is a complete address range with data and mask, reused by the download and
    // registration rows.
    const QString range = QStringLiteral("<Address>4000</Address><Data>AQI=</Data><Mask>0</Mask>");
    // code holds 18 bytes, each of value 1, in base64.
    const QString code = QStringLiteral("<Address>5</Address><Data>%1</Data><Mask>0</Mask>")
                             .arg(QString::fromLatin1(QByteArray(18, '\x01').toBase64()));
    const struct {
        const char* op;
        QString input;  // empty: no Input (all of its values empty)
    } cases[] = {
        {"CPUploadLog", "<Dummy>x</Dummy>"},
        {"CPUploadLog", {}},
        {"CPGetStatus", "<Dummy/>"},
        {"CPGetCPInfo", {}},
        {"CPClearLog", {}},
        {"CPCancelBell", {}},
        {"CPEndRPSession", {}},
        {"CPUploadWDS", {}},
        {"ECGetStatus", {}},
        {"CPUploadData", "<SizeArray><item><Address>0</Address><Size>16</Size></item>"
                         "<item><Address>+100</Address><Size> 4 </Size></item></SizeArray>"},
        {"CPUploadData", {}},
        {"CPDownloadChgs", "<DataArray><item>" + range + "</item><item><Address>9</Address><Mask>0</Mask></item></DataArray>"},
        {"CPDownloadChgs", "<DataArray/>"},
        {"CPDownloadData", "<DataArray><item>" + range + "</item></DataArray>"},
        {"CPDownloadData", {}},
        {"CPBypassZones", "<ZoneS>AQAB</ZoneS>"},
        {"CPBypassZones", {}},
        {"CPArmDisarm", "<ArmType>0</ArmType>"},
        {"CPUpdRegistrNum", "<Data>" + range + "</Data>"},
        {"CPUpdRegistrNum", "<Data><Address>4000</Address><Mask>0</Mask></Data>"},
        {"CPSetLimCode", "<Data>" + code + "</Data>"},
        {"CPUpdHADevice", "<Data><item><Address>1</Address><Data>1</Data></item></Data>"},
        {"CPUpdHADevice", {}},
        {"CPSetDebug", "<DebugURL><Address>trace.example</Address><Port>5000</Port></DebugURL>"
                       "<DebugProcArray><item><ProcID>1</ProcID><ProcLevel>2</ProcLevel><ProcName>SND_Mon</ProcName></item>"
                       "<item><ProcID>2</ProcID><ProcLevel>0</ProcLevel></item></DebugProcArray>"},
        {"CPSetDebug", "<DebugURL><Port>5000</Port></DebugURL>"},
        {"CPSetDebug", "<DESKey>AQIDBAUGBwg=</DESKey>"},
        {"CPSetDebug", {}},
    };
    // An empty input sends no Input element. Each reply must be the operation's Response element,
    // and on failure the fault string is printed to explain why it was not.
    for (const auto& c : cases) {
        const XmlNode reply = relayReply(relayEnvelope(QString::fromLatin1(c.op), c.input));
        EXPECT_EQ(reply.name, QString::fromLatin1(c.op) + "Response")
            << c.op << " " << c.input.toStdString() << ": " << reply.childText(u"faultstring").toStdString();
    }
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << LogCapture::lines().join('\n').toStdString();

    // Operations the panels do not provide still pass the contract and are refused for that alone.
    for (const auto& [op, input] : {std::pair{"CPConfigData", "<DataArray><item><Address>0</Address><Mask>0</Mask></item></DataArray>"},
                                    std::pair{"ECSetFtpServer", "<Action>ftpStart</Action>"},
                                    std::pair{"ECGetECInfo", "<Dummy>0</Dummy>"}}) {
        const XmlNode reply = relayReply(relayEnvelope(QString::fromLatin1(op), QString::fromLatin1(input)));
        // The fault text must be exactly this sentence followed by the operation name, which shows
        // that the contract check itself passed.
        EXPECT_EQ(reply.childText(u"faultstring"), QStringLiteral("the panel does not provide ") + op);
    }
}

TEST(SimContractTable, EveryTypeNamedInTheContractIsDefined)
{
    // The lambda receives itself as self so that it can recurse, because a lambda cannot name
    // itself. For every Struct or Array field it looks up that field's type, expects the type to
    // have fields, and then checks those fields in turn, with the type name as the new owner.
    const auto check = [](const QList<StructType>& types, const QList<Field>& fields, const QString& owner,
                          const auto& self) -> void {
        for (const Field& field : fields) {
            if (field.form != Form::Struct && field.form != Form::Array) continue;
            const QList<Field> inner = fieldsOf(types, field.type);
            EXPECT_FALSE(inner.isEmpty()) << owner.toStdString() << "/" << field.name.toStdString() << ": "
                                          << field.type.toStdString();
            self(types, inner, field.type, self);
        }
    };
    for (const Operation& op : accountOperations()) check(accountTypes(), op.parts, op.name, check);
    for (const Operation& op : relayOperations()) check(relayTypes(), op.parts, op.name, check);
    // These counts pin the size of both operation tables, so adding or dropping an operation fails
    // here.
    EXPECT_EQ(relayOperations().size(), 20);
    EXPECT_EQ(accountOperations().size(), 6);
}

// hasForm accepts ints from -2147483648 to 2147483647 and unsigned ints up to 4294967295, both
// allowing surrounding spaces but no decimals. Bytes go up to 255, and booleans must be lower
// case. A dateTime needs a T, a real month and minute, and may carry a fraction and a zone. Base64
// may be empty and may contain whitespace, but it must fill whole groups. Identifiers may not
// start with a digit or contain spaces.
TEST(SimContractForms, TextFormsOfTheSchemaTypes)
{
    const struct {
        Form form;
        const char* text;
        bool ok;
    } cases[] = {
        {Form::Int, "-2147483648", true},         {Form::Int, "2147483648", false},
        {Form::Int, " 7 ", true},                 {Form::Int, "7.0", false},
        {Form::Int, "", false},                   {Form::UnsignedInt, "4294967295", true},
        {Form::UnsignedInt, "4294967296", false}, {Form::UnsignedInt, "-1", false},
        {Form::UnsignedByte, "255", true},        {Form::UnsignedByte, "256", false},
        {Form::Boolean, "true", true},            {Form::Boolean, "True", false},
        {Form::DateTime, "2026-12-01T10:00:00", true},
        {Form::DateTime, "2026-12-01T10:00:00.5Z", true},
        {Form::DateTime, "2026-12-01T10:00:00+14:00", true},
        {Form::DateTime, "2026-12-01 10:00:00", false},
        {Form::DateTime, "2026-13-01T10:00:00", false},
        {Form::DateTime, "2026-12-01T10:61:00", false},
        {Form::DateTime, "2026-12-01", false},
        {Form::Base64, "", true},                 {Form::Base64, "AQI=", true},
        {Form::Base64, "AQ I=\n", true},          {Form::Base64, "AQI", false},
        {Form::Base64, "AQ*=", false},            {Form::Identifier, "CPmain", true},
        {Form::Identifier, "2nd", false},         {Form::Identifier, "a b", false},
        {Form::String, " anything <at> all ", true},
    };
    // The form name and the quoted text are printed so that a failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(hasForm(QString::fromLatin1(c.text), c.form), c.ok) << formName(c.form).toStdString() << " \"" << c.text << '"';
}

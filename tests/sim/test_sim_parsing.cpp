// Request parsing of the simulator: XML and envelopes, HTTP requests, fault lines.

#include "SimTestUtil.h"

#include "sim/SimFaults.h"
#include "sim/SimServer.h"

using namespace sim;

TEST(SimXml, FindsOperationInsideEnvelopeBody)
{
    XmlNode root;
    // soapOperation returns the first element inside the envelope's body. Its namespace here is
    // the relay one, and child and childText look children up by local name.
    ASSERT_TRUE(parseXml(simtest::relayEnvelope("CPGetStatus", "<Dummy>x</Dummy>"), root, nullptr));
    const XmlNode* op = soapOperation(root, nullptr);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->name, "CPGetStatus");
    EXPECT_EQ(op->ns, sim::kRelayNs);
    ASSERT_NE(op->child(u"Input"), nullptr);
    EXPECT_EQ(op->child(u"Input")->childText(u"Dummy"), "x");
}

TEST(SimXml, RefusesWhatIsNotAnEnvelope)
{
    const struct {
        const char* name;
        QByteArray xml;
    } cases[] = {
        {"entity expansion", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x \"xxxxxxxx\"><!ENTITY y \"&x;&x;&x;\">]>"
                             "<a>&y;</a>"},
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"},
        {"not well formed", "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"},
        {"empty", ""},
        {"wrong namespace", "<Envelope xmlns=\"urn:other\"><Body><Op/></Body></Envelope>"},
        {"empty body", "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>"},
    };
    // Each case must either fail to parse or parse with soapOperation finding no operation. Either
    // way an error text is set. DOCTYPE entity declarations, internal or external, are refused
    // rather than expanded.
    for (const auto& c : cases) {
        XmlNode root;
        QString error;
        const bool parsed = parseXml(c.xml, root, &error);
        EXPECT_TRUE(!parsed || soapOperation(root, &error) == nullptr) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(SimXml, DeepNestingIsRefused)
{
    QByteArray xml;
    for (int i = 0; i < 100; ++i) xml += "<a>";
    for (int i = 0; i < 100; ++i) xml += "</a>";
    XmlNode root;
    // Nesting 100 elements deep passes the parser's depth limit.
    EXPECT_FALSE(parseXml(xml, root, nullptr));
}

TEST(SimHttpParser, ReadsRequestArrivingInPieces)
{
    HttpRequestParser parser;
    // The header is split inside "Content-Length", so feed has to keep its partial line between
    // calls.
    EXPECT_EQ(parser.feed("POST /orva/rpws/rprequest.asmx HTTP/1.1\r\nHost: x\r\nContent-Le"),
              HttpRequestParser::State::Incomplete);
    EXPECT_EQ(parser.feed("ngth: 5\r\nSOAPAction: \"a\"\r\n\r\nab"), HttpRequestParser::State::Incomplete);
    // Content-Length is 5, so the body is done only when "cde" completes "ab".
    EXPECT_EQ(parser.feed("cde"), HttpRequestParser::State::Complete);
    EXPECT_EQ(parser.request().method, "POST");
    EXPECT_EQ(parser.request().path, "/orva/rpws/rprequest.asmx");
    // Header names are looked up in lower case, and the value keeps its quotes.
    EXPECT_EQ(parser.request().headers.value("soapaction"), "\"a\"");
    EXPECT_EQ(parser.request().body, "abcde");
}

TEST(SimHttpParser, ReadsChunkedBody)
{
    HttpRequestParser parser;
    // Chunk sizes are hex and anything after ';' is skipped. Here 5 ("hello") plus A = 10 (",
    // world!!!") gives 15 bytes.
    EXPECT_EQ(parser.feed("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhel"),
              HttpRequestParser::State::Incomplete);
    EXPECT_EQ(parser.feed("lo\r\nA\r\n, world!!!\r\n0\r\n"), HttpRequestParser::State::Incomplete);
    // After the zero-size chunk, the request is complete only once the final empty line arrives.
    EXPECT_EQ(parser.feed("\r\n"), HttpRequestParser::State::Complete);
    EXPECT_EQ(parser.request().body, "hello, world!!!");
}

TEST(SimHttpParser, BadRequestsGetTheirStatus)
{
    const struct {
        QByteArray bytes;
        int status;
    } cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nNoColonHere\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: -4\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 413},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n", 400},
        {"POST / HTTP/1.1\r\nX: " + QByteArray(70000, 'a'), 431},
    };
    for (const auto& c : cases) {
        HttpRequestParser parser;
        EXPECT_EQ(parser.feed(c.bytes), HttpRequestParser::State::Bad) << c.bytes.left(40).toStdString();
        EXPECT_EQ(parser.errorStatus(), c.status) << c.bytes.left(40).toStdString();
    }
}

TEST(SimFaults, ParsesFaultLines)
{
    const struct {
        const char* line;
        bool ok;
        FaultKind kind;
        int argument;
        int count;
    } cases[] = {
        {"GetCPListBCB6 delay 1500", true, FaultKind::Delay, 1500, 1},
        {"* drop count=3", true, FaultKind::Drop, 0, 3},
        {"CPUploadData status 503", true, FaultKind::Status, 503, 1},
        {"SendGenericCPRequest empty", true, FaultKind::Empty, 0, 1},
        {"GetControlPanelsCount malformed count=2", true, FaultKind::Malformed, 0, 2},
        {"GetCPList taserror 22", true, FaultKind::TasError, 22, 1},
        {"GetCPList taserror ASEntityRecordLockedOut", true, FaultKind::TasError, 55, 1},
        {"CPUploadData tcperror NoCPAccess", true, FaultKind::TcpError, 3, 1},
        {"CPUploadData tcperror 1", true, FaultKind::TcpError, 1, 1},
        {"CPUploadData scatter count=2", true, FaultKind::Scatter, 0, 2},
        {"CPUploadData scatter 512", false, {}, 0, 0},
        {"CPDownloadChgs reply emptybody", true, FaultKind::Reply, int(ReplyFault::EmptyBody), 1},
        {"* reply CUT count=2", true, FaultKind::Reply, int(ReplyFault::Cut), 2},
        {"CPUploadData ranges partial", true, FaultKind::Ranges, int(RangesFault::Partial), 1},
        {"CPUploadData ranges none", true, FaultKind::Ranges, int(RangesFault::None), 1},
        {"CPUploadData ranges", false, {}, 0, 0},
        {"CPUploadData ranges sideways", false, {}, 0, 0},
        {"* reply lost", false, {}, 0, 0},
        {"GetCPList taserror 0", false, {}, 0, 0},
        {"GetCPList taserror 73", false, {}, 0, 0},
        {"CPUploadData tcperror CPNoError", false, {}, 0, 0},
        {"* delay", false, {}, 0, 0},
        {"* delay -5", false, {}, 0, 0},
        {"* status 42", false, {}, 0, 0},
        {"* drop 5", false, {}, 0, 0},
        {"* explode", false, {}, 0, 0},
        {"* drop count=0", false, {}, 0, 0},
        {"drop", false, {}, 0, 0},
    };
    for (const auto& c : cases) {
        Fault fault;
        QString error;
        ASSERT_EQ(parseFault(QString::fromLatin1(c.line), fault, &error), c.ok) << c.line;
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty()) << c.line;
            continue;
        }
        EXPECT_EQ(fault.kind, c.kind) << c.line;
        EXPECT_EQ(fault.argument, c.argument) << c.line;
        EXPECT_EQ(fault.remaining, c.count) << c.line;
    }
}

// take matches a fault by the top operation or, for SendGenericCPRequest, by the relay operation
// inside it. A delay adds its time alongside the one deciding fault. Each use counts down the
// fault's remaining count, and a fault is removed at zero.
TEST(SimFaults, TakesMatchingFaultsForTheirCount)
{
    FaultTable table;
    auto add = [&](const char* line) {
        Fault fault;
        ASSERT_TRUE(parseFault(QString::fromLatin1(line), fault, nullptr)) << line;
        table.add(fault);
    };
    add("* delay 100 count=2");
    add("CPUploadData tcperror CPError");
    add("GetCPList status 500");

    // The relay error waits for a relay operation; the list fault also names the BCB6 variant.
    FaultTable::Taken t = table.take("GetCPListBCB6", "");
    EXPECT_EQ(t.delayMs, 100);
    ASSERT_TRUE(t.action);
    EXPECT_EQ(t.action->kind, FaultKind::Status);

    // The delay is now used up, and the relay fault matches through the inner CPUploadData.
    t = table.take("SendGenericCPRequest", "CPUploadData");
    EXPECT_EQ(t.delayMs, 100);
    ASSERT_TRUE(t.action);
    EXPECT_EQ(t.action->kind, FaultKind::TcpError);

    t = table.take("SendGenericCPRequest", "CPUploadData");
    // Every count has run out, so nothing is left.
    EXPECT_EQ(t.delayMs, 0);
    EXPECT_FALSE(t.action);
    EXPECT_TRUE(table.isEmpty());
}

TEST(SimFaults, OnlyOneDecidingFaultPerRequest)
{
    FaultTable table;
    Fault first, second;
    ASSERT_TRUE(parseFault("* status 502", first, nullptr));
    ASSERT_TRUE(parseFault("* drop", second, nullptr));
    table.add(first);
    table.add(second);
    // Matching deciding faults are used in the order they were added, one per request: the status
    // first, the drop on the next request.
    EXPECT_EQ(table.take("GetCPListBCB6", "").action->kind, FaultKind::Status);
    EXPECT_EQ(table.take("GetCPListBCB6", "").action->kind, FaultKind::Drop);
    EXPECT_FALSE(table.take("GetCPListBCB6", "").action);
}

// The HTTP transport: request headers, hook mode, empty replies, failures and abort.
#include "tests/support/QtPrinters.h"
#include "tests/support/FakeHttpServer.h"
#include "service/HttpReqResp.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A loopback port with nothing listening (taken from a socket that is closed again).
int closedPort()
{
    // Binding a zeroed address with port 0 on loopback makes the system pick a free port, and
    // getsockname reads back which one it was. Closing the socket then leaves that port with no
    // listener, so a connection attempt to it fails instead of reaching a server.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    // sin_port is held in network byte order, so ntohs turns it into the plain number that goes
    // into the test URLs.
    return ntohs(address.sin_port);
}

// Finds the first line of a request head whose header name matches regardless of letter case and
// returns it trimmed, which also drops the carriage return left over from splitting on '\n'. For
// example "content-type: text/xml\r" matches the name "Content-Type" and comes back as
// "content-type: text/xml". When no line matches, the result is an empty array, and the Expect
// check relies on that.
QByteArray headerLine(const QByteArray& head, const QByteArray& name)
{
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':')) return line.trimmed();
    return {};
}

} // namespace

// RequestHeaders is tested on its own, without any network traffic. The list always starts with
// Content-Type, then SOAPAction, then Connection.
TEST(Transport, SoapActionAndContentTypeHeaders)
{
    struct Case {
        QString action;
        bool utf8;
        bool soap12;
        QString actionLine;
        QString contentType;
    };
    // An empty action gives a bare "SOAPAction:" line. An action that already arrives in quotes is
    // kept as it is, and urn:x/Op gains quotes. With Soap12 the content type becomes
    // application/soap+xml and carries the action as a parameter. The charset appears only when
    // UseUTF8InHeader is set.
    const Case cases[] = {
        {"", false, false, "SOAPAction:", "Content-Type: text/xml"},
        {"\"\"", true, false, "SOAPAction: \"\"", "Content-Type: text/xml; charset=\"utf-8\""},
        {"urn:x/Op", true, false, "SOAPAction: \"urn:x/Op\"", "Content-Type: text/xml; charset=\"utf-8\""},
        {"urn:x/Op", true, true, "SOAPAction: \"urn:x/Op\"",
         "Content-Type: application/soap+xml; charset=\"utf-8\";action=\"urn:x/Op\""},
        {"urn:x/Op", false, true, "SOAPAction: \"urn:x/Op\"", "Content-Type: application/soap+xml;action=\"urn:x/Op\""},
    };
    // Each row gets a fresh transport, so no flag set for one row carries over into the next.
    for (const Case& c : cases) {
        TidHTTPReqResp t;
        t.SoapAction = c.action;
        t.UseUTF8InHeader = c.utf8;
        t.Soap12 = c.soap12;
        const QStringList headers = t.RequestHeaders();
        // The action is streamed into the failure message so that a failing row can be identified.
        EXPECT_EQ(headers.value(0), c.contentType) << c.action.toStdString();
        EXPECT_EQ(headers.value(1), c.actionLine) << c.action.toStdString();
        EXPECT_EQ(headers.value(2), "Connection: close");
    }
}

TEST(Transport, PostsWithBasicAuthenticationAndTheHeadersOnTheWire)
{
    // The fake server answers the replies queued on it in order. Here exactly one 200 reply is
    // queued.
    FakeHttpServer server;
    server.queue({200, "<reply/>"});
    TidHTTPReqResp t;
    t.URL = server.url();
    t.UserName = "technician";
    t.Password = "demo";
    t.UseUTF8InHeader = true;
    // The empty action must go out as a bare header line, which is checked further down against
    // the received head.
    t.SoapAction = "";
    QByteArray reply;
    // Execute returns only once the exchange is over, and the reply body is written into reply.
    t.Execute("<request/>", reply);

    EXPECT_EQ(reply, "<reply/>");
    EXPECT_EQ(t.ResponseCode, 200);
    // ResponseText holds the whole status line, including the protocol version, and not just the
    // reason phrase.
    EXPECT_EQ(t.ResponseText, "HTTP/1.1 200 OK");
    EXPECT_EQ(t.ResponseContentType, "text/xml; charset=utf-8");
    EXPECT_EQ(t.LastRequest, "<request/>");
    EXPECT_EQ(t.LastResponse, "<reply/>");
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);  // credentials went with the first request, no challenge
    const QByteArray& head = received[0].head;
    // The request line carries the path part of server.url() and declares HTTP/1.1.
    EXPECT_TRUE(head.startsWith("POST /orva/rpws/rprequest.asmx HTTP/1.1"));
    EXPECT_EQ(headerLine(head, "Authorization"), "Authorization: Basic " + QByteArray("technician:demo").toBase64());
    EXPECT_EQ(headerLine(head, "SOAPAction"), "SOAPAction:");
    EXPECT_EQ(headerLine(head, "Content-Type"), "Content-Type: text/xml; charset=\"utf-8\"");
    EXPECT_EQ(headerLine(head, "Connection"), "Connection: close");
    // With no Expect header, the body is sent together with the headers instead of waiting for a
    // 100 Continue.
    EXPECT_TRUE(headerLine(head, "Expect").isEmpty());
    EXPECT_EQ(received[0].body, "<request/>");
}

// A 200 reply with an empty body is replaced by EmptyEnvelope, in both the caller's reply and
// LastResponse.
TEST(Transport, EmptyReplyBecomesTheEmptyEnvelope)
{
    FakeHttpServer server;
    server.queue({200, ""});
    TidHTTPReqResp t;
    t.URL = server.url();
    QByteArray reply;
    t.Execute("<x/>", reply);
    EXPECT_EQ(t.ResponseCode, 200);
    EXPECT_EQ(reply, EmptyEnvelope);
    EXPECT_EQ(t.LastResponse, EmptyEnvelope);
    // This checks that the substitute really is an envelope with an empty SOAP body, so callers
    // receive parseable XML rather than nothing.
    EXPECT_TRUE(EmptyEnvelope.contains("<soap:Body/>"));
}

// A 500 status keeps its code and its full status line. The fault body the server sent is not
// handed back, and the caller gets EmptyEnvelope instead.
TEST(Transport, ErrorStatusFailsThePostWithItsStatusLine)
{
    FakeHttpServer server;
    server.queue({500, "<soap:Envelope>fault</soap:Envelope>"});
    TidHTTPReqResp t;
    t.URL = server.url();
    QByteArray reply;
    t.Execute("<x/>", reply);
    EXPECT_EQ(t.ResponseCode, 500);
    EXPECT_EQ(t.ResponseText, "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(reply, EmptyEnvelope);
}

// Execute must not throw when no connection can be made. ResponseCode -1 means that no HTTP status
// was read at all, and ResponseText still carries a description.
TEST(Transport, UnreachableHostEndsWithoutStatus)
{
    TidHTTPReqResp t;
    t.URL = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    QByteArray reply;
    EXPECT_NO_THROW(t.Execute("<x/>", reply));
    EXPECT_EQ(t.ResponseCode, -1);
    EXPECT_FALSE(t.ResponseText.isEmpty());
    EXPECT_EQ(reply, EmptyEnvelope);
}

// The scheme is compared without regard to letter case, so "HtTpS" attaches TLS even though the
// connection then fails with code -1. Reusing the same object with plain http shows that
// TlsAttached follows the latest URL and does not stay set.
TEST(Transport, SchemeInAnyLetterCaseChoosesTls)
{
    TidHTTPReqResp t;
    QByteArray reply;
    t.URL = QStringLiteral("HtTpS://127.0.0.1:%1/x").arg(closedPort());
    t.Execute("<x/>", reply);
    EXPECT_TRUE(t.TlsAttached());
    EXPECT_EQ(t.ResponseCode, -1);
    t.URL = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
    t.Execute("<x/>", reply);
    EXPECT_FALSE(t.TlsAttached());
}

// A file URL gives the same outcome as an unreachable host: code -1 and EmptyEnvelope.
TEST(Transport, OtherSchemesAreRefused)
{
    TidHTTPReqResp t;
    t.URL = "file:///etc/hostname";
    QByteArray reply;
    t.Execute("<x/>", reply);
    EXPECT_EQ(t.ResponseCode, -1);
    EXPECT_EQ(reply, EmptyEnvelope);
}

TEST(Transport, DisconnectFromAnotherThreadAbortsWithinASecond)
{
    FakeHttpServer server;
    // The reply is queued with 10000, the same value the receive-timeout test below uses for a
    // silent server. The server therefore answers far later than this test allows, and only
    // Disconnect can end the wait.
    server.queue({200, "<late/>", 10000});
    TidHTTPReqResp t;
    t.URL = server.url();
    // The canceller captures t by reference and calls Disconnect while Execute is still blocked on
    // the main thread.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t.Disconnect();
    });
    QElapsedTimer clock;
    clock.start();
    QByteArray reply;
    t.Execute("<x/>", reply);
    const qint64 elapsed = clock.elapsed();
    // The thread is joined before the checks, so it never outlives t, which it refers to.
    canceller.join();
    // The 1300 ms limit covers the 300 ms the canceller waits plus up to one second for the abort
    // to take effect.
    EXPECT_LT(elapsed, 1300);
    EXPECT_EQ(reply, EmptyEnvelope);
    EXPECT_FALSE(t.ResponseText.isEmpty());
}

TEST(Transport, ReceiveTimeoutEndsASilentServer)
{
    FakeHttpServer server;
    server.queue({200, "<late/>", 10000});
    TidHTTPReqResp t;
    t.URL = server.url();
    // With a one-second receive timeout, Execute must give up on the silent server well within
    // 4000 ms and report exactly "Read timed out".
    t.ReceiveTimeout = 1000;
    QElapsedTimer clock;
    clock.start();
    QByteArray reply;
    t.Execute("<x/>", reply);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(t.ResponseText, "Read timed out");
    EXPECT_EQ(reply, EmptyEnvelope);
}

// Replies that break off or never end after their 200 status: each fails the post with the
// transport's own text while the status stays 200, within the (shortened) limits.
TEST(Transport, FailuresAfterTheStatusLineAreReportedWithinTheLimits)
{
    // The 5000-byte body is larger than the 1000-byte limit used in the too-long rows. At a drip
    // interval of 100 ms it also outlasts the total timeout.
    const QByteArray body(5000, 'x');
    struct Case {
        const char* what;
        FakeHttpServer::Reply reply;
        QString text;  // the start of ResponseText
    };
    // The drip feed exceeds TotalTimeout, and its 1500 ms appears in the text as 1.5 seconds. The
    // stall after 10 body bytes trips ReceiveTimeout. The cut after 10 bytes reports the broken
    // transfer. The size limit applies whether or not a length is announced.
    const Case cases[] = {
        {"drip feed", {.body = body, .dripMs = 100}, "No complete reply within 1.5 seconds"},
        {"stall after 200", {.body = body, .bodyBytesSent = 10, .stall = true}, "Read timed out"},
        {"cut after 200", {.body = body, .bodyBytesSent = 10}, "transfer closed with"},
        {"too long, announced", {.body = body}, "The reply is longer than the limit of 1000 bytes"},
        {"too long, unannounced", {.body = body, .withLength = false}, "The reply is longer than the limit of 1000 bytes"},
    };
    for (const Case& c : cases) {
        FakeHttpServer server;
        FakeHttpServer::Reply reply = c.reply;
        server.queue(reply);
        TidHTTPReqResp t;
        t.URL = server.url();
        t.ReceiveTimeout = 700;
        t.TotalTimeout = 1500;
        // Only the too-long rows lower MaxReplyBytes, so the other rows fail for their own reason
        // and not because of size.
        if (QByteArray(c.what).startsWith("too long")) t.MaxReplyBytes = 1000;
        QElapsedTimer clock;
        clock.start();
        QByteArray received;
        t.Execute("<x/>", received);
        // 3500 ms leaves room above the 1500 ms total timeout, while staying far below the
        // unshortened limits.
        EXPECT_LT(clock.elapsed(), 3500) << c.what;
        EXPECT_TRUE(t.ResponseText.startsWith(c.text)) << c.what << ": " << t.ResponseText.toStdString();
        EXPECT_TRUE(t.PostFailed) << c.what;
        // The status line arrived before the failure, so ResponseCode stays 200 even though
        // PostFailed is set.
        EXPECT_EQ(t.ResponseCode, 200) << c.what;
        EXPECT_EQ(received, EmptyEnvelope) << c.what;
    }
}

// One transport sends two posts, and the server serves its two queued replies in that order. A
// body of exactly 1000 bytes with no announced length passes a 1000-byte limit, so the limit is
// inclusive. The second reply trickles in 50 ms steps, below the 700 ms receive timeout and within
// the 5000 ms total.
TEST(Transport, ReplyUpToTheLimitAndTrickleWithinTheDeadlineAreTaken)
{
    FakeHttpServer server;
    const QByteArray body(1000, 'y');
    server.queue({.body = body, .withLength = false});
    server.queue({.body = "<slow/>", .dripMs = 50});
    TidHTTPReqResp t;
    t.URL = server.url();
    t.MaxReplyBytes = 1000;
    t.ReceiveTimeout = 700;
    t.TotalTimeout = 5000;
    QByteArray received;
    t.Execute("<x/>", received);
    EXPECT_EQ(received, body);
    EXPECT_FALSE(t.PostFailed);
    // Clearing the buffer makes the second comparison reflect only the second post.
    received.clear();
    t.Execute("<x/>", received);
    EXPECT_EQ(received, "<slow/>");
    EXPECT_FALSE(t.PostFailed) << t.ResponseText.toStdString();
}

TEST(Transport, DisconnectEndsADripFeedWithinASecond)
{
    FakeHttpServer server;
    server.queue({.body = QByteArray(5000, 'x'), .dripMs = 100});
    TidHTTPReqResp t;
    t.URL = server.url();
    // Both timeouts are set far beyond the test's limit, so only the Disconnect after 500 ms can
    // end the drip feed within 1500 ms. The result is reported as closed by the program.
    t.ReceiveTimeout = 70000;
    t.TotalTimeout = 140000;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        t.Disconnect();
    });
    QElapsedTimer clock;
    clock.start();
    QByteArray received;
    t.Execute("<x/>", received);
    canceller.join();
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(t.ResponseText, "Connection closed by the program");
}

// When OnPost is set, Execute hands the request to the hook instead of the network, so the
// unreachable port 1 URL is never contacted.
TEST(Transport, HookModeGetsTheLinesAndMakesNoRequest)
{
    TidHTTPReqResp t;
    t.URL = "http://127.0.0.1:1/never";
    QStringList seen;
    QByteArray seenUrl;
    t.OnPost = [&](TidHTTPReqResp&, const QByteArray& url, QByteArray& response, const QStringList& lines) {
        seen = lines;
        seenUrl = url;
        response = "<answer/>";
    };
    QByteArray reply;
    // The request is split into lines with CR LF and LF both removed, and no empty line is
    // produced for the trailing newline. The URL reaches the hook as bytes, whatever the hook
    // writes into response becomes the reply, and ResponseCode is set to 200.
    t.Execute("<a>\r\n<b/>\n</a>\n", reply);
    EXPECT_EQ(seen, (QStringList{"<a>", "<b/>", "</a>"}));
    EXPECT_EQ(seenUrl, "http://127.0.0.1:1/never");
    EXPECT_EQ(reply, "<answer/>");
    EXPECT_EQ(t.ResponseCode, 200);
    // LastRequest keeps the request exactly as given, with its original line endings.
    EXPECT_EQ(t.LastRequest, "<a>\r\n<b/>\n</a>\n");
}

TEST(Transport, FailingOrSilentHookYieldsTheEmptyEnvelope)
{
    TidHTTPReqResp t;
    // An exception thrown by the hook is caught inside Execute. It surfaces only as EmptyEnvelope
    // in both the reply and LastResponse.
    t.OnPost = [](TidHTTPReqResp&, const QByteArray&, QByteArray&, const QStringList&) {
        throw std::runtime_error("tunnel down");
    };
    QByteArray reply;
    EXPECT_NO_THROW(t.Execute("<x/>", reply));
    EXPECT_EQ(reply, EmptyEnvelope);
    EXPECT_EQ(t.LastResponse, EmptyEnvelope);
}

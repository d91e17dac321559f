// The simulator's server on a free loopback port, spoken to with hand-written HTTP requests.

#include "tests/support/CoreAppEnvironment.h"
#include "SimTestUtil.h"

#include "sim/SimServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sim;

namespace {

// Sends raw bytes to 127.0.0.1:port and reads until the server closes (plain socket, own thread).
std::string exchange(quint16 port, const QByteArray& request)
{
    // Uses blocking sockets on a worker thread, so the server can keep running on the main
    // thread's event loop. A failed connect returns an empty string, the same as a dropped
    // request.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, request.constData(), size_t(request.size()), 0);
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, size_t(n));
    }
    ::close(fd);
    return reply;
}

// Runs the event loop until the client thread has its answer.
template <typename T>
T await(std::future<T>& future)
{
    // Polls instead of blocking, because the server answers only while this thread processes
    // events. It gives up after 10 seconds.
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    return future.get();
}

QByteArray post(const QByteArray& path, const QByteArray& contentType, const QByteArray& body,
                const QByteArray& extraHeaders = {})
{
    // Connection: close lets exchange read until the server hangs up. extraHeaders must end each
    // header with CRLF.
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders +
           "\r\n" + body;
}

const QByteArray kLogOnBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<GetCPListBCB6 xmlns=\"" + QByteArray(kAccountNs) + "\"><RPRequest><ReqTime>2026-12-01T10:00:00</ReqTime><ReqID>123</ReqID>"
    "<FilterType>LastName</FilterType><MaxRecords>-1</MaxRecords><Count>1</Count><Start>0</Start>"
    "<OnlineOnly>false</OnlineOnly><CPTypeFilter>-1</CPTypeFilter></RPRequest></GetCPListBCB6>"
    "</soap:Body></soap:Envelope>";

// The log-on posted as the client posts it; credentials "user:password", or none.
QByteArray logOnPost(const QByteArray& credentials)
{
    // Basic authorization is the base64 of "user:password".
    const QByteArray auth = credentials.isEmpty() ? QByteArray() : "Authorization: Basic " + credentials.toBase64() + "\r\n";
    return post("/orva/rpws/rprequest.asmx", "text/xml; charset=\"utf-8\"", kLogOnBody,
                "SOAPAction: \"" + QByteArray(kAccountNs) + "/GetCPListBCB6\"\r\n" + auth);
}

// The server is built on the service. Members are destroyed in reverse order of declaration, so
// the server goes before the service it uses.
class SimServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SimData data;
        ASSERT_TRUE(loadData(QStringLiteral(":/sim/demo"), data, nullptr));
        service = std::make_unique<SimService>(std::move(data));
        server = std::make_unique<SimServer>(*service);
    }
    std::unique_ptr<SimService> service;
    std::unique_ptr<SimServer> server;
};

}  // namespace

TEST_F(SimServerTest, AnswersAHandWrittenLogOn)
{
    // Port 0 asks for a free port, and url and port report the one that was bound.
    ASSERT_TRUE(server->listen(0, nullptr));
    EXPECT_TRUE(server->url().startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(server->url().endsWith(QStringLiteral("/orva/rpws/rprequest.asmx")));
    const QByteArray request = logOnPost("operator:demo");
    auto reply = std::async(std::launch::async, exchange, server->port(), request);
    const std::string text = await(reply);
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(text.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("Connection: close\r\n"), std::string::npos);
    EXPECT_NE(text.find("<AccessLevel>RPOperator</AccessLevel>"), std::string::npos) << text;

    // Without credentials: the challenge.
    auto refused = std::async(std::launch::async, exchange, server->port(), logOnPost({}));
    const std::string challenge = await(refused);
    EXPECT_EQ(challenge.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << challenge;
    EXPECT_NE(challenge.find("WWW-Authenticate: Basic"), std::string::npos);
}

TEST_F(SimServerTest, ControlDropsTheNextRequest)
{
    ASSERT_TRUE(server->listen(0, nullptr));
    // Fault lines posted to /sim/control are added to the service's table. A line that does not
    // parse gets 400.
    auto control = std::async(std::launch::async, exchange, server->port(),
                              post("/sim/control", "text/plain", "fault * drop\n"));
    EXPECT_EQ(await(control).rfind("HTTP/1.1 200 OK", 0), 0u);
    auto bad = std::async(std::launch::async, exchange, server->port(), post("/sim/control", "text/plain", "nonsense"));
    EXPECT_EQ(await(bad).rfind("HTTP/1.1 400 Bad Request", 0), 0u);

    const QByteArray request = logOnPost("supervisor:demo");
    auto dropped = std::async(std::launch::async, exchange, server->port(), request);
    // The drop fault closes the connection without a reply. Its count of 1 means the next
    // identical request is answered.
    EXPECT_EQ(await(dropped), "");
    auto answered = std::async(std::launch::async, exchange, server->port(), request);
    EXPECT_EQ(await(answered).rfind("HTTP/1.1 200 OK", 0), 0u);
}

TEST_F(SimServerTest, DelayedReplyComesLater)
{
    ASSERT_TRUE(server->listen(0, nullptr));
    // control returns an empty string when the line is accepted.
    ASSERT_EQ(service->control("fault GetCPListBCB6 delay 400"), "");
    const QByteArray request = logOnPost("supervisor:demo");
    QElapsedTimer timer;
    timer.start();
    auto delayed = std::async(std::launch::async, exchange, server->port(), request);
    EXPECT_EQ(await(delayed).rfind("HTTP/1.1 200 OK", 0), 0u);
    // Timed from before the send, so the 400 ms delay is a lower bound.
    EXPECT_GE(timer.elapsed(), 400);
}

TEST_F(SimServerTest, ServesHttpsWithTheTestCertificate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The script writes ca.pem, server.pem and server.key into the folder. The test is skipped
    // when it cannot run.
    if (QProcess::execute(QStringLiteral(SIM_CERT_SCRIPT), {dir.path()}) != 0)
        GTEST_SKIP() << "the openssl command is not available";
    QString error;
    ASSERT_TRUE(server->listenTls(0, dir.filePath("server.pem"), dir.filePath("server.key"), &error))
        << error.toStdString();
    EXPECT_TRUE(server->url().startsWith(QStringLiteral("https://127.0.0.1:")));

    const QByteArray request = logOnPost("installer:demo");
    const QString caFile = dir.filePath("ca.pem");
    const quint16 port = server->port();
    // The client trusts only the generated CA, so the handshake passes only with the server's test
    // certificate.
    auto reply = std::async(std::launch::async, [=] {
        QSslSocket socket;
        QSslConfiguration config = socket.sslConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(caFile));
        socket.setSslConfiguration(config);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        QByteArray received;
        if (!socket.waitForEncrypted(5000)) return QByteArray("handshake failed: ") + socket.errorString().toUtf8();
        socket.write(request);
        while (socket.waitForReadyRead(5000)) received += socket.readAll();
        // The last readAll keeps bytes that arrived together with the close.
        return received + socket.readAll();
    });
    const QByteArray text = await(reply);
    EXPECT_TRUE(text.startsWith("HTTP/1.1 200 OK")) << text.toStdString();
    EXPECT_TRUE(text.contains("<AccessLevel>RPInstaller</AccessLevel>"));
}

TEST(OrvaSimProgram, PrintsItsAddressAndStopsOnSigterm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile faults(dir.filePath("faults.txt"));
    ASSERT_TRUE(faults.open(QIODevice::WriteOnly));
    faults.write("fault GetCPListBCB6 status 503\n");
    faults.close();

    QProcess sim;
    // Port 0 lets the program pick a port, which it then reports on its first output line.
    sim.start(QStringLiteral(ORVA_SIM_BINARY), {"--port", "0", "--faults", faults.fileName()});
    ASSERT_TRUE(sim.waitForStarted(5000));
    // It makes its demo panels before it serves: a while in a sanitizer build on a busy machine.
    while (!sim.canReadLine()) ASSERT_TRUE(sim.waitForReadyRead(60000));
    const QString line = QString::fromUtf8(sim.readLine()).trimmed();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^orva-sim: serving http://127\\.0\\.0\\.1:(\\d+)/orva/rpws/rprequest\\.asmx$"))
            .match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    const quint16 port = quint16(match.captured(1).toUInt());

    const QByteArray request = logOnPost("supervisor:demo");
    // The fault from the file applies once: the first request gets 503 and the next is served.
    EXPECT_EQ(exchange(port, request).rfind("HTTP/1.1 503 ", 0), 0u);  // the fault read at start
    EXPECT_EQ(exchange(port, request).rfind("HTTP/1.1 200 OK", 0), 0u);

    sim.terminate();  // SIGTERM
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(OrvaSimProgram, RefusesBadArguments)
{
    // Each argument set must make the program exit nonzero with a message on standard error.
    for (const QStringList& args : {QStringList{"--port", "70000"}, QStringList{"--https"},
                                    QStringList{"--data", "/nonexistent/folder"}}) {
        QProcess sim;
        sim.start(QStringLiteral(ORVA_SIM_BINARY), args);
        ASSERT_TRUE(sim.waitForFinished(5000)) << args.join(' ').toStdString();
        EXPECT_NE(sim.exitCode(), 0) << args.join(' ').toStdString();
        EXPECT_FALSE(sim.readAllStandardError().isEmpty());
    }
}

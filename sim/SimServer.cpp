/*
 * Serves HTTP/1.1 on the loopback interface, plain or TLS, one request per connection. Each
 * accepted socket gets its own HttpRequestParser, which accumulates bytes until a request is
 * complete or rejected. The request goes to SimService::handle, and the reply is written with
 * Connection: close before the socket is closed. An idle timer aborts connections that stall, and
 * a reply may ask to be delayed or dropped without an answer.
 */
#include "sim/SimServer.h"

#include <QFile>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace sim {

namespace {

// Time allowed from accept until a complete (or rejected) request; the timer is not restarted when
// data arrives.
constexpr int kIdleTimeoutMs = 30000;

QByteArray responseBytes(const HttpReply& reply)
{
    // Content-Length is always computed from the body; headers from the reply follow the fixed
    // ones unchanged.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    return out + reply.body;
}

}  // namespace

HttpRequestParser::State HttpRequestParser::feed(const QByteArray& bytes)
{
    // The buffer keeps growing across calls; once headers are parsed they are removed, and the
    // body is re-examined from the start on every call.
    buffer_ += bytes;
    if (!headersDone_) {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        // Without a blank line yet, the request is rejected with 431 as soon as the buffer exceeds
        // kMaxHeaderBytes; otherwise more bytes are awaited.
        if (end < 0) return buffer_.size() > kMaxHeaderBytes ? bad(431) : State::Incomplete;
        if (end > kMaxHeaderBytes) return bad(431);
        // Splitting on LF alone, then trimming, also removes the CR of each CRLF line.
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        // The start line must be exactly method, path and an HTTP/1.x version separated by single
        // spaces; anything else is 400.
        if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) return bad(400);
        request_.method = start[0];
        request_.path = start[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // A header line with no colon, or with the colon first, rejects the whole request.
            if (colon <= 0) return bad(400);
            request_.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const QByteArray encoding = request_.headers.value("transfer-encoding").toLower();
        chunked_ = encoding == "chunked";
        // Only "chunked" is understood; any other transfer coding gets 501.
        if (!encoding.isEmpty() && !chunked_) return bad(501);
        bool ok = true;
        // A missing Content-Length means an empty body; it is also parsed and checked when the
        // body is chunked.
        contentLength_ = request_.headers.value("content-length", "0").toLongLong(&ok);
        if (!ok || contentLength_ < 0) return bad(400);
        if (contentLength_ > kMaxBodyBytes) return bad(413);
        // Drops the headers plus the four bytes of the blank line, so the buffer starts at the
        // body.
        buffer_.remove(0, end + 4);
        headersDone_ = true;
    }
    if (chunked_) return readChunks();
    if (buffer_.size() < contentLength_) return State::Incomplete;
    // Bytes beyond Content-Length are ignored.
    request_.body = buffer_.left(contentLength_);
    return State::Complete;
}

// Chunked body: [hex size][;extensions] CRLF data CRLF ..., ended by a chunk of size 0 and the
// (ignored) trailer lines up to an empty line.
HttpRequestParser::State HttpRequestParser::readChunks()
{
    // Rescans every chunk from the start of the buffer on each call, so a partial chunk only costs
    // a later re-read.
    qsizetype at = 0;
    QByteArray body;
    for (;;) {
        const qsizetype lineEnd = buffer_.indexOf("\r\n", at);
        // A size line still unterminated after 1024 bytes is rejected rather than awaited.
        if (lineEnd < 0) return buffer_.size() - at > 1024 ? bad(400) : State::Incomplete;
        QByteArray sizeText = buffer_.mid(at, lineEnd - at);
        // Drops any ";extension" before parsing. Example: "1a;x=y" becomes "1a", read as 26 bytes.
        sizeText = sizeText.left(sizeText.indexOf(';') < 0 ? sizeText.size() : sizeText.indexOf(';')).trimmed();
        bool ok = false;
        const qint64 size = sizeText.toLongLong(&ok, 16);
        // More than eight hex digits, or a negative value such as "-1", is a bad request.
        if (!ok || size < 0 || sizeText.size() > 8) return bad(400);
        at = lineEnd + 2;
        if (size == 0) {
            // A CRLF right after the zero chunk means no trailers; otherwise completion waits for
            // the blank line that ends the trailer lines.
            const qsizetype trailerEnd = buffer_.indexOf("\r\n", at) == at ? at : buffer_.indexOf("\r\n\r\n", at);
            if (trailerEnd < 0) return State::Incomplete;
            request_.body = body;
            return State::Complete;
        }
        // Checked before the data arrives, so an oversized chunk is refused at once with 413.
        if (body.size() + size > kMaxBodyBytes) return bad(413);
        if (buffer_.size() < at + size + 2) return State::Incomplete;
        // Each chunk's data must be followed by exactly CRLF.
        if (buffer_.mid(at + size, 2) != "\r\n") return bad(400);
        body += buffer_.mid(at, size);
        at += size + 2;
    }
}

bool HttpRequestParser::expectsContinue() const
{
    // Only meaningful once the headers have been parsed; before that it is false.
    return headersDone_ && request_.headers.value("expect").toLower() == "100-continue";
}

SimServer::SimServer(SimService& service, QObject* parent) : QObject(parent), service_(service) {}

bool SimServer::listen(quint16 port, QString* error)
{
    // Listens on loopback only, so the server is reachable from this host alone.
    server_ = new QTcpServer(this);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &SimServer::acceptPending);
    if (server_->listen(QHostAddress::LocalHost, port)) return true;
    if (error) *error = server_->errorString();
    return false;
}

bool SimServer::listenTls(quint16 port, const QString& certFile, const QString& keyFile, QString* error)
{
    auto fail = [error](const QString& what) {
        if (error) *error = what;
        return false;
    };
    if (!QSslSocket::supportsSsl()) return fail(QStringLiteral("no TLS backend available"));
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (chain.isEmpty()) return fail(QStringLiteral("no certificate in ") + certFile);
    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + keyFile);
    const QByteArray keyPem = keyIn.readAll();
    // Tries the key as RSA first, then as EC; a key in neither form fails the setup.
    QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) return fail(QStringLiteral("no private key in ") + keyFile);

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    // Peers are not verified, so clients connect without presenting certificates.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto* server = new QSslServer(this);
    server->setSslConfiguration(config);
    server->setHandshakeTimeout(10000);
    server_ = server;
    tls_ = true;
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &SimServer::acceptPending);
    if (server_->listen(QHostAddress::LocalHost, port)) return true;
    return fail(server_->errorString());
}

// 0 until listen or listenTls has created a server.
quint16 SimServer::port() const { return server_ ? server_->serverPort() : 0; }

QString SimServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(QString::fromLatin1(kServicePath));
}

void SimServer::acceptPending()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) serve(socket);
}

void SimServer::serve(QTcpSocket* socket)
{
    // The socket deletes itself on disconnect; the parser and idle timer go with it, the timer as
    // a child and the parser through the destroyed connection.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto* parser = new HttpRequestParser;
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    auto close = [socket] {
        socket->abort();
        socket->deleteLater();
    };
    // Aborts a connection that has not delivered a complete request within kIdleTimeoutMs.
    connect(idle, &QTimer::timeout, socket, close);
    idle->start(kIdleTimeoutMs);
    connect(socket, &QObject::destroyed, [parser] { delete parser; });

    auto send = [socket, close](const HttpReply& reply) {
        // A dropped reply aborts the connection without writing anything.
        if (reply.drop) {
            close();
            return;
        }
        socket->write(responseBytes(reply));
        // Graceful close: the written reply is flushed before the connection ends.
        socket->disconnectFromHost();
    };
    auto sentContinue = std::make_shared<bool>(false);
    auto onData = [this, socket, parser, idle, send, sentContinue] {
        const HttpRequestParser::State state = parser->feed(socket->readAll());
        if (state == HttpRequestParser::State::Incomplete) {
            // The 100 Continue interim reply is sent at most once, after headers that ask for it
            // and while the body is still awaited.
            if (parser->expectsContinue() && !*sentContinue) {
                *sentContinue = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        }
        // Later data on this connection is ignored once a request is complete or rejected.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        idle->stop();
        if (state == HttpRequestParser::State::Bad) {
            HttpReply reply;
            reply.status = parser->errorStatus();
            reply.contentType = "text/plain";
            reply.body = reasonPhrase(reply.status) + '\n';
            send(reply);
            return;
        }
        const HttpReply reply = service_.handle(parser->request());
        // The timer uses the socket as context, so a delayed reply is dropped if the socket is
        // gone first.
        if (reply.delayMs > 0) QTimer::singleShot(reply.delayMs, socket, [send, reply] { send(reply); });
        else send(reply);
    };
    connect(socket, &QTcpSocket::readyRead, socket, onData);
    // Bytes that arrived before readyRead was connected would otherwise wait for the next signal.
    if (socket->bytesAvailable() > 0) onData();
}

}  // namespace sim

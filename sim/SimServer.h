#pragma once
// The simulator's HTTP and HTTPS front: one request per connection, answered by SimService.

#include "sim/SimService.h"

#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace sim {

// Reads one HTTP/1.1 request from the bytes received so far.
class HttpRequestParser {
public:
    enum class State { Incomplete, Complete, Bad };
    static constexpr int kMaxHeaderBytes = 64 * 1024;
    static constexpr qint64 kMaxBodyBytes = 32 * 1024 * 1024;

    State feed(const QByteArray& bytes);
    const HttpRequest& request() const { return request_; }
    int errorStatus() const { return errorStatus_; }  // for State::Bad
    bool expectsContinue() const;                      // headers done and the client waits for 100

    bool headersDone() const { return headersDone_; }

private:
    State readChunks();
    State bad(int status)
    {
        errorStatus_ = status;
        return State::Bad;
    }
    QByteArray buffer_;
    HttpRequest request_;
    bool headersDone_ = false;
    bool chunked_ = false;
    qint64 contentLength_ = 0;
    int errorStatus_ = 400;
};

class SimServer : public QObject {
    Q_OBJECT
public:
    explicit SimServer(SimService& service, QObject* parent = nullptr);

    // Listens on 127.0.0.1; port 0 picks a free port. With a certificate and key, HTTPS.
    bool listen(quint16 port, QString* error);
    bool listenTls(quint16 port, const QString& certFile, const QString& keyFile, QString* error);
    QString url() const;
    quint16 port() const;

private:
    void acceptPending();
    void serve(QTcpSocket* socket);

    SimService& service_;
    QTcpServer* server_ = nullptr;
    bool tls_ = false;
};

}  // namespace sim

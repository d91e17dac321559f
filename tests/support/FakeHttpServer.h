#pragma once
// A one-thread HTTP server on a free loopback port for transport and request tests: it answers
// each connection with the next canned reply and keeps every request it received. A reply can
// also be dripped out byte by byte, cut off or stalled after part of its body, or sent without a
// length (read to the end of the connection).

#include <QByteArray>
#include <arpa/inet.h>
#include <atomic>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakeHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        int delayMs = 0;  // wait before answering; the wait ends early when the client hangs up
        int dripMs = 0;   // send the body one byte at a time, this long apart
        qsizetype bodyBytesSent = -1;  // send only this much of the body (-1: all of it)...
        bool stall = false;            // ...then keep the connection open until the client leaves
        bool withLength = true;        // announce the body's length in Content-Length
        QByteArray reasonPhrase;       // the status line's text (empty: the usual one)
    };

    FakeHttpServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~FakeHttpServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }

    QString url(const char* path = "/orva/rpws/rprequest.asmx") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }

    void queue(Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies.push_back(std::move(reply));
    }

    // Requests received so far: head (request line and headers) and body.
    struct Received {
        QByteArray head;
        QByteArray body;
    };
    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) return;
            handle(client);
            ::close(client);
        }
    }

    void handle(int client)
    {
        QByteArray data;
        char chunk[4096];
        qsizetype headEnd = -1;
        while ((headEnd = data.indexOf("\r\n\r\n")) < 0) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            data.append(chunk, n);
        }
        const QByteArray head = data.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        while (data.size() - headEnd - 4 < length) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            data.append(chunk, n);
        }
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            m_received.push_back({head, data.mid(headEnd + 4)});
            if (!m_replies.empty()) {
                reply = m_replies.front();
                m_replies.pop_front();
            }
        }
        if (!wait(client, reply.delayMs)) return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " "
                              + (reply.reasonPhrase.isEmpty() ? reason(reply.status) : reply.reasonPhrase)
                              + "\r\nContent-Type: text/xml; charset=utf-8\r\n";
        if (reply.withLength) response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        const QByteArray body = reply.bodyBytesSent < 0 ? reply.body : reply.body.left(reply.bodyBytesSent);
        if (reply.dripMs <= 0) {
            if (!sendAll(client, response + body)) return;
        } else {
            if (!sendAll(client, response)) return;
            for (char byte : body)
                if (!wait(client, reply.dripMs) || !sendAll(client, QByteArray(1, byte))) return;
        }
        if (reply.stall) wait(client, 1000 * 3600);
    }

    // Sleeps up to `ms`; false when the client hung up or the server stops.
    bool wait(int client, int ms) const
    {
        for (int waited = 0; waited < ms; waited += 10) {
            if (m_stop) return false;
            char probe;
            if (::recv(client, &probe, 1, MSG_DONTWAIT) == 0) return false;  // client hung up
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static bool sendAll(int client, const QByteArray& bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(client, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += n;
        }
        return true;
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::deque<Reply> m_replies;
    std::vector<Received> m_received;
};

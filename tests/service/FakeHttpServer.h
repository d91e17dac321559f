#pragma once
// A one-thread HTTP server on a free loopback port for transport and request tests: it answers
// each connection with the next canned reply and keeps every request it received.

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
    };

    FakeHttpServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // A zeroed address leaves port 0, which lets the kernel pick a free port; getsockname
        // below reads that port back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, after the socket listens and the port is known.
        m_thread = std::thread([this] { serve(); });
    }

    ~FakeHttpServer()
    {
        // Shutting down the listening socket makes a blocked accept return an error, which ends
        // serve().
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }

    QString url(const char* path = "/orva/rpws/rprequest.asmx") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }

    // Replies are used in queue order, one per connection, so they must be queued before the
    // client connects.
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
    // Returns a copy taken under the lock.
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
            // The next accept waits until this reply is sent, so concurrent clients wait in the
            // listen backlog of 8.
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
            // A client that closes or fails before the head ends is dropped without being recorded
            // or using up a reply.
            if (n <= 0) return;
            data.append(chunk, n);
        }
        const QByteArray head = data.left(headEnd);
        qsizetype length = 0;
        // The header name is matched case-insensitively, and mid(15) skips the 15 characters of
        // "content-length:". Without the header the body length stays 0.
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        // The body bytes so far are the data after the head and its four-byte "\r\n\r\n". For
        // example, with headEnd 100 and 150 bytes read, 46 are body.
        while (data.size() - headEnd - 4 < length) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            data.append(chunk, n);
        }
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            // The request is recorded before any delay, so it is kept even when the client then
            // hangs up.
            m_received.push_back({head, data.mid(headEnd + 4)});
            if (!m_replies.empty()) {
                // With an empty queue, the default Reply (200, empty body) is sent.
                reply = m_replies.front();
                m_replies.pop_front();
            }
        }
        // Waits in 10 ms steps, so a delay of 25 runs three steps, 30 ms in all.
        for (int waited = 0; waited < reply.delayMs && !m_stop; waited += 10) {
            char probe;
            if (::recv(client, &probe, 1, MSG_DONTWAIT) == 0) return;  // client hung up
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // "Connection: close" matches the socket being closed after this one reply. MSG_NOSIGNAL
        // on the send stops a closed peer from raising SIGPIPE in the test process.
        const QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reason(reply.status)
                                    + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
                                    + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n"
                                    + reply.body;
        ::send(client, response.constData(), size_t(response.size()), MSG_NOSIGNAL);
    }

    // Any other status gets the generic reason text "Status".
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
    // Atomic because the destructor writes it while the server thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Mutable so that the const received() can lock it.
    mutable std::mutex m_mutex;
    std::deque<Reply> m_replies;
    std::vector<Received> m_received;
};

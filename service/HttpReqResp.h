#pragma once
// TidHTTPReqResp: carries one serialized SOAP request to the service and brings the reply back.
// HTTP mode posts the body with libcurl over HTTP or HTTPS (by the URL's scheme); hook mode
// (OnPost set) makes no HTTP request and lets the hook write the reply. Transport errors never
// escape Execute: they end in ResponseCode / ResponseText and an empty envelope as the reply.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>

class TidHTTPReqResp;

// The hook of hook mode: (sender, URL, reply to be written, request body split into lines).
using TidHTTPReqRespPostEvent =
    std::function<void(TidHTTPReqResp& sender, const QByteArray& url, QByteArray& response, const QStringList& request)>;

// Stands in for an empty reply, so that the SOAP layer always has an envelope to read.
extern const QByteArray EmptyEnvelope;

// The largest reply body a post accepts: far above the largest real reply (a full memory upload
// with its log and status), so that a hostile or broken server cannot fill the memory.
inline constexpr qsizetype MaxReplySize = 16 * 1024 * 1024;

class TidHTTPReqResp {
public:
    TidHTTPReqResp();
    ~TidHTTPReqResp();
    TidHTTPReqResp(const TidHTTPReqResp&) = delete;
    TidHTTPReqResp& operator=(const TidHTTPReqResp&) = delete;

    // ---- Settings of the call
    QString URL;
    QString UserName;
    QString Password;
    QString Agent;
    bool UseUTF8InHeader = false;
    bool Soap12 = false;
    int ConnectTimeout = 0;  // milliseconds; 0 = the library's default
    int SendTimeout = 0;     // kept for the callers; not applied
    int ReceiveTimeout = 0;  // milliseconds without any data moving; 0 = no limit
    int TotalTimeout = 0;    // milliseconds for the whole exchange, however busy; 0 = no limit
    qsizetype MaxReplyBytes = MaxReplySize;  // a longer reply body fails the post
    QString SoapAction;
    // Certificate authorities to trust for HTTPS instead of the system's store (tests name
    // their own test authority here). Empty: the system's trust store.
    QString CAFile;
    TidHTTPReqRespPostEvent OnPost;

    // ---- Results of the last exchange
    int ResponseCode = 200;
    QString ResponseText;
    QByteArray ResponseContentType;
    QByteArray LastRequest;
    QByteArray LastResponse;
    // The post ended with an error of the transport (ResponseText holds it), also when the
    // status line had already said 200.
    bool PostFailed = false;

    // Posts `request` (or hands it to OnPost) and fills `response`; never raises.
    void Execute(const QByteArray& request, QByteArray& response);

    // Aborts a post in progress; callable from any thread. The post then fails and Execute
    // returns within a fraction of a second. A call made while no post runs makes the next
    // post of this instance fail at once (a cancel that arrives just before the post starts).
    void Disconnect();

    void ClearReqStrings();

    // Whether the last HTTP post used TLS (a URL whose scheme is HTTPS in any letter case).
    bool TlsAttached() const { return m_tls; }

    // The request headers of the next post, as SetupIndy prepares them (Content-Type first).
    QStringList RequestHeaders() const;

private:
    void httpPost(const QByteArray& request, QByteArray& response);
    void hookPost(const QByteArray& request, QByteArray& response);
    void setupIndy();

    // libcurl callbacks (C linkage shims in the source file call these).
    friend struct CurlShim;
    bool shouldAbort(long long moved);
    size_t take(const char* data, size_t length);
    int openSocket(int domain, int type, int protocol);
    void closeSocket(int fd);

    bool m_tls = false;
    QByteArray m_statusLine;
    std::atomic<bool> m_abort{false};
    std::mutex m_socketMutex;
    int m_socket = -1;
    long long m_lastMoved = -1;
    qint64 m_lastMoveMs = 0;
    qint64 m_startMs = 0;
    QByteArray* m_response = nullptr;
    enum class Stop { None, ReadTimeout, Deadline, TooLarge } m_stop = Stop::None;
};

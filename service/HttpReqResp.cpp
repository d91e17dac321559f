#include "service/HttpReqResp.h"

#include "core/ProcessSecurity.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>
#include <curl/curl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

const QByteArray EmptyEnvelope =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body/></soap:Envelope>";

namespace {

// The clock of the read time-out, shared by all instances (only differences are used).
qint64 nowMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The URL with its scheme in lower case (schemes may come in any letter case).
QByteArray normalisedUrl(const QString& url)
{
    const qsizetype colon = url.indexOf(u"://");
    if (colon <= 0) return url.toUtf8();
    return (url.left(colon).toLower() + url.mid(colon)).toUtf8();
}

struct CurlHeaders {
    curl_slist* list = nullptr;
    ~CurlHeaders() { curl_slist_free_all(list); }
    void add(const QString& line)
    {
        // libcurl drops a header given as "Name:"; "Name;" sends it with an empty value.
        QByteArray bytes = line.toUtf8();
        if (bytes.endsWith(':')) bytes.back() = ';';
        list = curl_slist_append(list, bytes.constData());
    }
    // "Name:" as libcurl reads it: leave out a header libcurl would add by itself.
    void suppress(const char* name) { list = curl_slist_append(list, (QByteArray(name) + ':').constData()); }
};

} // namespace

// C callbacks of libcurl, forwarding to the instance.
struct CurlShim {
    static size_t write(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<TidHTTPReqResp*>(self)->take(data, size * count);
    }
    static size_t header(char* data, size_t size, size_t count, void* self)
    {
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        if (line.startsWith("HTTP/")) static_cast<TidHTTPReqResp*>(self)->m_statusLine = line;
        return size * count;
    }
    static int progress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
    {
        return static_cast<TidHTTPReqResp*>(self)->shouldAbort(dlnow + ulnow) ? 1 : 0;
    }
    static curl_socket_t open(void* self, curlsocktype, curl_sockaddr* address)
    {
        return static_cast<TidHTTPReqResp*>(self)->openSocket(address->family, address->socktype,
                                                              address->protocol);
    }
    static int close(void* self, curl_socket_t fd)
    {
        static_cast<TidHTTPReqResp*>(self)->closeSocket(fd);
        return 0;
    }
};

TidHTTPReqResp::TidHTTPReqResp()
{
    initCurlOnce();
}

TidHTTPReqResp::~TidHTTPReqResp()
{
    Disconnect();
}

void TidHTTPReqResp::ClearReqStrings()
{
    LastRequest.clear();
    LastResponse.clear();
    ResponseText.clear();
}

void TidHTTPReqResp::Execute(const QByteArray& request, QByteArray& response)
{
    ResponseCode = 200;
    ResponseText.clear();
    LastResponse.clear();
    PostFailed = false;
    try {
        if (OnPost)
            hookPost(request, response);
        else
            httpPost(request, response);
    } catch (...) {
        // Nothing escapes: the caller judges the exchange by the code, the text and the reply.
    }
    LastRequest = request;
    if (response.isEmpty()) response = EmptyEnvelope;
    LastResponse = response;
    m_abort = false;
}

void TidHTTPReqResp::hookPost(const QByteArray& request, QByteArray& response)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(request).split(lineBreak);
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    try {
        OnPost(*this, URL.toUtf8(), response, lines);
    } catch (...) {
        // A failing hook counts as no reply.
    }
}

QStringList TidHTTPReqResp::RequestHeaders() const
{
    QString contentType;
    if (Soap12)
        contentType = QStringLiteral("%1;action=\"%2\"")
                          .arg(UseUTF8InHeader ? QStringLiteral("application/soap+xml; charset=\"utf-8\"")
                                               : QStringLiteral("application/soap+xml"),
                               SoapAction);
    else
        contentType = UseUTF8InHeader ? QStringLiteral("text/xml; charset=\"utf-8\"") : QStringLiteral("text/xml");

    QString action;
    if (SoapAction.isEmpty())
        action = QStringLiteral("SOAPAction:");
    else if (SoapAction == u"\"\"")
        action = QStringLiteral("SOAPAction: \"\"");
    else
        action = QStringLiteral("SOAPAction: \"%1\"").arg(SoapAction);

    return {QStringLiteral("Content-Type: ") + contentType, action, QStringLiteral("Connection: close"),
            QStringLiteral("Accept: */*")};
}

void TidHTTPReqResp::setupIndy()
{
    m_tls = QUrl(URL).scheme().toUpper() == u"HTTPS";
    m_statusLine.clear();
    m_lastMoved = -1;
    m_startMs = m_lastMoveMs = nowMs();
    m_stop = Stop::None;
}

void TidHTTPReqResp::httpPost(const QByteArray& request, QByteArray& response)
{
    setupIndy();
    ResponseCode = -1;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        ResponseText = QStringLiteral("The HTTP client could not be created");
        return;
    }
    CURL* c = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = normalisedUrl(URL);
    const QByteArray user = UserName.toUtf8();
    QByteArray password = Password.toUtf8();
    // libcurl keeps its own copy; ours is wiped however the post ends.
    const std::unique_ptr<QByteArray, void (*)(QByteArray*)> wipePassword(&password, [](QByteArray* p) { WipeBytes(*p); });
    const QByteArray agent = (Agent.isEmpty() ? QStringLiteral("Vantor/" VANTOR_VERSION_TEXT) : Agent).toUtf8();
    const QByteArray caFile = CAFile.toLocal8Bit();

    CurlHeaders headers;
    for (const QString& line : RequestHeaders()) headers.add(line);
    headers.suppress("Expect");  // no 100-continue round trip before the body

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    if (!user.isEmpty() || !password.isEmpty()) {
        // Basic authentication goes with the first request, not only after a challenge.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    if (ConnectTimeout > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeout));
    // Certificates are checked against the system's store, or the named authority file.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    // A reply that announces its length is refused before its body comes; any other is cut off
    // by the write callback once it grows past the limit.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxReplyBytes));
    m_response = &response;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CurlShim::write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CurlShim::header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlShim::progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &CurlShim::open);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &CurlShim::close);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);

    const CURLcode result = m_abort ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(c);

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    ResponseCode = status > 0 ? int(status) : -1;
    m_response = nullptr;
    if (result != CURLE_OK) {
        response.clear();
        PostFailed = true;
        if (m_abort)
            ResponseText = QStringLiteral("Connection closed by the program");
        else if (m_stop == Stop::ReadTimeout)
            ResponseText = QStringLiteral("Read timed out");
        else if (m_stop == Stop::Deadline)
            ResponseText = QStringLiteral("No complete reply within %1 seconds").arg(TotalTimeout / 1000.0);
        else if (m_stop == Stop::TooLarge || result == CURLE_FILESIZE_EXCEEDED)
            ResponseText = QStringLiteral("The reply is longer than the limit of %1 bytes").arg(MaxReplyBytes);
        else
            ResponseText = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(result));
        return;
    }
    ResponseText = QString::fromUtf8(m_statusLine);
    if (status < 200 || status > 299) {
        // An error status fails the post: its body is not a reply to the call.
        response.clear();
        return;
    }
    const char* contentType = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType);
    ResponseContentType = contentType ? QByteArray(contentType) : QByteArray();
}

size_t TidHTTPReqResp::take(const char* data, size_t length)
{
    if (qsizetype(length) > MaxReplyBytes - m_response->size()) {
        m_stop = Stop::TooLarge;
        return 0;  // fewer bytes taken than given: libcurl ends the post
    }
    m_response->append(data, qsizetype(length));
    return length;
}

// Called by libcurl at least once a second while a post runs, and whenever data moves.
bool TidHTTPReqResp::shouldAbort(long long moved)
{
    if (m_abort) return true;
    const qint64 now = nowMs();
    if (TotalTimeout > 0 && now - m_startMs >= TotalTimeout) {
        m_stop = Stop::Deadline;
        return true;
    }
    if (moved != m_lastMoved) {
        m_lastMoved = moved;
        m_lastMoveMs = now;
    } else if (ReceiveTimeout > 0 && now - m_lastMoveMs >= ReceiveTimeout) {
        m_stop = Stop::ReadTimeout;
        return true;
    }
    return false;
}

int TidHTTPReqResp::openSocket(int domain, int type, int protocol)
{
    std::lock_guard lock(m_socketMutex);
    m_socket = ::socket(domain, type, protocol);
    if (m_socket >= 0 && m_abort) ::shutdown(m_socket, SHUT_RDWR);
    return m_socket >= 0 ? m_socket : CURL_SOCKET_BAD;
}

void TidHTTPReqResp::closeSocket(int fd)
{
    std::lock_guard lock(m_socketMutex);
    if (fd == m_socket) m_socket = -1;
    ::close(fd);
}

void TidHTTPReqResp::Disconnect()
{
    m_abort = true;
    // Shutting the socket down wakes libcurl at once; the progress callback then ends the post.
    std::lock_guard lock(m_socketMutex);
    if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
}

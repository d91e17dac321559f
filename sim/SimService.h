#pragma once
// The account service and the test control of the simulator, independent of the sockets:
// one parsed HTTP request in, one reply (or a dropped connection, after an optional delay) out.

#include "sim/SimContract.h"
#include "sim/SimData.h"
#include "sim/SimFaults.h"
#include "sim/SimXml.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace sim {

inline constexpr char kServicePath[] = "/orva/rpws/rprequest.asmx";
inline constexpr char kControlPath[] = "/sim/control";

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    bool drop = false;  // close the connection without a reply
};

QByteArray reasonPhrase(int status);

// A request that breaks the contract: a SOAP fault with that HTTP status naming the problem, which
// is also written to the log (stderr).
HttpReply refusal(int status, const QString& problem);

// Parses a directory request's filter; used by the list and the count.
struct DirectoryQuery {
    QString filterType = QStringLiteral("LastName");
    QString filterValue;
    qint64 maxRecords = 0;
    qint64 count = 0;
    qint64 start = 0;
    bool onlineOnly = false;
    qint64 typeFilter = -1;
    QString groupFilter;
};

class SimService {
public:
    using Clock = std::function<qint64()>;  // milliseconds; replaceable in tests

    explicit SimService(SimData data, Clock clock = {});

    HttpReply handle(const HttpRequest& request);
    // Runs control lines; empty text on success, else the message of the first bad line.
    // Query lines (memory, written) append their answer to `answer` when given.
    QString control(const QString& lines, QString* answer = nullptr);

    const SimData& data() const { return data_; }
    SimData& data() { return data_; }

    // Panels matching a query for an account, in directory order (before paging).
    QList<const SimPanel*> findPanels(const SimAccount& account, const DirectoryQuery& query) const;
    // The page of the matches that a query asks for.
    static QList<const SimPanel*> page(const QList<const SimPanel*>& matches, const DirectoryQuery& query);

    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kLockMs = 60000;

private:
    struct Login {
        int failures = 0;
        qint64 lockedUntil = 0;
    };
    enum class Auth { Ok, Refused, Locked };
    // One account-service request on its way through.
    struct Call {
        const XmlNode& op;
        const XmlNode* rpRequest;
        const SimAccount* account;
        QByteArray relayEnvelope;    // the decoded ReqData of SendGenericCPRequest
        std::optional<Fault> fault;  // the fault, other than a delay, that decides the reply
    };

    HttpReply handleService(const HttpRequest& request);
    Auth authenticate(const HttpRequest& request, const SimAccount*& account);
    static std::optional<HttpReply> transportFault(const Call& call);
    HttpReply answer(const HttpRequest& request, Call& call);
    HttpReply listPanels(const Call& call);
    HttpReply countPanels(const Call& call);
    int enrolCode(const SimAccount& account, const QString& serial, const QString& group) const;
    HttpReply enrolPanel(const Call& call);
    HttpReply sendToPanel(const Call& call);

    SimData initial_;
    SimData data_;
    Clock clock_;
    FaultTable faults_;
    int latencyMs_ = 0;  // added to every service reply until changed or cleared
    QHash<QString, Login> logins_;
};

}  // namespace sim

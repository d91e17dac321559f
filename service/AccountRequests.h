#pragma once
// TAccountService::RunAccountRequest: one request to the account service and its effect on the
// service's state: the CP list (which is also the log-on and, with SignatureTarget set, the query
// of one panel's device signature), the generic CP request that carries relay envelopes, the
// panel count, and the enrolment of a panel by serial number.

#include "core/MessageTexts.h"
#include "core/TerminalText.h"
#include "service/HttpReqResp.h"
#include "service/RPRequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

enum AccountRequestKind : int { akGetCPList = 1, akSendCPRequest = 2, akGetCPCount = 3, akEnrolCP = 4 };

// What a signature request found of the panel's live status. Only `Status` is a status; with
// anything else the status buffers say nothing about the panel.
enum class TStatusFound {
    Status,     // the record of exactly this panel, with a whole general status block
    NoRecord,   // no record of this panel's ID in the reply (only IDs that start with it, or none)
    NoStatus,   // the panel's record carries no status
    CutStatus,  // the panel's status is cut short
};

// The records a signature request asks for: the service filters on IDs that start with the
// given one, and the panel's own record need not come first.
inline constexpr int SignatureRecordsAsked = 64;

// One panel of the CP list: text = CP ID, and exactly nine children (CPListChild order).
// Byte children (signature, communicator status) hold one character per byte.
struct TCPListNode {
    QString Text;
    QStringList Children;
    QByteArray ChildBytes(int index) const { return Children.value(index).toLatin1(); }
};

enum CPListChild : int {
    cpcID, cpcCustomer, cpcVersion, cpcVersionHex, cpcArmed, cpcTrouble, cpcSignature, cpcECStatus, cpcDeviceName
};

// The find dialog's list of panels as a plain model; the dialog's tree view shows it.
struct TCPListNodes {
    std::vector<TCPListNode> Nodes;
    int Selected = -1;     // index of the selected panel node, -1 for none
    bool Filling = false;  // the list is being filled
};

// The find dialog's choices that a CP list or count request reads.
struct TFindChoices {
    int SearchType = 0;  // index in the CustomersListFilter order
    bool OnlineOnly = false;
    int GroupIndex = 0;  // 0: the first entry, meaning every group
    QString GroupText;
};

// The account service's time limits, in milliseconds. The receive time-out counts silence only;
// the total one ends a request that a server keeps alive with a trickle of bytes.
inline constexpr int AccountReceiveTimeout = 70000;
inline constexpr int AccountConnectTimeout = 10000;
inline constexpr int AccountSendTimeout = 10000;
inline constexpr int AccountTotalTimeout = 2 * AccountReceiveTimeout;

// Connection settings of the account service. Written on the interface thread (log-on dialog,
// command-line options) while no request runs; each request copies them when it starts.
struct TAccountConnection {
    QString OrvaURL;
    QString OrvaUserName;
    QString OrvaPassword;
    // Certificate authorities to trust for HTTPS instead of the system's store; empty by default.
    QString OrvaCAFile;
    int ReceiveTimeout = AccountReceiveTimeout;
    int ConnectTimeout = AccountConnectTimeout;
    int SendTimeout = AccountSendTimeout;
    int TotalTimeout = AccountTotalTimeout;
    qsizetype MaxReplyBytes = MaxReplySize;
};

// What the service needs of the program around it. Both are called where a CP list's outcome is
// applied (the interface thread: the caller of a direct request, or of ApplyPendingCPList);
// unset, they do nothing.
struct TAccountHost {
    // The version stored for a CP ID in the configuration's SWVersions section, or empty.
    std::function<QString(const QString& cpId)> StoredVersion;
    // Takes the user level granted by a CP list reply (the log-on).
    std::function<void(int userLevel)> SetUserLevel;
};

class TData1;
// The host over a data module: its configuration's SWVersions section and its UserLevel. The
// data module must outlive the service.
TAccountHost DataModuleHost(TData1& data);

// The account service of one connection: its settings, the state its requests share with the
// session and the dialogs, and the last request's results. The program creates one; tests and
// tools create their own.
//
// Threads. A request runs on the calling thread: the interface thread, or the worker thread of
// command execution (AccountWorkerThread). Requests are serialised: calls from any thread other
// than the worker take AccountLock; the worker's own calls do not, because the interface thread
// holds AccountLock while it waits for the worker. So, member by member:
// - Connection, FindChoices, EnrolTargetGroup, ReturnOfflineData, SignatureTarget,
//   AccessDeniedText, UrlNotFoundText, the hooks and AccountWorkerThread: set by the interface
//   thread before it starts or hands over a request; the request only reads them.
// - AccountStatusText, LastAccountError, AccountErrorCode, LastAccountResult, TunnelCPID,
//   TunnelPassCode, DetectedPanelType, GeneralStatusBuf, BypassStatusBuf, OfflineParamsBuf,
//   OfflineLogBuf: written by the request's thread; others read them after the request ended.
// - CPListNodes, GroupNames (and the host's user level): interface thread only. A CP list run on
//   the worker leaves its outcome pending; the waiting interface thread applies it with
//   ApplyPendingCPList.
// - AbortAccountRequest: any thread.
class TAccountService {
public:
    explicit TAccountService(TAccountHost host = {});
    TAccountService(const TAccountService&) = delete;
    TAccountService& operator=(const TAccountService&) = delete;

    TAccountConnection Connection;

    // ---- Inputs of the next request
    TFindChoices FindChoices;
    QString EnrolTargetGroup;  // the add-panel dialog's group choice
    bool ReturnOfflineData = false;  // the session's wish for offline data
    // When set, a CP list request asks for this panel's signature and writes it here; reset
    // after every request.
    QByteArray* SignatureTarget = nullptr;
    QString AccessDeniedText = EnglishMessageText(62);
    QString UrlNotFoundText = EnglishMessageText(61);

    // ---- Results and state of the requests
    QString AccountStatusText;
    QString LastAccountError;
    int AccountErrorCode = 0;
    bool LastAccountResult = false;
    QString TunnelCPID;
    QString TunnelPassCode;
    int DetectedPanelType = 0;
    TStatusFound LastStatusFound = TStatusFound::NoRecord;  // of the last signature request
    QByteArray GeneralStatusBuf;  // fixed length, set by the session; writers copy at most that
    QByteArray BypassStatusBuf;
    QByteArray OfflineParamsBuf;
    QByteArray OfflineLogBuf;

    // ---- The find dialog's tree and groups (interface thread)
    TCPListNodes CPListNodes;
    QStringList GroupNames;

    std::recursive_mutex AccountLock;
    // The worker thread of command execution, set when the worker is created: its requests do
    // not take AccountLock and leave their CP list outcome pending.
    std::atomic<QThread*> AccountWorkerThread{nullptr};

    // Calls of the window layer; unset, nothing is shown. They run on the thread of the request
    // (possibly the worker), so a window must hand them over to the interface thread; they are
    // given the texts so that the window need not read the members while a request runs.
    std::function<void(const QString& status, const QString& error)> AccountStatusChanged;  // status line
    std::function<void(const QString& failure)> AccountFailureShown;  // notification window

    bool RunAccountRequest(int kind, QByteArray& data, QByteArray& buf);

    // Aborts the account request in progress, from any thread (closes its connection).
    void AbortAccountRequest();

    // Applies the outcome of a CP list request run on the worker thread, if one is waiting.
    // Interface thread.
    void ApplyPendingCPList();

private:
    // What a CP list reply changes on the interface side: the tree, GroupNames and UserLevel.
    struct TCPListOutcome {
        // Declared so that clang sees the type as default-constructible inside this class,
        // before the member initialisers below are complete (std::optional asks for it).
        TCPListOutcome() {}
        bool listMode = false;
        TCPListNodes nodes;
        std::vector<size_t> storedVersionNodes;  // nodes without main module: version from the host
        QStringList groupNames;
        int userLevel = 0;  // 0: unchanged
        std::optional<QString> selectedECStatus;  // the communicator status for the selected node
    };
    struct Request;
    void setStatus(const QString& text);
    void applyOutcome(const TCPListOutcome& outcome);

    TAccountHost m_host;
    std::mutex m_transportMutex;  // guards AccountTransport against an abort from another thread
    TidHTTPReqResp* AccountTransport = nullptr;  // the transport of the running request
    std::mutex m_pendingMutex;
    std::optional<TCPListOutcome> m_pendingCPList;
};

// Whether `id` can be a panel ID: 1 to 64 letters, digits and "-", ".", "_", "/", ":". Anything
// else (",", ";" and "=" would split an access list; control characters fake terminal lines) is
// refused wherever an ID enters: the command line, a directory reply, a relay request.
bool IsAcceptableCPID(QStringView id);

// Panel type from the main module's device name: 11, 10 or 15.
int PanelTypeFromDeviceName(const QString& name);

// The text of a failed request's service error code, wherever it is shown (status line,
// notification window, message boxes, the command line): the service's coded text ("ORVA Error
// n: Name"), except for the enrolment codes a user can act on, which have sentences of their own.
// A failed request keeps this text as LastAccountError, so every place shows the same words.
QString ServiceErrorText(int kind, int accountErrorCode, const QString& serviceText);

// A service failure as the notification window shows it: the failure text and, for the service
// codes a user meets in daily work, a plain sentence under it. The text alone stays what callers
// compare and what the status bar shows.
QString FailureForUser(const QString& text, int accountErrorCode);

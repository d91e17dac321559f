#pragma once
// RunAccountRequest: one request to the account service and its effect on the shared state:
// the CP list (which is also the log-on and, with SignatureTarget set, the query of one panel's
// device signature), the generic CP request that carries relay envelopes, the panel count, and
// the enrolment of a panel by serial number.

#include "service/HttpReqResp.h"
#include "service/RPRequest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

class QThread;

enum AccountRequestKind : int { akGetCPList = 1, akSendCPRequest = 2, akGetCPCount = 3, akEnrolCP = 4 };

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

// ---- Connection settings (set by the log-on dialog)
extern QString OrvaURL;
extern QString OrvaUserName;
extern QString OrvaPassword;
// Certificate authorities to trust for HTTPS instead of the system's store; empty by default.
extern QString OrvaCAFile;

// ---- Shared results and state
extern QString AccountStatusText;
extern QString LastAccountError;
extern int AccountErrorCode;
extern QString AccessDeniedText;
extern QString UrlNotFoundText;
extern QString TunnelCPID;
extern QString TunnelPassCode;
extern QByteArray* SignatureTarget;
extern int DetectedPanelType;
extern QStringList GroupNames;
extern QByteArray GeneralStatusBuf;
extern QByteArray BypassStatusBuf;
extern QByteArray OfflineParamsBuf;
extern QByteArray OfflineLogBuf;
extern bool LastAccountResult;
extern std::recursive_mutex AccountLock;
extern TCPListNodes CPListNodes;
extern TFindChoices FindChoices;
extern QString EnrolTargetGroup;  // the add-panel dialog's group choice
extern bool ReturnOfflineData;    // the session's wish for offline data
// The worker thread of command execution; its own requests do not take AccountLock, and their
// CP list results wait in PendingCPList until the waiting caller applies them.
extern QThread* AccountWorkerThread;

// Calls of the window layer; unset, nothing is shown. They run on the thread of the request
// (possibly the worker), so a window must hand them over to the interface thread.
extern std::function<void()> AccountStatusChanged;                    // status line refresh
extern std::function<void(const QString& failure)> AccountFailureShown;  // notification window

// The account service's time limits, in milliseconds.
inline constexpr int AccountReceiveTimeout = 70000;
inline constexpr int AccountConnectTimeout = 10000;
inline constexpr int AccountSendTimeout = 10000;

bool RunAccountRequest(int kind, QByteArray& data, QByteArray& buf);

// Aborts the account request in progress, from any thread (closes its connection).
void AbortAccountRequest();

// What a CP list reply changes on the interface side: the tree, GroupNames and UserLevel.
struct TCPListOutcome {
    bool listMode = false;
    TCPListNodes nodes;
    QStringList groupNames;
    int userLevel = 0;  // 0: unchanged
    int selectedECStatusNode = -1;
    QString selectedECStatus;
};
// Applies the outcome of a CP list request run on the worker thread, if one is waiting.
void ApplyPendingCPList();

// Version text of a module signature: bytes 2, 3, 4 as five hexadecimal digits with points
// ("5.02.06" for 05 02 06); empty for a signature shorter than 5 bytes.
QString SignVersionText(const QByteArray& signature);
// Panel type from the main module's device name: 11, 10 or 15.
int PanelTypeFromDeviceName(const QString& name);

#include "service/AccountRequests.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <optional>

QString OrvaURL;
QString OrvaUserName;
QString OrvaPassword;
QString OrvaCAFile;

QString AccountStatusText;
QString LastAccountError;
int AccountErrorCode = 0;
QString AccessDeniedText = EnglishMessageText(62);
QString UrlNotFoundText = EnglishMessageText(61);
QString TunnelCPID;
QString TunnelPassCode;
QByteArray* SignatureTarget = nullptr;
int DetectedPanelType = 0;
QStringList GroupNames;
QByteArray GeneralStatusBuf;
QByteArray BypassStatusBuf;
QByteArray OfflineParamsBuf;
QByteArray OfflineLogBuf;
bool LastAccountResult = false;
std::recursive_mutex AccountLock;
TCPListNodes CPListNodes;
TFindChoices FindChoices;
QString EnrolTargetGroup;
bool ReturnOfflineData = false;
QThread* AccountWorkerThread = nullptr;
std::function<void()> AccountStatusChanged;
std::function<void(const QString&)> AccountFailureShown;

namespace {

std::mutex transportMutex;  // guards AccountTransport against a cancel from another thread
TidHTTPReqResp* AccountTransport = nullptr;
std::optional<TCPListOutcome> PendingCPList;

constexpr int SignatureLength = 13;
constexpr int ComposedSignatureLength = 3 * SignatureLength;

QStringList linesOf(const QByteArray& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = QString::fromUtf8(text).split(lineBreak);
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// Value of "name=value" among `lines` (first match), or empty.
QString valueOf(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines)
        if (line.section(u'=', 0, 0) == name && line.contains(u'=')) return line.section(u'=', 1);
    return {};
}

int numberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void statusChanged(const QString& text)
{
    AccountStatusText = text;
    if (AccountStatusChanged) AccountStatusChanged();
}

QString requestIdOfProcess()
{
    const QString pid = QString::number(QCoreApplication::applicationPid()).left(9);
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? pid : host + u'/' + pid;
}

// Copies the bytes into the start of a fixed-length buffer, at most its length.
void copyInto(QByteArray& buffer, const char* bytes, qsizetype length)
{
    std::copy_n(bytes, std::min(length, buffer.size()), buffer.data());
}

// The main module's status: up to two blocks [type][length][bytes]; type 0 is the general
// status, type 1 the bypass status.
void storeMainStatus(const QByteArray& status)
{
    qsizetype pos = 0;
    for (int block = 0; block < 2 && status.size() - pos >= 3; ++block) {
        const int type = uint8_t(status[pos]);
        const int length = uint8_t(status[pos + 1]);
        if (pos + 2 + length > status.size()) break;
        const char* bytes = status.constData() + pos + 2;
        if (type == 0) copyInto(GeneralStatusBuf, bytes, length);
        if (type == 1) copyInto(BypassStatusBuf, bytes, length);
        pos += 2 + length;
    }
}

struct RecordScan {
    bool hasMain = false;
    QString version;
    QString versionHex;
    QByteArray composed;
    QByteArray ecStatus;
    QString deviceName;
};

RecordScan scanModules(const Orva::TRPCPInfoBCB6& record, bool storeStatus)
{
    RecordScan scan;
    if (!record.CPStatus) return scan;
    for (const Orva::TCPInfo& module : record.CPStatus->CPInfoListBCB6) {
        const QByteArray sign = module.DeviceSign.value_or(QByteArray());
        if (sign.size() != SignatureLength && sign.size() <= SignatureLength + 1) continue;
        if (scan.composed.isEmpty() && sign.size() == SignatureLength) scan.composed = QByteArray(ComposedSignatureLength, 0);
        switch (module.DeviceID) {
        case Orva::TOffLineActionSubj::CPmain:
            scan.hasMain = true;
            scan.version = QString::fromLatin1(sign.left(2)) + u' ' + SignVersionText(sign);
            scan.versionHex = QStringLiteral("%1").arg(uint8_t(sign[11]), 2, 16, QChar(u'0')).toUpper();
            if (scan.composed.size() < sign.size()) scan.composed.resize(sign.size(), 0);
            scan.composed.replace(0, sign.size(), sign);
            if (storeStatus) storeMainStatus(module.DeviceStatus.value_or(QByteArray()));
            scan.deviceName = module.DeviceName.value_or(QString());
            break;
        case Orva::TOffLineActionSubj::ECmodule:
            if (sign.size() == SignatureLength) {
                if (scan.composed.size() < 2 * SignatureLength) scan.composed.resize(2 * SignatureLength, 0);
                scan.composed.replace(SignatureLength, SignatureLength, sign);
            } else {
                scan.composed.resize(sign.size() + 15, 0);
                scan.composed.replace(15, sign.size(), sign);
            }
            scan.ecStatus = module.DeviceStatus.value_or(QByteArray());
            break;
        case Orva::TOffLineActionSubj::HAmodule:
            if (sign.size() == SignatureLength && scan.composed.size() == ComposedSignatureLength)
                scan.composed.replace(2 * SignatureLength, SignatureLength, sign);
            break;
        default:
            break;
        }
    }
    return scan;
}

QString yesNoUnknown(const std::optional<Orva::TCPStatusBCB6>& status, bool value)
{
    if (!status) return QStringLiteral("Unknown");
    return MessageText(value ? TextYes : TextNo);
}

TCPListNode nodeOf(const Orva::TRPCPInfoBCB6& record, const RecordScan& scan)
{
    const QString id = record.CPID.value_or(QString());
    QString version = scan.version;
    if (!scan.hasMain && Data1 && Data1->Settings) version = Data1->Settings->ReadString(QStringLiteral("SWVersions"), id);
    TCPListNode node;
    node.Text = id;
    node.Children = {id,
                     record.LastName.value_or(QString()),
                     version,
                     scan.versionHex,
                     yesNoUnknown(record.CPStatus, record.CPStatus && record.CPStatus->IsArmed),
                     yesNoUnknown(record.CPStatus, record.CPStatus && record.CPStatus->IsTrouble),
                     QString::fromLatin1(scan.composed),
                     QString::fromLatin1(scan.ecStatus),
                     scan.deviceName};
    return node;
}

int userLevelOf(Orva::AccessLevels level, int current)
{
    switch (level) {
    case Orva::AccessLevels::RPSupervisor: return ulSupervisor;
    case Orva::AccessLevels::RPOperator: return ulOperator;
    case Orva::AccessLevels::RPTechnician: return ulTechnician;
    case Orva::AccessLevels::RPInstaller: return ulInstaller;
    default: return current;
    }
}

void applyOutcome(const TCPListOutcome& outcome)
{
    if (outcome.userLevel != 0 && Data1) Data1->UserLevel = outcome.userLevel;
    GroupNames = outcome.groupNames;
    if (outcome.listMode) {
        CPListNodes = outcome.nodes;
    } else if (outcome.selectedECStatusNode >= 0
               && outcome.selectedECStatusNode < int(CPListNodes.Nodes.size())) {
        CPListNodes.Nodes[outcome.selectedECStatusNode].Children[cpcECStatus] = outcome.selectedECStatus;
    }
}

// Everything one request needs while it runs.
struct Request {
    int kind;
    QByteArray& data;
    QByteArray& buf;
    TidHTTPReqResp transport;
    QDateTime now = QDateTime::currentDateTime();
    QString failure;          // failure text of the service call
    int errorCode = Orva::ASNoError;
    QString userName;

    Request(int k, QByteArray& d, QByteArray& b) : kind(k), data(d), buf(b) {}

    // Posts one envelope; returns the reply envelope. Records a failure for a status other
    // than 200.
    QByteArray call(const QString& operation, const QByteArray& envelope)
    {
        transport.SoapAction = Orva::SoapActionOf(operation);
        QByteArray reply;
        transport.Execute(envelope, reply);
        if (transport.ResponseCode != 200) failure = QStringLiteral("HTTP error: %1").arg(transport.ResponseCode);
        return reply;
    }

    // Replies with an empty Body cannot stand for a success: no error code, no data.
    void requireAnswer(bool answered)
    {
        if (failure.isEmpty() && !answered) failure = QStringLiteral("The service sent an empty reply.");
    }

    Orva::TRPGetCPListReqBCB6 listRequest(const QString& filter) const
    {
        Orva::TRPGetCPListReqBCB6 r;
        r.ReqTime = now;
        r.ReqID = QStringLiteral("123");
        r.FilterValue = filter;
        r.CPTypeFilter = -1;
        r.FilterType = Orva::CustomersListFilter(qBound(0, FindChoices.SearchType, 6));
        r.OnlineOnly = FindChoices.OnlineOnly;
        return r;
    }

    void getCPList();
    void sendCPRequest();
    void getCPCount();
    void enrolCP();
    bool evaluate();
};

void Request::getCPList()
{
    const bool signatureMode = SignatureTarget != nullptr;
    statusChanged(signatureMode ? QStringLiteral("Getting CP Sign") : QStringLiteral("Getting CP List"));
    Orva::TRPGetCPListReqBCB6 r = listRequest(QString::fromUtf8(data));
    const QStringList bufLines = linesOf(buf);
    if (signatureMode) {
        r.FilterType = Orva::CustomersListFilter::CPLoginID;
        r.OnlineOnly = false;
    }
    if (bufLines.size() > 1) {
        r.MaxRecords = -1;
        r.Count = numberOr(valueOf(bufLines, QStringLiteral("Count")), 10);
        r.Start = numberOr(valueOf(bufLines, QStringLiteral("Start")), 0);
    } else {
        r.MaxRecords = signatureMode ? 1 : numberOr(QString::fromUtf8(buf), 100);
    }
    if (FindChoices.GroupIndex > 0) r.CPGrpFilter = FindChoices.GroupText;

    const QByteArray reply = call(QStringLiteral("GetCPListBCB6"), Orva::GetCPListBCB6Request(r));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadGetCPListBCB6Response(reply);
    requireAnswer(result.Answered && (result.ErrorCode != Orva::ASNoError || result.RPReply));
    errorCode = result.ErrorCode;
    if (!failure.isEmpty() || errorCode != Orva::ASNoError) return;

    const Orva::TRPGetCPListReplyBCB6& rp = *result.RPReply;
    statusChanged(signatureMode ? QStringLiteral("CP Sign Gotten") : QStringLiteral("CP List Gotten"));
    TCPListOutcome outcome;
    outcome.listMode = !signatureMode;
    const int level = signatureMode ? (Data1 ? Data1->UserLevel : 0) : int(ulSupervisor);
    outcome.userLevel = userLevelOf(rp.AccessLevel, level);
    outcome.groupNames = rp.AssignedGroupNames;
    if (signatureMode) {
        if (!rp.CPInfoBCB6.empty()) {
            DetectedPanelType = 11;
            const Orva::TRPCPInfoBCB6& record = rp.CPInfoBCB6.front();
            const RecordScan scan = scanModules(record, true);
            if (scan.hasMain) {
                *SignatureTarget = scan.composed;
                DetectedPanelType = PanelTypeFromDeviceName(scan.deviceName);
            }
            if (buf != "Timer" && CPListNodes.Selected >= 0) {
                outcome.selectedECStatusNode = CPListNodes.Selected;
                outcome.selectedECStatus = QString::fromLatin1(scan.ecStatus);
            }
        }
    } else {
        outcome.nodes.Filling = true;
        for (const Orva::TRPCPInfoBCB6& record : rp.CPInfoBCB6)
            outcome.nodes.Nodes.push_back(nodeOf(record, scanModules(record, false)));
        outcome.nodes.Filling = false;
    }
    if (AccountWorkerThread && QThread::currentThread() == AccountWorkerThread)
        PendingCPList = std::move(outcome);
    else
        applyOutcome(outcome);
}

void Request::sendCPRequest()
{
    statusChanged(QStringLiteral("Sending CP Command"));
    Orva::TRPGenericCPReq r;
    r.ReqTime = now;
    r.ReqID = requestIdOfProcess();
    const QStringList access = linesOf(data);
    if (!access.isEmpty()) {
        const QString& line = access.front();
        TunnelCPID = line.contains(u'=') ? line.section(u'=', 0, 0) : QString();
        if (!TunnelCPID.isEmpty()) TunnelPassCode = line.section(u'=', 1);
    }
    r.CPID = TunnelCPID;
    r.PassCode = TunnelPassCode;
    r.ReqData = buf;
    r.bReturnOfflineData = ReturnOfflineData;
    OfflineParamsBuf.clear();
    OfflineLogBuf.clear();

    const QByteArray reply = call(QStringLiteral("SendGenericCPRequest"), Orva::SendGenericCPRequestRequest(r));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadSendGenericCPRequestResponse(reply);
    requireAnswer(result.Answered);
    errorCode = result.ErrorCode;
    if (!failure.isEmpty()) return;
    const Orva::TRPGenericCPReply rp = result.RPReply.value_or(Orva::TRPGenericCPReply());
    if (errorCode != Orva::ASNoError) {
        if (!rp.OfflineCPParams.value_or(QByteArray()).isEmpty()) OfflineParamsBuf = *rp.OfflineCPParams;
        if (!rp.OfflineCPLog.value_or(QByteArray()).isEmpty()) OfflineLogBuf = *rp.OfflineCPLog;
        return;
    }
    statusChanged(QStringLiteral("CP Command Done"));
    data = rp.RspData.value_or(QByteArray());
}

void Request::getCPCount()
{
    statusChanged(QStringLiteral("Getting CP List Count"));
    const QByteArray reply =
        call(QStringLiteral("GetControlPanelsCount"), Orva::GetControlPanelsCountRequest(listRequest(QString::fromUtf8(data))));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadGetControlPanelsCountResponse(reply);
    requireAnswer(result.Answered);
    errorCode = result.ErrorCode;
    if (!failure.isEmpty() || errorCode != Orva::ASNoError) return;
    statusChanged(QStringLiteral("CP List Count Gotten"));
    buf = QByteArray::number(result.count);
}

void Request::enrolCP()
{
    statusChanged(QStringLiteral("Adding CP by ID"));
    const QByteArray reply = call(QStringLiteral("EnrolControlPanel"),
                                  Orva::EnrolControlPanelRequest(QString::fromUtf8(data), EnrolTargetGroup));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadEnrolControlPanelResponse(reply);
    requireAnswer(result.Answered);
    errorCode = result.ErrorCode;
    if (failure.isEmpty() && errorCode == Orva::ASNoError) statusChanged(QStringLiteral("CP by ID is Added"));
}

bool Request::evaluate()
{
    QString text;
    if (!failure.isEmpty()) {
        text = failure;
        AccountErrorCode = 501;
        // The transport's own account of a failed exchange wins over the generic text. A reply
        // that came with status 200 but could not be read keeps its reading error.
        const int status = transport.ResponseCode;
        if (status != 200 && !transport.ResponseText.isEmpty()) {
            if (status == 401) text = AccessDeniedText;
            else if (status == 404 || status == 405) text = UrlNotFoundText;
            else text = transport.ResponseText;
            AccountErrorCode = status == -1 ? 501 : status;
        }
    } else if (errorCode != Orva::ASNoError) {
        text = errorCode == Orva::ASEntityRecordLockedOut ? ReplaceMark(MessageText(93), userName)
                                                          : Orva::OrvaErrorText(errorCode);
        AccountErrorCode = errorCode;
    } else {
        AccountErrorCode = 0;
    }
    LastAccountError = text;
    if (!text.isEmpty() && (kind == akSendCPRequest || kind == akEnrolCP)) data = text.toUtf8();
    return text.isEmpty();
}

} // namespace

bool RunAccountRequest(int kind, QByteArray& data, QByteArray& buf)
{
    AccountStatusText.clear();
    LastAccountError.clear();
    LastAccountResult = false;
    const bool onWorker = AccountWorkerThread && QThread::currentThread() == AccountWorkerThread;
    std::unique_lock<std::recursive_mutex> lock(AccountLock, std::defer_lock);
    if (!onWorker) lock.lock();

    Request request(kind, data, buf);
    TidHTTPReqResp& t = request.transport;
    t.ReceiveTimeout = AccountReceiveTimeout;
    t.ConnectTimeout = AccountConnectTimeout;
    t.SendTimeout = AccountSendTimeout;
    t.UseUTF8InHeader = true;
    t.CAFile = OrvaCAFile;
    const QStringList lines = linesOf(data);
    if (lines.size() >= 3) {
        t.URL = lines[0];
        t.UserName = lines[1];
        t.Password = lines[2];
        data.clear();
    } else {
        t.URL = OrvaURL;
        t.UserName = OrvaUserName;
        t.Password = OrvaPassword;
    }
    request.userName = t.UserName;
    {
        std::lock_guard guard(transportMutex);
        AccountTransport = &t;
    }
    try {
        switch (kind) {
        case akGetCPList: request.getCPList(); break;
        case akSendCPRequest: request.sendCPRequest(); break;
        case akGetCPCount: request.getCPCount(); break;
        case akEnrolCP: request.enrolCP(); break;
        default: request.failure = QStringLiteral("Unknown account request %1").arg(kind);
        }
    } catch (const std::exception& error) {
        request.failure = QString::fromUtf8(error.what());
    }
    {
        std::lock_guard guard(transportMutex);
        AccountTransport = nullptr;
    }
    const bool ok = request.evaluate();
    if (AccountStatusChanged) AccountStatusChanged();
    if (!ok && AccountFailureShown) AccountFailureShown(LastAccountError);
    SignatureTarget = nullptr;
    LastAccountResult = ok;
    return ok;
}

void AbortAccountRequest()
{
    std::lock_guard guard(transportMutex);
    if (AccountTransport) AccountTransport->Disconnect();
}

void ApplyPendingCPList()
{
    if (!PendingCPList) return;
    applyOutcome(*PendingCPList);
    PendingCPList.reset();
}

QString SignVersionText(const QByteArray& signature)
{
    if (signature.size() < 5) return {};
    const unsigned number = uint8_t(signature[2]) * 65536u + uint8_t(signature[3]) * 256u + uint8_t(signature[4]);
    const QString digits = QStringLiteral("%1").arg(number, 6, 16, QChar(u'0')).toUpper().mid(1);
    return digits.left(1) + u'.' + digits.mid(1, 2) + u'.' + digits.mid(3);
}

int PanelTypeFromDeviceName(const QString& name)
{
    if (!name.contains(QStringLiteral("VIRURurerOR"))) return 11;
    if (name.size() > 12) {
        bool ok = false;
        const qlonglong number = name.mid(12, 20).toLongLong(&ok);
        if (ok && number >= 16777216 && number <= 33554431) return 15;
    }
    return 10;
}

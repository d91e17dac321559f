/*
 * Carries out the account requests of a SOAP web service and turns their replies into the
 * service's state. RunAccountRequest builds the transport from Connection, or from a three-line
 * override in `data`, and dispatches on `kind` to one method of Request. evaluate then turns a
 * transport failure, a service error code or a success into LastAccountError and AccountErrorCode.
 * A successful CP list outcome is applied at once on the calling thread, or parked in
 * m_pendingCPList when the request runs on AccountWorkerThread, until ApplyPendingCPList is
 * called. AccountTransport points at the live transport only while the call runs, guarded by
 * m_transportMutex, so that AbortAccountRequest can disconnect it.
 */
#include "service/AccountRequests.h"

#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/Versions.h"

#include <QHash>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <optional>

namespace {

// A signature counts only at exactly 13 bytes; the composed signature holds three of them, the
// main module's at offset 0, the EC module's at 13 and the HA module's at 26.
constexpr int SignatureLength = 13;
constexpr int ComposedSignatureLength = 3 * SignatureLength;

// Splits on CRLF, CR or LF; only one trailing empty piece is dropped, so "a\nb\n" gives two lines
// and empty text gives no lines at all.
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
    // The part before the first '=' must equal `name`, and the contains check stops a line without
    // '=' that equals `name` from matching; the value is everything after the first '=', so
    // "Start=a=b" gives "a=b".
    for (const QString& line : lines)
        if (line.section(u'=', 0, 0) == name && line.contains(u'=')) return line.section(u'=', 1);
    return {};
}

// Anything that is not a whole int after trimming (empty text, "12x", a value out of int range)
// gives `fallback`.
int numberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The process ID as decimal, at most nine characters, prefixed with "host/" when the host name is
// known, for example "desk/4321".
QString requestIdOfProcess()
{
    const QString pid = QString::number(QCoreApplication::applicationPid()).left(9);
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? pid : host + u'/' + pid;
}

// Copies the bytes into the start of a fixed-length buffer, at most its length.
void copyInto(QByteArray& buffer, const char* bytes, qsizetype length)
{
    // The buffer's size never changes, so bytes past the copied prefix keep their old contents; a
    // 20-byte block into a 16-byte buffer copies only the first 16.
    std::copy_n(bytes, std::min(length, buffer.size()), buffer.data());
}

// The main module's status: up to two blocks [type][length][bytes]; type 0 is the general
// status, type 1 the bypass status. Whole blocks are stored; whether the status came whole is
// returned: a general block, and no block cut short.
TStatusFound storeMainStatus(const QByteArray& status, QByteArray& GeneralStatusBuf, QByteArray& BypassStatusBuf)
{
    // Trace: [0,2,a,b,1,1,c] reads a general block of two bytes, moves to position 4, reads a
    // bypass block of one byte and ends at 7 with Status. A block whose length runs past the end
    // returns CutStatus at once, and bytes after the second block are never examined.
    qsizetype pos = 0;
    bool general = false;
    int block = 0;
    for (; block < 2 && status.size() - pos >= 3; ++block) {
        const int type = uint8_t(status[pos]);
        const int length = uint8_t(status[pos + 1]);
        if (pos + 2 + length > status.size()) return TStatusFound::CutStatus;
        const char* bytes = status.constData() + pos + 2;
        if (type == 0) copyInto(GeneralStatusBuf, bytes, length);
        if (type == 1) copyInto(BypassStatusBuf, bytes, length);
        general = general || type == 0;
        pos += 2 + length;
    }
    // Only one or two bytes left after fewer than two blocks count as a header cut short; a
    // trailing zero-length block of two bytes is counted here too.
    if (block < 2 && pos < status.size()) return TStatusFound::CutStatus;  // a block header cut short
    return general ? TStatusFound::Status : TStatusFound::NoStatus;
}

// What one record's modules yield: whether a main module was seen, the main status outcome, the
// version texts, the composed signature, the EC status bytes and the device name.
struct RecordScan {
    bool hasMain = false;
    TStatusFound status = TStatusFound::NoStatus;
    QString version;
    QString versionHex;
    QByteArray composed;
    QByteArray ecStatus;
    QString deviceName;
};

// Scans the modules of a record; with `service`, the main module's status blocks go to its
// status buffers.
RecordScan scanModules(const Orva::TRPCPInfoBCB6& record, TAccountService* service = nullptr)
{
    // A record without CPStatus yields the empty scan: no main module, NoStatus and an empty
    // composed signature.
    RecordScan scan;
    if (!record.CPStatus) return scan;
    for (const Orva::TCPInfo& module : record.CPStatus->CPInfoListBCB6) {
        const QByteArray sign = module.DeviceSign.value_or(QByteArray());
        // Signatures of exactly 13 bytes or of 15 bytes and more are used; 14 bytes and anything
        // shorter than 13 are skipped.
        if (sign.size() != SignatureLength && sign.size() <= SignatureLength + 1) continue;
        // The first 13-byte signature allocates the zeroed 39-byte buffer; when a longer signature
        // comes first, the buffer stays empty until its own case sizes it.
        if (scan.composed.isEmpty() && sign.size() == SignatureLength) scan.composed = QByteArray(ComposedSignatureLength, 0);
        switch (module.DeviceID) {
        case Orva::TOffLineActionSubj::CPmain:
            scan.hasMain = true;
            scan.version = QString::fromLatin1(sign.left(2)) + u' ' + SignVersionText(sign);
            // Byte 11 always exists because used signatures have at least 13 bytes; it is shown as
            // two uppercase hex digits, so 10 becomes "0A".
            scan.versionHex = QStringLiteral("%1").arg(uint8_t(sign[11]), 2, 16, QChar(u'0')).toUpper();
            // The main signature always starts at offset 0; a longer one grows the buffer to its
            // size and overwrites the EC or HA bytes it covers. With several main modules, the
            // last one wins.
            if (scan.composed.size() < sign.size()) scan.composed.resize(sign.size(), 0);
            scan.composed.replace(0, sign.size(), sign);
            // Status blocks are stored only when a service is passed; the list path passes none,
            // so its scans keep NoStatus.
            if (service)
                scan.status = storeMainStatus(module.DeviceStatus.value_or(QByteArray()), service->GeneralStatusBuf,
                                              service->BypassStatusBuf);
            scan.deviceName = module.DeviceName.value_or(QString());
            break;
        case Orva::TOffLineActionSubj::ECmodule:
            // A 13-byte EC signature goes to offset 13, with the buffer grown to at least 26
            // bytes.
            if (sign.size() == SignatureLength) {
                if (scan.composed.size() < 2 * SignatureLength) scan.composed.resize(2 * SignatureLength, 0);
                scan.composed.replace(SignatureLength, SignatureLength, sign);
            } else {
                // A longer one sets the buffer to exactly its size plus 15 and places it at offset
                // 15, so a 20-byte signature gives a 35-byte buffer, cutting off anything that lay
                // beyond.
                scan.composed.resize(sign.size() + 15, 0);
                scan.composed.replace(15, sign.size(), sign);
            }
            scan.ecStatus = module.DeviceStatus.value_or(QByteArray());
            break;
        case Orva::TOffLineActionSubj::HAmodule:
            // The HA signature is placed only while the buffer is still exactly 39 bytes, that is
            // when no longer signature has resized it.
            if (sign.size() == SignatureLength && scan.composed.size() == ComposedSignatureLength)
                scan.composed.replace(2 * SignatureLength, SignatureLength, sign);
            break;
        default:
            break;
        }
    }
    return scan;
}

// "Unknown" when the record carries no status at all; otherwise the message text for yes or no.
QString yesNoUnknown(const std::optional<Orva::TCPStatusBCB6>& status, bool value)
{
    if (!status) return QStringLiteral("Unknown");
    return MessageText(value ? TextYes : TextNo);
}

// The node of a record; a record without main module gets its version when the outcome is
// applied.
TCPListNode nodeOf(const Orva::TRPCPInfoBCB6& record, const RecordScan& scan)
{
    // A missing CPID gives empty node text. Children are in this order: ID, last name, version,
    // version hex, armed, trouble, composed signature as Latin-1, EC status, device name.
    const QString id = record.CPID.value_or(QString());
    TCPListNode node;
    node.Text = id;
    node.Children = {id,
                     record.LastName.value_or(QString()),
                     scan.version,
                     scan.versionHex,
                     yesNoUnknown(record.CPStatus, record.CPStatus && record.CPStatus->IsArmed),
                     yesNoUnknown(record.CPStatus, record.CPStatus && record.CPStatus->IsTrouble),
                     QString::fromLatin1(scan.composed),
                     QString::fromLatin1(scan.ecStatus),
                     scan.deviceName};
    return node;
}

// The user level an access level grants; `otherwise` for the other levels (0: unchanged).
int userLevelOf(Orva::AccessLevels level, int otherwise)
{
    // The four RP access levels map to their user levels; any other level returns `otherwise`.
    switch (level) {
    case Orva::AccessLevels::RPSupervisor: return ulSupervisor;
    case Orva::AccessLevels::RPOperator: return ulOperator;
    case Orva::AccessLevels::RPTechnician: return ulTechnician;
    case Orva::AccessLevels::RPInstaller: return ulInstaller;
    default: return otherwise;
    }
}

} // namespace

// Both callbacks capture `data` by reference, so `data` must outlive the returned host. The stored
// version is read from the "SWVersions" entry for the CP ID and is empty when there are no
// Settings.
TAccountHost DataModuleHost(TData1& data)
{
    return {
        [&data](const QString& cpId) {
            return data.Settings ? data.Settings->ReadString(QStringLiteral("SWVersions"), cpId) : QString();
        },
        [&data](int userLevel) { data.UserLevel = userLevel; },
    };
}

TAccountService::TAccountService(TAccountHost host) : m_host(std::move(host)) {}

// The listener always receives the new status together with the current error text.
void TAccountService::setStatus(const QString& text)
{
    AccountStatusText = text;
    if (AccountStatusChanged) AccountStatusChanged(AccountStatusText, LastAccountError);
}

// A user level of 0 leaves the host's level alone. List mode replaces the whole node list, its
// selection included, then fills in stored versions for the nodes without a main module (at()
// throws on an index out of range). Otherwise only the selected node's EC status changes, and only
// when the selection is valid.
void TAccountService::applyOutcome(const TCPListOutcome& outcome)
{
    if (outcome.userLevel != 0 && m_host.SetUserLevel) m_host.SetUserLevel(outcome.userLevel);
    GroupNames = outcome.groupNames;
    if (outcome.listMode) {
        CPListNodes = outcome.nodes;
        for (const size_t index : outcome.storedVersionNodes) {
            TCPListNode& node = CPListNodes.Nodes.at(index);
            node.Children[cpcVersion] = m_host.StoredVersion ? m_host.StoredVersion(node.Text) : QString();
        }
    } else if (outcome.selectedECStatus && CPListNodes.Selected >= 0
               && CPListNodes.Selected < int(CPListNodes.Nodes.size())) {
        CPListNodes.Nodes[CPListNodes.Selected].Children[cpcECStatus] = *outcome.selectedECStatus;
    }
}

// Everything one request needs while it runs.
struct TAccountService::Request {
    // `data` and `buf` refer to the caller's buffers; the request methods write their results back
    // into them.
    TAccountService& service;
    int kind;
    QByteArray& data;
    QByteArray& buf;
    // AccountTransport points at this transport only while the request runs, so a disconnect from
    // another thread reaches the live exchange.
    TidHTTPReqResp transport;
    std::optional<TCPListOutcome> outcome;  // of a CP list request that succeeded
    // One timestamp taken at construction serves as ReqTime for every envelope of the request.
    QDateTime now = QDateTime::currentDateTime();
    QString failure;          // failure text of the service call
    int errorCode = Orva::ASNoError;
    QString userName;

    Request(TAccountService& s, int k, QByteArray& d, QByteArray& b) : service(s), kind(k), data(d), buf(b) {}

    // Posts one envelope; returns the reply envelope. Records a failure for a status other
    // than 200, and the transport's text for a post that failed after its 200 status (a reply
    // cut off, stalled or too long).
    QByteArray call(const QString& operation, const QByteArray& envelope)
    {
        // The reply is returned even after a failure; callers test `failure` before reading it.
        transport.SoapAction = Orva::SoapActionOf(operation);
        QByteArray reply;
        transport.Execute(envelope, reply);
        if (transport.ResponseCode != 200) failure = QStringLiteral("HTTP error: %1").arg(transport.ResponseCode);
        else if (transport.PostFailed) failure = transport.ResponseText;
        return reply;
    }

    // Replies with an empty Body cannot stand for a success: no error code, no data.
    void requireAnswer(bool answered)
    {
        // An earlier transport failure keeps its own text.
        if (failure.isEmpty() && !answered) failure = QStringLiteral("The service sent an empty reply.");
    }

    // SearchType is clamped to 0..6, so 9 becomes 6; the type filter is always -1 and the ReqID
    // always "123".
    Orva::TRPGetCPListReqBCB6 listRequest(const QString& filter) const
    {
        Orva::TRPGetCPListReqBCB6 r;
        r.ReqTime = now;
        r.ReqID = QStringLiteral("123");
        r.FilterValue = filter;
        r.CPTypeFilter = -1;
        r.FilterType = Orva::CustomersListFilter(qBound(0, service.FindChoices.SearchType, 6));
        r.OnlineOnly = service.FindChoices.OnlineOnly;
        return r;
    }

    void getCPList();
    void sendCPRequest();
    void getCPCount();
    void enrolCP();
    bool evaluate();
};

// Signature mode is on when SignatureTarget is set, and `data` holds the filter text, which in
// that mode is the CP ID.
void TAccountService::Request::getCPList()
{
    QByteArray* const signatureTarget = service.SignatureTarget;
    const bool signatureMode = signatureTarget != nullptr;
    service.setStatus(signatureMode ? QStringLiteral("Getting CP Sign") : QStringLiteral("Getting CP List"));
    Orva::TRPGetCPListReqBCB6 r = listRequest(QString::fromUtf8(data));
    const QStringList bufLines = linesOf(buf);
    // LastStatusFound starts at NoRecord, so a reply without the exact record reports that no
    // record was found. Signature mode also searches by login ID and includes panels that are
    // offline.
    if (signatureMode) {
        service.LastStatusFound = TStatusFound::NoRecord;
        r.FilterType = Orva::CustomersListFilter::CPLoginID;
        r.OnlineOnly = false;
    }
    // A `buf` of two or more lines is a page request such as "Start=20\nCount=10" (defaults 10 and
    // 0, MaxRecords -1); otherwise `buf` is a single record limit that defaults to 100, replaced
    // by SignatureRecordsAsked in signature mode.
    if (bufLines.size() > 1) {
        r.MaxRecords = -1;
        r.Count = numberOr(valueOf(bufLines, QStringLiteral("Count")), 10);
        r.Start = numberOr(valueOf(bufLines, QStringLiteral("Start")), 0);
    } else {
        r.MaxRecords = signatureMode ? SignatureRecordsAsked : numberOr(QString::fromUtf8(buf), 100);
    }
    // A group filter is sent only for GroupIndex above 0.
    if (service.FindChoices.GroupIndex > 0) r.CPGrpFilter = service.FindChoices.GroupText;

    const QByteArray reply = call(QStringLiteral("GetCPListBCB6"), Orva::GetCPListBCB6Request(r));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadGetCPListBCB6Response(reply);
    // Success needs an answer that carries either an error code or a reply object, so the reply
    // read below is present whenever no error came back.
    requireAnswer(result.Answered && (result.ErrorCode != Orva::ASNoError || result.RPReply));
    errorCode = result.ErrorCode;
    if (!failure.isEmpty() || errorCode != Orva::ASNoError) return;

    const Orva::TRPGetCPListReplyBCB6& rp = *result.RPReply;
    service.setStatus(signatureMode ? QStringLiteral("CP Sign Gotten") : QStringLiteral("CP List Gotten"));
    TCPListOutcome& o = outcome.emplace();
    o.listMode = !signatureMode;
    // A list (the log-on) starts from Supervisor; a signature request keeps the level for
    // access levels that grant none.
    o.userLevel = userLevelOf(rp.AccessLevel, signatureMode ? 0 : int(ulSupervisor));
    o.groupNames = rp.AssignedGroupNames;
    if (signatureMode) {
        // The filter matches IDs that start with the one asked for: only the record of exactly
        // that ID is the panel's; another panel's status is never taken for it.
        const QString cpid = QString::fromUtf8(data);
        const auto record = std::find_if(rp.CPInfoBCB6.begin(), rp.CPInfoBCB6.end(),
                                         [&](const Orva::TRPCPInfoBCB6& r) { return r.CPID.value_or(QString()) == cpid; });
        if (record == rp.CPInfoBCB6.end()) return;
        // Type 11 is set once the exact record is found; a main module replaces it with the type
        // its device name gives.
        service.DetectedPanelType = 11;
        const RecordScan scan = scanModules(*record, &service);
        service.LastStatusFound = scan.status;
        if (scan.hasMain) {
            *signatureTarget = scan.composed;
            service.DetectedPanelType = PanelTypeFromDeviceName(scan.deviceName);
        }
        // The periodic monitor refresh passes "Timer" and leaves the tree alone.
        if (buf != "Timer") o.selectedECStatus = QString::fromLatin1(scan.ecStatus);
    } else {
        // `asked` is Count for a page and MaxRecords otherwise; 0 or -1 disables the check. With
        // 10 asked and 12 records received, the whole outcome is dropped and the request fails.
        const int asked = bufLines.size() > 1 ? r.Count : r.MaxRecords;
        if (asked > 0 && rp.CPInfoBCB6.size() > size_t(asked)) {
            failure = QStringLiteral("The service sent %1 panels for a page of %2; the list was refused.")
                          .arg(rp.CPInfoBCB6.size())
                          .arg(asked);
            outcome.reset();
            return;
        }
        for (const Orva::TRPCPInfoBCB6& record : rp.CPInfoBCB6) {
            // A record whose ID could redirect a request or fake a terminal line is left out.
            if (!IsAcceptableCPID(record.CPID.value_or(QString()))) continue;
            const RecordScan scan = scanModules(record);
            // The index is taken before the push, so it equals the new node's position in the
            // list.
            if (!scan.hasMain) o.storedVersionNodes.push_back(o.nodes.Nodes.size());
            o.nodes.Nodes.push_back(nodeOf(record, scan));
        }
    }
}

// The first line of `data`, "CPID=passcode", sets the tunnel ID and code, which the service keeps
// for later requests. A first line without '=' clears the ID but keeps the previous passcode, and
// empty `data` keeps both.
void TAccountService::Request::sendCPRequest()
{
    service.setStatus(QStringLiteral("Sending CP Command"));
    Orva::TRPGenericCPReq r;
    r.ReqTime = now;
    r.ReqID = requestIdOfProcess();
    const QStringList access = linesOf(data);
    if (!access.isEmpty()) {
        const QString& line = access.front();
        service.TunnelCPID = line.contains(u'=') ? line.section(u'=', 0, 0) : QString();
        if (!service.TunnelCPID.isEmpty()) service.TunnelPassCode = line.section(u'=', 1);
    }
    r.CPID = service.TunnelCPID;
    r.PassCode = service.TunnelPassCode;
    r.ReqData = buf;
    r.bReturnOfflineData = service.ReturnOfflineData;
    // The offline buffers are cleared before the call, so afterwards they hold only this request's
    // data.
    service.OfflineParamsBuf.clear();
    service.OfflineLogBuf.clear();

    const QByteArray reply = call(QStringLiteral("SendGenericCPRequest"), Orva::SendGenericCPRequestRequest(r));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadSendGenericCPRequestResponse(reply);
    requireAnswer(result.Answered);
    errorCode = result.ErrorCode;
    if (!failure.isEmpty()) return;
    const Orva::TRPGenericCPReply rp = result.RPReply.value_or(Orva::TRPGenericCPReply());
    // On a service error, the non-empty offline parameters and log of the reply are kept and
    // `data` is left alone; evaluate then writes the error text into it.
    if (errorCode != Orva::ASNoError) {
        if (!rp.OfflineCPParams.value_or(QByteArray()).isEmpty()) service.OfflineParamsBuf = *rp.OfflineCPParams;
        if (!rp.OfflineCPLog.value_or(QByteArray()).isEmpty()) service.OfflineLogBuf = *rp.OfflineCPLog;
        return;
    }
    service.setStatus(QStringLiteral("CP Command Done"));
    // On success, `data` becomes the panel's response data, empty when the reply has none.
    data = rp.RspData.value_or(QByteArray());
}

// Uses the same filters as a list request, with `data` as the filter text; on success the count
// goes back into `buf` as decimal text, for example "42".
void TAccountService::Request::getCPCount()
{
    service.setStatus(QStringLiteral("Getting CP List Count"));
    const QByteArray reply =
        call(QStringLiteral("GetControlPanelsCount"), Orva::GetControlPanelsCountRequest(listRequest(QString::fromUtf8(data))));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadGetControlPanelsCountResponse(reply);
    requireAnswer(result.Answered);
    errorCode = result.ErrorCode;
    if (!failure.isEmpty() || errorCode != Orva::ASNoError) return;
    service.setStatus(QStringLiteral("CP List Count Gotten"));
    buf = QByteArray::number(result.count);
}

// `data` holds the CP ID to enrol, and EnrolTargetGroup the group it goes to.
void TAccountService::Request::enrolCP()
{
    service.setStatus(QStringLiteral("Adding CP by ID"));
    const QByteArray reply = call(QStringLiteral("EnrolControlPanel"),
                                  Orva::EnrolControlPanelRequest(QString::fromUtf8(data), service.EnrolTargetGroup));
    if (!failure.isEmpty()) return;
    const auto result = Orva::ReadEnrolControlPanelResponse(reply);
    requireAnswer(result.Answered);
    errorCode = result.ErrorCode;
    if (failure.isEmpty() && errorCode == Orva::ASNoError) service.setStatus(QStringLiteral("CP by ID is Added"));
}

// A transport failure takes precedence, then a service error code; only a request with neither
// clears AccountErrorCode to 0. A plain failure gets code 501.
bool TAccountService::Request::evaluate()
{
    QString text;
    if (!failure.isEmpty()) {
        text = failure;
        service.AccountErrorCode = 501;
        // The transport's own account of a failed exchange wins over the generic text. A reply
        // that came with status 200 but could not be read keeps its reading error.
        const int status = transport.ResponseCode;
        // Example: status 401 with a text gives AccessDeniedText and code 401, status 404 or 405
        // gives UrlNotFoundText, and status -1 keeps code 501.
        if (status != 200 && !transport.ResponseText.isEmpty()) {
            if (status == 401) text = service.AccessDeniedText;
            else if (status == 404 || status == 405) text = service.UrlNotFoundText;
            else text = transport.ResponseText;
            service.AccountErrorCode = status == -1 ? 501 : status;
        }
    } else if (errorCode != Orva::ASNoError) {
        // A locked-out account gets message 93 with the user name put in its mark; other codes get
        // the text that ServiceErrorText chooses for this kind.
        text = errorCode == Orva::ASEntityRecordLockedOut ? ReplaceMark(MessageText(93), userName)
                                                          : ServiceErrorText(kind, errorCode, Orva::OrvaErrorText(errorCode));
        service.AccountErrorCode = errorCode;
    } else {
        service.AccountErrorCode = 0;
    }
    service.LastAccountError = text;
    // For relay and enrol requests, the caller finds the error text in `data` as well.
    if (!text.isEmpty() && (kind == akSendCPRequest || kind == akEnrolCP)) data = text.toUtf8();
    return text.isEmpty();
}

// Clears the last status, error and result. The recursive AccountLock is taken only off the worker
// thread, so the same thread may re-enter.
bool TAccountService::RunAccountRequest(int kind, QByteArray& data, QByteArray& buf)
{
    AccountStatusText.clear();
    LastAccountError.clear();
    LastAccountResult = false;
    const bool onWorker = AccountWorkerThread && QThread::currentThread() == AccountWorkerThread;
    std::unique_lock<std::recursive_mutex> lock(AccountLock, std::defer_lock);
    if (!onWorker) lock.lock();

    Request request(*this, kind, data, buf);
    TidHTTPReqResp& t = request.transport;
    t.ReceiveTimeout = Connection.ReceiveTimeout;
    t.ConnectTimeout = Connection.ConnectTimeout;
    t.SendTimeout = Connection.SendTimeout;
    t.TotalTimeout = Connection.TotalTimeout;
    t.MaxReplyBytes = Connection.MaxReplyBytes;
    t.UseUTF8InHeader = true;
    t.CAFile = Connection.OrvaCAFile;
    // The three-line connection override is for account requests that carry no other data; a
    // relay request's data is its access list, which must never be read as an address.
    const QStringList lines = kind == akSendCPRequest ? QStringList() : linesOf(data);
    // With an override, the first three lines are URL, user name and password, and `data` is
    // cleared, so a list request then runs with an empty filter.
    if (lines.size() >= 3) {
        t.URL = lines[0];
        t.UserName = lines[1];
        t.Password = lines[2];
        data.clear();
    } else {
        t.URL = Connection.OrvaURL;
        t.UserName = Connection.OrvaUserName;
        t.Password = Connection.OrvaPassword;
    }
    // Kept for the locked-out message that evaluate builds.
    request.userName = t.UserName;
    {
        std::lock_guard guard(m_transportMutex);
        AccountTransport = &t;
    }
    // An exception thrown while building or reading an envelope becomes the failure text, so the
    // transport is still unpublished and the result still evaluated.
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
        std::lock_guard guard(m_transportMutex);
        AccountTransport = nullptr;
    }
    const bool ok = request.evaluate();
    // Only a request that succeeded and produced a list outcome changes the tree or the user
    // level.
    if (ok && request.outcome) {
        // The worker never touches the tree or the user level: the waiting caller applies them.
        if (onWorker) {
            std::lock_guard guard(m_pendingMutex);
            m_pendingCPList = std::move(request.outcome);
        } else {
            applyOutcome(*request.outcome);
        }
    }
    if (AccountStatusChanged) AccountStatusChanged(AccountStatusText, LastAccountError);
    if (!ok && AccountFailureShown) AccountFailureShown(LastAccountError);
    // Signature mode lasts for one request only; SignatureTarget must be set again before each
    // signature request.
    SignatureTarget = nullptr;
    LastAccountResult = ok;
    return ok;
}

// Does nothing when no request is running.
void TAccountService::AbortAccountRequest()
{
    std::lock_guard guard(m_transportMutex);
    if (AccountTransport) AccountTransport->Disconnect();
}

// The outcome is taken out under the lock and applied after releasing it; with nothing pending,
// nothing changes.
void TAccountService::ApplyPendingCPList()
{
    std::optional<TCPListOutcome> outcome;
    {
        std::lock_guard guard(m_pendingMutex);
        outcome.swap(m_pendingCPList);
    }
    if (outcome) applyOutcome(*outcome);
}

// Names without the fixed marker give 11. With the marker, up to 20 characters from index 12 that
// parse as an integer between 16777216 and 33554431 give 15; anything else gives 10, for example a
// name whose tail is "5".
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

// Accepts 1 to 64 characters, each an ASCII letter or digit or one of - . _ / :, so "AB-12" passes
// while "a b" and the empty ID fail.
bool IsAcceptableCPID(QStringView id)
{
    constexpr qsizetype LongestID = 64;
    if (id.isEmpty() || id.size() > LongestID) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!plain && u != u'-' && u != u'.' && u != u'_' && u != u'/' && u != u':') return false;
    }
    return true;
}

QString ServiceErrorText(int kind, int accountErrorCode, const QString& serviceText)
{
    // Enrolment: the error code and the message that explains it.
    static constexpr struct {
        // A service error code, matched against the account error code.
        int code;
        // The number of the message text shown for that code.
        int message;
    } enrolTexts[] = {
        {4, 107},   // ASInvalidCPID
        {6, 106},   // ASDuplicateRecord
        {11, 108},  // ASAccessDenied
        {22, 105},  // ASControlPanelNotFound
        {46, 109},  // ASNoMoreCPsSupported
        {70, 111},  // ASMaxCPsPerGroupExceeded
    };
    // Other requests meet the same codes with another meaning (access denied to a panel is not
    // about the account's type), so they keep the service's text.
    if (kind != akEnrolCP) return serviceText;
    // The first matching code wins; codes not in the table keep the service's text.
    for (const auto& entry : enrolTexts)
        if (entry.code == accountErrorCode) return MessageText(entry.message);
    return serviceText;
}

// Example: code 26 with the text "ORVA Error 26: …" gets a CR and the sentence about the panel
// being offline appended; the same code with any other text is returned unchanged.
QString FailureForUser(const QString& text, int accountErrorCode)
{
    static const QHash<int, QString> explanations{
        {11, QStringLiteral("Your account is not allowed to do this.")},
        {21, QStringLiteral("The panel has never connected to the service.")},
        {22, QStringLiteral("The service does not know this panel.")},
        {26, QStringLiteral("The panel is not connected to the service now. Try again when it is online.")},
        {28, QStringLiteral("The panel refused the request.")},
    };
    const auto found = explanations.constFind(accountErrorCode);
    // Only the service's own coded text gets the sentence; texts that already explain stay.
    if (found == explanations.cend() || !text.startsWith(QStringLiteral("ORVA Error %1").arg(accountErrorCode))) return text;
    return text + u'\r' + *found;
}

/*
 * Implements the simulator's account service and its test control. handle() sends a request either
 * to control(), a plain-text endpoint of newline-separated commands, or to handleService(), which
 * checks the SOAP contract (content type, XML, envelope, SOAPAction, operation) before answer()
 * applies any injected fault, authenticates the caller with Basic credentials and a lockout, and
 * dispatches to the list, count, enrol or relay handler. The mutable state is shared across calls:
 * data_ (changed by enrolment and by control commands), the per-name login counters, the fault
 * table and the added latency. The control command "clear" restores all of them from the initial
 * data.
 */
#include "sim/SimService.h"

#include "sim/SimMonitorControl.h"
#include "sim/SimRelay.h"
#include "sim/SimXml.h"

#include <QDateTime>
#include <QDebug>

namespace sim {

namespace {

// The position of each name matters: fieldFor switches on indexOf, so index 0 (LastName) is the
// default case and indices 1 to 6 must stay in step with its cases.
const QStringList kFilterTypes{QStringLiteral("LastName"), QStringLiteral("CPLoginID"), QStringLiteral("WebLoginID"),
                               QStringLiteral("Email"),    QStringLiteral("CellPhone"), QStringLiteral("SProvider"),
                               QStringLiteral("AccountNumber")};

// Error codes written into ErrorCode through tasErrorName; handlers return them, or pass them to
// Reply, instead of raising HTTP errors.
constexpr int kAccessDenied = 11, kNoControlPanelSpecified = 10, kInvalidCPID = 4, kDuplicateRecord = 6,
              kControlPanelNotFound = 22, kCPLostConnection = 26, kNotValidFilter = 40,
              kInvalidFunctionParameters = 41, kEntityRecordLockedOut = 55, kMaxCPsPerGroupExceeded = 70;
// enrolCode refuses a new panel once a group already holds this many, so with 120 panels in a
// group the next enrolment fails.
constexpr int kMaxPanelsPerGroup = 120;

// Plain-text replies serve the control endpoint and HTTP-level answers, not SOAP.
HttpReply textReply(int status, const QByteArray& text)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = text;
    return reply;
}

// Local time with no zone suffix, to the second, e.g. 2000-01-02T03:04:05.
QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

// Returns a reference into the panel. An unknown filter type falls back to lastName, but both
// callers reject unknown types before they search.
const QString& fieldFor(const SimPanel& panel, const QString& filterType)
{
    switch (kFilterTypes.indexOf(filterType)) {
    case 1: return panel.cpid;
    case 2: return panel.webLoginId;
    case 3: return panel.email;
    case 4: return panel.cellPhone;
    case 5: return panel.provider;
    case 6: return panel.accountNumber;
    default: return panel.lastName;
    }
}

// A missing RPRequest keeps the defaults and counts as valid. Each number or flag is read only
// when its element is present, and a missing FilterType keeps LastName.
bool readQuery(const XmlNode* request, DirectoryQuery& query)
{
    if (!request) return true;
    query.filterType = request->childText(u"FilterType", query.filterType).trimmed();
    query.filterValue = request->childText(u"FilterValue");
    query.groupFilter = request->childText(u"CPGrpFilter");
    bool ok = true;
    auto number = [&](QStringView name, qint64& value) {
        // The parse is written before `&& ok`, so every later field is still read after one fails,
        // while any failure still makes the whole query invalid.
        if (const XmlNode* node = request->child(name)) ok = readInt(node->text, value) && ok;
    };
    number(u"MaxRecords", query.maxRecords);
    number(u"Count", query.count);
    number(u"Start", query.start);
    number(u"CPTypeFilter", query.typeFilter);
    if (const XmlNode* node = request->child(u"OnlineOnly")) ok = readBool(node->text, query.onlineOnly) && ok;
    return ok;
}

// Reply element of an operation with its ErrorCode as the first part.
class Reply {
public:
    // Opens the "<operation>Response" element in the account namespace. It stays open until
    // finish().
    Reply(const XmlNode& op) : writer_(false)
    {
        writer_.startOperation(QString::fromLatin1(kAccountNs), QString(), op.name + QStringLiteral("Response"));
    }
    Reply(const XmlNode& op, int errorCode) : Reply(op) { writeErrorCode(errorCode); }
    EnvelopeWriter& w() { return writer_; }
    void writeErrorCode(int code) { writer_.value(QStringLiteral("ErrorCode"), tasErrorName(code)); }
    // Opens RPReply, which the caller must close with w().end() before finish(). ReqID is echoed
    // only when the request carried a non-empty one.
    void startRPReply(const SimAccount& account, const XmlNode* request)
    {
        writer_.start(QStringLiteral("RPReply"));
        writer_.value(QStringLiteral("RepTime"), nowText());
        const QString reqId = request ? request->childText(u"ReqID") : QString();
        if (!reqId.isEmpty()) writer_.value(QStringLiteral("ReqID"), reqId);
        writer_.value(QStringLiteral("AccessLevel"), account.level);
    }
    // The single end() closes the Response element, so every element started after the constructor
    // must already be closed.
    HttpReply finish()
    {
        writer_.end();
        HttpReply reply;
        reply.body = writer_.finish();
        return reply;
    }

private:
    EnvelopeWriter writer_;
};

// The HA module passes empty status bytes.
void writeModule(EnvelopeWriter& w, const QString& element, const QString& id, const QString& name,
                 const QByteArray& sign, const QByteArray& status)
{
    w.start(element);
    w.value(QStringLiteral("DeviceID"), id);
    w.value(QStringLiteral("DeviceName"), name);
    w.bytes(QStringLiteral("DeviceSign"), sign);
    w.bytes(QStringLiteral("DeviceStatus"), status);
    w.end();
}

// One directory record; the BCB6 form wraps the module list, the plain form repeats it.
void writePanelRecord(EnvelopeWriter& w, const SimPanel& panel, bool bcb6)
{
    // BCB6 and plain records differ only in element names, in the wrapping of the module list and
    // in whether CMIP appears. CPStatus and its modules are written only for panels with
    // hasStatus.
    w.start(bcb6 ? QStringLiteral("TRPCPInfoBCB6") : QStringLiteral("CPInfo"));
    w.value(QStringLiteral("CPID"), panel.cpid);
    w.value(QStringLiteral("CfgSource"), panel.cfgSource);
    if (!panel.lastName.isEmpty()) w.value(QStringLiteral("LastName"), panel.lastName);
    if (panel.hasStatus) {
        w.start(QStringLiteral("CPStatus"));
        w.boolean(QStringLiteral("IsArmed"), panel.armed());
        w.boolean(QStringLiteral("IsTrouble"), panel.trouble);
        // BCB6 nests the modules in one CPInfoListBCB6 element; the plain form writes each module
        // as a sibling CPInfoList element.
        if (bcb6) w.start(QStringLiteral("CPInfoListBCB6"));
        const QString item = bcb6 ? QStringLiteral("TCPInfo") : QStringLiteral("CPInfoList");
        writeModule(w, item, QStringLiteral("CPmain"), panel.deviceName, panel.mainSignature(), panel.mainDeviceStatus());
        writeModule(w, item, QStringLiteral("ECmodule"), QStringLiteral("Rivuzida"), panel.communicatorSignature(),
                    panel.communicatorStatus());
        if (panel.haModule) writeModule(w, item, QStringLiteral("HAmodule"), QStringLiteral("HA"), panel.haSignature(), {});
        if (bcb6) w.end();
        else if (panel.online) w.value(QStringLiteral("CMIP"), QStringLiteral("10.20.%1.%2").arg(panel.cpid.mid(5, 1), panel.cpid.right(2).toInt()));
        // Closes CPStatus; the end() after it closes the record itself.
        w.end();
    }
    w.end();
}

}  // namespace

// Every contract violation is logged to stderr and answered as a SOAP Client fault carrying the
// given HTTP status.
HttpReply refusal(int status, const QString& problem)
{
    qWarning().noquote() << "orva-sim: refused:" << problem;
    HttpReply reply;
    reply.status = status;
    reply.body = faultEnvelope(QStringLiteral("Client"), problem);
    return reply;
}

// Statuses outside the table get a generic phrase, e.g. 418 gives "Status 418".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 411: return "Length Required";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status " + QByteArray::number(status);
    }
}

// A copy of the starting data is kept so that "clear" can restore it. Without a clock, wall-clock
// milliseconds are used.
SimService::SimService(SimData data, Clock clock)
    : initial_(data), data_(std::move(data)), clock_(clock ? std::move(clock) : [] {
          return QDateTime::currentMSecsSinceEpoch();
      })
{
}

// The query string is cut off before matching. The control path must match exactly, while the
// service path ignores case, so "/ORVA/RPWS/rprequest.asmx?x=1" reaches the service.
HttpReply SimService::handle(const HttpRequest& request)
{
    const qsizetype query = request.path.indexOf('?');
    const QByteArray path = query < 0 ? request.path : request.path.left(query);
    if (path == kControlPath) {
        if (request.method != "POST") return textReply(405, "POST only\n");
        QString answer;
        const QString error = control(QString::fromUtf8(request.body), &answer);
        if (!error.isEmpty()) return textReply(400, error.toUtf8() + '\n');
        return textReply(200, answer.isEmpty() ? QByteArray("ok\n") : answer.toUtf8());
    }
    if (path.compare(kServicePath, Qt::CaseInsensitive) != 0) return textReply(404, "Not Found\n");
    // A refused method also gets "Allow: POST".
    if (const QString problem = checkMethod(request.method); !problem.isEmpty()) {
        HttpReply reply = refusal(405, problem);
        reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
        return reply;
    }
    return handleService(request);
}

// The account is set once the name is known, even when the result is Refused or Locked. The
// password is everything after the first colon, so it may itself contain colons.
SimService::Auth SimService::authenticate(const HttpRequest& request, const SimAccount*& account)
{
    account = nullptr;
    const QByteArray header = request.headers.value("authorization");
    if (!header.startsWith("Basic ")) return Auth::Refused;
    const QByteArray pair = QByteArray::fromBase64(header.mid(6).trimmed());
    const int colon = pair.indexOf(':');
    if (colon < 0) return Auth::Refused;
    const QString name = QString::fromUtf8(pair.left(colon));
    account = data_.account(name);
    if (!account) return Auth::Refused;
    // Counters exist only for known account names. While a lock lasts, even the correct password
    // yields Locked.
    Login& login = logins_[name];
    const qint64 now = clock_();
    if (login.lockedUntil > now) return Auth::Locked;
    if (account->password != QString::fromUtf8(pair.mid(colon + 1))) {
        // On the fifth wrong password the counter resets and the name is locked for 60000 ms from
        // now. Any success clears the counter.
        if (++login.failures >= kMaxFailures) {
            login.failures = 0;
            login.lockedUntil = now + kLockMs;
        }
        return Auth::Refused;
    }
    login.failures = 0;
    return Auth::Ok;
}

HttpReply SimService::handleService(const HttpRequest& request)
{
    // Only a bad content type gets 415; every later contract check answers 500.
    if (const QString problem = checkContentType(request.headers.value("content-type")); !problem.isEmpty())
        return refusal(415, problem);
    XmlNode root;
    QString error;
    QString encoding;
    const XmlNode* op = nullptr;
    if (!parseXml(request.body, root, &error, &encoding))
        return refusal(500, QStringLiteral("the request is not well-formed XML: ") + error);
    // checkEnvelope sets op, which the checks below dereference.
    if (const QString problem = checkEnvelope(root, encoding, op); !problem.isEmpty()) return refusal(500, problem);
    const auto action = request.headers.constFind("soapaction");
    if (const QString problem = checkSoapAction(action == request.headers.cend() ? nullptr : &*action, op->name);
        !problem.isEmpty())
        return refusal(500, problem);
    if (const QString problem = checkAccountOperation(*op); !problem.isEmpty()) return refusal(500, problem);

    // The account stays null until answer() authenticates the caller.
    Call call{*op, op->child(u"RPRequest"), nullptr, {}, {}};
    QString relayOp;
    // The relay operation is known only when ReqData exists and decodes as base64; otherwise it
    // stays empty. It lets a fault target one operation inside SendGenericCPRequest.
    if (op->name == u"SendGenericCPRequest" && call.rpRequest && call.rpRequest->hasChild(u"ReqData") &&
        readBase64(call.rpRequest->childText(u"ReqData"), call.relayEnvelope))
        relayOp = relayOperationOf(call.relayEnvelope);

    const FaultTable::Taken fault = faults_.take(op->name, relayOp);
    if (fault.action) call.fault = *fault.action;
    HttpReply reply = answer(request, call);
    // The fault's delay and the global latency are applied even when no fault action was taken.
    reply.delayMs = fault.delayMs + latencyMs_;
    return reply;
}

// Faults that replace the whole HTTP reply. Drop closes the connection, Status sends the given
// status as plain text, Empty sends 200 with no body, and Malformed sends an envelope cut off
// inside ErrorCode. Every other kind is left to later steps.
std::optional<HttpReply> SimService::transportFault(const Call& call)
{
    if (!call.fault) return std::nullopt;
    HttpReply reply;
    switch (call.fault->kind) {
    case FaultKind::Drop: reply.drop = true; return reply;
    case FaultKind::Status: return textReply(call.fault->argument, "Injected status\n");
    case FaultKind::Empty: return reply;
    case FaultKind::Malformed:
        reply.body = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"" + QByteArray(kSoapEnvNs) + "\"><soap:Body><" +
                     call.op.name.toUtf8() + "Response><ErrorCode>";
        return reply;
    default: return std::nullopt;
    }
}

HttpReply SimService::answer(const HttpRequest& request, Call& call)
{
    // Transport faults come before authentication, so they hit even callers with bad credentials.
    if (std::optional<HttpReply> faulty = transportFault(call)) return *faulty;
    switch (authenticate(request, call.account)) {
    case Auth::Refused: {
        HttpReply refused = textReply(401, "Unauthorized\n");
        refused.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"ORVA\"")));
        return refused;
    }
    // A locked account gets a TAS error inside a normal reply, not a 401.
    case Auth::Locked: return Reply(call.op, kEntityRecordLockedOut).finish();
    case Auth::Ok: break;
    }
    // An injected TasError replaces the operation's result only after authentication succeeds.
    if (call.fault && call.fault->kind == FaultKind::TasError) return Reply(call.op, call.fault->argument).finish();

    const QString& name = call.op.name;
    if (name == u"GetCPListBCB6" || name == u"GetCPList") return listPanels(call);
    if (name == u"GetControlPanelsCount") return countPanels(call);
    if (name == u"EnrolControlPanel") return enrolPanel(call);
    if (name == u"SendGenericCPRequest") return sendToPanel(call);
    if (name == u"__IsServiceAlive") {
        Reply out(call.op);
        out.w().boolean(QStringLiteral("__IsServiceAliveResult"), true);
        return out.finish();
    }
    return refusal(500, QStringLiteral("unknown operation ") + name);
}

// A malformed number or flag gives InvalidFunctionParameters; an unknown filter type gives
// NotValidFilter. Paging is applied after filtering.
HttpReply SimService::listPanels(const Call& call)
{
    DirectoryQuery query;
    if (!readQuery(call.rpRequest, query)) return Reply(call.op, kInvalidFunctionParameters).finish();
    if (!kFilterTypes.contains(query.filterType)) return Reply(call.op, kNotValidFilter).finish();
    const bool bcb6 = call.op.name == u"GetCPListBCB6";
    const QList<const SimPanel*> records = page(findPanels(*call.account, query), query);
    Reply out(call.op, 0);
    EnvelopeWriter& w = out.w();
    out.startRPReply(*call.account, call.rpRequest);
    // The BCB6 wrapper is omitted when the page is empty, but AssignedGroupNames is always written
    // in the BCB6 form.
    if (bcb6 && !records.isEmpty()) w.start(QStringLiteral("CPInfoBCB6"));
    for (const SimPanel* panel : records) writePanelRecord(w, *panel, bcb6);
    if (bcb6 && !records.isEmpty()) w.end();
    if (bcb6) {
        w.start(QStringLiteral("AssignedGroupNames"));
        for (const QString& group : data_.assignedGroups(*call.account)) w.value(QStringLiteral("string"), group);
        w.end();
    }
    // Closes the RPReply opened by startRPReply.
    w.end();
    return out.finish();
}

// Counts every match and ignores paging fields, and writes no RPReply.
HttpReply SimService::countPanels(const Call& call)
{
    DirectoryQuery query;
    if (!readQuery(call.rpRequest, query)) return Reply(call.op, kInvalidFunctionParameters).finish();
    if (!kFilterTypes.contains(query.filterType)) return Reply(call.op, kNotValidFilter).finish();
    Reply out(call.op, 0);
    out.w().value(QStringLiteral("count"), qint64(findPanels(*call.account, query).size()));
    return out.finish();
}

namespace {
constexpr int kSerialDigits = 15;
}

// The order of the checks decides which error wins. For example, an empty serial from an account
// without enrol rights gets AccessDenied, and an existing CPID gets DuplicateRecord even when it
// does not start with 2.
int SimService::enrolCode(const SimAccount& account, const QString& serial, const QString& group) const
{
    if (!account.mayEnrol() || !data_.assignedGroups(account).contains(group)) return kAccessDenied;
    if (serial.isEmpty()) return kNoControlPanelSpecified;
    // The program sends the 15 digits of the panel's serial number.
    if (serial.size() != kSerialDigits || !std::all_of(serial.begin(), serial.end(), [](QChar c) { return c.isDigit(); }))
        return kInvalidCPID;
    if (std::any_of(data_.panels.begin(), data_.panels.end(), [&](const SimPanel& p) { return p.cpid == serial; }))
        return kDuplicateRecord;
    // Only panels that have called the service (serial numbers from 2...) can be enrolled.
    if (!serial.startsWith(u'2')) return kControlPanelNotFound;
    // Counts every panel in the group, not only those the account can see.
    if (std::count_if(data_.panels.begin(), data_.panels.end(), [&](const SimPanel& p) { return p.group == group; }) >=
        kMaxPanelsPerGroup)
        return kMaxCPsPerGroupExceeded;
    return 0;
}

// An empty target group becomes the account's first assigned group. A successful enrolment adds a
// panel to data_ that stays until "clear", and the reply carries only ErrorCode.
HttpReply SimService::enrolPanel(const Call& call)
{
    const QString serial = call.op.childText(u"CPSerialNumber").trimmed();
    QString group = call.op.childText(u"TargetCPGroupName").trimmed();
    const QStringList allowed = data_.assignedGroups(*call.account);
    if (group.isEmpty() && !allowed.isEmpty()) group = allowed.first();
    const int code = enrolCode(*call.account, serial, group);
    if (code == 0) {
        SimPanel panel;
        panel.cpid = serial;
        panel.lastName = QStringLiteral("New Customer");
        panel.group = group;
        panel.version = QStringLiteral("S5.02.06");
        buildPanelState(panel);
        data_.panels.append(panel);
    }
    return Reply(call.op, code).finish();
}

// The first failing check sets the code. For example, an online panel outside the account's groups
// gets AccessDenied before the relay envelope is checked. RPReply is written whatever the code.
HttpReply SimService::sendToPanel(const Call& call)
{
    const QString cpid = call.rpRequest ? call.rpRequest->childText(u"CPID").trimmed() : QString();
    SimPanel* panel = cpid.isEmpty() ? nullptr : data_.panel(cpid);
    int code = 0;
    if (cpid.isEmpty()) code = kNoControlPanelSpecified;
    else if (!panel) code = kControlPanelNotFound;
    else if (!SimData::groupWithin(panel->group, call.account->groups)) code = kAccessDenied;
    else if (call.relayEnvelope.isEmpty()) code = kInvalidFunctionParameters;
    else if (!panel->online) code = kCPLostConnection;
    // wantOffline stays false unless bReturnOfflineData is present; it is used only in the offline
    // branch below.
    bool wantOffline = false;
    if (call.rpRequest && call.rpRequest->hasChild(u"bReturnOfflineData"))
        readBool(call.rpRequest->childText(u"bReturnOfflineData"), wantOffline);

    Reply out(call.op, code);
    out.startRPReply(*call.account, call.rpRequest);
    if (code == 0) {
        // TcpError, Scatter and Ranges faults change how answerRelay builds the panel's reply,
        // while a Reply fault replaces that reply entirely.
        std::optional<CPError> forced;
        if (call.fault && call.fault->kind == FaultKind::TcpError) forced = CPError(call.fault->argument);
        const bool scatter = call.fault && call.fault->kind == FaultKind::Scatter;
        std::optional<RangesFault> spoilt;
        if (call.fault && call.fault->kind == FaultKind::Ranges) spoilt = RangesFault(call.fault->argument);
        if (call.fault && call.fault->kind == FaultKind::Reply)
            out.w().bytes(QStringLiteral("RspData"),
                          faultyRelayReply(ReplyFault(call.fault->argument), relayOperationOf(call.relayEnvelope)));
        else
            out.w().bytes(QStringLiteral("RspData"), answerRelay(call.relayEnvelope, *panel, forced, scatter, spoilt));
    } else if (code == kCPLostConnection && wantOffline && panel->offlineData) {
        out.w().bytes(QStringLiteral("OfflineCPParams"), panel->offlineParams);
        out.w().bytes(QStringLiteral("OfflineCPLog"), panel->offlineLog);
    }
    out.w().end();
    return out.finish();
}

// Results point into data_.panels, so callers use them before anything changes the panel list. A
// typeFilter of -1 matches any type.
QList<const SimPanel*> SimService::findPanels(const SimAccount& account, const DirectoryQuery& query) const
{
    QList<const SimPanel*> found;
    const bool byId = query.filterType == u"CPLoginID";
    for (const SimPanel& panel : data_.panels) {
        if (!SimData::groupWithin(panel.group, account.groups)) continue;
        if (!query.groupFilter.isEmpty() && !SimData::groupWithin(panel.group, {query.groupFilter})) continue;
        if (query.onlineOnly && !panel.online) continue;
        if (query.typeFilter != -1 && panel.type != query.typeFilter) continue;
        if (!query.filterValue.isEmpty()) {
            const QString& field = fieldFor(panel, query.filterType);
            // CPLoginID matches as a prefix and every other field as a substring, both ignoring
            // case. For example, "2000" finds CPID "200004000000012".
            if (byId ? !field.startsWith(query.filterValue, Qt::CaseInsensitive)
                     : !field.contains(query.filterValue, Qt::CaseInsensitive))
                continue;
        }
        found.append(&panel);
    }
    return found;
}

// A maxRecords of -1 selects a window. For example, with 10 matches, start 8 and count 5 give 2
// records, while start 10 gives none. A non-negative maxRecords caps the list from its start, and
// any other negative value returns every match.
QList<const SimPanel*> SimService::page(const QList<const SimPanel*>& matches, const DirectoryQuery& query)
{
    if (query.maxRecords == -1) {
        if (query.start < 0 || query.count <= 0 || query.start >= matches.size()) return {};
        return matches.mid(query.start, query.count);
    }
    return query.maxRecords >= 0 ? matches.mid(0, query.maxRecords) : matches;
}

// Lines run in order and there is no rollback: when a line fails, the changes made by earlier
// lines stay.
QString SimService::control(const QString& lines, QString* answer)
{
    for (const QString& raw : lines.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words[0] == u"clear" && words.size() == 1) {
            // Restores the initial panels and drops every fault, login counter and the latency.
            data_ = initial_;
            faults_.clear();
            logins_.clear();
            latencyMs_ = 0;
        } else if (words[0] == u"fault") {
            Fault fault;
            QString error;
            // The fault spec is the line after the word "fault".
            if (!parseFault(line.mid(5).trimmed(), fault, &error)) return error;
            faults_.add(fault);
        } else if (words[0] == u"latency" && words.size() == 2) {
            bool ok = false;
            const int ms = words[1].toInt(&ok);
            if (!ok || ms < 0 || ms > 600000) return QStringLiteral("latency in 0..600000 ms");
            latencyMs_ = ms;
        } else if (words[0] == u"panel" && words.size() == 3 && (words[2] == u"online" || words[2] == u"offline")) {
            SimPanel* panel = data_.panel(words[1]);
            if (!panel) return QStringLiteral("no panel ") + words[1];
            panel->online = words[2] == u"online";
        } else if ((words[0] == u"memory" || words[0] == u"written" || words[0] == u"session") && words.size() == 2) {
            const SimPanel* panel = data_.panel(words[1]);
            if (!panel) return QStringLiteral("no panel ") + words[1];
            // Without an answer buffer, query commands only check that the panel exists.
            if (!answer) continue;
            if (words[0] == u"memory") *answer += QString::fromLatin1(panel->memory.toHex().toUpper()) + u'\n';
            else if (words[0] == u"session") *answer += panel->sessionOpen ? QStringLiteral("open\n") : QStringLiteral("closed\n");
            else *answer += (panel->writtenLines().isEmpty() ? QStringLiteral("none") : panel->writtenLines().join(u'\n')) + u'\n';
        } else if (QString error; runMonitorControl(data_, words, answer, error)) {
            if (!error.isEmpty()) return error;
        } else {
            return QStringLiteral("unknown command: ") + line;
        }
    }
    return {};
}

}  // namespace sim

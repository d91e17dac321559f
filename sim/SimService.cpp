#include "sim/SimService.h"

#include "sim/SimRelay.h"
#include "sim/SimXml.h"

#include <QDateTime>

namespace sim {

namespace {

const QStringList kFilterTypes{QStringLiteral("LastName"), QStringLiteral("CPLoginID"), QStringLiteral("WebLoginID"),
                               QStringLiteral("Email"),    QStringLiteral("CellPhone"), QStringLiteral("SProvider"),
                               QStringLiteral("AccountNumber")};

constexpr int kAccessDenied = 11, kNoControlPanelSpecified = 10, kInvalidCPID = 4, kDuplicateRecord = 6,
              kControlPanelNotFound = 22, kCPLostConnection = 26, kNotValidFilter = 40,
              kInvalidFunctionParameters = 41, kEntityRecordLockedOut = 55, kMaxCPsPerGroupExceeded = 70;
constexpr int kMaxPanelsPerGroup = 120;

HttpReply textReply(int status, const QByteArray& text)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = text;
    return reply;
}

HttpReply faultReply(const QString& code, const QString& text)
{
    HttpReply reply;
    reply.status = 500;
    reply.body = faultEnvelope(code, text);
    return reply;
}

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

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

bool readQuery(const XmlNode* request, DirectoryQuery& query)
{
    if (!request) return true;
    query.filterType = request->childText(u"FilterType", query.filterType).trimmed();
    query.filterValue = request->childText(u"FilterValue");
    query.groupFilter = request->childText(u"CPGrpFilter");
    bool ok = true;
    auto number = [&](QStringView name, qint64& value) {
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
    Reply(const XmlNode& op) : writer_(false)
    {
        writer_.startOperation(op.ns.isEmpty() ? QString::fromLatin1(kDefaultAccountNs) : op.ns, QString(),
                               op.name + QStringLiteral("Response"));
    }
    Reply(const XmlNode& op, int errorCode) : Reply(op) { errorCode_(errorCode); }
    EnvelopeWriter& w() { return writer_; }
    void errorCode_(int code) { writer_.value(QStringLiteral("ErrorCode"), tasErrorName(code)); }
    void startRPReply(const SimAccount& account, const XmlNode* request)
    {
        writer_.start(QStringLiteral("RPReply"));
        writer_.value(QStringLiteral("RepTime"), nowText());
        const QString reqId = request ? request->childText(u"ReqID") : QString();
        if (!reqId.isEmpty()) writer_.value(QStringLiteral("ReqID"), reqId);
        writer_.value(QStringLiteral("AccessLevel"), account.level);
    }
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
    w.start(bcb6 ? QStringLiteral("TRPCPInfoBCB6") : QStringLiteral("CPInfo"));
    w.value(QStringLiteral("CPID"), panel.cpid);
    w.value(QStringLiteral("CfgSource"), panel.cfgSource);
    if (!panel.lastName.isEmpty()) w.value(QStringLiteral("LastName"), panel.lastName);
    if (panel.hasStatus) {
        w.start(QStringLiteral("CPStatus"));
        w.boolean(QStringLiteral("IsArmed"), panel.armed());
        w.boolean(QStringLiteral("IsTrouble"), panel.trouble);
        if (bcb6) w.start(QStringLiteral("CPInfoListBCB6"));
        const QString item = bcb6 ? QStringLiteral("TCPInfo") : QStringLiteral("CPInfoList");
        writeModule(w, item, QStringLiteral("CPmain"), panel.deviceName, panel.mainSignature(), panel.mainDeviceStatus());
        writeModule(w, item, QStringLiteral("ECmodule"), QStringLiteral("Rivuzida"), panel.communicatorSignature(),
                    panel.communicatorStatus());
        if (panel.haModule) writeModule(w, item, QStringLiteral("HAmodule"), QStringLiteral("HA"), panel.haSignature(), {});
        if (bcb6) w.end();
        else if (panel.online) w.value(QStringLiteral("CMIP"), QStringLiteral("10.20.%1.%2").arg(panel.cpid.mid(5, 1), panel.cpid.right(2).toInt()));
        w.end();
    }
    w.end();
}

}  // namespace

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
    case 415: return "Unsupported Media Type";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status " + QByteArray::number(status);
    }
}

SimService::SimService(SimData data, Clock clock)
    : initial_(data), data_(std::move(data)), clock_(clock ? std::move(clock) : [] {
          return QDateTime::currentMSecsSinceEpoch();
      })
{
}

HttpReply SimService::handle(const HttpRequest& request)
{
    const qsizetype query = request.path.indexOf('?');
    const QByteArray path = query < 0 ? request.path : request.path.left(query);
    if (path == kControlPath) {
        if (request.method != "POST") return textReply(405, "POST only\n");
        const QString error = control(QString::fromUtf8(request.body));
        return error.isEmpty() ? textReply(200, "ok\n") : textReply(400, error.toUtf8() + '\n');
    }
    if (path.compare(kServicePath, Qt::CaseInsensitive) != 0) return textReply(404, "Not Found\n");
    if (request.method != "POST") {
        HttpReply reply = textReply(405, "Method Not Allowed\n");
        reply.headers.append(qMakePair(QByteArray("Allow"), QByteArray("POST")));
        return reply;
    }
    return handleService(request);
}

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
    Login& login = logins_[name];
    const qint64 now = clock_();
    if (login.lockedUntil > now) return Auth::Locked;
    if (account->password != QString::fromUtf8(pair.mid(colon + 1))) {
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
    if (!request.headers.value("content-type").toLower().startsWith("text/xml"))
        return textReply(415, "text/xml expected\n");
    XmlNode root;
    QString error;
    const XmlNode* op = parseXml(request.body, root, &error) ? soapOperation(root, &error) : nullptr;
    if (!op) return faultReply(QStringLiteral("Client"), error);

    QByteArray action = request.headers.value("soapaction").trimmed();
    if (action.size() >= 2 && action.startsWith('"') && action.endsWith('"')) action = action.mid(1, action.size() - 2);
    if (!action.isEmpty() && !action.endsWith('/' + op->name.toUtf8()) && action != op->name.toUtf8())
        return faultReply(QStringLiteral("Client"), QStringLiteral("SOAPAction does not name the operation ") + op->name);

    const XmlNode* rpRequest = op->child(u"RPRequest");
    QByteArray relayEnvelope;
    QString relayOp;
    if (op->name == u"SendGenericCPRequest" && rpRequest && rpRequest->hasChild(u"ReqData") &&
        readBase64(rpRequest->childText(u"ReqData"), relayEnvelope))
        relayOp = relayOperationOf(relayEnvelope);

    const FaultTable::Taken fault = faults_.take(op->name, relayOp);
    HttpReply reply = [&]() -> HttpReply {
        if (fault.action) {
            switch (fault.action->kind) {
            case FaultKind::Drop: {
                HttpReply dropped;
                dropped.drop = true;
                return dropped;
            }
            case FaultKind::Status: return textReply(fault.action->argument, "Injected status\n");
            case FaultKind::Empty: {
                HttpReply empty;
                empty.body.clear();
                return empty;
            }
            case FaultKind::Malformed: {
                HttpReply malformed;
                malformed.body = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"" + QByteArray(kSoapEnvNs) +
                                 "\"><soap:Body><" + op->name.toUtf8() + "Response><ErrorCode>";
                return malformed;
            }
            default: break;
            }
        }

        const SimAccount* account = nullptr;
        switch (authenticate(request, account)) {
        case Auth::Refused: {
            HttpReply refused = textReply(401, "Unauthorized\n");
            refused.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"ORVA\"")));
            return refused;
        }
        case Auth::Locked: return Reply(*op, kEntityRecordLockedOut).finish();
        case Auth::Ok: break;
        }
        if (fault.action && fault.action->kind == FaultKind::TasError) return Reply(*op, fault.action->argument).finish();

        if (op->name == u"GetCPListBCB6" || op->name == u"GetCPList") {
            DirectoryQuery query;
            if (!readQuery(rpRequest, query)) return Reply(*op, kInvalidFunctionParameters).finish();
            if (!kFilterTypes.contains(query.filterType)) return Reply(*op, kNotValidFilter).finish();
            const bool bcb6 = op->name == u"GetCPListBCB6";
            const QList<const SimPanel*> records = page(findPanels(*account, query), query);
            Reply out(*op, 0);
            EnvelopeWriter& w = out.w();
            out.startRPReply(*account, rpRequest);
            if (bcb6 && !records.isEmpty()) w.start(QStringLiteral("CPInfoBCB6"));
            for (const SimPanel* panel : records) writePanelRecord(w, *panel, bcb6);
            if (bcb6 && !records.isEmpty()) w.end();
            if (bcb6) {
                w.start(QStringLiteral("AssignedGroupNames"));
                for (const QString& group : data_.assignedGroups(*account)) w.value(QStringLiteral("string"), group);
                w.end();
            }
            w.end();
            return out.finish();
        }
        if (op->name == u"GetControlPanelsCount") {
            DirectoryQuery query;
            if (!readQuery(rpRequest, query)) return Reply(*op, kInvalidFunctionParameters).finish();
            if (!kFilterTypes.contains(query.filterType)) return Reply(*op, kNotValidFilter).finish();
            Reply out(*op, 0);
            out.w().value(QStringLiteral("count"), qint64(findPanels(*account, query).size()));
            return out.finish();
        }
        if (op->name == u"EnrolControlPanel") {
            const QString serial = op->childText(u"CPSerialNumber").trimmed();
            QString group = op->childText(u"TargetCPGroupName").trimmed();
            const QStringList allowed = data_.assignedGroups(*account);
            if (group.isEmpty() && !allowed.isEmpty()) group = allowed.first();
            int code = 0;
            if (!account->mayEnrol() || !allowed.contains(group)) code = kAccessDenied;
            else if (serial.isEmpty()) code = kNoControlPanelSpecified;
            else if (serial.size() != 8 || !std::all_of(serial.begin(), serial.end(), [](QChar c) { return c.isDigit(); }))
                code = kInvalidCPID;
            else if (data_.panel(serial)) code = kDuplicateRecord;
            else if (!serial.startsWith(u'2')) code = kControlPanelNotFound;
            else if (std::count_if(data_.panels.begin(), data_.panels.end(),
                                   [&](const SimPanel& p) { return p.group == group; }) >= kMaxPanelsPerGroup)
                code = kMaxCPsPerGroupExceeded;
            if (code == 0) {
                SimPanel panel;
                panel.cpid = serial;
                panel.lastName = QStringLiteral("New Customer");
                panel.group = group;
                panel.version = QStringLiteral("S5.02.06");
                buildPanelState(panel);
                data_.panels.append(panel);
            }
            return Reply(*op, code).finish();
        }
        if (op->name == u"SendGenericCPRequest") {
            const QString cpid = rpRequest ? rpRequest->childText(u"CPID").trimmed() : QString();
            SimPanel* panel = cpid.isEmpty() ? nullptr : data_.panel(cpid);
            int code = 0;
            if (cpid.isEmpty()) code = kNoControlPanelSpecified;
            else if (!panel) code = kControlPanelNotFound;
            else if (!SimData::groupWithin(panel->group, account->groups)) code = kAccessDenied;
            else if (relayEnvelope.isEmpty()) code = kInvalidFunctionParameters;
            else if (!panel->online) code = kCPLostConnection;
            bool wantOffline = false;
            if (rpRequest && rpRequest->hasChild(u"bReturnOfflineData"))
                readBool(rpRequest->childText(u"bReturnOfflineData"), wantOffline);
            Reply out(*op, code);
            out.startRPReply(*account, rpRequest);
            if (code == 0) {
                std::optional<CPError> forced;
                if (fault.action && fault.action->kind == FaultKind::TcpError) forced = CPError(fault.action->argument);
                out.w().bytes(QStringLiteral("RspData"), answerRelay(relayEnvelope, *panel, forced));
            } else if (code == kCPLostConnection && wantOffline && panel->offlineData) {
                out.w().bytes(QStringLiteral("OfflineCPParams"), panel->offlineParams);
                out.w().bytes(QStringLiteral("OfflineCPLog"), panel->offlineLog);
            }
            out.w().end();
            return out.finish();
        }
        if (op->name == u"__IsServiceAlive") {
            Reply out(*op);
            out.w().boolean(QStringLiteral("__IsServiceAliveResult"), true);
            return out.finish();
        }
        return faultReply(QStringLiteral("Client"), QStringLiteral("Unknown operation ") + op->name);
    }();
    reply.delayMs = fault.delayMs;
    return reply;
}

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
            if (byId ? !field.startsWith(query.filterValue, Qt::CaseInsensitive)
                     : !field.contains(query.filterValue, Qt::CaseInsensitive))
                continue;
        }
        found.append(&panel);
    }
    return found;
}

QList<const SimPanel*> SimService::page(const QList<const SimPanel*>& matches, const DirectoryQuery& query)
{
    if (query.maxRecords == -1) {
        if (query.start < 0 || query.count <= 0 || query.start >= matches.size()) return {};
        return matches.mid(query.start, query.count);
    }
    return query.maxRecords >= 0 ? matches.mid(0, query.maxRecords) : matches;
}

QString SimService::control(const QString& lines)
{
    for (const QString& raw : lines.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words[0] == u"clear" && words.size() == 1) {
            data_ = initial_;
            faults_.clear();
            logins_.clear();
        } else if (words[0] == u"fault") {
            Fault fault;
            QString error;
            if (!parseFault(line.mid(5).trimmed(), fault, &error)) return error;
            faults_.add(fault);
        } else if (words[0] == u"panel" && words.size() == 3 && (words[2] == u"online" || words[2] == u"offline")) {
            SimPanel* panel = data_.panel(words[1]);
            if (!panel) return QStringLiteral("no panel ") + words[1];
            panel->online = words[2] == u"online";
        } else {
            return QStringLiteral("unknown command: ") + line;
        }
    }
    return {};
}

}  // namespace sim

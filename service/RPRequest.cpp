/*
 * Builds the account service's request envelopes and reads its replies. Each request goes through
 * AccountEnvelope, which opens Envelope, Body and the operation element. Most requests then add an
 * RPRequest element whose parts a write function fills, base parts first. Each reply is parsed
 * into an element tree, and responseOf checks that Body holds the operation's Response element.
 * readAccountResult or the per-operation readers then pick out ErrorCode and the reply parts.
 * Enumerations travel as names: the name tables, kept in the enums' order, turn a value into its
 * text and a text back into a value by position.
 */
#include "service/RPRequest.h"

#include <array>

namespace Orva {

using Soap::EnvelopeWriter;
using Soap::SoapError;
using Soap::XmlElement;

namespace {

// A name's index in these tables is the numeric value of the matching enumeration, so their order
// must stay that of the enums in the header. Writing indexes the tables and reading takes a
// position from them, so both depend on that order.
constexpr const char* CustomersListFilterNames[] = {"LastName", "CPLoginID", "WebLoginID", "Email",
                                                    "CellPhone", "SProvider", "AccountNumber"};
constexpr const char* CfgSourceNames[] = {"CP", "RP"};
constexpr const char* ParamsSourceNames[] = {"PSunknown", "PSCPlocal", "PSCPremote",
                                             "PSECwebRP", "PSECwebUsr", "PSECoffLine"};
constexpr const char* AccessLevelNames[] = {
    "NoneNone", "AUFullAccess", "AUCustomerDataChangeOnly", "AUReadOnly", "RPSupervisor",
    "RPOperator", "RPTechnician", "WUFullAccess", "CMSNone", "AUPanelRegistrar",
    "AUDistributor", "RPInstaller", "AUTranslator"};
constexpr const char* OffLineActionSubjNames[] = {
    "CPfull", "CPmain", "ECmodule", "HAmodule", "GSMmodule", "PSTNmodule", "KPmodule",
    "ECFirmwareold", "CPFirmwareold", "ECFirmwaremain", "ECFirmwarersrv", "CPFirmware",
    "SSLCertReqfile", "SSLCertfile", "SSLCAfile", "SSLValidationon", "SSLValidationoff",
    "CPInfoStatus", "CPInfoParams", "CPInfoAll", "ECTraceon", "ECTraceoff"};

// Indexed by error code, from 0 to LastNamedASError. errorCodeOf searches it by name and
// TASErrorIdentifier indexes it, so a name's position is its code.
constexpr std::array<const char*, LastNamedASError + 1> ASErrorNames = {
    "ASNoError", "ASDBError", "ASInternalError", "ASInvalidLoginID", "ASInvalidCPID",
    "ASInvalidUserID", "ASDuplicateRecord", "ASNoPassword", "ASInvalidPassword",
    "ASNoUserSpecified", "ASNoControlPanelSpecified", "ASAccessDenied", "ASOnlyOneRowAllowed",
    "ASUnableToDeleteRecord", "ASPasswordsMismatch", "ASCreateQueueFailed",
    "ASSendMessageFailed", "ASReceiveTimeout", "ASNoRequestQueue", "ASRequestQueueEmpty",
    "ASInvalidTaskType", "ASCPNeverConnected", "ASControlPanelNotFound", "ASNoProviderSpecified",
    "ASNoForwardSpecified", "ASSessionStarted", "ASCPLostConnection", "ASBeginTransactionFailed",
    "ASCPRejectedRequest", "ASSystemException", "ASNoSppxAvailable", "ASCommitTransactionFailed",
    "ASRollbackTransactionFailed", "ASAbortTransactionFailed", "ASNullObjectReference",
    "ASNoCPOwnerSpecified", "ASNoCPOwnerNotFound", "ASRecordAlreadyExists", "ASNoValidDataTable",
    "ASCouldNotDeleteReferences", "ASNotValidFilterSpecified", "ASInvalidFunctionParameters",
    "ASNoRecordFound", "ASNoValidPort", "ASCanNotGenerateSqlCommand", "ASLicenseAlreadyExists",
    "ASNoMoreCPsSupported", "ASNoValidLicenseAdded", "ASOLSException", "ASInternalQueueError",
    "ASUnknownQueueError", "ASCPAuthRejectedRequest", "ASCPSyncRejectedRequest",
    "ASIncorrectFunctionParameters", "ASInvalidUpdaterKey", "ASEntityRecordLockedOut",
    "ASDuplicatedCSRRecord", "ASDBAccessDenied", "ASVexoDuplicateCameraMACAddress",
    "ASVexoDuplicateCameraPortNumber", "ASVexoCameraPortOutOfRange", "ASVexoUserTriggerDisabled",
    "ASVexoNoActiveSchedule", "ASVexoCouldNotSendNotification", "ASVexoTriggerToEarly",
    "ASVexoTriggerFailedPanelDisarmed", "ASVexoTriggerFailedNoRecentAlarm",
    "ASVexoMaximumCamerasPerCPReached", "ASVexoCameraOffline", "ASDuplicateAccount",
    "ASMaxCPsPerGroupExceeded", "ASCPCommandTimedOut", "ASCMResponseTimeOut"};

// ---- Writing

// Envelope, Body and the operation element in the account namespace; the parts follow.
class AccountEnvelope : public EnvelopeWriter {
public:
    // Opens three elements and leaves them open, so the parts written afterwards land inside the
    // operation element. That element declares the account namespace as its default, which
    // unprefixed parts below it take on.
    explicit AccountEnvelope(const char* operation) : EnvelopeWriter("utf-8")
    {
        QXmlStreamWriter& w = writer();
        w.writeStartElement(QStringLiteral("soap:Envelope"));
        w.writeAttribute(QStringLiteral("xmlns:soap"), QLatin1String(Soap::EnvelopeNamespace));
        w.writeAttribute(QStringLiteral("xmlns:xsi"), QLatin1String(Soap::InstanceNamespace));
        w.writeAttribute(QStringLiteral("xmlns:xsd"), QLatin1String(Soap::SchemaNamespace));
        w.writeStartElement(QStringLiteral("soap:Body"));
        w.writeStartElement(QLatin1String(operation));
        w.writeAttribute(QStringLiteral("xmlns"), QLatin1String(AccountNamespace));
    }
    // An absent value writes no element at all, while a present empty string still writes one.
    void optionalText(const QString& name, const std::optional<QString>& value)
    {
        if (value) text(name, *value);
    }
};

// Every request type's parts start with these four, in this order. ReqTime is always written; the
// optional ones are left out when unset.
void writeRequestBase(AccountEnvelope& out, const TRPRequest& r)
{
    out.dateTime(QStringLiteral("ReqTime"), r.ReqTime);
    out.optionalText(QStringLiteral("CPID"), r.CPID);
    out.optionalText(QStringLiteral("PassCode"), r.PassCode);
    out.optionalText(QStringLiteral("ReqID"), r.ReqID);
}

void writeGetCPListReq(AccountEnvelope& out, const TRPGetCPListReq& r)
{
    writeRequestBase(out, r);
    out.text(QStringLiteral("FilterType"), CustomersListFilterName(r.FilterType));
    out.optionalText(QStringLiteral("FilterValue"), r.FilterValue);
    out.number(QStringLiteral("MaxRecords"), r.MaxRecords);
    out.number(QStringLiteral("Count"), r.Count);
    out.number(QStringLiteral("Start"), r.Start);
    out.boolean(QStringLiteral("OnlineOnly"), r.OnlineOnly);
}

// Writes the plain list request's parts first and then the two filters, so the element holds the
// base type's parts before the derived ones.
void writeGetCPListReqBCB6(AccountEnvelope& out, const TRPGetCPListReqBCB6& r)
{
    writeGetCPListReq(out, r);
    out.number(QStringLiteral("CPTypeFilter"), r.CPTypeFilter);
    out.optionalText(QStringLiteral("CPGrpFilter"), r.CPGrpFilter);
}

// Shared by the wrapped operations: their parts go inside an RPRequest element under the operation
// element, and write receives the envelope positioned there.
template <class Request, class Write>
QByteArray requestEnvelope(const char* operation, const Request& request, Write write)
{
    AccountEnvelope out(operation);
    out.writer().writeStartElement(QStringLiteral("RPRequest"));
    write(out, request);
    return out.finish();
}

// ---- Reading

template <class E, size_t N>
E enumOf(const XmlElement& e, const char* const (&names)[N])
{
    // Soap::ToEnum gives the element's position in names, which is cast straight to the
    // enumeration; this relies on the table order matching the enum.
    return E(Soap::ToEnum(e, std::span<const char* const>(names, N)));
}

// A missing element gives nullopt, while a present but empty element gives an empty string, so
// callers can tell the two apart.
std::optional<QString> optionalText(const XmlElement& parent, QStringView local)
{
    const XmlElement* e = parent.child(local);
    return e ? std::optional<QString>(e->text) : std::nullopt;
}

std::optional<QByteArray> optionalBytes(const XmlElement& parent, QStringView local)
{
    const XmlElement* e = parent.child(local);
    return e ? std::optional<QByteArray>(Soap::ToBytes(*e)) : std::nullopt;
}

int errorCodeOf(const XmlElement& e)
{
    // Trimmed so that whitespace around the identifier in the reply does not make it unknown; for
    // example "ASDBError" gives 1.
    const QString t = e.text.trimmed();
    for (size_t i = 0; i < ASErrorNames.size(); ++i)
        if (t == QLatin1String(ASErrorNames[i])) return int(i);
    // Codes the table has no name for arrive as numbers.
    bool ok = false;
    // A number such as "80" is taken as it stands, so codes past the table still reach the caller.
    // Text that is neither a name nor a non-negative number raises SoapError, quoting at most 40
    // characters of it.
    const int code = t.toInt(&ok);
    if (!ok || code < 0) throw SoapError(("Unknown error code \"" + t.left(40) + "\"").toStdString());
    return code;
}

// The operation's response element, or null for an empty Body.
const XmlElement* responseOf(const XmlElement& envelope, const char* operation)
{
    // A null from Soap::BodyContent means the Body was empty, which callers report as not answered
    // rather than as an error.
    const XmlElement* content = Soap::BodyContent(envelope);
    if (!content) return nullptr;
    const QString expected = QLatin1String(operation) + QStringLiteral("Response");
    // For "GetCPList" the element must be named GetCPListResponse and its namespace must end in
    // /ORVA. Anything else raises SoapError instead of being read as the wrong reply.
    if (content->name != expected || !content->ns.endsWith(u"/ORVA"))
        throw SoapError(("Unexpected reply element " + content->name + " for " + operation).toStdString());
    return content;
}

void readReplyBase(const XmlElement& e, TRPReply& r)
{
    // Each part is taken only when present, so absent ones keep the reply type's defaults, such as
    // AccessLevel NoneNone.
    if (const XmlElement* t = e.child(u"RepTime")) r.RepTime = Soap::ToDateTime(*t);
    r.ReqID = optionalText(e, u"ReqID");
    if (const XmlElement* a = e.child(u"AccessLevel")) r.AccessLevel = enumOf<AccessLevels>(*a, AccessLevelNames);
}

TCPInfo readModule(const XmlElement& e)
{
    TCPInfo m;
    if (const XmlElement* d = e.child(u"DeviceID")) m.DeviceID = enumOf<TOffLineActionSubj>(*d, OffLineActionSubjNames);
    m.DeviceName = optionalText(e, u"DeviceName");
    m.DeviceSign = optionalBytes(e, u"DeviceSign");
    m.DeviceStatus = optionalBytes(e, u"DeviceStatus");
    // DeviceParams becomes set whenever its element exists, even when neither Source nor Params is
    // inside it.
    if (const XmlElement* p = e.child(u"DeviceParams")) {
        TDeviceParams params;
        if (const XmlElement* s = p->child(u"Source")) params.Source = enumOf<TDeviceParamsSource>(*s, ParamsSourceNames);
        params.Params = optionalBytes(*p, u"Params");
        m.DeviceParams = params;
    }
    return m;
}

// Reads the parts the plain and BCB6 panel records share. It is a template because the two record
// types are separate structs with the same field names.
template <class Info>
void readCPInfoBase(const XmlElement& e, Info& info)
{
    info.CPID = optionalText(e, u"CPID");
    if (const XmlElement* s = e.child(u"CfgSource")) info.CfgSource = enumOf<TCPCfgSource>(*s, CfgSourceNames);
    info.LastName = optionalText(e, u"LastName");
}

TRPCPInfo readCPInfo(const XmlElement& e)
{
    TRPCPInfo info;
    readCPInfoBase(e, info);
    if (const XmlElement* s = e.child(u"CPStatus")) {
        TCPStatus status;
        status.IsArmed = Soap::BoolOf(*s, u"IsArmed");
        status.IsTrouble = Soap::BoolOf(*s, u"IsTrouble");
        // In this reply each module is a repeated CPInfoList element directly under CPStatus,
        // unlike the BCB6 form, which wraps them.
        for (const XmlElement* m : s->childrenNamed(u"CPInfoList")) status.CPInfoList.push_back(readModule(*m));
        status.CMIP = optionalText(*s, u"CMIP");
        info.CPStatus = status;
    }
    return info;
}

TRPCPInfoBCB6 readCPInfoBCB6(const XmlElement& e)
{
    TRPCPInfoBCB6 info;
    readCPInfoBase(e, info);
    if (const XmlElement* s = e.child(u"CPStatus")) {
        TCPStatusBCB6 status;
        status.IsArmed = Soap::BoolOf(*s, u"IsArmed");
        status.IsTrouble = Soap::BoolOf(*s, u"IsTrouble");
        // The BCB6 form wraps the modules in one CPInfoListBCB6 element with a TCPInfo child per
        // module; no CMIP is read here.
        if (const XmlElement* list = s->child(u"CPInfoListBCB6"))
            for (const XmlElement* m : list->childrenNamed(u"TCPInfo")) status.CPInfoListBCB6.push_back(readModule(*m));
        info.CPStatus = status;
    }
    return info;
}

// ErrorCode and RPReply of a response; `readReply` fills the reply type from its element.
template <class Reply, class Read>
AccountResult<Reply> readAccountResult(const QByteArray& bytes, const char* operation, Read readReply)
{
    // When the Body is empty, Answered stays false and every output keeps its default. A wrong
    // element or unreadable XML raises instead.
    AccountResult<Reply> result;
    const XmlElement envelope = Soap::ParseXml(bytes);
    const XmlElement* response = responseOf(envelope, operation);
    if (!response) return result;
    result.Answered = true;
    // A missing ErrorCode leaves ASNoError, so the result reads as success unless the reply names
    // a code.
    if (const XmlElement* e = response->child(u"ErrorCode")) result.ErrorCode = errorCodeOf(*e);
    if (const XmlElement* r = response->child(u"RPReply")) {
        Reply reply;
        // The common reply parts are read before readReply fills the type's own ones. RPReply
        // stays empty when the response has no RPReply element.
        readReplyBase(*r, reply);
        readReply(*r, reply);
        result.RPReply = std::move(reply);
    }
    return result;
}

} // namespace

QString CustomersListFilterName(CustomersListFilter value)
{
    // Indexes the name table by the enum's value, so the value must lie within the enumeration.
    return QLatin1String(CustomersListFilterNames[int(value)]);
}

QString AccessLevelName(AccessLevels value)
{
    return QLatin1String(AccessLevelNames[int(value)]);
}

QString TASErrorIdentifier(int code)
{
    // Codes outside 0 to LastNamedASError give an empty string, as do the numeric codes that
    // errorCodeOf lets through.
    return code >= 0 && code <= LastNamedASError ? QLatin1String(ASErrorNames[code]) : QString();
}

QString TASErrorShortName(int code)
{
    // The table's own names where they differ from the identifier.
    switch (code) {
    // These four codes show a name that is not simply the identifier without its prefix.
    case 1: return QStringLiteral("DB");
    case 2: return QStringLiteral("Internal");
    case 10: return QStringLiteral("NoCustomerSpecified");
    case 22: return QStringLiteral("CustomerNotFound");
    }
    const QString identifier = TASErrorIdentifier(code);
    // Otherwise the result is the identifier without the "AS" prefix: 3 gives "InvalidLoginID". 0
    // gives an empty string, and so does a code past 72, since its identifier is empty.
    return code == ASNoError ? QString() : identifier.mid(2);
}

QString OrvaErrorText(int code)
{
    const QString text = QStringLiteral("ORVA Error %1").arg(code);
    // Only codes 1 to LastNamedASError get a short name. 3 gives "ORVA Error 3: InvalidLoginID",
    // while 0 and 80 give just "ORVA Error 0" and "ORVA Error 80".
    return code > 0 && code <= LastNamedASError ? text + QStringLiteral(": ") + TASErrorShortName(code) : text;
}

QString SoapActionOf(const QString& operation)
{
    // The action must match the operation name used for the envelope; for GetCPList it is the
    // namespace followed by "/GetCPList".
    return QLatin1String(AccountNamespace) + u'/' + operation;
}

QByteArray GetCPListRequest(const TRPGetCPListReq& request)
{
    return requestEnvelope("GetCPList", request, writeGetCPListReq);
}

QByteArray GetCPListBCB6Request(const TRPGetCPListReqBCB6& request)
{
    return requestEnvelope("GetCPListBCB6", request, writeGetCPListReqBCB6);
}

QByteArray GetControlPanelsCountRequest(const TRPGetCPListReqBCB6& request)
{
    // Takes the same request type and parts as GetCPListBCB6; only the operation element's name
    // differs.
    return requestEnvelope("GetControlPanelsCount", request, writeGetCPListReqBCB6);
}

QByteArray SendGenericCPRequestRequest(const TRPGenericCPReq& request)
{
    return requestEnvelope("SendGenericCPRequest", request, [](AccountEnvelope& out, const TRPGenericCPReq& r) {
        writeRequestBase(out, r);
        // ReqData is left out when unset; bReturnOfflineData is always written, after it.
        if (r.ReqData) out.bytes(QStringLiteral("ReqData"), *r.ReqData);
        out.boolean(QStringLiteral("bReturnOfflineData"), r.bReturnOfflineData);
    });
}

QByteArray EnrolControlPanelRequest(const QString& serialNumber, const QString& targetGroup)
{
    // This request is not wrapped: the two parts go straight under the operation element, with no
    // RPRequest element and no request base parts.
    AccountEnvelope out("EnrolControlPanel");
    out.text(QStringLiteral("CPSerialNumber"), serialNumber);
    out.text(QStringLiteral("TargetCPGroupName"), targetGroup);
    return out.finish();
}

QByteArray IsServiceAliveRequest()
{
    // There are no parts at all: the operation element is the whole request.
    return AccountEnvelope("__IsServiceAlive").finish();
}

AccountResult<TRPGetCPListReply> ReadGetCPListResponse(const QByteArray& reply)
{
    return readAccountResult<TRPGetCPListReply>(reply, "GetCPList", [](const XmlElement& e, TRPGetCPListReply& r) {
        // Every CPInfo child becomes one record, in document order; when there are none the list
        // stays empty.
        for (const XmlElement* info : e.childrenNamed(u"CPInfo")) r.CPInfo.push_back(readCPInfo(*info));
    });
}

AccountResult<TRPGetCPListReplyBCB6> ReadGetCPListBCB6Response(const QByteArray& reply)
{
    return readAccountResult<TRPGetCPListReplyBCB6>(
        reply, "GetCPListBCB6", [](const XmlElement& e, TRPGetCPListReplyBCB6& r) {
            // Both lists sit in optional wrapper elements, and a missing wrapper leaves its list
            // empty rather than raising.
            if (const XmlElement* list = e.child(u"CPInfoBCB6"))
                for (const XmlElement* info : list->childrenNamed(u"TRPCPInfoBCB6"))
                    r.CPInfoBCB6.push_back(readCPInfoBCB6(*info));
            if (const XmlElement* groups = e.child(u"AssignedGroupNames"))
                for (const XmlElement* name : groups->childrenNamed(u"string")) r.AssignedGroupNames << name->text;
        });
}

AccountResult<TRPGenericCPReply> ReadSendGenericCPRequestResponse(const QByteArray& reply)
{
    return readAccountResult<TRPGenericCPReply>(
        reply, "SendGenericCPRequest", [](const XmlElement& e, TRPGenericCPReply& r) {
            // Each byte part stays nullopt when absent, so an empty payload and no payload can be
            // told apart.
            r.RspData = optionalBytes(e, u"RspData");
            r.OfflineCPParams = optionalBytes(e, u"OfflineCPParams");
            r.OfflineCPLog = optionalBytes(e, u"OfflineCPLog");
        });
}

CountResult ReadGetControlPanelsCountResponse(const QByteArray& reply)
{
    CountResult result;
    const XmlElement envelope = Soap::ParseXml(reply);
    const XmlElement* response = responseOf(envelope, "GetControlPanelsCount");
    if (!response) return result;
    result.Answered = true;
    if (const XmlElement* e = response->child(u"ErrorCode")) result.ErrorCode = errorCodeOf(*e);
    // count is read through Soap::IntOf whatever ErrorCode says.
    result.count = Soap::IntOf(*response, u"count");
    return result;
}

PlainResult ReadEnrolControlPanelResponse(const QByteArray& reply)
{
    PlainResult result;
    const XmlElement envelope = Soap::ParseXml(reply);
    const XmlElement* response = responseOf(envelope, "EnrolControlPanel");
    if (!response) return result;
    result.Answered = true;
    // The operation returns only ErrorCode, which is read as for the other replies.
    if (const XmlElement* e = response->child(u"ErrorCode")) result.ErrorCode = errorCodeOf(*e);
    return result;
}

std::optional<bool> ReadIsServiceAliveResponse(const QByteArray& reply)
{
    const XmlElement envelope = Soap::ParseXml(reply);
    const XmlElement* response = responseOf(envelope, "__IsServiceAlive");
    // nullopt means the Body was empty, which is distinct from a service that answered false.
    if (!response) return std::nullopt;
    return Soap::BoolOf(*response, u"__IsServiceAliveResult");
}

} // namespace Orva

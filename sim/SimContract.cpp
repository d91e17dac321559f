/*
 * Holds the request contracts of two SOAP services as static tables and checks parsed requests
 * against them. Each table is a function-local static built on its first call, and fieldsOf
 * flattens a structure's base chain into one ordered field list. checkEnvelope finds the operation
 * element that checkAccountOperation then takes, while checkRelayEnvelope calls checkEnvelope
 * itself. Both operation checks look the operation up by name and hand its parts to Checker, which
 * walks the children in order, recurses into structures and array items, and ends at hasForm for
 * leaf text. Every check returns the first problem it meets, or an empty text.
 */
#include "sim/SimContract.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

namespace sim {

namespace {

constexpr Presence Req = Presence::Required;
constexpr Presence Opt = Presence::Optional;

}  // namespace

// ---- The account service (document/literal): parts and fields qualified in the account namespace.

const QList<Operation>& accountOperations()
{
    // Parts are listed in the order they must appear. A part's type is looked up in accountTypes
    // by its exact text, so the count operation's type, a name with spaces, exists only as a key
    // of that table. __IsServiceAlive has no parts, so any child of its element is reported as
    // unexpected.
    static const QList<Operation> table{
        {"GetCPList", {{"RPRequest", Form::Struct, Req, "TRPGetCPListReq"}}},
        {"GetCPListBCB6", {{"RPRequest", Form::Struct, Req, "TRPGetCPListReqBCB6"}}},
        {"EnrolControlPanel", {{"CPSerialNumber", Form::String, Req}, {"TargetCPGroupName", Form::String, Req}}},
        {"SendGenericCPRequest", {{"RPRequest", Form::Struct, Req, "TRPGenericCPReq"}}},
        // Declared as TRPGetCPListReq; the client sends the BCB6 form, whose two extra fields are
        // therefore accepted (see the type below).
        {"GetControlPanelsCount", {{"RPRequest", Form::Struct, Req, "TRPGetCPListReq as sent for the count"}}},
        {"__IsServiceAlive", {}},
    };
    return table;
}

const QList<StructType>& accountTypes()
{
    // Base fields come first, so TRPGetCPListReqBCB6 expands to the four TRPRequest fields, then
    // the six list fields, then CPTypeFilter and CPGrpFilter: twelve in that order. The count
    // variant differs only in leaving CPTypeFilter optional.
    static const QList<StructType> table{
        {{"TRPRequest"},
         {},
         {{"ReqTime", Form::DateTime, Req},
          {"CPID", Form::String, Opt},
          {"PassCode", Form::String, Opt},
          {"ReqID", Form::String, Opt}}},
        {{"TRPGetCPListReq"},
         "TRPRequest",
         {{"FilterType", Form::Identifier, Req},  // CustomersListFilter
          {"FilterValue", Form::String, Opt},
          {"MaxRecords", Form::Int, Req},
          {"Count", Form::Int, Req},
          {"Start", Form::Int, Req},
          {"OnlineOnly", Form::Boolean, Req}}},
        {{"TRPGetCPListReqBCB6"},
         "TRPGetCPListReq",
         {{"CPTypeFilter", Form::Int, Req}, {"CPGrpFilter", Form::String, Opt}}},
        {{"TRPGetCPListReq as sent for the count"},
         "TRPGetCPListReq",
         {{"CPTypeFilter", Form::Int, Opt}, {"CPGrpFilter", Form::String, Opt}}},
        {{"TRPGenericCPReq"},
         "TRPRequest",
         {{"ReqData", Form::Base64, Opt}, {"bReturnOfflineData", Form::Boolean, Req}}},
    };
    return table;
}

// ---- The relay service (RPC, SOAP encoding): `Input` and its fields unqualified. No field is
// optional, but empty values (strings, bytes, arrays) are left out, so those count as given when
// absent: they are Opt below. A structure whose fields may all be left out may itself be absent.

const QList<Operation>& relayOperations()
{
    // Built once by the lambda, which gives every relay operation the single required part Input
    // of its request type. Checker::mustAppear still lets Input be absent when its type has no
    // required field: UploadLogReq has only an optional Dummy, so CPUploadLog may omit Input,
    // while GetECInfoReq's required Dummy makes Input required.
    static const QList<Operation> table = [] {
        const QList<std::pair<const char*, const char*>> inputs{
            {"CPUploadLog", "UploadLogReq"},         {"CPUploadData", "UploadDataReq"},
            {"CPDownloadData", "DownloadDataReq"},   {"CPGetStatus", "GetStatusReq"},
            {"CPGetCPInfo", "GetCPInfoReq"},         {"CPBypassZones", "BypassZonesReq"},
            {"CPArmDisarm", "ArmDisarmReq"},         {"CPClearLog", "ClearLogReq"},
            {"CPUpdRegistrNum", "UpdRegistrNumReq"}, {"CPSetLimCode", "SetLimCodeReq"},
            {"CPUpdHADevice", "UpdHADeviceReq"},     {"CPCancelBell", "CancelBellReq"},
            {"CPDownloadChgs", "DownloadChgsReq"},   {"CPEndRPSession", "EndRPSessionReq"},
            {"CPUploadWDS", "UploadWDSReq"},         {"ECGetStatus", "ECGetStatusReq"},
            {"CPConfigData", "ConfigDataReq"},       {"CPSetDebug", "CPSetDebugReq"},
            {"ECSetFtpServer", "SetFtpServerReq"},   {"ECGetECInfo", "GetECInfoReq"},
        };
        QList<Operation> operations;
        for (const auto& [name, input] : inputs)
            operations.append({name, {{"Input", Form::Struct, Req, input}}});
        return operations;
    }();
    return table;
}

const QList<StructType>& relayTypes()
{
    // All names in an entry share its fields, so each of the eight types in the first entry takes
    // one optional Dummy. Item and nested types such as TRangeData are entries too, since fieldsOf
    // resolves them from this same list.
    static const QList<StructType> table{
        {{"UploadLogReq", "GetStatusReq", "GetCPInfoReq", "ClearLogReq", "CancelBellReq", "EndRPSessionReq",
          "UploadWDSReq", "ECGetStatusReq"},
         {},
         {{"Dummy", Form::String, Opt}}},
        {{"GetECInfoReq"}, {}, {{"Dummy", Form::UnsignedByte, Req}}},
        {{"UploadDataReq"}, {}, {{"SizeArray", Form::Array, Opt, "TRangeSize"}}},
        {{"DownloadDataReq", "DownloadChgsReq", "ConfigDataReq"}, {}, {{"DataArray", Form::Array, Opt, "TRangeData"}}},
        {{"BypassZonesReq"}, {}, {{"ZoneS", Form::Base64, Opt}}},
        {{"ArmDisarmReq"}, {}, {{"ArmType", Form::UnsignedInt, Req}}},
        {{"UpdRegistrNumReq", "SetLimCodeReq"}, {}, {{"Data", Form::Struct, Req, "TRangeData"}}},
        {{"UpdHADeviceReq"}, {}, {{"Data", Form::Array, Opt, "TUpdateMem"}}},
        {{"CPSetDebugReq"},
         {},
         {{"DebugURL", Form::Struct, Opt, "TDebugURL"},  // left out when the caller sets none
          {"DESKey", Form::Base64, Opt},
          {"DebugProcArray", Form::Array, Opt, "TDebugProc"}}},
        {{"SetFtpServerReq"}, {}, {{"Action", Form::Identifier, Req}}},  // TFTPAction
        {{"TRangeSize"}, {}, {{"Address", Form::Int, Req}, {"Size", Form::Int, Req}}},
        {{"TRangeData"}, {}, {{"Address", Form::Int, Req}, {"Data", Form::Base64, Opt}, {"Mask", Form::Int, Req}}},
        {{"TUpdateMem"}, {}, {{"Address", Form::UnsignedInt, Req}, {"Data", Form::UnsignedInt, Req}}},
        {{"TDebugURL"}, {}, {{"Address", Form::String, Opt}, {"Port", Form::Int, Req}}},
        {{"TDebugProc"},
         {},
         {{"ProcID", Form::Int, Req}, {"ProcLevel", Form::Int, Req}, {"ProcName", Form::String, Opt}}},
    };
    return table;
}

// Takes the first entry whose names hold the name and returns its base's fields, resolved
// recursively, followed by its own. An unknown name gives an empty list, so a structure of unknown
// type accepts no children at all.
QList<Field> fieldsOf(const QList<StructType>& types, const QString& name)
{
    for (const StructType& type : types) {
        if (!type.names.contains(name)) continue;
        QList<Field> fields = type.base.isEmpty() ? QList<Field>{} : fieldsOf(types, type.base);
        return fields + type.fields;
    }
    return {};
}

// ---- Forms of text

namespace {

// The numeric forms need both this pattern and a successful conversion, so the text must look like
// a plain decimal and also convert.
const QRegularExpression kSigned(QStringLiteral("^[+-]?[0-9]+$"));
const QRegularExpression kUnsigned(QStringLiteral("^\\+?[0-9]+$"));
const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
// Groups 1 to 6 are year, month, day, hour, minute and second; 7 is the optional fraction, 8 the
// zone, and 9 and 10 the offset's hours and minutes when the zone is not Z. The year takes four or
// more digits and may be negative.
const QRegularExpression kDateTime(QStringLiteral(
    "^(-?[0-9]{4,})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\\.[0-9]+)?(Z|[+-]([0-9]{2}):([0-9]{2}))?$"));

// The plus is cut before the conversion while the pattern sees the full text. With limit 255,
// "+255" passes and "256" fails on the limit; a value too large for 64 bits fails through the ok
// flag.
bool unsignedUpTo(const QString& text, quint64 limit)
{
    bool ok = false;
    const quint64 value = text.startsWith(u'+') ? text.mid(1).toULongLong(&ok) : text.toULongLong(&ok);
    return kUnsigned.match(text).hasMatch() && ok && value <= limit;
}

bool isDateTime(const QString& text)
{
    const QRegularExpressionMatch m = kDateTime.match(text);
    if (!m.hasMatch()) return false;
    auto number = [&m](int group) { return m.captured(group).toInt(); };
    // Hour 24 is allowed only as 24:00:00, the end of the day, since QTime refuses hour 24.
    const bool endOfDay = number(4) == 24 && number(5) == 0 && number(6) == 0;
    // No captured offset means the zone is absent or Z. The date must also exist as a QDate, so a
    // day beyond the month's length fails even though the pattern matches.
    const bool offsetOk = m.captured(9).isEmpty() || (number(9) <= 14 && number(10) < 60);
    return QDate(number(1), number(2), number(3)).isValid() &&
           (endOfDay || QTime(number(4), number(5), number(6)).isValid()) && offsetOk;
}

bool isBase64(const QString& text)
{
    // White space is dropped, then the length must be a multiple of four before readBase64 judges
    // the rest: "AB CD" becomes four characters and goes on, while "ABC" fails on length alone.
    QString compact = text;
    compact.removeIf([](QChar c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; });
    QByteArray bytes;
    return compact.size() % 4 == 0 && readBase64(compact, bytes);
}

}  // namespace

// Leaf forms are judged on the trimmed text; Base64 gets the raw text because isBase64 strips
// white space itself. Struct and Array pass only for blank text.
bool hasForm(const QString& text, Form form)
{
    const QString t = text.trimmed();  // the schema types other than string collapse white space
    switch (form) {
    case Form::String: return true;
    case Form::Int: {
        bool ok = false;
        const qint64 value = t.toLongLong(&ok);
        // The range keeps xsd:int's 32 bits: "2147483648" matches the pattern and converts, but
        // exceeds INT32_MAX and fails.
        return kSigned.match(t).hasMatch() && ok && value >= INT32_MIN && value <= INT32_MAX;
    }
    case Form::UnsignedInt: return unsignedUpTo(t, UINT32_MAX);
    case Form::UnsignedByte: return unsignedUpTo(t, 255);
    case Form::Boolean: return t == u"true" || t == u"false" || t == u"1" || t == u"0";
    case Form::DateTime: return isDateTime(t);
    case Form::Base64: return isBase64(text);
    case Form::Identifier: return kIdentifier.match(t).hasMatch();
    case Form::Struct:
    case Form::Array: return t.isEmpty();
    }
    return false;
}

QString formName(Form form)
{
    switch (form) {
    case Form::String: return QStringLiteral("xsd:string");
    case Form::Int: return QStringLiteral("an xsd:int");
    case Form::UnsignedInt: return QStringLiteral("an xsd:unsignedInt");
    case Form::UnsignedByte: return QStringLiteral("an unsigned byte");
    case Form::Boolean: return QStringLiteral("an xsd:boolean");
    case Form::DateTime: return QStringLiteral("an xsd:dateTime");
    case Form::Base64: return QStringLiteral("xsd:base64Binary");
    case Form::Identifier: return QStringLiteral("an enumeration identifier");
    case Form::Struct: return QStringLiteral("a structure");
    case Form::Array: return QStringLiteral("an array");
    }
    return {};
}

// ---- Structure of elements

namespace {

// Holds the children of an element to a list of fields, recursively.
class Checker {
public:
    // types_ is a reference, so the table must outlive the checker. ns_ is the namespace every
    // child and array item must carry; it is empty for the unqualified relay fields.
    Checker(const QList<StructType>& types, QString ns) : types_(types), ns_(std::move(ns)) {}

    // Walks the children once, keeping next past the last matched field, so fields must follow
    // table order and each may appear at most once. With fields A (required), B (optional), C
    // (required) and children C then A: C matches at 2, the skipped A is required and appears
    // later, so A is reported out of order, to come before C.
    QString fields(const XmlNode& parent, const QString& path, const QList<Field>& fields) const
    {
        qsizetype next = 0;  // index of the first field the next child may be
        for (qsizetype c = 0; c < parent.children.size(); ++c) {
            const XmlNode& child = parent.children[c];
            const QString where = join(path, child.name);
            if (child.ns != ns_)
                return QStringLiteral("element %1 is in namespace \"%2\", expected %3")
                    .arg(where, child.ns, ns_.isEmpty() ? QStringLiteral("no namespace") : u'"' + ns_ + u'"');
            const qsizetype at = indexOf(fields, child.name, next);
            if (at < 0) {
                const qsizetype earlier = indexOf(fields, child.name, 0);
                if (earlier < 0) return QStringLiteral("unexpected element ") + where;
                // An earlier index of next - 1 is the field the previous child matched, hence a
                // repeat; any other earlier index means the child belongs before the last matched
                // field.
                if (earlier == next - 1) return QStringLiteral("element %1 is repeated").arg(where);
                return QStringLiteral("element %1 is out of order: it must come before %2")
                    .arg(where, join(path, fields[next - 1].name));
            }
            // Fields skipped between next and at may only be ones allowed to be absent. The first
            // that must appear is reported as out of order if it occurs among the remaining
            // children, otherwise as missing.
            for (qsizetype k = next; k < at; ++k) {
                if (!mustAppear(fields[k])) continue;
                const QString skipped = join(path, fields[k].name);
                const bool later = std::any_of(parent.children.begin() + c, parent.children.end(),
                                               [&](const XmlNode& n) { return n.name == fields[k].name; });
                return later ? QStringLiteral("element %1 is out of order: it must come before %2").arg(skipped, where)
                             : QStringLiteral("missing required element %1 (before %2)").arg(skipped, where);
            }
            if (QString problem = value(child, where, fields[at]); !problem.isEmpty()) return problem;
            next = at + 1;
        }
        // Required fields after the last matched one were never reached; the first of them is
        // reported.
        for (qsizetype k = next; k < fields.size(); ++k)
            if (mustAppear(fields[k])) return QStringLiteral("missing required element ") + join(path, fields[k].name);
        return {};
    }

private:
    static QString join(const QString& path, const QString& name) { return path.isEmpty() ? name : path + u'/' + name; }

    static qsizetype indexOf(const QList<Field>& fields, const QString& name, qsizetype from)
    {
        for (qsizetype i = from; i < fields.size(); ++i)
            if (fields[i].name == name) return i;
        return -1;
    }

    // A required structure all of whose fields may be left out is empty when they are, and left out.
    bool mustAppear(const Field& field) const
    {
        if (field.presence == Presence::Optional) return false;
        if (field.form != Form::Struct) return true;
        // Only the structure's own flattened fields count: one required field makes it required,
        // even when that field is itself a structure that could be empty.
        const QList<Field> inner = fieldsOf(types_, field.type);
        return std::any_of(inner.begin(), inner.end(), [](const Field& f) { return f.presence == Presence::Required; });
    }

    QString value(const XmlNode& node, const QString& where, const Field& field) const
    {
        // Structures and arrays may hold only white space around their children, and leaves may
        // hold no child elements.
        const bool composite = field.form == Form::Struct || field.form == Form::Array;
        if (composite && !node.text.trimmed().isEmpty())
            return QStringLiteral("element %1 holds text, expected %2").arg(where, formName(field.form));
        if (!composite && !node.children.isEmpty())
            return QStringLiteral("element %1 holds elements, expected %2").arg(where, formName(field.form));
        if (field.form == Form::Struct) return fields(node, where, fieldsOf(types_, field.type));
        // Every array child must be an item element in ns_, carrying the fields of the item type;
        // an array with no items passes.
        if (field.form == Form::Array) {
            const QList<Field> itemFields = fieldsOf(types_, field.type);
            for (const XmlNode& item : node.children) {
                const QString itemWhere = where + QStringLiteral("/") + item.name;
                if (item.name != u"item" || item.ns != ns_)
                    return QStringLiteral("array %1 holds element %2, expected unqualified item elements")
                        .arg(where, item.name);
                if (!item.text.trimmed().isEmpty()) return QStringLiteral("element %1 holds text").arg(itemWhere);
                if (QString problem = fields(item, itemWhere, itemFields); !problem.isEmpty()) return problem;
            }
            return {};
        }
        if (!hasForm(node.text, field.form))
            return QStringLiteral("element %1: \"%2\" is not %3").arg(where, node.text.left(40), formName(field.form));
        return {};
    }

    const QList<StructType>& types_;
    QString ns_;
};

// Returns a pointer into the static table, or null for an unknown name; the first operation of
// that name wins.
const Operation* findOperation(const QList<Operation>& operations, const QString& name)
{
    for (const Operation& op : operations)
        if (op.name == name) return &op;
    return nullptr;
}

}  // namespace

// ---- HTTP level

QString checkMethod(const QByteArray& method)
{
    if (method == "POST") return {};
    return QStringLiteral("HTTP method %1 is not allowed: requests are posted (POST)").arg(QString::fromLatin1(method));
}

// The media type must be text/xml in any case, and each further parameter must be charset naming
// utf-8, quoted or not; the charset itself is required. text/xml; charset="UTF-8" passes, a bare
// text/xml names no charset, and "text/xml;" yields an empty parameter name reported as
// unexpected.
QString checkContentType(const QByteArray& contentType)
{
    const QString value = QString::fromLatin1(contentType);
    const QStringList pieces = value.split(u';');
    if (pieces.first().trimmed().compare(u"text/xml", Qt::CaseInsensitive) != 0)
        return QStringLiteral("Content-Type \"%1\" is not text/xml").arg(value);
    bool charset = false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString parameter = pieces[i].trimmed();
        const qsizetype equals = parameter.indexOf(u'=');
        const QString name = parameter.left(equals).trimmed();
        QString setting = equals < 0 ? QString() : parameter.mid(equals + 1).trimmed();
        if (setting.size() >= 2 && setting.startsWith(u'"') && setting.endsWith(u'"')) setting = setting.mid(1, setting.size() - 2);
        if (name.compare(u"charset", Qt::CaseInsensitive) != 0)
            return QStringLiteral("Content-Type \"%1\": unexpected parameter %2").arg(value, name);
        if (setting.compare(u"utf-8", Qt::CaseInsensitive) != 0)
            return QStringLiteral("Content-Type \"%1\": charset %2, expected utf-8").arg(value, setting);
        charset = true;
    }
    if (!charset) return QStringLiteral("Content-Type \"%1\" names no charset (utf-8 expected)").arg(value);
    return {};
}

// After trimming, the header must be the account namespace, a slash and the operation name inside
// double quotes, with nothing else. A null header and an empty one get separate messages.
QString checkSoapAction(const QByteArray* header, const QString& operation)
{
    const QString expected = QString::fromLatin1(kAccountNs) + u'/' + operation;
    if (!header) return QStringLiteral("missing SOAPAction header (expected \"%1\")").arg(expected);
    const QString action = QString::fromLatin1(header->trimmed());
    if (action.isEmpty()) return QStringLiteral("the SOAPAction header is empty (expected \"%1\")").arg(expected);
    if (action.size() < 2 || !action.startsWith(u'"') || !action.endsWith(u'"'))
        return QStringLiteral("SOAPAction %1 is not a quoted URI (expected \"%2\")").arg(action, expected);
    if (action.mid(1, action.size() - 2) != expected)
        return QStringLiteral("SOAPAction %1 does not name the operation %2 (expected \"%3\")").arg(action, operation, expected);
    return {};
}

// ---- Envelopes

QString checkEnvelope(const XmlNode& root, const QString& declaredEncoding, const XmlNode*& operation)
{
    // Cleared first, so the caller sees null after any failure.
    operation = nullptr;
    if (!declaredEncoding.isEmpty() && declaredEncoding.compare(u"utf-8", Qt::CaseInsensitive) != 0)
        return QStringLiteral("the XML declaration names encoding %1, expected utf-8").arg(declaredEncoding);
    const QString envNs = QString::fromLatin1(kSoapEnvNs);
    if (root.name != u"Envelope" || root.ns != envNs)
        return QStringLiteral("not a SOAP 1.1 envelope: the root element is {%1}%2").arg(root.ns, root.name);
    const XmlNode* body = nullptr;
    for (const XmlNode& part : root.children) {
        // A Header is accepted only as the first child. A Header after the Body, a second Body, or
        // any other element is unexpected.
        const bool header = part.name == u"Header" && part.ns == envNs && !body && &part == &root.children.first();
        if (part.name == u"Body" && part.ns == envNs && !body) body = &part;
        else if (!header) return QStringLiteral("unexpected element {%1}%2 in the envelope").arg(part.ns, part.name);
    }
    if (!body) return QStringLiteral("the envelope has no Body");
    // The Body must hold exactly one element, the operation; an empty Body and one with two
    // elements are both refused.
    if (body->children.size() != 1)
        return QStringLiteral("the Body holds %1 elements, expected one operation element").arg(body->children.size());
    operation = &body->children.first();
    return {};
}

QString checkAccountOperation(const XmlNode& operation)
{
    // The Checker built with this namespace also requires every part and field to be qualified
    // with it.
    if (operation.ns != QLatin1String(kAccountNs))
        return QStringLiteral("operation element %1 is in namespace \"%2\", expected \"%3\"")
            .arg(operation.name, operation.ns, QLatin1String(kAccountNs));
    const Operation* op = findOperation(accountOperations(), operation.name);
    if (!op) return QStringLiteral("unknown operation ") + operation.name;
    const QString problem = Checker(accountTypes(), QLatin1String(kAccountNs)).fields(operation, {}, op->parts);
    return problem.isEmpty() ? problem : operation.name + QStringLiteral(": ") + problem;
}

QString checkRelayEnvelope(const XmlNode& root, const QString& declaredEncoding, const XmlNode*& operation)
{
    if (QString problem = checkEnvelope(root, declaredEncoding, operation); !problem.isEmpty()) return problem;
    const XmlNode& op = *operation;
    // The prefix itself is compared, not only its namespace, so the right namespace under another
    // prefix is refused.
    if (op.prefix != QLatin1String(kRelayPrefix))
        return op.prefix.isEmpty()
                   ? QStringLiteral("relay operation element %1 has no prefix, expected %2:").arg(op.name, kRelayPrefix)
                   : QStringLiteral("relay operation element %1 has the prefix %2, expected %3")
                         .arg(op.name, op.prefix, QLatin1String(kRelayPrefix));
    if (op.ns != QLatin1String(kRelayNs))
        return QStringLiteral("relay operation element %1 is in namespace \"%2\", expected \"%3\"")
            .arg(op.name, op.ns, QLatin1String(kRelayNs));

    // The encoding style holds for the element that declares it and everything inside.
    const QString envNs = QString::fromLatin1(kSoapEnvNs);
    // The nearest declaration wins: the operation element, then the Body, then the Envelope.
    const XmlNode* body = root.child(u"Body");
    const QString* style = op.attribute(envNs, u"encodingStyle");
    if (!style && body) style = body->attribute(envNs, u"encodingStyle");
    if (!style) style = root.attribute(envNs, u"encodingStyle");
    if (!style) return QStringLiteral("the relay request does not declare the SOAP encoding (encodingStyle)");
    // Only the first URI of the space-separated list must be the SOAP encoding; an empty attribute
    // gives an empty first entry and is refused.
    if (style->split(u' ', Qt::SkipEmptyParts).value(0) != QLatin1String(kSoapEncNs))
        return QStringLiteral("encodingStyle \"%1\" is not the SOAP encoding").arg(*style);

    const Operation* known = findOperation(relayOperations(), op.name);
    if (!known) return QStringLiteral("unknown relay operation ") + op.name;
    // The empty namespace makes Input and every field beneath it unqualified.
    const QString problem = Checker(relayTypes(), QString()).fields(op, {}, known->parts);
    return problem.isEmpty() ? problem : op.name + QStringLiteral(": ") + problem;
}

}  // namespace sim

/*
 * Builds the SOAP request envelopes of the relay operations and reads their replies into a
 * RelayReply. Each RelayRequest overload hands a lambda to envelopeWithInput. That function opens
 * Envelope, Body and the operation element through RelayEnvelope, wraps the lambda's fields in
 * Input only when the overload says one has a value, and ends with finish. TunnelPrefix then
 * rewrites the NS1 prefix of the finished bytes to s1. ReadRelayReply parses the reply with
 * Soap::ParseXml and Soap::BodyContent, checks the response element, and fills each output found
 * in it, leaving the others at their defaults.
 */
#include "service/RpCpIn.h"

namespace Relay {

using Soap::EnvelopeWriter;
using Soap::SoapError;
using Soap::XmlElement;

namespace {

// The order matches the TCPError enumerators, so the index ToEnum returns converts directly: the
// text "CPError" gives index 2, which is TCPError::CPError. TCPErrorName indexes the same table
// the other way.
constexpr const char* TCPErrorNames[] = {"CPNoError", "CPInvalidReq", "CPError", "NoCPAccess"};

// Envelope, Body (SOAP encoding) and the operation element in the relay namespace under NS1;
// Input and its fields are unqualified. Empty values are never written.
class RelayEnvelope : public EnvelopeWriter {
public:
    // Leaves three elements open (Envelope, Body and the operation element), and finish closes
    // them all. For "CPUploadData" the operation element is NS1:CPUploadData, with xmlns:NS1
    // declared on that element itself, so Input and its fields below it stay unprefixed.
    explicit RelayEnvelope(const QString& operation) : EnvelopeWriter("UTF-8")
    {
        QXmlStreamWriter& w = writer();
        w.writeStartElement(QStringLiteral("SOAP-ENV:Envelope"));
        w.writeAttribute(QStringLiteral("xmlns:SOAP-ENV"), QLatin1String(Soap::EnvelopeNamespace));
        w.writeAttribute(QStringLiteral("xmlns:xsd"), QLatin1String(Soap::SchemaNamespace));
        w.writeAttribute(QStringLiteral("xmlns:xsi"), QLatin1String(Soap::InstanceNamespace));
        w.writeAttribute(QStringLiteral("xmlns:SOAP-ENC"), QLatin1String(Soap::EncodingNamespace));
        w.writeStartElement(QStringLiteral("SOAP-ENV:Body"));
        w.writeAttribute(QStringLiteral("SOAP-ENV:encodingStyle"), QLatin1String(Soap::EncodingNamespace));
        w.writeStartElement(QStringLiteral("NS1:") + operation);
        w.writeAttribute(QStringLiteral("xmlns:NS1"), QLatin1String(RelayNamespace));
    }
    void open(const QString& name) { writer().writeStartElement(name); }
    void close() { writer().writeEndElement(); }
    // Each byte becomes one Latin-1 character, so the bytes go out as text unchanged rather than
    // as base64.
    void byteString(const QString& name, const QByteArray& value)
    {
        if (!value.isEmpty()) text(name, QString::fromLatin1(value));
    }
    // Written as base64 through EnvelopeWriter::bytes.
    void binary(const QString& name, const QByteArray& value)
    {
        if (!value.isEmpty()) bytes(name, value);
    }
    // An array: one element named after the field holding its items; left out when empty.
    template <class T, class Write>
    void array(const QString& name, const std::vector<T>& items, Write writeItem)
    {
        // Returning before open means an empty vector leaves no empty container element behind.
        if (items.empty()) return;
        open(name);
        for (const T& item : items) {
            open(QStringLiteral("item"));
            // The writer is handed the envelope, so the fields it writes land as children of this
            // item.
            writeItem(*this, item);
            close();
        }
        close();
    }
};

// Address and Mask are always written, even when 0, because number has no empty form; only an
// empty Data is left out.
void writeRangeData(RelayEnvelope& out, const TRangeData& r)
{
    out.number(QStringLiteral("Address"), r.Address);
    out.binary(QStringLiteral("Data"), r.Data);
    out.number(QStringLiteral("Mask"), r.Mask);
}

// Writes `Input` with the fields `write` adds, or nothing when no field is written.
template <class Write>
QByteArray envelopeWithInput(const QString& operation, bool inputHasValues, Write write)
{
    // When inputHasValues is false the operation element is closed empty by finish, with no Input
    // at all.
    RelayEnvelope out(operation);
    if (inputHasValues) {
        out.open(QStringLiteral("Input"));
        write(out);
        out.close();
    }
    return out.finish();
}

// An absent child gives an empty array, because TextOf returns an empty string.
QByteArray byteStringOf(const XmlElement& parent, QStringView local)
{
    return Soap::TextOf(parent, local).toLatin1();
}

// Text that names none of TCPErrorNames raises SoapError from ToEnum rather than yielding a
// default.
TCPError errorOf(const XmlElement& e)
{
    return TCPError(Soap::ToEnum(e, TCPErrorNames));
}

// Takes every child element of the array element, whatever its name, not only those named "item";
// an absent array gives an empty vector.
std::vector<const XmlElement*> itemsOf(const XmlElement& parent, QStringView array)
{
    std::vector<const XmlElement*> items;
    if (const XmlElement* a = parent.child(array))
        for (const XmlElement& item : a->children) items.push_back(&item);
    return items;
}

TRangeData readRangeData(const XmlElement& e)
{
    // An absent Address or Mask reads as 0 and an absent Data as empty; present but invalid text
    // throws.
    return {Soap::IntOf(e, u"Address"), Soap::BytesOf(e, u"Data"), Soap::IntOf(e, u"Mask")};
}

// std::nullopt for an absent element lets the status tell a missing set from one whose fields are
// all empty.
std::optional<TECInetSet> readInetSet(const XmlElement& parent, QStringView local)
{
    const XmlElement* e = parent.child(local);
    if (!e) return std::nullopt;
    return TECInetSet{byteStringOf(*e, u"IPAddr"), byteStringOf(*e, u"Netmask"), byteStringOf(*e, u"DgwIP"),
                      byteStringOf(*e, u"DhcpIP"), byteStringOf(*e, u"DnsIP")};
}

TECStatus readECStatus(const XmlElement& e)
{
    TECStatus s;
    // ECTime keeps its default-constructed QDateTime when the element is absent; present but
    // unparsable text throws.
    if (const XmlElement* t = e.child(u"ECTime")) s.ECTime = Soap::ToDateTime(*t);
    s.ECTimeZone = Soap::IntOf(e, u"ECTimeZone");
    s.ECDayLight = Soap::IntOf(e, u"ECDayLight");
    s.AlTimeArmed = Soap::IntOf(e, u"AlTimeArmed");
    s.AlTimeNotArmed = Soap::IntOf(e, u"AlTimeNotArmed");
    s.AlTimeCurrent = Soap::IntOf(e, u"AlTimeCurrent");
    s.UdpPort = Soap::IntOf(e, u"UdpPort");
    s.MACAddr = byteStringOf(e, u"MACAddr");
    s.ECInetSet = readInetSet(e, u"ECInetSet");
    s.FlashInetSet = readInetSet(e, u"FlashInetSet");
    s.RamInetSet = readInetSet(e, u"RamInetSet");
    // The URLs are the items' own text, converted to Latin-1, not a child field.
    for (const XmlElement* url : itemsOf(e, u"ECURLsList")) s.ECURLsList.push_back(url->text.toLatin1());
    for (const XmlElement* item : itemsOf(e, u"ECErrorList")) {
        TECErrorStatus error;
        if (const XmlElement* t = item->child(u"TimeStamp")) error.TimeStamp = Soap::ToDateTime(*t);
        error.ErrorTag = byteStringOf(*item, u"ErrorTag");
        error.ErrorMsg = byteStringOf(*item, u"ErrorMsg");
        s.ECErrorList.push_back(error);
    }
    for (const XmlElement* item : itemsOf(e, u"ECInternalsList"))
        s.ECInternalsList.push_back({byteStringOf(*item, u"Parameter"), byteStringOf(*item, u"Value")});
    return s;
}

} // namespace

QString TCPErrorName(TCPError error)
{
    // Valid only for the four enumerators, which index the table as 0 to 3.
    return QLatin1String(TCPErrorNames[int(error)]);
}

QByteArray RelayRequest(const QString& operation, const DummyReq& input)
{
    // Input appears only for a non-empty Dummy; an empty Dummy gives a bare operation element.
    return envelopeWithInput(operation, !input.Dummy.isEmpty(),
                             [&](RelayEnvelope& out) { out.byteString(QStringLiteral("Dummy"), input.Dummy); });
}

QByteArray RelayRequest(const QString& operation, const UploadDataReq& input)
{
    // The test matches the emptiness check inside array, so Input is never written empty.
    return envelopeWithInput(operation, !input.SizeArray.empty(), [&](RelayEnvelope& out) {
        out.array(QStringLiteral("SizeArray"), input.SizeArray, [](RelayEnvelope& o, const TRangeSize& r) {
            o.number(QStringLiteral("Address"), r.Address);
            o.number(QStringLiteral("Size"), r.Size);
        });
    });
}

QByteArray RelayRequest(const QString& operation, const DataArrayReq& input)
{
    return envelopeWithInput(operation, !input.DataArray.empty(), [&](RelayEnvelope& out) {
        out.array(QStringLiteral("DataArray"), input.DataArray, writeRangeData);
    });
}

QByteArray RelayRequest(const QString& operation, const BypassZonesReq& input)
{
    return envelopeWithInput(operation, !input.ZoneS.isEmpty(),
                             [&](RelayEnvelope& out) { out.binary(QStringLiteral("ZoneS"), input.ZoneS); });
}

QByteArray RelayRequest(const QString& operation, const ArmDisarmReq& input)
{
    // Always true: ArmType 0 still gives <ArmType>0</ArmType> inside Input.
    return envelopeWithInput(operation, true,
                             [&](RelayEnvelope& out) { out.number(QStringLiteral("ArmType"), input.ArmType); });
}

QByteArray RelayRequest(const QString& operation, const RangeDataReq& input)
{
    // Always writes Data with its Address and Mask, even for a default TRangeData.
    return envelopeWithInput(operation, true, [&](RelayEnvelope& out) {
        out.open(QStringLiteral("Data"));
        writeRangeData(out, input.Data);
        out.close();
    });
}

QByteArray RelayRequest(const QString& operation, const UpdHADeviceReq& input)
{
    return envelopeWithInput(operation, !input.Data.empty(), [&](RelayEnvelope& out) {
        out.array(QStringLiteral("Data"), input.Data, [](RelayEnvelope& o, const TUpdateMem& m) {
            o.number(QStringLiteral("Address"), m.Address);
            o.number(QStringLiteral("Data"), m.Data);
        });
    });
}

QByteArray RelayRequest(const QString& operation, const CPSetDebugReq& input)
{
    // Must stay in step with the three fields the lambda writes. If only DESKey is set, Input
    // holds just DESKey; a set DebugURL writes Port even when it is 0.
    const bool hasValues = input.DebugURL || !input.DESKey.isEmpty() || !input.DebugProcArray.empty();
    return envelopeWithInput(operation, hasValues, [&](RelayEnvelope& out) {
        if (input.DebugURL) {
            out.open(QStringLiteral("DebugURL"));
            out.byteString(QStringLiteral("Address"), input.DebugURL->Address);
            out.number(QStringLiteral("Port"), input.DebugURL->Port);
            out.close();
        }
        out.binary(QStringLiteral("DESKey"), input.DESKey);
        out.array(QStringLiteral("DebugProcArray"), input.DebugProcArray, [](RelayEnvelope& o, const TDebugProc& p) {
            o.number(QStringLiteral("ProcID"), p.ProcID);
            o.number(QStringLiteral("ProcLevel"), p.ProcLevel);
            o.byteString(QStringLiteral("ProcName"), p.ProcName);
        });
    });
}

// Copies the envelope byte by byte while tracking whether the scan is inside a tag. Inside a tag,
// "NS1" followed by ':' or '=' becomes "s1". For example "<NS1:CPUploadData xmlns:NS1=" becomes
// "<s1:CPUploadData xmlns:s1=", and "</NS1:" becomes "</s1:".
QByteArray TunnelPrefix(const QByteArray& envelope)
{
    QByteArray out;
    out.reserve(envelope.size());
    bool inTag = false;
    for (qsizetype i = 0; i < envelope.size(); ++i) {
        const char c = envelope[i];
        if (c == '<') inTag = true;
        else if (c == '>') inTag = false;
        // Attribute values inside tags are the namespace URIs and the encoding style: no "NS1".
        if (inTag && envelope.mid(i, 3) == "NS1" && i + 3 < envelope.size()
            && (envelope[i + 3] == ':' || envelope[i + 3] == '=')) {
            out += "s1";
            // Together with the loop's ++i this skips all three bytes of "NS1".
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

RelayReply ReadRelayReply(const QString& operation, const QByteArray& reply)
{
    RelayReply result;
    const XmlElement envelope = Soap::ParseXml(reply);
    const XmlElement* response = Soap::BodyContent(envelope);
    // An empty Body returns the defaults with Answered still false.
    if (!response) return result;
    // The element must be the operation's name plus "Response" (for "CPUploadData",
    // "CPUploadDataResponse") in a namespace ending in "/RP"; the reply of another operation
    // throws.
    if (response->name != operation + QStringLiteral("Response") || !response->ns.endsWith(u"/RP"))
        throw SoapError(("Unexpected reply element " + response->name + " for " + operation).toStdString());
    result.Answered = true;
    const XmlElement& r = *response;
    // The three names are checked in this order, so when more than one is present the last one
    // found sets Error.
    for (QStringView name : {u"CPError", u"ECError", u"return"})
        if (const XmlElement* e = r.child(name)) result.Error = errorOf(*e);
    for (const XmlElement* item : itemsOf(r, u"DataArray")) result.DataArray.push_back(readRangeData(*item));
    // Only CPUpdRegistrNum's Data is a structured range; for every other operation Data is read as
    // base64 bytes.
    if (const XmlElement* data = r.child(u"Data")) {
        if (operation == u"CPUpdRegistrNum")
            result.RangeData = readRangeData(*data);
        else
            result.Data = Soap::ToBytes(*data);
    }
    // Each status field is base64; an absent one is left empty.
    if (const XmlElement* s = r.child(u"CPStatus"))
        result.CPStatus = {Soap::BytesOf(*s, u"GeneralStatus"), Soap::BytesOf(*s, u"BypassStatus"),
                           Soap::BytesOf(*s, u"HAStatus")};
    if (const XmlElement* i = r.child(u"CPInfo"))
        result.CPInfo = {Soap::BytesOf(*i, u"Languages"), Soap::BytesOf(*i, u"Defaults"), Soap::BytesOf(*i, u"Versions")};
    if (const XmlElement* s = r.child(u"ECStatus")) result.ECStatus = readECStatus(*s);
    for (const XmlElement* item : itemsOf(r, u"DebugProcArray"))
        result.DebugProcArray.push_back(
            {Soap::IntOf(*item, u"ProcID"), Soap::IntOf(*item, u"ProcLevel"), byteStringOf(*item, u"ProcName")});
    return result;
}

} // namespace Relay

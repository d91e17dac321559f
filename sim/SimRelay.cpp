/*
 * Answers relay SOAP envelopes from a simulated panel. answerRelay parses and checks the envelope,
 * then looks the operation up in a static handler table. Each handler reads its input through
 * InputReader, applies the operation to the SimPanel and queues output writers; answerRelay runs
 * those writers after the error element while it builds the response. A forced error skips the
 * handler entirely, and the scatter and spoilt switches reshape uploaded memory ranges before they
 * are written. faultyRelayReply builds deliberately broken replies for the same operations.
 */
#include "sim/SimRelay.h"

#include "sim/SimContract.h"
#include "sim/SimXml.h"

#include <QDateTime>
#include <QDebug>
#include <functional>

namespace sim {

namespace {

// Reading of request fields; a field that is present but unreadable makes the request invalid.
struct InputReader {
    // Sticky: once any read fails it stays false, so a handler may read every field first and
    // check validity once before touching the panel.
    bool valid = true;
    // Copied from answerRelay's scatter argument; only the CPUploadData handler looks at it.
    bool scatter = false;  // answer memory ranges in pieces, the last piece first
    std::optional<RangesFault> spoilt;  // answer memory ranges spoilt so

    // An absent field (or a null parent) yields 0 and leaves the request valid; only text that
    // readInt rejects marks it invalid.
    qint64 number(const XmlNode* parent, QStringView name)
    {
        const XmlNode* node = parent ? parent->child(name) : nullptr;
        qint64 value = 0;
        if (node && !readInt(node->text, value)) valid = false;
        return value;
    }
    // Same rule as number: absent gives an empty array, present but undecodable base64 invalidates
    // the request.
    QByteArray bytes(const XmlNode* parent, QStringView name)
    {
        const XmlNode* node = parent ? parent->child(name) : nullptr;
        QByteArray value;
        if (node && !readBase64(node->text, value)) valid = false;
        return value;
    }
    // Items of an inline SOAP-encoded array; any item element name is accepted.
    QList<const XmlNode*> items(const XmlNode* parent, QStringView name)
    {
        // Pointers into the parsed tree, so the list is only usable while the request's XmlNode
        // root is alive; an absent array gives an empty list.
        QList<const XmlNode*> list;
        if (const XmlNode* array = parent ? parent->child(name) : nullptr)
            for (const XmlNode& item : array->children) list.append(&item);
        return list;
    }
    // Reads Address, Data and Mask in that order; with a null node all three come back empty or
    // zero and validity is untouched.
    RangeData rangeData(const XmlNode* node)
    {
        return {number(node, u"Address"), bytes(node, u"Data"), number(node, u"Mask")};
    }
};

using Writer = EnvelopeWriter;

// The general status is taken from statusNow at write time, so its clock bytes reflect the moment
// the reply is built, not when the handler ran.
void writeStatus(Writer& w, const SimPanel& panel)
{
    w.start(QStringLiteral("CPStatus"));
    w.bytes(QStringLiteral("GeneralStatus"), panel.statusNow());
    w.bytes(QStringLiteral("BypassStatus"), panel.bypassStatus);
    w.bytes(QStringLiteral("HAStatus"), panel.haStatus);
    w.end();
}

void writeInfo(Writer& w, const SimPanel& panel)
{
    w.start(QStringLiteral("CPInfo"));
    w.bytes(QStringLiteral("Languages"), panel.languages);
    w.bytes(QStringLiteral("Defaults"), panel.defaults);
    w.bytes(QStringLiteral("Versions"), panel.versions);
    w.end();
}

void writeRangeData(Writer& w, const QString& name, const RangeData& range)
{
    w.start(name);
    w.value(QStringLiteral("Address"), range.address);
    w.bytes(QStringLiteral("Data"), range.data);
    w.value(QStringLiteral("Mask"), range.mask);
    w.end();
}

// Only the IP address varies between the three sets written for a panel; the netmask, gateway,
// DHCP and DNS values are fixed.
void writeInetSet(Writer& w, const QString& name, const QString& ip)
{
    w.start(name);
    w.value(QStringLiteral("IPAddr"), ip);
    w.value(QStringLiteral("Netmask"), QStringLiteral("255.255.255.0"));
    w.value(QStringLiteral("DgwIP"), QStringLiteral("192.168.1.1"));
    w.value(QStringLiteral("DhcpIP"), QStringLiteral("192.168.1.1"));
    w.value(QStringLiteral("DnsIP"), QStringLiteral("192.168.1.1"));
    w.end();
}

QString dateTimeText(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

void writeECStatus(Writer& w, const SimPanel& panel)
{
    // Last two characters of the cpid, plus 10. Example: a cpid ending in "37" gives 47, so
    // 192.168.1.47. Non-numeric endings parse as 0, giving host 10.
    const QString host = QString::number(10 + panel.cpid.right(2).toInt() % 200);
    w.start(QStringLiteral("ECStatus"));
    w.value(QStringLiteral("ECTime"), dateTimeText(panel.panelTime()));
    w.value(QStringLiteral("ECTimeZone"), 2);
    w.value(QStringLiteral("ECDayLight"), 1);
    w.value(QStringLiteral("AlTimeArmed"), 60);
    w.value(QStringLiteral("AlTimeNotArmed"), 300);
    // Follows the panel's arm state: 60 while operationState is nonzero, otherwise 300, matching
    // the two fixed values above.
    w.value(QStringLiteral("AlTimeCurrent"), panel.armed() ? 60 : 300);
    w.value(QStringLiteral("UdpPort"), 5050);
    w.value(QStringLiteral("MACAddr"), QStringLiteral("00:1B:C5:0A:%1:%2").arg(panel.cpid.mid(4, 2), panel.cpid.right(2)));
    writeInetSet(w, QStringLiteral("ECInetSet"), QStringLiteral("192.168.1.") + host);
    writeInetSet(w, QStringLiteral("FlashInetSet"), QStringLiteral("192.168.1.") + host);
    writeInetSet(w, QStringLiteral("RamInetSet"), QStringLiteral("192.168.1.") + host);
    w.startArray(QStringLiteral("ECURLsList"), QStringLiteral("string"), 2);
    w.value(QStringLiteral("item"), QStringLiteral("https://orva.example/rp1"));
    w.value(QStringLiteral("item"), QStringLiteral("https://orva.example/rp2"));
    w.end();
    w.startArray(QStringLiteral("ECErrorList"), QStringLiteral("TECErrorStatus"), 1);
    w.start(QStringLiteral("item"));
    // The single logged error is stamped 7200 seconds, two hours, before the panel's current
    // clock.
    w.value(QStringLiteral("TimeStamp"), dateTimeText(panel.panelTime().addSecs(-7200)));
    w.value(QStringLiteral("ErrorTag"), QStringLiteral("NET"));
    w.value(QStringLiteral("ErrorMsg"), QStringLiteral("Server connection restored"));
    w.end();
    w.end();
    w.startArray(QStringLiteral("ECInternalsList"), QStringLiteral("TECInternalStatus"), 2);
    for (const auto& [parameter, value] : {std::pair{"Uptime", "86400"}, std::pair{"Firmware", "1.05.03"}}) {
        w.start(QStringLiteral("item"));
        w.value(QStringLiteral("Parameter"), QString::fromLatin1(parameter));
        w.value(QStringLiteral("Value"), QString::fromLatin1(value));
        w.end();
    }
    w.end();
    w.end();
}

void writeDebugProcs(Writer& w, const SimPanel& panel)
{
    w.startArray(QStringLiteral("DebugProcArray"), QStringLiteral("TDebugProc"), int(panel.debugProcs.size()));
    for (const DebugProc& proc : panel.debugProcs) {
        w.start(QStringLiteral("item"));
        w.value(QStringLiteral("ProcID"), proc.id);
        w.value(QStringLiteral("ProcLevel"), proc.level);
        w.value(QStringLiteral("ProcName"), proc.name);
        w.end();
    }
    w.end();
}

// The ranges as pieces of at most kScatterPiece bytes, in reverse order: each piece still
// carries its own address, so a client must place it by that address.
constexpr qsizetype kScatterPiece = 512;
// Example: one range at address 100 with 1100 bytes becomes pieces at 100 (512 bytes), 612 (512)
// and 1124 (76). Prepending yields the order 1124, 612, 100. Across several ranges, the last piece
// of the last range comes first. Each piece keeps the range's mask.
QList<RangeData> scattered(const QList<RangeData>& ranges)
{
    QList<RangeData> pieces;
    for (const RangeData& range : ranges)
        for (qsizetype at = 0; at < range.data.size(); at += kScatterPiece)
            pieces.prepend({range.address + int(at), range.data.mid(at, kScatterPiece), range.mask});
    return pieces;
}

// The ranges of an upload as a faulty panel or relay might send them: moved past the end of the
// memory, without their bytes, cut to their first 16 bytes, or left out.
QList<RangeData> spoiltRanges(const QList<RangeData>& ranges, RangesFault fault)
{
    // Each range is a copy, so the panel's own upload result is never altered.
    QList<RangeData> out;
    for (RangeData range : ranges) {
        switch (fault) {
        // 4096 equals kMemorySize, so every moved range starts beyond the panel memory.
        case RangesFault::Outside: range.address += 4096; break;
        case RangesFault::NoData: range.data.clear(); break;
        case RangesFault::Partial: range.data.truncate(16); break;
        // None skips the append, so this fault returns an empty list, which is the "left out"
        // case.
        case RangesFault::None: continue;
        }
        out.append(range);
    }
    return out;
}

// Operations whose relay error is the function result rather than an output part.
bool returnsError(const QString& op)
{
    // For these operations answerRelay writes a "return" element and no other output parts; none
    // of their handlers queue any outputs.
    static const QStringList ops{QStringLiteral("CPDownloadData"), QStringLiteral("CPDownloadChgs"),
                                 QStringLiteral("CPClearLog"),     QStringLiteral("CPSetLimCode"),
                                 QStringLiteral("CPUpdHADevice"),  QStringLiteral("CPEndRPSession")};
    return ops.contains(op);
}

// Output parts written after the relay error, in order.
using Outputs = QList<std::function<void(Writer&)>>;

// Handlers report errors only through the return value; whatever they append to Outputs is written
// as long as the error element is written as CPError or ECError.
struct Handler {
    // Runs the operation on the panel and returns the relay error.
    std::function<CPError(InputReader&, const XmlNode*, SimPanel&, Outputs&)> run;
};

const QHash<QString, Handler>& handlers()
{
    // Shared by CPDownloadChgs and CPDownloadData; the panel sees every parsed range at once, and
    // an unreadable field refuses the whole request before downloadData runs.
    static const auto download = [](InputReader& in, const XmlNode* input, SimPanel& p, Outputs&) {
        QList<RangeData> ranges;
        for (const XmlNode* item : in.items(input, u"DataArray")) ranges.append(in.rangeData(item));
        return in.valid ? p.downloadData(ranges) : CPError::InvalidReq;
    };
    // Built once on first use; the lambdas capture nothing, so one table serves every panel.
    static const QHash<QString, Handler> table{
        {QStringLiteral("CPUploadData"), {[](InputReader& in, const XmlNode* input, SimPanel& p, Outputs& out) {
             QList<RangeSize> sizes;
             for (const XmlNode* item : in.items(input, u"SizeArray"))
                 sizes.append({in.number(item, u"Address"), in.number(item, u"Size")});
             // Checked before the panel is touched, so a malformed size array never reaches
             // uploadData.
             if (!in.valid) return CPError::InvalidReq;
             QList<RangeData> ranges;
             const CPError error = p.uploadData(sizes, ranges);
             // On a panel error no outputs are queued, so the reply carries the error element
             // alone.
             if (error != CPError::NoError) return error;
             // Scatter is applied before spoiling, so a fault such as Partial then cuts each
             // 512-byte piece, not the original range.
             if (in.scatter) ranges = scattered(ranges);
             if (in.spoilt) ranges = spoiltRanges(ranges, *in.spoilt);
             // The ranges are captured by value, while status and info capture the panel by
             // reference and are read only when the reply is written.
             out.append([ranges](Writer& w) {
                 w.startArray(QStringLiteral("DataArray"), QStringLiteral("TRangeData"), int(ranges.size()));
                 for (const RangeData& range : ranges) writeRangeData(w, QStringLiteral("item"), range);
                 w.end();
             });
             out.append([&p](Writer& w) { writeStatus(w, p); });
             out.append([&p](Writer& w) { writeInfo(w, p); });
             return CPError::NoError;
         }}},
        {QStringLiteral("CPUploadLog"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs& out) {
             // The log is serialised now and captured by value, so the reply holds the log as it
             // was when the handler ran.
             const QByteArray log = p.logBytes();
             out.append([log](Writer& w) { w.bytes(QStringLiteral("Data"), log); });
             return CPError::NoError;
         }}},
        {QStringLiteral("CPGetStatus"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs& out) {
             out.append([&p](Writer& w) { writeStatus(w, p); });
             return CPError::NoError;
         }}},
        {QStringLiteral("CPGetCPInfo"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs& out) {
             out.append([&p](Writer& w) { writeInfo(w, p); });
             return CPError::NoError;
         }}},
        {QStringLiteral("CPBypassZones"), {[](InputReader& in, const XmlNode* input, SimPanel& p, Outputs& out) {
             const QByteArray zones = in.bytes(input, u"ZoneS");
             if (!in.valid) return CPError::InvalidReq;
             const CPError error = p.bypassZones(zones);
             // Queued even when bypassZones fails, so a refused bypass still reports the panel
             // status.
             out.append([&p](Writer& w) { writeStatus(w, p); });
             return error;
         }}},
        {QStringLiteral("CPArmDisarm"), {[](InputReader& in, const XmlNode* input, SimPanel& p, Outputs& out) {
             const qint64 armType = in.number(input, u"ArmType");
             if (!in.valid) return CPError::InvalidReq;
             const CPError error = p.armDisarm(armType);
             out.append([&p](Writer& w) { writeStatus(w, p); });
             return error;
         }}},
        {QStringLiteral("CPCancelBell"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs& out) {
             p.cancelBell();
             out.append([&p](Writer& w) { writeStatus(w, p); });
             return CPError::NoError;
         }}},
        {QStringLiteral("CPClearLog"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs&) {
             p.clearLog();
             return CPError::NoError;
         }}},
        {QStringLiteral("CPDownloadChgs"), {download}},
        {QStringLiteral("CPDownloadData"), {download}},
        {QStringLiteral("CPUpdRegistrNum"), {[](InputReader& in, const XmlNode* input, SimPanel& p, Outputs& out) {
             // Reads the fields inside the Input's Data element; a missing Data gives address 0,
             // empty data and mask 0 rather than an invalid request.
             const RangeData range = in.rangeData(input ? input->child(u"Data") : nullptr);
             RangeData stored;
             const CPError error = in.valid ? p.updateRegistration(range, stored) : CPError::InvalidReq;
             // The stored range is written only on success; on error the reply carries just the
             // error element.
             if (error == CPError::NoError)
                 out.append([stored](Writer& w) { writeRangeData(w, QStringLiteral("Data"), stored); });
             return error;
         }}},
        {QStringLiteral("CPSetLimCode"), {[](InputReader& in, const XmlNode* input, SimPanel& p, Outputs&) {
             const RangeData range = in.rangeData(input ? input->child(u"Data") : nullptr);
             return in.valid ? p.setLimitedCode(range) : CPError::InvalidReq;
         }}},
        {QStringLiteral("CPUpdHADevice"), {[](InputReader& in, const XmlNode* input, SimPanel& p, Outputs&) {
             QList<QPair<qint64, qint64>> units;
             // Each item's Address and Data are read as a pair of numbers; an empty or missing
             // array passes an empty list to updateHADevices.
             for (const XmlNode* item : in.items(input, u"Data"))
                 units.append({in.number(item, u"Address"), in.number(item, u"Data")});
             return in.valid ? p.updateHADevices(units) : CPError::InvalidReq;
         }}},
        {QStringLiteral("CPEndRPSession"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs&) {
             // answerRelay set sessionOpen just before calling this handler, so this one operation
             // leaves the session closed.
             p.sessionOpen = false;
             return CPError::NoError;
         }}},
        {QStringLiteral("CPUploadWDS"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs& out) {
             out.append([&p](Writer& w) { w.bytes(QStringLiteral("Data"), p.wirelessDevices); });
             return CPError::NoError;
         }}},
        {QStringLiteral("ECGetStatus"), {[](InputReader&, const XmlNode*, SimPanel& p, Outputs& out) {
             out.append([&p](Writer& w) { writeECStatus(w, p); });
             return CPError::NoError;
         }}},
        {QStringLiteral("CPSetDebug"), {[](InputReader& in, const XmlNode* input, SimPanel& p, Outputs& out) {
             const QByteArray key = in.bytes(input, u"DESKey");
             QList<DebugProc> procs;
             for (const XmlNode* item : in.items(input, u"DebugProcArray"))
                 procs.append({in.number(item, u"ProcID"), in.number(item, u"ProcLevel"), item->childText(u"ProcName")});
             if (!in.valid) return CPError::InvalidReq;
             // Only the presence of a DebugURL element is passed on, not its contents.
             const CPError error = p.setDebug(key, procs, input && input->hasChild(u"DebugURL"));
             // Reports the panel's debug procedures after the call, whether setDebug succeeded or
             // not.
             out.append([&p](Writer& w) { writeDebugProcs(w, p); });
             return error;
         }}},
    };
    return table;
}

}  // namespace

QString relayOperationOf(const QByteArray& envelope)
{
    XmlNode root;
    // No problem text is wanted here; a parse failure or an envelope without an operation both
    // give an empty string.
    if (!parseXml(envelope, root, nullptr)) return {};
    const XmlNode* op = soapOperation(root, nullptr);
    return op ? op->name : QString();
}

QByteArray faultyRelayReply(ReplyFault fault, const QString& operation)
{
    switch (fault) {
    // NoData leaves RspData empty; EmptyBody yields a finished envelope with no operation element
    // added.
    case ReplyFault::NoData: return {};
    case ReplyFault::EmptyBody: {
        Writer w(true);
        return w.finish();
    }
    case ReplyFault::Cut: {
        Writer w(true);
        w.startOperation(QString::fromLatin1(kRelayNs), QStringLiteral("NS1"), operation + QStringLiteral("Response"));
        w.value(QStringLiteral("CPError"), cpErrorName(CPError::NoError));
        w.end();
        const QByteArray whole = w.finish();
        // Keeps the reply up to the sixth character of the error tag, "<CPErr", so it ends
        // mid-element.
        return whole.left(whole.indexOf("<CPError>") + 6);
    }
    }
    return {};
}

QByteArray answerRelay(const QByteArray& envelope, SimPanel& panel, std::optional<CPError> forced, bool scatter,
                       std::optional<RangesFault> spoilt)
{
    // Logs the refusal and returns a SOAP fault with the Client code; the panel is not touched.
    auto refuse = [](const QString& problem) {
        qWarning().noquote() << "orva-sim: refused relay request:" << problem;
        return faultEnvelope(QStringLiteral("Client"), problem);
    };
    XmlNode root;
    QString problem;
    QString encoding;
    const XmlNode* op = nullptr;
    if (!parseXml(envelope, root, &problem, &encoding))
        return refuse(QStringLiteral("the relay request is not well-formed XML: ") + problem);
    // The code below relies on op being set whenever checkRelayEnvelope returns an empty problem.
    if (problem = checkRelayEnvelope(root, encoding, op); !problem.isEmpty()) return refuse(problem);
    auto found = handlers().constFind(op->name);
    if (found == handlers().constEnd()) return refuse(QStringLiteral("the panel does not provide ") + op->name);

    // Set up for each request, so validity and the fault switches never carry over from one call
    // to the next.
    InputReader reader;
    reader.scatter = scatter;
    reader.spoilt = spoilt;
    Outputs outputs;
    CPError result = CPError::NoError;
    if (forced) {
        // A forced error skips the handler, so the panel, its session flag included, stays
        // unchanged and no outputs follow the error.
        result = *forced;
    } else {
        // Set before the handler runs, so CPEndRPSession can clear it again within the same
        // request.
        panel.sessionOpen = true;
        result = found->run(reader, op->child(u"Input"), panel, outputs);
    }

    Writer w(true);
    // The response echoes the request's operation namespace and appends "Response" to the
    // operation name.
    w.startOperation(op->ns, QStringLiteral("NS1"), op->name + QStringLiteral("Response"));
    if (returnsError(op->name)) {
        w.value(QStringLiteral("return"), cpErrorName(result));
    } else {
        // ECGetStatus names its error element ECError; every other operation that reports its
        // error as an output part uses CPError.
        w.value(op->name == u"ECGetStatus" ? QStringLiteral("ECError") : QStringLiteral("CPError"), cpErrorName(result));
        // Handlers add only outputs that hold; a refused command still reports the panel status.
        for (const auto& write : outputs) write(w);
    }
    w.end();
    return w.finish();
}

}  // namespace sim

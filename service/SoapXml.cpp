/*
 * Reads SOAP replies into an owned XmlElement tree, converts leaf text to scalar values, and
 * writes request envelopes. ParseXml copies the libxml2 document into XmlElement values and frees
 * it before returning, so no libxml2 pointer outlives the call. BodyContent then picks the Body's
 * first element and turns a Fault into SoapError. The To* readers throw through fail on bad text,
 * while the *Of readers look a child up by local name and fall back only when it is absent.
 * EnvelopeWriter collects output in m_out and prepends its own declaration in finish.
 */
#include "service/SoapXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <mutex>

namespace Soap {

namespace {

// The root is depth 0 and copyElement throws at depth 64, so at most 64 levels are accepted.
constexpr int MaxDepth = 64;

// Only the first 40 characters of the text are quoted, which keeps the message short for long
// base64 values.
[[noreturn]] void fail(const XmlElement& e, const char* what)
{
    throw SoapError(QStringLiteral("Invalid %1 in element %2: \"%3\"")
                        .arg(QLatin1String(what), e.name, e.text.left(40))
                        .toStdString());
}

} // namespace

// Compares local names only, so a child in any namespace matches, and duplicates after the first
// are not seen.
const XmlElement* XmlElement::child(QStringView local) const
{
    for (const XmlElement& c : children)
        if (c.name == local) return &c;
    return nullptr;
}

std::vector<const XmlElement*> XmlElement::childrenNamed(QStringView local) const
{
    std::vector<const XmlElement*> found;
    for (const XmlElement& c : children)
        if (c.name == local) found.push_back(&c);
    return found;
}

namespace {

// A null libxml2 string gives a null QString.
QString fromXmlText(const xmlChar* text) { return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString(); }

// Copies a libxml2 element into our tree: namespace, local name, its own text and its elements.
void copyElement(const xmlNode* node, XmlElement& element, int depth)
{
    // Checked before anything is copied, so a deep reply throws without recursing further.
    if (depth >= MaxDepth) throw SoapError("Reply nested too deeply");
    element.ns = node->ns ? fromXmlText(node->ns->href) : QString();
    element.name = fromXmlText(node->name);
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            // The child is appended and then filled in place; the reference from back() is only
            // used until the recursion returns, before the next emplace_back can move the vector.
            element.children.emplace_back();
            copyElement(child, element.children.back(), depth + 1);
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            // Text and CDATA pieces are joined, including whitespace between child elements, so
            // readers trim where it matters.
            element.text += fromXmlText(child->content);
        }
    }
}

} // namespace

// Replies are read with libxml2: no network access, no external DTD loaded, no entity
// substitution, and a document that declares a DTD is refused outright.
XmlElement ParseXml(const QByteArray& document)
{
    // xmlInitParser runs once per process, even when replies are parsed on several threads.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // The deleter frees the libxml2 document on every exit, including each throw below.
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(document.constData(), int(document.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!doc) {
        const xmlError* error = xmlGetLastError();
        throw SoapError(QStringLiteral("Reply is not well-formed XML: %1 (line %2)")
                            .arg(error && error->message ? QString::fromUtf8(error->message).trimmed() : QString())
                            .arg(error ? error->line : 0)
                            .toStdString());
    }
    // Any internal or external subset refuses the document, even one that declares no entities.
    if (doc->intSubset || doc->extSubset) throw SoapError("Document type declarations are not accepted in a reply");
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) throw SoapError("Reply holds no XML element");
    XmlElement element;
    copyElement(root, element, 0);
    return element;
}

const XmlElement* BodyContent(const XmlElement& envelope)
{
    const QLatin1String soapNs(EnvelopeNamespace);
    // Both the local name Envelope and the SOAP 1.1 namespace are required.
    if (envelope.name != u"Envelope" || envelope.ns != soapNs) throw SoapError("Reply is not a SOAP envelope");
    const XmlElement* body = nullptr;
    // With several Body elements the last one wins.
    for (const XmlElement& c : envelope.children)
        if (c.name == u"Body" && c.ns == soapNs) body = &c;
    if (!body) throw SoapError("SOAP envelope without Body");
    // Only the first child of Body is considered; an empty Body gives null rather than an error.
    if (body->children.empty()) return nullptr;
    const XmlElement& content = body->children.front();
    if (content.name == u"Fault" && content.ns == soapNs) {
        const QString text = TextOf(content, u"faultstring");
        throw SoapError(text.isEmpty() ? std::string("SOAP fault") : text.toStdString());
    }
    return &content;
}

int ToInt(const XmlElement& e)
{
    bool ok = false;
    // Surrounding whitespace is trimmed, so " 42 " reads as 42; empty or out-of-range text fails.
    const int value = e.text.trimmed().toInt(&ok);
    if (!ok) fail(e, "integer");
    return value;
}

unsigned ToUInt(const XmlElement& e)
{
    bool ok = false;
    const unsigned value = e.text.trimmed().toUInt(&ok);
    if (!ok) fail(e, "unsigned integer");
    return value;
}

bool ToBool(const XmlElement& e)
{
    // Exactly "true", "1", "false" or "0" after trimming; any other spelling fails.
    const QString t = e.text.trimmed();
    if (t == u"true" || t == u"1") return true;
    if (t == u"false" || t == u"0") return false;
    fail(e, "boolean");
}

QByteArray ToBytes(const XmlElement& e)
{
    QByteArray compact = e.text.toLatin1();
    // Space, tab, CR and LF are removed first, so line-wrapped base64 decodes; any other stray
    // character fails the strict decode.
    compact.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) fail(e, "base64 data");
    return *decoded;
}

QDateTime ToDateTime(const XmlElement& e)
{
    const QDateTime time = QDateTime::fromString(e.text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid()) fail(e, "date-time");
    return time;
}

// An exact, case-sensitive match returns the position in names.
int ToEnum(const XmlElement& e, std::span<const char* const> names)
{
    const QString t = e.text.trimmed();
    for (size_t i = 0; i < names.size(); ++i)
        if (t == QLatin1String(names[i])) return int(i);
    fail(e, "enumeration value");
}

// The fallback covers only an absent child; a present one with bad text still throws.
int IntOf(const XmlElement& parent, QStringView local, int fallback)
{
    const XmlElement* e = parent.child(local);
    return e ? ToInt(*e) : fallback;
}

bool BoolOf(const XmlElement& parent, QStringView local, bool fallback)
{
    const XmlElement* e = parent.child(local);
    return e ? ToBool(*e) : fallback;
}

QByteArray BytesOf(const XmlElement& parent, QStringView local)
{
    const XmlElement* e = parent.child(local);
    return e ? ToBytes(*e) : QByteArray();
}

// Unlike the scalar readers, the text is returned untrimmed.
QString TextOf(const XmlElement& parent, QStringView local)
{
    const XmlElement* e = parent.child(local);
    return e ? e->text : QString();
}

QString DateTimeText(const QDateTime& time)
{
    // Converting to a fixed offset equal to the zone's current one makes the text carry that
    // numeric offset.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// m_writer is bound to m_out; since no start document is written, m_out holds no declaration of
// its own.
EnvelopeWriter::EnvelopeWriter(const char* declaredEncoding)
    : m_declaration(QByteArray("<?xml version=\"1.0\" encoding=\"") + declaredEncoding + "\"?>"), m_writer(&m_out)
{
}

void EnvelopeWriter::bytes(const QString& name, const QByteArray& value)
{
    text(name, QString::fromLatin1(value.toBase64()));
}

QByteArray EnvelopeWriter::finish()
{
    // writeEndDocument closes every element still open, such as the three RelayEnvelope opens.
    m_writer.writeEndDocument();
    return m_declaration + m_out;
}

} // namespace Soap

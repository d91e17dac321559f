#include "service/SoapXml.h"

#include <QXmlStreamReader>

namespace Soap {

namespace {

constexpr int MaxDepth = 64;

[[noreturn]] void fail(const XmlElement& e, const char* what)
{
    throw SoapError(QStringLiteral("Invalid %1 in element %2: \"%3\"")
                        .arg(QLatin1String(what), e.name, e.text.left(40))
                        .toStdString());
}

} // namespace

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

XmlElement ParseXml(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    XmlElement root;
    std::vector<XmlElement*> open;  // path from the root to the element being read
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw SoapError("Document type declarations are not accepted in a reply");
        case QXmlStreamReader::StartElement: {
            if (open.size() >= MaxDepth) throw SoapError("Reply nested too deeply");
            XmlElement* element;
            if (open.empty()) {
                element = &root;
                haveRoot = true;
            } else {
                open.back()->children.emplace_back();
                element = &open.back()->children.back();
            }
            element->ns = reader.namespaceUri().toString();
            element->name = reader.name().toString();
            open.push_back(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw SoapError(QStringLiteral("Reply is not well-formed XML: %1 (line %2)")
                            .arg(reader.errorString())
                            .arg(reader.lineNumber())
                            .toStdString());
    if (!haveRoot) throw SoapError("Reply holds no XML element");
    return root;
}

const XmlElement* BodyContent(const XmlElement& envelope)
{
    const QLatin1String soapNs(EnvelopeNamespace);
    if (envelope.name != u"Envelope" || envelope.ns != soapNs) throw SoapError("Reply is not a SOAP envelope");
    const XmlElement* body = nullptr;
    for (const XmlElement& c : envelope.children)
        if (c.name == u"Body" && c.ns == soapNs) body = &c;
    if (!body) throw SoapError("SOAP envelope without Body");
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
    const QString t = e.text.trimmed();
    if (t == u"true" || t == u"1") return true;
    if (t == u"false" || t == u"0") return false;
    fail(e, "boolean");
}

QByteArray ToBytes(const XmlElement& e)
{
    QByteArray compact = e.text.toLatin1();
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

int ToEnum(const XmlElement& e, std::span<const char* const> names)
{
    const QString t = e.text.trimmed();
    for (size_t i = 0; i < names.size(); ++i)
        if (t == QLatin1String(names[i])) return int(i);
    fail(e, "enumeration value");
}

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

QString TextOf(const XmlElement& parent, QStringView local)
{
    const XmlElement* e = parent.child(local);
    return e ? e->text : QString();
}

QString DateTimeText(const QDateTime& time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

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
    m_writer.writeEndDocument();
    return m_declaration + m_out;
}

} // namespace Soap

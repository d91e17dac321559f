#pragma once
// The thin SOAP layer under both service protocols: a small element tree read from a reply, a
// writer for request envelopes, and the conversions of the scalar XML types (xsd:int, boolean,
// base64Binary, dateTime, enumeration identifiers).
//
// Replies are read with libxml2, namespace-aware, without network access, external DTD subsets or
// entity substitution; on top of that any document type declaration is refused, so a reply can
// never make us expand entities or fetch anything. Requests are written with QXmlStreamWriter.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QXmlStreamWriter>
#include <span>
#include <stdexcept>
#include <vector>

namespace Soap {

inline constexpr char EnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char EncodingNamespace[] = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr char SchemaNamespace[] = "http://www.w3.org/2001/XMLSchema";
inline constexpr char InstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// A reply that cannot be read: not XML, not an envelope, a wrong value or a SOAP fault.
class SoapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One element of a reply with its text (for leaf elements) and its child elements.
struct XmlElement {
    QString ns;
    QString name;  // local name
    QString text;
    std::vector<XmlElement> children;

    // First child with the local name (any namespace), or null.
    const XmlElement* child(QStringView local) const;
    // All children with the local name, in order.
    std::vector<const XmlElement*> childrenNamed(QStringView local) const;
};

// Parses a whole document into its root element. Raises SoapError on bad XML, a DTD, or nesting
// deeper than 64 levels.
XmlElement ParseXml(const QByteArray& document);

// The single element inside the Body of a SOAP 1.1 envelope, or null for an empty Body (such as
// the transport's empty envelope). A Fault raises SoapError with its faultstring.
const XmlElement* BodyContent(const XmlElement& envelope);

// Scalar readers. Each raises SoapError naming the element when the text is not valid.
int ToInt(const XmlElement& e);
unsigned ToUInt(const XmlElement& e);
bool ToBool(const XmlElement& e);
QByteArray ToBytes(const XmlElement& e);  // base64Binary; whitespace inside is allowed
QDateTime ToDateTime(const XmlElement& e);
// Index of the element's text in `names` (an enumeration given by its identifiers).
int ToEnum(const XmlElement& e, std::span<const char* const> names);

// Optional readers: the value of child `local` of `parent`, or `fallback` when it is absent.
int IntOf(const XmlElement& parent, QStringView local, int fallback = 0);
bool BoolOf(const XmlElement& parent, QStringView local, bool fallback = false);
QByteArray BytesOf(const XmlElement& parent, QStringView local);
QString TextOf(const XmlElement& parent, QStringView local);

// xsd:dateTime text of a time: milliseconds and the offset from UTC of its zone.
QString DateTimeText(const QDateTime& time);

// Writes request envelopes into a byte array: the XML declaration with the given encoding
// name, then whatever the caller writes through writer().
class EnvelopeWriter {
public:
    explicit EnvelopeWriter(const char* declaredEncoding);
    QXmlStreamWriter& writer() { return m_writer; }

    void text(const QString& name, const QString& value) { m_writer.writeTextElement(name, value); }
    void number(const QString& name, qint64 value) { text(name, QString::number(value)); }
    void boolean(const QString& name, bool value) { text(name, value ? QStringLiteral("true") : QStringLiteral("false")); }
    void bytes(const QString& name, const QByteArray& value);
    void dateTime(const QString& name, const QDateTime& value) { text(name, DateTimeText(value)); }

    QByteArray finish();

private:
    QByteArray m_declaration;  // written by hand: the writer cannot spell the encoding name as asked
    QByteArray m_out;
    QXmlStreamWriter m_writer;
};

} // namespace Soap

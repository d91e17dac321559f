#pragma once
// The simulator's own small XML layer: a namespace-aware element tree read with QXmlStreamReader
// (no DTDs, no entity expansion), and a writer for the replies.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamWriter>

namespace sim {

inline constexpr char kSoapEnvNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char kSoapEncNs[] = "http://schemas.xmlsoap.org/soap/encoding/";
inline constexpr char kXsiNs[] = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char kXsdNs[] = "http://www.w3.org/2001/XMLSchema";

struct XmlAttribute {
    QString ns;
    QString name;  // local name
    QString value;
};

struct XmlNode {
    QString ns;
    QString prefix;  // as written in the tag ("" when none)
    QString name;    // local name
    QString text;    // character data directly inside the element
    QList<XmlAttribute> attributes;  // namespace declarations not included
    QList<XmlNode> children;

    const XmlNode* child(QStringView localName) const;
    // Text of the named child, or the fallback when the child is absent.
    QString childText(QStringView localName, const QString& fallback = {}) const;
    bool hasChild(QStringView localName) const { return child(localName) != nullptr; }
    // Value of the attribute in the namespace, or null when it is absent.
    const QString* attribute(QStringView ns, QStringView localName) const;
};

// Reads a whole document. Refuses DTDs, documents nested deeper than 64 levels and bad XML.
// declaredEncoding receives the encoding named in the XML declaration (empty without one).
bool parseXml(const QByteArray& xml, XmlNode& root, QString* error, QString* declaredEncoding = nullptr);

// The first element inside the Body of a SOAP 1.1 envelope (the operation element), or null
// with an error text when the document is not such an envelope.
const XmlNode* soapOperation(const XmlNode& envelope, QString* error);

// Helpers for reading values.
bool readInt(const QString& text, qint64& value);
bool readBool(const QString& text, bool& value);
bool readBase64(const QString& text, QByteArray& bytes);

// Writes one SOAP 1.1 envelope. Elements written through it are unqualified unless the
// namespace is given; the operation element carries its namespace.
class EnvelopeWriter {
public:
    // encodingStyle: mark the body as SOAP-encoded (relay replies).
    explicit EnvelopeWriter(bool encoded);
    // Opens the operation element in the namespace, with the given prefix ("" = default namespace).
    void startOperation(const QString& ns, const QString& prefix, const QString& name);
    void start(const QString& name);
    // Array element with a SOAP-encoding arrayType attribute naming the item type.
    void startArray(const QString& name, const QString& itemType, int count);
    void end();
    void value(const QString& name, const QString& text);
    void value(const QString& name, qint64 number) { value(name, QString::number(number)); }
    void boolean(const QString& name, bool flag) { value(name, QString::fromLatin1(flag ? "true" : "false")); }
    // Base64 bytes; nothing is written for empty bytes when skipEmpty is set.
    void bytes(const QString& name, const QByteArray& data, bool skipEmpty = true);
    QByteArray finish();

private:
    QByteArray buffer_;
    QXmlStreamWriter writer_;
    QString operationNs_;
    QString operationPrefix_;
    bool defaultNs_ = false;
};

// A SOAP 1.1 fault envelope.
QByteArray faultEnvelope(const QString& code, const QString& text);

}  // namespace sim

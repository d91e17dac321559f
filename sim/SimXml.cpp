/*
 * Turns request bytes into an XmlNode tree and builds SOAP 1.1 reply bytes. parseXml walks
 * QXmlStreamReader events with a stack of open elements, appending each start element as the last
 * child of the innermost open one. soapOperation then picks the first element inside the
 * envelope's Body, and readInt, readBool and readBase64 turn element text into values, leaving
 * their output untouched when they fail. EnvelopeWriter opens the envelope and Body in its
 * constructor, expects startOperation before start or value, and hands back the bytes from finish;
 * faultEnvelope builds a whole fault reply in one call.
 */
#include "sim/SimXml.h"

#include <QXmlStreamReader>

namespace sim {

const XmlNode* XmlNode::child(QStringView localName) const
{
    // Linear search that returns the first child with the local name, ignoring its namespace, so a
    // later child of the same name is never found.
    for (const XmlNode& node : children)
        if (node.name == localName) return &node;
    return nullptr;
}

QString XmlNode::childText(QStringView localName, const QString& fallback) const
{
    const XmlNode* node = child(localName);
    return node ? node->text : fallback;
}

const QString* XmlNode::attribute(QStringView attributeNs, QStringView localName) const
{
    for (const XmlAttribute& a : attributes)
        if (a.ns == attributeNs && a.name == localName) return &a.value;
    return nullptr;
}

bool parseXml(const QByteArray& xml, XmlNode& root, QString* error, QString* declaredEncoding)
{
    // Cleared first so the caller sees an empty string when the document has no XML declaration.
    if (declaredEncoding) declaredEncoding->clear();
    constexpr int kMaxDepth = 64;
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(true);
    QList<XmlNode*> stack;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (declaredEncoding) *declaredEncoding = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            if (error) *error = QStringLiteral("document type declarations are not accepted");
            return false;
        case QXmlStreamReader::EntityReference:
            if (error) *error = QStringLiteral("entity references are not accepted");
            return false;
        case QXmlStreamReader::StartElement: {
            // The check comes before the push, so with 64 elements open the 65th nested start
            // element is refused.
            if (stack.size() >= kMaxDepth) {
                if (error) *error = QStringLiteral("document nested too deeply");
                return false;
            }
            XmlNode* node;
            if (stack.isEmpty()) {
                // The second branch can hold a pointer into the parent's children because only the
                // innermost open element's list grows while it is open, and no other open element
                // lives in that list.
                if (haveRoot) break;
                // Reset so that leftovers from an earlier parse of the same root do not survive.
                root = XmlNode{};
                node = &root;
                haveRoot = true;
            } else {
                stack.last()->children.append(XmlNode{});
                node = &stack.last()->children.last();
            }
            node->ns = reader.namespaceUri().toString();
            node->prefix = reader.prefix().toString();
            node->name = reader.name().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                node->attributes.append({a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
            stack.append(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.isEmpty()) stack.removeLast();
            break;
        case QXmlStreamReader::Characters:
            // Every character run is appended, including whitespace between child elements, so a
            // parent's text can be pure whitespace and callers trim it.
            if (!stack.isEmpty()) stack.last()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // A truncated or malformed document ends the loop with an error rather than an exception, so
    // this check must come after it.
    if (reader.hasError()) {
        if (error) *error = reader.errorString();
        return false;
    }
    if (!haveRoot) {
        if (error) *error = QStringLiteral("empty document");
        return false;
    }
    return true;
}

const XmlNode* soapOperation(const XmlNode& envelope, QString* error)
{
    const QString envNs = QString::fromLatin1(kSoapEnvNs);
    if (envelope.name != u"Envelope" || envelope.ns != envNs) {
        if (error) *error = QStringLiteral("not a SOAP 1.1 envelope");
        return nullptr;
    }
    for (const XmlNode& part : envelope.children) {
        // Only a Body in the envelope namespace counts; an empty Body ends the search even if
        // another Body follows.
        if (part.name != u"Body" || part.ns != envNs) continue;
        if (part.children.isEmpty()) break;
        return &part.children.first();
    }
    if (error) *error = QStringLiteral("the envelope has no operation in its body");
    return nullptr;
}

bool readInt(const QString& text, qint64& value)
{
    bool ok = false;
    // Surrounding whitespace from the element is dropped first; " 42 " gives 42, while "4x" fails
    // and value keeps its old contents.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok) value = v;
    return ok;
}

bool readBool(const QString& text, bool& value)
{
    const QString t = text.trimmed();
    // The comparison is case-sensitive, so "True" or "yes" returns false and leaves value
    // unchanged.
    if (t == u"true" || t == u"1") value = true;
    else if (t == u"false" || t == u"0") value = false;
    else return false;
    return true;
}

bool readBase64(const QString& text, QByteArray& bytes)
{
    QByteArray compact = text.toLatin1();
    // Line breaks and spaces that wrap long base64 text are dropped first, because the abort mode
    // would otherwise reject them.
    compact.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
    auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return false;
    bytes = *result;
    return true;
}

// writer_ is built on &buffer_, which only works because buffer_ is declared before writer_ in the
// class.
EnvelopeWriter::EnvelopeWriter(bool encoded) : writer_(&buffer_)
{
    writer_.writeStartDocument();
    // Declarations made before the first start element land on Envelope, so the prefixes are in
    // scope for the whole reply.
    writer_.writeNamespace(QString::fromLatin1(kSoapEnvNs), QStringLiteral("soap"));
    writer_.writeNamespace(QString::fromLatin1(kXsiNs), QStringLiteral("xsi"));
    writer_.writeNamespace(QString::fromLatin1(kXsdNs), QStringLiteral("xsd"));
    if (encoded) writer_.writeNamespace(QString::fromLatin1(kSoapEncNs), QStringLiteral("SOAP-ENC"));
    writer_.writeStartElement(QString::fromLatin1(kSoapEnvNs), QStringLiteral("Envelope"));
    writer_.writeStartElement(QString::fromLatin1(kSoapEnvNs), QStringLiteral("Body"));
    // Written after Body opens, so the attribute goes on Body, not on Envelope.
    if (encoded)
        writer_.writeAttribute(QString::fromLatin1(kSoapEnvNs), QStringLiteral("encodingStyle"),
                               QString::fromLatin1(kSoapEncNs));
}

void EnvelopeWriter::startOperation(const QString& ns, const QString& prefix, const QString& name)
{
    operationNs_ = ns;
    operationPrefix_ = prefix;
    defaultNs_ = prefix.isEmpty();
    // The declaration follows the start tag so that it lands on the operation element, not on Body.
    writer_.writeStartElement(defaultNs_ ? name : prefix + u':' + name);
    if (defaultNs_) writer_.writeDefaultNamespace(ns);
    else writer_.writeNamespace(ns, prefix);
}

void EnvelopeWriter::start(const QString& name)
{
    // Children of a default-namespace operation are qualified (document/literal); those of a
    // prefixed operation are unqualified (RPC parts).
    if (defaultNs_) writer_.writeStartElement(operationNs_, name);
    else writer_.writeStartElement(name);
}

void EnvelopeWriter::startArray(const QString& name, const QString& itemType, int count)
{
    start(name);
    // The first arg fills %1 and %2 and the second fills %3; prefix "ns1", item type "Item" and
    // count 3 give "ns1:Item[3]".
    writer_.writeAttribute(QString::fromLatin1(kSoapEncNs), QStringLiteral("arrayType"),
                           QStringLiteral("%1:%2[%3]").arg(operationPrefix_, itemType).arg(count));
}

// Closes the innermost open element, so each start, startArray and startOperation needs exactly
// one end.
void EnvelopeWriter::end() { writer_.writeEndElement(); }

void EnvelopeWriter::value(const QString& name, const QString& text)
{
    start(name);
    writer_.writeCharacters(text);
    end();
}

void EnvelopeWriter::bytes(const QString& name, const QByteArray& data, bool skipEmpty)
{
    // With skipEmpty false an empty array still produces an empty element.
    if (data.isEmpty() && skipEmpty) return;
    value(name, QString::fromLatin1(data.toBase64()));
}

QByteArray EnvelopeWriter::finish()
{
    // writeEndDocument closes every element still open, the operation, Body and Envelope included,
    // so callers need not end them first.
    writer_.writeEndDocument();
    return buffer_;
}

QByteArray faultEnvelope(const QString& code, const QString& text)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(QString::fromLatin1(kSoapEnvNs), QStringLiteral("soap"));
    w.writeStartElement(QString::fromLatin1(kSoapEnvNs), QStringLiteral("Envelope"));
    w.writeStartElement(QString::fromLatin1(kSoapEnvNs), QStringLiteral("Body"));
    w.writeStartElement(QString::fromLatin1(kSoapEnvNs), QStringLiteral("Fault"));
    // The code is given without a prefix; "Client" becomes "soap:Client", which relies on the soap
    // prefix declared above.
    w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:") + code);
    w.writeTextElement(QStringLiteral("faultstring"), text);
    w.writeEndDocument();
    return out;
}

}  // namespace sim

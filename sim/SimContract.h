#pragma once
// The request contract of the account service and of the relay service, written as data (per
// operation its parts, per structure its fields, in order, with their presence and the form of
// their text), and the checks that hold a request to it. Each check returns the problem as a
// sentence naming what is wrong, or an empty text when the request keeps the contract.

#include "sim/SimXml.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// The namespaces of the two services; requests in another namespace are refused.
inline constexpr char kAccountNs[] = "http://vantor.example/ORVA";
inline constexpr char kRelayNs[] = "http://vantor.example/RP";
// The prefix of the relay namespace in a tunnelled envelope.
inline constexpr char kRelayPrefix[] = "s1";

// The form the text of an element must have.
enum class Form {
    String,       // any text
    Int,          // xsd:int
    UnsignedInt,  // xsd:unsignedInt
    UnsignedByte, // one-byte unsigned integer
    Boolean,      // true, false, 1, 0
    DateTime,     // xsd:dateTime
    Base64,       // xsd:base64Binary
    Identifier,   // an enumeration value, written as its identifier
    Struct,       // child elements: the fields of `type`
    Array,        // SOAP-encoded array: `item` elements, each a `type`
};

// Optional: the element may be absent (a field flagged optional, or a relay value left out because
// it is empty). Required: it must be there.
enum class Presence { Required, Optional };

struct Field {
    QString name;
    Form form;
    Presence presence;
    QString type = {};  // Struct: the structure; Array: the structure of its items
};

struct StructType {
    QStringList names;  // the type names that share these fields
    QString base = {};  // the fields of the base type come first
    QList<Field> fields;
};

struct Operation {
    QString name;
    QList<Field> parts;  // account: the request parts; relay: the single `Input`
};

const QList<Operation>& accountOperations();
const QList<StructType>& accountTypes();
const QList<Operation>& relayOperations();
const QList<StructType>& relayTypes();

// The fields of a structure, those of its base types first; empty for an unknown type.
QList<Field> fieldsOf(const QList<StructType>& types, const QString& name);

// Whether a text has the form; names the form (xsd:int, ...) for messages.
bool hasForm(const QString& text, Form form);
QString formName(Form form);

// HTTP level of an account request.
QString checkMethod(const QByteArray& method);
QString checkContentType(const QByteArray& contentType);
QString checkSoapAction(const QByteArray* header, const QString& operation);

// The operation element inside a SOAP 1.1 envelope: the envelope, its Body and the declared
// encoding; `operation` is set when the body holds one element.
QString checkEnvelope(const XmlNode& root, const QString& declaredEncoding, const XmlNode*& operation);

// An account operation element: its namespace, name, and its parts (qualified, in order, present
// when required, each with its fields and their forms).
QString checkAccountOperation(const XmlNode& operation);

// A tunnelled relay envelope: the envelope, the s1 prefix and namespace of the operation element,
// the SOAP encoding, the operation, and its `Input` with the fields of the request type
// (unqualified); `operation` is set when the body holds one element.
QString checkRelayEnvelope(const XmlNode& root, const QString& declaredEncoding, const XmlNode*& operation);

}  // namespace sim

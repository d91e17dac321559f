/*
 * Hand-built SOAP 1.1 requests for the simulator tests, and helpers for reading the simulator's
 * replies back. accountRequest wraps the operation parts in an envelope in the account namespace
 * and sets the method, path and headers a conforming client would send. tunnelRequest
 * base64-encodes a relay envelope from relayEnvelope into the ReqData of a SendGenericCPRequest,
 * so relay operations travel inside an account request. replyOperation parses a reply and returns
 * its operation element, and base64Child decodes one of its children; together they unwrap a
 * tunnelled reply. Parse problems are recorded as test failures rather than returned to the
 * caller.
 */
#pragma once
// Hand-written requests for the simulator tests, and reading of its replies.

#include "sim/SimService.h"
#include "sim/SimXml.h"

#include <QString>
#include <gtest/gtest.h>

namespace simtest {

inline QByteArray basicAuth(const char* user, const char* password)
{
    // This is the HTTP Basic form: the word Basic followed by the base64 of "user:password".
    return "Basic " + (QByteArray(user) + ':' + password).toBase64();
}

// An account-service request: the operation element in the account namespace around the parts.
inline sim::HttpRequest accountRequest(const QString& op, const QString& parts, const char* user = "supervisor",
                                       const char* password = "demo")
{
    sim::HttpRequest request;
    request.method = "POST";
    request.path = "/orva/rpws/rprequest.asmx";
    // Header names are stored in lower case, and the contract tests use that same form when they
    // overwrite or remove a header.
    request.headers.insert("content-type", "text/xml; charset=\"utf-8\"");
    // The SOAPAction is the quoted account namespace joined to the operation name by '/'. This is
    // the value the contract tests break in several ways.
    request.headers.insert("soapaction", ('"' + QLatin1String(sim::kAccountNs) + '/' + op + '"').toUtf8());
    // Passing a null user leaves out the Authorization header altogether.
    if (user) request.headers.insert("authorization", basicAuth(user, password));
    // %1 fills both the opening and the closing tag of the operation element. The parts are
    // inserted unescaped, so callers pass XML fragments.
    request.body = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
                       "<%1 xmlns=\"%2\">%3</%1></soap:Body></soap:Envelope>")
                       .arg(op, QLatin1String(sim::kAccountNs), parts)
                       .toUtf8();
    return request;
}

// A relay envelope in the tunnelled form (prefix s1 for the relay namespace).
inline QByteArray relayEnvelope(const QString& op, const QString& input)
{
    // The Input element is added only for non-empty input. An empty input leaves the operation
    // element with no children at all.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
               "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
               "<s1:%1 xmlns:s1=\"%2\">%3</s1:%1></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        .arg(op, QLatin1String(sim::kRelayNs), input.isEmpty() ? QString() : QStringLiteral("<Input>%1</Input>").arg(input))
        .toUtf8();
}

// The envelope travels base64-encoded in ReqData, and offlineData becomes the literal text "true"
// or "false" in bReturnOfflineData.
inline sim::HttpRequest tunnelRequest(const QString& cpid, const QByteArray& envelope, bool offlineData = false,
                                      const char* user = "supervisor")
{
    return accountRequest(QStringLiteral("SendGenericCPRequest"),
                          QStringLiteral("<RPRequest><ReqTime>2026-12-01T10:00:00</ReqTime><CPID>%1</CPID>"
                                         "<PassCode>123456</PassCode><ReqID>host/42</ReqID><ReqData>%2</ReqData>"
                                         "<bReturnOfflineData>%3</bReturnOfflineData></RPRequest>")
                              .arg(cpid, QString::fromLatin1(envelope.toBase64()), offlineData ? "true" : "false"),
                          user);
}

// The operation element of a reply envelope (fails the test when there is none).
inline sim::XmlNode replyOperation(const QByteArray& body)
{
    sim::XmlNode root;
    QString error;
    // EXPECT is used instead of ASSERT because the function returns a value. After a failure the
    // test goes on with an empty XmlNode.
    EXPECT_TRUE(sim::parseXml(body, root, &error)) << error.toStdString() << "\n" << body.toStdString();
    const sim::XmlNode* op = sim::soapOperation(root, &error);
    EXPECT_NE(op, nullptr) << error.toStdString();
    return op ? *op : sim::XmlNode{};
}

inline QByteArray base64Child(const sim::XmlNode* node, QStringView name)
{
    QByteArray bytes;
    // A null node or a missing child gives empty bytes. The result of readBase64 is not checked.
    if (node && node->child(name)) sim::readBase64(node->childText(name), bytes);
    return bytes;
}

}  // namespace simtest

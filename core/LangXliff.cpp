#include "core/LangXliff.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <stdexcept>

namespace {

const QString XliffNamespace = QStringLiteral("urn:oasis:names:tc:xliff:document:1.2");
const QString ContextType = QStringLiteral("x-trolltech-linguist-context");
// Window units are named "w\" + window + "\" + entry key.
const QString WindowUnitPrefix = QStringLiteral("w\\");

// The entry key of a window unit, from its resname or else its id; empty for a common unit.
QString windowKeyOf(const QString& resname, const QString& id, const QString& window)
{
    if (!resname.isEmpty()) return resname;
    const QString prefix = WindowUnitPrefix + window + u'\\';
    return id.startsWith(prefix) ? id.mid(prefix.size()) : QString();
}

bool xmlSafe(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') return false;
        if (u == 0xFFFE || u == 0xFFFF) return false;
    }
    return true;
}

void checkSafe(const QString& text)
{
    if (!xmlSafe(text))
        throw std::runtime_error("A text holds a control character that XLIFF cannot carry: " +
                                 QString(text).toStdString());
}

void writeUnit(QXmlStreamWriter& xml, const QString& id, const QString& resname, const QString& source,
               const QString& target, const QString& note)
{
    checkSafe(resname);
    checkSafe(source);
    checkSafe(target);
    xml.writeStartElement(QStringLiteral("trans-unit"));
    xml.writeAttribute(QStringLiteral("id"), id);
    if (!resname.isEmpty()) xml.writeAttribute(QStringLiteral("resname"), resname);
    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    if (target.isEmpty()) xml.writeAttribute(QStringLiteral("approved"), QStringLiteral("no"));
    xml.writeTextElement(QStringLiteral("source"), source);
    xml.writeStartElement(QStringLiteral("target"));
    if (target.isEmpty()) xml.writeAttribute(QStringLiteral("state"), QStringLiteral("needs-translation"));
    xml.writeCharacters(target);
    xml.writeEndElement();
    if (!note.isEmpty()) {
        xml.writeStartElement(QStringLiteral("note"));
        xml.writeAttribute(QStringLiteral("from"), QStringLiteral("developer"));
        xml.writeCharacters(note);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void startGroup(QXmlStreamWriter& xml, const QString& id, const QString& name)
{
    xml.writeStartElement(QStringLiteral("group"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("restype"), ContextType);
    xml.writeAttribute(QStringLiteral("resname"), name);
}

} // namespace

QByteArray LangToXliff(const LangFileContent& content, const XliffOptions& options)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(XliffNamespace);
    xml.writeStartElement(QStringLiteral("xliff"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(QStringLiteral("file"));
    xml.writeAttribute(QStringLiteral("original"), options.original);
    xml.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
    xml.writeAttribute(QStringLiteral("source-language"), QStringLiteral("en"));
    if (!options.targetLanguage.isEmpty()) xml.writeAttribute(QStringLiteral("target-language"), options.targetLanguage);
    xml.writeStartElement(QStringLiteral("body"));

    startGroup(xml, QStringLiteral("common"), XliffCommonGroup);
    int unit = 0;
    QSet<QString> present;
    for (const LangCommonPair& pair : content.common) {
        present.insert(pair.defaultText);
        writeUnit(xml, QStringLiteral("c%1").arg(++unit), {}, pair.defaultText, pair.alternative, {});
    }
    for (const QString& text : options.untranslated)
        if (!text.isEmpty() && !present.contains(text)) {
            present.insert(text);
            writeUnit(xml, QStringLiteral("c%1").arg(++unit), {}, text, {}, {});
        }
    xml.writeEndElement();

    int group = 0;
    for (const LangSection& section : content.sections) {
        checkSafe(section.window);
        startGroup(xml, QStringLiteral("w%1").arg(++group), section.window);
        for (const LangEntry& e : section.entries) {
            const QString english = options.defaultOf ? options.defaultOf(section.window, e.key) : QString();
            // The key is in the id as well: translation tools keep ids, not every tool keeps resname.
            writeUnit(xml, WindowUnitPrefix + section.window + u'\\' + e.key, e.key, english.isEmpty() ? e.value : english,
                      e.value, QStringLiteral("Only in window %1 (%2)").arg(section.window, e.key));
        }
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out;
}

XliffReadResult XliffToLang(const QByteArray& bytes)
{
    XliffReadResult result;
    if (bytes.size() > XliffMaxBytes) {
        result.problem = QStringLiteral("the file is larger than %1 bytes").arg(XliffMaxBytes);
        return result;
    }
    QXmlStreamReader xml(bytes);
    LangFileContent content;
    QStringList groups;  // the open groups' names, innermost last
    bool sawXliff = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::DTD) {
            result.problem = QStringLiteral("a document type declaration is not accepted");
            return result;
        }
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("group")) {
            if (!groups.isEmpty()) groups.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("xliff")) {
            sawXliff = true;
        } else if (name == QLatin1String("group")) {
            groups.append(xml.attributes().value(QStringLiteral("resname")).toString());
        } else if (name == QLatin1String("trans-unit")) {
            const QString resname = xml.attributes().value(QStringLiteral("resname")).toString();
            const QString id = xml.attributes().value(QStringLiteral("id")).toString();
            QString source, target;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("source"))
                    source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (xml.name() == QLatin1String("target"))
                    target = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else
                    xml.skipCurrentElement();
            }
            if (target.isEmpty()) continue;
            const QString window = groups.isEmpty() ? QString() : groups.last();
            const QString key = windowKeyOf(resname, id, window);
            if (window.isEmpty() || window == XliffCommonGroup || key.isEmpty()) {
                if (!source.isEmpty()) content.common.append({source, target});
                continue;
            }
            auto section = std::find_if(content.sections.begin(), content.sections.end(),
                                        [&](const LangSection& s) { return s.window == window; });
            if (section == content.sections.end()) {
                content.sections.append({window, {}});
                section = content.sections.end() - 1;
            }
            section->entries.append({key, target});
        }
    }
    if (xml.hasError()) {
        result.problem = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        return result;
    }
    if (!sawXliff) {
        result.problem = QStringLiteral("the file is not XLIFF");
        return result;
    }
    SortCommonPairs(content);
    result.content = std::move(content);
    return result;
}

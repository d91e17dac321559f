/*
 * Converts a language file's content to XLIFF 1.2 and back. LangToXliff writes one group for the
 * common texts, with each default as source and its alternative as target, then one group per
 * window section, whose units carry the entry key in both id and resname. A text that XML cannot
 * carry throws std::runtime_error. XliffToLang reads the file with XliffUnitReader, which tracks
 * groups and units by element depth and turns each unit that has a target back into a common pair
 * or a window entry.
 */
#include "core/LangXliff.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <stdexcept>

namespace {

const QString XliffNamespace = QStringLiteral("urn:oasis:names:tc:xliff:document:1.2");
// The restype given to every group the writer starts.
const QString ContextType = QStringLiteral("x-trolltech-linguist-context");
// Window units are named "w\" + window + "\" + entry key.
const QString WindowUnitPrefix = QStringLiteral("w\\");

// The entry key of a window unit, from its resname or else its id; empty for a common unit.
QString windowKeyOf(const QString& resname, const QString& id, const QString& window)
{
    // A resname wins over the id. Example: window "Main" and id "w\Main\Btn\1\0" give "Btn\1\0";
    // an id without that prefix, such as "c3", gives empty, and the unit counts as common.
    if (!resname.isEmpty()) return resname;
    const QString prefix = WindowUnitPrefix + window + u'\\';
    return id.startsWith(prefix) ? id.mid(prefix.size()) : QString();
}

bool xmlSafe(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Below U+0020, XML 1.0 allows only TAB, LF and CR, and it never allows U+FFFE or U+FFFF.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') return false;
        if (u == 0xFFFE || u == 0xFFFF) return false;
    }
    return true;
}

void checkSafe(const QString& text)
{
    // Throws instead of writing XML that could not be read. The exception leaves LangToXliff, so
    // its callers must handle it.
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
    // preserve keeps leading, trailing and repeated blanks in the texts.
    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    // A unit with a translation is finished: translation tools (Qt Linguist, lconvert) read a
    // unit as unfinished unless it is approved.
    xml.writeAttribute(QStringLiteral("approved"), target.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"));
    xml.writeTextElement(QStringLiteral("source"), source);
    xml.writeStartElement(QStringLiteral("target"));
    // An empty target is still written, marked as needing translation.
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
    // Tracks texts already in the common group, so an untranslated text that already has a pair,
    // or that repeats, gets no second unit.
    QSet<QString> present;
    for (const LangCommonPair& pair : content.common) {
        present.insert(pair.defaultText);
        // Common units are numbered c1, c2 and so on in content order, and have no resname.
        writeUnit(xml, QStringLiteral("c%1").arg(++unit), {}, pair.defaultText, pair.alternative, {});
    }
    for (const QString& text : options.untranslated)
        if (!text.isEmpty() && !present.contains(text)) {
            present.insert(text);
            // Untranslated texts follow the pairs with an empty target, and the numbering goes on:
            // after c2 comes c3.
            writeUnit(xml, QStringLiteral("c%1").arg(++unit), {}, text, {}, {});
        }
    xml.writeEndElement();

    int group = 0;
    for (const LangSection& section : content.sections) {
        checkSafe(section.window);
        // Window groups are numbered w1, w2 and so on, and carry the window name as resname, which
        // the reader takes as the section name.
        startGroup(xml, QStringLiteral("w%1").arg(++group), section.window);
        for (const LangEntry& e : section.entries) {
            // The source is the English text from defaultOf when that gives one, and otherwise the
            // translation itself.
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

namespace {

// Reads the units of an XLIFF file token by token, keeping its own count of open elements: no
// step of it recurses, so a file of any depth is refused at XliffMaxDepth instead of running the
// stack out.
class XliffUnitReader {
public:
    explicit XliffUnitReader(const QByteArray& bytes) : m_xml(bytes) {}

    XliffReadResult read()
    {
        XliffReadResult result;
        // QXmlStreamReader reaches its end at the end of input or at the first error; the error is
        // checked after the loop.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            // A document type declaration refuses the whole file.
            if (token == QXmlStreamReader::DTD) {
                result.problem = QStringLiteral("a document type declaration is not accepted");
                return result;
            }
            if (token == QXmlStreamReader::StartElement) {
                // The depth is raised before startElement, so inside it m_depth is the new
                // element's own depth: xliff is 1, file 2, body 3.
                if (++m_depth > XliffMaxDepth) {
                    result.problem = QStringLiteral("line %1, column %2: elements are nested deeper than %3")
                                         .arg(m_xml.lineNumber())
                                         .arg(m_xml.columnNumber())
                                         .arg(XliffMaxDepth);
                    return result;
                }
                startElement();
            } else if (token == QXmlStreamReader::EndElement) {
                // endElement runs before the depth is lowered, so it sees the closing element's
                // own depth.
                endElement();
                --m_depth;
            } else if (token == QXmlStreamReader::Characters && m_textDepth > 0) {
                (m_inTarget ? m_target : m_source) += m_xml.text();
            }
        }
        if (m_xml.hasError()) {
            result.problem = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(m_xml.errorString());
            return result;
        }
        if (!m_sawXliff) {
            result.problem = QStringLiteral("the file is not XLIFF");
            return result;
        }
        // Common pairs are sorted the way the program writes them, while sections stay in the
        // order first seen.
        SortCommonPairs(m_content);
        result.content = std::move(m_content);
        return result;
    }

private:
    // A group open now: the depth it opened at, so that only its own close pops it, and its
    // resname.
    struct OpenGroup {
        int depth;
        QString name;
    };

    void startElement()
    {
        const QStringView name = m_xml.name();
        // Child elements of a source or target are not tracked, but their text is still appended,
        // since Characters are collected while m_textDepth is set.
        if (m_textDepth > 0) return;  // markup inside a source or target: its text counts
        if (m_unitDepth > 0) {
            // The unit's own source and target; anything else in a unit is passed over.
            if (m_depth == m_unitDepth + 1 && (name == QLatin1String("source") || name == QLatin1String("target"))) {
                m_textDepth = m_depth;
                m_inTarget = name == QLatin1String("target");
                (m_inTarget ? m_target : m_source).clear();
            }
            return;
        }
        if (name == QLatin1String("xliff")) {
            m_sawXliff = true;
        } else if (name == QLatin1String("group")) {
            // Groups are recorded only outside units. Nested groups stack, and the innermost one
            // names the window.
            m_groups.append({m_depth, m_xml.attributes().value(QStringLiteral("resname")).toString()});
        } else if (name == QLatin1String("trans-unit")) {
            // Starting a unit clears the texts of the previous one.
            m_unitDepth = m_depth;
            m_resname = m_xml.attributes().value(QStringLiteral("resname")).toString();
            m_id = m_xml.attributes().value(QStringLiteral("id")).toString();
            m_source.clear();
            m_target.clear();
        }
    }

    void endElement()
    {
        if (m_textDepth > 0) {
            // Only the close at the source's or target's own depth ends the text; closes of markup
            // nested inside it pass by.
            if (m_depth == m_textDepth) m_textDepth = 0;
            return;
        }
        if (m_unitDepth > 0) {
            if (m_depth == m_unitDepth) {
                m_unitDepth = 0;
                addUnit();
            }
            return;
        }
        if (!m_groups.isEmpty() && m_groups.last().depth == m_depth) m_groups.removeLast();
    }

    void addUnit()
    {
        // Units without a translation are dropped, including the untranslated ones LangToXliff
        // writes.
        if (m_target.isEmpty()) return;  // no translation
        const QString window = m_groups.isEmpty() ? QString() : m_groups.last().name;
        const QString key = windowKeyOf(m_resname, m_id, window);
        // A unit outside any group, in the common group, or with no key counts as common. A common
        // unit with an empty source is dropped.
        if (window.isEmpty() || window == XliffCommonGroup || key.isEmpty()) {
            if (!m_source.isEmpty()) m_content.common.append({m_source, m_target});
            return;
        }
        // Sections are found by exact window name and made in the order first seen. A repeated key
        // is appended again, and LangTable::load keeps the first one.
        auto section = m_sectionIndex.constFind(window);
        if (section == m_sectionIndex.constEnd()) {
            section = m_sectionIndex.insert(window, m_content.sections.size());
            m_content.sections.append({window, {}});
        }
        m_content.sections[*section].entries.append({key, m_target});
    }

    QXmlStreamReader m_xml;
    LangFileContent m_content;
    QHash<QString, qsizetype> m_sectionIndex;  // window -> its section in m_content
    QList<OpenGroup> m_groups;                 // innermost last
    int m_depth = 0;                           // elements open now
    int m_unitDepth = 0;                       // depth of the open trans-unit, 0 outside one
    int m_textDepth = 0;                       // depth of the open source or target, 0 outside
    bool m_inTarget = false;
    bool m_sawXliff = false;
    QString m_resname, m_id, m_source, m_target;
};

} // namespace

XliffReadResult XliffToLang(const QByteArray& bytes)
{
    // The size is checked before any parsing begins.
    if (bytes.size() > XliffMaxBytes) {
        XliffReadResult result;
        result.problem = QStringLiteral("the file is larger than %1 bytes").arg(XliffMaxBytes);
        return result;
    }
    return XliffUnitReader(bytes).read();
}

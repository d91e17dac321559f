/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of lines, and
 * writes the whole file back after each change. load runs once, in the constructor; a missing or
 * unopenable file leaves only the unnamed leading section. Reads find sections and keys
 * case-insensitively and take the first match. Writes and deletions change the copy and then call
 * save, which rebuilds the text from the copy and throws EIniFileException when WriteWholeFile
 * fails.
 */
#include "core/IniFile.h"

#include "core/SaveFile.h"

#include "params/CodePage.h"
#include "params/Convert.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString decodeFile(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // The whole file is decoded as UTF-8 first, and a single invalid sequence makes the whole file
    // decode as ANSI instead.
    return utf8.hasError() ? CodePage::toUnicode(CodePage::Ansi, bytes) : text;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName)
{
    load();
}

void IniFile::load()
{
    m_sections.clear();
    // The unnamed first section always exists, so lines before the first header have somewhere to
    // go.
    m_sections.push_back({});
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QString text = decodeFile(file.readAll());
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        // Brackets and the spaces inside them are stripped; a repeated header starts a separate
        // section, and name lookups find only the first one.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            m_sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // An entry needs '=' after at least one character. Example: "a=b=c" gives key "a" and
        // value "b=c". Lines starting with ';' or '#' are kept verbatim even when they hold '=';
        // blank lines are dropped.
        const bool isEntry = eq > 0 && !line.startsWith(u';') && !line.startsWith(u'#');
        if (isEntry)
            m_sections.back().lines.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        else if (!line.isEmpty())
            m_sections.back().lines.push_back({QString(), line});
    }
}

void IniFile::save() const
{
    QString text;
    for (const Section& section : m_sections) {
        // The unnamed section is written only when it holds lines, without a header; each section
        // is followed by one blank line.
        if (section.name.isEmpty() && section.lines.empty()) continue;
        if (!section.name.isEmpty()) text += QStringLiteral("[") + section.name + QStringLiteral("]\n");
        for (const Line& line : section.lines)
            text += line.key.isEmpty() ? line.value + u'\n' : line.key + u'=' + line.value + u'\n';
        text += u'\n';
    }
    // A folder that refuses new files may still hold a writable file: write it in place then.
    if (!WriteWholeFile(m_fileName, text.toUtf8(), nullptr, true))
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(m_fileName).toStdString());
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& section : m_sections)
        if (!section.name.isEmpty() && sameName(section.name, name)) return &section;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // The non-const lookup reuses the const one; the cast is sound because *this is non-const
    // here.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Line* IniFile::findKey(const Section& section, const QString& key)
{
    for (const Line& line : section.lines)
        if (!line.key.isEmpty() && sameName(line.key, key)) return &line;
    return nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const
{
    const Section* s = findSection(section);
    const Line* line = s ? findKey(*s, key) : nullptr;
    return line ? line->value : fallback;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const
{
    return StrToIntDef(ReadString(section, key), fallback);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool fallback) const
{
    // The fallback becomes 1 or 0 before parsing, and any non-zero integer reads as true, so "2"
    // is true and "0" is false.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A new section goes at the end of the file, and a new key at the end of its section.
    Section* s = findSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    if (Line* line = const_cast<Line*>(findKey(*s, key)))
        line->value = value;
    else
        s->lines.push_back({key, value});
    // Each write saves the whole file, so ten writes mean ten full file writes.
    save();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::ReadSections() const
{
    QStringList names;
    for (const Section& section : m_sections)
        if (!section.name.isEmpty()) names << section.name;
    return names;
}

QStringList IniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty()) keys << line.key;
    return keys;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    QStringList values;
    if (const Section* s = findSection(section))
        for (const Line& line : s->lines)
            if (!line.key.isEmpty()) values << line.key + u'=' + line.value;
    return values;
}

bool IniFile::SectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    return s && findKey(*s, key);
}

void IniFile::EraseSection(const QString& section)
{
    const auto before = m_sections.size();
    // Every section with the name is erased, not only the first one that lookups find; the file is
    // saved only if something was removed.
    std::erase_if(m_sections, [&](const Section& s) { return !s.name.isEmpty() && sameName(s.name, section); });
    if (m_sections.size() != before) save();
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s) return;
    const auto before = s->lines.size();
    // Every line with the key is removed, but only within the first section of that name.
    std::erase_if(s->lines, [&](const Line& line) { return !line.key.isEmpty() && sameName(line.key, key); });
    if (s->lines.size() != before) save();
}

void IniFile::UpdateFile()
{
    // Saves even when nothing has changed since the last write.
    save();
}

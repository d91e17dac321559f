/*
 * Reads, writes and looks up the language file. Bytes pass through DecodeLangText (byte-order
 * mark, UTF-16 guess, strict UTF-8, then ANSI) and ParseLangFile into a LangFileContent.
 * SerializeLangFile and EncodeLangText turn content back into marked UTF-16 LE bytes, and
 * SerializeLangFileChecked parses its own output again so that only content that reads back equal
 * is written. ReadLangFile, LangFileToRead and LangFileToWrite tie this to files. LangTable loads
 * a content into case-insensitively sorted common texts with a parallel list of alternatives, and
 * into window sections with hash indexes that every edit keeps in step with m_sections.
 */
#include "core/LangFile.h"

#include "params/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace {

// The separator between the default and the alternative in a common line.
constexpr char16_t Tab = u'\t';

// A file without byte-order mark is taken for UTF-16 LE when it has an even length and most of
// its high bytes (odd positions) in the first 256 bytes are zero, as Latin text in UTF-16 LE has.
bool looksLikeUtf16Le(const QByteArray& bytes)
{
    // An odd length cannot be UTF-16, and fewer than two bytes give nothing to judge.
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 128);
    qsizetype zeroHigh = 0;
    for (qsizetype i = 0; i < pairs; ++i)
        if (bytes[2 * i + 1] == 0) ++zeroHigh;
    // Example: 20 bytes give 10 pairs. With 6 zero high bytes, 12 > 10 and the file is taken for
    // UTF-16 LE; with 5 zero high bytes, 10 > 10 fails.
    return zeroHigh * 2 > pairs;
}

std::optional<QString> decodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // Stateless: the bytes are decoded on their own, with nothing carried over from an earlier
    // call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    // The UTF-16 decoder passes unpaired surrogates through; they are broken text all the same.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is a valid pair, and both are stepped over.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // Any surrogate reaching this point is unpaired: a lone low one, or a high one at the end
        // or before a unit that is not a low surrogate.
        if (text[i].isSurrogate()) return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<QString> DecodeLangText(const QByteArray& bytes, QString* problemOut)
{
    QString ignored;
    // Lets the code below set the problem unconditionally, even when the caller passed no pointer.
    QString& problem = problemOut ? *problemOut : ignored;
    using E = QStringConverter::Encoding;
    QByteArrayView view(bytes);
    E encoding = E::Utf16LE;
    bool utf16 = false;
    // FF FE marks UTF-16 LE, the encoding set above; the mark is dropped before decoding.
    if (view.startsWith("\xFF\xFE")) {
        view = view.sliced(2);
        utf16 = true;
    } else if (view.startsWith("\xFE\xFF")) {
        view = view.sliced(2);
        encoding = E::Utf16BE;
        utf16 = true;
    } else if (view.startsWith("\xEF\xBB\xBF")) {
        // After a UTF-8 mark there is no fallback: invalid UTF-8 refuses the file instead of
        // trying the ANSI code page.
        if (auto text = decodeStrict(E::Utf8, view.sliced(3))) return text;
        problem = QStringLiteral("the file is not valid UTF-8");
        return std::nullopt;
    } else if (looksLikeUtf16Le(bytes)) {
        utf16 = true;
    }
    if (utf16) {
        // Checked on the bytes after the mark, for example FF FE followed by 5 bytes.
        if (view.size() % 2 != 0) {
            problem = QStringLiteral("the UTF-16 text has an odd number of bytes");
            return std::nullopt;
        }
        if (auto text = decodeStrict(encoding, view)) return text;
        problem = QStringLiteral("the UTF-16 text holds an unpaired surrogate");
        return std::nullopt;
    }
    // Without a mark: UTF-8 when it is valid, else the 8-bit ANSI text of older files.
    if (auto text = decodeStrict(E::Utf8, view)) return text;
    // Reached for unmarked bytes that are not valid UTF-8; this branch reports no problem.
    return CodePage::toUnicode(CodePage::Ansi, view.constData(), view.size());
}

namespace {

// Turns each TAB, CR and LF into a blank, so that a text cannot end its line early or be split at
// a TAB when it is read back.
QString lineSafe(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return text;
}

} // namespace

LangReadResult ParseLangFile(const QByteArray& bytes)
{
    LangReadResult result;
    // Checked before decoding, so an oversized input is refused without being converted.
    if (bytes.size() > LangFileMaxBytes) {
        result.problem = QStringLiteral("the file is larger than %1 bytes").arg(LangFileMaxBytes);
        return result;
    }
    const std::optional<QString> text = DecodeLangText(bytes, &result.problem);
    if (!text) return result;

    LangFileContent content;
    // Lines belong to the common part until the first empty line; after that, empty lines are only
    // separators.
    bool inCommon = true;
    qsizetype current = -1;  // the section the entry lines go to
    QHash<QString, qsizetype> sectionIndex;
    qsizetype start = 0;
    int lineNumber = 0;
    // Lines split at LF, and a trailing CR is dropped, so CR LF and LF both end a line. A text
    // ending in a line end gives no extra empty line, because the loop stops once start reaches
    // the size.
    while (start < text->size()) {
        qsizetype end = text->indexOf(u'\n', start);
        if (end < 0) end = text->size();
        QStringView line = QStringView(*text).sliced(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.endsWith(u'\r')) line.chop(1);
        // A single overlong line refuses the whole file. The check comes after the CR is dropped,
        // so the limit counts content characters only.
        if (line.size() > LangLineMaxChars) {
            result.problem = QStringLiteral("line %1 is longer than %2 characters").arg(lineNumber).arg(LangLineMaxChars);
            return result;
        }
        if (inCommon) {
            // An empty first line means the common part is empty, which is how SerializeLangFile
            // writes content with no common pairs.
            if (line.isEmpty()) {
                inCommon = false;
                continue;
            }
            const qsizetype tab = line.indexOf(Tab);
            // A TAB at position 0 means an empty default. Everything after the first TAB, further
            // TABs included, is the alternative.
            if (tab <= 0) continue;  // no default text: nothing to translate
            content.common.append({line.first(tab).toString(), line.sliced(tab + 1).toString()});
            continue;
        }
        if (line.isEmpty()) continue;
        // "[]" is not a header because a size over 2 is needed; having no "=", it is then skipped
        // like other lines that cannot be read.
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
            const QString window = line.sliced(1, line.size() - 2).toString();
            // A section named again continues the first one of that name, as in any ini file.
            const auto known = sectionIndex.constFind(window.toCaseFolded());
            if (known == sectionIndex.constEnd()) {
                current = content.sections.size();
                // The index uses the case-folded name, but the section keeps the spelling it had
                // first. For example, "[Main]" and then "[MAIN]" both add to the section "Main".
                sectionIndex.insert(window.toCaseFolded(), current);
                content.sections.append({window, {}});
            } else {
                current = *known;
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Entries before any header and lines with no "=" or an empty key are skipped. The split
        // is at the first "=", so "a=b=c" gives key "a" and value "b=c".
        if (current < 0 || equals <= 0) continue;
        content.sections[current].entries.append({line.first(equals).toString(), line.sliced(equals + 1).toString()});
    }
    result.content = std::move(content);
    return result;
}

QByteArray SerializeLangFile(const LangFileContent& content)
{
    QString text;
    for (const LangCommonPair& pair : content.common)
        text += lineSafe(pair.defaultText) + Tab + lineSafe(pair.alternative) + QStringLiteral("\r\n");
    // Every section, the first included, is preceded by an empty line. With no common pairs, the
    // file begins with that empty line, and the reader takes it as the end of an empty common
    // part.
    for (const LangSection& section : content.sections) {
        text += QStringLiteral("\r\n[") + lineSafe(section.window) + QStringLiteral("]\r\n");
        for (const LangEntry& entry : section.entries)
            text += lineSafe(entry.key) + u'=' + lineSafe(entry.value) + QStringLiteral("\r\n");
    }
    return EncodeLangText(text);
}

namespace {

LangFileContent lineSafeContent(const LangFileContent& content)
{
    // A copy with lineSafe applied to every string, so that comparing it with the parsed bytes
    // does not count the blanks the writer puts in.
    LangFileContent safe = content;
    for (LangCommonPair& pair : safe.common) {
        pair.defaultText = lineSafe(pair.defaultText);
        pair.alternative = lineSafe(pair.alternative);
    }
    for (LangSection& section : safe.sections) {
        section.window = lineSafe(section.window);
        for (LangEntry& entry : section.entries) {
            entry.key = lineSafe(entry.key);
            entry.value = lineSafe(entry.value);
        }
    }
    return safe;
}

// What of `wanted` does not come back as it was in `read`, for the message.
QString firstDifference(const LangFileContent& wanted, const LangFileContent& read)
{
    // Compared by position, because the reader keeps file order: the i-th pair written must be the
    // i-th pair read.
    for (qsizetype i = 0; i < wanted.common.size(); ++i)
        if (i >= read.common.size() || wanted.common[i] != read.common[i])
            return QStringLiteral("the common text \"%1\" does not read back as written").arg(wanted.common[i].defaultText);
    if (read.common.size() > wanted.common.size())
        return QStringLiteral("the line \"%1\" reads back as a common text").arg(read.common[wanted.common.size()].defaultText);
    for (qsizetype s = 0; s < wanted.sections.size(); ++s) {
        const LangSection& section = wanted.sections[s];
        // An empty window name is written as "[]", which is not read as a header. A name equal,
        // ignoring case, to an earlier one is read into that earlier section, so the positions no
        // longer match.
        if (section.window.isEmpty() || s >= read.sections.size() || read.sections[s].window != section.window)
            return QStringLiteral("the window name \"%1\" does not read back as a section of its own").arg(section.window);
        for (qsizetype e = 0; e < section.entries.size(); ++e)
            if (e >= read.sections[s].entries.size() || read.sections[s].entries[e] != section.entries[e])
                return QStringLiteral("the key \"%1\" of window %2 does not read back as that key")
                    .arg(section.entries[e].key, section.window);
    }
    // Reached when every written part matched but the read content still differs, for example by
    // holding extra sections.
    return QStringLiteral("the file does not read back as written");
}

} // namespace

LangWriteResult SerializeLangFileChecked(const LangFileContent& content)
{
    LangWriteResult result;
    const LangFileContent safe = lineSafeContent(content);
    QByteArray bytes = SerializeLangFile(safe);
    // Parsing the bytes just written applies the reader's size and line limits; for example, a key
    // of 9000 characters gives the line-length problem.
    const LangReadResult read = ParseLangFile(bytes);
    if (!read.content) {
        result.problem = QStringLiteral("the language file would be refused when read: ") + read.problem;
        return result;
    }
    // Example: key "a=b" with value "c" is written as "a=b=c" and reads back as key "a" with value
    // "b=c", so no bytes are given.
    if (*read.content != safe) {
        result.problem = firstDifference(safe, *read.content);
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

QByteArray EncodeLangText(const QString& text)
{
    // The mark comes first, then each UTF-16 code unit as low byte and high byte. A character
    // outside the BMP is two units in QString and is written as its surrogate pair.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

LangReadResult ReadLangFile(const QString& path)
{
    LangReadResult result;
    // A missing file, or the empty path LangFileToRead gives when there is none, is not a problem:
    // the empty content means no translation.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        result.content = LangFileContent{};
        return result;
    }
    // A pipe or a device would be waited on, or read without end.
    if (!QFileInfo(path).isFile()) {
        result.problem = QStringLiteral("%1 is not a regular file").arg(path);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    // The size is checked on the open file, and the read is capped at one byte over the limit, so
    // a file that grows after this check is still refused by ParseLangFile.
    if (file.size() > LangFileMaxBytes) {
        result.problem = QStringLiteral("the file is larger than %1 bytes").arg(LangFileMaxBytes);
        return result;
    }
    return ParseLangFile(file.read(LangFileMaxBytes + 1));
}

QString LangFileToRead(const QString& userFolder, const QString& programFolder)
{
    // The user folder comes before the program folder, and in each the new name before the old
    // one. So a user's copy hides the shipped one, and "Lang.olt.uni" hides "Lang.olt"; isFile
    // also passes over a directory of that name.
    for (const QString& folder : {userFolder, programFolder}) {
        if (folder.isEmpty()) continue;
        for (const QString& name : {LangFileName, OldLangFileName}) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo(path).isFile()) return path;
        }
    }
    return {};
}

QString LangFileToWrite(const QString& userFolder) { return QDir(userFolder).filePath(LangFileName); }

// ---- LangTable

void LangTable::clear()
{
    // Every list and index is emptied together, because the defaults and alternatives run in
    // parallel, as do the sections and the entry hashes.
    m_defaults.clear();
    m_alternatives.clear();
    m_sections.clear();
    m_sectionIndex.clear();
    m_entryIndex.clear();
}

void LangTable::load(const LangFileContent& content)
{
    clear();
    // Sorted once, keeping the order of texts equal ignoring case; of texts equal with case the
    // first one counts, as a lookup would find it.
    QList<LangCommonPair> common = content.common;
    SortCommonPairs(common);
    QSet<QString> seen;
    for (const LangCommonPair& pair : common) {
        // Empty defaults are dropped. Of texts equal with case, the first after sorting stays,
        // even when its alternative is empty.
        if (pair.defaultText.isEmpty() || seen.contains(pair.defaultText)) continue;
        seen.insert(pair.defaultText);
        m_defaults.append(pair.defaultText);
        m_alternatives.append(pair.alternative);
    }
    // For keys repeated in a section, ignoring case, the first one wins. An entry with an empty
    // value adds nothing, because setWindowEntry treats an empty value as removal.
    for (const LangSection& read : content.sections)
        for (const LangEntry& entry : read.entries)
            if (!hasWindowEntry(read.window, entry.key)) setWindowEntry(read.window, entry.key, entry.value);
}

int LangTable::lowerBound(const QString& text) const
{
    // A binary search that relies on m_defaults staying sorted ignoring case, which load and
    // setCommonAlternative keep. It gives the first text not less than `text`, ignoring case.
    const auto it = std::lower_bound(m_defaults.cbegin(), m_defaults.cend(), text, [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return int(it - m_defaults.cbegin());
}

int LangTable::indexOf(const QString& defaultText) const
{
    // Scans the run of texts equal ignoring case for the one equal with case. Example: with
    // defaults "FILE" and "File", a lookup of "File" starts at "FILE", passes it, and returns 1.
    for (int i = lowerBound(defaultText); i < m_defaults.size(); ++i) {
        if (m_defaults[i].compare(defaultText, Qt::CaseInsensitive) != 0) break;
        if (m_defaults[i] == defaultText) return i;
    }
    return -1;
}

QString LangTable::commonAlternative(const QString& defaultText) const
{
    const int i = indexOf(defaultText);
    return i < 0 ? QString() : m_alternatives[i];
}

void LangTable::setCommonAlternative(const QString& defaultText, const QString& alternative)
{
    if (defaultText.isEmpty()) return;
    const int i = indexOf(defaultText);
    if (i >= 0) {
        // A known text keeps its place. An empty alternative stays in the list and is left out
        // only by content().
        m_alternatives[i] = alternative;
        return;
    }
    // After the texts equal ignoring case, so that equal texts keep the order they came in.
    int at = lowerBound(defaultText);
    while (at < m_defaults.size() && m_defaults[at].compare(defaultText, Qt::CaseInsensitive) == 0) ++at;
    m_defaults.insert(at, defaultText);
    m_alternatives.insert(at, alternative);
}

void LangTable::indexSections()
{
    m_sectionIndex.clear();
    // Rebuilt in full after a section is removed, because every later section's index moves down
    // by one.
    for (qsizetype i = 0; i < m_sections.size(); ++i) m_sectionIndex.insert(m_sections[i].window.toCaseFolded(), i);
}

void LangTable::indexEntries(qsizetype section)
{
    // Rebuilt after a removal, because the positions of later entries shift down.
    QHash<QString, qsizetype>& index = m_entryIndex[section];
    index.clear();
    const QList<LangEntry>& entries = m_sections[section].entries;
    for (qsizetype i = 0; i < entries.size(); ++i) index.insert(entries[i].key.toCaseFolded(), i);
}

const LangSection* LangTable::section(const QString& window) const
{
    const auto at = m_sectionIndex.constFind(window.toCaseFolded());
    return at == m_sectionIndex.constEnd() ? nullptr : &m_sections[*at];
}

const LangEntry* LangTable::entry(const QString& window, const QString& key) const
{
    const auto s = m_sectionIndex.constFind(window.toCaseFolded());
    if (s == m_sectionIndex.constEnd()) return nullptr;
    // m_entryIndex runs parallel to m_sections, so the section's index also selects its key hash.
    const QHash<QString, qsizetype>& index = m_entryIndex[*s];
    const auto e = index.constFind(key.toCaseFolded());
    return e == index.constEnd() ? nullptr : &m_sections[*s].entries[*e];
}

bool LangTable::hasWindowEntry(const QString& window, const QString& key) const { return entry(window, key) != nullptr; }

QString LangTable::windowEntry(const QString& window, const QString& key) const
{
    const LangEntry* found = entry(window, key);
    return found ? found->value : QString();
}

void LangTable::setWindowEntry(const QString& window, const QString& key, const QString& value)
{
    const QString windowKey = window.toCaseFolded();
    auto s = m_sectionIndex.constFind(windowKey);
    // No section is made just to hold nothing: an empty value for an unknown window does nothing.
    if (s == m_sectionIndex.constEnd()) {
        if (value.isEmpty()) return;
        // The section, its entry hash and its index entry are added together, keeping m_entryIndex
        // parallel to m_sections.
        s = m_sectionIndex.insert(windowKey, m_sections.size());
        m_sections.append({window, {}});
        m_entryIndex.append(QHash<QString, qsizetype>());
    }
    const qsizetype at = *s;
    LangSection& section = m_sections[at];
    QHash<QString, qsizetype>& index = m_entryIndex[at];
    const auto e = index.constFind(key.toCaseFolded());
    if (value.isEmpty()) {
        // Removing is an edit of the user's, one at a time: the indexes are built again.
        if (e == index.constEnd()) return;
        section.entries.removeAt(*e);
        if (section.entries.isEmpty()) {
            // With its last entry gone, the section and its hash are removed.
            m_sections.removeAt(at);
            m_entryIndex.removeAt(at);
            indexSections();
        } else {
            indexEntries(at);
        }
        return;
    }
    if (e == index.constEnd()) {
        // A new key goes to the end of the section. A known key keeps its first spelling, and only
        // its value changes.
        index.insert(key.toCaseFolded(), section.entries.size());
        section.entries.append({key, value});
    } else {
        section.entries[*e].value = value;
    }
}

QString LangTable::alternativeFor(const QString& window, const QString& key, const QString& defaultText) const
{
    // Example: window "Main" has no entry for the key, and "Open" has an empty common alternative,
    // so the result is "Open".
    const QString own = windowEntry(window, key);
    if (!own.isEmpty()) return own;
    const QString common = commonAlternative(defaultText);
    return common.isEmpty() ? defaultText : common;
}

LangFileContent LangTable::content() const
{
    LangFileContent content;
    // Pairs with an empty alternative are not written; because m_defaults is sorted, the file gets
    // the rest in sorted order.
    for (int i = 0; i < m_defaults.size(); ++i)
        if (!m_alternatives[i].isEmpty()) content.common.append({m_defaults[i], m_alternatives[i]});
    content.sections = m_sections;
    return content;
}

LangFileContent LangTable::content(const QSet<QString>& knownTexts) const
{
    LangFileContent content = this->content();
    // Only the common pairs are filtered, by exact text; the window sections are kept whole.
    content.common.removeIf([&](const LangCommonPair& pair) { return !knownTexts.contains(pair.defaultText); });
    return content;
}

void SortCommonPairs(QList<LangCommonPair>& pairs)
{
    // stable_sort keeps texts equal ignoring case in the order they came in; for example, "file"
    // stays before "File" if it came first.
    std::stable_sort(pairs.begin(), pairs.end(), [](const LangCommonPair& a, const LangCommonPair& b) {
        return a.defaultText.compare(b.defaultText, Qt::CaseInsensitive) < 0;
    });
}

void SortCommonPairs(LangFileContent& content) { SortCommonPairs(content.common); }

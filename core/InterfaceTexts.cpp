/*
 * Gathers the translatable texts of an interface window by window and maps between text lines and
 * translation keys. Text is split into lines with normalised line ends. TranslatableLines keeps
 * only the lines IsTranslatableLine accepts, together with each line's index and raw text, so
 * ReplaceTextLine can put a translation back in the same place. EntryKey builds the
 * component\kind\line key that ties a language entry to such a line. InterfaceTexts merges windows
 * by case-insensitive name and gives their texts deduplicated in several orders, and
 * EnglishReference loads a language file as a lookup table plus the set of its values.
 */
#include "core/InterfaceTexts.h"

#include "core/MessageTexts.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

bool IsTranslatableLine(const QString& line)
{
    // Rejected: empty lines, a lone '-', lines with ':' as third character, lines starting with
    // '#' or "+/-", decimal integers such as "12" or "-5", and '$' followed by hexadecimal such as
    // "$1F". A lone "$" is kept.
    if (line.isEmpty() || line == u'-') return false;
    if (line.size() >= 3 && line[2] == u':') return false;
    if (line.startsWith(u'#') || line.startsWith(QStringLiteral("+/-"))) return false;
    bool number = false;
    line.toLongLong(&number);
    if (!number && line.startsWith(u'$') && line.size() > 1) line.mid(1).toLongLong(&number, 16);
    return !number;
}

QStringList SplitTextLines(const QString& text)
{
    if (text.isEmpty()) return {};
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normal.split(u'\n');
    // Example: "a\nb\n" gives two lines and "a\n\nb" gives three with an empty middle one; empty
    // text gives none.
    if (normal.endsWith(u'\n')) lines.removeLast();  // a final line end does not start a line
    return lines;
}

QList<TextLine> TranslatableLines(const QString& text, int kind)
{
    QList<TextLine> result;
    const QStringList lines = SplitTextLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (kind == KindLookup) {
            // In a lookup line only the part before the last '=' is translated, so "Open file=3"
            // yields "Open file"; a line with no '=', or with '=' first, is skipped.
            const qsizetype equals = raw.lastIndexOf(u'=');
            if (equals < 1) continue;
            raw = raw.left(equals);
        }
        const QString trimmed = raw.trimmed();
        // The index counts every split line, skipped ones included, so it matches the split
        // ReplaceTextLine makes.
        if (IsTranslatableLine(trimmed)) result.append({i, trimmed, raw});
    }
    return result;
}

QString ReplaceTextLine(const QString& text, int line, const QString& value, int kind)
{
    QStringList lines = SplitTextLines(text);
    // An out-of-range line, or a lookup line without a key, leaves the text unchanged. Any other
    // replacement joins with '\n', so "\r\n" endings and a final line end are not kept.
    if (line < 0 || line >= lines.size()) return text;
    if (kind == KindLookup) {
        const qsizetype equals = lines[line].lastIndexOf(u'=');
        if (equals < 1) return text;
        // Everything from the last '=' onward is kept, so "Open=3" with value "Öffnen" becomes
        // "Öffnen=3".
        lines[line] = value + lines[line].mid(equals);
    } else {
        lines[line] = value;
    }
    return lines.join(u'\n');
}

QString EntryKey(const QString& component, int kind, int line)
{
    return component + u'\\' + QString::number(kind) + u'\\' + QString::number(line);
}

const CollectedText* CollectedWindow::find(const QString& key) const
{
    for (const CollectedText& text : texts)
        if (text.key().compare(key, Qt::CaseInsensitive) == 0) return &text;
    return nullptr;
}

QList<CollectedText> MessageTableTexts(const QString& prefix, const QString& className, const QStringList& table)
{
    QList<CollectedText> texts;
    for (int i = 0; i < table.size(); ++i)
        for (const TextLine& line : TranslatableLines(table[i], KindCaption))
            texts.append({prefix + QString::number(i), className, KindCaption, line});
    return texts;
}

QStringList TranslatedMessageTable(const QString& window, const QString& prefix, const QStringList& english,
                                   const LangTable* table)
{
    if (!table) return english;
    QStringList result = english;
    for (int i = 0; i < english.size(); ++i) {
        const QString component = prefix + QString::number(i);
        for (const TextLine& line : TranslatableLines(english[i], KindCaption)) {
            const QString text = table->alternativeFor(window, EntryKey(component, KindCaption, line.line), line.text);
            // When the lookup returns the trimmed English text itself, the raw line is put back,
            // so an untranslated line keeps its original spacing.
            result[i] = ReplaceTextLine(result[i], line.line, text == line.text ? line.raw : text, KindCaption);
        }
    }
    return result;
}

// ---- InterfaceTexts

const CollectedWindow* InterfaceTexts::window(const QString& name) const
{
    for (const CollectedWindow& w : m_windows)
        if (w.name.compare(name, Qt::CaseInsensitive) == 0) return &w;
    return nullptr;
}

void InterfaceTexts::add(const CollectedWindow& window)
{
    auto known = std::find_if(m_windows.begin(), m_windows.end(),
                              [&](const CollectedWindow& w) { return w.name.compare(window.name, Qt::CaseInsensitive) == 0; });
    if (known == m_windows.end()) {
        m_windows.append(window);
        return;
    }
    // A merged window adds only the texts whose key, ignoring case, it does not already have; the
    // first caption stays unless it is empty.
    QSet<QString> keys;
    for (const CollectedText& text : known->texts) keys.insert(text.key().toLower());
    for (const CollectedText& text : window.texts)
        if (!keys.contains(text.key().toLower())) {
            known->texts.append(text);
            keys.insert(text.key().toLower());
        }
    if (known->caption.isEmpty()) known->caption = window.caption;
}

QSet<QString> InterfaceTexts::textSet() const
{
    QSet<QString> set;
    for (const CollectedWindow& w : m_windows)
        for (const CollectedText& text : w.texts) set.insert(text.line.text);
    return set;
}

QStringList InterfaceTexts::distinctTexts() const
{
    QStringList texts = textSet().values();
    std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
        const int ignoringCase = a.compare(b, Qt::CaseInsensitive);
        // Sorting ignores case first and breaks ties case-sensitively, so "abc" and "ABC" always
        // come out in the same order.
        return ignoringCase != 0 ? ignoringCase < 0 : a < b;
    });
    return texts;
}

QList<CollectedText> InterfaceTexts::distinctWindowTexts(const QString& name) const
{
    QList<CollectedText> result;
    const CollectedWindow* w = window(name);
    if (!w) return result;
    QSet<QString> seen;
    // Texts are deduplicated by their wording, keeping the first occurrence in collection order.
    for (const CollectedText& text : w->texts)
        if (!seen.contains(text.line.text)) {
            seen.insert(text.line.text);
            result.append(text);
        }
    return result;
}

QStringList InterfaceTexts::allTexts() const
{
    QStringList texts;
    QSet<QString> seen;
    for (const CollectedWindow& w : m_windows)
        for (const CollectedText& text : w.texts)
            if (!seen.contains(text.line.text)) {
                seen.insert(text.line.text);
                texts.append(text.line.text);
            }
    return texts;
}

QStringList InterfaceTexts::windowListLines() const
{
    // The common line comes first; each window then adds its shown text, '~' and its name, and a
    // window with no shown text is left out.
    QStringList lines{CommonTranslationLine};
    for (const CollectedWindow& w : m_windows) {
        const QString shown = WindowListText(w.name, w.caption);
        if (!shown.isEmpty()) lines.append(shown + u'~' + w.name);
    }
    return lines;
}

QString WindowListText(const QString& name, const QString& caption)
{
    if (name == QLatin1String("repWLess")) return {};  // the parameter list shares the template list's texts
    if (name == MainWindowName) return QStringLiteral("Application");
    if (name.startsWith(QLatin1String("frm")) || name.startsWith(QLatin1String("rep")))
        return caption.isEmpty() ? name : caption;
    const qsizetype underscore = name.indexOf(u'_');
    // Example: "mon_3" gives "3 Monitor"; a name without '_' gives an empty number, so the result
    // is " Monitor".
    const QString number = underscore < 0 ? QString() : name.mid(underscore + 1);
    if (name.startsWith(QLatin1String("mon"))) return number + QStringLiteral(" Monitor");
    if (name.startsWith(QLatin1String("pan"))) return number + QStringLiteral(" Panes");
    if (name.startsWith(QLatin1String("lgv"))) return number + QStringLiteral(" Log View");
    return {};
}

QString WindowOfListLine(const QString& line)
{
    const qsizetype tilde = line.lastIndexOf(u'~');
    // The last '~' is used, so a '~' inside the shown text does not cut off the name.
    return tilde < 0 ? QString() : line.mid(tilde + 1);
}

LangFileContent EnglishReferenceContent(const InterfaceTexts& texts)
{
    LangFileContent content;
    for (const CollectedWindow& window : texts.windows()) {
        LangSection section{window.name, {}};
        for (const CollectedText& text : window.texts) section.entries.append({text.key(), text.line.text});
        // A window without texts adds no section.
        if (!section.entries.isEmpty()) content.sections.append(section);
    }
    return content;
}

void EnglishReference::load(const LangFileContent& content)
{
    m_table.load(content);
    m_texts.clear();
    for (const LangSection& section : content.sections)
        for (const LangEntry& entry : section.entries) m_texts.insert(entry.value);
}

bool EnglishReference::read(const QString& path, QString* problem)
{
    // The reference is emptied first, so a failed read leaves it empty rather than holding the
    // previous file.
    load({});
    if (!QFileInfo(path).isFile()) {
        if (problem) *problem = QStringLiteral("%1 is missing").arg(path);
        return false;
    }
    const LangReadResult read = ReadLangFile(path);
    if (!read.content) {
        if (problem) *problem = read.problem;
        return false;
    }
    load(*read.content);
    // A readable file that loads as empty still returns false, and problem is not set in that
    // case.
    return !isEmpty();
}

bool TranslationUtilityAllowed(int userLevel, bool internalMode)
{
    constexpr int supervisorLevel = 1;  // the level bits of the log-on; 0x10 marks the installer variant
    // Only the low four bits carry the level, so 0x11 passes and 0x12 fails; internal mode allows
    // any level.
    return internalMode || (userLevel & 0x0F) == supervisorLevel;
}

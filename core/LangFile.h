#pragma once
// The language file "Lang.olt.uni": the alternative (translated) texts of the interface.
//
// Layout: UTF-16 little-endian with a byte-order mark, lines ended by CR LF. The common part runs
// from the first line to the first empty line, one "default<TAB>alternative" line per text; then,
// for each window with texts of its own, an empty line, "[window name]" and "key=alternative"
// lines, the key being component + "\" + kind + "\" + line number.
//
// The file may come from another installation, so the reader is bounded and never trusts it:
// files over LangFileMaxBytes or with a line over LangLineMaxChars, broken UTF-16 (an odd number
// of bytes, unpaired surrogates) are refused as a whole, and the caller keeps the English texts.
// Lines it does not understand (no TAB in the common part, no "=" in a section, text before the
// first section) are skipped; sections and keys it does not know are kept, so that saving never
// drops another installation's translations.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

inline const QString LangFileName = QStringLiteral("Lang.olt.uni");
// The older name, read when the new file is absent: the new name without its last 4 characters.
inline const QString OldLangFileName = QStringLiteral("Lang.olt");
inline const QString AppTextsFileName = QStringLiteral("AppTexts.txt");

constexpr qsizetype LangFileMaxBytes = 8 * 1024 * 1024;
constexpr qsizetype LangLineMaxChars = 8192;

struct LangCommonPair {
    QString defaultText;
    QString alternative;
    bool operator==(const LangCommonPair&) const = default;
};

struct LangEntry {
    QString key;
    QString value;
    bool operator==(const LangEntry&) const = default;
};

struct LangSection {
    QString window;
    QList<LangEntry> entries;
    bool operator==(const LangSection&) const = default;
};

// The file's content in file order (the order is kept so that a file converted to another
// format and back is written byte for byte as it was).
struct LangFileContent {
    QList<LangCommonPair> common;
    QList<LangSection> sections;
    bool operator==(const LangFileContent&) const = default;
};

struct LangReadResult {
    std::optional<LangFileContent> content;  // empty when the file cannot be used
    QString problem;                         // why, for logs and the command line
};

// The text of a file in the language file's encodings: UTF-16 with either byte-order mark, UTF-8
// with its mark; without a mark UTF-16 LE when it looks like it, else UTF-8 when valid, else the
// ANSI code page of older files. Broken UTF-16 or UTF-8 after a mark gives a problem.
std::optional<QString> DecodeLangText(const QByteArray& bytes, QString* problem = nullptr);
// The bytes of a text as the language file holds it: byte-order mark and UTF-16 LE.
QByteArray EncodeLangText(const QString& text);

// Decodes and splits the bytes of a language file (either name).
LangReadResult ParseLangFile(const QByteArray& bytes);
// The bytes of a language file: byte-order mark, UTF-16 LE, CR LF. TAB, CR and LF inside a text
// would break the layout and are written as blanks.
QByteArray SerializeLangFile(const LangFileContent& content);

// The bytes of `content` as a language file, or why they cannot be one: content from outside (a
// translation tool) may hold a key that would read back as a section header or split at an "=",
// a line over the reader's limit, or more bytes than the reader takes. The bytes are given only
// when reading them gives `content` again (TAB, CR and LF written as blanks).
struct LangWriteResult {
    QByteArray bytes;  // empty when there is a problem
    QString problem;
};
LangWriteResult SerializeLangFileChecked(const LangFileContent& content);

// Reads the file at `path`; a missing file gives empty content (no translation), a file over the
// size limit or unreadable gives a problem.
LangReadResult ReadLangFile(const QString& path);

// Where the language file is read from: the user's copy first, then the one shipped with the
// program; in each folder "Lang.olt.uni", else the older "Lang.olt". Empty when there is none.
QString LangFileToRead(const QString& userFolder, const QString& programFolder);
// Where the language file is written: always the user's copy (the program folder of an
// installation cannot be written).
QString LangFileToWrite(const QString& userFolder);

// The lookup tables of the translation: the common texts sorted ignoring case (a lookup finds the
// entry equal with case among those equal ignoring case; new texts go to their sorted place), and
// the window sections. Section names and keys compare ignoring case, as in any ini file.
class LangTable {
public:
    void load(const LangFileContent& content);
    void clear();

    const QStringList& defaults() const { return m_defaults; }
    const QStringList& alternatives() const { return m_alternatives; }
    const QList<LangSection>& sections() const { return m_sections; }

    int indexOf(const QString& defaultText) const;  // -1 when absent
    QString commonAlternative(const QString& defaultText) const;
    // Sets the alternative of `defaultText`, inserting the text at its sorted place when new.
    void setCommonAlternative(const QString& defaultText, const QString& alternative);

    QString windowEntry(const QString& window, const QString& key) const;
    bool hasWindowEntry(const QString& window, const QString& key) const;
    // An empty value removes the entry (and the section once it is empty).
    void setWindowEntry(const QString& window, const QString& key, const QString& value);

    // The text shown for a collected line in the other language: the window's own entry when it
    // is not empty, else the common alternative when not empty, else the default.
    QString alternativeFor(const QString& window, const QString& key, const QString& defaultText) const;

    // The file to save: every common pair whose alternative is not empty, in sorted order, then
    // the sections.
    LangFileContent content() const;
    // As content(), without the common pairs whose default is not one of `knownTexts` (texts the
    // program still shows).
    LangFileContent content(const QSet<QString>& knownTexts) const;

private:
    int lowerBound(const QString& text) const;
    const LangSection* section(const QString& window) const;
    const LangEntry* entry(const QString& window, const QString& key) const;
    void indexSections();
    void indexEntries(qsizetype section);

    QStringList m_defaults;
    QStringList m_alternatives;
    QList<LangSection> m_sections;
    // Hashes over the sections, so that a file of many sections and keys is looked up in constant
    // time: the case-folded window name -> its index in m_sections, and per section the
    // case-folded key -> its index in the section's entries.
    QHash<QString, qsizetype> m_sectionIndex;
    QList<QHash<QString, qsizetype>> m_entryIndex;
};

// Sorts the common pairs of `content` by their default text ignoring case, keeping the order of
// equal ones: the order the program writes them in.
void SortCommonPairs(LangFileContent& content);
void SortCommonPairs(QList<LangCommonPair>& pairs);

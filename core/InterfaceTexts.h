#pragma once
// The interface texts that can be translated: which lines of a component's text are offered for
// translation, how a translated line goes back into the text, and the collection of every
// window's default texts (window -> component -> kind -> line), from which the translation
// utility lists its texts and the language switch restores the English ones.

#include "core/LangFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Kinds of text of a component.
enum TextKind : int {
    KindCaption = 1,  // a caption, a text, or a list shown as text
    KindHint = 2,     // a hint or an item list
    KindLookup = 5,   // the names of a lookup list (name=value lines)
};

// The window's own caption is collected under this key.
inline const QString FormCaptionKey = QStringLiteral("FormCap");

struct TextLine {
    int line;       // line number in the whole text, from 0
    QString text;   // trimmed; for lookups the name part only
    QString raw;    // the line (for lookups its name part) as it stands, to put the default back
    bool operator==(const TextLine&) const = default;
};

// True when a trimmed line is offered for translation: not empty, not a time or a code ("10:30",
// "#1"), not "+/-" or "-", not a number.
bool IsTranslatableLine(const QString& line);
// The lines of `text` offered for translation. For lookups only the part before the last "=" of a
// line counts, and a line whose last "=" is its first character (or that has none) gives nothing.
QList<TextLine> TranslatableLines(const QString& text, int kind);
// The lines of a text as its components hold them (CR LF, LF or CR end a line).
QStringList SplitTextLines(const QString& text);
// `text` with line `line` replaced by `value` (for lookups: the name before the last "=",
// keeping "=" and the value). Returns the text unchanged when it has no such line.
QString ReplaceTextLine(const QString& text, int line, const QString& value, int kind);

// The key of a window-specific translation: component + "\" + kind + "\" + line.
QString EntryKey(const QString& component, int kind, int line);

struct CollectedText {
    QString component;
    QString className;
    int kind = KindCaption;
    TextLine line;
    QString key() const { return EntryKey(component, kind, line.line); }
};

struct CollectedWindow {
    QString name;     // the window's component name
    QString caption;  // its caption at collection
    QList<CollectedText> texts;
    const CollectedText* find(const QString& key) const;
};

// The texts of one message table as the main window's components "NS0".."NSn" (class
// "NoteStrings") or "NPS0".. (class "NotePStrings").
QList<CollectedText> MessageTableTexts(const QString& prefix, const QString& className, const QStringList& table);
// The table with every collected line set to its text in the other language (`table` null or
// `other` false: the English texts).
QStringList TranslatedMessageTable(const QString& window, const QString& prefix, const QStringList& english,
                                   const LangTable* table);

// Every window's collected default texts, in the order the windows were first collected.
class InterfaceTexts {
public:
    // Adds a window's texts; texts of a window collected before are merged (new keys added, the
    // first default of a key kept).
    void add(const CollectedWindow& window);
    const QList<CollectedWindow>& windows() const { return m_windows; }
    const CollectedWindow* window(const QString& name) const;
    bool isEmpty() const { return m_windows.isEmpty(); }

    // Every distinct text of all windows, sorted ignoring case.
    QStringList distinctTexts() const;
    QSet<QString> textSet() const;
    // The distinct texts of one window in collection order, each with the key of its first line.
    QList<CollectedText> distinctWindowTexts(const QString& name) const;
    // Every text in the order first seen, each once: the lines of "AppTexts.txt".
    QStringList allTexts() const;

    // The lines of the utility's window list: "Common Translation", then one line per listed
    // window as shown text + "~" + window name.
    QStringList windowListLines() const;

private:
    QList<CollectedWindow> m_windows;
};

inline const QString CommonTranslationLine = QStringLiteral("Common Translation");
inline const QString MainWindowName = QStringLiteral("MainForm");

// How a window is shown in the window list; empty when it is not listed.
QString WindowListText(const QString& name, const QString& caption);
// The window name stored in a window-list line ("" for the common translation).
QString WindowOfListLine(const QString& line);

// The English texts of every window, made when the program is built (from the windows
// themselves, every text a window can show) and installed beside it. It tells which texts the
// program still has, whatever this session happened to collect, and gives a window entry its
// English text where the windows cannot be built (vantor-cli).
inline const QString EnglishReferenceFileName = QStringLiteral("EnglishTexts.uni");

// The reference as a language file without a common part: one section per window, one
// "key=English text" line per collected line.
LangFileContent EnglishReferenceContent(const InterfaceTexts& texts);

class EnglishReference {
public:
    void load(const LangFileContent& content);
    // Reads the reference at `path`. False (with the reason) when it is missing or unusable; the
    // reference is then empty.
    bool read(const QString& path, QString* problem = nullptr);
    bool isEmpty() const { return m_texts.isEmpty(); }
    // Every English text of the program.
    const QSet<QString>& texts() const { return m_texts; }
    // The English text of a window entry; empty when the reference has none.
    QString text(const QString& window, const QString& key) const { return m_table.windowEntry(window, key); }

private:
    LangTable m_table;
    QSet<QString> m_texts;
};

// Who may open the translation utility: the supervisor level, or anyone in internal mode.
bool TranslationUtilityAllowed(int userLevel, bool internalMode);

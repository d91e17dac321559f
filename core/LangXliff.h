#pragma once
// The language file as XLIFF 1.2, the exchange format of translation tools (Qt Linguist and its
// lconvert read and write it, as do most other translation tools).
//
// Each window is a group in Qt Linguist's context convention (restype
// "x-trolltech-linguist-context", resname = the window's component name); the common part is the
// group "Common Translation". A common unit's source is the English text and its target the
// alternative; a window unit carries its entry key as resname, so that it stays the window's own
// translation. Units are written in file order, and reading them back gives the same content, so
// that a language file written by the program comes back byte for byte.

#include "core/LangFile.h"

#include <QByteArray>
#include <QString>
#include <functional>

inline const QString XliffCommonGroup = QStringLiteral("Common Translation");
constexpr qsizetype XliffMaxBytes = 32 * 1024 * 1024;
// Elements nested deeper than this are refused: a unit of XLIFF 1.2 with inline markup is a
// dozen levels deep.
constexpr int XliffMaxDepth = 64;

struct XliffOptions {
    QString original = LangFileName;  // the file attribute "original"
    QString targetLanguage;           // empty: no target-language attribute
    // The English texts of window entries, when known (window, key -> text); without it a window
    // unit shows its current translation as source.
    std::function<QString(const QString& window, const QString& key)> defaultOf;
    // Further English texts offered for translation (for example "AppTexts.txt"): each one not
    // yet in the common part becomes a common unit with an empty target.
    QStringList untranslated;
};

// Raises std::runtime_error when a text holds a character XML 1.0 cannot carry.
QByteArray LangToXliff(const LangFileContent& content, const XliffOptions& options = {});

struct XliffReadResult {
    std::optional<LangFileContent> content;
    QString problem;
};
// Reads an XLIFF 1.2 file: units with an empty target are left out (they have no translation);
// the common pairs are sorted as the program writes them. A DTD, a file over XliffMaxBytes,
// elements nested deeper than XliffMaxDepth or malformed XML give a problem with the position.
XliffReadResult XliffToLang(const QByteArray& xml);

#pragma once
// The one place that converts between text and the 8-bit code pages of the panels.
// Windows code page numbers are used as the panels and their data files know them:
// 1252 (Western), 1255 (Hebrew), 1251 (Cyrillic) and 20936 (Simplified Chinese, GB2312).
// Code page 0 means the ANSI code page of the program, which is 1252; any other number is
// treated as 1252 too.

#include <QByteArray>
#include <QString>

namespace CodePage {

constexpr int Ansi = 1252;

// Bytes to text. A byte that has no character in the page becomes the character with the same
// number (as Windows does for the unassigned bytes of its single-byte pages).
QString toUnicode(int codePage, const char* bytes, qsizetype length);
inline QString toUnicode(int codePage, const QByteArray& bytes)
{
    return toUnicode(codePage, bytes.constData(), bytes.size());
}

// Text to bytes. A character that the page cannot hold becomes '?'.
QByteArray fromUnicode(int codePage, QStringView text);

// The characters of `text` that the page cannot hold, each once, in the order they first occur.
QString missingCharacters(int codePage, QStringView text);
// The page's name for the user: "1252 (Western)".
QString pageName(int codePage);

} // namespace CodePage

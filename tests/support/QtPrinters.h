/*
 * Gives GoogleTest quoted, readable output for QString, QByteArray and QStringList values in
 * failure messages, and lets a QString be written to any std::ostream.
 */
#pragma once
// Readable GoogleTest output for Qt texts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
// Items are joined with " | " inside brackets, so an empty list prints as [].
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
inline std::ostream& operator<<(std::ostream& os, const QString& text) { return os << text.toStdString(); }

#pragma once
// One field of a comma-separated line as spreadsheets read it back.

#include <QByteArray>
#include <QString>

// Quoted when it holds a comma, a quote or a line break; a text that a spreadsheet would take for
// a formula (starting with =, +, - or @) gets a leading apostrophe, since panel texts come from
// the field.
inline QByteArray CsvField(const QString& text)
{
    QString field = text;
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field.front())) field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r'))
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field.toUtf8();
}

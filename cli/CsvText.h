#pragma once
// One field of a comma-separated line as spreadsheets read it back (see CsvCell).

#include "core/CommFunc.h"

#include <QByteArray>
#include <QString>

inline QByteArray CsvField(const QString& text) { return CsvCell(text, u',').toUtf8(); }

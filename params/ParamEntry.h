#pragma once
// The allowed characters of a parameter: the scan of its Range lines.

#include <QString>
#include <QStringList>

// Whether `range` (the parameter's Range lines) admits the character. The lines, each followed
// by a line break, are scanned as comma-separated items: "[a-b]" admits a to b by code, any
// other item only its second character ("'P'" admits P, "','" the comma). No item: rejected.
bool RangeAdmits(const QStringList& range, QChar key);

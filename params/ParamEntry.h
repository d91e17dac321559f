#pragma once
// What a parameter admits as typed text: its allowed characters, length and value bounds. The
// edit controls and the command-line tools apply the same rules.

#include <QString>
#include <QStringList>

class TParameter;

// Whether `range` (the parameter's Range lines) admits the character. The lines, each followed
// by a line break, are scanned as comma-separated items: "[a-b]" admits a to b by code, any
// other item only its second character ("'P'" admits P, "','" the comma). No item: rejected.
bool RangeAdmits(const QStringList& range, QChar key);

// The characters that apply to typed text: the Range, or "[0-9]" for an integer without one.
QStringList EffectiveRange(const TParameter& param);

// Why `text` cannot be written to the parameter as typed entry, or an empty text when it can:
// a character outside the range, more than MaxLength characters, an integer outside
// MinValue..MaxValue, or fewer than MinLength characters. Value-list parameters take the name
// of one of their lines.
QString EntryProblem(const TParameter& param, const QString& text);

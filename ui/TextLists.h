#pragma once
// A window's own texts kept as a lookup list of "text=number" lines, a child of the window: the
// translation renames the lines like those of any lookup list, and the window builds its labels
// from the list as it reads at that moment, so a built label follows the chosen language.

#include <QString>
#include <QStringList>

class QObject;
class TParameter;

// Makes the list `name` under `owner`: line i is texts[i] = i.
TParameter* AddTextList(QObject* owner, const QString& name, const QStringList& texts);
// The text of line `line` of `list` (without its "=number"); empty past its end.
QString TextListLine(const TParameter* list, int line);
// The same of the list `name` directly under `owner`.
QString TextListLine(const QObject* owner, const QString& name, int line);

#pragma once
// The fixed lists of the type 10/15 panel form: message texts, replacement lookup lines, user
// roles and device-type ranges. Lines are "name=value"; the name part is what is shown.

#include <QString>
#include <QStringList>

namespace WLe10Lists {

const QStringList& Msges();        // texts of messages and replacement lookup lines, 0..35
const QStringList& Desc();         // replacement lookup lines, 0..41
const QString& DescRange();        // default character range of display texts
const QStringList& UsersFText();   // user roles
const QStringList& MicSpeakHybr(); // the hybrid microphone choice
const QStringList& RegDType2W();   // device type names by high byte ranges "name=0xAA-0xBB"
const QStringList& DevSignMsgs();  // module table texts and the grid titles
const QString& DevSignDefaultRange(); // "Default 1=0": the default set when a panel names none

// The name part of a "name=value" line (the whole line when it has no '=').
QString LineName(const QString& line);
// The value part of a "name=value" line; -1 when there is none or it is not a number.
int LineValue(const QString& line);

} // namespace WLe10Lists

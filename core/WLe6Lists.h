#pragma once
// The fixed lists of the type 6/11 panel form. Lines are "name=value" as in WLe10Lists.

#include <QString>
#include <QStringList>

namespace WLe6Lists {

const QStringList& Msges();       // the first ten message texts, as the type 10/15 form has them
const QStringList& Desc();        // "LAN=2", "Extern=5", "Tone Follower=14"
const QString& DescRange();       // default character range of display texts
const QStringList& CoProt();      // the protocol lines of the form
const QStringList& Swinger();     // swinger choices
const QStringList& SwingerCP01(); // swinger choices while CP-01 is in force
const QStringList& UsersFText();  // user roles

} // namespace WLe6Lists

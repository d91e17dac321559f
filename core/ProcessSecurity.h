#pragma once
// Protection of the secrets a process holds (service passwords, panel and file pass codes).

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Turns core dumps off for this process and keeps other processes of the same user from reading
// its memory: a crash or a kill by signal leaves no file with the secrets in it. True when both
// took effect.
bool DisableCoreDumps();

// Overwrites a secret with zeros (in a way the compiler keeps) and empties it. Only a buffer this
// object alone holds is overwritten: Qt shares copies, and another holder's value must stay; a
// shared one is only let go.
void WipeBytes(QByteArray& secret);
void WipeString(QString& secret);

// The pass code in the first line of a pass-code file: read from at most PasscodeFileMostBytes
// bytes, so that a huge file or an endless device cannot hold the caller, and trimmed. Every
// buffer the reading used is wiped.
inline constexpr qint64 PasscodeFileMostBytes = 256;
struct PasscodeLine {
    bool found = false;  // false: the first line is longer than PasscodeFileMostBytes
    QByteArray passcode;
};
PasscodeLine ReadPasscodeLine(QIODevice& device);

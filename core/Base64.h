#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" fill) for template comments, template data and
// the service's binary fields.

#include <QByteArray>
#include <QByteArrayView>

// Base64 of `count` bytes of `bytes` from `start` on. With `lineBreaks` a line feed follows every
// 76 output characters, except at the very end. Raises std::out_of_range when the bytes asked for
// lie outside `bytes`.
QByteArray Base64Encode(QByteArrayView bytes, qsizetype start, qsizetype count, bool lineBreaks);

// Base64 of a whole 8-bit text, without line breaks.
QByteArray Base64Encode(const QByteArray& text);

// Decodes Base64 text. Carriage returns and line feeds are dropped first and only the low 7 bits of
// each character count; decoding stops after the first group of four that holds "=".
QByteArray Base64Decode(QByteArrayView text);

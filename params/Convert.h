#pragma once
// The standard text-to-integer conversion used throughout the program, and the error it raises.

#include <QString>
#include <stdexcept>

// Raised when a text is not a number where one is required.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message);
    QString text() const { return QString::fromUtf8(what()); }
};

// Parses a 32-bit integer: optional leading blanks, an optional sign, then decimal digits, or a
// hexadecimal number after "0x", "0X" or "$". Hexadecimal values up to 0xFFFFFFFF wrap into the
// negative range as a 32-bit pattern. Returns false for anything else (including trailing text).
bool TryStrToInt(QStringView text, int& value);

// As TryStrToInt, but raises EConvertError ("'abc' is not a valid integer value") on failure.
int StrToInt(QStringView text);

// As TryStrToInt, returning `fallback` for a text that is not a number.
int StrToIntDef(QStringView text, int fallback);

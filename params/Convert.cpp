/*
 * Converts text to 32-bit integers. TryStrToInt scans the text and checks its range, and StrToInt
 * and StrToIntDef wrap it: on failure the first raises EConvertError and the second returns the
 * fallback.
 */
#include "params/Convert.h"

EConvertError::EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Gives the value of a hexadecimal digit in either case, or -1. TryStrToInt then rejects any digit
// at or above the base, so "1a" fails as a decimal number.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

} // namespace

bool TryStrToInt(QStringView text, int& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is rejected here, and so is
    // an empty text.
    if (i >= n) return false;

    // Decimal values must fit a signed 32-bit integer; hexadecimal ones an unsigned 32-bit pattern.
    const unsigned long long limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    unsigned long long acc = 0;
    for (; i < n; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0 || d >= base) return false;
        acc = acc * base + d;
        if (acc > limit) return false;
    }
    const auto bits = static_cast<unsigned int>(acc);
    // The negation is done on the unsigned pattern, so "-2147483648" comes out in range. As a
    // hexadecimal example, "$FFFFFFFF" gives bits 0xFFFFFFFF and the value -1.
    value = negative ? static_cast<int>(0u - bits) : static_cast<int>(bits);
    return true;
}

int StrToInt(QStringView text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int StrToIntDef(QStringView text, int fallback)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

/*
 * Encodes a slice of bytes as Base64 through Qt's toBase64, optionally wrapping the output with
 * line feeds every 76 characters, and decodes Base64 text after dropping CR/LF, masking each
 * character to 7 bits and cutting the text at its first "=".
 */
#include "core/Base64.h"

#include <stdexcept>

QByteArray Base64Encode(QByteArrayView bytes, qsizetype start, qsizetype count, bool lineBreaks)
{
    // Compares count against the remaining size instead of adding start and count, so huge values
    // cannot overflow; e.g. size 10, start 8, count 3 throws because 3 > 2.
    if (start < 0 || count < 0 || start > bytes.size() || count > bytes.size() - start)
        throw std::out_of_range("Base64Encode: bytes outside the source");
    const QByteArray encoded = bytes.sliced(start, count).toByteArray().toBase64();
    if (!lineBreaks) return encoded;
    constexpr qsizetype lineLength = 76;
    QByteArray result;
    // One line feed per full 76-character line is an upper bound on the breaks added.
    result.reserve(encoded.size() + encoded.size() / lineLength);
    for (qsizetype at = 0; at < encoded.size(); at += lineLength) {
        if (at > 0) result += '\n';
        result += QByteArrayView(encoded).sliced(at, qMin(lineLength, encoded.size() - at));
    }
    return result;
}

QByteArray Base64Encode(const QByteArray& text)
{
    return text.toBase64();
}

QByteArray Base64Decode(QByteArrayView text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') clean += char(c & 0x7F);
    // Keep the groups up to and including the first one that holds "=", and of that group only
    // the characters before its first "=".
    const qsizetype fill = clean.indexOf('=');
    // Nothing after the first "=" reaches fromBase64, so data after a padded group is ignored.
    if (fill >= 0) clean.truncate(fill);
    return QByteArray::fromBase64(clean);
}

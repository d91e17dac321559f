#include "core/TerminalText.h"

namespace {

bool isBidiOrSeparator(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029;
}

bool isControl(char16_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

QString escaped(const QString& text, bool keepLineFeeds)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t c = ch.unicode();
        // A carriage return is kept only when a line feed follows it. A lone one, which could send
        // the cursor back to overprint the line, falls through and is escaped as \x0d.
        if (keepLineFeeds && (c == u'\n' || c == u'\t' || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')))
            shown += ch;
        else if (isControl(c))
            shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (isBidiOrSeparator(c))
            shown += QStringLiteral("\\u{%1}").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            shown += ch;
    }
    return shown;
}

} // namespace

QString EscapedForDisplay(const QString& text) { return escaped(text, false); }

QString EscapedLinesForDisplay(const QString& text) { return escaped(text, true); }

QString EscapedJsonForDisplay(const QString& json)
{
    QString shown;
    shown.reserve(json.size());
    for (const QChar ch : json) {
        const char16_t c = ch.unicode();
        // JSON's own writer has escaped the C0 controls inside strings; those left are its layout.
        if (c >= 0x7F && (isControl(c) || isBidiOrSeparator(c)))
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            shown += ch;
    }
    return shown;
}

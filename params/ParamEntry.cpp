/*
 * Decides whether a parameter's Range lines admit a character by scanning their joined text item
 * by item.
 */
#include "params/ParamEntry.h"

bool RangeAdmits(const QStringList& range, QChar key)
{
    QString text;
    for (const QString& line : range) text += line + QStringLiteral("\r\n");
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (size - pos >= 3) {
        qsizetype next;
        // Example: at "[0-9]", pos is on '[', pos + 1 is '0' and pos + 3 is '9'; after the test
        // the scan resumes after the next comma.
        if (pos + 4 < size && text[pos + 4] == u']') {  // "[a-b]"
            if (key >= text[pos + 1] && key <= text[pos + 3]) return true;
            next = pos + 5;
        } else {
            if (key == text[pos + 1]) return true;
            next = text[pos + 1] == u',' ? pos + 3 : pos + 1;  // "','" is the comma item
        }
        const qsizetype comma = text.indexOf(u',', next);
        if (comma < 0) break;
        pos = comma + 1;
    }
    return false;
}

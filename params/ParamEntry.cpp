#include "params/ParamEntry.h"

#include "params/Convert.h"
#include "params/Parameter.h"

bool RangeAdmits(const QStringList& range, QChar key)
{
    QString text;
    for (const QString& line : range) text += line + QStringLiteral("\r\n");
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (size - pos >= 3) {
        qsizetype next;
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

QStringList EffectiveRange(const TParameter& param)
{
    if (param.Range.isEmpty() && param.DataType == dtInteger) return {QStringLiteral("[0-9]")};
    return param.Range;
}

QString EntryProblem(const TParameter& param, const QString& text)
{
    if (!param.GetLookUpList().isEmpty()) {
        for (int line = 0; line < param.GetLookUpList().size(); ++line)
            if (param.GetLookUpName(line) == text && param.GetLookUpValue(line) >= 0) return {};
        return QStringLiteral("'%1' is not one of the values: %2")
            .arg(text, param.GetLookUpList().join(QStringLiteral(", ")));
    }
    const QStringList range = EffectiveRange(param);
    if (!range.isEmpty())
        for (QChar c : text)
            if (!RangeAdmits(range, c))
                return QStringLiteral("'%1' is not a valid character. The allowed range is %2.").arg(c).arg(range.first());
    if (param.MaxLength > 0 && text.size() > param.MaxLength)
        return QStringLiteral("At most %1 characters are allowed.").arg(param.MaxLength);
    const bool integer = param.DataType == dtInteger ||
                         (range == QStringList{QStringLiteral("[0-9]")} && param.MaxValue > 0);
    if (integer) {
        const int value = StrToIntDef(text.isEmpty() ? QStringLiteral("0") : text, INT_MIN);
        if (value == INT_MIN || value < param.MinValue || value > param.MaxValue)
            return QStringLiteral("Value Range: [%1 - %2]").arg(param.MinValue).arg(param.MaxValue);
    }
    if (param.MinLength != 0 && !text.isEmpty() && text.size() < param.MinLength)
        return QStringLiteral("At least %1 characters are needed.").arg(param.MinLength);
    return {};
}

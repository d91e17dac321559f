#include "core/WLeSharedRules.h"

#include "core/MessageTexts.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10Lists.h"
#include "params/Parameter.h"

#include <QRegularExpression>

namespace {

const QString kHexRange = QStringLiteral("[0-9],[A-F],[a-f]");

WLe10Verdict refuse(const QString& message)
{
    WLe10Verdict verdict;
    verdict.cancelled = true;
    verdict.message = message;
    return verdict;
}

} // namespace

WLe10EditSetup ProductionCellSetup(int item)
{
    WLe10EditSetup setup;
    setup.ownCheck = true;
    if (item <= kDecimalProductionRows) {
        // Up to three decimal digits, though the row stores two hexadecimal ones.
        setup.limits.maxLength = 3;
        setup.limits.firstRange = QStringLiteral("[0-9]");
        setup.hint = QStringLiteral("Value Range: [0 - 255]");
    } else {
        setup.limits.maxLength = 2;
        setup.limits.firstRange = kHexRange;
        setup.hint = QStringLiteral("Character Range: ") + kHexRange;
    }
    return setup;
}

WLe10Verdict ProductionBeforeUpdate(int item, QString& text)
{
    static const QRegularExpression dec(QStringLiteral("^[0-9]{1,3}$")), hex(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    if (item <= kDecimalProductionRows) {
        if (!dec.match(text).hasMatch() || text.toInt() > 255)
            return refuse(FillMarks(DefaultParEditMsgs()[PemBadValue], {text, QStringLiteral("0"), QStringLiteral("255")}));
        text = QStringLiteral("%1").arg(text.toInt(), 2, 16, QLatin1Char('0'));
    } else if (!hex.match(text).hasMatch()) {
        return refuse(FillMarks(DefaultParEditMsgs()[PemBadChar], {text, kHexRange}));
    }
    text = text.toUpper().rightJustified(2, u'0');
    return {};
}

bool IsFactoryDisplayRow(const QString& row)
{
    return row == QLatin1String("PrRTON") || row == QLatin1String("FaRfFrOff") || row == QLatin1String("FaPin") ||
           row == QLatin1String("FaSN");
}

QString FactoryDisplayText(const QString& row, int item, const QString& stored)
{
    if (row == QLatin1String("PrRTON") && item <= kDecimalProductionRows)
        return stored.isEmpty() ? QStringLiteral("0") : QString::number(stored.toInt(nullptr, 16));
    if (!stored.isEmpty()) return {};
    // An empty number shows its zeros, as the panel holds it.
    if (row == QLatin1String("PrRTON") || row == QLatin1String("FaRfFrOff")) return QStringLiteral("00");
    if (row == QLatin1String("FaPin")) return QStringLiteral("0000");
    if (row == QLatin1String("FaSN")) return QStringLiteral("000000");
    return {};
}

WLe10EditSetup AccountCellSetup(int protocol)
{
    WLe10EditSetup setup;
    setup.parEditMsgs.insert(PemTooShort, WLe10Lists::LineName(WLe10Lists::Msges().value(2)));
    const QString first = (protocol == 3 || protocol == 7) ? QStringLiteral("[0-9],[B-F]") : QStringLiteral("[0-9],[A-F]");
    setup.limits.firstRange = first;
    setup.hint = QStringLiteral("Character Range: ") + first;
    return setup;
}

QString RegisteredNumberHint(const TParameter& row)
{
    return row.Range.isEmpty() ? QString() : QStringLiteral("Character Range: ") + row.Range.first();
}

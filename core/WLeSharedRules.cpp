/*
 * Holds rules shared by the panel forms: production and factory display and entry, the account
 * editor setup, registered-number hints, and weekday schedules kept as a bit mask in an image
 * byte. A refused entry returns a cancelling verdict with a filled default message. Accepted
 * production entries are rewritten to two upper-case hexadecimal digits. Schedule entries are
 * written by the rule itself and reported through storedByRule.
 */
#include "core/WLeSharedRules.h"

#include "core/MessageTexts.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10Lists.h"
#include "params/DataInfo.h"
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
    // Items up to kDecimalProductionRows are entered in decimal.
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
        // "256" is refused for exceeding 255, and "1234" by the pattern.
        if (!dec.match(text).hasMatch() || text.toInt() > 255)
            return refuse(FillMarks(DefaultParEditMsgs()[PemBadValue], {text, QStringLiteral("0"), QStringLiteral("255")}));
        text = QStringLiteral("%1").arg(text.toInt(), 2, 16, QLatin1Char('0'));
    } else if (!hex.match(text).hasMatch()) {
        return refuse(FillMarks(DefaultParEditMsgs()[PemBadChar], {text, kHexRange}));
    }
    // Hexadecimal entries are padded and raised too: "a" becomes "0A".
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
    // A decimal production row shows its stored hexadecimal in decimal: "C8" shows "200", and
    // empty shows "0".
    if (row == QLatin1String("PrRTON") && item <= kDecimalProductionRows)
        return stored.isEmpty() ? QStringLiteral("0") : QString::number(stored.toInt(nullptr, 16));
    // A null result tells the caller to show a non-empty stored value as it is.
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
    // Protocols 3 and 7 exclude A as the first character.
    const QString first = (protocol == 3 || protocol == 7) ? QStringLiteral("[0-9],[B-F]") : QStringLiteral("[0-9],[A-F]");
    setup.limits.firstRange = first;
    setup.hint = QStringLiteral("Character Range: ") + first;
    return setup;
}

QString RegisteredNumberHint(const TParameter& row)
{
    // Uses the first entry of the row's range; an empty range gives an empty hint.
    return row.Range.isEmpty() ? QString() : QStringLiteral("Character Range: ") + row.Range.first();
}

namespace {

// The byte of item `item` of a one-byte row; null outside its image.
uint8_t* scheduleByte(const TParameter& row, int item)
{
    // Takes the item's address from GetAddress and checks it against the image buffer before
    // giving a pointer.
    QByteArray unused;
    const int address = row.GetAddress(item, unused);
    TDataInfo* image = row.DataInfo;
    if (!image || !image->hasBuffer() || address < 0 || address >= image->bufferSize()) return nullptr;
    return image->Buffer() + address;
}

} // namespace

// Bit 0 gives '1' through bit 6 giving '7', and bit 7 is ignored. Example: mask 0x05 gives "13".
QString WeekdayDigits(uint8_t mask)
{
    QString digits;
    for (int bit = 0; bit < 7; ++bit)
        if (mask & (1 << bit)) digits += QChar(u'1' + bit);
    return digits;
}

WLe10EditSetup ScheduleCellSetup()
{
    WLe10EditSetup setup;
    setup.ownCheck = true;
    setup.limits.maxLength = 7;
    setup.limits.firstRange = QStringLiteral("[1-7]");
    return setup;
}

QString ScheduleDigits(const TParameter& row, int item)
{
    const uint8_t* byte = scheduleByte(row, item);
    return byte ? WeekdayDigits(*byte) : QString();
}

WLe10Verdict StoreScheduleDigits(TParameter& row, int item, const QString& text)
{
    // Empty text passes and clears every day. Repeated digits count once, so "113" stores the same
    // mask as "13".
    static const QRegularExpression days(QStringLiteral("^[1-7]{0,7}$"));
    if (!days.match(text).hasMatch()) return refuse(FillMarks(DefaultParEditMsgs()[PemBadChar], {text, QStringLiteral("[1-7]")}));
    uint8_t mask = 0;
    // Example: "135" sets bits 0, 2 and 4, which gives 0x15.
    for (QChar c : text) mask |= uint8_t(1 << (c.digitValue() - 1));
    uint8_t* byte = scheduleByte(row, item);
    // If the item has no byte in the image, the entry is refused with the bad-character message.
    if (!byte) return refuse(FillMarks(DefaultParEditMsgs()[PemBadChar], {text, QStringLiteral("[1-7]")}));
    *byte = mask;
    // The byte was written directly, so the image's Modified flag is set here.
    row.DataInfo->Modified = true;
    WLe10Verdict verdict;
    // The verdict does not cancel, and it marks the value as already stored by the rule.
    verdict.storedByRule = true;
    return verdict;
}

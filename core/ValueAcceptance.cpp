/*
 * Decides whether a text may stand as the value of a parameter item. AcceptValue checks a whole
 * text: a value-list parameter against its line names, any other parameter key by key through
 * AcceptKey, then by length, then through AcceptEntry for integer range, minimum length and
 * clashes with peers. The first refusal ends the checks. FieldLimits lays per-field limits over
 * the row's own, and StoredValueValid and WriteLowestValidValue apply the same rules to what the
 * image holds.
 */
#include "core/ValueAcceptance.h"

#include "core/MessageTexts.h"
#include "params/Convert.h"
#include "params/ParamEntry.h"
#include "params/Parameter.h"

namespace {

ValueVerdict refused(ValueRefusal refusal, int message, QStringList marks)
{
    ValueVerdict verdict;
    verdict.refusal = refusal;
    verdict.message = message;
    verdict.marks = std::move(marks);
    return verdict;
}

// One text is a prefix of the other: they agree over the length of the shorter.
bool prefixRelated(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    return QStringView(a).left(n) == QStringView(b).left(n);
}

// The other value that `text` clashes with, if any.
const QString* clash(const QString& text, const DifferPeers& peers)
{
    if (peers.code == 0 || text.isEmpty()) return nullptr;
    // Prefix rules apply only to grid columns with code 'e', 'f' or 'g'; every other case compares
    // whole texts. Example with 'e': "12" clashes with "123" because the two agree over two
    // characters, while "0" or "00" reads as 0 and clashes with nothing.
    const bool prefix = peers.prefixRules && (peers.code == 'e' || peers.code == 'f' || peers.code == 'g');
    if (prefix && peers.code == 'e' && StrToIntDef(text, -1) == 0) return nullptr;  // zero codes never clash
    for (const QString& other : peers.values) {
        if (!prefix) {
            if (other == text) return &other;
            continue;
        }
        // An empty peer would be a prefix of every text, so it is skipped.
        if (other.isEmpty()) continue;
        // Under 'g', a text of two characters or fewer on either side never clashes, so "12" and
        // "123" pass.
        if (peers.code == 'g' && (text.size() <= 2 || other.size() <= 2)) continue;
        if (prefixRelated(text, other)) return &other;
    }
    return nullptr;
}

bool isInteger(const TParameter& param, const FieldLimits& limits)
{
    // A parameter whose whole range is the single line "[0-9]" and whose MaxValue is above 0 is
    // checked as an integer as well.
    return param.DataType == dtInteger ||
           (limits.Range(param) == QStringList{QStringLiteral("[0-9]")} && limits.MaxValue(param) > 0);
}

} // namespace

int FieldLimits::MinValue(const TParameter& param) const { return minValue.value_or(param.MinValue); }
int FieldLimits::MaxValue(const TParameter& param) const { return maxValue.value_or(param.MaxValue); }
int FieldLimits::MaxLength(const TParameter& param) const { return maxLength.value_or(param.MaxLength); }

QStringList FieldLimits::Range(const TParameter& param) const
{
    QStringList range = param.Range;
    if (!firstRange) return range;
    if (range.isEmpty())
        range << *firstRange;
    else
        range[0] = *firstRange;
    return range;
}

QStringList DefaultParEditMsgs()
{
    return {
        QStringLiteral("'?' is not a valid character. The allowed range is ?."),
        QStringLiteral("'?' is not a valid entry."),
        QStringLiteral("'?' is not a valid value! Enter a value from ? to ?."),
        QStringLiteral("No."),
        QStringLiteral("Only 2 digit Event Codes are acceptable."),
        QStringLiteral("Only 4 digit Access Codes/Account Numbers are acceptable."),
        QStringLiteral("Code \"?\" already exists. Enter a different code."),
    };
}

QString VerdictText(const ValueVerdict& verdict, const QStringList& texts)
{
    switch (verdict.refusal) {
    case ValueRefusal::None: return {};
    case ValueRefusal::NotInList:
        return QStringLiteral("'%1' is not one of the values: %2")
            .arg(verdict.text, verdict.marks.join(QStringLiteral(", ")));
    case ValueRefusal::TooLong:
        return QStringLiteral("At most %1 characters are allowed.").arg(verdict.marks.value(0));
    // Other refusals take the edit-box text at `message` with its '?' marks filled; an index
    // outside `texts`, such as -1, gives an empty text.
    default: return FillMarks(texts.value(verdict.message), verdict.marks);
    }
}

QStringList EffectiveRange(const TParameter& param, const FieldLimits& limits)
{
    const QStringList range = limits.Range(param);
    if (range.isEmpty() && param.DataType == dtInteger) return {QStringLiteral("[0-9]")};
    return range;
}

ValueVerdict AcceptKey(const TParameter& param, QChar key, const FieldLimits& limits)
{
    const QStringList range = EffectiveRange(param, limits);
    // An empty effective range admits every key.
    if (range.isEmpty() || RangeAdmits(range, key)) return {};
    const QStringList own = limits.Range(param);
    if (own.isEmpty())  // an integer without a range of its own
        return refused(ValueRefusal::BadCharacter, PemBadEntry, {QString(key)});
    return refused(ValueRefusal::BadCharacter, PemBadChar, {QString(key), own.first()});
}

ValueVerdict AcceptEntry(const TParameter& param, const QString& text, const DifferPeers& peers, const FieldLimits& limits)
{
    ValueVerdict verdict;
    verdict.text = text;
    if (isInteger(param, limits)) {
        // Example: an integer with limits 1 to 99 and an empty entry is checked as "0" and
        // refused, with marks "0", "1" and "99". Text that does not parse as an integer is refused
        // the same way.
        if (verdict.text.isEmpty()) verdict.text = QStringLiteral("0");
        int value = 0;
        const int low = limits.MinValue(param), high = limits.MaxValue(param);
        if (!TryStrToInt(verdict.text, value) || value > high || value < low) {
            verdict.refusal = ValueRefusal::OutOfRange;
            verdict.message = PemBadValue;
            verdict.marks = {verdict.text, QString::number(low), QString::number(high)};
            return verdict;
        }
    }
    // The minimum length binds only a non-empty entry; an empty one passes this check.
    if (param.MinLength != 0 && !verdict.text.isEmpty() && verdict.text.size() < param.MinLength) {
        verdict.refusal = ValueRefusal::TooShort;
        verdict.message = PemTooShort;
        return verdict;
    }
    if (const QString* other = clash(verdict.text, peers)) {
        verdict.refusal = ValueRefusal::Duplicate;
        verdict.message = PemDuplicate;
        // In a grid of 'e' codes the message names the code already there.
        verdict.marks = {peers.prefixRules && peers.code == 'e' ? *other : verdict.text};
    }
    return verdict;
}

ValueVerdict AcceptValue(const TParameter& param, const QString& text, const DifferPeers& peers, const FieldLimits& limits)
{
    const QStringList& lines = param.GetLookUpList();
    if (!lines.isEmpty()) {
        for (int line = 0; line < lines.size(); ++line)
            if (param.GetLookUpName(line) == text && param.GetLookUpValue(line) >= 0) {
                ValueVerdict verdict;
                verdict.text = text;
                return verdict;
            }
        ValueVerdict verdict = refused(ValueRefusal::NotInList, -1, lines);
        verdict.text = text;
        return verdict;
    }
    for (QChar c : text) {
        ValueVerdict verdict = AcceptKey(param, c, limits);
        if (!verdict.accepted()) {
            verdict.text = text;
            return verdict;
        }
    }
    const int maxLength = limits.MaxLength(param);
    // A maximum length of 0 or less sets no limit.
    if (maxLength > 0 && text.size() > maxLength) {
        ValueVerdict verdict = refused(ValueRefusal::TooLong, -1, {QString::number(maxLength)});
        verdict.text = text;
        return verdict;
    }
    return AcceptEntry(param, text, peers, limits);
}

bool StoredValueValid(TParameter& param, int item)
{
    QString text;
    param.UpdValues(text, item, 'R');
    // The check runs with no peers and no field limits, so only the row's own limits count and
    // duplicates never refuse a stored value.
    return AcceptValue(param, text).accepted();
}

int LowestValueLine(const TParameter& param)
{
    int lowest = -1;
    for (int line = 0; line < param.GetLookUpList().size(); ++line) {
        const int32_t value = param.GetLookUpValue(line);
        if (value >= 0 && (lowest < 0 || value < param.GetLookUpValue(lowest))) lowest = line;
    }
    return lowest;
}

void WriteLowestValidValue(TParameter& param, int item)
{
    QString text;
    if (!param.GetLookUpList().isEmpty()) {
        const int lowest = LowestValueLine(param);
        // A list with no line of value 0 or more is left unwritten.
        if (lowest < 0) return;
        param.LookUpIndex = lowest;
        text = param.GetLookUpName(lowest);
    } else if (isInteger(param, {})) {
        // An integer gets its MinValue, raised to 0 when it is negative: MinValue -5 writes "0"
        // and MinValue 3 writes "3". Any other parameter is written an empty text.
        text = QString::number(std::max(param.MinValue, 0));
    }
    param.UpdValues(text, item, 'W');
}

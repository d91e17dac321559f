#include "core/FieldEdit.h"

#include "core/DataModule.h"
#include "core/WLe10Derived.h"
#include "core/WLe6Derived.h"
#include "params/Convert.h"
#include "params/Parameter.h"

#include <algorithm>

namespace {

QString readItem(TParameter& param, int item)
{
    QString text;
    param.UpdValues(text, item, 'R');
    return text;
}

// The other items of the parameter as stored, for a cell whose duplicate rule is `code`.
DifferPeers storedPeers(TParameter& param, int item, int code)
{
    DifferPeers peers;
    peers.code = code;
    peers.prefixRules = true;
    if (!code) return peers;
    for (int other = 1; other <= param.ItemCount; ++other)
        if (other != item) peers.values << readItem(param, other);
    return peers;
}

FieldEditResult refusedWith(FieldEditResult result, const QString& message)
{
    result.written = false;
    result.message = message;
    result.kind = MsgKind::Warning;
    return result;
}

} // namespace

namespace {

// Packing a scratch value into its panel bytes, by form.
void packRow(const WLe10Context& rules, const QString& row) { PackDerived(row, rules.data, rules.state); }
void packRow(const WLe6Context& rules, const QString& row) { PackDerivedWLe6(row, rules.data); }

// The edit sequence over the rules of either panel form.
template <class Rules>
FieldEditResult applyEdit(const Rules* rules, TParameter& param, int item, const FieldEdit& edit, const WLe10Asker& ask)
{
    FieldEditResult result;
    const QString row = param.objectName();
    const bool withRules = rules && !rules->state.Loading;
    const QStringList& messages = edit.messages.isEmpty() ? DefaultParEditMsgs() : edit.messages;

    // Convert and select.
    QString text = withRules && edit.convert ? ConvertTyped(*rules, row, edit.text) : edit.text;
    if (withRules) result.setup = SelectCell(*rules, row, item);

    // Accept.
    if (!edit.accepted && !result.setup.ownCheck) {
        QStringList cellMessages = messages;
        for (auto it = result.setup.parEditMsgs.cbegin(); it != result.setup.parEditMsgs.cend(); ++it)
            if (it.key() >= 0 && it.key() < cellMessages.size()) cellMessages[it.key()] = it.value();
        const DifferPeers peers = edit.peers ? *edit.peers : storedPeers(param, item, result.setup.differCode);
        const ValueVerdict verdict = AcceptValue(param, text, peers, result.setup.limits);
        if (!verdict.accepted()) return refusedWith(result, VerdictText(verdict, cellMessages));
        text = verdict.text;
    }

    // Before-update.
    bool storedByRule = false;
    if (withRules) {
        const WLe10Asker answer = ask ? ask : [](const QString&) { return false; };
        const WLe10Verdict verdict = BeforeUpdate(*rules, row, item, text, answer, result.effects);
        if (verdict.cancelled) return refusedWith(result, verdict.message);
        result.message = verdict.message;
        result.kind = verdict.kind;
        storedByRule = verdict.storedByRule;
    }

    // Write: a value list first selects the chosen line (by the editor, or by its name).
    if (!storedByRule) {
        if (edit.listIndex >= 0) {
            param.LookUpIndex = edit.listIndex;
        } else {
            for (int line = 0; line < param.GetLookUpList().size(); ++line)
                if (param.GetLookUpName(line) == text) {
                    param.LookUpIndex = line;
                    break;
                }
        }
        try {
            param.UpdValues(text, item, 'W');
        } catch (const EConvertError&) {
            return refusedWith(result, ReplaceMark(messages.value(PemBadEntry), text));
        }
    }
    result.written = true;

    // After-update and pack.
    if (withRules) {
        AfterUpdate(*rules, row, item, result.effects);
        packRow(*rules, row);
    }
    return result;
}

} // namespace

FieldEditResult ApplyFieldEdit(const WLe10Context* rules, TParameter& param, int item, const FieldEdit& edit,
                               const WLe10Asker& ask)
{
    return applyEdit(rules, param, item, edit, ask);
}

FieldEditResult ApplyFieldEdit(const WLe6Context* rules, TParameter& param, int item, const FieldEdit& edit,
                               const WLe10Asker& ask)
{
    return applyEdit(rules, param, item, edit, ask);
}

bool FieldValueAccepted(const WLe10Context& rules, TParameter& param, int item)
{
    // The device-type column reads the bytes of the registered number beside it and names their
    // type; it is never typed, so there is no entry to accept (its table is no character range).
    if (param.objectName() == QLatin1String("RegDType")) return true;
    const WLe10EditSetup setup = SelectCell(rules, param.objectName(), item);
    if (setup.ownCheck) return true;
    return AcceptValue(param, readItem(param, item), storedPeers(param, item, setup.differCode), setup.limits).accepted();
}

FieldEditResult WriteLowestAccepted(const WLe10Context& rules, TParameter& param, int item)
{
    const WLe10EditSetup setup = SelectCell(rules, param.objectName(), item);
    FieldEdit edit;
    if (!param.GetLookUpList().isEmpty()) {
        const int lowest = LowestValueLine(param);
        if (lowest < 0) return {};
        edit.text = param.GetLookUpName(lowest);
        edit.listIndex = lowest;
    } else {
        // The lowest number that no other item holds already (codes must differ), a code of a
        // fixed length with its leading zeros.
        const int low = std::max(setup.limits.MinValue(param), 0);
        for (int value = low; value <= low + param.ItemCount; ++value) {
            edit.text = QString::number(value).rightJustified(param.MinLength, u'0');
            const FieldEditResult result = ApplyFieldEdit(&rules, param, item, edit);
            if (result.written) return result;
        }
        return {};
    }
    return ApplyFieldEdit(&rules, param, item, edit);
}

#include "core/FieldEdit.h"

#include "core/DataModule.h"
#include "core/WLe10Derived.h"
#include "params/Convert.h"
#include "params/Parameter.h"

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

FieldEditResult ApplyFieldEdit(const WLe10Context* rules, TParameter& param, int item, const FieldEdit& edit,
                               const WLe10Asker& ask)
{
    FieldEditResult result;
    const QString row = param.objectName();
    const bool withRules = rules && !rules->state.Loading;

    // Convert and select.
    QString text = withRules && edit.convert ? ConvertTyped(*rules, row, edit.text) : edit.text;
    if (withRules) result.setup = SelectCell(*rules, row, item);

    // Accept.
    if (!edit.accepted && !result.setup.ownCheck) {
        QStringList messages = edit.messages.isEmpty() ? DefaultParEditMsgs() : edit.messages;
        for (auto it = result.setup.parEditMsgs.cbegin(); it != result.setup.parEditMsgs.cend(); ++it)
            if (it.key() >= 0 && it.key() < messages.size()) messages[it.key()] = it.value();
        const DifferPeers peers = edit.peers ? *edit.peers : storedPeers(param, item, result.setup.differCode);
        const ValueVerdict verdict = AcceptValue(param, text, peers, result.setup.limits);
        if (!verdict.accepted()) return refusedWith(result, VerdictText(verdict, messages));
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
            const QStringList messages = edit.messages.isEmpty() ? DefaultParEditMsgs() : edit.messages;
            return refusedWith(result, ReplaceMark(messages.value(PemBadEntry), text));
        }
    }
    result.written = true;

    // After-update and pack.
    if (withRules) {
        AfterUpdate(*rules, row, item, result.effects);
        PackDerived(row, rules->data, rules->state);
    }
    return result;
}

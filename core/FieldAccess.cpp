#include "core/FieldAccess.h"

#include "core/FormFieldWalk.h"
#include "core/WLe10State.h"
#include "params/DataInfo.h"
#include "params/ParamMap.h"
#include "params/Parameter.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Whether `control` is enabled; the reason of its disabling when not.
bool controlEnabled(const WLe10State& state, const QString& control, QString& because)
{
    if (state.IsEnabled(control)) return true;
    because = state.disabledBy.value(control);
    return false;
}

} // namespace

FieldAccess FieldAccessOf(const QList<FormField>& walk, const WLe10State& state, const TParameter& param, int item)
{
    FieldAccess access;
    for (const FormField& field : walk) {
        const qsizetype column = field.parameters.indexOf(&param);
        if (column < 0) continue;
        const bool inField = !field.grid ? item == 1 : item >= 1 && item <= std::min(field.rows, std::max(1, int(param.ItemCount)));
        if (!inField) continue;
        access.shown = true;
        access.control = field.control;
        QString because;
        // Pages are shown or hidden, never disabled (a page may share its name with a grid, as
        // "HA" does): the group and the control decide.
        const bool enabled = (field.groupName.isEmpty() || controlEnabled(state, field.groupName, because)) &&
                             controlEnabled(state, field.control, because);
        if (!enabled) {
            // A grid disabled because none of its rows takes entries names no field itself; the
            // item's own cell names what disables it.
            const QString cellCause =
                field.grid ? state.disabledBy.value(WLe10State::CellKey(field.control, int(column) + 1, item)) : QString();
            access.disabledBy = because.isEmpty() ? cellCause : because;
            return access;
        }
        if (field.grid && !state.IsCellEnabled(field.control, int(column) + 1, item)) {
            access.disabledBy = state.disabledBy.value(WLe10State::CellKey(field.control, int(column) + 1, item));
            return access;
        }
        access.enabled = true;
        return access;
    }
    return access;
}

QString FieldDisabledText(const FieldAccess& access, const QString& name, const TParamMap& map)
{
    if (!access.shown || access.enabled) return {};
    if (access.disabledBy.isEmpty()) return QStringLiteral("%1 is disabled on the form").arg(name);
    if (access.disabledBy == kDisabledOnThisPanel)
        return QStringLiteral("%1 is disabled on the form %2").arg(name, kDisabledOnThisPanel);
    // "Row" or "Row[item]": the field is named as given, its value as the form shows it.
    static const QRegularExpression itemForm(QStringLiteral("^(\\w+)\\[(\\d+)\\]$"));
    const QRegularExpressionMatch match = itemForm.match(access.disabledBy);
    const QString row = match.hasMatch() ? match.captured(1) : access.disabledBy;
    const int item = match.hasMatch() ? match.captured(2).toInt() : 1;
    TParameter* driver = map.Param(row);
    QString value;
    if (driver && driver->DataInfo && driver->DataInfo->hasBuffer()) driver->UpdValues(value, item, 'R');
    if (!driver) return QStringLiteral("%1 is disabled on the form by %2").arg(name, access.disabledBy);
    return QStringLiteral("%1 is disabled while %2 is %3").arg(name, access.disabledBy, value.isEmpty() ? QStringLiteral("empty") : value);
}

QString FieldItemName(const TParameter& param, int item)
{
    return param.ItemCount > 1 ? QStringLiteral("%1[%2]").arg(param.objectName()).arg(item) : param.objectName();
}

namespace {

// The bits of one byte that an item owns, from its mask text ("00111000"); all of them without one.
uint8_t maskByte(const QByteArray& mask)
{
    if (mask.size() != 8) return 0xFF;
    uint8_t m = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (mask[bit] == '1') m |= uint8_t(0x80 >> bit);
    return m;
}

// The bytes of item `item` of `param` and the bits it owns in each.
struct ItemBytes {
    int address = 0;
    int length = 1;
    uint8_t mask = 0xFF;  // for a one-byte item; longer items own whole bytes
};

ItemBytes itemBytes(const TParameter& param, int item)
{
    QByteArray mask;
    ItemBytes b;
    b.address = param.GetAddress(item, mask);
    b.length = std::max(1, int(param.GetByteLength()));
    b.mask = b.length == 1 ? maskByte(mask) : uint8_t(0xFF);
    return b;
}

bool itemChanged(const ItemBytes& b, const uint8_t* now, const QByteArray& before, int size)
{
    for (int k = 0; k < b.length; ++k) {
        const int a = b.address + k;
        if (a < 0 || a >= size) return false;
        if ((now[a] ^ uint8_t(before[a])) & b.mask) return true;
    }
    return false;
}

// Puts back the bits of the item that no item the form takes owns as well (two rows may read
// the same bits); true when any bit went back.
bool putBack(const ItemBytes& b, uint8_t* now, const QByteArray& before, const std::vector<uint8_t>& taken, int size)
{
    bool any = false;
    for (int k = 0; k < b.length; ++k) {
        const int a = b.address + k;
        if (a < 0 || a >= size) break;
        const uint8_t bits = b.mask & ~taken[size_t(a)] & (now[a] ^ uint8_t(before[a]));
        if (!bits) continue;
        now[a] = uint8_t((now[a] & ~bits) | (uint8_t(before[a]) & bits));
        any = true;
    }
    return any;
}

} // namespace

QList<RefusedItem> RevertItemsTheFormRefuses(const TParamMap& map, TDataInfo& image, const QByteArray& before,
                                             const QList<FormField>& walk, const WLe10State& state)
{
    QList<RefusedItem> refused;
    if (!image.hasBuffer() || before.size() != image.bufferSize()) return refused;
    uint8_t* now = image.Buffer();
    const int size = image.bufferSize();
    // Judged all at once on the written image, then put back: putting one back must not change
    // the judgement of another.
    std::vector<uint8_t> taken(size_t(size), 0);  // per byte, the bits of items the form takes
    std::vector<std::pair<ItemBytes, RefusedItem>> toRevert;
    std::vector<bool> shownToRevert;
    for (TParameter* param : map.Rows()) {
        if (param->DataInfo != &image) continue;
        for (int item = 1; item <= std::max(1, int(param->ItemCount)); ++item) {
            const ItemBytes bytes = itemBytes(*param, item);
            const FieldAccess access = FieldAccessOf(walk, state, *param, item);
            if (access.takesEntry()) {
                for (int k = 0; k < bytes.length; ++k)
                    if (const int a = bytes.address + k; a >= 0 && a < size) taken[size_t(a)] |= bytes.mask;
                continue;
            }
            if (!itemChanged(bytes, now, before, size)) continue;
            const QString name = FieldItemName(*param, item);
            const QString reason = access.shown ? FieldDisabledText(access, name, map)
                                                : QStringLiteral("%1 is not shown on the form").arg(name);
            toRevert.push_back({bytes, {name, reason}});
            shownToRevert.push_back(access.shown);
        }
    }
    // Where a hidden row and a shown one read the same bits, the shown field is the one named:
    // its reason is what the form shows.
    std::vector<size_t> order(toRevert.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_partition(order.begin(), order.end(), [&](size_t k) { return shownToRevert[k]; });
    for (size_t k : order) {
        const auto& [bytes, item] = toRevert[k];
        if (putBack(bytes, now, before, taken, size)) refused << item;
    }
    if (!refused.isEmpty()) image.Modified = true;
    return refused;
}

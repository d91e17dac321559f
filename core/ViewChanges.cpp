#include "core/ViewChanges.h"

#include "core/ChangeTracking.h"
#include "core/DataModule.h"
#include "core/FormFieldWalk.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"

namespace {

// One item of a field: its parameter, the item number and how the line names it.
struct FieldItem {
    const FormField* field;
    TParameter* parameter;
    int item;
    QString name;
};

QString caption(const TParameter& parameter)
{
    const QString own = parameter.ParamName.trimmed();
    return own.isEmpty() ? parameter.objectName() : own;
}

QList<FieldItem> itemsOf(const QList<FormField>& walk)
{
    QList<FieldItem> items;
    for (const FormField& field : walk) {
        if (!field.grid) {
            if (TParameter* p = field.parameters.value(0)) items << FieldItem{&field, p, 1, caption(*p)};
            continue;
        }
        for (int row = 1; row <= field.rows; ++row)
            for (TParameter* p : field.parameters)
                if (row <= std::max(1, int(p->ItemCount)))
                    items << FieldItem{&field, p, row + GridColumnItemShift(*field.parameters.first(), *p),
                                       caption(*p) + u' ' + QString::number(row)};
    }
    return items;
}

// The value as a box shows it; check boxes read "Checked" or "Unchecked".
QString displayText(TParameter& parameter, int item)
{
    if (!parameter.DataInfo || !parameter.DataInfo->hasBuffer()) return {};
    if (parameter.DataType == dtCheckBox)
        return parameter.GetIntValue(item) == 1 ? QStringLiteral("Checked") : QStringLiteral("Unchecked");
    QString text;
    parameter.UpdValues(text, item, 'R');
    return text;
}

} // namespace

std::optional<QList<ChangeLine>> ViewChangesLines(TChangeTracker& tracker, const QList<FormField>& walk)
{
    TData1& data = tracker.Data();
    tracker.HoleList = data.RangesFor(data.PanelVersion, 4);
    if (!tracker.CollectChanges(2)) return std::nullopt;

    const QList<FieldItem> items = itemsOf(walk);
    QStringList now;
    for (const FieldItem& i : items) now << displayText(*i.parameter, i.item);

    // The old values: ParData holds the reference and Temp the scratch values derived from it.
    QStringList before;
    QByteArray reference = data.ReferenceImage;
    QByteArray scratch(data.Temp->bufferSize(), '\0');
    {
        const ImageBufferSwap parData(*data.ParData, reference);
        const ImageBufferSwap temp(*data.Temp, scratch, data.Temp->hasBuffer());
        if (tracker.DeriveTemp) tracker.DeriveTemp(data);
        for (const FieldItem& i : items) before << displayText(*i.parameter, i.item);
    }

    QList<ChangeLine> lines;
    for (int k = 0; k < items.size(); ++k)
        if (now[k].trimmed() != before[k].trimmed())
            lines << ChangeLine{items[k].field->group, items[k].name, now[k], before[k]};
    return lines;
}

QList<ChangeRow> ChangeRows(const QList<ChangeLine>& lines)
{
    QList<ChangeRow> rows;
    QString lastGroup;
    for (const ChangeLine& line : lines) {
        if (line.group.isEmpty()) {
            rows << ChangeRow{line.item, line.now, line.before};
            continue;
        }
        if (line.group != lastGroup) rows << ChangeRow{line.group, {}, {}, true};
        lastGroup = line.group;
        rows << ChangeRow{QStringLiteral("    ") + line.item, line.now, line.before};
    }
    return rows;
}

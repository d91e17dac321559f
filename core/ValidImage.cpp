#include "core/ValidImage.h"

#include "core/DataModule.h"
#include "core/FieldEdit.h"
#include "core/FormFieldWalk.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10Derived.h"
#include "core/WLe10Layout.h"
#include "core/WLe10Rules.h"
#include "core/FormLayout.h"
#include "core/WLe6Layout.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "params/PanelTypes.h"
#include "params/Parameter.h"

namespace {

bool hasForm10(const TData1& data) { return data.PanelType == ptWLe10 || data.PanelType == ptWLe15; }
bool hasForm6(const TData1& data) { return data.PanelType == ptWLess6 || data.PanelType == ptWLess11; }

// The communication timeout is a count of seconds that the type 10/15 form edits as minutes and
// seconds: its limits are seconds, not its hexadecimal text. The form's own pass sets it.
bool editedAsMinutesAndSeconds(const TData1& data, const TParameter& row)
{
    return hasForm10(data) && row.objectName() == QLatin1String("CoSDC_TOut");
}

QString itemText(TParameter& param, int item)
{
    QString text;
    param.UpdValues(text, item, 'R');
    return text;
}

QString refusal(TParameter& param, int item)
{
    return QStringLiteral("%1[%2]=\"%3\"").arg(param.objectName()).arg(item).arg(itemText(param, item));
}

} // namespace

void LoadFormForValidity(const ParamMapSet& maps, TData1& data, WLe10State& state)
{
    if (hasForm6(data)) {
        // The type 6/11 form's load lays the map out (lists, moved rows); a type 11 panel is a
        // CP-01 panel. What it decided about the controls is kept for the walk.
        if (!data.Temp->hasBuffer()) data.Temp->allocateBuffer();
        WLe6State loaded;
        loaded.CP01Panel = data.PanelType == ptWLess11;
        LoadWLe6(maps, data, loaded, {.internalMode = true});
        AfterLoadWLe6(maps, data, loaded);
        state = loaded;
        return;
    }
    if (!hasForm10(data)) return;
    if (!data.Temp->hasBuffer()) data.Temp->allocateBuffer();
    LoadWLe10(maps, data, state, {.internalMode = true});
    AfterLoadWLe10(maps, data, state);
}

void WriteLowestValidImage(const ParamMapSet& maps, TData1& data, WLe10State& state)
{
    for (TParameter* row : maps.forType(data.PanelType).Rows()) {
        if (row->DataInfo != data.ParData || editedAsMinutesAndSeconds(data, *row)) continue;
        for (int item = 1; item <= row->ItemCount; ++item)
            if (!StoredValueValid(*row, item)) WriteLowestValidValue(*row, item);
    }
    if (!hasForm10(data)) return;
    SpreadDerived(data, state);
    const WLe10Context rules{maps, data, state};
    for (const FormField& field : WLe10FieldWalk(*maps.wle10, state))
        for (TParameter* param : field.parameters)
            for (int item = 1; item <= (field.grid ? field.rows : 1); ++item)
                if (!FieldValueAccepted(rules, *param, item)) WriteLowestAccepted(rules, *param, item);
}

QStringList RefusedFieldValues(const ParamMapSet& maps, TData1& data, WLe10State& state)
{
    QStringList refused;
    if (hasForm10(data)) {
        const WLe10Context rules{maps, data, state};
        for (const FormField& field : WLe10FieldWalk(*maps.wle10, state))
            for (TParameter* param : field.parameters)
                for (int item = 1; item <= (field.grid ? field.rows : 1); ++item)
                    if (!FieldValueAccepted(rules, *param, item)) refused << refusal(*param, item);
        return refused;
    }
    // The page's grids also chain scratch columns (Temp) that no panel byte fills; only what the
    // image holds is the image's to answer for. The type 6/11 form's device-type column names the
    // type of the registered number beside it: it is never typed, so there is nothing to check.
    const QList<FormField> walk = hasForm6(data) ? LayoutFieldWalk(FormLayout::WLe6(), *maps.wless, state)
                                                 : ParamListFieldWalk(maps.forType(data.PanelType), *data.ParData);
    for (const FormField& field : walk)
        for (TParameter* param : field.parameters)
            for (int item = 1; param->DataInfo == data.ParData && item <= (field.grid ? field.rows : 1); ++item)
                if (param->objectName() != QLatin1String("RegDType") && !StoredValueValid(*param, item))
                    refused << refusal(*param, item);
    return refused;
}

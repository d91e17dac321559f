/*
 * Builds the widget-free list of a panel form's shown fields and answers questions against that
 * list. LayoutFieldWalk goes through a FormLayout's pages, groups and items in order. It drops
 * whatever the loading state hides and any item whose map row is unknown. ParamListFieldWalk
 * instead lists the rows the parameter list page shows, boxes before tables. HostedFormFieldWalk
 * and HostedFormDeriveStep pick between these by panel type, and FieldShown and WalkParameters
 * only read a finished walk, so it must be built from the same state the form was loaded with.
 */
#include "core/FormFieldWalk.h"

#include "core/DataModule.h"
#include "core/FormLayout.h"
#include "core/WLe10Derived.h"
#include "core/WLe10State.h"
#include "core/WLe6Derived.h"
#include "core/WLe6State.h"
#include "params/PanelTypes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QSet>

namespace {

// A grid's columns: its first row and the rows chained after it.
QList<TParameter*> columnChain(TParameter* first)
{
    QList<TParameter*> columns;
    QSet<const TParameter*> seen;
    // The seen set ends the chain if NextColParam links lead back to an earlier column, so a
    // looping chain yields each column once instead of never ending.
    for (TParameter* p = first; p && !seen.contains(p); p = p->NextColParam) {
        seen.insert(p);
        columns << p;
    }
    return columns;
}

} // namespace

int GridColumnItemShift(const TParameter& first, const TParameter& column)
{
    // Only a column named "RegDType" that is not the first column can be shifted.
    if (column.objectName() != QLatin1String("RegDType") || &column == &first) return 0;
    // Both columns must share the image and a positive item stride; a stride of zero or less gives
    // 0, which also keeps the division below safe.
    if (column.DataInfo != first.DataInfo || column.ItemOffset <= 0 || column.ItemOffset != first.ItemOffset) return 0;
    const int distance = first.Address - column.Address;
    // Example: first at Address 120, column at 100, stride 10 gives distance 20 and a shift of 2;
    // a first column at or before the column, or a gap that is not whole items, gives 0.
    if (distance <= 0 || distance % column.ItemOffset != 0) return 0;
    return distance / column.ItemOffset;
}

ParamListRows ShownParamListRows(const TParamMap& map, const TDataInfo& image)
{
    // The first pass collects every row that another row of this image names as its next column,
    // so the second pass lists each table once, by its first column.
    QSet<const TParameter*> followers;
    for (const TParameter* row : map.Rows())
        if (row->DataInfo == &image && row->NextColParam) followers.insert(row->NextColParam);
    ParamListRows rows;
    for (TParameter* row : map.Rows()) {
        if (row->DataInfo != &image || followers.contains(row)) continue;
        // Only a one-item row with no following column is a box; a one-item row that starts a
        // chain is still a table.
        if (row->ItemCount == 1 && !row->NextColParam)
            rows.singles << row;
        else
            rows.tables << row;
    }
    return rows;
}

QList<FormField> WLe10FieldWalk(const TParamMap& map, const WLe10State& state)
{
    return LayoutFieldWalk(FormLayout::WLe10(), map, state);
}

QList<FormField> WLe6FieldWalk(const TParamMap& map, const WLe6State& state)
{
    return LayoutFieldWalk(FormLayout::WLe6(), map, state);
}

std::function<void(TData1&)> WLe6DeriveStep()
{
    return [](TData1& d) { SpreadDerivedWLe6(d); };
}

QList<FormField> LayoutFieldWalk(const FormLayout& layout, const TParamMap& map, const WLe10State& state)
{
    QList<FormField> walk;
    for (const FormLayoutPage& page : layout.pages) {
        // Visibility is tested at page, group and item level, and hiding a level drops everything
        // below it.
        if (!state.IsVisible(page.caption)) continue;
        for (const FormLayoutGroup& group : page.groups) {
            if (!state.IsVisible(group.name)) continue;
            // A caption that loading put in labelText replaces the layout's group caption.
            const QString groupCaption = state.labelText.value(group.name, group.caption).trimmed();
            for (const FormLayoutItem& item : group.items) {
                // Labels, hidden boxes and buttons never enter the walk, even when visible; fields
                // and pairs become boxes.
                if (item.kind == FormLayoutItem::Label || item.kind == FormLayoutItem::Hidden || item.kind == FormLayoutItem::Button)
                    continue;
                if (!state.IsVisible(item.name)) continue;
                const bool grid = item.kind == FormLayoutItem::Grid;
                // Loading may rebind a box through boundTo, falling back to its layout row; a grid
                // always uses its layout row. A name the map does not know gives no field.
                TParameter* row = map.Param(grid ? item.row : state.boundTo.value(item.name, item.row));
                if (!row) continue;
                FormField field{item.name, groupCaption, grid, 1, grid ? columnChain(row) : QList<TParameter*>{row},
                                group.name, page.caption};
                // A row count that loading set counts the heading row as the grids do.
                if (grid)
                    field.rows = state.rowCount.contains(item.name) ? std::max(1, state.rowCount.value(item.name) - 1)
                                                                    : std::max(1, int(row->ItemCount));
                walk << field;
            }
        }
    }
    return walk;
}

QList<FormField> ParamListFieldWalk(const TParamMap& map, const TDataInfo& image)
{
    const ParamListRows rows = ShownParamListRows(map, image);
    QList<FormField> walk;
    // Every single setting goes into one "Settings" group with no group name or page; each table
    // becomes a grid named after its first row plus "Grd".
    for (TParameter* row : rows.singles)
        walk << FormField{row->objectName(), QStringLiteral("Settings"), false, 1, {row}};
    for (TParameter* row : rows.tables)
        walk << FormField{row->objectName() + QStringLiteral("Grd"), {}, true, std::max(1, int(row->ItemCount)),
                          columnChain(row)};
    return walk;
}

QList<FormField> HostedFormFieldWalk(const ParamMapSet& maps, const TData1& data, const WLe10State& state)
{
    // Types 6 and 11 use the type 6/11 layout but read the same WLe10State; any other type falls
    // back to the parameter list page for the data's ParData image.
    if (data.PanelType == ptWLe10 || data.PanelType == ptWLe15) return WLe10FieldWalk(*maps.wle10, state);
    if (data.PanelType == ptWLess6 || data.PanelType == ptWLess11) return LayoutFieldWalk(FormLayout::WLe6(), *maps.wless, state);
    return ParamListFieldWalk(maps.forType(data.PanelType), *data.ParData);
}

std::function<void(TData1&)> HostedFormDeriveStep(const TData1& data, const WLe10State& state)
{
    if (data.PanelType == ptWLess6 || data.PanelType == ptWLess11) return WLe6DeriveStep();
    // Types 6/11 are tested first; every type other than 10/15 after that gets an empty function.
    if (data.PanelType != ptWLe10 && data.PanelType != ptWLe15) return {};
    return [&state](TData1& d) { SpreadDerived(d, state); };
}

bool FieldShown(const QList<FormField>& walk, const TParameter& param, int item)
{
    for (const FormField& field : walk) {
        if (!field.parameters.contains(&param)) continue;
        // A box matches only item 1; a grid matches items 1 up to the smaller of its shown rows
        // and the parameter's ItemCount. Example: 8 shown rows and 5 items accept items 1 to 5
        // only. A match in any field that holds the parameter is enough.
        if (!field.grid ? item == 1 : item >= 1 && item <= std::min(field.rows, std::max(1, int(param.ItemCount))))
            return true;
    }
    return false;
}

QList<TParameter*> WalkParameters(const QList<FormField>& walk)
{
    QList<TParameter*> parameters;
    // Grid columns come in chain order, and a parameter held by several fields appears once per
    // field.
    for (const FormField& field : walk) parameters << field.parameters;
    return parameters;
}

/*
 * Saves and restores the marks on a form's fields. ReadFormMarks walks the field list and records
 * each marked single box by name and each grid's marked cells, and ShowFormMarks walks a list to
 * put them back. Controls are looked up on the form by object name each time, so a field whose
 * control is absent is skipped.
 */
#include "panelforms/FormMarks.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/FormFieldWalk.h"
#include "panelforms/PanelForm.h"

namespace {

// The form's box of that name (a grid's own editor is not a box of the form).
TParEdit* boxNamed(const TPanelForm& form, const QString& name)
{
    // A grid's child editor may share the box's name, so children parented by a grid are passed
    // over.
    for (TParEdit* box : form.findChildren<TParEdit*>(name))
        if (!qobject_cast<TParamGrid*>(box->parentWidget())) return box;
    return nullptr;
}

TParamGrid* gridNamed(const TPanelForm& form, const QString& name) { return form.findChild<TParamGrid*>(name); }

} // namespace

FormMarks ReadFormMarks(const TPanelForm& form, const QList<FormField>& walk)
{
    FormMarks marks;
    for (const FormField& field : walk) {
        if (!field.grid) {
            if (const TParEdit* box = boxNamed(form, field.control); box && box->Marked) marks.boxes.insert(field.control);
            continue;
        }
        const TParamGrid* grid = gridNamed(form, field.control);
        if (!grid) continue;
        QSet<std::pair<int, int>> cells;
        // Counting starts at 1 to skip the grid's fixed column and fixed row.
        for (int col = 1; col < grid->ColCount(); ++col)
            for (int row = 1; row < grid->RowCount(); ++row)
                if (grid->IsCellMarked(col, row)) cells.insert({col, row});
        // Only grids with at least one marked cell get an entry.
        if (!cells.isEmpty()) marks.cells.insert(field.control, cells);
    }
    return marks;
}

void ShowFormMarks(TPanelForm& form, const QList<FormField>& walk, const FormMarks& marks)
{
    for (const FormField& field : walk) {
        if (!field.grid) {
            if (TParEdit* box = boxNamed(form, field.control)) {
                // Boxes not in the saved set are unmarked.
                box->Marked = marks.boxes.contains(field.control);
                if (box->Marked) box->update();
            }
            continue;
        }
        TParamGrid* grid = gridNamed(form, field.control);
        const auto cells = marks.cells.constFind(field.control);
        // Grids with no saved cells are left as they are.
        if (!grid || cells == marks.cells.cend() || cells->isEmpty()) continue;
        for (const auto& [col, row] : *cells) grid->CellSetMarked(col, row, false, true);
        grid->viewport()->update();
    }
}

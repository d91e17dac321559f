#pragma once
// The marks on the hosted panel form's controls, exchanged with change tracking (SyncMarks): the
// marked boxes and grid cells of the fields of the form's walk.

#include "core/ChangeTracking.h"

#include <QList>

class TPanelForm;
struct FormField;

// The marks the form's boxes and grid cells show, for the fields of `walk`.
FormMarks ReadFormMarks(const TPanelForm& form, const QList<FormField>& walk);

// Shows `marks` on the form: every box of the walk is marked or not as `marks` says and repainted
// when marked; the cells in `marks` are marked, and each grid with a marked cell is repainted once.
void ShowFormMarks(TPanelForm& form, const QList<FormField>& walk, const FormMarks& marks);

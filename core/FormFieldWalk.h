#pragma once
// The fields of the hosted panel form in tab order, without widgets: what change tracking, marks
// and the list of changes walk. The type 10/15 and type 6/11 forms' walks come from their layout
// tables with the visibility that loading decided; the families shown by the parameter list page
// walk the rows that page shows. The window and the command-line tool take the same walk, so both
// collect the same items.

#include <QList>
#include <QString>
#include <functional>

class TData1;
class TDataInfo;
class TParameter;
class TParamMap;
struct ParamMapSet;
struct WLe10State;
struct WLe6State;
struct FormLayout;

// One shown field: a box (one parameter) or a grid (its columns in order).
struct FormField {
    QString control;  // the box or grid name on the form
    QString group;    // the caption of the group that holds it; empty: none
    bool grid = false;
    int rows = 1;     // a grid's data rows (from 1)
    QList<TParameter*> parameters;
    QString groupName;  // the component name of that group (its enabling holds for the field)
    QString page;       // the caption of the page that holds it
};

// The rows the parameter list page shows for `image`, in map order: single settings as boxes and
// the first column of each table (a row that continues another row's table is not listed).
struct ParamListRows {
    QList<TParameter*> singles;
    QList<TParameter*> tables;
};
ParamListRows ShownParamListRows(const TParamMap& map, const TDataInfo& image);

// How many items further on than its row a grid column reads. The device type column spans the
// registration records of every device kind from the zones' on, so in a keyfob or keypad grid it
// reads the record of that grid's own number (the first column); every other column reads the
// item of its row (0).
int GridColumnItemShift(const TParameter& first, const TParameter& column);

// The type 10/15 form's shown fields; a hidden page, group or control drops its fields.
QList<FormField> WLe10FieldWalk(const TParamMap& map, const WLe10State& state);
// The type 6/11 form's shown fields, from its layout table with what loading it decided.
QList<FormField> WLe6FieldWalk(const TParamMap& map, const WLe6State& state);
// The shown fields of a form built from `layout`: a hidden page, group or control drops its fields.
QList<FormField> LayoutFieldWalk(const FormLayout& layout, const TParamMap& map, const WLe10State& state);
// The type 6/11 form's step that fills Temp's scratch values from ParData (TChangeTracker's DeriveTemp).
std::function<void(TData1&)> WLe6DeriveStep();
// The parameter list page's fields: its single settings, then its tables.
QList<FormField> ParamListFieldWalk(const TParamMap& map, const TDataInfo& image);
// The walk of the form that hosts `data`'s panel type (`state`: what loading the type 10/15 or
// type 6/11 form decided; unused for the other types).
QList<FormField> HostedFormFieldWalk(const ParamMapSet& maps, const TData1& data, const WLe10State& state);

// The hosted form's own step that fills Temp's scratch values from ParData (TChangeTracker's
// DeriveTemp): the type 10/15 form's, reading `state`, which must outlive the step; the type 6/11
// form's; null for the parameter list page, which has none.
std::function<void(TData1&)> HostedFormDeriveStep(const TData1& data, const WLe10State& state);

// Whether item `item` of `param` is a field of the walk: item 1 of a box, or a row of a grid
// column within the rows the grid shows.
bool FieldShown(const QList<FormField>& walk, const TParameter& param, int item);

// Every parameter of the walk in order (a grid gives each of its columns).
QList<TParameter*> WalkParameters(const QList<FormField>& walk);

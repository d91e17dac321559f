#pragma once
// The lines of the printed reports (parameter list, template list, comparison), walked without
// widgets over the fields the hosted panel form shows, in tab order. Every value text is the text
// the form shows for it (its display rules, check boxes as "Checked" / "Unchecked"), so the
// window's reports and vantor-cli print the same lines.

#include "core/ChangeTracking.h"
#include "core/FormFieldWalk.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TData1;
class TParameter;
struct ParamMapSet;
struct WLe10State;

// One detail line of a report. A heading line names a group; its values are empty.
struct ReportLine {
    QString item;
    QString a;  // the value (parameter list); the current data (A) of a comparison
    QString b;  // the compared data (B) of a comparison
    bool heading = false;
    bool marked = false;  // a template's marked value: the template sets it
    bool operator==(const ReportLine&) const = default;
};

// What the reports need of the hosted form: its shown fields and the texts it shows for them.
struct ReportForm {
    QList<FormField> walk;
    // The text the form shows for item `item` of `param` in the images as they are now.
    std::function<QString(TParameter& param, int item)> valueText;
    // The text of a box's own label.
    std::function<QString(const FormField& field)> caption;
    // A grid's fixed column: row 0 is its corner heading.
    std::function<QString(const FormField& field, int row)> rowHeading;
    // A grid's column heading, columns from 1.
    std::function<QString(const FormField& field, int column)> columnHeading;
    // The form's step that fills Temp's scratch values from ParData; empty when it has none.
    std::function<void(TData1&)> deriveTemp;
    // The time-out lines of the tone group: each line holds an outdoor and an indoor box, and only
    // the first is named. By box name: the box that names the line (empty for the first box) and
    // the column's caption that follows the line's name in the report's item.
    struct LineBox {
        QString namedBy;
        QString suffix;
    };
    QHash<QString, LineBox> timeoutLines;
    // A template's marks as the form shows them (null: no marks): the parameter list flags the
    // lines of marked boxes and cells.
    const FormMarks* marks = nullptr;
};

// The report view of the form that hosts `data`'s panel: the type 10/15 or type 6/11 form laid
// out as `state` says (its display rules read `maps`, `data` and `state`, which must outlive the
// result), or the parameter list page of the other types.
ReportForm HostedReportForm(const ParamMapSet& maps, TData1& data, WLe10State& state);

// The parameter list: a group line before the first field of each group, one line per box
// (the parameter's name, or the box's label for a parameter of several items), and per grid row a
// row line followed by one line per column; items inside a group are indented by four blanks.
// With the form's marks, the value lines of marked boxes and cells are flagged `marked`.
QList<ReportLine> ParameterListLines(const ReportForm& form);

enum class CompareScope { OnlyDifferences, AllData };

// The comparison: (A) the values of the images as they are, (B) those of `otherImage` put in
// ParData's place (Temp holding the scratch values derived from it). One line per box, one per
// grid cell (the registration-number grids: their first column only); with OnlyDifferences only
// the lines whose values differ after trimming blanks. A group heading comes before the first
// printed line of its group. The images are left exactly as they were, whatever happens.
QList<ReportLine> ComparisonLines(const ReportForm& form, TData1& data, const QByteArray& otherImage,
                                  CompareScope scope);

// Whether the two images differ where a comparison looks: a byte counts when it differs (or, for
// AllData, always); a counting byte inside a line a-b of `holes` (decimal, both ends included,
// ascending) skips the walk past that line. False: nothing to print. Lines that are not a-b are
// ignored.
bool ImagesDifferForReport(const QByteArray& a, const QByteArray& b, const QStringList& holes, CompareScope scope);

// Whether the open data and compared data of the type 10/15 form belong to the same panel identity:
// the identity memory's version bytes of each one's current language (Names 517 + language) and
// current default set (Names 520 + set) match. For other types, or without identity memory, true.
// When they differ, a comparison lists the differences without leaving out any areas.
bool ComparisonIdentitiesEqual(const ParamMapSet& maps, const TData1& current, const TData1& other);

// The grids whose comparison shows their first column only.
const QStringList& RegistrationNumberGrids();

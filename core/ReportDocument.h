#pragma once
#include <vector>
// A report as data: the title band, the column headings and the detail lines, in the order they
// print. The reports are built here from their walks, without a printer; the preview, the PDF
// writer and the plain-text output all lay out the same document.

#include "core/ReportWalk.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

struct ReportRow {
    QStringList cells;     // one text per detail column
    bool heading = false;  // a group heading: printed in bold across the line
    bool operator==(const ReportRow&) const = default;
};

struct ReportDocument {
    QString form;        // the report window's name (its labels are translated under it)
    QString caption;     // the title of the title band and of every page header
    QString pageHeader;  // the page header's text when it differs from the caption
    QString title;    // the report's own title, the document title of a PDF
    QList<std::pair<QString, QString>> fields;  // the title band's labels and their values
    QStringList columns;  // the column heading band, repeated on every page; empty: none
    QList<double> widths;  // each detail column's share of the line (they add up to 1)
    QList<ReportRow> rows;
    // The panel model named in the caption (empty when it names none): a translation of the
    // caption has "WLess" in its place.
    QString model;
};

// What stands for the panel model in a report caption to translate.
inline const QString ReportModelMark = QStringLiteral("WLess");

// The parameter list of the open data: `caption` the report form's caption (the panel model in
// place of its "WLess"), `customer` the panel ID shown, `model` the panel model, `version` the
// version shown.
ReportDocument ParameterListReport(const QList<ReportLine>& lines, const QString& model, const QString& customer,
                                   const QString& version);
// The parameter list of a template: its name and comment in the title band, and a third
// column reading "Marked" on the lines of the values the template holds.
ReportDocument TemplateListReport(const QList<ReportLine>& lines, const QString& model, const QString& templateName,
                                  const QString& version, const QString& comment);
// The comparison: `current` names (A), `other` names (B); `contains` is the text of the chosen
// "Show" choice ("Only Differences" or "All Data"). An empty `current` reads "Untitled".
ReportDocument ComparisonReport(const QList<ReportLine>& lines, const QString& model, const QString& current,
                                const QString& other, const QString& contains);

// One line of the event log list: the decoded columns the log viewer shows, without its "Sys"
// column.
struct LogListRow {
    QString number;    // the record's row number
    QString dateTime;  // date and time
    QString event;
    QString source;    // zone, user or device
    QString report;
    bool operator==(const LogListRow&) const = default;
};

// The log list rows of a decoded log: the rows `shown` (indexes into its rows; null: every row),
// each keeping its number in the whole log, with the viewer's texts.
struct TDecodedLog;
QList<LogListRow> LogListRowsOf(const TDecodedLog& log, const std::vector<int>* shown = nullptr);

// The event log list: `headings` names the columns (the viewer's heading row), `uploaded` is what
// the viewer's title adds to its caption (upload time and versions), shown in the page header.
ReportDocument LogListReport(const QList<LogListRow>& rows, const LogListRow& headings, const QString& model,
                             const QString& customer, const QString& version, const QString& uploaded);

// The "Show" choices of a comparison, as the dialogs offer them.
QString CompareScopeText(CompareScope scope);

// The document as plain text: the caption, the title band, the headings and one line per detail
// line, the columns aligned with blanks.
QString ReportText(const ReportDocument& document);

/*
 * Builds the report documents from report lines or decoded log rows, and renders any document as
 * plain text. Each builder fills the title band's caption and fields, the column widths and one
 * detail row per line. A heading line becomes a heading row that ReportText prints alone. The
 * parameter and log list captions put the model where "WLess" stands.
 */
#include "core/ReportDocument.h"

#include "core/EventLog.h"

#include <algorithm>

namespace {

// Both cells are kept even for a heading row, though ReportText prints only the first. No column
// headings are set, so the heading band stays empty.
ReportDocument twoColumnReport(const QList<ReportLine>& lines)
{
    ReportDocument document;
    document.widths = {0.55, 0.45};
    for (const ReportLine& line : lines) document.rows << ReportRow{{line.item, line.a}, line.heading};
    return document;
}

} // namespace

ReportDocument ParameterListReport(const QList<ReportLine>& lines, const QString& model, const QString& customer,
                                   const QString& version)
{
    ReportDocument document = twoColumnReport(lines);
    document.form = QStringLiteral("repWLess");
    // Model "X" turns "WLess Parameter List" into "X Parameter List".
    document.caption = QStringLiteral("WLess Parameter List").replace(ReportModelMark, model);
    document.model = model;
    document.title = QStringLiteral("RP Parameters");
    document.fields = {{QStringLiteral("Customer:"), customer},
                       {QStringLiteral("Control Panel Type:"), model},
                       {QStringLiteral("Version:"), version}};
    return document;
}

ReportDocument TemplateListReport(const QList<ReportLine>& lines, const QString& model, const QString& templateName,
                                  const QString& version, const QString& comment)
{
    // The template's values with a third column telling the marked ones (those the template
    // holds) from the rest, which the empty image only fills.
    ReportDocument document;
    // No "WLess" in this caption, so `model` stays empty and the model shows only in the fields.
    document.widths = {0.5, 0.38, 0.12};
    for (const ReportLine& line : lines)
        document.rows << ReportRow{{line.item, line.a, line.marked ? QStringLiteral("Marked") : QString()}, line.heading};
    document.form = QStringLiteral("repTempl");
    document.caption = QStringLiteral("Template Parameter List");
    document.title = QStringLiteral("RP Template");
    document.fields = {{QStringLiteral("Template:"), templateName},
                       {QStringLiteral("Control Panel Type:"), model},
                       {QStringLiteral("Version:"), version},
                       {QStringLiteral("Comment:"), comment}};
    return document;
}

ReportDocument ComparisonReport(const QList<ReportLine>& lines, const QString& model, const QString& current,
                                const QString& other, const QString& contains)
{
    ReportDocument document;
    document.form = QStringLiteral("repCompWL");
    document.caption = QStringLiteral("Compare List");
    document.title = QStringLiteral("RP Parameters");
    document.fields = {{QStringLiteral("Current File (A):"), current.isEmpty() ? QStringLiteral("Untitled") : current},
                       {QStringLiteral("Compare To (B):"), other},
                       {QStringLiteral("Control Panel Type:"), model},
                       {QStringLiteral("List Contains:"), contains}};
    document.columns = {QStringLiteral("Parameter"), QStringLiteral("(A)"), QStringLiteral("(B)")};
    document.widths = {0.44, 0.28, 0.28};
    for (const ReportLine& line : lines) document.rows << ReportRow{{line.item, line.a, line.b}, line.heading};
    return document;
}

QList<LogListRow> LogListRowsOf(const TDecodedLog& log, const std::vector<int>* shown)
{
    QList<LogListRow> rows;
    // A row's number is its index in the whole log plus one, so a filtered list keeps the log's
    // numbering.
    const auto add = [&](int index) {
        const TLogRow& row = log.rows[size_t(index)];
        rows << LogListRow{QString::number(index + 1), row.dateTimeText, row.eventText, row.zoneUserText, row.reportText};
    };
    if (shown) {
        // The given order is kept; indexes outside the log are skipped and repeated ones repeat
        // their row.
        for (int index : *shown)
            if (index >= 0 && index < int(log.rows.size())) add(index);
    } else {
        for (int index = 0; index < int(log.rows.size()); ++index) add(index);
    }
    return rows;
}

ReportDocument LogListReport(const QList<LogListRow>& rows, const LogListRow& headings, const QString& model,
                             const QString& customer, const QString& version, const QString& uploaded)
{
    ReportDocument document;
    document.form = QStringLiteral("repLogList");
    document.caption = QStringLiteral("WLess Log List").replace(ReportModelMark, model);
    document.model = model;
    // The upload text is appended directly, with no separator added.
    document.pageHeader = document.caption + uploaded;
    document.title = QStringLiteral("RP Log List");
    document.fields = {{QStringLiteral("Customer:"), customer},
                       {QStringLiteral("Control Panel Type:"), model},
                       {QStringLiteral("Version:"), version}};
    const auto cells = [](const LogListRow& row) {
        return QStringList{row.number, row.dateTime, row.event, row.source, row.report};
    };
    document.columns = cells(headings);
    document.widths = {0.06, 0.23, 0.28, 0.24, 0.19};
    for (const LogListRow& row : rows) document.rows << ReportRow{cells(row)};
    return document;
}

QString CompareScopeText(CompareScope scope)
{
    // Any scope other than AllData reads "Only Differences".
    return scope == CompareScope::AllData ? QStringLiteral("All Data") : QStringLiteral("Only Differences");
}

QString ReportText(const ReportDocument& document)
{
    QString text = document.caption + u'\n';
    for (const auto& [label, value] : document.fields) text += label + u' ' + value + u'\n';
    text += u'\n';

    // Each column as wide as its widest text (a group heading spans the line and does not count).
    QList<qsizetype> width(std::max<qsizetype>(document.columns.size(), document.widths.size()), 0);
    for (qsizetype c = 0; c < document.columns.size(); ++c) width[c] = document.columns[c].size();
    for (const ReportRow& row : document.rows)
        if (!row.heading)
            for (qsizetype c = 0; c < row.cells.size() && c < width.size(); ++c)
                width[c] = std::max(width[c], row.cells[c].size());
    const auto line = [&](const QStringList& cells) {
        QString out;
        for (qsizetype c = 0; c < cells.size(); ++c)
            out += c + 1 < cells.size() ? cells[c].leftJustified(width.value(c) + 2) : cells[c];
        while (out.endsWith(u' ')) out.chop(1);
        return out + u'\n';
    };
    if (!document.columns.isEmpty()) text += line(document.columns);
    for (const ReportRow& row : document.rows) text += row.heading ? row.cells.value(0) + u'\n' : line(row.cells);
    return text;
}

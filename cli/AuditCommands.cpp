// vantor-cli audit: the data files of a backup folder held against a template, naming every
// panel and field whose value differs from the template, with both values as the form shows them.
#include "cli/Commands.h"
#include "cli/CsvText.h"
#include "cli/OpenFile.h"
#include "core/ChangeTracking.h"
#include "core/FleetItems.h"
#include "core/ReportDocument.h"
#include "core/ReportWalk.h"
#include "core/SaveFile.h"
#include "core/TemplateAudit.h"
#include "core/TemplateFile.h"
#include "core/TemplateMode.h"
#include "reportpages/ReportPages.h"
#include "service/AccountRequests.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// These are the option names: kOutput ("o") takes the PDF path, and the others pick the template
// and the text format.
const QString kTemplate = QStringLiteral("template");
const QString kCsv = QStringLiteral("csv");
const QString kJson = QStringLiteral("json");
const QString kOutput = QStringLiteral("o");

// One data file of the folder, held against the template.
struct PanelAudit {
    QString file;     // the file name within the folder
    QString cpid;     // the panel ID the file records; the file name without ".srp" when none
    unsigned type = 0;
    QString version;
    QString skipped;  // why the file was not compared; empty: it was
    QList<TemplateAuditRow> rows;
};

// One file's failure becomes its skipped reason, not an error of the whole audit, so the remaining
// files are still compared.
PanelAudit auditFile(const QString& folder, const QString& name, const TemplateContents& tpl, const CliCall& call)
{
    // completeBaseName strips only the last suffix, so "P12.srp" gives "P12" and "a.b.srp" gives
    // "a.b".
    PanelAudit audit{name, QFileInfo(name).completeBaseName(), 0, {}, {}, {}};
    OpenFile file;
    try {
        // The pass code comes from --passcode-file or the prompts; a wrong pass code or an
        // unreadable file throws CliError here.
        file.open(QDir(folder).filePath(name), PasscodeSource(call.option(kPasscodeFile), call.prompts));
    } catch (const CliError& error) {
        audit.skipped = QString::fromStdString(error.what());
        return audit;
    }
    // A panel ID recorded in the file replaces the ID taken from the file name.
    if (!file.info.panelId.isEmpty()) audit.cpid = file.info.panelId;
    audit.type = file.data.PanelType;
    audit.version = file.data.PanelVersion;
    // A non-empty refusal means the file's panel type or version does not fit the template's; such
    // a file is skipped, not compared.
    if (const QString refusal = TemplateFitRefusal(tpl.panelType, tpl.version, audit.type, audit.version); !refusal.isEmpty()) {
        audit.skipped = refusal;
        return audit;
    }
    const QList<FormField> walk = file.walk();
    // The tracker walks the fields the panel form shows. DeriveTemp lets it derive values the way
    // the hosted form does before comparing them with the template's data.
    TChangeTracker tracker(file.data, &file.map(), WalkParameters(walk));
    tracker.DeriveTemp = HostedFormDeriveStep(file.data, file.formState);
    audit.rows = TemplateDifferences(tracker, HostedReportForm(file.maps, file.data, file.formState), tpl.data);
    return audit;
}

// A field with a group prints as "Group / Field", and one without a group prints as just "Field".
QString fieldName(const TemplateAuditRow& row)
{
    return row.group.isEmpty() ? row.field : row.group + QStringLiteral(" / ") + row.field;
}

// Only differing fields produce lines, so skipped and matching files leave no trace here. The
// header line is written even when no file differs.
QByteArray csvOf(const QList<PanelAudit>& audits)
{
    QByteArray bytes = "cpid,file,group,field,template,panel\n";
    for (const PanelAudit& audit : audits)
        for (const TemplateAuditRow& row : audit.rows)
            bytes += CsvField(audit.cpid) + ',' + CsvField(audit.file) + ',' + CsvField(row.group) + ','
                     + CsvField(row.field) + ',' + CsvField(row.standard) + ',' + CsvField(row.panel) + '\n';
    return bytes;
}

// Unlike the CSV, every file appears: a skipped file carries its reason, and a compared one
// carries a "differences" array, empty when it matches.
QByteArray jsonOf(const QList<PanelAudit>& audits, const QString& templatePath)
{
    QJsonArray panels;
    for (const PanelAudit& audit : audits) {
        QJsonObject panel{{QStringLiteral("cpid"), audit.cpid},
                          {QStringLiteral("file"), audit.file},
                          {QStringLiteral("type"), int(audit.type)},
                          {QStringLiteral("version"), audit.version}};
        if (!audit.skipped.isEmpty()) {
            panel.insert(QStringLiteral("skipped"), audit.skipped);
        } else {
            QJsonArray rows;
            for (const TemplateAuditRow& row : audit.rows)
                rows.append(QJsonObject{{QStringLiteral("group"), row.group},
                                        {QStringLiteral("field"), row.field},
                                        {QStringLiteral("template"), row.standard},
                                        {QStringLiteral("panel"), row.panel}});
            panel.insert(QStringLiteral("differences"), rows);
        }
        panels.append(panel);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("template"), templatePath}, {QStringLiteral("panels"), panels}}).toJson();
}

// The report pages: the fleet's summary first (one line per panel), then a heading per panel
// that differs with its fields.
ReportDocument documentOf(const QList<PanelAudit>& audits, const QString& templatePath, const QString& folder)
{
    ReportDocument document;
    document.form = QStringLiteral("repAudit");
    document.caption = document.title = QStringLiteral("Template Audit");
    // A skipped file has no rows, because auditFile returns before comparing, so the two counts
    // never overlap.
    int differing = 0, skipped = 0;
    for (const PanelAudit& audit : audits) {
        if (!audit.skipped.isEmpty()) ++skipped;
        else if (!audit.rows.isEmpty()) ++differing;
    }
    // For example, 10 files with 2 skipped and 3 differing give "8 checked, 3 differ, 2 skipped".
    document.fields = {{QStringLiteral("Template:"), templatePath},
                       {QStringLiteral("Folder:"), folder},
                       {QStringLiteral("Panels:"), QStringLiteral("%1 checked, %2 differ, %3 skipped")
                                                       .arg(audits.size() - skipped)
                                                       .arg(differing)
                                                       .arg(skipped)}};
    document.columns = {QStringLiteral("Field"), QStringLiteral("Template"), QStringLiteral("Panel")};
    // The three column widths are fractions of the page width and add up to 1.
    document.widths = {0.5, 0.25, 0.25};
    // Rows marked true are headings; the summary heading comes first, followed by one indented
    // line per file.
    document.rows << ReportRow{{QStringLiteral("Summary"), {}, {}}, true};
    for (const PanelAudit& audit : audits) {
        const QString state = !audit.skipped.isEmpty() ? QStringLiteral("skipped: ") + audit.skipped
                              : audit.rows.isEmpty()   ? QStringLiteral("as the template")
                                                       : QStringLiteral("%1 fields differ").arg(audit.rows.size());
        document.rows << ReportRow{{QStringLiteral("    %1 (%2)").arg(audit.cpid, audit.file), state, {}}, false};
    }
    for (const PanelAudit& audit : audits) {
        // Matching and skipped files both have no rows, so only differing panels get a heading and
        // field lines.
        if (audit.rows.isEmpty()) continue;
        document.rows << ReportRow{{QStringLiteral("Panel %1 (%2, version %3)").arg(audit.cpid, audit.file, audit.version), {}, {}}, true};
        for (const TemplateAuditRow& row : audit.rows)
            document.rows << ReportRow{{QStringLiteral("    ") + fieldName(row), row.standard, row.panel}, false};
    }
    return document;
}

CliExit audit(const QString& folder, const CliCall& call)
{
    // Counting the set options turns "more than one output" into a single test; --csv with --json
    // gives 2 and is refused.
    const int outputs = int(call.isSet(kCsv)) + int(call.isSet(kJson)) + int(call.isSet(kOutput));
    if (outputs > 1) throw CliWrongCall(QStringLiteral("give one of --csv, --json and -o REPORT.pdf"));
    const QString templatePath = call.option(kTemplate);
    if (templatePath.isEmpty()) throw CliWrongCall(QStringLiteral("audit needs --template T.tpl"));
    TemplateContents tpl;
    // A template that cannot be read stops the audit before the folder is looked at, with the read
    // status text and the refusal joined.
    if (const TemplateRead read = ReadTemplate(templatePath, tpl); !read)
        throw CliError(QStringLiteral("%1 %2").arg(TemplateErrorText(templatePath, read.status), read.refusal));
    const QDir dir(folder);
    if (!dir.exists()) throw CliError(QStringLiteral("No folder %1").arg(folder));

    QList<PanelAudit> audits;
    // Only regular files matching *.srp in the folder itself are audited, sorted by name, so the
    // output order is stable from run to run.
    for (const QString& name : dir.entryList({QStringLiteral("*.srp")}, QDir::Files, QDir::Name))
        audits << auditFile(folder, name, tpl, call);

    bool allMatch = true;
    // A skipped file counts as a mismatch. An empty folder leaves allMatch true and the exit code
    // Ok.
    for (const PanelAudit& audit : audits) allMatch = allMatch && audit.skipped.isEmpty() && audit.rows.isEmpty();

    // At most one output option can be set here, since two or more were refused above; without
    // any, fields are printed tab-separated.
    if (call.isSet(kOutput)) {
        const QString pdf = call.option(kOutput);
        if (const QString error = WriteReportPdf(documentOf(audits, templatePath, folder), pdf); !error.isEmpty())
            throw CliError(QStringLiteral("Cannot write %1: %2").arg(pdf, error));
        call.out << "Written " << pdf << '\n';
    } else if (call.isSet(kJson)) {
        call.out << QString::fromUtf8(jsonOf(audits, templatePath));
    } else if (call.isSet(kCsv)) {
        call.out << QString::fromUtf8(csvOf(audits));
    } else {
        for (const PanelAudit& audit : audits)
            for (const TemplateAuditRow& row : audit.rows)
                call.out << EscapedForDisplay(audit.cpid) << '\t' << EscapedForDisplay(fieldName(row)) << '\t'
                         << EscapedForDisplay(row.standard) << '\t' << EscapedForDisplay(row.panel) << '\n';
    }
    // The skipped files and the summary go to err, so that the listing stays one row per field.
    int differing = 0, skipped = 0;
    for (const PanelAudit& audit : audits) {
        if (!audit.skipped.isEmpty()) {
            ++skipped;
            call.err << "Skipped " << EscapedForDisplay(audit.file) << ": " << EscapedForDisplay(audit.skipped) << '\n';
        } else if (!audit.rows.isEmpty()) {
            ++differing;
        }
    }
    // With 10 files and 2 skipped this prints "Audited 8 of 10 data files".
    call.err << "Audited " << audits.size() - skipped << " of " << audits.size() << " data files: " << differing
             << " differ from the template\n";
    return allMatch ? CliExit::Ok : CliExit::FilesDiffer;
}

} // namespace

std::vector<CliCommand> AuditCommands()
{
    return {
        {"audit", "FOLDER --template T.tpl [--csv | --json | -o REPORT.pdf] [--passcode-file F]",
         "Holds every data file of a folder (a backup) against a template.\n"
         "Lists each panel and field whose value differs from the template's, the template's value and the\n"
         "panel's as the panel's form shows them: one row per panel and field, tab-separated (CSV, JSON, or a\n"
         "PDF report with the fleet's summary first and a heading per panel). Files of another panel type or\n"
         "version class, or that cannot be read, are skipped with the reason. The data files' pass code is\n"
         "read once from --passcode-file (or asked). Exit code 0: every file matches, 1: any differs or was skipped.\n",
         {{kTemplate, QStringLiteral("The template to hold the files against (required)."), QStringLiteral("T.tpl")},
          {kCsv, QStringLiteral("Print the rows as CSV: cpid, file, group, field, template, panel.")},
          {kJson, QStringLiteral("Print every file with its differences (or why it was skipped) as JSON.")},
          {kOutput, QStringLiteral("Write the audit as a PDF report."), QStringLiteral("REPORT.pdf")},
          passcodeFileOption()},
         [](const CliCall& call) { return audit(CliArguments(call, 1, 1)[0], call); }},
    };
}

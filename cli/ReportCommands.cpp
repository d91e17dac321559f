// vantor-cli commands that print reports: report, compare. They walk the same fields, with the
// same display texts, as the window's reports, and write the same PDF.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "core/EventLog.h"
#include "core/MessageTexts.h"
#include "core/ReportDocument.h"
#include "core/ReportWalk.h"
#include "core/Versions.h"
#include "reportpages/ReportPages.h"

#include <QFile>

namespace {

// Only -o carries a value; --text is checked only so that it is not given together with -o.
const QString kOutput = QStringLiteral("o");
const QString kText = QStringLiteral("text");

struct ReportOutput {
    QString pdf;  // empty: plain text on the standard output
};

ReportOutput outputOf(const CliCall& call)
{
    // Without -o, option returns an empty string, and ReportOutput reads that as text on the
    // standard output.
    if (call.isSet(kOutput) && call.isSet(kText)) throw CliWrongCall(QStringLiteral("give either -o OUT.pdf or --text"));
    return {call.option(kOutput)};
}

// The PDF writer reports failure as a non-empty error text; an empty text means the file was
// written.
CliExit writeReport(const ReportDocument& document, const ReportOutput& output, const CliCall& call)
{
    if (output.pdf.isEmpty()) {
        call.out << EscapedLinesForDisplay(ReportText(document));
        return CliExit::Ok;
    }
    if (const QString error = WriteReportPdf(document, output.pdf); !error.isEmpty())
        throw CliError(QStringLiteral("Cannot write %1: %2").arg(output.pdf, error));
    call.out << "Written " << output.pdf << '\n';
    return CliExit::Ok;
}

// ---- report

CliExit report(const QString& path, const QString& kind, const ReportOutput& output, const CliCall& call)
{
    // --kind is checked before the file is opened, so a wrong kind fails before any pass code is
    // asked.
    if (kind != QLatin1String("parameters") && kind != QLatin1String("log"))
        throw CliWrongCall(QStringLiteral("--kind is parameters or log, not %1").arg(kind));
    OpenFile file;
    // The temporary PasscodeSource takes --passcode-file, or the call's prompt when that option is
    // not given.
    file.open(path, PasscodeSource(call.option(kPasscodeFile), call.prompts));
    if (kind == QLatin1String("log")) {
        const TDecodedLog log = DecodedFileLog(file);
        if (log.isEmpty()) {  // as the viewer, which offers no list of an empty log
            // The note goes to err, yet the command still exits Ok.
            call.err << MessageText(52) << '\n';
            return CliExit::Ok;
        }
        const QStringList titles = LogColumnTitles();
        // The first five column titles become the headings, so LogColumnTitles must return at
        // least five entries.
        const LogListRow headings{titles[0], titles[1], titles[2], titles[3], titles[4]};
        return writeReport(LogListReport(LogListRowsOf(log), headings, file.data.PanelModelName,
                                         file.info.panelId, file.data.PanelVersion, {}),
                           output, call);
    }
    // The parameter list comes from the form built out of the file's maps, data and form state.
    const ReportForm form = HostedReportForm(file.maps, file.data, file.formState);
    const ReportDocument document = ParameterListReport(ParameterListLines(form), file.data.PanelModelName,
                                                        file.info.panelId, file.data.PanelVersion);
    return writeReport(document, output, call);
}

// ---- compare

QByteArray imageOf(const TDataInfo& image)
{
    // The buffer's bytes are copied into the QByteArray; data with no buffer gives an empty image.
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

CliExit compare(const QString& pathA, const QString& pathB, CompareScope scope, const ReportOutput& output,
                const CliCall& call)
{
    // Per the help text, one --passcode-file serves both files, and two give A's and B's in that
    // order.
    const auto [passcodeA, passcodeB] = PasscodeFilesOfTwo(call);
    OpenFile a, b;
    OpenComparable(a, pathA, PasscodeSource(passcodeA, call.prompts), b, pathB, PasscodeSource(passcodeB, call.prompts));
    // Files of different version classes are refused with message 87 before any image is compared.
    if (VersionClass(a.data.PanelType, a.data.PanelVersion) != VersionClass(b.data.PanelType, b.data.PanelVersion))
        throw CliError(MessageText(87));
    const QByteArray imageA = imageOf(*a.data.ParData);
    const QByteArray imageB = imageOf(*b.data.ParData);
    // Message 37 is printed only when the identities match and the images do not differ within A's
    // ranges for the given scope.
    if (ComparisonIdentitiesEqual(a.maps, a.data, b.data) &&
        !ImagesDifferForReport(imageA, imageB, a.data.RangesFor(a.data.PanelVersion, 4), scope)) {
        call.out << MessageText(37) << '\n';
        return CliExit::Ok;
    }
    const ReportForm form = HostedReportForm(a.maps, a.data, a.formState);
    // The lines are built from A's form and data against B's raw image, so A decides which fields
    // are walked.
    const QList<ReportLine> lines = ComparisonLines(form, a.data, imageB, scope);
    // Differences can fall outside every field of the form; then no line is built and message 99
    // is printed instead of a report.
    if (lines.isEmpty()) {
        call.out << MessageText(99) << '\n';
        return CliExit::Ok;
    }
    return writeReport(ComparisonReport(lines, a.data.PanelModelName, pathA, pathB, CompareScopeText(scope)), output, call);
}

QList<QCommandLineOption> outputOptions()
{
    return {{kOutput, QStringLiteral("Write the report as a PDF file."), QStringLiteral("OUT.pdf")},
            {kText, QStringLiteral("Print the report as text (the default).")}};
}

} // namespace

std::vector<CliCommand> ReportCommands()
{
    // Each command's option list starts with -o and --text, so outputOf works the same for both
    // commands.
    QList<QCommandLineOption> reportOptions = outputOptions();
    reportOptions << QCommandLineOption(QStringLiteral("kind"), QStringLiteral("parameters (the default) or log."),
                                        QStringLiteral("K"))
                  << passcodeFileOption();
    QList<QCommandLineOption> compareOptions = outputOptions();
    compareOptions << QCommandLineOption(QStringLiteral("all"), QStringLiteral("List every value, not only the differences."))
                   << passcodeFileOption();
    return {
        {"report", "FILE.srp [--kind parameters|log] [-o OUT.pdf | --text] [--passcode-file F]",
         "The parameter list of a data file: every field the panel form shows, by its groups, with the\n"
         "values as the form shows them. As text on the standard output, or as a PDF file with -o.\n",
         reportOptions,
         [](const CliCall& call) {
             const QStringList args = CliArguments(call, 1, 1);
             // Without --kind, the parameter list is made.
             const QString kind = call.isSet("kind") ? call.option("kind") : QStringLiteral("parameters");
             return report(args[0], kind, outputOf(call), call);
         }},
        {"compare", "A.srp B.srp [--all] [-o OUT.pdf | --text] [--passcode-file F [--passcode-file G]]",
         "The comparison list of two data files of the same panel type and version class: the fields\n"
         "whose values differ (every field with --all), (A) as in A and (B) as in B, as the panel form\n"
         "shows them. Differences only in areas unused for parameters print no list.\n"
         "One --passcode-file serves both files; given twice, F is A's and G is B's.\n",
         compareOptions,
         [](const CliCall& call) {
             // Exactly two positional arguments are taken, A first and B second; --all switches
             // the scope to every value.
             const QStringList args = CliArguments(call, 2, 2);
             return compare(args[0], args[1], call.isSet("all") ? CompareScope::AllData : CompareScope::OnlyDifferences,
                            outputOf(call), call);
         }},
    };
}

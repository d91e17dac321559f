// vantor-cli convert: a data file converted to a newer firmware version with the checks and
// effects of the convert dialog (core/VersionConvert), through the converter library.
#include "cli/Commands.h"
#include "cli/PasscodeSource.h"
#include "core/AppFolders.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/VersionConvert.h"

namespace {

const QString kTo = QStringLiteral("to");
const QString kUpToHighest = QStringLiteral("up-to-highest");

// The convert call as read from the command line: the file, the --to text, the -o path, the
// --passcode-file path and whether --up-to-highest was given; the command's run fills it only once
// --to and -o are both non-empty.
struct ConvertOptions {
    QString file;
    QString version;
    QString output;
    QString passcodeFile;
    bool upToHighest = false;
};

// The part of the version the dialog's edit takes: what follows the kind's prefix, typed under
// the same rules.
QString typedPart(const ConvertKind& kind, const QString& version)
{
    // Every failure of the typed part gives this one text, so the user always sees the prefix the
    // kind needs. For a kind whose prefix were "S", "S3.02.01" would pass the prefix check and
    // leave "3.02.01" as the typed part.
    const auto refuse = [&] {
        return CliError(QStringLiteral("%1 (%2 takes a version that starts with %3)")
                            .arg(ConvertMessage(0), version, kind.prefix));
    };
    if (!version.startsWith(kind.prefix)) throw refuse();
    const QString typed = version.mid(kind.prefix.size());
    // An empty rest, or one longer than the kind's maxLength, is refused just as the dialog's edit
    // would not take it.
    if (typed.isEmpty() || typed.size() > kind.maxLength) throw refuse();
    // Each character is checked against the text typed before it, as if keyed in one at a time, so
    // a character the edit would reject at its place refuses the whole version.
    for (qsizetype i = 0; i < typed.size(); ++i)
        if (!ConvertAcceptsChar(kind, typed.left(i), typed[i])) throw refuse();
    return typed;
}

// The steps run in a fixed order: lock the output, load and check the file, get the pass code,
// read the data, check the panel type, plan, act on the verdict, convert, write. Any refusal
// throws before the output is written.
CliExit convert(const ConvertOptions& options, const CliCall& call)
{
    const auto lock = LockOutput(options.output);
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    // Read no further than a data file can be long: a device or an endless pipe ends at the limit.
    ParsedDataFile parsed;
    // Load errors become CliError, so they are reported as refusals (exit code 2) and not as
    // unexpected errors.
    try {
        parsed = LoadDataFile(options.file);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    if (!parsed) throw CliError(QStringLiteral("%1: %2 %3").arg(options.file, MessageText(49), parsed.refusal));
    // The pass code is had before reading; the reader's callback compares it with the stored one.
    // A wrong one gives a status other than Ok and WrongFormat, reported with message 17.
    const QByteArray given = PasscodeSource(options.passcodeFile, call.prompts).passcodeFor(options.file);
    DataFileInfo info;
    const DataFileReadResult read =
        ReadDataFile(data, options.file, 1, [&](const QByteArray& stored) { return stored == given; }, &info);
    if (read.status == DataFileRead::WrongFormat)
        throw CliError(QStringLiteral("%1: %2 %3").arg(options.file, MessageText(49), read.reason));
    if (read.status != DataFileRead::Ok) throw CliError(options.file + QStringLiteral(": ") + MessageText(17));

    // Checked before planning, so an unserved panel type never reaches the converter library.
    const unsigned type = data.PanelType;
    if (!ConvertServesType(type))
        throw CliError(QStringLiteral("Panels of type %1 are not converted (types 6, 10, 11 and 15 are)").arg(type));
    // The version of the open data stands for the connected version.
    const QString current = data.PanelVersion;
    const ConvertKind kind = ConvertKindFor(type, current);
    // The conversion files are looked up in the data folder beside the program; each text the
    // converter reports goes to err at once.
    const ConvertHost host{AppFolders::DataFolder(AppFolders::ProgramFolder()),
                           [&](const QString& text) { call.err << text << '\n'; }};
    ConvertPlan plan = PlanConversion(kind, type, current, typedPart(kind, options.version), host);
    // Each refusing verdict throws with the dialog's own text; only AskUpToHighest with
    // --up-to-highest, Convert and Relabel go on to the conversion.
    switch (plan.verdict) {
    case ConvertVerdict::InvalidVersion: throw CliError(ConvertMessage(0));
    case ConvertVerdict::Downgrade: throw CliError(ConvertMessage(4));
    case ConvertVerdict::NoConversionNeeded: throw CliError(ConvertMessage(7));
    case ConvertVerdict::NoConversionData: throw CliError(NoConversionDataText(kind));
    case ConvertVerdict::Corrupted: throw CliError(ConvertMessage(6));
    case ConvertVerdict::AlreadyLatest: throw CliError(ConvertMessage(10));
    // The version asked for lies beyond what the conversion files know: without the option the
    // dialog's question, with its mark replaced by the highest version, is shown with a hint; with
    // it the plan is changed to that highest version.
    case ConvertVerdict::AskUpToHighest:
        if (!options.upToHighest)
            throw CliError(QStringLiteral("%1 Give --%2 to do so.")
                               .arg(ReplaceMark(ConvertMessage(5), plan.highestText), kUpToHighest));
        AcceptHighest(plan);
        break;
    case ConvertVerdict::Convert:
    case ConvertVerdict::Relabel: break;
    }
    // RunConversion answers with a message number; only 11 lets the write go on, and that same
    // message is the first line printed on success.
    if (const int message = RunConversion(data, kind, plan, host); message != 11) throw CliError(ConvertMessage(message));
    try {
        // Written with the pass code and panel ID read from the input, so the converted file opens
        // as the original did.
        WriteDataFile(data, options.output, info.passcode, info.panelId, false);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    // The version printed is read back from the data after the conversion, not taken from the --to
    // text.
    call.out << ConvertMessage(11) << '\n' << "Written " << options.output << " (" << data.PanelVersion << ")\n";
    return CliExit::Ok;
}

} // namespace

std::vector<CliCommand> ConvertCommands()
{
    return {
        {"convert", "FILE.srp --to VERSION -o OUT.srp [--up-to-highest] [--passcode-file F]",
         "A data file converted to a newer firmware version of its panel kind, as Tools > Convert to Version does.\n"
         "VERSION is the full version text (S3.02.01); the module signatures and the event log are cleared.\n",
         {{kTo, QStringLiteral("The firmware version to convert to (required)."), QStringLiteral("VERSION")},
          {QStringLiteral("o"), QStringLiteral("The file written (required)."), QStringLiteral("OUT.srp")},
          {kUpToHighest, QStringLiteral("Beyond the versions the conversion files know, convert up to the highest known.")},
          passcodeFileOption()},
         [](const CliCall& call) {
             // Exactly one FILE; more or fewer is a wrong call.
             const QStringList args = CliArguments(call, 1, 1);
             // --to and -o are checked here by hand; an empty value counts as missing.
             if (call.option(kTo).isEmpty() || call.option("o").isEmpty())
                 throw CliWrongCall(QStringLiteral("convert needs --to VERSION and -o OUT.srp"));
             return convert({args[0], call.option(kTo), call.option("o"), call.option(kPasscodeFile),
                             call.parser.isSet(kUpToHighest)},
                            call);
         }},
    };
}

// vantor-cli's dispatcher: finds the command, parses its options with QCommandLineParser, prints
// the help and turns errors into the exit codes of CliExit.
#include "cli/Commands.h"
#include "core/TerminalText.h"

#include <algorithm>

namespace {

const QString kProgram = QStringLiteral("vantor-cli");

const std::vector<CliCommand>& commands()
{
    // The list is built once, on the first call, by appending each group in the order written
    // here; this order is the order of the help listing and of findCommand's search.
    static const std::vector<CliCommand> all = [] {
        std::vector<CliCommand> list;
        for (auto group : {FileCommands, TemplateCommands, ConvertCommands, MapCommands, ServiceCommands, BackupCommands, DistributeCommands, AuditCommands, ChangeCommands, SessionCommands, ReportCommands, LogCommands, MonitorCommands, TranslationCommands})
            for (CliCommand& command : group()) list.push_back(std::move(command));
        return list;
    }();
    return all;
}

// The first command whose name matches wins, and the pointer stays valid because the list is
// static and never changes.
const CliCommand* findCommand(const QString& name)
{
    const auto found = std::find_if(commands().begin(), commands().end(),
                                    [&](const CliCommand& command) { return command.name == name; });
    return found == commands().end() ? nullptr : &*found;
}

const QCommandLineOption& helpOption()
{
    static const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    return help;
}

QString optionNames(const QCommandLineOption& option)
{
    QStringList names;
    // One-letter names get one dash, others two; {"d", "folder"} with value name FOLDER gives "-d,
    // --folder FOLDER".
    for (const QString& name : option.names()) names << (name.size() == 1 ? u'-' + name : QStringLiteral("--") + name);
    QString text = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) text += u' ' + option.valueName();
    return text;
}

// The usage line, the description and a table of the options of one command.
QString commandHelp(const CliCommand& command)
{
    QList<QCommandLineOption> options = command.options;
    options << helpOption();
    qsizetype width = 0;
    // The option column is as wide as the longest names text, so the descriptions line up.
    for (const QCommandLineOption& option : options) width = std::max(width, optionNames(option).size());
    QString text = QStringLiteral("Usage: %1 %2 %3\n%4\nOptions:\n").arg(kProgram, command.name, command.synopsis, command.description);
    for (const QCommandLineOption& option : options)
        text += QStringLiteral("  %1  %2\n")
                    .arg(optionNames(option).leftJustified(width),
                         option.description().replace(u'\n', u'\n' + QString(width + 4, u' ')));
    return text;
}

// The list of commands with their summaries, and where to find more.
QString overallHelp()
{
    QString text = QStringLiteral("Usage: %1 COMMAND ARGUMENTS... [OPTIONS]\nCommands:\n").arg(kProgram);
    // The summaries start in one column, a blank after the longest name.
    qsizetype width = 9;
    for (const CliCommand& command : commands()) width = std::max(width, command.name.size() + 1);
    for (const CliCommand& command : commands())
        text += QStringLiteral("  %1%2\n").arg(command.name.leftJustified(width), command.description.section(u'\n', 0, 0));
    text += QStringLiteral("  %1%2\n").arg(QStringLiteral("help").leftJustified(width), QStringLiteral("This list, or with a command name that command's help."));
    return text + QStringLiteral("\"%1 help COMMAND\" or \"%1 COMMAND --help\" shows the arguments and options of a command.\n"
                                 "Pass codes of data files are read from --passcode-file F (first line) or asked on the terminal.\n"
                                 "Exit codes: 0 done, 1 the files differ (diff) or the service failed (list, count, upload,\n"
                                 "backup, distribute: a panel failed; audit: a file differs), 2 a wrong call or a refusal, 130 a backup\n"
                                 "or distribution stopped by Ctrl+C.\n")
                      .arg(kProgram);
}

CliExit wrongCall(QTextStream& err, const QString& problem, const QString& help)
{
    err << kProgram << ": " << problem << '\n' << help;
    return CliExit::WrongCall;
}

CliExit help(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        out << overallHelp();
        return CliExit::Ok;
    }
    // Help accepts exactly one command name; two names or an unknown one print the overall help to
    // err as a wrong call.
    const CliCommand* command = args.size() == 1 ? findCommand(args.first()) : nullptr;
    if (!command) return wrongCall(err, QStringLiteral("No command %1").arg(args.join(u' ')), overallHelp());
    out << commandHelp(*command);
    return CliExit::Ok;
}

CliExit runCommand(const CliCommand& command, const QStringList& args, QTextStream& out, QTextStream& err,
                   const CliPrompts& prompts)
{
    QCommandLineParser parser;
    // With ParseAsLongOptions, "-jobs 4" is read like "--jobs 4", not as the letters j, o, b, s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(command.options);
    parser.addOption(helpOption());
    // QCommandLineParser takes the first element as the program name, so kProgram is put in front
    // of the command's arguments.
    if (!parser.parse(QStringList{kProgram} + args)) return wrongCall(err, parser.errorText(), commandHelp(command));
    if (parser.isSet(helpOption())) {
        out << commandHelp(command);
        return CliExit::Ok;
    }
    try {
        return command.run(CliCall{parser, out, err, prompts});
    } catch (const CliWrongCall& problem) {
        return wrongCall(err, QString::fromStdString(problem.what()), commandHelp(command));
    } catch (const CliError& error) {
        // Refusals quote file contents and service replies: nothing in them reaches the terminal raw.
        err << kProgram << ": " << EscapedLinesForDisplay(QString::fromUtf8(error.what())) << '\n';
        // Each CliError carries its own exit code, so a service failure and a refusal can end
        // differently.
        return error.code;
    }
}

} // namespace

// A negative max means no upper limit. With min 1 and max 1, the arguments "a b c" give "Too many
// arguments: b c".
QStringList CliArguments(const CliCall& call, int min, int max)
{
    const QStringList args = call.arguments();
    if (args.size() < min) throw CliWrongCall(QStringLiteral("Missing arguments"));
    if (max >= 0 && args.size() > max) throw CliWrongCall(QStringLiteral("Too many arguments: %1").arg(args.mid(max).join(u' ')));
    return args;
}

std::unique_ptr<DataFileLock> LockOutput(const QString& path, int waitSeconds)
{
    try {
        // A negative wait is treated as 0, and the seconds become milliseconds; a lock that cannot
        // be taken throws EFileError, which is turned into a CliError.
        return std::make_unique<DataFileLock>(path, std::max(0, waitSeconds) * 1000);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
}

QCommandLineOption LockWaitOption()
{
    return {QStringLiteral("lock-wait"),
            QStringLiteral("Seconds to wait for another writer of the output (default %1).").arg(DefaultLockWaitSeconds),
            QStringLiteral("S")};
}

int LockWaitSeconds(const CliCall& call)
{
    const QString text = call.option(QStringLiteral("lock-wait"));
    // A missing or empty value means the default wait. Text that is not a number, or a negative
    // number, is a wrong call.
    if (text.isEmpty()) return DefaultLockWaitSeconds;
    bool ok = false;
    const int seconds = text.toInt(&ok);
    if (!ok || seconds < 0) throw CliWrongCall(QStringLiteral("--lock-wait needs a number of seconds"));
    return seconds;
}

int RunCli(const QStringList& args, QTextStream& out, QTextStream& err, const CliPrompts& prompts)
{
    // "help", "--help" and "-h" are taken only as the first argument; after a command name, --help
    // goes to that command's own parser.
    CliExit code = CliExit::WrongCall;
    try {
        if (args.isEmpty()) {
            code = wrongCall(err, QStringLiteral("No command"), overallHelp());
        } else if (args.first() == QLatin1String("help") || args.first() == QLatin1String("--help") ||
                   args.first() == QLatin1String("-h")) {
            code = help(args.mid(1), out, err);
        } else if (const CliCommand* command = findCommand(args.first())) {
            code = runCommand(*command, args.mid(1), out, err, prompts);
        } else {
            code = wrongCall(err, QStringLiteral("No command %1").arg(args.first()), overallHelp());
        }
    } catch (const std::exception& error) {
        err << kProgram << ": " << EscapedLinesForDisplay(QString::fromUtf8(error.what())) << '\n';
        code = CliExit::Unexpected;
    }
    // Both streams are flushed on every path, so buffered output is not lost when the caller exits
    // with the returned code.
    out.flush();
    err.flush();
    return int(code);
}

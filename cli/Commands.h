#pragma once
// The commands of vantor-cli, as RunCli sees them. Each command group lists its commands from
// its own source file; Cli.cpp parses the options, prints the help and dispatches.

#include "cli/Cli.h"
#include "core/SaveFile.h"
#include "core/TerminalText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <memory>
#include <stdexcept>
#include <vector>

// One command line being run: its parsed options and arguments, its streams and prompts.
struct CliCall {
    const QCommandLineParser& parser;
    QTextStream& out;
    QTextStream& err;
    const CliPrompts& prompts;

    QStringList arguments() const { return parser.positionalArguments(); }
    QString option(const QString& name) const { return parser.value(name); }
    bool isSet(const QString& name) const { return parser.isSet(name); }
};

struct CliCommand {
    QString name;
    QString synopsis;     // what follows the command name in its usage line
    QString description;  // what the command does, one or more lines; the first one is its summary
    QList<QCommandLineOption> options;
    std::function<CliExit(const CliCall&)> run;
};

// A refusal of the command's input, reported as "vantor-cli: TEXT".
class CliError : public std::runtime_error {
public:
    explicit CliError(const QString& text, CliExit code = CliExit::Refused)
        : std::runtime_error(text.toStdString()), code(code)
    {
    }
    CliExit code;
};

// A call the command cannot run (missing or extra arguments): reported with the command's help.
class CliWrongCall : public std::runtime_error {
public:
    explicit CliWrongCall(const QString& problem) : std::runtime_error(problem.toStdString()) {}
};

// The lock every writer of a data file takes (see DataFileLock), held from before the command
// reads what it changes until the file is written; CliError when it cannot be had.
inline constexpr int DefaultLockWaitSeconds = 10;
std::unique_ptr<DataFileLock> LockOutput(const QString& path, int waitSeconds = DefaultLockWaitSeconds);
// --lock-wait S: the seconds a writer waits for another writer of its output.
QCommandLineOption LockWaitOption();
// The seconds of --lock-wait, DefaultLockWaitSeconds without it; CliWrongCall for anything else.
int LockWaitSeconds(const CliCall& call);

// The arguments of a call, when their count lies in min..max (max < 0: no limit); else CliWrongCall.
QStringList CliArguments(const CliCall& call, int min, int max);

// The pass code for a data file: the first line of `passcodeFile`, else asked by the prompts;
// CliError when there is none.
QByteArray CliPasscodeFor(const QString& passcodeFile, const CliPrompts& prompts, const QString& dataFile);

// The command groups, in the order the help lists them.
std::vector<CliCommand> FileCommands();     // show, get, set, diff, new
std::vector<CliCommand> TemplateCommands(); // template
std::vector<CliCommand> ConvertCommands();  // convert
std::vector<CliCommand> MapCommands();      // maps
std::vector<CliCommand> ServiceCommands();  // list, count, upload
std::vector<CliCommand> BackupCommands();   // backup
std::vector<CliCommand> DistributeCommands();  // distribute
std::vector<CliCommand> AuditCommands();    // audit
std::vector<CliCommand> ChangeCommands();   // changes
std::vector<CliCommand> SessionCommands();  // download
std::vector<CliCommand> LogCommands();      // log

class OpenFile;
struct TDecodedLog;
// The file's event log, decoded as the log viewer decodes it.
TDecodedLog DecodedFileLog(OpenFile& file);
std::vector<CliCommand> MonitorCommands();  // status, command
std::vector<CliCommand> ReportCommands();   // report, compare
std::vector<CliCommand> TranslationCommands();  // translation

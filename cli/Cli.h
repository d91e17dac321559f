#pragma once
// vantor-cli as a library: one call runs one command line against the core libraries, writing to
// the given streams. The program's main() and the tests call the same RunCli.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

// The exit codes of vantor-cli. Some share a number: the number is what scripts see, the name
// says which case the code stands for.
enum class CliExit : int {
    Ok = 0,
    FilesDiffer = 1,    // diff: the two files differ
    ServiceFailed = 1,  // list, count, upload, backup: no password, or the service refused or could not be reached
    Unexpected = 1,     // an error no command foresaw, raised by the core
    PartlyDone = 1,     // template apply: written without the lines or items it could not take (each is named)
    WrongCall = 2,      // unknown command, missing or unknown arguments and options
    Refused = 2,        // a command refused its input: a file, a value, a pass code
    Interrupted = 130,  // backup, distribute: stopped by Ctrl+C (SIGINT) or SIGTERM
};

// Where secrets come from when the command line names no file for them. They are never taken
// from the command line itself, where other users could see them in the process list.
struct CliPrompts {
    // The pass code of a data file; nothing when none can be asked.
    std::function<std::optional<QByteArray>(const QString& dataFile)> passcode;
    // The service password; nothing when none can be had.
    std::function<std::optional<QString>()> password;
    // A warning for the user (a secret others can read); unset: none is shown.
    std::function<void(const QString& text)> warn = {};
    // A Yes/No question before a command that changes what a panel does (arming, bypassing);
    // nothing when none can be asked (no terminal), which the command takes as a refusal.
    std::function<std::optional<bool>(const QString& question)> confirm = {};
};

// The prompts of the vantor-cli process: the terminal without echo (the pass code prompt written
// to `err`); the password from VANTOR_PASSWORD when it is set.
CliPrompts TerminalPrompts(QTextStream& err);

// Runs one command line (the arguments after the program name) and returns its exit code.
int RunCli(const QStringList& args, QTextStream& out, QTextStream& err, const CliPrompts& prompts);

#pragma once
// The commands of vantor-cli. Each command group registers its commands from its own source
// file with a static CliCommandRegistration, so main.cpp only dispatches.

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

struct CliCommand {
    const char* name;
    const char* usage;  // one or more lines, each starting with two blanks
    // Runs with the arguments after the command name; returns the process exit code.
    std::function<int(QStringList args, QTextStream& out, QTextStream& err)> run;
};

std::vector<CliCommand>& CliCommands();

struct CliCommandRegistration {
    explicit CliCommandRegistration(CliCommand command) { CliCommands().push_back(std::move(command)); }
};

// Prints the usage of every command to `err` and returns 2, the exit code of a wrong call.
int CliUsage(QTextStream& err);

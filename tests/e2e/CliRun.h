#pragma once
// vantor-cli run in the test's process as a shell runs it: the service password "demo" given
// when asked, the output and errors of the last call kept, and pass codes from a file named on
// the command line.

#include "cli/Cli.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

struct CliRun {
    QString out, err;  // of the last call
    CliPrompts prompts{.passcode = {}, .password = [] { return std::optional<QString>(QStringLiteral("demo")); }};

    int operator()(const QStringList& args)
    {
        out.clear();
        err.clear();
        QTextStream outStream(&out), errStream(&err);
        const int exit = RunCli(args, outStream, errStream, prompts);
        outStream.flush();
        errStream.flush();
        return exit;
    }
};

// A file "code" in `dir` holding the pass code `code`; its path, empty when it cannot be written.
inline QString WritePasscodeFile(const QTemporaryDir& dir, const QByteArray& code)
{
    const QString path = dir.filePath(QStringLiteral("code"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(code + '\n') != code.size() + 1) return {};
    return path;
}

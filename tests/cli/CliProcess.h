#pragma once
// vantor-cli run in its own process as a shell runs it (no input), with its exit code and output.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    int code;
    QString out;
    QString err;
};

inline CliRun RunCliProcess(const QStringList& args)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(VANTOR_CLI), args);
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

/*
 * PasscodeSource keeps a file path and a reference to the call's prompts. passcodeFor returns the
 * first line of that file when a path was given, else asks the prompt for the named data file. It
 * throws CliError when neither gives a pass code.
 */
#pragma once
// Where the commands get the pass codes of data files: the file named by --passcode-file, else
// the prompt of the call (never the command line).

#include "cli/Commands.h"
#include "core/ProcessSecurity.h"

#include <QFile>
#include <QFileInfo>

inline const QString kPasscodeFile = QStringLiteral("passcode-file");

inline QCommandLineOption passcodeFileOption()
{
    return {kPasscodeFile, QStringLiteral("The pass code is the first line of F; without it, it is asked on the terminal."),
            QStringLiteral("F")};
}

class PasscodeSource {
public:
    // Only a reference to the prompts is kept, so the CliPrompts must outlive the source.
    PasscodeSource(QString file, const CliPrompts& prompts) : m_file(std::move(file)), m_prompts(prompts) {}

    QByteArray passcodeFor(const QString& dataFile) const
    {
        // A given file wins over the prompt, and every data file asked for gets the same code from
        // it.
        if (!m_file.isEmpty()) return readFile();
        const std::optional<QByteArray> asked = m_prompts.passcode ? m_prompts.passcode(dataFile) : std::nullopt;
        if (!asked) throw CliError(QStringLiteral("%1 needs its pass code: give --passcode-file FILE").arg(dataFile));
        return *asked;
    }

private:
    QByteArray readFile() const
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw CliError(QStringLiteral("Cannot read pass code file %1").arg(m_file));
        const QFileInfo info(m_file);
        // The warning is skipped when the prompts have no warn callback, and it is given only for
        // a regular file with the group or other read bit set.
        if (m_prompts.warn && info.isFile() && (info.permissions() & (QFile::ReadGroup | QFile::ReadOther)))
            m_prompts.warn(QStringLiteral("the pass code file %1 can be read by other users (chmod 600 %1)").arg(m_file));
        PasscodeLine line = ReadPasscodeLine(file);
        // Per the message, found is false when the first line is longer than
        // PasscodeFileMostBytes.
        if (!line.found)
            throw CliError(QStringLiteral("The pass code file %1 holds no pass code: its first line is longer than %2 bytes")
                               .arg(m_file)
                               .arg(PasscodeFileMostBytes));
        return std::move(line.passcode);
    }

    QString m_file;
    const CliPrompts& m_prompts;
};

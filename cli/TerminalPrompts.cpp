// The prompts of the vantor-cli process: secrets typed on the terminal without echo.
#include "cli/Cli.h"
#include "core/ProcessSecurity.h"

#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Switches the echo of a terminal off for its lifetime.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd), m_terminal(tcgetattr(fd, &m_saved) == 0)
    {
        if (!m_terminal) return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(m_fd, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (m_terminal) tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_terminal;
};

// A line from standard input, which must be a terminal.
std::optional<QByteArray> passcodeFromTerminal(const QString& dataFile, QTextStream& err)
{
    if (!isatty(STDIN_FILENO)) return std::nullopt;
    err << "Pass code for " << dataFile << ": " << Qt::flush;
    QString line;
    {
        EchoOff silent(STDIN_FILENO);
        QTextStream in(stdin);
        line = in.readLine();
    }
    err << '\n' << Qt::flush;
    const QByteArray passcode = line.trimmed().toLatin1();
    WipeString(line);
    return passcode;
}

// VANTOR_PASSWORD, else a line asked on the controlling terminal.
std::optional<QString> passwordFromEnvironmentOrTerminal()
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("VANTOR_PASSWORD"))) return environment.value(QStringLiteral("VANTOR_PASSWORD"));
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return std::nullopt;
    std::fputs("Password: ", tty);
    std::fflush(tty);
    char line[512] = {};
    bool read = false;
    {
        EchoOff silent(fileno(tty));
        read = std::fgets(line, sizeof line, tty) != nullptr;
    }
    std::fputs("\n", tty);
    std::fclose(tty);
    const QString password = QString::fromLocal8Bit(line).remove(u'\n').remove(u'\r');
    std::fill(std::begin(line), std::end(line), '\0');
    if (!read) return std::nullopt;
    return password;
}

// A yes/no answer asked on the controlling terminal when standard input is one; nothing
// otherwise (a script without a terminal never gets a guessed answer).
std::optional<bool> confirmOnTerminal(const QString& question)
{
    if (!isatty(STDIN_FILENO)) return std::nullopt;
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return std::nullopt;
    std::fputs((question + QStringLiteral(" [y/N] ")).toLocal8Bit().constData(), tty);
    std::fflush(tty);
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, tty) != nullptr;
    std::fclose(tty);
    if (!read) return std::nullopt;
    const QString answer = QString::fromLocal8Bit(line).trimmed().toLower();
    return answer == u"y" || answer == u"yes";
}

} // namespace

CliPrompts TerminalPrompts(QTextStream& err)
{
    return {[&err](const QString& dataFile) { return passcodeFromTerminal(dataFile, err); },
            passwordFromEnvironmentOrTerminal,
            [&err](const QString& text) { err << "vantor-cli: warning: " << text << '\n' << Qt::flush; },
            confirmOnTerminal};
}

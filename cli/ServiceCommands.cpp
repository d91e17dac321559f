// vantor-cli commands that talk to the service: list and count the panels of an account.
#include "cli/Commands.h"
#include "service/AccountRequests.h"

#include <QProcessEnvironment>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

struct ServiceOptions {
    QString url;
    QString user;
    QString filter;
    QString caFile;
    bool online = false;
};

// Reads the options after the command name; false on a wrong call.
bool parseOptions(QStringList args, ServiceOptions& options, bool allowOnline)
{
    if (args.isEmpty() || args.front().startsWith(u"--")) return false;
    options.url = args.takeFirst();
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == u"--user" && !args.isEmpty()) options.user = args.takeFirst();
        else if (option == u"--filter" && !args.isEmpty()) options.filter = args.takeFirst();
        else if (option == u"--cafile" && !args.isEmpty()) options.caFile = args.takeFirst();
        else if (option == u"--online" && allowOnline) options.online = true;
        else return false;
    }
    return !options.user.isEmpty();
}

// The password from VANTOR_PASSWORD, else asked on the terminal without echo. It is never
// printed and never taken from the command line, where other users could see it.
bool readPassword(QString& password, QTextStream& err)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("VANTOR_PASSWORD"))) {
        password = environment.value(QStringLiteral("VANTOR_PASSWORD"));
        return true;
    }
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) {
        err << "No password: set VANTOR_PASSWORD or run on a terminal.\n";
        return false;
    }
    std::fputs("Password: ", tty);
    std::fflush(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fileno(tty), &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, tty) != nullptr;
    if (isTerminal) tcsetattr(fileno(tty), TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    password = QString::fromLocal8Bit(line).remove(u'\n').remove(u'\r');
    std::fill(std::begin(line), std::end(line), '\0');
    return read;
}

bool connect(const ServiceOptions& options, TAccountService& service, QTextStream& err)
{
    QString password;
    if (!readPassword(password, err)) return false;
    service.Connection.OrvaURL = options.url;
    service.Connection.OrvaUserName = options.user;
    service.Connection.OrvaPassword = password;
    service.Connection.OrvaCAFile = options.caFile;
    service.FindChoices.OnlineOnly = options.online;
    return true;
}

int fail(const TAccountService& service, QTextStream& err)
{
    err << "vantor-cli: " << service.LastAccountError << '\n';
    return 1;
}

int listCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    ServiceOptions options;
    if (!parseOptions(args, options, true)) return CliUsage(err);
    TAccountService service;
    if (!connect(options, service, err)) return 1;
    constexpr int PageSize = 100;
    constexpr int MostPages = 10000;  // a service that ignores Start cannot keep us here
    out << "ID\tCustomer\tVersion\tArmed\tTrouble\n";
    for (int page = 0; page < MostPages; ++page) {
        QByteArray filter = options.filter.toUtf8();
        QByteArray buf = QStringLiteral("Count=%1\nStart=%2").arg(PageSize).arg(page * PageSize).toUtf8();
        if (!service.RunAccountRequest(akGetCPList, filter, buf)) return fail(service, err);
        for (const TCPListNode& node : service.CPListNodes.Nodes)
            out << node.Children[cpcID] << '\t' << node.Children[cpcCustomer] << '\t' << node.Children[cpcVersion]
                << '\t' << node.Children[cpcArmed] << '\t' << node.Children[cpcTrouble] << '\n';
        if (service.CPListNodes.Nodes.size() < size_t(PageSize)) break;
    }
    return 0;
}

int countCommand(QStringList args, QTextStream& out, QTextStream& err)
{
    ServiceOptions options;
    if (!parseOptions(args, options, true)) return CliUsage(err);
    TAccountService service;
    if (!connect(options, service, err)) return 1;
    QByteArray filter = options.filter.toUtf8();
    QByteArray count;
    if (!service.RunAccountRequest(akGetCPCount, filter, count)) return fail(service, err);
    out << count << '\n';
    return 0;
}

const CliCommandRegistration list{{
    "list",
    "  vantor-cli list URL --user NAME [--filter TEXT] [--online] [--cafile FILE]\n"
    "      Logs on to the service at URL and lists its panels: ID, customer, version, armed,\n"
    "      trouble. The password comes from VANTOR_PASSWORD, or is asked without echo.\n"
    "      --filter TEXT   only panels whose customer name contains TEXT\n"
    "      --online        only panels that are connected now\n"
    "      --cafile FILE   trust this certificate authority for HTTPS instead of the system's\n",
    listCommand,
}};

const CliCommandRegistration count{{
    "count",
    "  vantor-cli count URL --user NAME [--filter TEXT] [--online] [--cafile FILE]\n"
    "      Prints how many panels the account may reach (with the same filters as list).\n",
    countCommand,
}};

} // namespace

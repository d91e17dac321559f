// vantor-cli commands that talk to the service: list and count the panels of an account.
#include "cli/Commands.h"
#include "service/AccountRequests.h"

namespace {

struct ServiceOptions {
    QString url;
    QString user;
    QString filter;
    QString caFile;
    bool online = false;
};

ServiceOptions serviceOptions(const CliCall& call)
{
    const QStringList args = CliArguments(call, 1, 1);
    ServiceOptions options{args[0], call.option(QStringLiteral("user")), call.option(QStringLiteral("filter")),
                           call.option(QStringLiteral("cafile")), call.parser.isSet(QStringLiteral("online"))};
    if (options.user.isEmpty()) throw CliWrongCall(QStringLiteral("--user NAME is required"));
    return options;
}

// Hands the options and the password to the account service; false when there is no password.
bool connect(const ServiceOptions& options, const CliCall& call, TAccountService& service)
{
    const std::optional<QString> password = call.prompts.password ? call.prompts.password() : std::nullopt;
    if (!password) {
        call.err << "No password: set VANTOR_PASSWORD or run on a terminal.\n";
        return false;
    }
    service.Connection.OrvaURL = options.url;
    service.Connection.OrvaUserName = options.user;
    service.Connection.OrvaPassword = *password;
    service.Connection.OrvaCAFile = options.caFile;
    service.FindChoices.OnlineOnly = options.online;
    return true;
}

CliExit fail(const TAccountService& service, const CliCall& call)
{
    call.err << "vantor-cli: " << service.LastAccountError << '\n';
    return CliExit::ServiceFailed;
}

CliExit list(const ServiceOptions& options, const CliCall& call)
{
    TAccountService service;
    if (!connect(options, call, service)) return CliExit::ServiceFailed;
    constexpr int PageSize = 100;
    constexpr int MostPages = 10000;  // a service that ignores Start cannot keep us here
    call.out << "ID\tCustomer\tVersion\tArmed\tTrouble\n";
    QStringList previousPage;
    for (int page = 0; page < MostPages; ++page) {
        QByteArray filter = options.filter.toUtf8();
        QByteArray buf = QStringLiteral("Count=%1\nStart=%2").arg(PageSize).arg(page * PageSize).toUtf8();
        if (!service.RunAccountRequest(akGetCPList, filter, buf)) return fail(service, call);
        // A service that ignores Start sends the same page again: it is not printed twice.
        QStringList ids;
        for (const TCPListNode& node : service.CPListNodes.Nodes) ids << node.Children[cpcID];
        if (page > 0 && ids == previousPage) {
            call.err << "vantor-cli: the service sent the same page again; the list ends here.\n";
            break;
        }
        previousPage = ids;
        for (const TCPListNode& node : service.CPListNodes.Nodes)
            call.out << node.Children[cpcID] << '\t' << node.Children[cpcCustomer] << '\t' << node.Children[cpcVersion]
                     << '\t' << node.Children[cpcArmed] << '\t' << node.Children[cpcTrouble] << '\n';
        if (service.CPListNodes.Nodes.size() < size_t(PageSize)) break;
    }
    return CliExit::Ok;
}

CliExit count(const ServiceOptions& options, const CliCall& call)
{
    TAccountService service;
    if (!connect(options, call, service)) return CliExit::ServiceFailed;
    QByteArray filter = options.filter.toUtf8();
    QByteArray count;
    if (!service.RunAccountRequest(akGetCPCount, filter, count)) return fail(service, call);
    call.out << count << '\n';
    return CliExit::Ok;
}

QList<QCommandLineOption> serviceOptionList()
{
    return {{QStringLiteral("user"), QStringLiteral("The account's user name (required)."), QStringLiteral("NAME")},
            {QStringLiteral("filter"), QStringLiteral("Only panels whose customer name contains TEXT."), QStringLiteral("TEXT")},
            {QStringLiteral("online"), QStringLiteral("Only panels that are connected now.")},
            {QStringLiteral("cafile"), QStringLiteral("Trust this certificate authority for HTTPS instead of the system's."),
             QStringLiteral("FILE")}};
}

} // namespace

std::vector<CliCommand> ServiceCommands()
{
    return {
        {"list", "URL --user NAME [--filter TEXT] [--online] [--cafile FILE]",
         "Lists the panels of a service account: ID, customer, version, armed, trouble.\n"
         "Logs on to the service at URL; the password comes from VANTOR_PASSWORD, or is asked without echo.\n",
         serviceOptionList(), [](const CliCall& call) { return list(serviceOptions(call), call); }},
        {"count", "URL --user NAME [--filter TEXT] [--online] [--cafile FILE]",
         "Prints how many panels the account may reach (with the same filters as list).\n", serviceOptionList(),
         [](const CliCall& call) { return count(serviceOptions(call), call); }},
    };
}

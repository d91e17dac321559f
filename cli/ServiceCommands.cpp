// vantor-cli commands that talk to the service: list and count the panels of an account, and
// upload one panel's parameters into a data file.
#include "cli/ServiceAccess.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/ProgramMaps.h"
#include "service/AccountRequests.h"
#include "service/CommandEngine.h"
#include "service/PanelUpload.h"

#include <QRegularExpression>

namespace {


// A password is needed before any request. The header is printed, then each node of each page on
// one tab-separated row; customer and version are escaped for display.
CliExit list(const ServiceOptions& options, const CliCall& call)
{
    TAccountService service;
    // ConnectService fails only when no password can be had, and it has already written why.
    if (!ConnectService(options, call, service)) return CliExit::ServiceFailed;
    call.out << "ID\tCustomer\tVersion\tArmed\tTrouble\n";
    const bool listed = ForEachPanelPage(service, options, call.err, [&](const std::vector<TCPListNode>& nodes) {
        for (const TCPListNode& node : nodes)
            call.out << node.Children[cpcID] << '\t' << EscapedForDisplay(node.Children[cpcCustomer]) << '\t'
                     << EscapedForDisplay(node.Children[cpcVersion])
                     << '\t' << node.Children[cpcArmed] << '\t' << node.Children[cpcTrouble] << '\n';
    });
    return listed ? CliExit::Ok : ServiceFailure(service, call);
}

CliExit count(const ServiceOptions& options, const CliCall& call)
{
    TAccountService service;
    if (!ConnectService(options, call, service)) return CliExit::ServiceFailed;
    // The request takes non-const references, so a local copy of the filter is passed; the answer
    // in count is printed as received.
    QByteArray filter = options.filter.toUtf8();
    QByteArray count;
    if (!service.RunAccountRequest(akGetCPCount, filter, count)) return ServiceFailure(service, call);
    call.out << count << '\n';
    return CliExit::Ok;
}

// The settings of one upload, taken from the upload command's options.
struct UploadOptions {
    QString panel;
    QString output;
    QString passcodeFile;
    QString panelPasscode;
};


CliExit upload(const ServiceOptions& options, const UploadOptions& up, const CliCall& call)
{
    // Both are checked before the pass code is asked or the service is reached.
    if (up.panel.isEmpty() || up.output.isEmpty()) throw CliWrongCall(QStringLiteral("upload needs --panel CPID and -o FILE"));
    // The data file's pass code is settled before the panel is bothered.
    const QByteArray passcode = NewDataFilePasscode(up.passcodeFile, call, up.output);

    // The uploaded memory goes into a data module that does not open the settings. The parameter
    // maps are children of owner, which lives until the function returns.
    TData1 data(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet maps = CreateParamMaps(&owner, data);
    // The service is tied to this data module, and the engine below fills the same module.
    TAccountService service(DataModuleHost(data));
    if (!ConnectService(options, call, service)) return CliExit::ServiceFailed;
    const std::optional<TCPListNode> entry = FindPanel(service, up.panel);
    if (!entry) return ServiceFailure(service, call);

    TCommandEngine engine(service, data);
    // An empty pass code leaves the engine's default in place.
    if (!up.panelPasscode.isEmpty()) engine.PanelPassCode = up.panelPasscode;
    // sessionEnd is made before the upload, so its destructor runs on every later return or throw,
    // ending the relay session.
    const TRelaySessionEnd sessionEnd(engine, TUploadEntry::FromNode(*entry));
    const TUploadResult result = UploadParameters(engine, data, maps.wle10->HWVerInfo, TUploadEntry::FromNode(*entry));
    // When the panel could not be reached, nothing is written and the engine's failure text is
    // printed.
    if (!result.Connected) {
        call.err << "vantor-cli: " << UploadFailureText(engine) << '\n';
        return CliExit::ServiceFailed;
    }
    // A file error while writing becomes a CliError carrying the same message.
    try {
        WriteUploadedPanel(data, up.output, passcode, up.panel);
    } catch (const EFileError& error) {
        throw CliError(QString::fromStdString(error.what()));
    }
    call.out << "Uploaded " << up.panel << ": type " << data.PanelType << ", version " << data.PanelVersion << '\n'
             << "Written " << up.output << '\n';
    return CliExit::Ok;
}

QList<QCommandLineOption> uploadOptionList()
{
    return {{QStringLiteral("user"), QStringLiteral("The account's user name (required)."), QStringLiteral("NAME")},
            {QStringLiteral("panel"), QStringLiteral("The CP ID of the panel (required)."), QStringLiteral("CPID")},
            {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The data file to write (required)."),
             QStringLiteral("FILE.srp")},
            {QStringLiteral("passcode-file"),
             QStringLiteral("The data file's pass code is the first line of F; without it, it is asked on the terminal."),
             QStringLiteral("F")},
            {QStringLiteral("panel-passcode"), QStringLiteral("The pass code sent to the panel instead of the default (VANTOR_PANEL_PASSCODE is safer)."),
             QStringLiteral("CODE")},
            {QStringLiteral("cafile"), QStringLiteral("Trust this certificate authority for HTTPS instead of the system's."),
             QStringLiteral("FILE")}};
}

} // namespace

// The pass code must be exactly six ASCII letters or digits; for example "ab12CD" passes, while
// "ab12C" or "ab12CD7" fail with message 20.
QByteArray NewDataFilePasscode(const QString& passcodeFile, const CliCall& call, const QString& dataFile)
{
    const QByteArray passcode = CliPasscodeFor(passcodeFile, call.prompts, dataFile);
    static const QRegularExpression valid(QStringLiteral("^[0-9A-Za-z]{6}$"));
    // fromLatin1 maps each byte to one character, so any byte outside ASCII fails the match.
    if (!valid.match(QString::fromLatin1(passcode)).hasMatch()) throw CliError(MessageText(20));
    return passcode;
}

ServiceOptions ServiceOptionsOf(const CliCall& call)
{
    // Exactly one positional argument, the URL, is taken.
    const QStringList args = CliArguments(call, 1, 1);
    ServiceOptions options{args[0], call.option(QStringLiteral("user")), call.option(QStringLiteral("filter")),
                           call.option(QStringLiteral("cafile")), call.parser.isSet(QStringLiteral("online"))};
    // An empty --user counts as no user.
    if (options.user.isEmpty()) throw CliWrongCall(QStringLiteral("--user NAME is required"));
    return options;
}

QList<QCommandLineOption> ServiceOptionList()
{
    return {{QStringLiteral("user"), QStringLiteral("The account's user name (required)."), QStringLiteral("NAME")},
            {QStringLiteral("filter"), QStringLiteral("Only panels whose customer name contains TEXT."), QStringLiteral("TEXT")},
            {QStringLiteral("online"), QStringLiteral("Only panels that are connected now.")},
            {QStringLiteral("cafile"), QStringLiteral("Trust this certificate authority for HTTPS instead of the system's."),
             QStringLiteral("FILE")}};
}

std::optional<QString> ServicePassword(const CliCall& call)
{
    // When the prompts have no password callback, or it gives nothing, the caller gets nullopt and
    // err gets the note.
    const std::optional<QString> password = call.prompts.password ? call.prompts.password() : std::nullopt;
    if (!password) call.err << "No password: set VANTOR_PASSWORD or run on a terminal.\n";
    return password;
}

// The filter is not stored on the service here; each request sends it itself.
void ApplyServiceOptions(const ServiceOptions& options, const QString& password, TAccountService& service)
{
    service.Connection.OrvaURL = options.url;
    service.Connection.OrvaUserName = options.user;
    service.Connection.OrvaPassword = password;
    service.Connection.OrvaCAFile = options.caFile;
    service.FindChoices.OnlineOnly = options.online;
}

CliExit ServiceFailure(const TAccountService& service, const CliCall& call)
{
    // The service's error text is escaped before it is printed.
    call.err << "vantor-cli: " << EscapedForDisplay(service.LastAccountError) << '\n';
    return CliExit::ServiceFailed;
}

bool ForEachPanelPage(TAccountService& service, const ServiceOptions& options, QTextStream& err,
                      const std::function<void(const std::vector<TCPListNode>&)>& page)
{
    constexpr int PageSize = 100;
    // The walk stops after 10000 pages of 100 entries, that is 1,000,000 panels, even if every
    // page comes back full.
    constexpr int MostPages = 10000;  // a service that ignores Start cannot keep us here
    QStringList previousPage;
    for (int index = 0; index < MostPages; ++index) {
        // Both buffers are rebuilt for every page because the request takes them by non-const
        // reference. For index 2 the request reads "Count=100\nStart=200".
        QByteArray filter = options.filter.toUtf8();
        QByteArray buf = QStringLiteral("Count=%1\nStart=%2").arg(PageSize).arg(index * PageSize).toUtf8();
        if (!service.RunAccountRequest(akGetCPList, filter, buf)) return false;
        // A service that ignores Start sends the same page again: it is not handed on twice.
        QStringList ids;
        for (const TCPListNode& node : service.CPListNodes.Nodes) ids << node.Children[cpcID];
        // Only the IDs are compared. A repeat ends the walk with a note, yet the result is still
        // true, so the pages already handed on stand.
        if (index > 0 && ids == previousPage) {
            err << "vantor-cli: the service sent the same page again; the list ends here.\n";
            break;
        }
        previousPage = ids;
        page(service.CPListNodes.Nodes);
        // A short page is the last. When the total is a multiple of 100, one more request is made,
        // and its short or empty page is handed on too.
        if (service.CPListNodes.Nodes.size() < size_t(PageSize)) break;
    }
    return true;
}

std::vector<CliCommand> ServiceCommands()
{
    return {
        {"list", "URL --user NAME [--filter TEXT] [--online] [--cafile FILE]",
         "Lists the panels of a service account: ID, customer, version, armed, trouble.\n"
         "Logs on to the service at URL; the password comes from VANTOR_PASSWORD, or is asked without echo.\n",
         ServiceOptionList(), [](const CliCall& call) { return list(ServiceOptionsOf(call), call); }},
        {"count", "URL --user NAME [--filter TEXT] [--online] [--cafile FILE]",
         "Prints how many panels the account may reach (with the same filters as list).\n", ServiceOptionList(),
         [](const CliCall& call) { return count(ServiceOptionsOf(call), call); }},
        {"upload", "URL --user NAME --panel CPID -o FILE.srp [--passcode-file F] [--panel-passcode CODE] [--cafile FILE]",
         "Uploads the whole memory of a panel through the service and writes it as a data file.\n"
         "The panel's type, version and identity come from its signature; the password is asked as for list.\n"
         "An answer that lacks any of the memory writes nothing. The panel's relay session ends with the command.\n",
         uploadOptionList(), [](const CliCall& call) {
             const QStringList args = CliArguments(call, 1, 1);
             // upload sends no filter and leaves --online unset.
             const ServiceOptions options{args[0], call.option(QStringLiteral("user")), {}, call.option(QStringLiteral("cafile"))};
             if (options.user.isEmpty()) throw CliWrongCall(QStringLiteral("--user NAME is required"));
             return upload(options,
                           {call.option(QStringLiteral("panel")), call.option(QStringLiteral("output")),
                            call.option(QStringLiteral("passcode-file")), PanelPasscodeOf(call)},
                           call);
         }},
    };
}

bool ConnectService(const ServiceOptions& options, const CliCall& call, TAccountService& service)
{
    // The password is asked before the options are set, so nothing reaches the service without
    // one.
    const std::optional<QString> password = ServicePassword(call);
    if (!password) return false;
    ApplyServiceOptions(options, *password, service);
    return true;
}

QString PanelPasscodeOf(const CliCall& call)
{
    const QString option = QStringLiteral("panel-passcode");
    // The option wins over the environment and always brings the warning. An unset variable gives
    // an empty string, which means the default.
    if (call.isSet(option)) {
        call.err << "vantor-cli: warning: --panel-passcode can be read by every local user while the command runs; "
                    "set VANTOR_PANEL_PASSCODE instead.\n";
        return call.option(option);
    }
    return qEnvironmentVariable("VANTOR_PANEL_PASSCODE");
}

std::optional<TCPListNode> FindPanel(TAccountService& service, const QString& cpid)
{
    // A malformed ID is refused before any request, and the reason is left in LastAccountError for
    // the caller to print.
    if (!IsAcceptableCPID(cpid)) {
        service.LastAccountError = QStringLiteral("'%1' is not a panel ID: it may hold letters, digits, '-', '.', '_', '/' and ':'.")
                                       .arg(EscapedForDisplay(cpid));
        return std::nullopt;
    }
    // The search type stays set on the service after this call.
    service.FindChoices.SearchType = int(Orva::CustomersListFilter::CPLoginID);
    QByteArray filter = cpid.toUtf8();
    QByteArray buf = "100";
    if (!service.RunAccountRequest(akGetCPList, filter, buf)) return std::nullopt;
    // The search may return several panels, but only a node whose Text equals the ID exactly is
    // taken.
    for (const TCPListNode& node : service.CPListNodes.Nodes)
        if (node.Text == cpid) return node;
    service.LastAccountError = QStringLiteral("No panel %1 in the account's directory.").arg(cpid);
    return std::nullopt;
}

#pragma once
// What the vantor-cli commands that talk to the service share: the account options, the log-on
// settings handed to an account service, and the walk over the account's panel list.

#include "cli/Commands.h"

#include <functional>
#include <optional>
#include <vector>

class TAccountService;
struct TCPListNode;

struct ServiceOptions {
    QString url;
    QString user;
    QString filter;
    QString caFile;
    bool online = false;
};

// URL, --user, --filter, --online and --cafile of a call; CliWrongCall without a user.
ServiceOptions ServiceOptionsOf(const CliCall& call);

// The options of the panel filters and the account, as list and count take them.
QList<QCommandLineOption> ServiceOptionList();

// The pass code sent to the panel instead of the default: --panel-passcode (kept for scripts,
// with a warning, since every local user can read a command line), else VANTOR_PANEL_PASSCODE;
// empty: the default.
QString PanelPasscodeOf(const CliCall& call);

// The password asked of the prompts; nothing (and a message on err) when there is none.
std::optional<QString> ServicePassword(const CliCall& call);

// Hands the options and the password to an account service.
void ApplyServiceOptions(const ServiceOptions& options, const QString& password, TAccountService& service);
// The password asked of the prompts handed with the options to the service; false (with a
// message on err) when there is none.
bool ConnectService(const ServiceOptions& options, const CliCall& call, TAccountService& service);

// The panel's directory entry: a CP list filtered by its CP ID. None (LastAccountError set) when
// the request fails or the account does not reach the panel.
std::optional<TCPListNode> FindPanel(TAccountService& service, const QString& cpid);

// The pass code for data files written from the service (`dataFile` names them in the prompt):
// six letters or digits, else CliError.
QByteArray NewDataFilePasscode(const QString& passcodeFile, const CliCall& call, const QString& dataFile);

// "vantor-cli: " and the service's last error; the exit code of a failed request.
CliExit ServiceFailure(const TAccountService& service, const CliCall& call);

// Hands the account's panels (with the filters of the options) to `page`, one page of the list
// at a time; false when a request failed (the service's LastAccountError says why). A service
// that ignores the page start and sends the same page again ends the walk, with a note on err.
bool ForEachPanelPage(TAccountService& service, const ServiceOptions& options, QTextStream& err,
                      const std::function<void(const std::vector<TCPListNode>&)>& page);

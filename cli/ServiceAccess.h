#pragma once
// What the vantor-cli commands that talk to the service share: logging the account service on
// with the command's options and finding a panel's directory entry.

#include "cli/Commands.h"
#include "service/AccountRequests.h"

#include <optional>

struct ServiceOptions {
    QString url;
    QString user;
    QString filter;
    QString caFile;
    bool online = false;
};

// Hands the options and the password to the account service; false (with a message on err) when
// there is no password.
bool ConnectService(const ServiceOptions& options, const CliCall& call, TAccountService& service);

// The panel's directory entry: a CP list filtered by its CP ID. None (LastAccountError set) when
// the request fails or the account does not reach the panel.
std::optional<TCPListNode> FindPanel(TAccountService& service, const QString& cpid);

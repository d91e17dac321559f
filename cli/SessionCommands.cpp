// vantor-cli commands that work with a live panel through the service: download.
#include "cli/Commands.h"
#include "cli/OpenFile.h"
#include "cli/ServiceAccess.h"
#include "core/ChangeTracking.h"
#include "core/Versions.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "service/PanelUpload.h"

namespace {

// The field order matters: the download command's lambda fills this struct by position.
struct DownloadOptions {
    QString url, user, caFile;
    QString panel;
    QString file;
    QString passcodeFile;
    QString panelPasscode;
    bool all = false;
    bool yes = false;
    bool zones2WRF = false;     // Download All keeps the 2WRF zone areas in
    bool peripheralSN = false;  // Download All sends the registered devices' serial numbers too
};

CliExit failed(const QString& text, const CliCall& call)
{
    call.err << "vantor-cli: " << EscapedForDisplay(text) << '\n';
    return CliExit::ServiceFailed;
}

CliExit download(const DownloadOptions& options, const CliCall& call)
{
    // All option checks run before the file is opened or the service is reached.
    if (options.user.isEmpty()) throw CliWrongCall(QStringLiteral("--user NAME is required"));
    if (options.panel.isEmpty()) throw CliWrongCall(QStringLiteral("download needs --panel CPID"));
    if ((options.zones2WRF || options.peripheralSN) && !options.all)
        throw CliWrongCall(QStringLiteral("--2wrf-zones and --peripheral-sn go with --all"));
    OpenFile file;
    // The file, and so its pass code, is settled before the service password is asked.
    file.open(options.file, PasscodeSource(options.passcodeFile, call.prompts));

    // The panel's current memory, uploaded into a data module of its own.
    TData1 panel(nullptr, DataModuleFolders{.openSettings = false});
    QObject owner;
    const ParamMapSet panelMaps = CreateParamMaps(&owner, panel);
    TAccountService service(DataModuleHost(panel));
    // No filter and no --online are sent; the panel is looked up by its ID alone.
    if (!ConnectService({options.url, options.user, {}, options.caFile}, call, service)) return CliExit::ServiceFailed;
    const std::optional<TCPListNode> entry = FindPanel(service, options.panel);
    if (!entry) return failed(service.LastAccountError, call);
    TCommandEngine uploader(service, panel);
    if (!options.panelPasscode.isEmpty()) uploader.PanelPassCode = options.panelPasscode;
    // The panel's relay session ends with the command, however it ends.
    const TRelaySessionEnd sessionEnd(uploader, TUploadEntry::FromNode(*entry));
    const TUploadResult uploaded = UploadParameters(uploader, panel, panelMaps.wle10->HWVerInfo, TUploadEntry::FromNode(*entry));
    if (!uploaded.Connected) return failed(UploadFailureText(uploader), call);

    // The window offers the download only for data of the connected panel's type and class.
    const TData1& open = file.data;
    // The type must match, and so must the version class of the two versions.
    if (open.PanelType != panel.PanelType
        || VersionClass(open.PanelType, open.PanelVersion) != VersionClass(panel.PanelType, panel.PanelVersion))
        throw CliError(QStringLiteral("%1 holds type %2 version %3, but panel %4 is type %5 version %6 of another "
                                      "version class: nothing was sent.")
                           .arg(options.file)
                           .arg(open.PanelType)
                           .arg(open.PanelVersion, options.panel)
                           .arg(panel.PanelType)
                           .arg(panel.PanelVersion));
    // The file must have a parameter buffer of exactly the size of the panel's memory.
    if (!open.ParData->hasBuffer() || open.ParData->bufferSize() != panel.ParData->bufferSize())
        throw CliError(QStringLiteral("%1 and the panel's memory differ in size: nothing was sent.").arg(options.file));

    // The file is the edited image, the panel's memory its reference.
    file.data.ReferenceImage = QByteArray(reinterpret_cast<const char*>(panel.ParData->Buffer()), panel.ParData->bufferSize());
    // The download runs on the file's data through a second engine. It takes the uploader's pass
    // code, CPID and device info, so it reaches the same panel.
    TCommandEngine engine(service, file.data);
    engine.PanelPassCode = uploader.PanelPassCode;
    engine.CurrentCPID = options.panel;
    engine.DeviceInfoBytes = uploader.DeviceInfoBytes;
    TPanelSession session(engine, file.data, file.maps);
    session.FormState = &file.formState;
    session.Doc->OpenedFromFile = true;
    session.PanelIDLabel = options.panel;
    session.IdentityChanged = file.identityEdited();
    session.AddressChanged = file.addressEdited();
    // ShownFields is set only for wle6 files. It captures file by reference, which lives until the
    // function returns.
    if (file.wle6()) session.ShownFields = [&file] { return WalkParameters(file.walk()); };
    session.Has2WRFModule = file.formState.flags.Gen5;
    session.ConnectedVersion = panel.PanelVersion;
    // With --peripheral-sn, serial numbers are both enabled and ticked, and --2wrf-zones likewise
    // shows and ticks the 2WRF zones.
    session.Options = {.PeripheralSNEnabled = options.peripheralSN, .PeripheralSNTicked = options.peripheralSN,
                       .Zone2WRFVisible = options.zones2WRF, .Zone2WRFTicked = options.zones2WRF};
    QString unanswered;
    // Every question is answered with --yes. Without it, the last question asked is kept for the
    // refusal message.
    session.Ask = [&](const QString& question) {
        if (!options.yes) unanswered = question;
        return options.yes;
    };
    QStringList shown;
    // Texts the session shows are collected, and the last one can serve as the failure reason.
    session.Show = [&](const QString& text) { shown << text; };

    const DownloadOutcome outcome = options.all ? session.DownloadAll() : session.DownloadChanges();
    switch (outcome) {
    case DownloadOutcome::Sent:
        for (const TDownloadItem& item : session.LastItems) call.out << item.Line() << '\n';
        call.out << "Sent " << session.LastItems.size() << " items to " << options.panel << '\n';
        return CliExit::Ok;
    case DownloadOutcome::NoChanges:
        call.out << MessageText(58) << '\n';
        return CliExit::Ok;
    case DownloadOutcome::Declined:
        // Carriage returns in the question become line breaks, so each of its lines prints on its
        // own.
        call.err << "vantor-cli: " << EscapedLinesForDisplay(QString(unanswered).replace(u'\r', u'\n')) << '\n'
                 << "vantor-cli: nothing was sent; give --yes to proceed.\n";
        return CliExit::Refused;
    default: {
        // The reason is the first non-empty of the relay error, the account error and the last
        // shown text, else a generic text.
        const QString reason = !engine.LastRelayError.isEmpty()     ? engine.LastRelayError
                               : !service.LastAccountError.isEmpty() ? service.LastAccountError
                               : !shown.isEmpty()                    ? shown.back()
                                                                     : QStringLiteral("The download failed.");
        return failed(reason, call);
    }
    }
}

QList<QCommandLineOption> downloadOptionList()
{
    return {{QStringLiteral("user"), QStringLiteral("The account's user name (required)."), QStringLiteral("NAME")},
            {QStringLiteral("panel"), QStringLiteral("The CP ID of the panel (required)."), QStringLiteral("CPID")},
            {QStringLiteral("all"), QStringLiteral("Send everything the panel may be written, not only the differences.")},
            {QStringLiteral("yes"), QStringLiteral("Answer Yes to the questions the window asks before a download.")},
            {QStringLiteral("2wrf-zones"), QStringLiteral("With --all: also send the 2WRF zone parameters, which a panel "
                                                           "with the 2WRF module otherwise keeps.")},
            {QStringLiteral("peripheral-sn"), QStringLiteral("With --all: also send the registered devices' serial numbers "
                                                              "(overwrites them; needs --yes).")},
            passcodeFileOption(),
            {QStringLiteral("panel-passcode"), QStringLiteral("The pass code sent to the panel instead of the default (VANTOR_PANEL_PASSCODE is safer)."),
             QStringLiteral("CODE")},
            {QStringLiteral("cafile"), QStringLiteral("Trust this certificate authority for HTTPS instead of the system's."),
             QStringLiteral("FILE")}};
}

} // namespace

std::vector<CliCommand> SessionCommands()
{
    return {
        {"download", "URL --user NAME --panel CPID FILE.srp [--all [--2wrf-zones] [--peripheral-sn]] [--yes] [--passcode-file F] [--panel-passcode CODE] [--cafile FILE]",
         "Sends a data file's parameters to its panel through the service.\n"
         "Uploads the panel's memory first and sends what differs from the file (with --all everything\n"
         "outside the areas the panel keeps); prints the items sent, OFFSET=COUNT or OFFSET=VALUE,MASK.\n"
         "Refuses a file of another panel type or version class. A download of everything, or one that\n"
         "changes the panel's ID or password, needs --yes. The password is asked as for list.\n",
         downloadOptionList(), [](const CliCall& call) {
             const QStringList args = CliArguments(call, 2, 2);
             // The first positional argument is the URL and the second is the data file.
             return download({args[0], call.option(QStringLiteral("user")), call.option(QStringLiteral("cafile")),
                              call.option(QStringLiteral("panel")), args[1], call.option(kPasscodeFile),
                              PanelPasscodeOf(call), call.isSet(QStringLiteral("all")),
                              call.isSet(QStringLiteral("yes")), call.isSet(QStringLiteral("2wrf-zones")),
                              call.isSet(QStringLiteral("peripheral-sn"))},
                             call);
         }},
    };
}

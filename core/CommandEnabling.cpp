/*
 * Works out the state of every main-window command from one TEnablingInputs snapshot. Every
 * command starts enabled. The rules then overwrite the commands they name. After that, a command
 * with a `missing` note is disabled, the SendCPCmd submenu is derived from its entries, and an
 * open event log viewer turns everything off. Nothing is kept between calls, so the window can ask
 * again whenever focus or state changes.
 */
#include "core/CommandEnabling.h"

#include "core/DataModule.h"

namespace {

// Names double as hash keys in MainCommandStates, so each must appear once. A rule for a name not
// in this table trips the assertion in `set`. EnAllGrpsMi carries a `missing` note, so it stays
// disabled whatever HiddenGroups says, although its `allowed` still follows the rule.
constexpr TMainCommand kCommands[] = {
    // File
    {"FileLog", nullptr},
    {"NewTmpl", nullptr},
    {"FileOpen", nullptr},
    {"FileSave", nullptr},
    {"SaveAs", nullptr},
    {"FileCloseMI", nullptr},
    {"CompMI", nullptr},
    {"FilePrev", nullptr},
    {"FilePrint", nullptr},
    {"FileExitItem", nullptr},
    // Edit
    {"EditCut", nullptr},
    {"EditCopy", nullptr},
    {"EditPaste", nullptr},
    {"EnAllGrpsMi", "no form rule yet: groups of the version-10 form"},
    // Communication
    {"CommConn", nullptr},
    {"CommMon", nullptr},
    {"CommUpl", nullptr},
    {"CommDnl", nullptr},
    {"DnloadAllMI", nullptr},
    {"Log", nullptr},  // submenu
    {"UplLog", nullptr},
    {"ClearLog", nullptr},
    {"ViewLog", nullptr},
    {"SendCPCmd", nullptr},  // submenu, enabled by its entries
    {"MakeSnapShot", nullptr},
    {"CmdQReg", nullptr},
    {"CmdServMode", nullptr},
    {"SLimCode", nullptr},
    {"CompCommMI", nullptr},
    {"ViewChg", nullptr},
    {"DistChg", nullptr},
    {"DistLang", nullptr},
    {"PeriphSN", nullptr},  // a check mark the session reads
    {"TurnECTacer", nullptr},
    {"Z2WRF", nullptr},  // a check mark the session and the form read
    // Tools
    {"LangMenu", nullptr},
    {"LngEng", nullptr},
    {"LngOther", nullptr},
    {"Lang", nullptr},
    {"ExpTFiles", nullptr},
    {"HEXConvertor1", nullptr},
    {"AddPanelbyID", nullptr},
    {"VErrCount", nullptr},  // a hidden check mark
    {"EnabMark", nullptr},
    {"ConvToVer", nullptr},
    // Help
    {"Help", nullptr},
    {"AboutRP", nullptr},
};

} // namespace

// Returns a view of the static table, valid for the whole program run.
std::span<const TMainCommand> MainCommands() { return kCommands; }

TCommandStates MainCommandStates(const TEnablingInputs& in)
{
    const TDocState& doc = in.doc;
    // Only the low four bits are compared with ulOperator. The SLimCode and AddPanelbyID rules
    // below compare the full UserLevel instead.
    const int level = in.UserLevel & 0xF;
    const bool open = in.DataLoaded;
    const bool canEdit = open && level != ulOperator;
    const bool connected = in.session.PanelConnected, online = in.session.PanelOnline;

    // The rules, command by command; commands without a rule are enabled.
    QHash<QString, TCommandState> rule;
    for (const TMainCommand& command : kCommands) rule.insert(QLatin1String(command.name), {true, true, {}});
    // A rule writes the same value to `allowed` and `enabled` and replaces any earlier visibility.
    // Omitting `visible` leaves it unset, which means the command's visibility does not follow the
    // state.
    auto set = [&](const char* name, bool allowed, std::optional<bool> visible = {}) {
        Q_ASSERT_X(rule.contains(QLatin1String(name)), "MainCommandStates", name);  // every rule has its command
        rule[QLatin1String(name)] = {allowed, allowed, visible};
    };

    set("FileOpen", level != ulOperator);
    set("FileSave", open && (doc.OpenedFromFile || doc.TemplateMode));
    set("CommUpl", doc.LoggedOn);
    // Reused below, so CommDnl can never be enabled when DnloadAllMI is not.
    const bool downloadAll = online && canEdit && in.session.DataFitsPanel;
    set("DnloadAllMI", downloadAll);
    set("FilePrev", canEdit && !in.ImageAbsent);
    set("FilePrint", canEdit && !in.ImageAbsent);
    set("EditCut", in.focus.Editable && in.focus.HasSelection);
    set("EditCopy", in.focus.TextBox && in.focus.HasSelection);
    set("EditPaste", in.focus.Editable && in.focus.ClipboardHasText);
    set("CommConn", open && doc.LoggedOn && !connected && !doc.TemplateMode);
    set("CommMon", open && connected);

    set("NewTmpl", level != ulOperator);
    set("FileCloseMI", open);
    set("SaveAs", canEdit);
    set("Log", open && level != ulOperator && !doc.TemplateMode);
    // The gate shared by the panel commands and by FormProductButtons: the panel is online and has
    // the open data's type.
    const bool uploadLog = online && in.session.SameTypeAsPanel;
    set("UplLog", uploadLog);
    set("ClearLog", online && !in.session.LogClearingRefused);
    set("SLimCode", in.USEdition ? in.UserLevel == ulSupervisor && open && online : in.form.LimitedCode && open && uploadLog,
        true);
    set("EnAllGrpsMi", in.form.HiddenGroups);
    set("MakeSnapShot", in.form.SnapshotCommand && open && uploadLog, false);
    // Quick registration decides only whether CmdQReg and CmdServMode are shown. Whether they may
    // run depends on uploadLog alone.
    const bool quickRegistration = in.form.ReceiverModule && in.session.ReceiverFeature;
    set("CmdQReg", uploadLog, quickRegistration);
    set("CmdServMode", uploadLog, quickRegistration);
    // A compare is possible when editing is allowed and no template is open. Z2WRF, PeriphSN,
    // TurnECTacer, EnabMark and ConvToVer depend on this too.
    const bool compare = canEdit && !doc.TemplateMode;
    set("CompMI", compare);
    set("CompCommMI", doc.LoggedOn && compare);
    const bool installer = doc.LoggedOn && in.UserLevel == ulInstaller;
    set("AddPanelbyID", installer, installer);
    const bool distribute = doc.LoggedOn && canEdit;
    set("DistChg", distribute);
    // Z2WRF and PeriphSN take opposite sides of TwoWayRF, so at most one of them is allowed at a
    // time. PeriphSN's allowed value also feeds the peripherals-only test for CommDnl below.
    const bool twoWayRF = in.form.TwoWayRF;
    set("Z2WRF", twoWayRF && compare, twoWayRF);
    set("PeriphSN", !twoWayRF && compare, in.InternalMode);
    set("DistLang", distribute, twoWayRF && in.session.LanguageFeature);
    set("TurnECTacer", open && connected, in.InternalMode && compare && in.Version6FormExists);
    set("LangMenu", !in.TranslationUtilityVisible);
    set("EnabMark", compare, in.InternalMode);
    set("ConvToVer", compare);
    set("ViewChg", open);  // the changes of whatever data is open
    set("LngOther", in.LanguageFileExists);
    set("VErrCount", true, false);
    // Download changes: only what the panel can take, and with peripheral serial numbers ticked
    // only when there is something of theirs to send.
    const bool peripheralsOnly = rule.value(QStringLiteral("PeriphSN")).allowed && in.PeriphSNTicked;
    set("CommDnl", downloadAll && in.session.PanelAnswered &&
                       (!peripheralsOnly || in.form.DeviceChanges || in.form.TwoWayRF));

    // Commands that lack their window or session stay disabled.
    TCommandStates states;
    // The `missing` note clears only `enabled`, so `allowed` still reports what the rule decided.
    for (const TMainCommand& command : kCommands) {
        TCommandState state = rule.value(QLatin1String(command.name));
        if (command.missing) state.enabled = false;
        states.commands.insert(QLatin1String(command.name), state);
    }
    // The panel command submenu: by rule when an entry may run, enabled when one can.
    TCommandState& sendCommand = states.commands[QStringLiteral("SendCPCmd")];
    // The submenu starts off and takes the OR of its shown entries. An entry with visible set to
    // false is skipped, while an entry with no visibility counts. For example, SLimCode is always
    // marked visible, so an online US supervisor with open data makes SendCPCmd allowed.
    sendCommand.allowed = sendCommand.enabled = false;
    for (const char* entry : {"MakeSnapShot", "CmdQReg", "CmdServMode", "SLimCode"}) {
        const TCommandState& state = states.commands[QLatin1String(entry)];
        if (!state.visible.value_or(true)) continue;
        sendCommand.allowed = sendCommand.allowed || state.allowed;
        sendCommand.enabled = sendCommand.enabled || state.enabled;
    }

    // Needs login, editing rights and an online panel of the same type.
    states.FormProductButtons = doc.LoggedOn && canEdit && uploadLog;

    // While the event log viewer is shown, nothing else can be started.
    if (in.LogViewerVisible) {
        states.FormProductButtons = false;
        // Clears allowed and enabled of every command, including the submenu. Visibility values
        // stay as the rules set them.
        for (TCommandState& state : states.commands) state.allowed = state.enabled = false;
        states.MenusEnabled = false;
    }
    return states;
}

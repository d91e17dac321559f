// The main window's commands by user level and the state of the open data.
#include "core/CommandEnabling.h"
#include "core/DataModule.h"
#include "tests/support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Returns the sorted names of the commands whose chosen flag (enabled or allowed, picked by member
// pointer) is set, so comparisons do not depend on map order.
QStringList names(const TCommandStates& states, bool TCommandState::*which)
{
    QStringList list;
    for (auto it = states.commands.cbegin(); it != states.commands.cend(); ++it)
        if (it.value().*which) list << it.key();
    list.sort();
    return list;
}

// Takes the list by value and returns it sorted, so expected lists can be written in any order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Enabled whatever the state (no focus, no translation file, no log viewer).
const QStringList kAlways{"ViewLog", "FileLog", "FileExitItem", "LangMenu", "LngEng", "Lang", "ExpTFiles", "HEXConvertor1", "VErrCount", "Help", "AboutRP"};
// Allowed whatever the state, but still without their window.
const QStringList kWaitingAlways{};

// Sets only the user level; every other input keeps its default, which models nothing loaded.
TEnablingInputs base(int level)
{
    TEnablingInputs in;
    in.UserLevel = level;
    return in;
}
// Data loaded from a file; being logged on is optional and adds the communication commands an
// operator may use.
TEnablingInputs fromFile(int level, bool loggedOn = false)
{
    TEnablingInputs in = base(level);
    in.DataLoaded = true;
    in.doc.OpenedFromFile = true;
    in.doc.LoggedOn = loggedOn;
    return in;
}
// Template data, not from a file and not logged on.
TEnablingInputs templateData(int level)
{
    TEnablingInputs in = base(level);
    in.DataLoaded = true;
    in.doc.TemplateMode = true;
    return in;
}
// Sets every session fact the communication rules ask for, so later tests can switch single facts
// off from this baseline.
TEnablingInputs uploadedAndOnline(int level)
{
    TEnablingInputs in = base(level);
    in.DataLoaded = true;
    in.doc.LoggedOn = in.session.PanelConnected = in.session.PanelOnline = true;
    in.session.PanelAnswered = in.session.DataFitsPanel = in.session.SameTypeAsPanel = true;
    return in;
}

struct EnablingCase {
    const char* name;
    TEnablingInputs in;
    QStringList enabled;  // besides kAlways
    QStringList waiting;  // allowed by their rule but without their window, besides kWaitingAlways
};

} // namespace

TEST(CommandEnabling, LevelAndStateDecideEveryCommand)
{
    // Empty: in these cases no command beyond kWaitingAlways is allowed while lacking its window.
    const QStringList compareWaiting{};
    const QStringList templatesAndReports{"NewTmpl", "FilePrev", "FilePrint", "EnabMark", "CompMI"};
    // Shared by the technician, installer and supervisor cases, which add their own extras.
    const QStringList fileEditing{"FileOpen", "FileSave", "SaveAs", "FileCloseMI", "Log", "PeriphSN", "ConvToVer", "ViewChg"};
    const EnablingCase cases[] = {
        {"nothing open, operator", base(ulOperator), {}, {}},
        {"nothing open, supervisor", base(ulSupervisor), {"FileOpen", "NewTmpl"}, {}},
        // An operator may close and save what is open, but not open, save as, log or compare.
        {"file, operator", fromFile(ulOperator), {"FileSave", "FileCloseMI", "ViewChg"}, {}},
        {"file, operator logged on", fromFile(ulOperator, true), {"FileSave", "FileCloseMI", "CommUpl", "ViewChg", "CommConn"}, {}},
        {"file, technician", fromFile(ulTechnician), fileEditing + templatesAndReports, compareWaiting},
        {"file, installer logged on", fromFile(ulInstaller, true),
         fileEditing + templatesAndReports + QStringList{"AddPanelbyID", "CommUpl", "CommConn", "DistChg", "DistLang", "CompCommMI"},
         compareWaiting},
        {"file, supervisor logged on", fromFile(ulSupervisor, true),
         fileEditing + templatesAndReports + QStringList{"CommUpl", "CommConn", "DistChg", "DistLang", "CompCommMI"},
         compareWaiting},
        {"template, technician", templateData(ulTechnician),
         {"FileOpen", "FileSave", "SaveAs", "FileCloseMI", "ViewChg", "NewTmpl", "FilePrev", "FilePrint"}, {}},
        {"uploaded, supervisor online", uploadedAndOnline(ulSupervisor),
         QStringList{"FileOpen", "SaveAs", "FileCloseMI", "Log", "PeriphSN", "CommUpl", "ConvToVer", "ViewChg", "DnloadAllMI",
                     "CommDnl", "UplLog", "DistChg", "DistLang", "CommMon", "ClearLog", "CmdQReg", "CmdServMode", "TurnECTacer",
                     "CompCommMI"} + templatesAndReports,
         compareWaiting},
    };
    for (const EnablingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TCommandStates states = MainCommandStates(c.in);
        // No case shows the log viewer, so menus stay enabled throughout.
        EXPECT_TRUE(states.MenusEnabled);
        // The enabled set must match exactly: kAlways plus the case's list, no more and no less.
        EXPECT_EQ(names(states, &TCommandState::enabled), sorted(kAlways + c.enabled));
        // Allowed is enabled plus the waiting commands, so a waiting command is allowed but never
        // enabled.
        EXPECT_EQ(names(states, &TCommandState::allowed), sorted(kAlways + c.enabled + kWaitingAlways + c.waiting));
    }
}

TEST(CommandEnabling, PanelAndFormFactsRefineTheCommunicationRules)
{
    struct Case {
        const char* name;
        // Captureless lambdas convert to this plain function pointer.
        void (*change)(TEnablingInputs&);
        QStringList allowedNow;  // besides those of a supervisor online with fitting data
        QStringList notAllowedNow;
    };
    const Case cases[] = {
        {"data of another type", [](TEnablingInputs& in) { in.session.DataFitsPanel = in.session.SameTypeAsPanel = false; }, {},
         {"DnloadAllMI", "CommDnl", "UplLog", "CmdQReg", "CmdServMode"}},
        {"panel not answered yet", [](TEnablingInputs& in) { in.session.PanelAnswered = false; }, {}, {"CommDnl"}},
        {"peripheral serial numbers ticked", [](TEnablingInputs& in) { in.PeriphSNTicked = true; }, {}, {"CommDnl"}},
        {"ticked, devices changed", [](TEnablingInputs& in) { in.PeriphSNTicked = in.form.DeviceChanges = true; }, {}, {}},
        {"log clearing refused", [](TEnablingInputs& in) { in.session.LogClearingRefused = true; }, {}, {"ClearLog"}},
        {"limited code", [](TEnablingInputs& in) { in.form.LimitedCode = true; }, {"SLimCode", "SendCPCmd"}, {}},
        {"snapshot", [](TEnablingInputs& in) { in.form.SnapshotCommand = true; }, {"MakeSnapShot"}, {}},
        {"hidden groups", [](TEnablingInputs& in) { in.form.HiddenGroups = true; }, {"EnAllGrpsMi"}, {}},
        {"US edition, supervisor", [](TEnablingInputs& in) { in.USEdition = true; }, {"SLimCode", "SendCPCmd"}, {}},
        {"US edition, installer", [](TEnablingInputs& in) { in.USEdition = true, in.UserLevel = ulInstaller; },
         {"AddPanelbyID"}, {}},
        {"image absent", [](TEnablingInputs& in) { in.ImageAbsent = true; }, {}, {"FilePrev", "FilePrint"}},
    };
    // The unchanged supervisor-online baseline; each case is compared as a difference from it.
    const QStringList online = names(MainCommandStates(uploadedAndOnline(ulSupervisor)), &TCommandState::allowed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnablingInputs in = uploadedAndOnline(ulSupervisor);
        c.change(in);
        const TCommandStates states = MainCommandStates(in);
        // Expected equals baseline plus allowedNow minus notAllowedNow; for "data of another type"
        // five download and command items drop out.
        QStringList expected = online + c.allowedNow;
        for (const QString& name : c.notAllowedNow) expected.removeAll(name);
        // Besides the rule, the window must exist: EnAllGrpsMi becomes allowed yet stays disabled.
        EXPECT_EQ(names(states, &TCommandState::allowed), sorted(expected));
        // Those still without their window stay disabled, whatever the rule says.
        for (const QString& name : c.allowedNow)
            EXPECT_EQ(states.enabled(name), name != QLatin1String("EnAllGrpsMi")) << name.toStdString();
    }
}

// Visibility is optional per command; a command with no visibility decided is counted as not
// visible.
TEST(CommandEnabling, VisibilityFollowsModeLevelAndForm)
{
    struct Case {
        const char* name;
        TEnablingInputs in;
        QStringList visible;  // of the commands whose visibility is decided
    };
    TEnablingInputs internal = fromFile(ulSupervisor, true);
    internal.InternalMode = true;
    TEnablingInputs internalV6 = internal;
    // Only the version-6 form adds TurnECTacer to what internal mode already shows.
    internalV6.Version6FormExists = true;
    TEnablingInputs twoWay = uploadedAndOnline(ulInstaller);
    // Both form facts and both session features are set together for this case.
    twoWay.form.TwoWayRF = twoWay.form.ReceiverModule = true;
    twoWay.session.LanguageFeature = twoWay.session.ReceiverFeature = true;
    const Case cases[] = {
        {"operator", base(ulOperator), {"SLimCode"}},
        {"internal mode", internal, {"SLimCode", "PeriphSN", "EnabMark"}},
        {"internal mode, version-6 form", internalV6, {"SLimCode", "PeriphSN", "EnabMark", "TurnECTacer"}},
        {"installer, 2WRF and receiver", twoWay, {"SLimCode", "AddPanelbyID", "Z2WRF", "DistLang", "CmdQReg", "CmdServMode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCommandStates states = MainCommandStates(c.in);
        QStringList visible;
        for (auto it = states.commands.cbegin(); it != states.commands.cend(); ++it)
            if (it.value().visible.value_or(false)) visible << it.key();
        visible.sort();
        EXPECT_EQ(visible, sorted(c.visible));
    }
    // With a 2WRF module its check mark takes the place of the peripheral serial numbers.
    const TCommandStates states = MainCommandStates(twoWay);
    // Z2WRF is allowed and enabled, while PeriphSN is no longer allowed.
    EXPECT_TRUE(states.allowed("Z2WRF"));
    EXPECT_TRUE(states.enabled("Z2WRF"));
    EXPECT_FALSE(states.allowed("PeriphSN"));
}

// Going by the case names, the four focus facts are text box, editable, selection and clipboard
// text. Cut needs an editable box with a selection, Copy needs a selection, Paste needs an
// editable box with clipboard text.
TEST(CommandEnabling, EditCommandsFollowTheFocusedBox)
{
    struct Case {
        const char* name;
        TFocusFacts focus;
        QStringList enabled;
    };
    const Case cases[] = {
        {"no text box", {}, {}},
        {"box with selection and clipboard text", {true, true, true, true}, {"EditCut", "EditCopy", "EditPaste"}},
        {"read-only box with selection", {true, false, true, true}, {"EditCopy"}},
        {"box, empty clipboard, no selection", {true, true, false, false}, {}},
        {"box, clipboard text, no selection", {true, true, false, true}, {"EditPaste"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A technician with a file open, so only the focus facts vary.
        TEnablingInputs in = fromFile(ulTechnician);
        in.focus = c.focus;
        const TCommandStates states = MainCommandStates(in);
        QStringList edit;
        for (const char* name : {"EditCut", "EditCopy", "EditPaste"})
            if (states.enabled(QLatin1String(name))) edit << QLatin1String(name);
        // The expected lists follow the loop's order, Cut, Copy, Paste.
        EXPECT_EQ(edit, c.enabled);
    }
}

TEST(CommandEnabling, TheLogViewerBlocksEverything)
{
    TEnablingInputs in = uploadedAndOnline(ulSupervisor);
    // Full focus facts are set so the block cannot be put down to missing editing conditions.
    in.focus = {true, true, true, true};
    in.LogViewerVisible = true;
    const TCommandStates states = MainCommandStates(in);
    // The log viewer turns off the menus and leaves no command allowed, not even those in kAlways.
    EXPECT_FALSE(states.MenusEnabled);
    EXPECT_EQ(names(states, &TCommandState::allowed), QStringList());
    // Closed again, the next evaluation gives everything back.
    in.LogViewerVisible = false;
    // States come only from the inputs of each call, so clearing the flag restores them; nothing
    // is kept between calls.
    EXPECT_TRUE(MainCommandStates(in).MenusEnabled);
    EXPECT_TRUE(MainCommandStates(in).enabled("FileOpen"));
}

TEST(CommandEnabling, EveryCommandIsListedOnceAndTheWaitingOnesSayWhy)
{
    QSet<QString> seen;
    int waiting = 0;
    for (const TMainCommand& command : MainCommands()) {
        // Names must be unique; the state map is keyed by name, so a duplicate would collapse two
        // commands.
        EXPECT_FALSE(seen.contains(QLatin1String(command.name))) << command.name;
        seen.insert(QLatin1String(command.name));
        if (command.missing) {
            ++waiting;
            // A command lacking its window must carry a reason longer than a few characters, not
            // an empty or token string.
            EXPECT_GT(qstrlen(command.missing), 5u) << command.name;
        }
    }
    // Every listed command gets exactly one state entry.
    EXPECT_EQ(MainCommandStates(base(ulSupervisor)).commands.size(), seen.size());
    EXPECT_GT(waiting, 0);
}

TEST(CommandEnabling, OtherLanguageNeedsTheTranslationFile)
{
    TEnablingInputs in = base(ulSupervisor);
    // LngOther needs the translation file, unlike the always-enabled language commands.
    EXPECT_FALSE(MainCommandStates(in).enabled("LngOther"));
    in.LanguageFileExists = true;
    EXPECT_TRUE(MainCommandStates(in).enabled("LngOther"));
    in.TranslationUtilityVisible = true;
    // An open translation utility disables LangMenu, although it is in kAlways for the other
    // tests.
    EXPECT_FALSE(MainCommandStates(in).enabled("LangMenu"));
}

// The panel form's production buttons: logged on, data that may be edited, and the panel's log
// can be uploaded (online, same type); never while the log viewer is shown.
TEST(CommandEnabling, FormProductButtonsFollowLogUploadAndEditing)
{
    // True for the baseline, so each refusing change below is shown to turn it off by itself.
    EXPECT_TRUE(MainCommandStates(uploadedAndOnline(ulSupervisor)).FormProductButtons);
    const std::pair<const char*, void (*)(TEnablingInputs&)> refusing[] = {
        {"offline", [](TEnablingInputs& in) { in.session.PanelOnline = false; }},
        {"another type", [](TEnablingInputs& in) { in.session.SameTypeAsPanel = false; }},
        {"operator", [](TEnablingInputs& in) { in.UserLevel = ulOperator; }},
        {"logged off", [](TEnablingInputs& in) { in.doc.LoggedOn = false; }},
        {"log viewer shown", [](TEnablingInputs& in) { in.LogViewerVisible = true; }},
    };
    // Each change is applied alone to a fresh baseline, so one failure cannot hide another.
    for (const auto& [name, change] : refusing) {
        TEnablingInputs in = uploadedAndOnline(ulSupervisor);
        change(in);
        EXPECT_FALSE(MainCommandStates(in).FormProductButtons) << name;
    }
}

#pragma once
// Which commands of the main window are enabled and visible, decided from the open data's state,
// the user level and what the window reports of its controls. The window and its tool bar apply
// one answer; it is asked again whenever the focus or the state changes.

#include "core/DocState.h"

#include <QHash>
#include <QString>
#include <optional>
#include <span>

// One command of the main window (a menu entry, submenu or action, by component name). A
// command that still lacks what it runs says so in `missing`; it stays disabled until that
// arrives, whatever its rule says.
struct TMainCommand {
    const char* name;
    const char* missing;  // null: the command works
};
// Every command of the main window, in menu order.
std::span<const TMainCommand> MainCommands();

// What the focused control offers to the edit commands.
struct TFocusFacts {
    bool TextBox = false;     // a single-line text box has the focus
    bool Editable = false;    // ... and takes typing (not read-only, not a value list)
    bool HasSelection = false;
    bool ClipboardHasText = false;
};

// The panel session as the rules see it.
struct TSessionFacts {
    bool PanelConnected = false;      // uploaded, or the open data connected to its panel
    bool PanelOnline = false;         // the panel can be addressed
    bool PanelAnswered = false;       // the panel has answered a command since connecting
    bool DataFitsPanel = false;       // type and version class of the open data fit the panel
    bool SameTypeAsPanel = false;     // PanelType equals the connected panel's type
    bool LogClearingRefused = false;  // the panel's setting, once read, forbids clearing its log
    bool ReceiverFeature = false;     // the connected version has quick registration (feature 27)
    bool LanguageFeature = false;     // the connected version takes distributed languages (19)
};

// What the hosted panel form reports.
struct TFormReport {
    bool HiddenGroups = false;
    bool SnapshotCommand = false;
    bool ReceiverModule = false;  // a wireless receiver module is fitted
    bool TwoWayRF = false;        // a 2WRF module is fitted
    bool LimitedCode = false;     // a limited code can be set
    bool DeviceChanges = false;   // registered devices changed
};

struct TEnablingInputs {
    TDocState doc;
    int UserLevel = 0;
    bool InternalMode = false;
    bool USEdition = false;
    bool DataLoaded = false;
    bool ImageAbsent = false;
    bool PeriphSNTicked = false;
    bool LogViewerVisible = false;
    bool TranslationUtilityVisible = false;
    bool Version6FormExists = false;
    bool LanguageFileExists = false;  // the other language needs the program's translation file
    TFocusFacts focus;
    TSessionFacts session;
    TFormReport form;
};

struct TCommandState {
    bool allowed = false;  // what the command's rule says
    bool enabled = false;  // allowed, and the command has what it runs
    std::optional<bool> visible;  // set for the commands whose visibility follows the state
};

struct TCommandStates {
    QHash<QString, TCommandState> commands;
    bool MenusEnabled = true;  // false while the event log viewer is shown
    // The panel form's product buttons (upload and download of production data, SMS centre,
    // language and default set).
    bool FormProductButtons = false;

    bool enabled(const QString& name) const { return commands.value(name).enabled; }
    bool allowed(const QString& name) const { return commands.value(name).allowed; }
    std::optional<bool> visible(const QString& name) const { return commands.value(name).visible; }
};

TCommandStates MainCommandStates(const TEnablingInputs& in);

#pragma once
// What the main window does with the monitor: the monitor is created hidden when a panel is
// uploaded or connected, shown modally from the menu and destroyed at the end of the connection
// when hidden; the status poll ticks it; and the main window's commands that go through the
// monitor's command entry (clear log, snapshot, quick registration, service mode, limited code,
// trace) are sent through it, which is why they need it to exist without being shown.
// Interface thread only.

#include "core/RegisteredDevices.h"
#include "service/PanelCommands.h"
#include "service/RegisteredNumbersRead.h"

#include <QPointer>
#include <QString>
#include <functional>

class QLabel;
class QWidget;
class TCommandEngine;
class TData1;
class TPanelSession;
class TmonWLess_6;
struct ParamMapSet;

class TMonitorLink {
public:
    TMonitorLink(TData1& data, const ParamMapSet& maps, TCommandEngine& engine, TPanelSession& session, QWidget* mainWindow);
    // The monitor works on this link's engine and session: it goes with the link.
    ~TMonitorLink();
    TMonitorLink(const TMonitorLink&) = delete;
    TMonitorLink& operator=(const TMonitorLink&) = delete;

    TmonWLess_6* Monitor() const;
    // Handed to the monitor when it is made (see TmonWLess_6).
    std::function<bool()> Type15BForm;
    std::function<QStringList()> CategoryHeadings;
    std::function<void(bool shown)> VisibilityChanged;
    std::function<TSlotInUse()> SlotsInUse;
    // 1: create (hidden) for the wireless panel types, with the status and name images set up;
    // 2: show modally; 3: destroy when it exists and is hidden (mode 2 does so afterwards only
    // when no panel is connected).
    void MonitorWindow(int mode);
    // A tick of the status poll: the monitor's refresh when it is shown.
    void Poll();
    // Rebuilds the name image (after connecting, opening a file and a download) and shows the
    // names anew where the monitor shows them.
    void RebuildPanelInfo();
    // The main window shows other data (a file, an upload, a template, a conversion, nothing),
    // laid out by its form: the names are rebuilt from that layout, the category names follow
    // the form, and the panel clock of the status bar is cleared when it belongs to another
    // panel than the one connected now.
    void DataShown();
    // The session's connection may have changed: without a connected panel the status bar shows
    // no panel clock. (Closing the monitor clears it too: only its polls keep it current.)
    void ConnectionChanged();

    // The main window's commands. Each returns the command's outcome (not sent when no monitor
    // exists).
    TCommandOutcome ClearLog();
    TCommandOutcome Snapshot(int code);
    TCommandOutcome LimitedCode(int user);
    TCommandOutcome Trace(bool on);
    // A panel form's registration grid or product button (its name) sending `command`.
    TCommandOutcome FormCommand(const QString& senderName, const TPanelCommand& command);
    // A panel form's registered numbers read back from the panel (failed when no monitor exists).
    TRegisteredNumbersRead ReadRegisteredNumbers(const QList<TRegistrationGridSlots>& grids);
    // The monitor's upload of the device records; false when no monitor exists.
    bool UploadDeviceDescriptors();

private:
    void clearPanelTime();

    TData1& m_data;
    const ParamMapSet& m_maps;
    TCommandEngine& m_engine;
    TPanelSession& m_session;
    QWidget* m_mainWindow;
    QPointer<QLabel> m_timePanel;
    QString m_timeOwner;   // the panel whose clock the status bar shows
    QString m_shownPanel;  // the connected panel whose data the main window shows
};

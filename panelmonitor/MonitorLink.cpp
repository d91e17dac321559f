/*
 * Keeps the monitor window and routes the main window's polls, data changes and commands to it,
 * looking the monitor up by name in the data module's form service each time it is needed.
 * MonitorWindow creates it hidden with the status and name images prepared, hands it the main
 * window's callbacks, shows it modally, or destroys it when hidden. The panel clock label in the
 * main window's status bar is shared state: the monitor's ShowPanelTime fills it and records which
 * panel it came from, and DataShown, ConnectionChanged and the monitor's hiding clear it when that
 * panel is no longer the connected one.
 */
#include "panelmonitor/MonitorLink.h"

#include "core/DataModule.h"
#include "core/PanelInfoImage.h"
#include "core/PanelStatus.h"
#include "core/Versions.h"
#include "panelmonitor/MonitorForm.h"
#include "params/DataInfo.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// The name under which the monitor is registered, looked up and destroyed; every ShowDynForm and
// form() call here uses it.
const QString kMonitor = QStringLiteral("monWLess_6");

// Panel types for which MonitorWindow modes 1 and 2 create or show the monitor; for any other
// type, mode 2 only runs the destroy step.
bool wirelessType(int type) { return type == 6 || type == 10 || type == 11 || type == 15; }

} // namespace

TMonitorLink::TMonitorLink(TData1& data, const ParamMapSet& maps, TCommandEngine& engine, TPanelSession& session,
                           QWidget* mainWindow)
    : m_data(data), m_maps(maps), m_engine(engine), m_session(session), m_mainWindow(mainWindow)
{
    // The form is only registered here; MonitorWindow(1) is what asks the form service for an
    // instance.
    RegisterMonitorForm(data, maps, engine, session, mainWindow);
}

TMonitorLink::~TMonitorLink()
{
    // Runs before the references go, since the monitor works on this link's engine and session.
    if (Monitor()) m_data.ShowDynForm(kMonitor, 3);
    // m_timePanel is a QPointer, so it is null when the status bar has already deleted the label
    // and nothing is deleted twice.
    if (m_timePanel) delete m_timePanel;
}

// Looked up anew on every call, so a destroyed monitor gives null instead of a dangling pointer;
// qobject_cast also gives null for a form of another class.
TmonWLess_6* TMonitorLink::Monitor() const { return qobject_cast<TmonWLess_6*>(m_data.DynFormServ().form(kMonitor)); }

void TMonitorLink::RebuildPanelInfo()
{
    BuildPanelInfo(m_data, m_maps, m_engine.Service().DetectedPanelType, m_session.ConnectedVersion);
    if (TmonWLess_6* monitor = Monitor()) monitor->NamesChanged();
}

void TMonitorLink::DataShown()
{
    // An empty string stands for no connected panel, so going from a connected panel to a file
    // also counts as a change of panel.
    const QString panel = m_session.PanelConnected ? m_engine.CurrentCPID : QString();
    if (TmonWLess_6* monitor = Monitor()) {
        monitor->LoadDeviceCategoryNames();
        // What the monitor remembers belongs to the panel it was learnt from.
        if (panel != m_shownPanel) monitor->ForgetPanelState();
    }
    m_shownPanel = panel;
    RebuildPanelInfo();
    // Runs after m_shownPanel is updated, so the clock is cleared when it came from another panel
    // than the one connected now.
    ConnectionChanged();
}

void TMonitorLink::ConnectionChanged()
{
    // The clock of panel A stays while A is connected and goes once B is connected or the
    // connection ends.
    if (!m_session.PanelConnected || m_timeOwner != m_engine.CurrentCPID) clearPanelTime();
}

void TMonitorLink::clearPanelTime()
{
    if (m_timePanel) m_timePanel->clear();
    m_timeOwner.clear();
}

void TMonitorLink::MonitorWindow(int mode)
{
    const int type = m_engine.Service().DetectedPanelType;
    if (mode == 1 && wirelessType(type)) {
        // Earlier command results are cleared every time mode 1 runs, even when the monitor
        // already exists.
        m_engine.ECStatusResults = {};
        if (!Monitor()) {
            // The status image is prepared only when absent or shorter than StatusImageLength, so
            // a longer buffer read earlier is kept.
            if (!m_data.Status->hasBuffer() || m_data.Status->bufferSize() < StatusImageLength) PrepareStatusImage(m_data);
            RebuildPanelInfo();
            // A panel whose monitor hides the HA page lists no HA module.
            if (HAPageHidden(unsigned(type), m_engine.Service().GeneralStatusBuf, VersionHasFeature(m_session.ConnectedVersion, 8, 10),
                             VersionHasFeature(m_session.ConnectedVersion, 17, 10)))
                MarkHAModuleAbsent(m_data);
            m_data.ShowDynForm(kMonitor, 2);
            if (TmonWLess_6* monitor = Monitor()) {
                // The callbacks are copied as they are now; setting the link's callbacks later
                // does not reach an existing monitor.
                monitor->Type15BForm = Type15BForm;
                monitor->CategoryHeadings = CategoryHeadings;
                // Wraps the link's VisibilityChanged instead of copying it, so the clock is
                // cleared first and the link's callback is read at each call.
                monitor->VisibilityChanged = [this](bool shown) {
                    // The panel clock is read only by the polls of the shown monitor: once it is
                    // closed nobody renews it, so it goes with the window.
                    if (!shown) clearPanelTime();
                    if (VisibilityChanged) VisibilityChanged(shown);
                };
                monitor->SlotsInUse = SlotsInUse;
                monitor->LoadDeviceCategoryNames();
                // The label is made on first use and parented to the status bar; nothing happens
                // when the main window is not a QMainWindow.
                monitor->ShowPanelTime = [this](const QString& text) {
                    auto* window = qobject_cast<QMainWindow*>(m_mainWindow);
                    if (!window) return;
                    if (!m_timePanel) {
                        m_timePanel = new QLabel(window->statusBar());
                        m_timePanel->setObjectName(QStringLiteral("RTPanel"));
                        window->statusBar()->addPermanentWidget(m_timePanel);
                    }
                    m_timePanel->setText(text);
                    // Records the panel the clock came from, which ConnectionChanged compares with
                    // the current one.
                    m_timeOwner = m_engine.CurrentCPID;
                };
            }
        }
        return;
    }
    if (mode == 2 && wirelessType(type)) {
        if (!Monitor()) MonitorWindow(1);
        if (TmonWLess_6* monitor = Monitor()) monitor->exec();
        // With a panel still connected the monitor is kept hidden for the main window's commands;
        // otherwise the step below destroys it.
        if (m_session.PanelConnected) return;
    }
    if (mode == 2 || mode == 3) {
        TmonWLess_6* monitor = Monitor();
        // A visible monitor is never destroyed here, but the clock is cleared either way.
        if (monitor && !monitor->isVisible()) m_data.ShowDynForm(kMonitor, 3);
        clearPanelTime();
    }
}

void TMonitorLink::Poll()
{
    if (TmonWLess_6* monitor = Monitor()) monitor->PeriodicRefresh();
}

TCommandOutcome TMonitorLink::ClearLog()
{
    TmonWLess_6* monitor = Monitor();
    // The session's log-clearing check runs only when a monitor exists; either failure returns an
    // empty outcome without sending.
    if (!monitor || !m_session.CheckLogClearing()) return {};
    return monitor->SendMainCommand(TCommandSource::ClearLog, ClearLogCommand());
}

TCommandOutcome TMonitorLink::Snapshot(int code)
{
    TmonWLess_6* monitor = Monitor();
    if (!monitor) return {};
    return monitor->SendMainCommand(TCommandSource::Snapshot, SnapshotCommand(code));
}

TCommandOutcome TMonitorLink::LimitedCode(int user)
{
    TmonWLess_6* monitor = Monitor();
    if (!monitor) return {};
    const std::optional<TPanelCommand> command = LimitedCodeOfImage(
        m_data.PanelType, m_maps.forType(m_data.PanelType), *m_data.ParData, user, m_engine.Service().GeneralStatusBuf);
    // An empty optional means no command could be built from the parameter data, and nothing is
    // sent.
    if (!command) return {};
    return monitor->SendMainCommand(TCommandSource::LimitedCode, *command);
}

TCommandOutcome TMonitorLink::Trace(bool on)
{
    TmonWLess_6* monitor = Monitor();
    if (!monitor) return {};
    return monitor->SendMainCommand(on ? TCommandSource::TraceOn : TCommandSource::TraceOff, TraceCommand(on));
}

TCommandOutcome TMonitorLink::FormCommand(const QString& senderName, const TPanelCommand& command)
{
    TmonWLess_6* monitor = Monitor();
    if (!monitor) return {};
    return monitor->SendFormCommand(senderName, command);
}

TRegisteredNumbersRead TMonitorLink::ReadRegisteredNumbers(const QList<TRegistrationGridSlots>& grids)
{
    TmonWLess_6* monitor = Monitor();
    // A missing monitor is reported as a failed read, not as an empty result.
    if (!monitor) return TRegisteredNumbersRead{.failed = true};
    return monitor->ReadRegisteredNumbers(grids);
}

bool TMonitorLink::UploadDeviceDescriptors()
{
    TmonWLess_6* monitor = Monitor();
    // The short-circuit order means the monitor's upload, and its question, runs only when a
    // monitor exists and the panel is online.
    return monitor && m_session.PanelOnline && monitor->UploadDeviceDescriptors();
}


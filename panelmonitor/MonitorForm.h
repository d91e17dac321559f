#pragma once
// TmonWLess_6, the monitor ("Monitor"): the live state of the connected wireless panel and the
// operator's commands. The decoding of the status and the command table are the core's
// (core/PanelStatus, service/PanelCommands); this window binds them to its controls: the
// operation state and arm commands, the zone grid with marks and the zone tiles, bypass, the
// system group (AC loss, battery, bell stop), the panel clock and its download, the HA units and
// PGM outputs, the zone expanders and the network module's status.
//
// Every command of the program that the monitor carries (its own buttons, the main window's
// clear log, limited code, snapshot and trace) runs through Cmd8Click. Interface thread only.

#include "core/PanelStatus.h"
#include "core/RegisteredDevices.h"
#include "service/PanelCommands.h"
#include "service/RegisteredNumbersRead.h"

#include <QDateTime>
#include <QDialog>
#include <QSet>
#include <functional>
#include <memory>

class TParameter;

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWidget;
class TCommandEngine;
class TData1;
class TPanelSession;
class TStatusPoll;
class TZoneTiles;
struct ParamMapSet;

class TmonWLess_6 : public QDialog {
    Q_OBJECT
public:
    TmonWLess_6(TData1& data, const ParamMapSet& maps, TCommandEngine& engine, TPanelSession& session,
                QWidget* parent = nullptr);
    ~TmonWLess_6() override;

    // ---- What the main window plugs in
    // Shows "RT: " and the panel time in the main window's status bar.
    std::function<void(const QString& text)> ShowPanelTime;
    // The open panel form is the type 15 form of the newer module report: the cellular label
    // shows the module's generation and second level.
    std::function<bool()> Type15BForm;
    // The headings of the open panel form's registration grids, in the order zones, keyfobs,
    // keypads, smart keys, repeaters, zone expanders (empty: that category keeps its name).
    std::function<QStringList()> CategoryHeadings;
    // The window was shown (true) or hidden (false): the panel forms' registration rules follow it.
    std::function<void(bool shown)> VisibilityChanged;
    // With an open type 10/15 panel form: whether that form uses a device slot (category, running
    // number), asked for the registered devices of a type 10 panel with features 17 and 27. It
    // returns no question without such a form.
    std::function<TSlotInUse()> SlotsInUse;
    // The milliseconds the notification window stays after a command (tests shorten it).
    int PauseMs = 1000;

    // ---- Operations
    // Runs the command a sender stands for (a button of this window, or the window itself for a
    // status refresh). The result says whether it was sent and succeeded.
    TCommandOutcome Cmd8Click(QObject* sender);
    // The main window's commands that go through the monitor.
    TCommandOutcome SendMainCommand(TCommandSource source, TPanelCommand command);
    // A panel form's registration grid or product button, by the control's name. Nothing is
    // sent while the panel is offline.
    TCommandOutcome SendFormCommand(const QString& senderName, TPanelCommand command);
    // A panel form's registered numbers read back from the panel, grid after grid, through
    // SendFormCommand in one notification window (cancellable between grids).
    TRegisteredNumbersRead ReadRegisteredNumbers(const QList<TRegistrationGridSlots>& grids);
    // The device records of the registered-devices page uploaded after a question (once per
    // window life; later calls return true at once). False on No or a failure.
    bool UploadDeviceDescriptors();
    void ApplyStatus();
    void ShowStatus();
    void RefreshControls();
    QString GetSysDTime() const;
    // The device category names of the registered-devices page: the registration grids'
    // headings of the open form, else "Zone", "Keyfob", "Keypad", "Smartkey" and the rest.
    void LoadDeviceCategoryNames();
    // The name image was rebuilt: a shown window shows the zone, device and HA names anew.
    void NamesChanged();
    // Another panel's data are shown: the last panel clock, the HA units' states and the uploaded
    // device records belong to the panel they came from and are forgotten.
    void ForgetPanelState();
    const std::array<QString, 7>& CategoryNames() const { return m_categoryNames; }
    bool EnableCommands();
    // The periodic refresh: starts a status poll off the interface thread while the window is
    // visible; the status is decoded and shown when it arrives.
    bool PeriodicRefresh();
    // The status refresh of the Refresh button (and of the first activation).
    void Cmd30Click();

    // ---- State, for the window's own tests
    const QSet<int>& ZoneMarks() const { return m_zoneMarks; }
    const QSet<int>& HAMarks() const { return m_haMarks; }
    void ToggleZoneMark(int zone);
    void ToggleHAMark(int unit);
    int ZoneRows() const { return m_zoneRows; }
    TStatusPoll& Poll() { return *m_poll; }
    bool PerPartitionModel() const { return m_perPartition; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Line `line` of the window's own texts, in the language chosen.
    QString msg(int line) const;
    void buildPanelPage();
    void buildHAPage();
    void buildDevicesPage();
    void buildExpanderPage();
    void buildRivuzidaPage();
    void setUpForPanel();
    void fitZoneList();
    void activate();
    void layOutHA();
    void stepPage(int delta);
    void pageChanging(int index);
    void showZones();
    void showHA();
    void showExpanders();
    void showRivuzidaStatus();
    // The device pages' operations.
    void FillRegisteredDevices();
    void showBellStop();
    // Whether the status shown is current: a failed status request says so above the pages
    // until a request succeeds again.
    void statusRead(bool ok);
    void styleClock();
    bool gsmSupervised() const;
    QByteArray namesBytes() const;
    QString haModuleVersion(bool moduleMissing) const;
    QString communicatorVersion() const;
    QString zoneName(int zone) const;
    bool zoneTrouble(int zone) const;
    void forgetHAStates();
    QString haName(int unit) const;
    uint8_t* statusBytes();
    TPanelCommand commandFor(const QString& name, int number, bool& ok);
    void afterCommand(const QString& name, int number, const TPanelCommand& command, const TCommandOutcome& outcome);
    unsigned panelType() const;
    bool feature(int n) const;

    TData1& m_data;
    const ParamMapSet& m_maps;
    TCommandEngine& m_engine;
    TPanelSession& m_session;
    std::unique_ptr<TStatusPoll> m_poll;

    TStatusMemory m_memory;
    QSet<int> m_zoneMarks, m_haMarks;
    int m_zoneRows = 0;
    int m_haUnits = 16;
    bool m_extendedHA = false;
    bool m_perPartition = false;
    TParameter* m_msges = nullptr;
    bool m_cellularInfo = false;
    bool m_firstActivation = false;
    bool m_clockUnconfirmed = false;
    bool m_pgmShown = false;  // a type 15 panel's PGM output: its buttons and state label
    int m_previousPage = 0;
    std::array<uint8_t, StatusImageLength> m_ownStatus{};  // used when the data module has none

    QLabel* StaleLbl = nullptr;
    QDateTime m_lastStatusRead;  // when the panel's status was last read
    QTabWidget* Pages = nullptr;
    QWidget* PanelPage = nullptr;
    QWidget* HAPage = nullptr;
    QWidget* ExpanderPage = nullptr;
    QWidget* DevicesPage = nullptr;
    QTableWidget* RegDev = nullptr;
    std::array<QString, 7> m_categoryNames;
    bool m_descriptorsUploaded = false;
    bool m_changingPage = false;
    QWidget* RivuzidaPage = nullptr;
    QLineEdit* StatOper = nullptr;
    QComboBox* ArmType = nullptr;
    QLabel* ArmTypeLbl = nullptr;
    QTableWidget* ZoneGrd = nullptr;
    TZoneTiles* Tiles = nullptr;
    QLineEdit* StaAC = nullptr;
    QLineEdit* StaBL = nullptr;
    QLineEdit* BellMin = nullptr;
    QLineEdit* BellSec = nullptr;
    QLabel* CurDT = nullptr;
    QGroupBox* DTimeGrp = nullptr;
    QSpinBox* StaDay = nullptr;
    QSpinBox* StaMonth = nullptr;
    QSpinBox* StaYear = nullptr;
    QSpinBox* StaHour = nullptr;
    QSpinBox* StaMin = nullptr;
    QLabel* RSSICapLbl = nullptr;
    QLabel* RSSILbl = nullptr;
    QLabel* CMCapLbl = nullptr;
    QLabel* CMVerLbl = nullptr;
    QLabel* HACapLbl = nullptr;
    QLabel* HAVerLbl = nullptr;
    QWidget* PGMPanel = nullptr;
    QTableWidget* HAGrd = nullptr;
    QTableWidget* ZoExpGrd = nullptr;
    QLabel* RivGeneral = nullptr;
    QTableWidget* RivInet = nullptr;
    QTableWidget* RivOther = nullptr;
    QPlainTextEdit* RivURLs = nullptr;
    QPlainTextEdit* RivLog = nullptr;
};

// Registers the monitor with the dynamic form service of `data`.
void RegisterMonitorForm(TData1& data, const ParamMapSet& maps, TCommandEngine& engine, TPanelSession& session,
                         QWidget* parent);

/*
 * The monitor dialog of the wireless panel family: it builds five pages (Panel, Registered
 * Devices, Home Automation, Zone Expander, Rivuzida Status), fills them from the status bytes and
 * the account service's status buffers, and sends panel commands through the command engine.
 * showEvent lays the window out for the detected panel type in setUpForPanel, then a queued
 * activate runs the first refresh (Cmd30Click) and layOutHA. Status moves in two steps:
 * ApplyStatus merges the general and bypass buffers into the status bytes, and ShowStatus shows
 * the clock and queues RefreshControls, which redraws the controls. Every command path checks and
 * shares the engine's CommandRunning flag, and afterCommand updates the display from each outcome.
 */
#include "panelmonitor/MonitorForm.h"

#include "core/CommFunc.h"
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "core/MessageTexts.h"
#include "core/PanelInfoImage.h"
#include "core/RegisteredDevices.h"
#include "ui/AppUi.h"
#include "ui/MessageBoxes.h"
#include "ui/PageTabsAccessible.h"
#include "ui/TableTabbing.h"
#include "ui/TextLists.h"
#include "core/Versions.h"
#include "panelmonitor/ZoneTiles.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"
#include "service/StatusPoll.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

// Whole rows the zone list shows at the window's first size (all of them when there are fewer).
constexpr int kZoneRowsShown = 8;

// The window's own texts, by index; the window reads them from its translatable list Msges.
const QStringList& defaultMsges()
{
    // msg(n) reads line n of this list, so the order is fixed by the indexes used below: 0 "GSM
    // Level:", 1 "Unknown", 2 "Module is missing", 3 the upload question, 4 to 8 the internet
    // setting names, 9 "Wireless Siren", 10 "PGM", 11 "Home Automation", 12 "Arm/Disarm type", 14
    // "HA Version", 15 "GSM/WiFi Level:", 16 "Arm Type".
    static const QStringList texts{
        QStringLiteral("GSM Level:"), QStringLiteral("Unknown"), QStringLiteral("Module is missing"),
        QStringLiteral("Actual Registered Devices information will be uploaded. Do you want to proceed?"),
        QStringLiteral("Address"), QStringLiteral("Mask"), QStringLiteral("Gateway"), QStringLiteral("DHCP"), QStringLiteral("DNS"),
        QStringLiteral("Wireless Siren"), QStringLiteral("PGM"), QStringLiteral("Home Automation"), QStringLiteral("Arm/Disarm type"),
        QStringLiteral("Engine:"), QStringLiteral("HA Version"), QStringLiteral("GSM/WiFi Level:"), QStringLiteral("Arm Type")};
    return texts;
}

// The object name selects the command: EnableCommands acts on names starting with "Cmd" or "PGM",
// and Cmd8Click maps the name to a command. With auto-default off, a focused button does not
// become the dialog's default and take Enter.
QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The minimum width is half the advance of `chars` W characters plus 16 pixels; for example, 24
// gives the width of twelve W's plus 16.
QLineEdit* readOnlyBox(QWidget* parent, const char* name, int chars)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(chars, u'W')) / 2 + 16);
    return box;
}

// Every grid is read-only, selects one whole row, and has no row header. Rows are the font height
// plus 6 pixels, and Tab moves out of the grid instead of between its cells.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    LetTabLeaveTable(grid);
    return grid;
}

// Sets a cell's text, making the item on first use and touching it only when the text changes.
void setCell(QTableWidget* grid, int row, int col, const QString& text)
{
    QTableWidgetItem* item = grid->item(row, col);
    if (!item) {
        grid->setItem(row, col, new QTableWidgetItem(text));
        return;
    }
    // The status redraws rewrite every cell on each poll; an unchanged text leaves the item alone.
    if (item->text() != text) item->setText(text);
}

// Reads item `item` of a parameter as text through UpdValues with 'R'. A null parameter or a
// thrown std::exception gives an empty string, so one bad item blanks its cell and does not stop a
// grid's redraw.
QString readItem(TParameter* parameter, int item)
{
    if (!parameter) return {};
    QString text;
    try {
        parameter->UpdValues(text, item, 'R');
    } catch (const std::exception&) {
        return {};
    }
    return text;
}

// Types ptWLe10 and ptWLe15 share the same rules here: their clock can be set, Instant Arm is
// enabled, the Rivuzida page is hidden, and the communicator version comes from the hardware
// version image.
bool fourStateType(unsigned type) { return type == ptWLe10 || type == ptWLe15; }

// A type 15 panel's PGM output as general byte 14 bit 1 reports it; empty before a status.
QString pgmStateText(const QByteArray& general)
{
    // Byte 14 exists only in a buffer of at least 15 bytes; a 14-byte buffer gives an empty text.
    if (general.size() <= 14) return {};
    return (uint8_t(general[14]) & 0x02) ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Hours and minutes read as a clock does: two digits, "07:05" rather than "7:5".
class TwoDigitSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Pads to two digits with zeros: 7 gives "07" and 23 gives "23".
    QString textFromValue(int value) const override { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
};

// Byte `which` (0 or 1) of device item `item`'s two status bytes in the device information image.
uint8_t deviceStatusByte(const TDataInfo& devices, int item, int which)
{
    // Each device item has two bytes, so item 1 uses bytes 0 and 1, and item 3 with which 1 uses
    // byte (3-1)*2+1 = 5. With no buffer or an index out of range, the result is 0, which reads as
    // no flag set.
    const int at = (item - 1) * 2 + which;
    return devices.hasBuffer() && at >= 0 && at < devices.bufferSize() ? devices.Buffer()[at] : 0;
}

// A descriptor as a grid shows it: control characters of an unset name left out.
QString shownName(QString text)
{
    // Drops every non-printable character anywhere in the text, then trims the spaces around what
    // is left.
    text.removeIf([](QChar c) { return !c.isPrint(); });
    return text.trimmed();
}

} // namespace

// The order of the build calls fixes the page order: Panel, Registered Devices, HA, Zone Expander,
// Rivuzida. The poll works on the same engine as the window's own commands.
TmonWLess_6::TmonWLess_6(TData1& data, const ParamMapSet& maps, TCommandEngine& engine, TPanelSession& session, QWidget* parent)
    : QDialog(parent), m_data(data), m_maps(maps), m_engine(engine), m_session(session),
      m_poll(std::make_unique<TStatusPoll>(engine))
{
    setObjectName(QStringLiteral("monWLess_6"));
    setWindowTitle(QStringLiteral("Monitor"));
    // The pages use msg() while they are built, so the text list must exist before the first build
    // call.
    m_msges = AddTextList(this, QStringLiteral("Msges"), defaultMsges());
    auto* layout = new QVBoxLayout(this);
    // The stale notice stays hidden until statusRead(false) reports a failed read.
    StaleLbl = new QLabel(this);
    StaleLbl->setObjectName(QStringLiteral("StaleLbl"));
    StaleLbl->setWordWrap(true);
    StaleLbl->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    StaleLbl->hide();
    layout->addWidget(StaleLbl);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    GuardPageTabs(Pages);
    Pages->tabBar()->setAccessibleName(QStringLiteral("Pages"));
    // The tab list is the page control's one stop: the control around it is none of its own,
    // which a screen reader would announce as an unnamed stop (the policy reaches the tab list
    // through its focus proxy, so the list gets its own back).
    Pages->setFocusPolicy(Qt::NoFocus);
    Pages->tabBar()->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(Pages);
    buildPanelPage();
    buildDevicesPage();
    buildHAPage();
    buildExpanderPage();
    buildRivuzidaPage();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    // Refresh goes straight to Cmd30Click, not through Cmd8Click. Its "Cmd" prefix still makes
    // EnableCommands switch it with the others. Close rejects the dialog.
    QPushButton* refresh = commandButton(this, "Cmd30", QStringLiteral("&Refresh"));
    QPushButton* close = commandButton(this, "stdCloseBtn", QStringLiteral("Close"));
    bottom->addWidget(refresh);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(refresh, &QPushButton::clicked, this, [this] { Cmd30Click(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Each page change goes through pageChanging, which refreshes the pages that need an upload.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) { pageChanging(index); });
    // The page keys work from anywhere in the window, also from a grid, which would otherwise
    // take Ctrl+Tab to leave itself.
    for (const auto& [keys, delta] : PageStepKeys())
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, delta = delta] { stepPage(delta); });
    // The category names use msg(9), so they are loaded after the text list.
    LoadDeviceCategoryNames();

    // The HA and zone expander pages show once the panel says they apply.
    Pages->setTabVisible(Pages->indexOf(HAPage), false);
    Pages->setTabVisible(Pages->indexOf(ExpanderPage), false);

    // Until the panel reports them, zone bytes carry an unknown HA state, and the arm type is full.
    forgetHAStates();
    // Byte 3's bits 4 to 6 become 001 and its other bits stay as they were. For example, 0xF8 left
    // by forgetHAStates gives (0xF8 & 0x8F) | 0x10 = 0x98.
    uint8_t* status = statusBytes();
    status[3] = uint8_t((status[3] & ~0x70) | 0x10);
}

// Sets the top five bits (0xF8) of status bytes 3 to 19. showHA reads a unit's state from bits 2
// and 3 of byte 2+unit, so units 1 to 17 then have state 2 or 3 and show "Unknown". The zones' own
// bits 0 and 1 are untouched.
void TmonWLess_6::forgetHAStates()
{
    uint8_t* status = statusBytes();
    for (int at = 3; at <= 19; ++at) status[at] |= 0xF8;
}

void TmonWLess_6::ForgetPanelState()
{
    // Used when the session moves to another panel. A zero time shows no clock, and an invalid
    // last-read time makes a later failed read use the plain "could not be read" notice.
    m_memory.lastDateTime = 0;
    m_descriptorsUploaded = false;  // the device records uploaded were the other panel's
    m_lastStatusRead = {};
    StaleLbl->hide();
    forgetHAStates();
    if (isVisible()) showHA();
}

void TmonWLess_6::NamesChanged()
{
    // A hidden window reads every name when it is shown.
    if (!isVisible()) return;
    // A visible window redraws the names at once: the controls, the registered devices, and the HA
    // grid when its page is shown.
    RefreshControls();
    FillRegisteredDevices();
    if (Pages->isTabVisible(Pages->indexOf(HAPage))) showHA();
}

// The pages go with the page control after this window's own part: their removal must not reach
// the page change handlers or the page control's guard.
TmonWLess_6::~TmonWLess_6() { Pages->blockSignals(true); }

// The panel type is whatever the account service last detected, so it can change between two shows
// of the window.
unsigned TmonWLess_6::panelType() const { return unsigned(m_engine.Service().DetectedPanelType); }
bool TmonWLess_6::feature(int n) const { return VersionHasFeature(m_session.ConnectedVersion, n, 10); }

// Uses the data module's status image when it holds at least StatusImageLength bytes, else the
// window's own array. Reads and writes of the status bytes (up to byte 2 plus the last zone or
// unit) therefore always have a buffer, even before any image exists.
uint8_t* TmonWLess_6::statusBytes()
{
    TDataInfo* status = m_data.Status;
    if (status && status->hasBuffer() && status->bufferSize() >= StatusImageLength) return status->Buffer();
    return m_ownStatus.data();
}

// ---------------------------------------------------------------- building the pages

void TmonWLess_6::buildPanelPage()
{
    // The groups sit on a two-column grid: operation at (0,0), system at (0,1), date and time at
    // (1,1), the zones spanning rows 1 and 2 of column 0, and the labels at (2,1).
    PanelPage = new QWidget(Pages);
    PanelPage->setObjectName(QStringLiteral("PanelPage"));
    auto* grid = new QGridLayout(PanelPage);

    auto* operation = new QGroupBox(QStringLiteral("System Operation"), PanelPage);
    operation->setObjectName(QStringLiteral("SysOperGrp"));
    auto* opLayout = new QGridLayout(operation);
    StatOper = readOnlyBox(operation, "StatOper", 24);
    StatOper->setAccessibleName(QStringLiteral("System operation"));
    ArmType = new QComboBox(operation);
    ArmType->setObjectName(QStringLiteral("ArmType"));
    // The caption changes with the arm model: msg(16) for the per-panel list, msg(12) for the
    // per-partition list (see setUpForPanel).
    ArmTypeLbl = new QLabel(msg(16), operation);
    ArmTypeLbl->setBuddy(ArmType);
    opLayout->addWidget(StatOper, 0, 0, 1, 3);
    opLayout->addWidget(ArmTypeLbl, 1, 0);
    opLayout->addWidget(ArmType, 1, 1, 1, 2);
    auto* arm = commandButton(operation, "CmdArm", QStringLiteral("&Arm"));
    // Disarm, Cancel Bell, Download Time, bypass and unbypass are picked by the number
    // CommandNumber gives for their names. Arm, Instant Arm and the PGM buttons are matched by
    // name in commandFor.
    auto* disarm = commandButton(operation, "Cmd8", QStringLiteral("&Disarm"));
    auto* instant = commandButton(operation, "CmdInstArm", QStringLiteral("&Instant Arm"));
    opLayout->addWidget(arm, 2, 0);
    opLayout->addWidget(disarm, 2, 1);
    opLayout->addWidget(instant, 2, 2);
    grid->addWidget(operation, 0, 0);

    auto* system = new QGroupBox(QStringLiteral("System"), PanelPage);
    system->setObjectName(QStringLiteral("SystemGrp"));
    auto* sysLayout = new QFormLayout(system);
    StaAC = readOnlyBox(system, "StaAC", 8);
    StaBL = readOnlyBox(system, "StaBL", 8);
    BellMin = readOnlyBox(system, "StaBell", 3);
    BellSec = readOnlyBox(system, "BellSec", 3);
    BellMin->setAccessibleName(QStringLiteral("Bell Stop after, minutes"));
    BellSec->setAccessibleName(QStringLiteral("Bell Stop after, seconds"));
    auto* bell = new QHBoxLayout;
    bell->addWidget(BellMin);
    bell->addWidget(new QLabel(QStringLiteral(":"), system));
    bell->addWidget(BellSec);
    bell->addWidget(new QLabel(QStringLiteral("MM:SS"), system));
    sysLayout->addRow(QStringLiteral("AC Loss"), StaAC);
    sysLayout->addRow(QStringLiteral("Battery Low"), StaBL);
    sysLayout->addRow(QStringLiteral("Bell Stop after"), bell);
    sysLayout->addRow(commandButton(system, "Cmd3", QStringLiteral("Cancel &Bell")));
    grid->addWidget(system, 0, 1);

    DTimeGrp = new QGroupBox(QStringLiteral("System Date and Time"), PanelPage);
    DTimeGrp->setObjectName(QStringLiteral("DTimeGrp"));
    auto* dtLayout = new QGridLayout(DTimeGrp);
    CurDT = new QLabel(DTimeGrp);
    CurDT->setObjectName(QStringLiteral("CurDT"));
    CurDT->setAutoFillBackground(true);
    CurDT->setMargin(3);
    CurDT->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The clock label is wide enough for a full sample date and time plus 12 pixels, so a shown
    // time is not cut.
    CurDT->setMinimumWidth(CurDT->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00")) + 12);
    dtLayout->addWidget(CurDT, 0, 0, 1, 5);
    // A box whose range starts at 0 and ends at 59 or below pads to two digits. Hour (0-23) and
    // Minute (0-59) do; Day starts at 1 and does not. The caption goes in row 1 and the box in row
    // 2 of column `col`.
    const auto spin = [&](const char* name, int min, int max, const QString& label, int col) {
        auto* box = max <= 59 && min == 0 ? new TwoDigitSpinBox(DTimeGrp) : new QSpinBox(DTimeGrp);
        box->setObjectName(QLatin1String(name));
        box->setRange(min, max);
        box->setAccessibleName(label);
        auto* caption = new QLabel(label, DTimeGrp);
        caption->setBuddy(box);
        dtLayout->addWidget(caption, 1, col);
        dtLayout->addWidget(box, 2, col);
        return box;
    };
    StaDay = spin("StaDay", 1, 31, QStringLiteral("Day"), 0);
    StaMonth = spin("StaMonth", 1, 12, QStringLiteral("Month"), 1);
    StaYear = spin("StaYear", 2000, 2127, QStringLiteral("Year"), 2);
    StaHour = spin("StaHour", 0, 23, QStringLiteral("Hour"), 3);
    StaMin = spin("StaMin", 0, 59, QStringLiteral("Minute"), 4);
    // Sends the five boxes' date and time; an impossible date is refused in commandFor.
    dtLayout->addWidget(commandButton(DTimeGrp, "Cmd4", QStringLiteral("Download &Time/Date")), 3, 0, 1, 5);
    dtLayout->setRowStretch(4, 1);  // a taller group keeps its rows together at the top
    grid->addWidget(DTimeGrp, 1, 1);

    auto* zones = new QGroupBox(QStringLiteral("Zones"), PanelPage);
    zones->setObjectName(QStringLiteral("ZonesGrp"));
    auto* zoneLayout = new QGridLayout(zones);
    ZoneGrd = table(zones, "ZoneGrd", {QStringLiteral("Zone"), QStringLiteral("Descriptor"), QStringLiteral("Status")});
    ZoneGrd->setToolTip(QStringLiteral("Press Space to Mark Zone for changing"));
    ZoneGrd->setAccessibleName(QStringLiteral("Zones"));
    ZoneGrd->installEventFilter(this);
    // Grid rows count from 0 and zones from 1, so row 0 marks zone 1.
    connect(ZoneGrd, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleZoneMark(row + 1); });
    // The tiles show the same zones as the grid, and a tile's toggle goes through the same
    // ToggleZoneMark, so the marks stay shared.
    Tiles = new TZoneTiles(zones);
    connect(Tiles, &TZoneTiles::MarkToggled, this, [this](int zone) { ToggleZoneMark(zone); });
    zoneLayout->addWidget(ZoneGrd, 0, 0, 1, 2);
    zoneLayout->addWidget(Tiles, 1, 0, 1, 2);
    // Change Bypass Status is enabled only while at least one zone is marked (see EnableCommands).
    zoneLayout->addWidget(commandButton(zones, "Cmd5", QStringLiteral("Change Bypass &Status")), 2, 0);
    zoneLayout->addWidget(commandButton(zones, "Cmd6", QStringLiteral("Unbypass &All")), 2, 1);
    grid->addWidget(zones, 1, 0, 2, 1);

    auto* labels = new QWidget(PanelPage);
    auto* labelLayout = new QFormLayout(labels);
    RSSICapLbl = new QLabel(QStringLiteral("RSSI level:"), labels);
    RSSICapLbl->setObjectName(QStringLiteral("RSSICapLbl"));
    RSSILbl = new QLabel(labels);
    RSSILbl->setObjectName(QStringLiteral("RSSILbl"));
    CMCapLbl = new QLabel(QStringLiteral("CM Version:"), labels);
    CMCapLbl->setObjectName(QStringLiteral("CMCapLbl"));
    // The version label shows "Unknown" until setUpForPanel or ApplyStatus finds a value.
    CMVerLbl = new QLabel(msg(1), labels);
    CMVerLbl->setObjectName(QStringLiteral("CMVerLbl"));
    // Captioned "HA Version:" here; on a type 15 panel the same label pair shows the PGM output's
    // state.
    HACapLbl = new QLabel(msg(14) + u':', labels);
    HACapLbl->setObjectName(QStringLiteral("HACapLbl"));
    HAVerLbl = new QLabel(labels);
    HAVerLbl->setObjectName(QStringLiteral("HAVerLbl"));
    labelLayout->addRow(RSSICapLbl, RSSILbl);
    labelLayout->addRow(CMCapLbl, CMVerLbl);
    labelLayout->addRow(HACapLbl, HAVerLbl);
    PGMPanel = new QWidget(labels);
    PGMPanel->setObjectName(QStringLiteral("PGMPanel"));
    auto* pgm = new QHBoxLayout(PGMPanel);
    pgm->setContentsMargins(0, 0, 0, 0);
    pgm->addWidget(commandButton(PGMPanel, "PGMOnBtn", QStringLiteral("&On")));
    pgm->addWidget(commandButton(PGMPanel, "PGMOfBtn", QStringLiteral("&Off")));
    // The PGM buttons stay hidden until layOutHA finds a type 15 panel whose general byte 14 has
    // bit 0 set.
    PGMPanel->hide();
    labelLayout->addRow(PGMPanel);
    grid->addWidget(labels, 2, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(2, 1);  // the zones' extra height goes under the labels, not into the clock group
    Pages->addTab(PanelPage, QStringLiteral("Panel"));

    // Every button on the page, including those inside the groups and the PGM buttons, sends
    // through Cmd8Click.
    for (QPushButton* button : PanelPage->findChildren<QPushButton*>())
        connect(button, &QPushButton::clicked, this, [this, button] { Cmd8Click(button); });
}

void TmonWLess_6::buildDevicesPage()
{
    // Columns 2 to 9 hold the device status values, filled by FillRegisteredDevices from the
    // parameter chain there.
    DevicesPage = new QWidget(Pages);
    DevicesPage->setObjectName(QStringLiteral("DevicesPage"));
    auto* layout = new QVBoxLayout(DevicesPage);
    RegDev = table(DevicesPage, "RegDev",
                   {QStringLiteral("Device"), QStringLiteral("Descriptor"), QStringLiteral("Out of Sync"), QStringLiteral("Low Battery"),
                    QStringLiteral("Signal Strength"), QStringLiteral("Tamper"), QStringLiteral("On"), QStringLiteral("AC Loss"),
                    QStringLiteral("SV Loss"), QStringLiteral("Comm. Trouble")});
    RegDev->setAccessibleName(QStringLiteral("Registered Devices"));
    layout->addWidget(RegDev);
    Pages->addTab(DevicesPage, QStringLiteral("Registered Devices"));
}

void TmonWLess_6::buildHAPage()
{
    // The unit count and the tab text are set later by layOutHA; until then the grid has no rows.
    HAPage = new QWidget(Pages);
    HAPage->setObjectName(QStringLiteral("HAPage"));
    auto* layout = new QGridLayout(HAPage);
    HAGrd = table(HAPage, "HAGrd", {QStringLiteral("Unit"), QStringLiteral("Descriptor"), QStringLiteral("Status")});
    HAGrd->setToolTip(QStringLiteral("Press Space to Mark Unit for changing"));
    HAGrd->setAccessibleName(msg(11));
    HAGrd->installEventFilter(this);
    // Double-clicking marks unit row+1, as the zone grid does.
    connect(HAGrd, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { ToggleHAMark(row + 1); });
    layout->addWidget(HAGrd, 0, 0, 1, 3);
    layout->addWidget(commandButton(HAPage, "Cmd20", QStringLiteral("&On")), 1, 0);
    layout->addWidget(commandButton(HAPage, "Cmd21", QStringLiteral("O&ff")), 1, 1);
    layout->addWidget(commandButton(HAPage, "Cmd22", QStringLiteral("&All Units Off")), 1, 2);
    for (QPushButton* button : HAPage->findChildren<QPushButton*>())
        connect(button, &QPushButton::clicked, this, [this, button] { Cmd8Click(button); });
    // This caption becomes "Home Automation/PGM" when layOutHA finds the extended units.
    Pages->addTab(HAPage, msg(11));
}

void TmonWLess_6::buildExpanderPage()
{
    ExpanderPage = new QWidget(Pages);
    ExpanderPage->setObjectName(QStringLiteral("ExpanderPage"));
    auto* layout = new QVBoxLayout(ExpanderPage);
    ZoExpGrd = table(ExpanderPage, "ZoExpGrd",
                     {QStringLiteral("Zone Expander"), QStringLiteral("AC Status"), QStringLiteral("Battery Status"),
                      QStringLiteral("Supervision"), QStringLiteral("Tamper"), QStringLiteral("Communication")});
    // The expander grid always has four rows, one for each of the four status bytes showExpanders
    // reads.
    ZoExpGrd->setRowCount(4);
    ZoExpGrd->setAccessibleName(QStringLiteral("Zone Expander"));
    layout->addWidget(ZoExpGrd);
    Pages->addTab(ExpanderPage, QStringLiteral("Zone Expander"));
}

void TmonWLess_6::buildRivuzidaPage()
{
    // The Rivuzida page holds its own tabs: General, with the internet settings, URL list and
    // other settings, and Log. The inner tab bar takes the same focus arrangement as the outer
    // page control.
    RivuzidaPage = new QWidget(Pages);
    RivuzidaPage->setObjectName(QStringLiteral("RivuzidaPage"));
    auto* layout = new QVBoxLayout(RivuzidaPage);
    auto* tabs = new QTabWidget(RivuzidaPage);
    GuardPageTabs(tabs);
    tabs->tabBar()->setAccessibleName(QStringLiteral("Rivuzida Status"));
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::TabFocus);
    auto* general = new QWidget(tabs);
    auto* g = new QGridLayout(general);
    RivGeneral = new QLabel(general);
    RivGeneral->setObjectName(QStringLiteral("RivGeneral"));
    RivGeneral->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RivInet = table(general, "RivInet", {QStringLiteral("Parameter"), QStringLiteral("Rivuzida"), QStringLiteral("Flash"), QStringLiteral("RAM")});
    // Five rows, named by msg(4) to msg(8) when showRivuzidaStatus fills them.
    RivInet->setRowCount(5);
    RivInet->setAccessibleName(QStringLiteral("Internet Settings"));
    RivURLs = new QPlainTextEdit(general);
    RivURLs->setObjectName(QStringLiteral("RivURLs"));
    RivURLs->setReadOnly(true);
    RivURLs->setAccessibleName(QStringLiteral("URL List"));
    RivOther = table(general, "RivOther", {QStringLiteral("Parameter"), QStringLiteral("Value")});
    RivOther->setAccessibleName(QStringLiteral("Other Settings"));
    g->addWidget(RivGeneral, 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Internet Settings"), general), 1, 0);
    g->addWidget(RivInet, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("URL List"), general), 1, 1);
    g->addWidget(RivURLs, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Other Settings"), general), 3, 0);
    g->addWidget(RivOther, 4, 0, 1, 2);
    tabs->addTab(general, QStringLiteral("General"));
    RivLog = new QPlainTextEdit(tabs);
    RivLog->setObjectName(QStringLiteral("RivLog"));
    RivLog->setReadOnly(true);
    RivLog->setAccessibleName(QStringLiteral("Rivuzida Log"));
    tabs->addTab(RivLog, QStringLiteral("Log"));
    layout->addWidget(tabs);
    Pages->addTab(RivuzidaPage, QStringLiteral("Rivuzida Status"));
}

// ---------------------------------------------------------------- showing and closing

void TmonWLess_6::setUpForPanel()
{
    // Runs on every show, so a window shown again for another panel type lays itself out anew.
    const unsigned type = panelType();
    const bool v10 = fourStateType(type);
    // The zone rows are the smaller of MonitorZoneCount and the StaZLCD item count; a count of
    // zero or less falls back to 32.
    m_zoneRows = std::min(MonitorZoneCount, m_maps.wless->Row(QStringLiteral("StaZLCD")).ItemCount);
    if (m_zoneRows <= 0) m_zoneRows = 32;
    // The RSSI row shows only on types 10 and 15 with feature 8.
    RSSICapLbl->setVisible(v10 && feature(8));
    RSSILbl->setVisible(v10 && feature(8));
    // A type 10 panel whose communicator is supervised as a GSM module reports its version
    // rather than its signal levels.
    m_cellularInfo = v10 && !(type == ptWLe10 && feature(5) && gsmSupervised());
    // The caption is "CM Version:" when the label shows a version, msg(15) when Type15BForm
    // answers yes, else msg(0).
    CMCapLbl->setText(!m_cellularInfo                     ? QStringLiteral("CM Version:")
                      : Type15BForm && Type15BForm() ? msg(15)
                                                     : msg(0));
    CMVerLbl->setText(msg(1));
    if (!m_cellularInfo) {
        const QString version = communicatorVersion();
        if (!version.isEmpty()) CMVerLbl->setText(version);
    }
    // A type 15 panel has no HA module: the label shows its PGM output's state once the panel
    // reports the output (see layOutHA).
    HACapLbl->setText((type == ptWLe15 ? msg(10) : msg(14)) + u':');
    HACapLbl->setVisible(type != ptWLe15);
    HAVerLbl->setVisible(type != ptWLe15);
    m_pgmShown = false;
    // The PGM panel stays hidden until layOutHA reads the general status.
    PGMPanel->setVisible(false);
    // The Rivuzida page is shown only for types other than 10 and 15.
    Pages->setTabVisible(Pages->indexOf(RivuzidaPage), !v10);
    // The clock can be set only on types 10 and 15; the edits start at the PC's clock.
    for (QWidget* w : DTimeGrp->findChildren<QWidget*>())
        if (w != CurDT) w->setVisible(v10);
    const QDateTime now = QDateTime::currentDateTime();
    StaDay->setValue(now.date().day());
    StaMonth->setValue(now.date().month());
    StaYear->setValue(now.date().year());
    StaHour->setValue(now.time().hour());
    StaMin->setValue(now.time().minute());

    // Whether arming works per partition follows from the general status buffer and feature 11.
    m_perPartition = PerPartitionArmModel(m_engine.Service().GeneralStatusBuf, feature(11));
    ArmType->clear();
    const QStringList lines = m_perPartition ? PartitionArmTypeLines()
                                             : m_maps.wless->Row(QStringLiteral("StaArmType")).GetLookUpList();
    // Each line is "text=value": the part before the first '=' is the item's text, and the trimmed
    // rest, as a number, is its data. For example, "X=3" adds "X" with data 3, which CmdArm passes
    // to ArmCommand.
    for (const QString& line : lines) ArmType->addItem(line.section(u'=', 0, 0), line.section(u'=', 1).trimmed().toInt());
    ArmTypeLbl->setText(m_perPartition ? msg(12) : msg(16));
    // The row counts may change here, so the marks of the previous layout are dropped.
    m_zoneMarks.clear();
    m_haMarks.clear();
    ZoneGrd->setRowCount(m_zoneRows);
    for (int z = 1; z <= m_zoneRows; ++z) setCell(ZoneGrd, z - 1, 0, QString::number(z));
    // A status already read is shown at once; without one, the grids wait for the first refresh.
    if (!m_engine.Service().GeneralStatusBuf.isEmpty()) {
        ApplyStatus();
        ShowStatus();
    }
    RefreshControls();
    FillRegisteredDevices();
    // Fitting the columns to their contents switches off the last column's stretch, so it is set
    // again.
    ZoneGrd->resizeColumnsToContents();
    ZoneGrd->horizontalHeader()->setStretchLastSection(true);
    fitZoneList();
}

// The zone list shows a useful number of whole rows at the window's first size, and its zone
// column has room for a marked zone's tick, so that marking cuts no number.
void TmonWLess_6::fitZoneList()
{
    // Shows at most kZoneRowsShown rows: 32 zones give the height of 8 rows, and 5 zones the
    // height of 5.
    const int rows = std::min(m_zoneRows, kZoneRowsShown);
    ZoneGrd->setMinimumHeight(ZoneGrd->horizontalHeader()->sizeHint().height() +
                              rows * ZoneGrd->verticalHeader()->defaultSectionSize() + 2 * ZoneGrd->frameWidth());
    const QFontMetrics metrics = ZoneGrd->fontMetrics();
    // Room for the widest marked number, such as "✓ 32", plus two average characters.
    const int marked = metrics.horizontalAdvance(QStringLiteral("\u2713 ") + QString::number(m_zoneRows)) + 2 * metrics.averageCharWidth();
    if (ZoneGrd->columnWidth(0) < marked) ZoneGrd->setColumnWidth(0, marked);
}

void TmonWLess_6::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show the program makes is reported; a spontaneous one from the window system is not.
    if (VisibilityChanged && !event->spontaneous()) VisibilityChanged(true);
    setUpForPanel();
    // The window took its size before the panel's zones were laid out: it grows to hold them
    // before it is centred, rather than growing off-centre on the first layout.
    layout()->activate();
    QSize wanted = size().expandedTo(sizeHint());
    if (const QScreen* screen = this->screen()) wanted = wanted.boundedTo(screen->availableGeometry().size());
    resize(wanted);
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    // The first activation refreshes; until then commands wait.
    m_firstActivation = true;
    // The refresh runs once control returns to the event loop, after the show has finished.
    QTimer::singleShot(0, this, [this] { activate(); });
}

// Runs once for each show, or for each Ctrl+R. A panel that is not online closes the window;
// otherwise the current page is refreshed and the HA page is laid out from the new status.
void TmonWLess_6::activate()
{
    if (!m_firstActivation) return;
    m_firstActivation = false;
    if (!m_session.PanelOnline) {
        reject();
        return;
    }
    Cmd30Click();
    layOutHA();
}

// Unit count: 18 with feature 17; 17 when extended HA applies (type 10, feature 8 or 17, and
// general byte 14 with bit 0 or bit 2 set); else 16. For example, type 10 with feature 8 only and
// byte 14 = 0x04 gives 17 units.
void TmonWLess_6::layOutHA()
{
    const unsigned type = panelType();
    const QByteArray& general = m_engine.Service().GeneralStatusBuf;
    const uint8_t pgm = general.size() > 14 ? uint8_t(general[14]) : 0;
    m_extendedHA = type == ptWLe10 && (feature(8) || feature(17)) && (pgm & 0x05);
    m_haUnits = feature(17) ? 18 : m_extendedHA ? 17 : 16;
    const bool hidden = HAPageHidden(type, general, feature(8), feature(17));
    m_pgmShown = type == ptWLe15 && (pgm & 0x01);
    PGMPanel->setVisible(m_pgmShown);
    if (type == ptWLe15) {
        HACapLbl->setVisible(m_pgmShown);
        HAVerLbl->setVisible(m_pgmShown);
        HAVerLbl->setText(m_pgmShown ? pgmStateText(general) : QString());
    }
    Pages->setTabVisible(Pages->indexOf(HAPage), !hidden);
    // Bit 0x20 of status byte 1 hides the expander page. Otherwise it shows only on a type 10
    // panel with feature 8 or 17.
    const uint8_t zeSV = statusBytes()[1] & 0x20;
    Pages->setTabVisible(Pages->indexOf(ExpanderPage), !zeSV && type == ptWLe10 && (feature(8) || feature(17)));
    if (hidden) return;
    m_haMarks.clear();
    // With the extended unit, the tab reads msg(11) + "/" + msg(10), and the grid takes the same
    // accessible name.
    Pages->setTabText(Pages->indexOf(HAPage), m_extendedHA ? msg(11) + u'/' + msg(10) : msg(11));
    HAGrd->setAccessibleName(Pages->tabText(Pages->indexOf(HAPage)));
    HAGrd->setRowCount(m_haUnits);
    showHA();
    // The units' names are known now; they change only with the data.
    HAGrd->resizeColumnToContents(0);
    HAGrd->resizeColumnToContents(1);
}

void TmonWLess_6::closeEvent(QCloseEvent* event) { QDialog::closeEvent(event); }

void TmonWLess_6::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Reports hiding under the same rule as showEvent: only hides the program makes.
    if (VisibilityChanged && !event->spontaneous()) VisibilityChanged(false);
}

void TmonWLess_6::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+R repeats the first activation, including closing the window when the panel is offline.
    if (event->key() == Qt::Key_R && event->modifiers() == Qt::ControlModifier) {
        m_firstActivation = true;
        activate();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Space on the zone or HA grid marks the current row.
bool TmonWLess_6::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (watched == ZoneGrd && ZoneGrd->currentRow() >= 0) {
            ToggleZoneMark(ZoneGrd->currentRow() + 1);
            return true;
        }
        if (watched == HAGrd && HAGrd->currentRow() >= 0) {
            ToggleHAMark(HAGrd->currentRow() + 1);
            return true;
        }
    }
    // Space on a grid with no current row, and every other key, gets the dialog's normal handling.
    return QDialog::eventFilter(watched, event);
}

void TmonWLess_6::ToggleZoneMark(int zone)
{
    // Numbers outside 1..m_zoneRows are ignored. remove returns false for an unmarked zone, which
    // is then inserted, so each call flips the mark.
    if (zone < 1 || zone > m_zoneRows) return;
    if (!m_zoneMarks.remove(zone)) m_zoneMarks.insert(zone);
    showZones();
    // The marks decide whether Change Bypass Status is enabled.
    EnableCommands();
}

void TmonWLess_6::ToggleHAMark(int unit)
{
    // Units outside 1..m_haUnits are ignored; the mark flips as for zones, and On and Off follow
    // whether any mark is left.
    if (unit < 1 || unit > m_haUnits) return;
    if (!m_haMarks.remove(unit)) m_haMarks.insert(unit);
    showHA();
    EnableCommands();
}

// ---------------------------------------------------------------- status

void TmonWLess_6::ApplyStatus()
{
    TAccountService& service = m_engine.Service();
    uint8_t* status = statusBytes();
    // ApplyStatusBuffers writes the general and bypass buffers into the status bytes and the clock
    // memory. When it returns true, the HA version label and the expander bytes follow from the
    // general status.
    const bool general = ApplyStatusBuffers(service.GeneralStatusBuf, service.BypassStatusBuf, status, m_zoneRows, m_memory);
    if (general) {
        // Bit 0x20 of status byte 0 makes haModuleVersion return msg(2). Type 15 leaves the label
        // to the PGM state instead.
        if (panelType() != ptWLe15) HAVerLbl->setText(haModuleVersion(status[0] & 0x20));
        if (const auto expanders = ExpanderStatusBytes(service.GeneralStatusBuf)) {
            TDataInfo& devices = *m_maps.wless->WDevInfo;
            const int at = m_maps.wless->Row(QStringLiteral("ZoExpCmn")).Address;
            // The four expander bytes are copied only when all four fit: with a 100-byte buffer,
            // address 96 fits and 97 does not.
            if (devices.hasBuffer() && at >= 0 && at + 4 <= devices.bufferSize())
                std::copy(expanders->begin(), expanders->end(), devices.Buffer() + at);
        }
    }
    const QByteArray& g = service.GeneralStatusBuf;
    if (m_cellularInfo) {
        std::optional<uint8_t> module;
        const TDataInfo* names = m_data.Names;
        // The byte at offset 524 of the names image is passed only for Type15BForm and only when
        // the image reaches it; otherwise CellularLevelText gets no module byte.
        if (Type15BForm && Type15BForm() && names && names->hasBuffer() && names->bufferSize() > 524) module = names->Buffer()[524];
        if (const auto text = CellularLevelText(g, module)) CMVerLbl->setText(*text);
    }
    // The RSSI value is the low four bits of general byte 15: 0x37 shows 7.
    if (RSSILbl->isVisibleTo(this) && g.size() > 15) RSSILbl->setText(QString::number(uint8_t(g[15]) & 0x0F));
}

QString TmonWLess_6::msg(int line) const { return TextListLine(m_msges, line); }

bool TmonWLess_6::gsmSupervised() const
{
    // The GSM module counts as supervised when FaSvGSM has data and its item 1 is non-zero.
    TParameter& supervision = m_maps.wle10->Row(QStringLiteral("FaSvGSM"));
    return supervision.DataInfo && supervision.DataInfo->hasBuffer() && supervision.GetIntValue(1) != 0;
}

// The identity memory's bytes: the module prefixes the version labels show.
QByteArray TmonWLess_6::namesBytes() const
{
    const TDataInfo* names = m_data.Names;
    // Returns an empty array when there is no names image, which the version helpers receive as
    // is.
    if (!names || !names->hasBuffer()) return {};
    return QByteArray(reinterpret_cast<const char*>(names->Buffer()), names->bufferSize());
}

// "Module is missing" when the panel reports no HA module, else its version from the last
// device signature, else "Unknown".
QString TmonWLess_6::haModuleVersion(bool moduleMissing) const
{
    if (moduleMissing) return msg(2);
    const QString version = HAModuleVersionText(m_engine.DeviceInfoBytes, namesBytes());
    return version.isEmpty() ? msg(1) : version;
}

// The communication module's version: for types 10 and 15 from the hardware version image, for
// the others from the last device signature; empty when not known.
QString TmonWLess_6::communicatorVersion() const
{
    if (!fourStateType(panelType())) return CommunicatorVersionText(m_engine.DeviceInfoBytes, namesBytes());
    const TDataInfo* image = m_maps.wle10 ? m_maps.wle10->HWVerInfo : nullptr;
    if (!image || !image->hasBuffer()) return {};
    return CommunicatorVersionText(QByteArray(reinterpret_cast<const char*>(image->Buffer()), image->bufferSize()));
}

QString TmonWLess_6::GetSysDTime() const
{
    // A packed time that does not unpack to a valid date and time, such as the 0 set by
    // ForgetPanelState, shows as an empty text.
    const QDateTime time = TPanelDateTime::Unpack(m_memory.lastDateTime).ToDateTime();
    return time.isValid() ? FormatShortDateTime(time, 0) : QString();
}

void TmonWLess_6::ShowStatus()
{
    const QString time = GetSysDTime();
    uint8_t* status = statusBytes();
    // The panel's time counts as confirmed only when bits 0 and 1 of status byte 1 are both set.
    // 0x01 is unconfirmed, and the main window then shows "RT: " with no time.
    const bool unconfirmed = (status[1] & 0x03) != 0x03;
    if (ShowPanelTime) ShowPanelTime(QStringLiteral("RT: ") + (unconfirmed ? QString() : time));
    // The main window's time is updated even while this window is hidden; the window's own
    // controls are not.
    if (!isVisible()) return;
    CurDT->setText(time);
    m_clockUnconfirmed = unconfirmed;
    styleClock();
    const QByteArray& g = m_engine.Service().GeneralStatusBuf;
    // The bypass display and the extended HA units are redrawn only while the panel is online and
    // no command runs. The extended units are redrawn only when there are more than 16.
    if (EnableCommands()) ApplyBypassDisplay(m_engine.Service().BypassStatusBuf, status, m_zoneRows);
    if (EnableCommands() && m_haUnits > 16) ApplyExtendedHA(g, status, m_haUnits);
    if (m_pgmShown) HAVerLbl->setText(pgmStateText(g));
    // The controls are redrawn from the new bytes once the current event has been handled.
    QMetaObject::invokeMethod(this, [this] { RefreshControls(); }, Qt::QueuedConnection);
}

// The clock on highlight colours while the panel's time is unconfirmed, else on the button face;
// set again when the palette changes (a dark theme), since a style sheet takes the colours it
// was given.
void TmonWLess_6::styleClock()
{
    const QPalette& p = palette();
    const QColor back = p.color(m_clockUnconfirmed ? QPalette::Highlight : QPalette::Button);
    const QColor text = p.color(m_clockUnconfirmed ? QPalette::HighlightedText : QPalette::ButtonText);
    const QString look = QStringLiteral("QLabel { background: %1; color: %2; }").arg(back.name(), text.name());
    // A style sheet is set only when it differs, so repeated status redraws do not restyle the
    // label.
    if (CurDT->styleSheet() != look) CurDT->setStyleSheet(look);
}

void TmonWLess_6::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The check skips palette changes that arrive before the Panel page has made the clock label.
    if (event->type() == QEvent::PaletteChange && CurDT) styleClock();
}

void TmonWLess_6::RefreshControls()
{
    if (!isVisible()) return;
    const uint8_t* status = statusBytes();
    const unsigned type = panelType();
    // The operation state is status byte 0 under the type's mask. Its text comes from the
    // partition state list or from StatOper's lookup list, and an unknown state shows empty.
    const int state = status[0] & OperationStateMask(type);
    QString text;
    if (m_perPartition) {
        text = PartitionOperationStates().value(state);
    } else {
        TParameter& states = m_maps.wless->Row(QStringLiteral("StatOper"));
        text = states.ValName(states.GetLookUpList(), state);
    }
    if (StatOper->text() != text) StatOper->setText(text);
    const QString yes = MessageText(TextYes), no = MessageText(TextNo);
    // AC loss is bit 0x80 and battery low is bit 0x40 of status byte 0.
    StaAC->setText(status[0] & 0x80 ? yes : no);
    StaBL->setText(status[0] & 0x40 ? yes : no);
    showBellStop();
    showZones();
    if (Pages->isTabVisible(Pages->indexOf(HAPage))) showHA();
    if (Pages->isTabVisible(Pages->indexOf(ExpanderPage))) showExpanders();
}

void TmonWLess_6::showBellStop()
{
    // The bell stop time comes from status byte 2, read in the panel type's own way.
    const TBellStopText bell = BellStopText(statusBytes()[2], panelType());
    BellMin->setText(bell.minutes);
    BellSec->setText(bell.seconds);
}

// A zone's name is item `zone` of StaZLCD, without its control characters.
QString TmonWLess_6::zoneName(int zone) const { return shownName(readItem(m_maps.wless->Param(QStringLiteral("StaZLCD")), zone)); }

// A zone whose registered device reports a low battery, a tamper or a supervision loss is in
// trouble; a slot without a device reports nothing (its status bytes mean nothing).
bool TmonWLess_6::zoneTrouble(int zone) const
{
    const TDataInfo& devices = *m_maps.wless->WDevInfo;
    const uint8_t byte0 = deviceStatusByte(devices, zone, 0), byte1 = deviceStatusByte(devices, zone, 1);
    // Device item `zone` needs bytes up to 2*zone-1, so zone 5 needs 10 bytes, and a 10-byte
    // buffer is enough.
    if (!devices.hasBuffer() || 2 * zone > devices.bufferSize()) return false;
    const TParameter* records = m_maps.wless->Param(QStringLiteral("StaRDDes"));
    const TParameter* registration = m_maps.forType(panelType()).Param(QStringLiteral("RNZone"));
    const TDataInfo& info = *m_maps.wless->ConCPInfo;
    if (!records || !registration || !info.hasBuffer()) return false;
    // A slot is in use when the four little-endian bytes at its record in the control panel image
    // are non-zero. With ItemOffset 8, zone 3's record starts 16 bytes past the StaRDDes address.
    const int at = records->Address + (zone - 1) * registration->ItemOffset;
    if (at < 0 || at + 4 > info.bufferSize() || qFromLittleEndian<quint32>(info.Buffer() + at) == 0) return false;
    // Trouble is the family's low-battery rule on byte 0, bit 0x08 of byte 0, or bit 0x02 of byte
    // 1.
    return DeviceLowBattery(panelType(), byte0) || (byte0 & 0x08) || (byte1 & 0x02);
}

QString TmonWLess_6::haName(int unit) const
{
    // Units above 16 have names only when features 17 and 30 are both present.
    if (unit > 16) {
        if (!(feature(17) && feature(30))) return {};
    }
    return shownName(readItem(m_maps.wless->Param(QStringLiteral("StaHADesc")), unit));
}

void TmonWLess_6::showZones()
{
    const uint8_t* status = statusBytes();
    QList<TZoneTile> tiles;
    for (int z = 1; z <= m_zoneRows; ++z) {
        // Bits 0 and 1 of byte 2+zone decide the state. 2 is bypassed and 1 is open; 0 or 3 fall
        // to trouble or normal. For example, 0x03 with no device trouble shows normal.
        const int state = status[2 + z] & 0x03;
        const bool trouble = zoneTrouble(z);
        const TZoneTileState tileState = state == 2   ? TZoneTileState::Bypassed
                                         : state == 1 ? TZoneTileState::Open
                                         : trouble    ? TZoneTileState::Trouble
                                                      : TZoneTileState::Normal;
        const bool marked = m_zoneMarks.contains(z);
        const QString name = zoneName(z);
        // A marked zone shows a tick before its number, which fitZoneList made room for.
        setCell(ZoneGrd, z - 1, 0, (marked ? QStringLiteral("\u2713 ") : QString()) + QString::number(z));
        setCell(ZoneGrd, z - 1, 1, name);
        setCell(ZoneGrd, z - 1, 2, ZoneTileStateText(tileState));
        tiles << TZoneTile{z, name, tileState, marked};
    }
    Tiles->SetTiles(tiles);
}

void TmonWLess_6::showHA()
{
    const uint8_t* status = statusBytes();
    const bool moduleMissing = status[0] & 0x20;
    const QByteArray& g = m_engine.Service().GeneralStatusBuf;
    const uint8_t pgm = g.size() > 14 ? uint8_t(g[14]) : 0;
    for (int unit = 1; unit <= m_haUnits; ++unit) {
        const bool marked = m_haMarks.contains(unit);
        // Units 1 to 16 show their numbers. With 17 units the extra one is "PGM"; with 18, units
        // 17 and 18 are "PGM1" and "PGM2".
        const QString label = unit <= 16 ? QString::number(unit)
                              : m_haUnits == 17 ? msg(10)
                                                : msg(10) + QString::number(unit - 16);
        setCell(HAGrd, unit - 1, 0, (marked ? QStringLiteral("\u2713 ") : QString()) + label);
        setCell(HAGrd, unit - 1, 1, haName(unit));
        const int state = status[2 + unit] >> 2 & 0x03;
        // Until a status or a command tells, a unit's state is not known: never "OFF".
        setCell(HAGrd, unit - 1, 2, state == 1 ? QStringLiteral("ON") : state == 0 ? QStringLiteral("OFF") : msg(1));
        // Units 1 to 16 need the HA module (status byte 0 bit 0x20 clear), unit 17 needs general
        // byte 14 bit 0, and unit 18 needs bit 2. Rows without them are drawn disabled and cannot
        // be selected.
        const bool available = unit <= 16 ? !moduleMissing : unit == 17 ? (pgm & 0x01) : (pgm & 0x04);
        for (int col = 0; col < 3; ++col)
            if (QTableWidgetItem* item = HAGrd->item(unit - 1, col))
                item->setFlags(available ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags);
    }
}

void TmonWLess_6::showExpanders()
{
    // Reads the four expander bytes at the ZoExpCmn address of the device image. Bit 0x02 is AC,
    // 0x01 battery, 0x04 supervision, 0x08 tamper and 0x10 communication; a byte out of range
    // reads as 0, all "OK".
    const TDataInfo& devices = *m_maps.wless->WDevInfo;
    const int at = m_maps.wless->Row(QStringLiteral("ZoExpCmn")).Address;
    for (int e = 0; e < 4; ++e) {
        const uint8_t byte = devices.hasBuffer() && at + e < devices.bufferSize() ? devices.Buffer()[at + e] : 0;
        setCell(ZoExpGrd, e, 0, QString::number(e + 1));
        setCell(ZoExpGrd, e, 1, byte & 0x02 ? QStringLiteral("AC Loss") : QStringLiteral("OK"));
        setCell(ZoExpGrd, e, 2, byte & 0x01 ? QStringLiteral("Battery Low") : QStringLiteral("OK"));
        setCell(ZoExpGrd, e, 3, byte & 0x04 ? QStringLiteral("Supervision Loss") : QStringLiteral("OK"));
        setCell(ZoExpGrd, e, 4, byte & 0x08 ? QStringLiteral("Open") : QStringLiteral("OK"));
        setCell(ZoExpGrd, e, 5, byte & 0x10 ? QStringLiteral("Trouble") : QStringLiteral("OK"));
    }
}

void TmonWLess_6::showRivuzidaStatus()
{
    const TECStatusResults& r = m_engine.ECStatusResults;
    RivGeneral->setText(QStringLiteral("MAC Address: %1\nDate and Time: %2\nTime Zone: %3\nAlive cycles (armed / disarmed / "
                                       "current): %4 / %5 / %6")
                            .arg(r.MACAddr, r.ECTime)
                            .arg(r.ECTimeZone)
                            .arg(r.AlTimeArmed)
                            .arg(r.AlTimeNotArmed)
                            .arg(r.AlTimeCurrent));
    for (int row = 0; row < 5; ++row) {
        // Rows 0 to 4 are named by msg(4) to msg(8), with the Rivuzida, Flash and RAM values of
        // each setting; a missing value shows empty.
        setCell(RivInet, row, 0, msg(4 + row));
        setCell(RivInet, row, 1, r.ECInetSet.value(row));
        setCell(RivInet, row, 2, r.FlashInetSet.value(row));
        setCell(RivInet, row, 3, r.RamInetSet.value(row));
    }
    // The three addresses of a setting side by side are the point of the table: it takes the
    // room to show its columns whole, the URL list beside it gives way.
    QHeaderView* header = RivInet->horizontalHeader();
    // With the last column's stretch off while measuring, the summed width is the columns'
    // contents alone; the stretch is restored after the minimum width is set.
    header->setStretchLastSection(false);
    RivInet->resizeColumnsToContents();
    RivInet->setMinimumWidth(header->length() + 2 * RivInet->frameWidth());
    header->setStretchLastSection(true);
    QStringList urls = r.URLs;
    if (!fourStateType(panelType()) && !urls.isEmpty()) {
        QString& last = urls.last();
        if (last.endsWith(u'S')) last.chop(1);
        if (last.size() > 4 && last[4] == u's') last.remove(4, 1);
    }
    RivURLs->setPlainText(urls.join(u'\n'));
    RivLog->setPlainText(r.Errors.join(u'\n'));
    // Two fixed rows, then one row for each "name=value" entry of Internals, split at the first
    // '='.
    RivOther->setRowCount(2 + int(r.Internals.size()));
    setCell(RivOther, 0, 0, QStringLiteral("Day Light"));
    setCell(RivOther, 0, 1, QString::number(r.ECDayLight));
    setCell(RivOther, 1, 0, QStringLiteral("UDP Port"));
    setCell(RivOther, 1, 1, QString::number(r.UdpPort));
    for (int i = 0; i < r.Internals.size(); ++i) {
        setCell(RivOther, 2 + i, 0, r.Internals[i].section(u'=', 0, 0));
        setCell(RivOther, 2 + i, 1, r.Internals[i].section(u'=', 1));
    }
}

bool TmonWLess_6::EnableCommands()
{
    // Every Cmd and PGM button needs the panel online and no command running. Cmd5 also needs a
    // marked zone, Cmd20 and Cmd21 a marked unit, and CmdInstArm a type 10 or 15 panel. The result
    // is whether commands are allowed at all.
    const bool allowed = m_session.PanelOnline && !m_engine.CommandRunning;
    const bool instant = fourStateType(panelType());
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QString name = button->objectName();
        if (!name.startsWith(QLatin1String("Cmd")) && !name.startsWith(QLatin1String("PGM"))) continue;
        bool on = allowed;
        if (name == u"Cmd5") on = allowed && !m_zoneMarks.isEmpty();
        else if (name == u"Cmd20" || name == u"Cmd21") on = allowed && !m_haMarks.isEmpty();
        else if (name == u"CmdInstArm") on = allowed && instant;
        button->setEnabled(on);
    }
    return allowed;
}

// ---------------------------------------------------------------- commands

TPanelCommand TmonWLess_6::commandFor(const QString& name, int number, bool& ok)
{
    ok = true;
    // Arm sends the data of the chosen arm type line, not its index.
    if (name == u"CmdArm") return ArmCommand(ArmType->currentData().toInt());
    if (name == u"CmdInstArm") return InstantArmCommand();
    if (name == u"PGMOnBtn" || name == u"PGMOfBtn") return PGMCommand(name == u"PGMOnBtn");
    switch (number) {
    // Disarm gets the arm model and the chosen line's index.
    case 8: return DisarmCommand(m_perPartition, ArmType->currentIndex());
    case 3: return CancelBellCommand();
    case 4: {
        // SetTimeCommand gives no command for an impossible date such as 31 February; ok then
        // turns false, and Cmd8Click warns.
        const auto c = SetTimeCommand(QDate(StaYear->value(), StaMonth->value(), StaDay->value()), StaHour->value(), StaMin->value());
        if (c) return *c;
        break;
    }
    case 5: {
        QList<int> marks(m_zoneMarks.begin(), m_zoneMarks.end());
        return BypassCommand(marks, statusBytes(), m_zoneRows);
    }
    case 6: return UnbypassAllCommand();
    case 15: return StatusRefreshCommand();
    case 20: return HACommand(THACommand::On, QList<int>(m_haMarks.begin(), m_haMarks.end()), m_haUnits);
    case 21: return HACommand(THACommand::Off, QList<int>(m_haMarks.begin(), m_haMarks.end()), m_haUnits);
    // All Units Off takes no marks, only the unit count.
    case 22: return HACommand(THACommand::AllOff, {}, m_haUnits);
    default: break;
    }
    // Any other number gives no command, with ok false.
    ok = false;
    return {};
}

TCommandOutcome TmonWLess_6::Cmd8Click(QObject* sender)
{
    // The window itself as sender is the refresh of the Panel and HA pages: no name, and the
    // number of the monitor's own source. A button's number comes from its name.
    const bool self = sender == this;
    const QString name = self ? QString() : sender->objectName();
    const int number = self ? CommandNumber(TCommandSource::Monitor) : CommandNumber(TCommandSource::Control, name);
    // Named commands (HA, Arm, Instant Arm) pass with number 0; any other sender without a number
    // does nothing, as does a click while a command runs.
    if (number == 0 && !IsHACommand(name) && name != u"CmdArm" && name != u"CmdInstArm") return {};
    if (m_engine.CommandRunning) return {};
    bool ok = false;
    TPanelCommand command = commandFor(name, number, ok);
    if (!ok) {
        if (number == 4) QMessageBox::warning(this, windowTitle(), QStringLiteral("The date entered does not exist."));
        return {};
    }
    const TCommandOutcome outcome =
        SendPanelCommand(m_engine, windowTitle(), command, m_data.ParData, PauseMs, [this] { EnableCommands(); });
    // afterCommand redraws from the outcome; the outcome is also returned to the caller.
    afterCommand(name, number, command, outcome);
    return outcome;
}

TCommandOutcome TmonWLess_6::SendMainCommand(TCommandSource source, TPanelCommand command)
{
    if (m_engine.CommandRunning) return {};
    // The number comes from the source, replacing whatever the command carried.
    command.number = CommandNumber(source);
    const TCommandOutcome outcome =
        SendPanelCommand(m_engine, windowTitle(), command, m_data.ParData, PauseMs, [this] { EnableCommands(); });
    afterCommand({}, command.number, command, outcome);
    return outcome;
}

TCommandOutcome TmonWLess_6::SendFormCommand(const QString& senderName, TPanelCommand command)
{
    const int number = CommandNumber(TCommandSource::Control, senderName);
    // Only numbers 13 and 14 are sent for the form, and only while the panel is online and idle;
    // anything else returns an empty outcome.
    if (m_engine.CommandRunning || !m_session.PanelOnline || (number != 13 && number != 14)) return {};
    command.number = number;
    const TCommandOutcome outcome =
        SendPanelCommand(m_engine, windowTitle(), command, m_data.ParData, PauseMs, [this] { EnableCommands(); });
    afterCommand(senderName, command.number, command, outcome);
    return outcome;
}

TRegisteredNumbersRead TmonWLess_6::ReadRegisteredNumbers(const QList<TRegistrationGridSlots>& grids)
{
    // A busy engine or an offline panel reports a failed read without asking the panel.
    if (m_engine.CommandRunning || !m_session.PanelOnline) return TRegisteredNumbersRead{.failed = true};
    // Each read the helper makes goes out as a form command, under the same rules as
    // SendFormCommand.
    return ::ReadRegisteredNumbers(m_engine.Notifier(), windowTitle(), grids, *m_data.ParData, m_data.ReferenceImage,
                                   [this](const QString& sender, const TPanelCommand& command) {
                                       return SendFormCommand(sender, command);
                                   });
}

void TmonWLess_6::afterCommand(const QString& name, int number, const TPanelCommand& command, const TCommandOutcome& outcome)
{
    // An unsent command leaves the display and the buttons as they are.
    if (!outcome.sent) return;
    // A successful HA command updates the status bytes of the marked units from the command itself
    // and clears the marks; the other success cases reapply the last status buffers.
    if (outcome.succeeded && command.kind == rcUpdHADevice && number != 0) {
        const THACommand which = number == 20 ? THACommand::On : number == 21 ? THACommand::Off : THACommand::AllOff;
        ApplyHAResult(statusBytes(), which, QList<int>(m_haMarks.begin(), m_haMarks.end()), m_haUnits);
        m_haMarks.clear();
        showHA();
    } else if (outcome.succeeded) {
        // A successful status refresh hides the stale notice. A bypass or unbypass clears the zone
        // marks.
        if (number == 15) statusRead(true);
        if (number == 5 || number == 6) m_zoneMarks.clear();
        ApplyStatus();
        ShowStatus();
    } else if (number == 15) {
        // A failed status refresh shows the stale notice with the last good read's time.
        statusRead(false);
    } else if (number == 0 || number == 4 || number == 5) {
        // The display returns to the last known state; the marks stay for another try.
        ApplyStatus();
        ShowStatus();
    }
    Q_UNUSED(name);
    EnableCommands();
    RefreshControls();
}

void TmonWLess_6::Cmd30Click()
{
    // Does nothing while a notice is up, the panel is offline, or a command runs. The Panel and HA
    // pages refresh through the status command; the other pages upload.
    if (m_engine.Notifier().NotifyActive() || !m_session.PanelOnline || m_engine.CommandRunning) return;
    QWidget* page = Pages->currentWidget();
    if (page == PanelPage || page == HAPage) {
        Cmd8Click(this);
        return;
    }
    // The window sets the busy flag itself around the uploads, so the buttons, the poll's redraw
    // and the other senders wait until it is cleared below.
    m_engine.CommandRunning = true;
    EnableCommands();
    TNotifier& notifier = m_engine.Notifier();
    notifier.ShowNotify(windowTitle(), QStringLiteral("Uploading. Wait..."), true);
    if (page == ExpanderPage || page == DevicesPage) {
        m_engine.RangeList.clear();
        // The range list is cleared first, so the device status upload is not limited to an
        // earlier command's ranges.
        const bool uploaded = m_engine.RunRelayCommand(rcUploadWDS, m_maps.wless->WDevInfo);
        // Types 10 and 15 redraw from what is held even when the upload fails.
        if (uploaded || fourStateType(panelType())) {
            FillRegisteredDevices();
            ApplyStatus();
            showExpanders();
            showZones();  // the zones' troubles come from the devices' reports
        }
    } else if (page == RivuzidaPage) {
        if (m_engine.RunRelayCommand(rcECGetStatus)) showRivuzidaStatus();
    }
    if (notifier.NotifyActive()) {
        // The notice stays up for PauseMs before it closes.
        notifier.Pause(PauseMs);
        notifier.HideNotify();
    }
    m_engine.CommandRunning = false;
    EnableCommands();
}

// The next shown page in the direction of `delta`, round the end.
void TmonWLess_6::stepPage(int delta)
{
    // Tries at most count-1 steps, so the current page is never chosen again. With 5 pages,
    // current 4 and delta +1, step 1 gives ((4+1)%5+5)%5 = 0; with current 0 and delta -1 it gives
    // 4.
    const int count = Pages->count();
    for (int step = 1; step < count; ++step) {
        const int index = ((Pages->currentIndex() + delta * step) % count + count) % count;
        if (PageShown(Pages, index)) {
            Pages->setCurrentIndex(index);
            return;
        }
    }
}

void TmonWLess_6::pageChanging(int index)
{
    // A change the page guard refused arrives after the guard has put the shown page back: only
    // a page that is current, and new, is refreshed.
    if (m_changingPage || index != Pages->currentIndex() || index == m_previousPage) return;
    // The devices page is shown only once its records are uploaded; Expander and Rivuzida refresh
    // on entry, and the Panel and HA pages wait for the poll or Refresh.
    QWidget* page = Pages->widget(index);
    if (page == DevicesPage) {
        if (!UploadDeviceDescriptors()) {
            // Back to the page the user came from.
            m_changingPage = true;
            Pages->setCurrentIndex(m_previousPage);
            m_changingPage = false;
            return;
        }
        Cmd30Click();
    } else if (page == ExpanderPage || page == RivuzidaPage) {
        Cmd30Click();
    }
    // Recorded only for a page that was kept; a refused devices page leaves the previous page as
    // it was.
    m_previousPage = index;
}

void TmonWLess_6::LoadDeviceCategoryNames()
{
    // Seven category names by index: 0 zone, 1 keyfob, 2 keypad, 3 smart key, 4 the siren text
    // msg(9), 5 repeater, 6 zone expander.
    m_categoryNames = {QStringLiteral("Zone"), QStringLiteral("Keyfob"), QStringLiteral("Keypad"), QStringLiteral("Smartkey"),
                       msg(9), QStringLiteral("Repeater"), QStringLiteral("Zone Expander")};
    if (!CategoryHeadings) return;
    // Sirens keep the window's own name; the form names the others.
    static constexpr size_t kCategory[] = {0, 1, 2, 3, 5, 6};
    const QStringList headings = CategoryHeadings();
    // Heading i replaces category kCategory[i]: heading 4 names the repeater (5), heading 5 the
    // expander (6). An empty heading keeps the window's name.
    for (size_t i = 0; i < std::size(kCategory); ++i)
        if (!headings.value(int(i)).trimmed().isEmpty()) m_categoryNames[kCategory[i]] = headings.value(int(i)).trimmed();
}

bool TmonWLess_6::UploadDeviceDescriptors()
{
    // Uploads once for each panel (ForgetPanelState resets it); a No, or a failed upload, keeps
    // the devices page closed and asks again next time.
    if (m_descriptorsUploaded) return true;
    if (AskMsg(msg(3), MsgButtonsYesNo | MsgTypeConfirmation) != AnswerYes) return false;
    const TParamMap& map = m_maps.forType(panelType());
    const TParameter* registration = map.Param(QStringLiteral("RNZone"));
    const TParameter* types = map.Param(QStringLiteral("RegDType"));
    TParameter* records = m_maps.wless->Param(QStringLiteral("StaRDDes"));
    if (!registration || !types || !records) return false;
    // The upload covers every registration record: the RegDType item count times the RNZone item
    // offset, for example 40 × 8 = 320 bytes from the RNZone address.
    const int length = types->ItemCount * registration->ItemOffset;
    TDataInfo scratch(nullptr, QStringLiteral("Temp"));
    scratch.Address = QByteArray::number(registration->Address);
    scratch.Length = length;
    scratch.allocateBuffer(length);
    TNotifier& notifier = m_engine.Notifier();
    notifier.ShowNotify(windowTitle(), MessageText(28), true);
    m_engine.SetRangeList(QStringLiteral("%1=%2").arg(registration->Address).arg(length));
    const bool uploaded = m_engine.RunRelayCommand(rcUploadData, &scratch);
    TDataInfo& info = *m_maps.wless->ConCPInfo;
    if (uploaded && info.hasBuffer() && scratch.hasBuffer()) {
        // Laid out as the name image lays them out, so that the page reads the same slots.
        QByteArray bytes(reinterpret_cast<const char*>(scratch.Buffer()), std::min(length, scratch.bufferSize()));
        AlignRegistrationRecords(bytes, m_maps, int(panelType()), m_session.ConnectedVersion);
        // The copy is clipped to the image's room after the StaRDDes address. With a 1000-byte
        // image, address 900 and 320 bytes, 100 bytes are copied; a negative room copies nothing.
        const int room = std::max(0, std::min(int(bytes.size()), info.bufferSize() - records->Address));
        std::copy_n(reinterpret_cast<const uint8_t*>(bytes.constData()), room, info.Buffer() + records->Address);
        m_descriptorsUploaded = true;
    }
    if (notifier.NotifyActive()) notifier.HideNotify();
    return m_descriptorsUploaded;
}

void TmonWLess_6::FillRegisteredDevices()
{
    const unsigned type = panelType();
    // The rows, their items and the empty cells come from the layout for the type and the
    // connected version; the window adds only its category names and the slots in use.
    TRegisteredDevicesInput in = RegisteredDevicesLayout(m_maps, type, m_session.ConnectedVersion);
    in.names = m_categoryNames;
    if (SlotsInUse) in.slotInUse = SlotsInUse();
    const std::vector<TRegisteredDeviceRow> rows = RegisteredDeviceRows(in);

    static const std::array<const char*, 8> chain{"StaRDOSy", "StaRDLowBa", "StaRDSig", "StaRDTam",
                                                  "StaRDOn",  "StaRD_ACL",  "StaRDSVL", "StaRDCTbl"};
    RegDev->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TRegisteredDeviceRow& row = rows[size_t(r)];
        setCell(RegDev, r, 0, row.title);
        setCell(RegDev, r, 1, row.showDescriptor ? shownName(readItem(m_maps.wless->Param(QStringLiteral("StaZLCD")), row.descriptorItem)) : QString());
        for (int col = 2; col <= 9; ++col) {
            QString text;
            if (!row.empty[size_t(col)]) {
                // Columns 2 to 5 and 7 read the row's siren status item; columns 6, 8 and 9 read
                // its status item. Column c reads parameter chain[c-2].
                const bool sirenItem = col <= 5 || col == 7;
                TParameter* p = m_maps.wless->Param(QLatin1String(chain[size_t(col - 2)]));
                const int item = sirenItem ? row.sirenStatusItem : row.statusItem;
                if (col == 3 || col == 7) {
                    // Battery and AC loss as the panel family encodes them.
                    const uint8_t byte0 = deviceStatusByte(*m_maps.wless->WDevInfo, item, 0);
                    // Low battery and AC loss come from byte 0 of the item's device status, under
                    // the family's rules, and show as yes or no.
                    const bool set = col == 3 ? DeviceLowBattery(type, byte0) : DeviceACLoss(type, byte0);
                    text = MessageText(set ? TextYes : TextNo);
                } else if (col == 4 && p) {
                    // Signal strength: named levels with the newer firmware, else numbers.
                    static const QStringList named{QStringLiteral("No Connection"), QStringLiteral("Low"), QStringLiteral("Average"),
                                                   QStringLiteral("Good"), QStringLiteral("Excellent")};
                    // The value indexes the list: with feature 17, 2 shows "Average"; without it,
                    // 2 shows "3". A value out of range shows empty.
                    static const QStringList numbers{"0", "1", "3", "4", "5", "6", "8", "9"};
                    const int value = p->GetIntValue(item);
                    text = feature(17) ? named.value(value) : numbers.value(value);
                } else {
                    text = readItem(p, item);
                }
            }
            setCell(RegDev, r, col, text);
        }
    }
    RegDev->resizeColumnsToContents();
    // Fitting the columns shrank the last one too; it takes the rest of the row again.
    RegDev->horizontalHeader()->setStretchLastSection(false);
    RegDev->horizontalHeader()->setStretchLastSection(true);
}

bool TmonWLess_6::PeriodicRefresh()
{
    // A hidden window does not poll. The result is Start's result.
    if (!isVisible()) return false;
    return m_poll->Start(m_session.PanelConnected, true, [this](bool ok) {
        // The window can be hidden before the poll answers, so the callback checks again.
        if (!isVisible()) return;
        statusRead(ok);
        // A failed read only shows the stale notice. While a command runs, the poll does not
        // overwrite that command's display.
        if (!ok || m_engine.CommandRunning) return;
        ApplyStatus();
        ShowStatus();
        // The module pages follow the poll too: the registered devices show the expanders' state.
        if (Pages->currentWidget() == DevicesPage) FillRegisteredDevices();
    });
}

void TmonWLess_6::statusRead(bool ok)
{
    // A good read records its time, which a later failure's notice shows.
    if (ok) {
        m_lastStatusRead = QDateTime::currentDateTime();
        StaleLbl->hide();
        return;
    }
    // The notice names the last good read's time, for example "since 14:03:22", or is the plain
    // text when no read has worked since the last ForgetPanelState.
    const QString text = m_lastStatusRead.isValid()
                             ? QStringLiteral("The status shown is not current: the panel's status could not be read since %1.")
                                   .arg(QLocale().toString(m_lastStatusRead.time(), QStringLiteral("HH:mm:ss")))
                             : QStringLiteral("The panel's status could not be read.");
    StaleLbl->setText(text);
    // The accessible name follows the text so that a screen reader reads the current notice.
    StaleLbl->setAccessibleName(text);
    StaleLbl->show();
}

void RegisterMonitorForm(TData1& data, const ParamMapSet& maps, TCommandEngine& engine, TPanelSession& session, QWidget* parent)
{
    // The factory keeps references to the data, maps, engine and session, so these must outlive
    // the form service's use of it. Each call makes a new window under `parent`.
    data.DynFormServ().registerForm(QStringLiteral("monWLess_6"), [&data, &maps, &engine, &session, parent] {
        return new TmonWLess_6(data, maps, engine, session, parent);
    });
}

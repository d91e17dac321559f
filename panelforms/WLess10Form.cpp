#include "panelforms/WLess10Form.h"
#include "panelforms/WLess10Commands.h"

#include "controls/ControlsCommon.h"
#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "core/DynForms.h"
#include "core/FieldEdit.h"
#include "core/ProgramMaps.h"
#include "core/WLe10Derived.h"
#include "core/ValueAcceptance.h"
#include "core/WLe10Layout.h"
#include "core/WLe10Lists.h"
#include "core/WLe10Rules.h"
#include "tools/SensorDialogs.h"
#include "ui/MessageBoxes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The registered-number grids: the fixed text of a row whose slot waits to be sent to the panel
// ends in the mark.
bool isRegistrationGrid(const QString& name)
{
    static const QSet<QString> grids{QStringLiteral("ZoneNum"), QStringLiteral("KFobRN"), QStringLiteral("SKeyRN"),
                                     QStringLiteral("KPadRN"),  QStringLiteral("WLRep"),  QStringLiteral("WZExpRN"),
                                     QStringLiteral("WSirRN")};
    return grids.contains(name);
}
} // namespace

TpanWLess_10::TpanWLess_10(const ParamMapSet& maps, TData1& data, QWidget* parent)
    : TFormEngine(FormLayout::WLe10(), maps, maps.wle10, data, State, QStringLiteral("panWLess_10"), parent)
{
    m_localRows = CreateWLe10LocalRows(this, m_maps);
    // The additional zone the dual sensor dialog offers, kept in a scratch byte while it is open.
    m_dualZone = new TParameter(this, QStringLiteral("DualZone"));
    m_dualZone->ParamName = QStringLiteral("Additional Zone");
    m_dualZone->DataInfo = m_data.Temp;
    m_dualZone->Address = 90;
    BuildForm();
    connectFormFields();
    buildRegistrationButton();
    m_commands = new TWLess10Commands(*this, m_maps, m_data);
}

// The "Disable" button of an arming schedule clears its days.
void TpanWLess_10::layoutButton(const FormLayoutItem& item, QGroupBox* group)
{
    WLe10Effects effects;
    DisableSchedule(rulesContext(), item.row, effects);
    for (TParEdit* field : group->findChildren<TParEdit*>()) field->SetText();  // the days share a byte
    applyEffects(effects.refresh);
}

// DNloadRN sends the marked registered numbers to the panel; the main window runs that command.
// It stands under the registered zones, shown only by the load of a panel that registers
// its devices from the form.
void TpanWLess_10::buildRegistrationButton()
{
    auto* group = qobject_cast<QGroupBox*>(Control(QStringLiteral("ZoneNumGrp")));
    if (!group) return;
    auto* button = new QPushButton(QStringLiteral("Download Registered Numbers"), group);
    button->setObjectName(QStringLiteral("DNloadRN"));
    button->hide();
    button->setEnabled(false);
    m_controls.insert(button->objectName(), button);
    m_groupShapes[group].entries.push_back({nullptr, button, true});
    stackGroup(group);
}

// ---- Access level

void TpanWLess_10::SetAccessLevel(int level)
{
    ::SetAccessLevel(State, level);
    applyVisibility();
}

// ---- Loading

void TpanWLess_10::LoadData(const QString& version)
{
    TPanelForm::SetPanelVersion(version);
    LoadWLe10(m_maps, m_data, State,
              WLe10LoadOptions{.internalMode = InternalMode, .usEdition = USEdition,
                               .keepRegistrationBytes = KeepRegistrationBytes,
                               .liveMonitor = m_commands && m_commands->MonitorExists && m_commands->MonitorExists()});
    m_languageClass = LanguageClass(m_data, m_maps, State);
    m_pendingUpdate = {};
    applyState();
    ShowDeviceSignatures();
}

// ---- Field events

WLe10Context TpanWLess_10::rulesContext()
{
    WLe10Context ctx{m_maps, m_data, State};
    ctx.languageClass = m_languageClass;
    ctx.mainBusy = MainBusy && MainBusy();
    ctx.local = &m_localRows;
    ctx.chooseDualZone = [this](const QList<int>& offered, int preselected) { return chooseDualZone(offered, preselected); };
    return ctx;
}

// The dual sensor dialog over the zone being registered: its type, pulses and input protection,
// and the additional zone among those offered. Returns the chosen zone (0: none).
int TpanWLess_10::chooseDualZone(const QList<int>& offered, int preselected)
{
    TParamGrid* zones = GridNamed(QStringLiteral("ZoneNum"));
    if (!zones || !m_data.Temp->hasBuffer()) return preselected;
    const int zone = zones->Row();
    const bool fiveTypes = zones->ParamEditor->text().startsWith(QLatin1String("4C"), Qt::CaseInsensitive);
    // The types: five for the "4C" sensor, three for the "4A" one; without a zone to offer, none
    // of the two that need one.
    QStringList types;
    for (int line = 0; line < (fiveTypes ? 5 : 3); ++line)
        if (!offered.isEmpty() || (line != 2 && line != 4)) types << WLe10Lists::Desc().at(26 + line);
    QStringList zoneLines;
    for (int z : offered) zoneLines << QStringLiteral("Zone %1=%1").arg(z);
    TParameter& led = m_maps.wle10->Row(QStringLiteral("ZoLED"));
    const QStringList ledLines = led.LookUpList();
    const QByteArray ledMask = led.BoolinMask();
    led.SetLookUpList(types);
    led.SetBoolinMask("00000111");
    m_dualZone->SetLookUpList(zoneLines);
    m_data.Temp->Buffer()[m_dualZone->Address] = uint8_t(preselected ? preselected : offered.value(0));

    auto* dialog = new TfrmMagUniDet(this);
    const std::pair<TParEdit*, TParameter*> bindings[] = {
        {dialog->Type, &led},
        {dialog->AddZone, m_dualZone},
        {dialog->Pulses, &m_maps.wle10->Row(QStringLiteral("ZoPCouNu"))},
        {dialog->InpProt, &m_maps.wle10->Row(QStringLiteral("ZoInpProt"))},
    };
    for (const auto& [box, row] : bindings) {
        box->Parameter = row;
        box->ParamIndex = row == m_dualZone ? 1 : zone;
        box->Loaded();
    }
    dialog->exec();
    const int chosen = offered.contains(m_data.Temp->Buffer()[m_dualZone->Address]) ? m_data.Temp->Buffer()[m_dualZone->Address] : 0;
    led.SetLookUpList(ledLines);
    led.SetBoolinMask(ledMask);
    return chosen;
}

// The form's own handling of some grids, besides what the engine connects.
void TpanWLess_10::connectFormFields()
{
    // The supervision, loop and speed columns of a zone that does not use them say so.
    if (TParamGrid* zones = GridNamed(QStringLiteral("Zones"))) {
        zones->DisabledCellText = QStringLiteral("N/A");
        zones->DisabledTextFromCol = 10;
    }
    if (TParamGrid* groups = GridNamed(QStringLiteral("EvAccGrGrd"))) {
        groups->verticalHeader()->viewport()->installEventFilter(this);
        // The only place the Ctrl+click on an account's number is explained.
        const QString hint = WLe10Lists::LineName(WLe10Lists::Msges().at(33));
        groups->setToolTip(hint);
        groups->verticalHeader()->setToolTip(hint);
        groups->setAccessibleDescription(hint);
    }
}

bool TpanWLess_10::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl + click on an account's number in the account groups grid enables all its groups.
    TParamGrid* groups = GridNamed(QStringLiteral("EvAccGrGrd"));
    if (groups && watched == groups->verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton && (click->modifiers() & Qt::ControlModifier)) {
            const int item = groups->verticalHeader()->logicalIndexAt(click->position().toPoint()) + 1;
            WLe10Effects effects;
            ClearAccountGroups(rulesContext(), item, effects);
            applyEffects(effects.refresh);
            return true;
        }
    }
    return TFormEngine::eventFilter(watched, event);
}

// ---- The form's rules, as the engine asks for them

WLe10EditSetup TpanWLess_10::cellSetup(const QString& row, int item) { return SelectCell(rulesContext(), row, item); }

QString TpanWLess_10::displayRule(const QString& row, int item, const QString& stored)
{
    return DisplayText(rulesContext(), row, item, stored);
}

bool TpanWLess_10::hasDisplayRule(const QString& row) const { return HasDisplayRule(row); }

QString TpanWLess_10::typedRule(const QString& row, const QString& text) { return ConvertTyped(rulesContext(), row, text); }

FieldEditResult TpanWLess_10::editRule(TParameter& param, int item, const FieldEdit& edit, const WLe10Asker& ask)
{
    const WLe10Context ctx = rulesContext();
    return ApplyFieldEdit(&ctx, param, item, edit, ask);
}

void TpanWLess_10::fieldWritten(QObject* sender, const WLe10Effects&)
{
    const QString name = sender->objectName();
    if (!qobject_cast<TParamGrid*>(sender) &&
        (name == QLatin1String("SyLangNew") || name == QLatin1String("Lang") || name == QLatin1String("FaCurLang")))
        languageChanged(name);
}

bool TpanWLess_10::ownEffect(const QString& name) const
{
    static const QSet<QString> rules{QStringLiteral("Commun.SelectCell"), QStringLiteral("RegistrationMarks")};
    return rules.contains(name);
}

void TpanWLess_10::effectsAfterShow(const QStringList& refresh)
{
    if (refresh.contains(QLatin1String("Commun.SelectCell")))
        if (TParamGrid* commun = GridNamed(QStringLiteral("Commun")); commun && (commun->Col() == 2 || commun->Col() == 3))
            selectField(commun, commun->Col(), commun->Row());
}

// Refreshing a grid puts back its plain fixed texts, so the marks are shown again afterwards.
void TpanWLess_10::effectsShown(const QStringList& refresh, const QSet<QObject*>& done)
{
    if (refresh.contains(QLatin1String("RegistrationMarks")))
        RefreshRegisteredDevices();
    else if (std::any_of(done.cbegin(), done.cend(), [](const QObject* o) { return isRegistrationGrid(o->objectName()); }))
        showRegistrationMarks();
}

QList<int> TpanWLess_10::designColumnWidths(const QString& grid) const { return WLe10ColumnWidths(grid); }

bool TpanWLess_10::marksRows(const QString& grid) const { return isRegistrationGrid(grid); }

void TpanWLess_10::languageChanged(const QString& box)
{
    const WLe10LanguageChange change = ApplyLanguage(box, m_data, m_maps, State);
    m_languageClass = change.languageClass;
    for (const QString& name : change.hintBoxes)
        if (TParEdit* hinted = Box(name)) hinted->UpdateHint();
    if (TParEdit* mirror = Box(change.mirrorBox)) mirror->SetText();
    for (const QString& name : change.refreshGrids)
        if (TParamGrid* grid = GridNamed(name)) grid->SetText();
    for (const QString& name : change.refreshBoxes)
        if (TParEdit* refreshed = Box(name)) refreshed->SetText();
}

void TpanWLess_10::buildModuleGrid()
{
    auto* group = new QGroupBox(QStringLiteral("Module Versions"));
    group->setObjectName(QStringLiteral("ModuleVersionsGrp"));
    auto* layout = new QVBoxLayout(group);
    m_modules = new QTableWidget(group);
    m_modules->setObjectName(QStringLiteral("HWDevSignatures"));
    m_modules->setAccessibleName(group->title());
    m_modules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modules->verticalHeader()->hide();
    m_modules->setColumnCount(9);
    layout->addWidget(m_modules, 0, Qt::AlignLeft);
    GeneralLayout->addWidget(group, 0, Qt::AlignLeft);
    m_controls.insert(group->objectName(), group);
}

void TpanWLess_10::ShowDeviceSignatures()
{
    QByteArray names;
    if (m_data.Names->hasBuffer())
        names = QByteArray(reinterpret_cast<const char*>(m_data.Names->Buffer()), m_data.Names->bufferSize());
    const ModuleVersionTable table = ModuleVersions(names, m_data.PanelType);
    m_modules->setHorizontalHeaderLabels(table.titles);
    m_modules->setRowCount(int(table.rows.size()));
    for (int r = 0; r < int(table.rows.size()); ++r) {
        const ModuleVersionRow& row = table.rows[size_t(r)];
        for (int c = 0; c < row.cells.size(); ++c) {
            auto* item = new QTableWidgetItem(row.cells[c]);
            if (c == 1 && !row.hint.isEmpty()) item->setToolTip(row.hint);
            m_modules->setItem(r, c, item);
        }
    }
    m_modules->setToolTip(table.gridHint);
    m_modules->resizeColumnsToContents();
    // As tall and wide as its rows and columns: the page scrolls, the grid does not.
    int width = 2 * m_modules->frameWidth(), height = 2 * m_modules->frameWidth() + m_modules->horizontalHeader()->sizeHint().height();
    for (int c = 0; c < m_modules->columnCount(); ++c) width += m_modules->columnWidth(c);
    for (int r = 0; r < m_modules->rowCount(); ++r) height += m_modules->rowHeight(r);
    m_modules->setFixedSize(width, height);
    m_modules->parentWidget()->setVisible(!table.rows.empty());
    if (ModuleVersionsShown) ModuleVersionsShown(table);
}

void TpanWLess_10::AfterLoad()
{
    AfterLoadWLe10(m_maps, m_data, State);
    applyVisibility();
    applyEnabling();
    applyCells();
    applyLabels();
    // The first enabled row of the zone-expander PGM grid is the current one.
    if (TParamGrid* pgm = GridNamed(QStringLiteral("ZE_PGM")))
        if (const int row = FirstZonePgmRow(rulesContext()); row > 0 && pgm->RowCount() > row) pgm->MoveTo(1, row);
    for (TParamGrid* grid : m_grids) moveOffDisabledCell(grid);
    fitChangedGrids();
    RefreshRegisteredDevices();
    // The production and protocol cells where the grids stand get their editor setup, as if just
    // selected: the production editor takes decimals in its first rows, the protocol list follows
    // the current row.
    if (TParamGrid* production = GridNamed(QStringLiteral("ProdGrd"))) selectColumnOfCurrentRow(production, production->Col());
    selectColumnOfCurrentRow(GridNamed(QStringLiteral("Commun")), 2);
}

void TpanWLess_10::RefreshRegisteredDevices()
{
    const WLe10Context ctx = rulesContext();
    m_registrationMarks = RegistrationMarks(ctx, RegistrationChangedRanges(ctx));
    m_peripheralLines = ::PeripheralSerialLines(ctx, m_registrationMarks);
    showRegistrationMarks();
}

void TpanWLess_10::SetMonitorTimeForm(bool shown)
{
    if (State.monitorTimeForm == shown) return;
    State.monitorTimeForm = shown;
    if (TParamGrid* keyfobs = GridNamed(QStringLiteral("KFobRN")); keyfobs && m_data.DataLoaded) keyfobs->SetText();
}

void TpanWLess_10::showRegistrationMarks()
{
    for (TParamGrid* grid : m_grids) {
        if (!isRegistrationGrid(grid->objectName())) continue;
        const QList<int> marked = m_registrationMarks.value(grid->objectName());
        QStringList texts;
        for (int row = 1; row < grid->RowCount(); ++row)
            texts << UnmarkedRowText(grid->Cell(0, row)) + (marked.contains(row) ? kRowMark : QString());
        grid->SetColumnTexts(0, texts);
    }
    if (QWidget* button = Control(QStringLiteral("DNloadRN")))
        button->setEnabled(State.IsVisible(QStringLiteral("DNloadRN")) && !m_registrationMarks.isEmpty() &&
                           LogUploadAllowed && LogUploadAllowed());
}

bool TpanWLess_10::RegisteredDeviceChanges() const
{
    const QWidget* button = Control(QStringLiteral("DNloadRN"));
    return button && State.IsVisible(QStringLiteral("DNloadRN")) && button->isEnabled();
}

void RegisterWLess10Form(DynFormService& forms, const ParamMapSet& maps, TData1& data)
{
    forms.registerForm(QStringLiteral("panWLess_10"), [maps, &data] { return new TpanWLess_10(maps, data); });
}

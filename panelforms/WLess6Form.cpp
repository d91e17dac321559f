#include "panelforms/WLess6Form.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "core/DynForms.h"
#include "core/ProgramMaps.h"
#include "core/WLe6Derived.h"
#include "core/WLe6Layout.h"
#include "panelforms/RegistrationKeys.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace {

bool isSslOrPortBox(const QObject* box)
{
    return box->objectName() == QLatin1String("SSLEna") || box->objectName() == QLatin1String("HTTPPo");
}

} // namespace

TpanWLess_6::TpanWLess_6(const ParamMapSet& maps, TData1& data, QWidget* parent)
    : TFormEngine(FormLayout::WLe6(), maps, maps.wless, data, State, QStringLiteral("panWLess_6"), parent)
{
    BuildForm();
    buildCommandButtons();
    m_keys = new TRegistrationKeys(*this, data, this);
    m_keys->Active = [this] { return RegistrationKeysActive(); };
    m_keys->Send = [this](const QString& sender, const TPanelCommand& command) {
        if (!SendFormCommand || (MainBusy && MainBusy())) return TCommandOutcome{};
        return SendFormCommand(sender, command);
    };
    m_keys->Ask = [this](const QString& question) {
        return Ask ? Ask(question) : AskMsg(question, MsgButtonsYesNo | MsgTypeConfirmation) == AnswerYes;
    };
    // The service address is a link: it opens in the system's browser while no command runs.
    if (auto* link = qobject_cast<QLabel*>(Control(QStringLiteral("CurURL")))) {
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link->setAccessibleName(QStringLiteral("Service address"));
        connect(link, &QLabel::linkActivated, this, [this] { openServiceAddress(); });
    }
    connect(Panes, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
}

void TpanWLess_6::buildCommandButtons()
{
    const struct {
        const char* group;
        QList<std::pair<const char*, const char*>> buttons;  // name, caption
    } rows[] = {
        {"ProdGrp", {{"UplProd", "Upload Production Data"}, {"DnlProd", "Download Production Data"}}},
        {"SMSCeGrp", {{"DnlSMSCe", "Download SMS Centre"}}},
        {"PanelRNGrp", {{"UploadRN", "Upload Registered Numbers"}}},
    };
    for (const auto& r : rows) {
        auto* group = qobject_cast<QGroupBox*>(Control(QLatin1String(r.group)));
        if (!group) continue;
        auto* line = new QWidget(group);
        line->setObjectName(QLatin1String(r.group) + QStringLiteral("Buttons"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        for (const auto& [name, caption] : r.buttons) {
            auto* button = new QPushButton(QLatin1String(caption), line);
            button->setObjectName(QLatin1String(name));
            button->setEnabled(false);
            m_controls.insert(button->objectName(), button);
            layout->addWidget(button);
            connect(button, &QPushButton::clicked, this, [this, sender = button->objectName()] {
                if (sender == u"UploadRN") UploadRN();
                else ProductClick(sender);
            });
        }
        layout->addStretch();
        m_groupShapes[group].entries.push_back({nullptr, line, true});
        stackGroup(group);
    }
}

void TpanWLess_6::UpdateCommandButtons()
{
    // The buttons send through the monitor's command entry: it must exist.
    const bool allowed = CommandsAllowed && CommandsAllowed() && MonitorExists && MonitorExists();
    for (const char* name : {"UplProd", "DnlProd", "DnlSMSCe"})
        if (QWidget* button = Control(QLatin1String(name))) button->setEnabled(allowed && SendFormCommand);
    if (QWidget* button = Control(QStringLiteral("UploadRN"))) button->setEnabled(allowed && ReadRegisteredNumbers);
    m_keys->Announce(RegistrationKeysActive());
}

bool TpanWLess_6::RegistrationKeysActive() const
{
    const bool ownType = m_data.PanelType == ptWLess6 || m_data.PanelType == ptWLess11;
    return m_data.DataLoaded && ownType && MonitorExists && MonitorExists();
}

TCommandOutcome TpanWLess_6::RegistrationKey(const QString& gridName, QChar key) { return m_keys->Key(gridName, key); }

TCommandOutcome TpanWLess_6::ProductClick(const QString& buttonName)
{
    if (!m_data.DataLoaded || (MainBusy && MainBusy())) return {};
    const TCommandOutcome outcome =
        RunProductCommand(buttonName, WLe6ProductBytes(*m_map), *m_data.ParData, m_data.ReferenceImage, SendFormCommand);
    if (outcome.succeeded && buttonName == u"UplProd" && RefreshPanel) RefreshPanel();  // the uploaded bytes show
    return outcome;
}

TRegisteredNumbersRead TpanWLess_6::UploadRN()
{
    if (!m_data.DataLoaded || !m_data.ParData->hasBuffer() || !ReadRegisteredNumbers || !(MonitorExists && MonitorExists()))
        return TRegisteredNumbersRead{.failed = true};
    if (MainBusy && MainBusy()) return TRegisteredNumbersRead{.failed = true};
    // The monitor's device records are the same registrations: they come first, after the
    // question that tells what is uploaded; No reads nothing.
    if (UploadDeviceDescriptors && !UploadDeviceDescriptors()) return TRegisteredNumbersRead{.cancelled = true};
    const QList<TRegistrationGridSlots> grids = RegisteredNumberSlots(*m_map, m_data.ParData->bufferSize());
    const TRegisteredNumbersRead read = ReadRegisteredNumbers(grids);
    // The grids read show the panel's numbers (those read before a failure or a cancel too).
    for (const QString& name : read.gridsRead)
        if (TParamGrid* grid = GridNamed(name)) grid->SetText();
    return read;
}

// Registration editing decides which registered-number grids take entries; a grid that had the
// focus and takes none now hands it to the keypads' numbers.
void TpanWLess_6::applyRegistrationEditing()
{
    bool focusLost = false;
    for (TParamGrid* grid : m_grids) {
        if (!State.readOnlyCol.contains(grid->objectName())) continue;
        const QStringList flags = State.readOnlyCol.value(grid->objectName());
        const bool focused = grid->hasFocus() || grid->ParamEditor->hasFocus();
        if (grid->ReadOnlyCol != flags) {
            grid->ReadOnlyCol = flags;
            if (grid->ParamEditor->isVisible() && grid->IsReadOnlyColumn(grid->Col())) grid->EditorExited();
            grid->UpdateROnly();
        }
        focusLost = focusLost || (focused && grid->IsReadOnlyColumn(1));
    }
    if (TParamGrid* keypads = GridNamed(QStringLiteral("KPadRN")); focusLost && keypads) keypads->setFocus();
}

void TpanWLess_6::SetMonitorTimeForm(bool shown)
{
    if (State.monitorTimeForm == shown) return;
    State.monitorTimeForm = shown;
    if (!m_data.DataLoaded || State.Loading) return;
    SetRegistrationEditing(m_maps, State);
    applyRegistrationEditing();
    for (const char* name : {"ZoneNum", "KFobRN", "SKeyRN"})
        if (TParamGrid* grid = GridNamed(QLatin1String(name))) grid->SetText();
}

void TpanWLess_6::SetAccessLevel(int level)
{
    SetWLe6AccessLevel(State, level);
    applyVisibility();
}

QString TpanWLess_6::PanelName() const
{
    const TParEdit* name = Box(QStringLiteral("InUName"));
    return name ? name->text().trimmed() : QString();
}

void TpanWLess_6::LoadData(const QString& version)
{
    TPanelForm::SetPanelVersion(version);
    if (!m_data.Temp->hasBuffer()) m_data.Temp->allocateBuffer();
    LoadWLe6(m_maps, m_data, State, WLe6LoadOptions{.internalMode = InternalMode, .usEdition = USEdition});
    m_languageClass = WLe6LanguageClass(m_data, m_maps);
    m_pendingUpdate = {};
    applyState();
    if (ModuleVersionsShown) {
        QByteArray names;
        if (m_data.Names->hasBuffer())
            names = QByteArray(reinterpret_cast<const char*>(m_data.Names->Buffer()), m_data.Names->bufferSize());
        ModuleVersionsShown(ModuleVersions(names, m_data.PanelType));
    }
}

void TpanWLess_6::AfterLoad()
{
    AfterLoadWLe6(m_maps, m_data, State);
    applyRegistrationEditing();
    applyVisibility();
    applyEnabling();
    applyCells();
    applyLabels();
    for (TParamGrid* grid : m_grids) moveOffDisabledCell(grid);
    fitChangedGrids();
    finishLoadedGrids();
    UpdateCommandButtons();
}

// The steps of a load that act on the editors of the grids where they stand: the registered
// keyfobs' hint follows the range registration editing gave them, the page shown is entered, and
// the production and protocol cells get their editor setup as if just selected.
void TpanWLess_6::finishLoadedGrids()
{
    if (TParamGrid* keyfobs = GridNamed(QStringLiteral("KFobRN")); keyfobs && keyfobs->Col() == 1)
        if (const QString hint = RegisteredKeyfobHint(rulesContext()); !hint.isEmpty()) keyfobs->ParamEditor->SetHint(hint);
    PageChanged();
    if (TParamGrid* production = GridNamed(QStringLiteral("ProdGrd")))
        selectColumnOfCurrentRow(production, production->Col());
    selectColumnOfCurrentRow(GridNamed(QStringLiteral("Commun")), 2);
    applyEffects({});  // the selection rules may have rebuilt lists
}

void TpanWLess_6::PageChanged()
{
    if (State.Loading) return;
    const int page = Panes->currentIndex();
    if (page < 0) return;
    if (PageEntered) PageEntered(Panes->tabText(page));
}

void TpanWLess_6::fieldRefreshed(TParEdit* box)
{
    reportIdentity(RefreshedField(rulesContext(), box->Parameter->objectName()));
}

WLe6Context TpanWLess_6::rulesContext()
{
    WLe6Context ctx{m_maps, m_data, State};
    ctx.languageClass = m_languageClass;
    ctx.mainBusy = MainBusy && MainBusy();
    return ctx;
}

WLe10EditSetup TpanWLess_6::cellSetup(const QString& row, int item) { return SelectCell(rulesContext(), row, item); }

QString TpanWLess_6::displayRule(const QString& row, int item, const QString& stored)
{
    return DisplayText(rulesContext(), row, item, stored);
}

QString TpanWLess_6::typedRule(const QString& row, const QString& text) { return ConvertTyped(rulesContext(), row, text); }

FieldEditResult TpanWLess_6::editRule(TParameter& param, int item, const FieldEdit& edit, const WLe10Asker& ask)
{
    const WLe6Context ctx = rulesContext();
    return ApplyFieldEdit(&ctx, param, item, edit, ask);
}

QString TpanWLess_6::shownLabel(const QString& name, const QString& text) const
{
    if (name != QLatin1String("CurURL")) return text;
    const QString target = ServiceAddressTarget(State);
    if (QUrl(target).host().isEmpty()) return text.toHtmlEscaped();  // no site yet: nothing to open
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

void TpanWLess_6::openServiceAddress()
{
    if (MainBusy && MainBusy()) return;
    const QString address = ServiceAddress();
    if (QUrl(address).host().isEmpty()) return;
    if (OpenAddress) OpenAddress(address);
    else QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

bool TpanWLess_6::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the SSL or the port box ends its visit: the next change attempt reminds again. The
    // entry the box commits on leaving is still part of the visit, so the visit ends after it,
    // and only when the box did not keep the focus (a refused entry does). A message box of the
    // reminder takes the focus for a moment and ends no visit.
    if (event->type() == QEvent::FocusOut && isSslOrPortBox(watched)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, [this, box = QPointer<QWidget>(qobject_cast<QWidget*>(watched))] {
                if (!box || !box->hasFocus()) LeaveSslOrPortBox(State);
            });
    }
    return TFormEngine::eventFilter(watched, event);
}

void RegisterWLess6Form(DynFormService& forms, const ParamMapSet& maps, TData1& data)
{
    forms.registerForm(QStringLiteral("panWLess_6"), [maps, &data] { return new TpanWLess_6(maps, data); });
}

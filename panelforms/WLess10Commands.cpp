#include "panelforms/WLess10Commands.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/WLe10Lists.h"
#include "panelforms/WLess10Form.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <cstring>

namespace {

const char* const kProductButtons[] = {"UplProd", "DnlProd", "DnlSMSCe", "DnlLangDef"};
const char* const kKeyGrids[] = {"KFobRN", "SKeyRN"};

QString msges(int line) { return WLe10Lists::LineName(WLe10Lists::Msges().value(line)); }

QByteArray imageBytes(const TDataInfo& image)
{
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

// A registered number of the older registration: 8 hexadecimal digits whose device code (bits
// 20..27) is a keyfob's (17..63) or a smart key's (81..95).
bool validKeyNumber(const QString& grid, const QString& text)
{
    bool ok = false;
    const uint32_t number = text.toUInt(&ok, 16);
    if (!ok || text.size() != 8) return false;
    const int code = int((number >> 20) & 0xFF);
    return grid == u"KFobRN" ? code >= 17 && code <= 63 : code >= 81 && code <= 95;
}

} // namespace

TWLess10Commands::TWLess10Commands(TpanWLess_10& form, const ParamMapSet& maps, TData1& data)
    : QObject(&form), m_form(form), m_maps(maps), m_data(data)
{
    setObjectName(QStringLiteral("WLess10Commands"));
    addProductButton("UplProd", QStringLiteral("Upload"), QStringLiteral("Upload production data"), QStringLiteral("FaSNLine"));
    addProductButton("DnlProd", QStringLiteral("Download"), QStringLiteral("Download production data"), QStringLiteral("FaSNLine"));
    addProductButton("DnlSMSCe", QStringLiteral("Download"), QStringLiteral("Download SMS centre number"),
                     QStringLiteral("CoSMSCeLine"));
    addProductButton("DnlLangDef", QStringLiteral("Download"), QStringLiteral("Download language and default set"),
                     QStringLiteral("FaCurLangLine"));
    if (auto* button = qobject_cast<QAbstractButton*>(form.Control(QStringLiteral("DNloadRN"))))
        connect(button, &QAbstractButton::clicked, this, [this] { SendRegisteredNumbers(); });
    for (const char* name : kKeyGrids) {
        if (TParamGrid* grid = form.GridNamed(QLatin1String(name))) {
            grid->installEventFilter(this);
            grid->ParamEditor->installEventFilter(this);
        }
    }
}

// A product button stands at the end of the line of the field it sends.
void TWLess10Commands::addProductButton(const char* name, const QString& caption, const QString& accessibleName,
                                        const QString& lineName)
{
    QWidget* line = m_form.Control(lineName);
    auto* layout = line ? qobject_cast<QHBoxLayout*>(line->layout()) : nullptr;
    if (!layout) return;
    auto* button = new QPushButton(caption, line);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoDefault(false);
    button->setEnabled(false);
    layout->insertWidget(layout->count() - 1, button);
    connect(button, &QPushButton::clicked, this, [this, button] { ProductClick(button->objectName()); });
}

void TWLess10Commands::UpdateEnabling(bool productButtons)
{
    const bool monitor = MonitorExists && MonitorExists();
    for (const char* name : kProductButtons)
        if (QWidget* button = m_form.findChild<QPushButton*>(QLatin1String(name))) button->setEnabled(productButtons && monitor);
    // A monitor made after the form was loaded (connecting to the open data) opens the numbers
    // of older panels for R and W at once, and closing it shuts them again.
    const WLe10Flags& flags = m_form.State.flags;
    const bool olderPanel = m_data.DataLoaded && (flags.type == ptWLe10 || flags.type == ptWLe15) && !flags.Gen5 && !flags.Type15;
    const bool active = RegistrationKeysActive();
    for (const char* name : kKeyGrids) {
        TParamGrid* grid = m_form.GridNamed(QLatin1String(name));
        if (!grid) continue;
        grid->setToolTip(active ? msges(28) : QString());
        const QString numbersReadOnly = active ? QStringLiteral("0") : QStringLiteral("1");
        if (olderPanel && grid->ReadOnlyCol.size() == 2 && grid->ReadOnlyCol[0] != numbersReadOnly) {
            grid->ReadOnlyCol[0] = numbersReadOnly;
            grid->UpdateROnly();
        }
    }
}

bool TWLess10Commands::RegistrationKeysActive() const
{
    const WLe10Flags& flags = m_form.State.flags;
    const bool wireless10 = flags.type == ptWLe10 || flags.type == ptWLe15;
    return m_data.DataLoaded && wireless10 && !flags.Gen5 && !flags.Type15 && MonitorExists && MonitorExists();
}

int TWLess10Commands::SnapshotCode() const
{
    const TParamGrid* cameras = m_form.GridNamed(QStringLiteral("CamerasGrd"));
    if (!cameras || !m_data.DataLoaded || cameras->isHidden()) return 0;
    const int camera = cameras->Row();
    const auto& held = m_form.State.cameraBytes;
    return camera >= 1 && camera < int(held.size()) && held[size_t(camera)] != 0xFF ? camera : 0;
}

bool TWLess10Commands::ask(const QString& question) const
{
    if (Ask) return Ask(question);
    return AskMsg(question, MsgButtonsYesNo | MsgTypeConfirmation) == AnswerYes;
}

TCommandOutcome TWLess10Commands::send(const QString& senderName, const TPanelCommand& command)
{
    if (!SendCommand || !(MonitorExists && MonitorExists())) return {};
    if (MaySend && !MaySend()) return {};
    return SendCommand(senderName, command);
}

TCommandOutcome TWLess10Commands::ProductClick(const QString& buttonName)
{
    TDataInfo& image = *m_data.ParData;
    if (!image.hasBuffer()) return {};
    const std::optional<TPanelCommand> command = ProductCommand(buttonName, WLe10ProductBytes(*m_maps.wle10, imageBytes(image)));
    if (!command) return {};
    const TCommandOutcome outcome = send(buttonName, *command);
    if (!outcome.succeeded) return outcome;
    AfterFormCommand(buttonName, *command, image, m_data.ReferenceImage);
    if (buttonName == u"UplProd") m_form.RefreshControls();  // the uploaded bytes show
    return outcome;
}

TCommandOutcome TWLess10Commands::SendRegisteredNumbers()
{
    const TDownloadItems numbers = m_form.PeripheralSerialLines();
    TDataInfo& image = *m_data.ParData;
    if (numbers.isEmpty() || !image.hasBuffer()) return {};
    const std::optional<TPanelCommand> command = ProductCommand(QStringLiteral("DNloadRN"), {.registeredNumbers = numbers});
    if (!command) return {};
    const TCommandOutcome outcome = send(QStringLiteral("DNloadRN"), *command);
    if (outcome.succeeded) {
        // Which slots now wait for the panel to enrol their devices.
        const auto& pending = m_form.State.registrationCopy;
        AfterFormCommand(QStringLiteral("DNloadRN"), *command, image, m_data.ReferenceImage,
                         QByteArray(reinterpret_cast<const char*>(pending.data()) + 1, 10));
    }
    m_form.RefreshRegisteredDevices();
    return outcome;
}

TCommandOutcome TWLess10Commands::RegistrationKey(const QString& gridName, QChar key)
{
    TParamGrid* grid = m_form.GridNamed(gridName);
    TDataInfo& image = *m_data.ParData;
    const QChar upper = key.toUpper();
    if (!grid || !grid->Parameter || !image.hasBuffer() || !RegistrationKeysActive() || (upper != u'R' && upper != u'W'))
        return {};
    TParameter& number = *grid->Parameter;
    const int row = grid->Row();
    const int address = number.Address + number.ItemOffset * (row - 1);
    if (row < 1 || row > number.ItemCount || address < 0 || address + 4 > image.bufferSize()) return {};

    QString text;
    if (upper == u'W') {
        // The number typed into the open editor, else the one the slot holds.
        text = grid->ParamEditor->isVisible() ? grid->ParamEditor->text().trimmed() : grid->Cell(1, row).trimmed();
        if (!validKeyNumber(gridName, text)) {
            ShowMsg(ReplaceMark(MessageText(96), text), MsgKind::Warning);
            return {};
        }
    }
    if (!ask(msges(upper == u'R' ? 6 : 7) + u' ' + msges(8))) return {};

    uint8_t before[4];
    std::memcpy(before, image.Buffer() + address, 4);
    const bool modifiedBefore = image.Modified;
    if (upper == u'R') std::memset(image.Buffer() + address, 0, 4);
    else number.UpdValues(text, row, 'W');
    const TPanelCommand command = RegistrationCommand(address, false);
    const TCommandOutcome outcome = send(gridName, command);
    if (outcome.succeeded) {
        AfterFormCommand(gridName, command, image, m_data.ReferenceImage);
    } else {
        // The panel did not take it: the slot keeps what it held.
        std::memcpy(image.Buffer() + address, before, 4);
        image.Modified = modifiedBefore;
    }
    if (grid->ParamEditor->isVisible()) grid->EditorExited();
    grid->SetText();
    return outcome;
}

bool TWLess10Commands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && RegistrationKeysActive()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (plain && (key->key() == Qt::Key_R || key->key() == Qt::Key_W)) {
            for (const char* name : kKeyGrids) {
                TParamGrid* grid = m_form.GridNamed(QLatin1String(name));
                if (grid && (watched == grid || watched == grid->ParamEditor)) {
                    RegistrationKey(QLatin1String(name), key->key() == Qt::Key_R ? u'R' : u'W');
                    return true;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

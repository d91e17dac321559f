/*
 * Connects the commands of a TpanWLess_10 form to the monitor. It adds product buttons to four
 * field lines and hooks the DNloadRN button to sending registered numbers. It also owns a
 * TRegistrationKeys object whose Active, Send and Ask hooks lead back here. Every command passes
 * through send, which returns an empty outcome without SendCommand, without a monitor, or when
 * MaySend says no. UpdateEnabling enables the product buttons and opens or shuts the numbers
 * column of the registration grids to match RegistrationKeysActive.
 */
#include "panelforms/WLess10Commands.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/WLe10Lists.h"
#include "panelforms/RegistrationKeys.h"
#include "panelforms/WLess10Form.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"
#include "params/ParamMaps.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The object names the constructor gives the product buttons; UpdateEnabling finds the buttons by
// these names, so each must match a name passed to addProductButton.
const char* const kProductButtons[] = {"UplProd", "DnlProd", "DnlSMSCe", "DnlLangDef"};

QByteArray imageBytes(const TDataInfo& image)
{
    // An image without a buffer gives an empty array, otherwise a copy of all its bytes.
    return image.hasBuffer() ? QByteArray(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize()) : QByteArray();
}

} // namespace

// The form is the parent, so this object and the keys object under it go with the form.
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
    // Only a DNloadRN control that is a button gets connected.
    if (auto* button = qobject_cast<QAbstractButton*>(form.Control(QStringLiteral("DNloadRN"))))
        connect(button, &QAbstractButton::clicked, this, [this] { SendRegisteredNumbers(); });
    m_keys = new TRegistrationKeys(form, data, this);
    // The keys use this object's own checks and send path, so R and W obey the same monitor and
    // MaySend rules as the buttons.
    m_keys->Active = [this] { return RegistrationKeysActive(); };
    m_keys->Send = [this](const QString& sender, const TPanelCommand& command) { return send(sender, command); };
    m_keys->Ask = [this](const QString& question) { return ask(question); };
}

// A product button stands at the end of the line of the field it sends.
void TWLess10Commands::addProductButton(const char* name, const QString& caption, const QString& accessibleName,
                                        const QString& lineName)
{
    QWidget* line = m_form.Control(lineName);
    auto* layout = line ? qobject_cast<QHBoxLayout*>(line->layout()) : nullptr;
    // A line without a horizontal layout gets no button.
    if (!layout) return;
    auto* button = new QPushButton(caption, line);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoDefault(false);
    // Every button starts disabled; only UpdateEnabling turns it on.
    button->setEnabled(false);
    // The button goes before the layout's last item: with three items it takes index 2, and the
    // former last item stays last.
    layout->insertWidget(layout->count() - 1, button);
    connect(button, &QPushButton::clicked, this, [this, button] { ProductClick(button->objectName()); });
}

void TWLess10Commands::UpdateEnabling(bool productButtons)
{
    const bool monitor = MonitorExists && MonitorExists();
    // A product button is enabled only when the caller allows it and a monitor exists.
    for (const char* name : kProductButtons)
        if (QWidget* button = m_form.findChild<QPushButton*>(QLatin1String(name))) button->setEnabled(productButtons && monitor);
    // A monitor made after the form was loaded (connecting to the open data) opens the numbers
    // of older panels for R and W at once, and closing it shuts them again.
    const WLe10Flags& flags = m_form.State.flags;
    // Matches RegistrationKeysActive without the monitor check, so only older panels have their
    // numbers column switched, whichever way the monitor goes.
    const bool olderPanel = m_data.DataLoaded && (flags.type == ptWLe10 || flags.type == ptWLe15) && !flags.Gen5 && !flags.Type15;
    const bool active = RegistrationKeysActive();
    m_keys->Announce(active);
    for (const QString& name : TRegistrationKeys::GridNames()) {
        TParamGrid* grid = m_form.GridNamed(name);
        if (!grid) continue;
        const QString numbersReadOnly = active ? QStringLiteral("0") : QStringLiteral("1");
        // Column 0 holds the numbers: "0" makes it writable while the keys are active. UpdateROnly
        // runs only on a real change, and grids whose ReadOnlyCol has other than two entries are
        // left alone.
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
    // Example: row 2 with held byte 0x05 gives camera 2; row 2 with 0xFF, row 0, or a row at or
    // past the size of the held bytes gives 0.
    return camera >= 1 && camera < int(held.size()) && held[size_t(camera)] != 0xFF ? camera : 0;
}

bool TWLess10Commands::ask(const QString& question) const
{
    if (Ask) return Ask(question);
    // Without an Ask hook, a yes/no confirmation box asks instead.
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
    const TCommandOutcome outcome =
        RunProductCommand(buttonName, WLe10ProductBytes(*m_maps.wle10, imageBytes(image)), image, m_data.ReferenceImage,
                          [this](const QString& sender, const TPanelCommand& command) { return send(sender, command); });
    // Only an upload changes the image, so only then are the controls reread from it.
    if (outcome.succeeded && buttonName == u"UplProd") m_form.RefreshControls();  // the uploaded bytes show
    return outcome;
}

TCommandOutcome TWLess10Commands::SendRegisteredNumbers()
{
    const auto& pending = m_form.State.registrationCopy;
    // Ten bytes are taken from the registration copy starting at its second byte, so the copy must
    // hold at least eleven.
    const TCommandOutcome outcome = ::SendRegisteredNumbers(
        m_form.PeripheralSerialLines(), QByteArray(reinterpret_cast<const char*>(pending.data()) + 1, 10), *m_data.ParData,
        m_data.ReferenceImage, [this](const QString& sender, const TPanelCommand& command) { return send(sender, command); });
    // The registered devices are refreshed whether or not the send succeeded.
    m_form.RefreshRegisteredDevices();
    return outcome;
}

TCommandOutcome TWLess10Commands::RegistrationKey(const QString& gridName, QChar key) { return m_keys->Key(gridName, key); }

/*
 * Turns R and W key presses on the two registration grids into panel commands. The constructor
 * installs this object as the event filter of each grid it finds and of that grid's cell editor.
 * eventFilter catches a plain R or W while Active says yes and hands it to Key. Key checks the row
 * and its four bytes in the image, asks through Ask, and changes the slot in the image. It then
 * sends the registration command through Send, and if the send fails it puts back the four bytes
 * and the modified flag.
 */
#include "panelforms/RegistrationKeys.h"

#include "controls/ParEdit.h"
#include "controls/ParGrid.h"
#include "core/DataModule.h"
#include "core/MessageTexts.h"
#include "core/WLe10Lists.h"
#include "panelforms/FormEngine.h"
#include "params/DataInfo.h"
#include "params/Parameter.h"
#include "ui/MessageBoxes.h"

#include <QKeyEvent>
#include <cstring>

namespace {

// The form's message lines (the first ten are the same on both forms; 28 announces the keys).
QString msges(int line) { return WLe10Lists::LineName(WLe10Lists::Msges().value(line)); }

// A registered number of the older registration: 8 hexadecimal digits whose device code (bits
// 20..27) is a keyfob's (17..63) or a smart key's (81..95).
bool validKeyNumber(const QString& grid, const QString& text)
{
    bool ok = false;
    const uint32_t number = text.toUInt(&ok, 16);
    // toUInt fails on text that is not hexadecimal or exceeds 32 bits; the length check also
    // rejects a number typed without its leading zeros.
    if (!ok || text.size() != 8) return false;
    // Example: "01500000" parses to 0x01500000, and bits 20..27 give 0x15 = 21, inside the keyfob
    // range, so it passes for KFobRN and fails for SKeyRN.
    const int code = int((number >> 20) & 0xFF);
    // Any grid name other than KFobRN is judged by the smart key range.
    return grid == u"KFobRN" ? code >= 17 && code <= 63 : code >= 81 && code <= 95;
}

} // namespace

const QStringList& TRegistrationKeys::GridNames()
{
    static const QStringList names{QStringLiteral("KFobRN"), QStringLiteral("SKeyRN")};
    return names;
}

TRegistrationKeys::TRegistrationKeys(TFormEngine& form, TData1& data, QObject* parent)
    : QObject(parent), m_form(form), m_data(data)
{
    for (const QString& name : GridNames()) {
        // The editor gets the filter too, since key presses made while a cell is open reach the
        // editor and not the grid.
        if (TParamGrid* grid = form.GridNamed(name)) {
            grid->installEventFilter(this);
            grid->ParamEditor->installEventFilter(this);
        }
    }
}

void TRegistrationKeys::Announce(bool active)
{
    for (const QString& name : GridNames())
        if (TParamGrid* grid = m_form.GridNamed(name)) grid->setToolTip(active ? msges(28) : QString());
}

TCommandOutcome TRegistrationKeys::Key(const QString& gridName, QChar key)
{
    TParamGrid* grid = m_form.GridNamed(gridName);
    TDataInfo& image = *m_data.ParData;
    const QChar upper = key.toUpper();
    // In each of these cases nothing changes and an empty outcome is returned; R and W are
    // accepted in either case.
    if (!grid || !grid->Parameter || !image.hasBuffer() || !(Active && Active()) || !Send || (upper != u'R' && upper != u'W'))
        return {};
    TParameter& number = *grid->Parameter;
    const int row = grid->Row();
    // Rows count from 1: row 3 with Address 100 and ItemOffset 4 gives 100 + 4*2 = 108, and the
    // bytes 108..111 must lie inside the buffer.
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
    const QString question = msges(upper == u'R' ? 6 : 7) + u' ' + msges(8);
    if (!Ask || !Ask(question)) return {};

    // The four bytes and the modified flag are saved before the change, so that a refused command
    // can restore both.
    uint8_t before[4];
    std::memcpy(before, image.Buffer() + address, 4);
    const bool modifiedBefore = image.Modified;
    if (upper == u'R') std::memset(image.Buffer() + address, 0, 4);
    else number.UpdValues(text, row, 'W');
    const TPanelCommand command = RegistrationCommand(address, false);
    const TCommandOutcome outcome = Send(gridName, command);
    if (outcome.succeeded) {
        AfterFormCommand(gridName, command, image, m_data.ReferenceImage);
    } else {
        // The panel did not take it: the slot keeps what it held.
        std::memcpy(image.Buffer() + address, before, 4);
        image.Modified = modifiedBefore;
    }
    // Runs after a failed send as well as a successful one, so the grid always shows what the slot
    // now holds.
    if (grid->ParamEditor->isVisible()) grid->EditorExited();
    grid->SetText();
    return outcome;
}

bool TRegistrationKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && Active && Active()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl and Alt are excluded, so Shift is allowed and both r and R act.
        const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
        if (plain && (key->key() == Qt::Key_R || key->key() == Qt::Key_W)) {
            for (const QString& name : GridNames()) {
                TParamGrid* grid = m_form.GridNamed(name);
                if (grid && (watched == grid || watched == grid->ParamEditor)) {
                    Key(name, key->key() == Qt::Key_R ? u'R' : u'W');
                    // The press is consumed even when Key refuses, so while the keys are active an
                    // R or W is never typed into the grid or its editor.
                    return true;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

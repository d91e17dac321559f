/*
 * Finds the registration grids' 4-byte number slots in the parameter map and reads them back from
 * the panel one grid at a time. Each reply updates the parameter and reference images.
 * RegisteredNumberSlots supplies the slots, and ReadRegisteredNumbers checks them again against
 * the image before each grid's command.
 */
#include "service/RegisteredNumbersRead.h"

#include "core/MessageTexts.h"
#include "params/DataInfo.h"
#include "params/ParamMap.h"
#include "params/Parameter.h"
#include "service/Notifier.h"

namespace {

// Concatenates the 4 bytes at each address to snapshot a grid before and after its read; every
// address must lie inside the buffer.
QByteArray slotBytes(const TDataInfo& image, const QList<int>& addresses)
{
    QByteArray bytes;
    for (int address : addresses) bytes += QByteArray(reinterpret_cast<const char*>(image.Buffer()) + address, 4);
    return bytes;
}

} // namespace

QList<TRegistrationGridSlots> RegisteredNumberSlots(const TParamMap& map, int imageSize)
{
    static const std::pair<const char*, const char*> grids[] = {{"ZoneNum", "RNZone"}, {"KFobRN", "RNKFob"}, {"SKeyRN", "RNSkey"}};
    QList<TRegistrationGridSlots> out;
    for (const auto& [grid, row] : grids) {
        const TParameter* numbers = map.Param(QLatin1String(row));
        if (!numbers) continue;
        TRegistrationGridSlots gridSlots{QLatin1String(grid), {}};
        for (int item = 0; item < numbers->ItemCount; ++item) {
            // For example, Address 100, ItemOffset 8 and ItemCount 3 give 100, 108 and 116. With a
            // 112-byte image, 116 is left out because 116 + 4 exceeds it, while 108 + 4 fits
            // exactly.
            const int address = numbers->Address + item * numbers->ItemOffset;
            if (address >= 0 && address + 4 <= imageSize) gridSlots.addresses << address;
        }
        if (!gridSlots.addresses.isEmpty()) out << gridSlots;
    }
    return out;
}

TRegisteredNumbersRead ReadRegisteredNumbers(TNotifier& notifier, const QString& caption,
                                             const QList<TRegistrationGridSlots>& grids, TDataInfo& image,
                                             QByteArray& reference, const TFormCommandSender& send)
{
    TRegisteredNumbersRead result;
    // Without a buffer or a sender the read fails before any window is shown.
    if (!image.hasBuffer() || !send) {
        result.failed = true;
        return result;
    }
    notifier.ShowNotify(caption, MessageText(28), true);
    for (const TRegistrationGridSlots& grid : grids) {
        if (!notifier.NotifyActive()) {
            result.cancelled = true;
            break;
        }
        // The slots are checked against the buffer's current size, and one that lies outside it
        // stops the read before anything is sent.
        for (int address : grid.addresses)
            if (address < 0 || address + 4 > image.bufferSize()) {
                result.failed = true;
                break;
            }
        if (result.failed) break;
        // Snapshot taken before the command, so a changed number can be detected once
        // AfterFormCommand has stored the reply.
        const QByteArray before = slotBytes(image, grid.addresses);
        const TPanelCommand command = RegistrationReadCommand(grid.addresses);
        const TCommandOutcome outcome = send(grid.grid, command);
        if (outcome.cancelled) {
            result.cancelled = true;
            break;
        }
        if (!outcome.succeeded) {
            // A relay error has been shown by the engine; a command that could not even be sent
            // (no connection, another command running) is reported here.
            if (!outcome.sent && notifier.NotifyActive()) {
                notifier.NotifyMessage(QStringLiteral("The registered numbers could not be read from the panel."), true);
                notifier.WaitUntilClosed();
            }
            result.failed = true;
            break;
        }
        AfterFormCommand(grid.grid, command, image, reference);
        result.changed = result.changed || slotBytes(image, grid.addresses) != before;
        result.gridsRead << grid.grid;
    }
    // Set once at the end, and only when a number differed, so an unchanged read leaves the
    // image's modified flag as it was.
    if (result.changed) image.Modified = true;
    if (notifier.NotifyActive()) notifier.HideNotify();
    return result;
}

#pragma once
// Reading a panel form's registered numbers back from the panel: each registration grid's slots
// are uploaded through the monitor's command entry (number 13 with the grid's editor flagged for
// reading), one grid after the other in one notification window that the user may cancel between
// grids. What arrived is the panel's: the parameter image and the reference image (what the panel
// is known to hold) take it, so change tracking does not offer it back. A failure or a cancel
// stops the read; the grids read before keep what they got.
//
// Interface thread (the command entry processes events while it waits).

#include "service/PanelCommands.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDataInfo;
class TNotifier;
class TParamMap;

// One registration grid: its name (the command's sender) and the 4-byte slot of each row.
struct TRegistrationGridSlots {
    QString grid;
    QList<int> addresses;
};

// The grids whose numbers the panel gives back through the command entry: zones ("ZoneNum",
// RNZone), keyfobs ("KFobRN", RNKFob) and smart keys ("SKeyRN", RNSkey) of `map`, every row.
// Slots that do not lie inside an image of `imageSize` bytes are left out.
QList<TRegistrationGridSlots> RegisteredNumberSlots(const TParamMap& map, int imageSize);

struct TRegisteredNumbersRead {
    QStringList gridsRead;  // the grids whose numbers arrived, in order
    bool cancelled = false; // the user closed the notification: nothing more was sent
    bool failed = false;    // a grid's read failed (its error was shown) or could not be sent
    bool changed = false;   // a number read differs from what the image held
};

// Reads `grids` one after another through `send` (the monitor's command entry), in one
// notification window with `caption` and "Uploading. Please wait.". A changed number marks the
// image modified.
TRegisteredNumbersRead ReadRegisteredNumbers(TNotifier& notifier, const QString& caption,
                                             const QList<TRegistrationGridSlots>& grids, TDataInfo& image,
                                             QByteArray& reference, const TFormCommandSender& send);

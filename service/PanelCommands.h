#pragma once
// The panel commands that go through the monitor's command entry: which command a sender stands
// for (its number), what relay kind and data that number sends, and the one sequence that sends
// it (notification window, waiting for a running status poll, the command, the pause). The
// monitor window, the main window's commands, the panel forms' buttons and vantor-cli build and
// send their commands here, so every path sends the same bytes.
//
// Interface thread (the sequence processes its events while it waits).

#include "core/DownloadItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class TCommandEngine;
class TDataInfo;

// Who calls the command entry. Controls of the monitor and the panel forms are known by their
// component name; the monitor itself and the main window's commands by their role.
enum class TCommandSource {
    Control,      // a button or grid, by its name
    Monitor,      // the monitor itself: status refresh
    LimitedCode,  // main window: set limited code
    Snapshot,     // main window: snapshot, quick registration, service mode
    ClearLog,     // main window: clear the panel's log
    TraceOn,      // main window: communicator trace on
    TraceOff,     // main window: communicator trace off
};

// The command number of a sender: characters 4 and 5 of a control's name as a decimal number
// ("Cmd8" gives 8, "CmdArm" 0), then the roles and the panel forms' named controls.
int CommandNumber(TCommandSource source, const QString& senderName = {});
// The home-automation commands: "Cmd20", "Cmd21", "Cmd22" and the two PGM buttons.
bool IsHACommand(const QString& senderName);

// What a command sends. `data` says which of the payloads the relay call takes.
struct TPanelCommand {
    enum class Data { None, Bytes, List, Image, ImageBytes };
    int number = 0;
    int kind = -1;
    Data data = Data::None;
    QByteArray bytes;
    QStringList list;
    // Lines the engine's RangeList is set to first (uploads and registration numbers), or the
    // download items (product downloads); unset: left as the caller set them.
    std::optional<QStringList> rangeList;
    std::optional<TDownloadItems> downloadItems;
    // A registration grid flagged for reading: the notification stays open for the caller.
    bool keepNotification = false;

    bool isSnapshot() const;
    int snapshotCode() const;  // the first byte of a snapshot, else 0
};

// ---- The monitor's own commands
// Disarm: "0", or in the per-partition model with the arm-type edit on lookup line k > 0, 12 + k.
TPanelCommand DisarmCommand(bool perPartition, int armTypeLine);
// Arm with the arm type value of the arm-type edit.
TPanelCommand ArmCommand(int armType);
TPanelCommand InstantArmCommand();
TPanelCommand CancelBellCommand();
// Download Time/Date: the typed year, month, day, hour and minute (seconds 0) as the Base64 text
// of the 8-byte floating-point day count since 30 December 1899. None when the date is invalid.
std::optional<TPanelCommand> SetTimeCommand(const QDate& date, int hour, int minute);
// Change Bypass Status: bit z-1 of 6 bytes = (zone z marked) XOR (zone z bypassed in the status
// image), zones 1..zoneRows.
TPanelCommand BypassCommand(const QList<int>& markedZones, const uint8_t* status, int zoneRows);
TPanelCommand UnbypassAllCommand();
TPanelCommand StatusRefreshCommand();
// HA units: one line "unit=value" per unit; units 17 and 18 are sent as 30 and 31. Cmd22 (all
// off) covers units 1..unitCount.
enum class THACommand { On, Off, AllOff };
TPanelCommand HACommand(THACommand which, const QList<int>& markedUnits, int unitCount);
TPanelCommand PGMCommand(bool on);

// ---- Commands of the other windows
// Limited user code: byte 0 = user (types 10 and 15) or user - 25 (other types); bytes 1..2 the
// code, little-endian; bytes 3..18 the 16 name bytes; a 20th byte with the user's partition when
// `partition` is given (types 10 and 15 in the per-partition model).
TPanelCommand LimitedCodeCommand(unsigned panelType, int user, quint16 code, const QByteArray& name16,
                                 std::optional<int> partition);
// The user whose limited code the users grid's current row offers: users 26 and 27 hold the
// limited codes; any other row offers none (0).
int LimitedCodeUser(int usersGridRow);
class TDataInfo;
class TParamMap;
// The Set Limited Code command of user `user` as the parameter image holds it: the user's code
// (`UserCode`) and name (`UserName`) read from `image`, and on types 10 and 15 the user's
// partition (`UserPart`) when the panel's general status reports the per-partition model. None
// when the map lacks those rows or their bytes lie outside the image.
std::optional<TPanelCommand> LimitedCodeOfImage(unsigned panelType, const TParamMap& map, const TDataInfo& image, int user,
                                                const QByteArray& generalStatus);
TPanelCommand ClearLogCommand();
TPanelCommand SnapshotCommand(int code);  // 128 or 129 end the panel's session
TPanelCommand TraceCommand(bool on);      // number 16 or 17; the procedure list comes back in `list`
// A registration grid's slot ("SKeyRN", "KFobRN", "ZoneNum"): the 4 bytes at `address`, read
// from the panel into the parameter image (`reading`) or written to it.
TPanelCommand RegistrationCommand(int address, bool reading);
// The registered numbers of one grid read back from the panel in one upload: number 13 with the
// grid's editor flagged for reading, one line "a=4" per slot, the notification left to the caller.
TPanelCommand RegistrationReadCommand(const QList<int>& addresses);
// The panel forms' product buttons. "UplProd" reads [from, 4096) into the parameter image; the
// others write: "DnlProd" [from, 4096), "DnlSMSCe" the 16 bytes at `smsCentreAddress`,
// "DnlLangDef" the two masked bytes `languageBytes` (address, value, mask), "DNloadRN" the items
// the caller gives.
struct TProductBytes {
    int from = 0;               // battery-type address (v6 map) or clear-log address - 1 (v10 map)
    int smsCentreAddress = 0;
    QList<TDownloadItem> languageBytes;
    TDownloadItems registeredNumbers;
};
std::optional<TPanelCommand> ProductCommand(const QString& senderName, const TProductBytes& bytes);

class TParamMap;
// The product ranges of the type 10/15 map over `image`: from the byte before the clear-log
// setting to the end, the SMS centre's 16 bytes, and the language and default-set bytes with
// their current bits. `registeredNumbers` is left for the caller.
TProductBytes WLe10ProductBytes(const TParamMap& map, const QByteArray& image);
// The product ranges of the type 6/11 map: from the battery-type address its form's load gave
// the map to the end, and the SMS centre's 16 bytes.
TProductBytes WLe6ProductBytes(const TParamMap& map);
// The product ranges of the form that hosts `panelType` (types 10 and 15, else types 6 and 11).
TProductBytes ProductBytesOf(unsigned panelType, const TParamMap& map, const QByteArray& image);

// After a successful product or registration command the panel holds what was sent: the
// reference image (what the panel is known to hold) takes the written items from `image`, so
// change tracking does not offer them again. Registered numbers read from the panel are the
// panel's as well: the reference takes them too. "UplProd" brought bytes into the image: it counts
// as modified. After "DNloadRN" the 10 pending-registration bytes go to 998 of the image.
void AfterFormCommand(const QString& senderName, const TPanelCommand& command, TDataInfo& image, QByteArray& reference,
                      const QByteArray& pendingRegistrations = {});

// ---- Sending
// Runs the relay call of a command (no window, no waiting): the range list or download items are
// set first; Image and ImageBytes take `parameterImage`. True on success.
bool RunPanelCommand(TCommandEngine& engine, TPanelCommand& command, TDataInfo* parameterImage);

struct TCommandOutcome {
    bool sent = false;       // the relay call was made
    bool succeeded = false;  // ... and succeeded
    bool cancelled = false;  // cancelled while a status poll ran: nothing was sent
    bool snapshotSucceeded = false;  // a snapshot of code 128 or 129 succeeded
};

// The whole sequence of the command entry: the notification window ("Sending Command.",
// cancellable, with `caption`; a command that keeps the notification for its caller runs in the
// caller's window when one is open), CommandRunning set, a wait (processing events) while a status
// poll runs, the command, a pause of `pauseMs` before the window closes. A cancel during the
// wait sends nothing. `commandsChanged` runs when CommandRunning changes (the window's button
// enabling).
TCommandOutcome SendPanelCommand(TCommandEngine& engine, const QString& caption, TPanelCommand& command,
                                 TDataInfo* parameterImage, int pauseMs = 1000,
                                 const std::function<void()>& commandsChanged = {});

// A panel form's command to the panel through the monitor's command entry (by the sending
// control's name).
using TFormCommandSender = std::function<TCommandOutcome(const QString& senderName, const TPanelCommand& command)>;

// A product button of either panel form ("UplProd", "DnlProd", "DnlSMSCe", "DnlLangDef"): its
// command over `bytes` goes through `send`; after success the image and the reference take what
// the panel holds (AfterFormCommand). Nothing is sent for another name.
TCommandOutcome RunProductCommand(const QString& buttonName, const TProductBytes& bytes, TDataInfo& image,
                                  QByteArray& reference, const TFormCommandSender& send);

// The download of the marked registered numbers ("DNloadRN"): the slots `numbers` (as
// PeripheralSerialLines gives them) go through `send`; after success the reference takes them and
// the 10 pending-registration bytes `pending` (the form's registration copy, bytes 1..10) go to
// 998 of the image. Nothing is sent without numbers or an image.
TCommandOutcome SendRegisteredNumbers(const TDownloadItems& numbers, const QByteArray& pending, TDataInfo& image,
                                      QByteArray& reference, const TFormCommandSender& send);

class TPanelSession;
// Clearing the panel's log: the permission is read once per connection (the session shows
// "Log Clearing is Disabled." when it is not given), then the clear command is sent. Nothing is
// sent (`sent` false) when the permission is missing or could not be read.
TCommandOutcome ClearPanelLog(TPanelSession& session, TCommandEngine& engine, const QString& caption, int pauseMs = 1000,
                              const std::function<void()>& commandsChanged = {});

// After a successful HA command: the affected units' state bits (2..3) in the status image.
void ApplyHAResult(uint8_t* status, THACommand which, const QList<int>& markedUnits, int unitCount);

/*
 * Builds and sends panel commands. Each builder turns a user's choice into a TPanelCommand: a
 * command number, a relay kind and one payload kind (none, bytes, list, the parameter image or a
 * copy of its bytes), with an optional range list and download items. RunPanelCommand hands that
 * payload to the command engine. SendPanelCommand wraps the call with the notification window, the
 * CommandRunning flag and a wait for any status refresh in flight. After a form command succeeds,
 * AfterFormCommand applies the sent items from the image to the caller's reference copy.
 */
#include "service/PanelCommands.h"

#include "core/MessageTexts.h"
#include "params/DataInfo.h"
#include "params/ParamMap.h"
#include "params/Parameter.h"
#include "service/CommandEngine.h"
#include "service/PanelSession.h"

#include <QCoreApplication>
#include <algorithm>
#include <QThread>
#include <QtEndian>
#include <cstring>

namespace {

// The parameter image size in bytes; the product commands' run "to the end" stops here.
constexpr int ParameterImageSize = 4096;

TPanelCommand command(int number, int kind, TPanelCommand::Data data = TPanelCommand::Data::None)
{
    TPanelCommand c;
    c.number = number;
    c.kind = kind;
    c.data = data;
    return c;
}

TPanelCommand withBytes(int number, int kind, const QByteArray& bytes)
{
    TPanelCommand c = command(number, kind, TPanelCommand::Data::Bytes);
    c.bytes = bytes;
    return c;
}

// Units 17 and 18 are the PGM outputs, which the panel knows as 30 and 31.
int wireUnit(int unit) { return unit == 17 ? 30 : unit == 18 ? 31 : unit; }

// AllOff affects every unit from 1 to unitCount whatever is marked; On and Off affect only the
// marked units.
QList<int> affectedUnits(THACommand which, const QList<int>& markedUnits, int unitCount)
{
    if (which != THACommand::AllOff) return markedUnits;
    QList<int> all;
    for (int unit = 1; unit <= unitCount; ++unit) all << unit;
    return all;
}

} // namespace

// Fixed sources map straight to numbers. A Control sender is matched by name: product buttons give
// 14 and registration grids give 13. Any other name is read by its two characters after the third,
// so "Cmd07" gives 7, while "Cmd2x" and "Cmd00" give 0.
int CommandNumber(TCommandSource source, const QString& senderName)
{
    switch (source) {
    case TCommandSource::Monitor: return 15;
    case TCommandSource::LimitedCode: return 7;
    case TCommandSource::Snapshot: return 18;
    case TCommandSource::ClearLog: return 12;
    case TCommandSource::TraceOn: return 16;
    case TCommandSource::TraceOff: return 17;
    case TCommandSource::Control: break;
    }
    static const QStringList productButtons{QStringLiteral("UplProd"), QStringLiteral("DnlProd"), QStringLiteral("DnlSMSCe"),
                                            QStringLiteral("DnlLangDef"), QStringLiteral("DNloadRN")};
    static const QStringList registrationGrids{QStringLiteral("SKeyRN"), QStringLiteral("KFobRN"), QStringLiteral("ZoneNum")};
    if (productButtons.contains(senderName)) return 14;
    if (registrationGrids.contains(senderName)) return 13;
    bool ok = false;
    const int number = senderName.mid(3, 2).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

bool IsHACommand(const QString& senderName)
{
    static const QStringList names{QStringLiteral("Cmd20"), QStringLiteral("Cmd21"), QStringLiteral("Cmd22"),
                                   QStringLiteral("PGMOnBtn"), QStringLiteral("PGMOfBtn")};
    return names.contains(senderName);
}

// A snapshot is a bypass-kind command of exactly 7 bytes, the shape SnapshotCommand builds; a
// bypass mask has 6 bytes, so the two cannot be confused.
bool TPanelCommand::isSnapshot() const { return kind == rcBypassZones && bytes.size() == 7; }
int TPanelCommand::snapshotCode() const { return isSnapshot() ? uint8_t(bytes[0]) : 0; }

// ---------------------------------------------------------------- the monitor's commands

TPanelCommand DisarmCommand(bool perPartition, int armTypeLine)
{
    const int value = perPartition && armTypeLine > 0 ? 12 + armTypeLine : 0;
    return withBytes(2, rcArmDisarm, QByteArray::number(value));
}

TPanelCommand ArmCommand(int armType) { return withBytes(2, rcArmDisarm, QByteArray::number(armType)); }
TPanelCommand InstantArmCommand() { return withBytes(2, rcArmDisarm, "6"); }
TPanelCommand CancelBellCommand() { return command(3, rcCancelBell); }

std::optional<TPanelCommand> SetTimeCommand(const QDate& date, int hour, int minute)
{
    // An invalid date or an out-of-range hour or minute gives no command.
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    // Days from the base date, with the time of day as a fraction: 06:00 adds 360/1440 = 0.25. The
    // double's 8 little-endian bytes go out as the list's only line, in base64.
    const double days = double(QDate(1899, 12, 30).daysTo(date)) + (hour * 60 + minute) / 1440.0;
    QByteArray value(8, 0);
    qToLittleEndian(days, value.data());
    TPanelCommand c = command(4, rcSetDebug, TPanelCommand::Data::List);
    c.list << QString::fromLatin1(value.toBase64());
    return c;
}

// Covers zones 1 to 48 at most. Zone z is bit (z-1)%8 of byte (z-1)/8, and its bit is set only
// where the marked state differs from bit 0x02 of status[2 + z]. A marked, unbypassed zone 10 sets
// bit 1 of byte 1. status must reach index 2 + min(zoneRows, 48).
TPanelCommand BypassCommand(const QList<int>& markedZones, const uint8_t* status, int zoneRows)
{
    QByteArray mask(6, 0);
    for (int zone = 1; zone <= std::min(zoneRows, 48); ++zone) {
        const bool bypassed = status[2 + zone] & 0x02;
        if (markedZones.contains(zone) != bypassed) mask[(zone - 1) / 8] = char(uint8_t(mask[(zone - 1) / 8]) | 1 << ((zone - 1) % 8));
    }
    return withBytes(5, rcBypassZones, mask);
}

TPanelCommand UnbypassAllCommand() { return withBytes(6, rcBypassZones, QByteArray(6, 0)); }
TPanelCommand StatusRefreshCommand() { return command(15, rcGetStatus); }

TPanelCommand HACommand(THACommand which, const QList<int>& markedUnits, int unitCount)
{
    // On gives 20, Off gives 21 and AllOff gives 22. Lines follow the units' order with wire
    // numbers: marked units 17 and 5 turned on give "30=1\n5=1".
    const int number = which == THACommand::On ? 20 : which == THACommand::Off ? 21 : 22;
    QStringList lines;
    for (int unit : affectedUnits(which, markedUnits, unitCount))
        lines << QStringLiteral("%1=%2").arg(wireUnit(unit)).arg(which == THACommand::On ? 1 : 0);
    return withBytes(number, rcUpdHADevice, lines.join(u'\n').toLatin1());
}

// Command number 0 with wire unit 30, the first PGM output.
TPanelCommand PGMCommand(bool on) { return withBytes(0, rcUpdHADevice, on ? "30=1" : "30=0"); }

// ---------------------------------------------------------------- the other windows' commands

TPanelCommand LimitedCodeCommand(unsigned panelType, int user, quint16 code, const QByteArray& name16,
                                 std::optional<int> partition)
{
    // Types 10 and 15 send the user number as it is; other types subtract 25, so user 26 becomes
    // 1. The layout is user byte, code low byte, code high byte, then 16 name bytes, zero-padded
    // when shorter: 19 bytes, or 20 with a partition byte on types 10 and 15.
    const bool v10 = panelType == 10 || panelType == 15;
    QByteArray bytes(19, 0);
    bytes[0] = char(v10 ? user : user - 25);
    bytes[1] = char(code & 0xFF);
    bytes[2] = char(code >> 8);
    for (int i = 0; i < 16 && i < name16.size(); ++i) bytes[3 + i] = name16[i];
    if (v10 && partition) bytes.append(char(*partition));
    return withBytes(7, rcSetLimCode, bytes);
}

// Only grid rows 26 and 27 take limited codes; any other row gives 0.
int LimitedCodeUser(int usersGridRow) { return usersGridRow == 26 || usersGridRow == 27 ? usersGridRow : 0; }

std::optional<TPanelCommand> LimitedCodeOfImage(unsigned panelType, const TParamMap& map, const TDataInfo& image, int user,
                                                const QByteArray& generalStatus)
{
    TParameter* code = map.Param(QStringLiteral("UserCode"));
    TParameter* name = map.Param(QStringLiteral("UserName"));
    if (!code || !name || !image.hasBuffer() || user < 1) return std::nullopt;
    // With a code Address of 100 and ItemOffset 2, user 2 reads bytes 102 and 103; the name is
    // always 16 bytes per user.
    const int codeAt = code->Address + (user - 1) * code->ItemOffset;
    const int nameAt = name->Address + (user - 1) * 16;
    // Both fields must lie wholly inside the buffer, or no command is built.
    if (codeAt < 0 || codeAt + 2 > image.bufferSize() || nameAt < 0 || nameAt + 16 > image.bufferSize()) return std::nullopt;
    const quint16 value = qFromLittleEndian<quint16>(image.Buffer() + codeAt);
    const QByteArray name16(reinterpret_cast<const char*>(image.Buffer()) + nameAt, 16);
    std::optional<int> partition;
    const bool v10 = panelType == 10 || panelType == 15;
    // The partition is sent only on types 10 and 15, when status byte 21 is nonzero and bit 0x40
    // of byte 1 is set.
    if (v10 && generalStatus.size() > 21 && generalStatus[21] != 0 && (uint8_t(generalStatus[1]) & 0x40))
        if (TParameter* part = map.Param(QStringLiteral("UserPart"))) partition = part->GetIntValue(user);
    return LimitedCodeCommand(panelType, user, value, name16, partition);
}

TPanelCommand ClearLogCommand() { return command(12, rcClearLog); }

TPanelCommand SnapshotCommand(int code)
{
    QByteArray bytes(7, 0);
    bytes[0] = char(code);
    return withBytes(18, rcBypassZones, bytes);
}

// The list starts empty; runTrace fills it from the panel's reply.
TPanelCommand TraceCommand(bool on) { return command(on ? 16 : 17, rcSetDebug, TPanelCommand::Data::List); }

TPanelCommand RegistrationCommand(int address, bool reading)
{
    // A read uploads 4 bytes at the address into the image and keeps the window open for the next
    // read. A write sends a copy of the whole image buffer with the same range line.
    TPanelCommand c = command(13, reading ? rcUploadData : rcUpdRegistrNum,
                              reading ? TPanelCommand::Data::Image : TPanelCommand::Data::ImageBytes);
    c.rangeList = QStringList{QStringLiteral("%1=4").arg(address)};
    c.keepNotification = reading;
    return c;
}

TPanelCommand RegistrationReadCommand(const QList<int>& addresses)
{
    TPanelCommand c = command(13, rcUploadData, TPanelCommand::Data::Image);
    QStringList lines;
    for (int address : addresses) lines << QStringLiteral("%1=4").arg(address);
    c.rangeList = lines;
    c.keepNotification = true;
    return c;
}

std::optional<TPanelCommand> ProductCommand(const QString& senderName, const TProductBytes& bytes)
{
    const bool toEndNeeded = senderName == u"UplProd" || senderName == u"DnlProd";
    // Both "to end" buttons need a start strictly inside the image: a start of 1000 gives a
    // 3096-byte run, while 0 or 4096 gives no command.
    if (toEndNeeded && (bytes.from <= 0 || bytes.from >= ParameterImageSize)) return std::nullopt;
    const TDownloadItem toEnd = TDownloadItem::Run(bytes.from, ParameterImageSize - bytes.from);
    if (senderName == u"UplProd") {
        TPanelCommand c = command(14, rcUploadData, TPanelCommand::Data::Image);
        c.rangeList = QStringList{toEnd.Line()};
        return c;
    }
    TPanelCommand c = command(14, rcDownloadChgs, TPanelCommand::Data::ImageBytes);
    if (senderName == u"DnlProd") c.downloadItems = TDownloadItems{toEnd};
    else if (senderName == u"DnlSMSCe") c.downloadItems = TDownloadItems{TDownloadItem::Run(bytes.smsCentreAddress, 16)};
    else if (senderName == u"DnlLangDef") c.downloadItems = bytes.languageBytes;
    else if (senderName == u"DNloadRN") c.downloadItems = bytes.registeredNumbers;
    else return std::nullopt;
    return c;
}

namespace {

// The bits a mask text ("00001111", most significant bit first) selects; no text: the whole byte.
uint8_t maskOf(const QByteArray& text)
{
    // No mask text selects every bit of the byte.
    if (text.isEmpty()) return 0xFF;
    uint8_t mask = 0;
    // Only the last 8 characters count, the first of them as the highest bit. Anything but '1'
    // counts as 0, so "00001111" gives 0x0F and "101" gives 0x05.
    for (char bit : text.right(8)) mask = uint8_t(mask << 1 | (bit == '1' ? 1 : 0));
    return mask;
}

} // namespace

TProductBytes WLe10ProductBytes(const TParamMap& map, const QByteArray& image)
{
    TProductBytes bytes;
    // The download starts one byte before the clear-log parameter's address.
    if (const TParameter* clearLog = map.Param(QStringLiteral("FaClrLog"))) bytes.from = clearLog->Address - 1;
    if (const TParameter* sms = map.Param(QStringLiteral("CoSMSCe"))) bytes.smsCentreAddress = sms->Address;
    for (const char* name : {"SyLangNew", "FaCurDefault"}) {
        const TParameter* p = map.Param(QLatin1String(name));
        // A missing parameter, or one outside the image, is skipped. Each one found becomes a bit
        // item that carries the image's current bits under its mask.
        if (!p || p->Address < 0 || p->Address >= image.size()) continue;
        const uint8_t mask = maskOf(p->BoolinMask());
        bytes.languageBytes << TDownloadItem::Bits(p->Address, uint8_t(image[p->Address]) & mask, mask);
    }
    return bytes;
}

TProductBytes WLe6ProductBytes(const TParamMap& map)
{
    TProductBytes bytes;
    if (const TParameter* battery = map.Param(QStringLiteral("FaBatType"))) bytes.from = battery->Address;
    if (const TParameter* sms = map.Param(QStringLiteral("CoSMSCe"))) bytes.smsCentreAddress = sms->Address;
    return bytes;
}

TProductBytes ProductBytesOf(unsigned panelType, const TParamMap& map, const QByteArray& image)
{
    return panelType == 10 || panelType == 15 ? WLe10ProductBytes(map, image) : WLe6ProductBytes(map);
}

void AfterFormCommand(const QString& senderName, const TPanelCommand& command, TDataInfo& image, QByteArray& reference,
                      const QByteArray& pendingRegistrations)
{
    constexpr int PendingAddress = 998;
    if (senderName == u"UplProd") {
        // An upload only marks the image modified and leaves the reference copy untouched.
        image.Modified = true;
        return;
    }
    if (!image.hasBuffer()) return;
    // The copy is taken before the pending bytes are written below, so the reference copy never
    // receives them.
    const QByteArray bytes(reinterpret_cast<const char*>(image.Buffer()), image.bufferSize());
    // A reference copy of the wrong size is replaced by zeros of the image's size before any item
    // is applied.
    if (reference.size() != bytes.size()) reference = QByteArray(bytes.size(), char(0));
    if (command.downloadItems)
        for (const TDownloadItem& item : *command.downloadItems) ApplyDownloadItem(item, bytes, reference);
    if (command.number == 13 && command.rangeList)
        for (const QString& line : *command.rangeList)
            if (const auto item = TDownloadItem::FromLine(line)) ApplyDownloadItem(*item, bytes, reference);
    // Exactly 10 pending bytes, cut or zero-padded, go to address 998, and only in an image of at
    // least 1008 bytes.
    if (senderName == u"DNloadRN" && image.bufferSize() >= PendingAddress + 10)
        std::memcpy(image.Buffer() + PendingAddress, pendingRegistrations.leftJustified(10, '\0', true).constData(), 10);
}

// ---------------------------------------------------------------- sending

namespace {

// The trace's two steps: the panel's trace procedures are asked for, then sent back after a
// first line "Empty=0": for "on" with the level 32 for SND_Mon (nothing more is sent when the
// panel has no such procedure), for "off" with every level 0.
bool runTrace(TCommandEngine& engine, TPanelCommand& c)
{
    QStringList procedures;
    // The first step fills procedures with the panel's lines.
    if (!engine.RunRelayCommand(rcSetDebug, procedures)) return false;
    if (c.number == 16) {
        const auto found = std::find_if(procedures.begin(), procedures.end(), [](const QString& line) {
            // For "on", the first line whose value after '=' is SND_Mon in any letter case is
            // matched; its value becomes 32 ("3=SND_Mon" becomes "3=32"), and every other line
            // goes back unchanged.
            return line.section(u'=', 1).compare(QLatin1String("SND_Mon"), Qt::CaseInsensitive) == 0;
        });
        if (found == procedures.end()) return true;
        *found = found->section(u'=', 0, 0) + QStringLiteral("=32");
    }
    // A window closed between the two steps ends the trace quietly, reported as success.
    if (!engine.Notifier().NotifyActive()) return true;
    c.list = procedures;
    c.list.prepend(QStringLiteral("Empty=0"));
    return engine.RunRelayCommand(rcSetDebug, c.list);
}

} // namespace

bool RunPanelCommand(TCommandEngine& engine, TPanelCommand& c, TDataInfo* parameterImage)
{
    // Trace commands take their own path, without the range list or the download items.
    if (c.kind == rcSetDebug && (c.number == 16 || c.number == 17)) return runTrace(engine, c);
    if (c.rangeList) engine.SetRangeList(c.rangeList->join(u'\n'));
    if (c.downloadItems) engine.DownloadItems = *c.downloadItems;
    switch (c.data) {
    case TPanelCommand::Data::None: return engine.RunRelayCommand(c.kind);
    case TPanelCommand::Data::Bytes: return engine.RunRelayCommand(c.kind, c.bytes);
    case TPanelCommand::Data::List: return engine.RunRelayCommand(c.kind, c.list);
    // The Image and ImageBytes kinds fail without sending anything when no image is given.
    case TPanelCommand::Data::Image: return parameterImage && engine.RunRelayCommand(c.kind, parameterImage);
    case TPanelCommand::Data::ImageBytes: {
        if (!parameterImage || !parameterImage->hasBuffer()) return false;
        QByteArray bytes(reinterpret_cast<const char*>(parameterImage->Buffer()), parameterImage->bufferSize());
        return engine.RunRelayCommand(c.kind, bytes);
    }
    }
    return false;
}

TCommandOutcome SendPanelCommand(TCommandEngine& engine, const QString& caption, TPanelCommand& c,
                                 TDataInfo* parameterImage, int pauseMs, const std::function<void()>& commandsChanged)
{
    TNotifier& notifier = engine.Notifier();
    TCommandOutcome outcome;
    // A caller that reads several registration grids keeps one window open across them.
    if (!(c.keepNotification && notifier.NotifyActive())) notifier.ShowNotify(caption, MessageText(42), true);
    engine.CommandRunning = true;
    if (commandsChanged) commandsChanged();
    // A status poll in flight finishes first; closing the window meanwhile abandons the command.
    while (engine.RefreshRunning && notifier.NotifyActive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Sleeping only while the poll still runs keeps the loop from spinning between event
        // passes.
        if (engine.RefreshRunning) QThread::msleep(2);
    }
    // Closing the window during the wait leaves sent false and reports the command as cancelled.
    if (!notifier.NotifyActive()) {
        outcome.cancelled = true;
    } else {
        outcome.sent = true;
        outcome.succeeded = RunPanelCommand(engine, c, parameterImage);
        // The pause and close are skipped if the user has already closed the window, or when the
        // caller keeps it open for more reads.
        if (notifier.NotifyActive() && !c.keepNotification) {
            notifier.Pause(pauseMs);
            notifier.HideNotify();
        }
        const int code = c.snapshotCode();
        // A snapshot counts as succeeded only when its first byte is 128 or 129; other commands
        // give a code of 0.
        outcome.snapshotSucceeded = outcome.succeeded && (code == 128 || code == 129);
    }
    // Both paths clear CommandRunning and call commandsChanged again.
    engine.CommandRunning = false;
    if (commandsChanged) commandsChanged();
    return outcome;
}

TCommandOutcome ClearPanelLog(TPanelSession& session, TCommandEngine& engine, const QString& caption, int pauseMs,
                              const std::function<void()>& commandsChanged)
{
    // A declined check returns a default outcome and sends nothing.
    if (!session.CheckLogClearing()) return {};
    TPanelCommand c = ClearLogCommand();
    return SendPanelCommand(engine, caption, c, nullptr, pauseMs, commandsChanged);
}

// Mirrors an HA command in the status bytes. For each affected unit from 1 to 34 (form numbers,
// not wire numbers), status[2 + unit] loses bits 0x0C and gains 0x04 on On, so Off and AllOff
// leave both bits clear.
void ApplyHAResult(uint8_t* status, THACommand which, const QList<int>& markedUnits, int unitCount)
{
    for (int unit : affectedUnits(which, markedUnits, unitCount)) {
        if (unit < 1 || unit > 34) continue;
        uint8_t& byte = status[2 + unit];
        byte &= ~0x0C;
        if (which == THACommand::On) byte |= 0x04;
    }
}

TCommandOutcome RunProductCommand(const QString& buttonName, const TProductBytes& bytes, TDataInfo& image,
                                  QByteArray& reference, const TFormCommandSender& send)
{
    if (buttonName == u"DNloadRN") return {};  // the registered numbers carry their own after-step
    const std::optional<TPanelCommand> command = ProductCommand(buttonName, bytes);
    // Without a command, a sender or an image buffer, nothing is sent and a default outcome is
    // returned.
    if (!command || !send || !image.hasBuffer()) return {};
    const TCommandOutcome outcome = send(buttonName, *command);
    // The reference copy changes only after the panel accepted the command.
    if (outcome.succeeded) AfterFormCommand(buttonName, *command, image, reference);
    return outcome;
}

TCommandOutcome SendRegisteredNumbers(const TDownloadItems& numbers, const QByteArray& pending, TDataInfo& image,
                                      QByteArray& reference, const TFormCommandSender& send)
{
    // An empty list of numbers sends nothing.
    if (numbers.isEmpty() || !image.hasBuffer() || !send) return {};
    const std::optional<TPanelCommand> command = ProductCommand(QStringLiteral("DNloadRN"), {.registeredNumbers = numbers});
    if (!command) return {};
    const TCommandOutcome outcome = send(QStringLiteral("DNloadRN"), *command);
    // The slots now wait for the panel to enrol their devices.
    if (outcome.succeeded) AfterFormCommand(QStringLiteral("DNloadRN"), *command, image, reference, pending);
    return outcome;
}

/*
 * Interprets control lines that edit a simulated panel's live state and answers the status query.
 * runMonitorControl claims a line by its first word, looks the panel up by its ID in SimData, and
 * then either flips bits in the panel's general status bytes directly or calls SimPanel's
 * per-device setters. statusText reads those same bytes back, so each command's effect shows up in
 * the next status answer. Once a line is claimed the function returns true even when it fails, and
 * it reports the failure through `error`.
 */
#include "sim/SimMonitorControl.h"

#include "sim/SimData.h"
#include "sim/SimPanel.h"

namespace sim {

namespace {

constexpr int kMaxZone = 48;  // general bytes 2..7 carry zones 1..48

// Only the exact lowercase words qualify; any other word returns false and leaves `on` as it was.
bool onOff(const QString& word, bool& on)
{
    if (word != u"on" && word != u"off") return false;
    on = word == u"on";
    return true;
}

// Sets or clears one bit of the byte at `at`, keeping the other seven; `at` must index an existing
// byte.
void setBit(QByteArray& bytes, int at, int bit, bool on)
{
    quint8 byte = quint8(bytes[at]);
    byte = on ? quint8(byte | 1 << bit) : quint8(byte & ~(1 << bit));
    bytes[at] = char(byte);
}

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

// The numbers of the set bits of a mask (bit 0 is number 1), comma-separated; "none" when none.
QString setBits(const QByteArray& mask, int count)
{
    // Stops at `count` or at the end of the mask, whichever comes first. For example, a first byte
    // of 0x05 lists "1,3".
    QStringList numbers;
    for (int i = 0; i < count && i / 8 < mask.size(); ++i)
        if (quint8(mask[i / 8]) >> (i % 8) & 1) numbers << QString::number(i + 1);
    return numbers.isEmpty() ? QStringLiteral("none") : numbers.join(u',');
}

QString statusText(const SimPanel& p)
{
    // The state is the low nibble of general byte 0, and "armed" is any of its full, partition 1
    // or partition 2 bits (0x07). The instant flag is bit 4 of byte 1.
    const quint8 state = quint8(p.operationState());
    const quint8 flags = quint8(p.generalStatus[1]);
    const quint8 pgm = quint8(p.generalStatus[14]);
    QStringList lines;
    lines << QStringLiteral("state=%1").arg(state) << QStringLiteral("armed=") + yesNo(state & 0x07)
          << QStringLiteral("instant=") + yesNo(flags & 0x10)
          << QStringLiteral("partitions=") + yesNo(p.generalStatus[21] != 0 && (flags & 0x40))
          << QStringLiteral("open=") + setBits(p.generalStatus.mid(2, 6), kMaxZone)
          << QStringLiteral("bypassed=") + setBits(p.bypassStatus, kBypassStatusSize * 8)
          << QStringLiteral("ha-on=") + [&] {
                 // Lists each home-automation unit whose byte is non-zero, numbered from 1.
                 QStringList on;
                 for (int unit = 0; unit < p.haStatus.size(); ++unit)
                     if (p.haStatus[unit] != 0) on << QString::number(unit + 1);
                 return on.isEmpty() ? QStringLiteral("none") : on.join(u',');
             }()
          << QStringLiteral("pgm1=%1").arg(pgm & 1 ? (pgm & 2 ? "on" : "off") : "absent")
          << QStringLiteral("pgm2=%1").arg(pgm & 4 ? (pgm & 8 ? "on" : "off") : "absent")
          << QStringLiteral("ac-loss=") + yesNo(quint8(p.generalStatus[0]) & 0x80)
          << QStringLiteral("battery-low=") + yesNo(quint8(p.generalStatus[0]) & 0x40)
          << QStringLiteral("bell=%1").arg(quint8(p.generalStatus[8]))
          << QStringLiteral("clock=") + p.panelTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm"))
          << QStringLiteral("log=%1").arg(p.log.size())
          << QStringLiteral("session=") + (p.sessionOpen ? QStringLiteral("open") : QStringLiteral("closed"));
    // Each debug procedure is shown as name:level, in the panel's own order.
    QStringList trace;
    for (const DebugProc& proc : p.debugProcs) trace << proc.name + u':' + QString::number(proc.level);
    lines << QStringLiteral("trace=") + trace.join(u',');
    // Every line, including the last, ends with a newline, so answers for several panels can be
    // concatenated.
    return lines.join(u'\n') + u'\n';
}

}  // namespace

bool runMonitorControl(SimData& data, const QStringList& words, QString* answer, QString& error)
{
    static const QStringList verbs{QStringLiteral("zone"), QStringLiteral("trouble"), QStringLiteral("bell"),
                                   QStringLiteral("partitions"), QStringLiteral("status"), QStringLiteral("device"),
                                   QStringLiteral("pgm")};
    // Any other first word returns false untouched, so the caller can offer the line to its other
    // handlers.
    if (words.isEmpty() || !verbs.contains(words[0])) return false;
    const QString line = words.join(u' ');
    // From here on the line is claimed: every path returns true, and failures are reported only
    // through `error`.
    if (words.size() < 2) {
        error = QStringLiteral("missing panel: ") + line;
        return true;
    }
    SimPanel* panel = data.panel(words[1]);
    if (!panel) {
        error = QStringLiteral("no panel ") + words[1];
        return true;
    }
    bool on = false;
    // The query needs exactly two words. When no answer string is passed, the text is built and
    // then discarded.
    if (words[0] == u"status" && words.size() == 2) {
        if (answer) *answer += statusText(*panel);
    } else if (words[0] == u"zone" && words.size() == 4 && (words[3] == u"open" || words[3] == u"closed")) {
        // A zone is written as open or closed in one bit of general bytes 2..7.
        bool ok = false;
        const int zone = words[2].toInt(&ok);
        if (!ok || zone < 1 || zone > kMaxZone) {
            error = QStringLiteral("zone in 1..%1: ").arg(kMaxZone) + line;
            return true;
        }
        const bool open = words[3] == u"open";
        // Zone 10 lands in byte 2 + 9/8 = 3, bit 9%8 = 1.
        setBit(panel->generalStatus, 2 + (zone - 1) / 8, (zone - 1) % 8, open);
    } else if (words[0] == u"trouble" && words.size() == 4 && (words[2] == u"ac" || words[2] == u"battery")
               && onOff(words[3], on)) {
        // AC loss is bit 7 and low battery bit 6 of general byte 0, the same bits the status
        // answer reads as ac-loss and battery-low.
        setBit(panel->generalStatus, 0, words[2] == u"ac" ? 7 : 6, on);
    } else if (words[0] == u"device" && words.size() == 5
               && (words[3] == u"battery" || words[3] == u"ac" || words[3] == u"tamper")) {
        // device PANEL ITEM battery low|ok, device PANEL ITEM ac on|off, device PANEL ITEM tamper
        // on|off: one wireless device's report.
        bool ok = false;
        const int item = words[2].toInt(&ok);
        // Each wireless device takes two bytes, so the device count is half the array's size, and
        // items run from 1 to that count.
        const int devices = int(panel->wirelessDevices.size() / 2);
        if (!ok || item < 1 || item > devices) {
            error = QStringLiteral("device in 1..%1: ").arg(devices) + line;
            return true;
        }
        if (words[3] == u"battery" && (words[4] == u"low" || words[4] == u"ok")) {
            // setDeviceBatteryLow writes the battery bits in whichever encoding the panel's type
            // uses.
            panel->setDeviceBatteryLow(item, words[4] == u"low");
        } else if (words[3] == u"ac" && onOff(words[4], on)) {
            // setDeviceACLoss returns false on panel types other than 10 and 15. The line is then
            // still claimed, with this error.
            if (!panel->setDeviceACLoss(item, on)) error = QStringLiteral("no device AC report on this panel type: ") + line;
        } else if (words[3] == u"tamper" && onOff(words[4], on)) {
            panel->setDeviceTamper(item, on);
        } else {
            // Reached when the sub-word and value don't pair, e.g. "device P 3 battery on".
            error = QStringLiteral("unknown command: ") + line;
        }
    } else if (words[0] == u"pgm" && words.size() == 4 && (words[2] == u"1" || words[2] == u"2")
               && (words[3] == u"on" || words[3] == u"off" || words[3] == u"absent")) {
        // pgm PANEL 1|2 on|off|absent: a PGM output as general byte 14 reports it (present, on).
        const int shift = words[2] == u"1" ? 0 : 2;
        // Each PGM output has a present bit and an on bit: on sets both (3), off only present (1),
        // absent neither (0). For "pgm P 2 on", bits 2..3 are cleared and 0x0C is set.
        const int bits = words[3] == u"absent" ? 0 : words[3] == u"on" ? 3 : 1;
        panel->generalStatus[14] = char((quint8(panel->generalStatus[14]) & ~(3 << shift)) | bits << shift);
    } else if (words[0] == u"bell" && words.size() == 3) {
        bool ok = false;
        const int value = words[2].toInt(&ok);
        // The bell byte is a single unsigned byte, so values outside 0..255 are refused rather
        // than truncated.
        if (!ok || value < 0 || value > 255) {
            error = QStringLiteral("bell in 0..255: ") + line;
            return true;
        }
        panel->generalStatus[8] = char(value);
    } else if (words[0] == u"partitions" && words.size() == 3 && onOff(words[2], on)) {
        // Both byte 21 and bit 6 of byte 1 are set together, because the status answer reports
        // partitions only when both agree.
        panel->generalStatus[21] = char(on ? 1 : 0);
        setBit(panel->generalStatus, 1, 6, on);
    } else {
        // Catches a known verb with the wrong word count or wrong words.
        error = QStringLiteral("unknown command: ") + line;
    }
    return true;
}

}  // namespace sim

#include "sim/SimLogs.h"

#include <QtEndian>

namespace sim {

namespace {

// Channel pair values: 0 none, 1 reported, 2 cancelled, 3 failed; channel 1 lowest.
constexpr int R = 1, C = 2, F = 3;
constexpr int channels(int c1, int c2 = 0, int c3 = 0) { return c1 | c2 << 2 | c3 << 4; }

struct Step {
    int minutes;  // after the step before
    int code, number, subCode;
    int report;   // channel pairs, or -1 with reporting disabled
};

// A few days of a household's panel. Zones 1..8 and users 1..4 are named in the panel's memory.
constexpr int kKeyfob = 0x40;
const Step kHistory[] = {
    {0, 61, 0x01, 0, channels(R)},            // power up
    {2, 71, 18, 0, 0},                        // GSM signal level
    {30, 20, 2, 0, channels(R)},              // the master edits user 2's code
    {600, 13, 1, 0, channels(R, R)},          // full arm, master
    {540, 16, 1, 0, channels(R)},             // disarmed
    {60, 44, 0x01, 0, channels(R, C)},        // periodic test: second channel cancelled
    {480, 14, kKeyfob | 1, 0, channels(R)},   // part arm with keyfob 1
    {95, 3, 2, 0, channels(F, R)},            // ALARM back door: first channel failed, second reported
    {1, 23, 1, 0, channels(R)},               // bell cancel
    {2, 16, 1, 0, channels(R)},               // disarmed
    {3, 7, 2, 0, channels(R)},                // alarm restore
    {300, 28, 0x01, 0, channels(F, F)},       // AC loss, both channels failed
    {45, 29, 0x01, 0, channels(R)},           // AC restore
    {200, 11, 5, 0, channels(R)},             // zone tamper, bedroom
    {10, 12, 5, 0, channels(R)},              // tamper restore
    {240, 24, 3, 21, channels(R)},            // battery low, zone device 3
    {600, 13, 2, 0, channels(R)},             // full arm by user 2
    {420, 16, 2, 0, channels(R)},             // disarmed by user 2
    {30, 103, 4, 48, channels(R, R)},         // heat alarm kitchen, 48 C
    {40, 104, 4, 35, channels(R)},            // heat restore, 35 C
    {100, 53, 7, 21, channels(C)},            // supervision loss, office detector
    {90, 54, 7, 21, channels(R)},             // supervision restore
    {360, 105, 6, 0x83, channels(R, F)},      // freeze alarm garage, -3 C
    {180, 106, 6, 0x02, channels(R)},         // freeze restore, 2 C
    {60, 0, 1, 0, -1},                        // fire alarm, front door, reporting disabled
    {5, 4, 1, 0, -1},                         // fire restore
    {120, 47, 1, 0, channels(R)},             // set time by the master
    {300, 15, 3, 0, channels(R)},             // perimeter arm by user 3
    {480, 16, kKeyfob | 2, 0, channels(R)},   // disarmed with keyfob 2
    {20, 25, 3, 21, channels(R)},             // battery restore, zone device 3
    {240, 71, 22, 0, 0},                      // GSM signal level
    {60, 13, 0, 0, channels(R)},              // full arm with the one button
    {600, 16, 1, 0, channels(R)},             // disarmed
};

// The version word of the trailer: the first three hexadecimal digits of the version
// ("S5.02.06" gives 0x0502).
quint16 versionWord(const QString& version)
{
    const QString digits = version.mid(1).remove(u'.').left(3);
    return quint16(digits.toUInt(nullptr, 16));
}

QByteArray trailer(const SimPanel& panel)
{
    QByteArray record(kLogRecordSize, '\0');
    qToLittleEndian(versionWord(panel.version), record.data());  // a long trailer: the word at bytes 0..1
    record[2] = 0x11;                                            // hardware
    if (panel.type == 11) {
        qToLittleEndian(quint16(0x0120), record.data() + 3);     // cellular module version
        if (panel.haModule) qToLittleEndian(quint16(0x0105), record.data() + 5);
    }
    return record;
}

// Type 11's report byte: bit 0 reporting applies, bits 1..2 state, bits 3..5 channel, bit 7 valid.
char reportByte(int report)
{
    if (report < 0) return char(0x80);
    int state = 0, channel = 0;
    for (int c = 0; c < 6; ++c) {
        const int pair = (report >> (2 * c)) & 3;
        if (pair == R && state != 1) {
            state = 1;
            channel = c + 1;
        } else if (pair == F && state == 0) {
            state = 2;
            channel = c + 1;
        } else if (pair == C && state == 0) {
            state = 3;
        }
    }
    return char(0x81 | state << 1 | channel << 3);
}

} // namespace

void fillDemoLog(SimPanel& panel)
{
    panel.log.clear();
    int total = 0;
    for (const Step& step : kHistory) total += step.minutes;
    // The history ends a little before the panel's clock; each panel starts at its own minute.
    const uint seed = qHash(panel.cpid);
    QDateTime time = panel.panelTime().addSecs(-60 * (total + 90 + qint64(seed % 600)));
    for (const Step& step : kHistory) {
        time = time.addSecs(60 * step.minutes + qint64(seed % 50));
        LogEvent event{step.code, step.number, step.subCode, time};
        event.report = step.report;
        panel.log.append(event);
    }
}

QByteArray encodeLog(const SimPanel& panel)
{
    QByteArray bytes;
    bytes.reserve((panel.log.size() + 1) * kLogRecordSize);
    for (const LogEvent& event : panel.log) {
        char record[kLogRecordSize] = {};
        if (panel.type == 11) {
            record[0] = reportByte(event.report);
            record[1] = char(event.code);
            record[2] = char(event.number);
            record[3] = char(event.subCode);
            qToLittleEndian(packPanelDateTime(event.time), record + 4);
        } else {
            const QDate d = event.time.date();
            const QTime t = event.time.time();
            const quint64 report = event.report < 0 ? quint64(1) << 13 : quint64(event.report & 0xFFF);
            const quint64 bits = report | quint64(event.code & 0xFF) << 14 | quint64(event.number & 0xFF) << 22 |
                                 quint64(event.subCode & 0xFF) << 30 | quint64(t.minute()) << 38 |
                                 quint64(t.hour()) << 44 | quint64(d.day()) << 49 | quint64(d.month()) << 54 |
                                 quint64(qBound(0, d.year() - 2000, 63)) << 58;
            qToLittleEndian(bits, record);
        }
        bytes.append(record, kLogRecordSize);
    }
    return bytes + trailer(panel);
}

}  // namespace sim

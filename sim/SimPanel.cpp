#include "sim/SimPanel.h"

#include "core/WLe10Flags.h"

#include "sim/SimDemoMemory.h"
#include "sim/SimLogs.h"

#include <QtEndian>

#include <array>

namespace sim {

namespace {

constexpr std::array<const char*, 4> kCPErrorNames{"CPNoError", "CPInvalidReq", "CPError", "NoCPAccess"};

// Version text "S5.02.06" -> the three signature bytes 05 02 06 (each group read as hexadecimal).
std::array<quint8, 3> versionBytes(const QString& version)
{
    std::array<quint8, 3> bytes{0, 0, 0};
    const QStringList groups = version.mid(1).split(u'.');
    for (int i = 0; i < 3 && i < groups.size(); ++i) bytes[i] = quint8(groups[i].toUInt(nullptr, 16));
    return bytes;
}

QByteArray signature(const char prefix[2], std::array<quint8, 3> version, const char languages[3], quint8 hwRev)
{
    QByteArray sign(13, '\0');
    sign[0] = prefix[0];
    sign[1] = prefix[1];
    for (int i = 0; i < 3; ++i) sign[2 + i] = char(version[i]);
    for (int i = 0; i < 3; ++i) sign[5 + i] = languages[i];
    sign[8] = 0x01;
    sign[9] = 0x02;
    sign[10] = char(0xFF);
    sign[11] = char(hwRev);
    return sign;
}

// Where each family keeps its user codes (two bytes each) and user names (16 bytes each), which
// the limited-code command writes as the panel's firmware does.
struct UserArea {
    int userCode, userName;
};
constexpr UserArea kUsersV10{4, 80};
constexpr UserArea kUsersWireless{3621, 3109};
const UserArea& usersOf(int type) { return type == 11 ? kUsersWireless : kUsersV10; }

constexpr int kLanguageByte = 4078;
constexpr int kClearLogByteV10 = 4064;  // bit 1 clear: the log may be cleared

// A damaged panel's memory: seeded random bytes, which hold values out of range and bytes the
// form cannot show; only what the program needs to talk to it at all is set.
QByteArray damagedMemory(const SimPanel& panel)
{
    Random random{seedOf(panel.cpid)};
    QByteArray memory(kMemorySize, '\0');
    for (int i = 0; i < kMemorySize; ++i) memory[i] = char(random.next() >> 24);
    if (panel.type != 11) {
        memory[kLanguageByte] = 0;
        memory[kClearLogByteV10] = char(quint8(memory[kClearLogByteV10]) & ~0x02);
    }
    return memory;
}

void fillMemory(SimPanel& panel)
{
    panel.memory = panel.damaged ? damagedMemory(panel) : demoPanelMemory(panel).memory;
    if (panel.type == 11) {
        // The older family keeps its module signatures in memory as well.
        panel.memory.replace(4000, 13, panel.mainSignature());
        panel.memory.replace(4016, 13, panel.communicatorSignature());
        panel.memory.replace(4032, 13, panel.haModule ? panel.haSignature() : QByteArray(13, char(0xFF)));
    }
}

}  // namespace

QString cpErrorName(CPError error) { return QString::fromLatin1(kCPErrorNames[int(error)]); }

bool parseCPError(const QString& text, CPError& error)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok) {
        if (n < 0 || n >= int(kCPErrorNames.size())) return false;
        error = CPError(n);
        return true;
    }
    for (size_t i = 0; i < kCPErrorNames.size(); ++i)
        if (text.compare(QLatin1String(kCPErrorNames[i]), Qt::CaseInsensitive) == 0) {
            error = CPError(i);
            return true;
        }
    return false;
}

quint32 packPanelDateTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return quint32(qBound(0, d.year() - 2000, 127)) << 25 | quint32(d.month()) << 21 | quint32(d.day()) << 16 |
           quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
}

int SimPanel::operationState() const { return generalStatus.isEmpty() ? 0 : quint8(generalStatus[0]) & 0x0F; }

QByteArray SimPanel::mainSignature() const
{
    return signature(type == 11 ? "ZB" : "WL", versionBytes(version), "EFG", type == 15 ? 0x0F : 0x0A);
}

QByteArray SimPanel::communicatorSignature() const { return signature("EC", {0x01, 0x05, 0x03}, "EFG", 0x02); }
QByteArray SimPanel::haSignature() const { return signature("HA", {0x01, 0x02, 0x00}, "EFG", 0x01); }

QByteArray SimPanel::mainDeviceStatus() const
{
    QByteArray status;
    status.append(char(0)).append(char(kGeneralStatusSize)).append(statusNow());
    status.append(char(1)).append(char(kBypassStatusSize)).append(bypassStatus);
    return status;
}

QByteArray SimPanel::communicatorStatus() const
{
    return online ? QByteArray("ONLINE 4G") : QByteArray("OFFLINE");
}

QDateTime SimPanel::panelTime() const { return QDateTime::currentDateTime().addMSecs(clockOffsetMs); }

QByteArray SimPanel::statusNow() const
{
    QByteArray status = generalStatus;
    qToLittleEndian(packPanelDateTime(panelTime()), status.data() + 9);
    return status;
}

CPError SimPanel::uploadData(const QList<RangeSize>& sizes, QList<RangeData>& out) const
{
    out.clear();
    for (const RangeSize& range : sizes)
        if (range.address < 0 || range.address >= kMemorySize || range.size <= 0) return CPError::InvalidReq;
    for (const RangeSize& range : sizes) {
        const qint64 size = qMin(range.size, kMemorySize - range.address);
        out.append({range.address, memory.mid(range.address, size), 0});
    }
    return CPError::NoError;
}

void SimPanel::recordWrite(qint64 address, qint64 count, quint8 mask)
{
    if (writtenBits.isEmpty()) writtenBits = QByteArray(kMemorySize, 0);
    for (qint64 at = address; at < address + count; ++at) writtenBits[at] = char(quint8(writtenBits[at]) | mask);
}

QStringList SimPanel::writtenLines() const
{
    QStringList lines;
    for (int at = 0; at < writtenBits.size(); ++at)
        if (writtenBits[at] != 0)
            lines << QStringLiteral("%1=%2").arg(at).arg(quint8(writtenBits[at]), 2, 16, QLatin1Char('0')).toUpper();
    return lines;
}

CPError SimPanel::downloadData(const QList<RangeData>& ranges)
{
    for (const RangeData& range : ranges) {
        if (range.address < 0 || range.data.isEmpty() || range.address + range.data.size() > kMemorySize)
            return CPError::InvalidReq;
        if (range.mask != 0 && (range.data.size() != 1 || range.mask < 0 || range.mask > 0xFF))
            return CPError::InvalidReq;
    }
    for (const RangeData& range : ranges) {
        if (range.mask == 0) {
            memory.replace(range.address, range.data.size(), range.data);
            recordWrite(range.address, range.data.size(), 0xFF);
        } else {
            const quint8 old = quint8(memory[range.address]);
            const quint8 mask = quint8(range.mask);
            memory[range.address] = char((old & ~mask) | (quint8(range.data[0]) & mask));
            recordWrite(range.address, 1, mask);
        }
    }
    addEvent(43);  // remote programming end
    return CPError::NoError;
}

CPError SimPanel::bypassZones(const QByteArray& zones)
{
    if (zones.size() == 7) {
        // A snapshot or service-mode request: codes 128 and 129 make the panel leave the session.
        if (quint8(zones[0]) == 128 || quint8(zones[0]) == 129) sessionOpen = false;
        addEvent(114);
        return CPError::NoError;
    }
    if (zones.size() > kBypassStatusSize) return CPError::InvalidReq;
    for (int zone = 0; zone < kBypassStatusSize * 8; ++zone) {
        const bool was = quint8(bypassStatus[zone / 8]) >> (zone % 8) & 1;
        const bool now = zone / 8 < zones.size() && (quint8(zones[zone / 8]) >> (zone % 8) & 1);
        if (was != now) addEvent(now ? 9 : 10, zone + 1);
    }
    bypassStatus.fill('\0');
    bypassStatus.replace(0, zones.size(), zones);
    return CPError::NoError;
}

CPError SimPanel::armDisarm(qint64 armType)
{
    // Operation state bits: 1 full, 2 partition 1, 4 partition 2, 8 instant.
    quint8 state = quint8(operationState());
    quint8 flags = quint8(generalStatus[1]);
    switch (armType) {
    case 0: state = 0; flags &= ~0x10; break;
    case 1: state = 1; break;
    case 2: state |= 2; break;
    case 3: state |= 4; break;
    case 4: state = 5; break;  // full + perimeter
    case 5: state = 6; break;  // part + perimeter
    case 6: state = 1; flags |= 0x10; break;
    // Disarming one partition (13: P1, 14: P2) or both (15).
    case 13: case 14: state &= ~(1 << (armType - 12)); break;
    case 15: state &= ~0x06; break;
    default: return CPError::InvalidReq;
    }
    if (state == 0) flags &= ~0x10;
    generalStatus[0] = char((quint8(generalStatus[0]) & 0xF0) | state);
    generalStatus[1] = char(flags);
    addEvent(state == 0 ? 16 : state == 1 ? 13 : 14, 1);
    return CPError::NoError;
}

// Each panel family encodes a device's battery in its first status byte its own way: types 10 and
// 15 set bit 0 for a low battery; types 6 and 11 keep bits 0..1, which read 0 when it is low.
void SimPanel::setDeviceBatteryLow(int item, bool low)
{
    const int at = 2 * (item - 1);
    if (at < 0 || at >= wirelessDevices.size()) return;
    quint8 byte = quint8(wirelessDevices[at]) & ~0x03;
    if (type == 10 || type == 15) byte |= low ? 0x01 : 0x00;
    else byte |= low ? 0x00 : 0x03;
    wirelessDevices[at] = char(byte);
}

// Types 10 and 15 report a device's lost mains in bit 1 of its first status byte.
bool SimPanel::setDeviceACLoss(int item, bool lost)
{
    const int at = 2 * (item - 1);
    if (at < 0 || at >= wirelessDevices.size() || !(type == 10 || type == 15)) return false;
    wirelessDevices[at] = char((quint8(wirelessDevices[at]) & ~0x02) | (lost ? 0x02 : 0x00));
    return true;
}

// Every family reports a device's open tamper in bit 3 of its first status byte.
void SimPanel::setDeviceTamper(int item, bool open)
{
    const int at = 2 * (item - 1);
    if (at < 0 || at >= wirelessDevices.size()) return;
    wirelessDevices[at] = char((quint8(wirelessDevices[at]) & ~0x08) | (open ? 0x08 : 0x00));
}

void SimPanel::cancelBell()
{
    generalStatus[8] = 0;
    addEvent(23, 1);
}

CPError SimPanel::updateRegistration(const RangeData& range, RangeData& out)
{
    if (range.address < 0 || range.data.isEmpty() || range.address + range.data.size() > kMemorySize)
        return CPError::InvalidReq;
    memory.replace(range.address, range.data.size(), range.data);
    recordWrite(range.address, range.data.size(), 0xFF);
    out = {range.address, range.data, 0};
    return CPError::NoError;
}

CPError SimPanel::setLimitedCode(const RangeData& range)
{
    const int user = int(range.address) + (type == 11 ? 25 : 0);
    if (user < 1 || user > 32 || range.data.size() < 2) return CPError::InvalidReq;
    const UserArea& at = usersOf(type);
    memory.replace(at.userCode + 2 * (user - 1), 2, range.data.left(2));
    if (range.data.size() >= 18) memory.replace(at.userName + 16 * (user - 1), 16, range.data.mid(2, 16));
    addEvent(range.data[0] == 0 && range.data[1] == 0 ? 21 : 20, user);
    return CPError::NoError;
}

CPError SimPanel::updateHADevices(const QList<QPair<qint64, qint64>>& units)
{
    for (const auto& [unit, value] : units)
        if (!((unit >= 1 && unit <= 16) || unit == 30 || unit == 31) || value < 0 || value > 1)
            return CPError::InvalidReq;
    // Units 1..16 live in the home-automation module: without it the panel cannot switch them.
    for (const auto& [unit, value] : units)
        if (unit <= 16 && !haModule) return CPError::Error;
    for (const auto& [unit, value] : units) {
        if (unit <= 16) {
            haStatus[int(unit) - 1] = char(value);
        } else {
            // PGM outputs: two bits each in general status byte 14 (present, on).
            const int shift = unit == 30 ? 0 : 2;
            quint8 byte = quint8(generalStatus[14]);
            byte = quint8((byte & ~(3 << shift)) | (1 << shift) | (value ? 2 << shift : 0));
            generalStatus[14] = char(byte);
        }
    }
    return CPError::NoError;
}

CPError SimPanel::setDebug(const QByteArray& desKey, const QList<DebugProc>& procs, bool hasUrl)
{
    if (!desKey.isEmpty()) {
        // The clock download: an 8-byte floating-point day count since 30 December 1899.
        if (desKey.size() != 8) return CPError::InvalidReq;
        const double days = qFromLittleEndian<double>(desKey.constData());
        if (!(days > 0 && days < 200000)) return CPError::InvalidReq;
        const QDateTime set = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(days * 86400000.0 + 0.5));
        clockOffsetMs = QDateTime::currentDateTime().msecsTo(set);
        addEvent(47);
        return CPError::NoError;
    }
    for (const DebugProc& proc : procs)
        for (DebugProc& own : debugProcs)
            if (own.id == proc.id) own.level = proc.level;
    Q_UNUSED(hasUrl);
    return CPError::NoError;
}

// A remote clear leaves only the trailer: the installer reads back an empty log, which is how he
// checks that the clearing took.
void SimPanel::clearLog() { log.clear(); }

void SimPanel::addEvent(int code, int number, int subCode)
{
    if (log.size() >= kLogCapacity) log.removeFirst();
    log.append({code, number, subCode, panelTime()});
}

QByteArray SimPanel::logBytes() const { return encodeLog(*this); }

void buildPanelState(SimPanel& panel)
{
    if (panel.deviceName.isEmpty())
        panel.deviceName = panel.type == 10   ? QStringLiteral("VIRURurerOR")
                           : panel.type == 15 ? QStringLiteral("VIRURurerOR 16842753")
                                              : QStringLiteral("Ondara Zenta");
    fillMemory(panel);
    fillDemoLog(panel);
    panel.generalStatus = QByteArray(kGeneralStatusSize, '\0');
    panel.generalStatus[1] = 0x03;                           // panel time confirmed
    panel.generalStatus[13] = char(0x40 | 20);               // 4G, level 20
    panel.generalStatus[15] = 0x07;                          // RSSI
    if (panel.trouble) panel.generalStatus[0] = char(0x40);  // battery low
    // A panel without the home-automation module says so (general byte 0 bit 5).
    if (!panel.haModule) panel.generalStatus[0] = char(quint8(panel.generalStatus[0]) | 0x20);
    panel.bypassStatus = QByteArray(kBypassStatusSize, '\0');
    panel.haStatus = QByteArray(16, '\0');
    panel.languages = QByteArray("\x00\x03\x08\xFF", 4);
    panel.defaults = QByteArray("\x01\x02\xFF", 3);
    panel.versions = QByteArray("\x01\x20\x05\x03\x01\x02", 6);
    // The wireless devices report in good health: on, a good signal, no tamper, in sync, batteries
    // fine, mains present; the zone expanders' bytes (76..79) are all OK. A panel with a trouble has
    // the detector of zone 2 on a low battery. The signal is a level of 0 to 7 (here 5 to 7), or,
    // on a type 10 panel of the newer layout, a named level of 0 to 4 (here 3, good, or 4, excellent).
    Random random{seedOf(panel.cpid) ^ 0xA5A5A5A5u};
    const bool namedLevels = panel.type == 10 && WLe10Flags::For(panel.version, 10).Gen5;
    panel.wirelessDevices = QByteArray(160, '\0');
    for (int device = 0; device < 80; ++device) {
        const int level = namedLevels ? 3 + random.below(2) : 5 + random.below(3);
        panel.wirelessDevices[2 * device] = char(level << 5 | 0x10);
        panel.setDeviceBatteryLow(device + 1, false);
    }
    for (int expander = 76; expander < 80; ++expander) panel.wirelessDevices[expander] = 0;
    if (panel.trouble) panel.setDeviceBatteryLow(2, true);
    panel.debugProcs = {{1, 0, QStringLiteral("SND_Mon")}, {2, 0, QStringLiteral("RCV_Mon")},
                        {3, 0, QStringLiteral("NET_Mon")}, {4, 0, QStringLiteral("CM_Mon")}};
    if (panel.offlineData) {
        panel.offlineParams = panel.memory;
        panel.offlineLog = panel.logBytes();
    }
}

}  // namespace sim

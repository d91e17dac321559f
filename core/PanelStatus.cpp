/*
 * Decodes the service's general and bypass status buffers into the status image and reads that
 * image back as typed data. ApplyStatusBuffers runs first: it keeps the packed clock and the
 * zone-open mask in TStatusMemory and sets each zone's two low bits. ApplyBypassDisplay and
 * ApplyExtendedHA then rewrite zone and unit bytes of that same image. ReadPanelStatus reads the
 * image together with the memory and the general buffer, so it sees what the apply functions last
 * wrote. The other functions turn single general bytes or a panel type into flags and display
 * texts, and short buffers give zeros or an empty result.
 */
#include "core/PanelStatus.h"

#include <QtEndian>
#include <algorithm>

namespace {

// Reading past the end gives 0, so a short general buffer reads as cleared flags; for example,
// byteAt(general, 21) on a 20-byte buffer is 0.
uint8_t byteAt(const QByteArray& bytes, int at) { return at < bytes.size() ? uint8_t(bytes[at]) : 0; }

// A little-endian mask of up to 8 bytes from the start of `bytes`.
quint64 maskOf(const QByteArray& bytes)
{
    quint64 mask = 0;
    // Byte i fills bits 8i..8i+7, so bypass bytes {0x05, 0x80} give the mask 0x8005, which marks
    // zones 1, 3 and 16; only the first 8 bytes count.
    for (int i = 0; i < std::min<int>(8, int(bytes.size())); ++i) mask |= quint64(uint8_t(bytes[i])) << (8 * i);
    return mask;
}

// Types 10 and 15 share a four-bit operation state and bell stop units of 10 seconds.
bool typeWithFourStateBits(unsigned type) { return type == 10 || type == 15; }

} // namespace

// ---------------------------------------------------------------- date and time

TPanelDateTime TPanelDateTime::Unpack(quint32 packed)
{
    TPanelDateTime t;
    // The top 7 bits hold the year minus 2000, so a stored 24 gives 2024 and the year cannot go
    // past 2127.
    t.year = 2000 + int(packed >> 25);
    t.month = int(packed >> 21 & 0x0F);
    t.day = int(packed >> 16 & 0x1F);
    t.hour = int(packed >> 11 & 0x1F);
    t.minute = int(packed >> 5 & 0x3F);
    // Seconds are stored halved, so a raw value of 29 gives 58; Pack after Unpack returns the same
    // 32 bits, because each field fits its width.
    t.seconds = int(packed & 0x1F) * 2;
    return t;
}

TPanelDateTime TPanelDateTime::FromBytes(const QByteArray& bytes, int at)
{
    // A negative offset or too few bytes gives the default fields (month 0, day 0), which
    // ToDateTime turns into an invalid QDateTime.
    if (at < 0 || bytes.size() < at + 4) return {};
    return Unpack(qFromLittleEndian<quint32>(bytes.constData() + at));
}

quint32 TPanelDateTime::Pack() const
{
    return quint32(year - 2000) << 25 | quint32(month & 0x0F) << 21 | quint32(day & 0x1F) << 16
           | quint32(hour & 0x1F) << 11 | quint32(minute & 0x3F) << 5 | quint32(seconds / 2 & 0x1F);
}

QDateTime TPanelDateTime::ToDateTime() const
{
    const QDate date(year, month, day);
    // A raw seconds field of 30 or 31 unpacks to 60 or 62; it is capped at 59 so that the time can
    // still be valid.
    const QTime time(hour, minute, std::min(seconds, 59));
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

// ---------------------------------------------------------------- decoding into the image

bool ApplyStatusBuffers(const QByteArray& general, const QByteArray& bypass, uint8_t* status, int zoneCount,
                        TStatusMemory& memory)
{
    // Clamped so that status[2 + z] stays inside the 54-byte image; zone 34 is byte 36.
    zoneCount = std::clamp(zoneCount, 0, MonitorZoneCount);
    // The clock needs bytes 9..12, so a buffer of 12 bytes or fewer leaves the memory and bytes
    // 0..2 as they were.
    const bool generalApplied = general.size() > 12;
    if (generalApplied) {
        memory.lastDateTime = qFromLittleEndian<quint32>(general.constData() + 9);
        const uint8_t flags = byteAt(general, 1);
        // Bit 3 (instant armed) is taken from general byte 1 bit 4, moved down one place; byte 0 =
        // 0x01 with flags 0x10 gives 0x09.
        status[0] = uint8_t((byteAt(general, 0) & 0xF7) | ((flags & 0x10) >> 1));
        status[1] = flags;
        status[2] = byteAt(general, 8);
        // Zones 1..32 come from bytes 2..5 and zones 33 and up from bytes 6..9.
        memory.zoneOpenMask = qFromLittleEndian<quint32>(general.constData() + 2)
                              | quint64(qFromLittleEndian<quint32>(general.constData() + 6)) << 32;
    }
    // A bypass buffer of 5 bytes or fewer counts as nothing bypassed, so the zones show only their
    // open state.
    const quint64 bypassed = bypass.size() > 5 ? maskOf(bypass) : 0;
    for (int z = 1; z <= zoneCount; ++z) {
        uint8_t& zone = status[2 + z];
        // Only the zone bits 0..1 are cleared, so the HA bits 2..3 and the arm-type bits of byte 3
        // stay. Bypass wins over open: a zone that is both reads 2.
        zone &= ~0x03;
        if (bypassed >> (z - 1) & 1) zone |= 0x02;
        else zone |= uint8_t(memory.zoneOpenMask >> (z - 1) & 1);
    }
    return generalApplied;
}

void ApplyBypassDisplay(const QByteArray& bypass, uint8_t* status, int zoneCount)
{
    // This needs more bytes than the first pass, which accepts 6.
    if (bypass.size() <= 7) return;
    const quint64 bypassed = maskOf(bypass);
    for (int z = 1; z <= std::clamp(zoneCount, 0, MonitorZoneCount); ++z) {
        uint8_t& zone = status[2 + z];
        // A zone that is no longer bypassed loses only bit 1. A zone that was bypassed had bit 0
        // cleared, so it shows 0 until the next ApplyStatusBuffers.
        if (bypassed >> (z - 1) & 1) zone = uint8_t((zone & ~0x03) | 0x02);
        else zone &= ~0x02;
    }
}

void ApplyExtendedHA(const QByteArray& general, uint8_t* status, int unitCount)
{
    const uint8_t flags = byteAt(general, 14);
    for (int unit = 17; unit <= std::min(unitCount, MonitorHAUnitCount); ++unit) {
        // Unit 17 takes bits 0..1 of byte 14 and unit 18 bits 2..3. With 0x0D, unit 17 is 01
        // (present, off) and unit 18 is 11 (present, on).
        const int bits = flags >> (2 * (unit - 17)) & 0x03;
        uint8_t& byte = status[2 + unit];
        // For a present unit, bits 2..3 end as 01 when on and 00 when off. An absent unit keeps
        // bit 3 set, so its field reads 2 or 3, which ReadPanelStatus counts as off.
        byte |= 0xF8;
        if (bits & 1) {
            byte &= ~0x0C;
            if (bits & 2) byte |= 0x04;
        }
    }
}

std::optional<std::array<uint8_t, 4>> ExpanderStatusBytes(const QByteArray& general)
{
    // Bytes 16..20 are all needed, so this is 21 bytes at least.
    if (general.size() < 21) return std::nullopt;
    // Status bit k of every expander comes from one general byte: bit 0 from 17, bit 1 from 16,
    // bit 2 from 18, bit 3 from 19, bit 4 from 20.
    static constexpr std::array<int, 5> sourceOfBit{17, 16, 18, 19, 20};
    std::array<uint8_t, 4> bytes{};
    // Bit e of each source byte belongs to expander e+1; for example, general byte 17 = 0x05 gives
    // expanders 1 and 3 bit 0.
    for (int expander = 0; expander < 4; ++expander)
        for (int bit = 0; bit < 5; ++bit)
            if (byteAt(general, sourceOfBit[bit]) >> expander & 1) bytes[expander] |= uint8_t(1 << bit);
    return bytes;
}

bool PerPartitionArmModel(const QByteArray& general, bool firmwareHasPartitions)
{
    // A non-zero byte 21 decides from general byte 1 bit 6 alone, and the firmware feature is then
    // ignored.
    if (byteAt(general, 21) != 0) return (byteAt(general, 1) & 0x40) != 0;
    return firmwareHasPartitions;
}

bool HAPageHidden(unsigned panelType, const QByteArray& general, bool feature8, bool feature17)
{
    // Byte 14 bit 0 or bit 2 marks unit 17 or 18 as present, the same layout ApplyExtendedHA
    // reads.
    const bool extended = panelType == 10 && (feature8 || feature17) && (byteAt(general, 14) & 0x05);
    const bool missing = byteAt(general, 0) & 0x20;
    return panelType == 15 || (missing && !extended);
}

uint8_t OperationStateMask(unsigned panelType) { return typeWithFourStateBits(panelType) ? 0x0F : 0x07; }

const QStringList& PartitionOperationStates()
{
    // The index is the state value; 0 and 8 are both "Disarmed", because 8 is the instant bit
    // without any armed part.
    static const QStringList states{
        QStringLiteral("Disarmed"),          QStringLiteral("Full Armed"),
        QStringLiteral("P1 Armed"),          QStringLiteral("F + P1 Armed"),
        QStringLiteral("P2 Armed"),          QStringLiteral("F + P2 Armed"),
        QStringLiteral("P1 + P2 Armed"),     QStringLiteral("F + P1 + P2 Armed"),
        QStringLiteral("Disarmed"),          QStringLiteral("F + Instant Armed"),
        QStringLiteral("P1 + Instant Armed"), QStringLiteral("F + P1 + Instant Armed"),
        QStringLiteral("P2 + Instant Armed"), QStringLiteral("F + P2 + Instant Armed"),
        QStringLiteral("P1 + P2 + Instant Armed"), QStringLiteral("F + P1 + P2 + Instant Armed")};
    return states;
}

QStringList PartitionArmTypeLines()
{
    // The operation states without the first line and after the sixth, without positions 4 and
    // 2 of what remains; the third and fourth lines then take the values 3 and 5.
    QStringList lines;
    // Each line is "text=value", for example "P1 Armed=2".
    for (int value = 0; value < PartitionOperationStates().size(); ++value)
        lines << PartitionOperationStates()[value] + u'=' + QString::number(value);
    // Trace: this leaves values 1..15, then 1..6; removing positions 4 and 2 leaves 1, 2, 4 and 6.
    // Renumbering gives "P2 Armed=3" and "P1 + P2 Armed=5".
    lines.removeFirst();
    while (lines.size() > 6) lines.removeLast();
    lines.removeAt(4);
    lines.removeAt(2);
    lines[2] = lines[2].section(u'=', 0, 0) + QStringLiteral("=3");
    lines[3] = lines[3].section(u'=', 0, 0) + QStringLiteral("=5");
    return lines;
}

std::optional<QString> CellularLevelText(const QByteArray& general, std::optional<uint8_t> module15B, const QString& engine)
{
    if (general.size() <= 13) return std::nullopt;
    const uint8_t level = uint8_t(general[13]);
    QString text = QString::number(level & 0x1F);
    const uint8_t b = module15B.value_or(0);
    if (b == 1) text = QStringLiteral("N.A.");
    if (b >= 2) {
        // Example: byte 0x45 gives level 5 and generation 4. With b = 0x05, own is 3 and the text
        // is "5(4/3G)". Bit 0 then adds "/" and byte 16, for example "5(4/3G)/12".
        const int reported = (level >> 5) + 2;
        const int own = (b & 0x02) ? 2 : (b & 0x04) ? 3 : b;
        text += u'(' + QString::number(reported) + (own != reported ? u'/' + QString::number(own) : QString()) + QStringLiteral("G)");
    }
    if (b != 0)
        text += u'/' + ((b & 0x01) && general.size() > 16 ? QString::number(uint8_t(general[16])) : QStringLiteral("N.A."));
    if (!engine.isEmpty()) text += QStringLiteral("; Engine: ") + engine;
    return text;
}

TBellStopText BellStopText(int value, unsigned panelType)
{
    // Value 9 on type 10 is 90 s, shown as "01" and "30"; on type 6 it is "00" and "09".
    const int seconds = value * (typeWithFourStateBits(panelType) ? 10 : 1);
    return {QStringLiteral("%1").arg(seconds / 60, 2, 10, QChar(u'0')), QStringLiteral("%1").arg(seconds % 60, 2, 10, QChar(u'0'))};
}

// ---------------------------------------------------------------- typed reading

QStringList TPanelStatus::troubles() const
{
    QStringList list;
    if (acLoss) list << QStringLiteral("AC Loss");
    if (batteryLow) list << QStringLiteral("Battery Low");
    if (!clockConfirmed) list << QStringLiteral("Panel time not confirmed");
    if (expanders) {
        static constexpr std::array<const char*, 5> names{"Battery Low", "AC Loss", "Supervision Loss", "Tamper", "Communication Trouble"};
        // Each set bit gives one line; expander 2 bit 1 gives "Zone Expander 2: AC Loss".
        for (int e = 0; e < 4; ++e)
            for (int bit = 0; bit < 5; ++bit)
                if ((*expanders)[e] >> bit & 1)
                    list << QStringLiteral("Zone Expander %1: %2").arg(e + 1).arg(QLatin1String(names[bit]));
    }
    return list;
}

TPanelStatus ReadPanelStatus(const uint8_t* status, const QByteArray& general, const TStatusMemory& memory,
                             unsigned panelType, int zoneCount, int haUnits)
{
    TPanelStatus s;
    s.operationState = status[0] & OperationStateMask(panelType);
    s.instantArmed = status[0] & 0x08;
    s.haModuleMissing = status[0] & 0x20;
    s.batteryLow = status[0] & 0x40;
    s.acLoss = status[0] & 0x80;
    s.expanderPageHidden = status[1] & 0x20;
    // The clock counts as confirmed only when both bits 0 and 1 are set.
    s.clockConfirmed = (status[1] & 0x03) == 0x03;
    s.bellStop = status[2];
    // 0 means no date-time was ever applied, so panelTime stays empty.
    if (memory.lastDateTime != 0) {
        const QDateTime time = TPanelDateTime::Unpack(memory.lastDateTime).ToDateTime();
        if (time.isValid()) s.panelTime = time;
    }
    for (int z = 1; z <= std::clamp(zoneCount, 0, MonitorZoneCount); ++z) {
        const int state = status[2 + z] & 0x03;
        // Field value 3 counts as neither open nor bypassed.
        s.zones.push_back({z, state == 1, state == 2});
    }
    for (int unit = 1; unit <= std::clamp(haUnits, 0, MonitorHAUnitCount); ++unit)
        s.haUnitsOn.push_back((status[2 + unit] >> 2 & 0x03) == 1);
    if (general.size() > 13) {
        s.cellularLevel = byteAt(general, 13) & 0x1F;
        s.cellularGeneration = (byteAt(general, 13) >> 5) + 2;
    }
    if (general.size() > 14) s.pgmFlags = byteAt(general, 14);
    if (general.size() > 15) s.rssi = byteAt(general, 15) & 0x0F;
    if (general.size() > 16) s.secondLevel = byteAt(general, 16);
    s.expanders = ExpanderStatusBytes(general);
    return s;
}

/*
 * Turns a raw event-log image read from a panel into display rows, and also builds the CSV export,
 * the window title and the decoding options. ScanEventLog splits the image into fixed-length
 * records and treats the last one as a trailer. It reads each other record in the 64-bit layout
 * (WLe10/WLe15) or the byte layout, drops codes that the filter table hides, then classifies the
 * code through the range-line tables. A per-scan Decoder supplies event, subject, date and report
 * texts, caching texts by record key and interning repeated strings. DecodeEventLog collects the
 * rows; LogCsv and LogWindowTitle format them afterwards.
 */
#include "core/EventLog.h"

#include "core/CommFunc.h"
#include "core/DataFile.h"
#include "core/DataModule.h"
#include "core/DeviceSignature.h"
#include "core/WLe10State.h"
#include "params/ParamMap.h"
#include "params/Parameter.h"
#include "core/MessageTexts.h"
#include "core/Versions.h"
#include "core/WLe10Lists.h"
#include "params/CodePage.h"
#include "params/DataInfo.h"
#include "params/PanelTypes.h"

#include <QHash>
#include <QTimeZone>
#include <QLocale>
#include <QtEndian>
#include <algorithm>

namespace {

// Event names by code; null entries read "Unknown".
const std::array<const char*, 138>& eventNames()
{
    // Built once on first use: codes 0..117 come from the list in order and a few later codes are
    // set one by one; every other slot stays null and LogEventName reads it as "Unknown".
    static const std::array<const char*, 138> names = [] {
        std::array<const char*, 138> n{};
        const char* const first[] = {
            "FIRE ALARM", "PANIC ALARM", "MEDICAL ALARM", "ALARM", "FIRE RESTORE", "PANIC RESTORE",
            "MEDICAL RESTORE", "ALARM RESTORE", "TROUBLE", "ZONE BYPASSED", "ZONE UNBYPASSED", "ZONE TAMPER",
            "TAMPER RESTORE", "FULL ARM", "PART ARM", "PERIMETER ARM", "DISARMED", "MEDICAL ALARM", "PANIC",
            "FIRE ALARM", "EDIT USER CODE", "DELETE USER CODE", "DURESS", "BELL CANCEL", "BATTERY LOW",
            "BATTERY RESTORE", "BATTERY LOW", "BATTERY RESTORE", "AC LOSS", "AC RESTORE", "TAMPER",
            "TAMPER RESTORE", "COMM. TROUBLE", "COMM. RESTORE", "MEDIA LOSS", "MEDIA RESTORE", "DEVICE TROUBLE",
            "DEVICE TROUBLE RESTORE", "FM JAMMING", "FM JAMMING REST.", "PROGRAM START", "PROGRAM END",
            "REMOTE PRG. START", "REMOTE PRG. END", "PERIODIC TEST", "WALK TEST", "END WALK TEST", "SET TIME",
            "SET DATE", "OUT OF SYNC", "RE-SYNCH", "CP OUT OF SYNCH", "CP RE-SYNCH", "SUPERVISION LOSS",
            "SUPERVISION RESTORE", "RESET", "CLEAR LOG", "STOP COMM.", "LISTEN IN START", "LISTEN IN END",
            "WDT RESET", "POWER UP RESET", "NET DISCONECT", "INIT START", "INIT END", "MSG QUEUE FULL",
            "MSG QUEUE REST.", "MSG QUEUE DISC.", "24HR-X ALARM", "24HR-X RESTORE", "OPEN AFTER ALARM",
            "GSM Signal Level", "NO ARM PERIOD", "TROUBLE RESTORE", "WATER ALARM", "WATER RESTORE", "GAS ALARM",
            "GAS RESTORE", "ENVIRONMENTAL  ALARM", "ENVIRONMENTAL RESTORE", "NO MOTION ALARM", "MANUAL TEST",
            "RECENT CLOSING", "EXIT ALARM", "EXIT ERROR", "ALARM CANCELED", "REPORT ABORTED", "SWINGER TROUBLE",
            "CROSS ZONING VERIFICATION", "DAYLIGHT CHANGE", "RF COMM TROUBLE", "RF COMM RESTORE",
            "SYSTEM BELL FAULT", "SYSTEM BELL RESTORE", "WEB USER ACCESS START", "WEB USER ACCESS END",
            "NO XML PROXY CONNECTION", "NO XML PROXY CONNECTION RESTORE", "FM JAMMING", "EXTERNAL BATTERY LOW",
            "EXTERNAL BATTERY RESTORE", "DHCP FAIL", "DHCP FAIL RESTORE", "HEAT ALARM", "HEAT ALARM RESTORE",
            "FREEZ ALARM", "FREEZ ALARM RESTORE", "PARTITION 1 ARMED", "PARTITION 2 ARMED",
            "PARTITION 1 DISARMED", "PARTITION 2 DISARMED", "LOCAL SNAPSHOT", "SMS SNAPSHOT", "WEB SNAPSHOT",
            "RP SNAPSHOT", "SENSOR SNAPSHOT", "RF DEVICE WDT RESET", "CRASH AND SMASH"};
        // The list must fill exactly codes 0..117, so adding a name here shifts every later code
        // and the build stops instead.
        static_assert(std::size(first) == 118);
        std::copy(std::begin(first), std::end(first), n.begin());
        n[124] = "SIM CARD WILL EXPIRE";
        n[125] = "AUTO ARM FAIL";
        n[126] = "BURGLARY VERIFIED";
        n[127] = "CONFIRMED HOLDUP ALARM";
        n[130] = "ANTI MASK";
        n[136] = "ANTI MASK RESTORE";
        n[137] = "POSITION SENSOR";
        return n;
    }();
    return names;
}

// The class lines of the event names: first matching line wins.
const QStringList kClassLines{
    QStringLiteral("[0-12],68,69,[73-80],83,87,88,[103-106],115,117,126,130,136,137"),
    QStringLiteral("[13-16],20,21,23,45,47,48,56,57,70,81,82,[84-86],94,95,[107-114]"),
    QStringLiteral("[17-19],[24-37],[49-55],[61-67],[90-93],98,99,100"),
    QStringLiteral("38"),
    QStringLiteral("60"),
    QStringLiteral("71"),
    QStringLiteral("116"),
};

// The filter lines of the device texts: hidden for older logs, for type 10, and (first line only) for type 15.
const QStringList kFilterLines{QStringLiteral("32,33,55,[58-67]"), QStringLiteral("49,50,116"),
                               QStringLiteral("32,33,[58-60],89")};

// A line index per code 0..255, computed once from a range list.
std::array<int8_t, 256> lineTable(const QStringList& lines)
{
    // Each code 0..255 stores the index that FindRangeLine returns for it, narrowed to int8_t. The
    // class table's index is cast straight to LogEventClass, so kClassLines must stay in that
    // enum's order.
    std::array<int8_t, 256> table{};
    for (int code = 0; code < 256; ++code) table[size_t(code)] = int8_t(FindRangeLine(code, lines));
    return table;
}

const std::array<int8_t, 256>& classTable()
{
    // A function-local static, so the 256 range lookups run only on the first call and later calls
    // read the stored table.
    static const auto table = lineTable(kClassLines);
    return table;
}

const std::array<int8_t, 256>& filterTable()
{
    static const auto table = lineTable(kFilterLines);
    return table;
}

// Indexed by the DeviceText values below and by offsets from them, so entries must keep this
// order.
const char* const kDeviceTexts[] = {
    "Control Panel", "HA Module", "PSTN Module", "GSM Module", "Remote Access", "Wired Keypad", "External Siren",
    "One Button Arm", "Unknown Frames", "Partial Frames", "Carrier", "Task", "LAN Module", "Zone Expander",
    "Voice module", "RF Module", "GPRS Module", "Remote Prog.", "SMS Command", "TWA Command", "WEB Access",
    "Unknown", "Out of Range", "KeySwitch", "WiFi Module", "Schedule"};

// Only the indices the decoder names are listed; the gaps are reached by arithmetic, e.g.
// dtUnknownFrames + 2 is "Carrier" and dtRemoteProg + 3 is "WEB Access".
enum DeviceText {
    dtControlPanel = 0, dtHAModule = 1, dtPSTN = 2, dtGSM = 3, dtRemoteAccess = 4, dtWiredKeypad = 5,
    dtExternalSiren = 6, dtOneButtonArm = 7, dtUnknownFrames = 8, dtTask = 11, dtLAN = 12, dtZoneExpander = 13,
    dtVoice = 14, dtRF = 15, dtGPRS = 16, dtRemoteProg = 17, dtUnknown = 21, dtOutOfRange = 22, dtKeySwitch = 23,
    dtWiFi = 24, dtSchedule = 25
};

// No bounds check: callers pass DeviceText values or offsets known to be in range; LogDeviceText
// is the checked public form.
QString device(int index) { return QLatin1String(kDeviceTexts[index]); }

// The state-changing rules of one decoding, fixed before the records are read.
struct Decoder {
    // Held by reference, so a Decoder must not outlive the options it was built from; it must also
    // stay declared before dates, which reads it during construction.
    const LogDecodeOptions& o;
    QString logVersion;
    bool extended = false;
    bool sirenNames = false;  // sirens named from the form rather than "External Siren"
    LogDateFormat dates{o.shortDatePattern};
    // Texts that many rows share (event names, zone and user texts, report states) are kept once.
    mutable QHash<QString, QString> shared;
    // The event and zone/user/device texts by code, n and d: they depend on nothing else.
    struct Texts {
        QString event, subject;
    };
    // Keyed by code << 16 | number << 8 | subCode, one entry per distinct record content in a
    // scan.
    QHash<quint32, Texts> byRecord;

    // Returns the stored copy for a text seen before, so equal texts across rows share one string.
    // Once 16384 texts are stored, new texts are returned as they are and not kept.
    QString intern(QString text) const
    {
        const auto found = shared.constFind(text);
        if (found != shared.constEnd()) return *found;
        if (shared.size() < 16384) shared.insert(text, text);
        return text;
    }

    // E.g. Zone 5 with the name "Kitchen" gives "Zone 5 - Kitchen"; with no name it gives "Zone
    // 5".
    QString titled(LogNameKind kind, int number) const
    {
        QString text = o.names.title(kind) + u' ' + QString::number(number);
        if (const QString name = o.names.name(kind, number); !name.isEmpty()) text += QStringLiteral(" - ") + name;
        return text;
    }

    QString zoneText(int zone) const { return titled(LogNameKind::Zone, zone); }

    // The low six bits hold the magnitude and bit 7 the sign; 63 means out of range. E.g. d = 0x85
    // gives -5, which in Fahrenheit is 9 * -5 / 5 + 32 = 23, shown as "23 F".
    QString temperature(int d) const
    {
        const int t = d & 0x3F;
        if (t > 62) return device(dtOutOfRange);
        int value = (d & 0x80) ? -t : t;
        if (o.fahrenheit) value = 9 * value / 5 + 32;
        return QString::number(value) + (o.fahrenheit ? QStringLiteral(" F") : QStringLiteral(" C"));
    }

    // User 0 is the schedule when partitions are on, otherwise one-button arm; an unnamed user 34
    // is remote access. The sub-code detail (a zone for codes 111..114 with partitions, or a
    // remote channel 1..4 on WLe10/WLe15) is added only to named users.
    QString userText(const TLogRow& r, int m) const
    {
        const QString& title = o.names.title(LogNameKind::User);
        if (m == 0) {
            if (o.partitions) return device(dtSchedule);
            return title + QStringLiteral(" 0 - ") + device(dtOneButtonArm);
        }
        const QString name = o.names.name(LogNameKind::User, m);
        if (name.isEmpty() && m == 34) return title + QStringLiteral(" 34 - ") + device(dtRemoteAccess);
        QString text = title + u' ' + QString::number(m);
        if (name.isEmpty()) return text;
        text += QStringLiteral(" - ") + name;
        const int d = r.subCode;
        if (d == 0) return text;
        if (r.code >= 111 && r.code <= 114 && o.partitions)
            text += QStringLiteral(", ") + zoneText(d);
        else if ((o.panelType == ptWLe10 || o.panelType == ptWLe15) && d >= 1 && d <= 4)
            text += u' ' + device(dtRemoteProg + d - 1);
        return text;
    }

    // Keypads 1..16, or any number when anyNumber is set, get title and name; above 16 they are
    // wired keypads renumbered from 1 (18 gives "Wired Keypad 2"); 0 gets the bare title and
    // number.
    QString keypadText(int m, bool anyNumber) const
    {
        if (anyNumber || (m >= 1 && m <= 16)) return titled(LogNameKind::Keypad, m);
        if (m > 16) return device(dtWiredKeypad) + u' ' + QString::number(m - 16);
        return o.names.title(LogNameKind::Keypad) + u' ' + QString::number(m);
    }

    // Text of a user-device kind: 0 users, 1 keyfobs, 2 smartkeys, 3 keypads.
    QString userDeviceText(const TLogRow& r, int kind, int m) const
    {
        // The kind comes from the top two bits of the record number and m from its low six bits;
        // e.g. 0x45 gives kind 1, keyfob 5. Keyfob number 35 is the key switch.
        switch (kind) {
        case 0: return userText(r, m);
        case 1: return m == 35 ? device(dtKeySwitch) : titled(LogNameKind::Keyfob, m);
        case 2: return titled(LogNameKind::Smartkey, m);
        default: return keypadText(m, false);
        }
    }

    // The high nibble picks the module group and the low nibble the unit; e.g. 0x23 gives "Zone
    // Expander 3" and 0xF4 gives "GSM Module". Unlisted combinations give "Unknown".
    static QString moduleText(int n)
    {
        const int group = n >> 4, index = n & 0x0F;
        switch (group) {
        case 0: return index == 1 ? device(dtControlPanel) : device(dtUnknown);
        case 1: return device(dtWiredKeypad) + u' ' + QString::number(index);
        case 2: return device(dtZoneExpander) + u' ' + QString::number(index);
        case 4: return index == 1 ? device(dtHAModule) : device(dtUnknown);
        case 14:
            if (index == 1 || index == 15) return device(dtVoice);
            return index == 2 ? device(dtRF) : device(dtUnknown);
        case 15:
            switch (index) {
            // This one text comes from the WLe10 device-signature list instead of kDeviceTexts.
            case 2: return WLe10Lists::LineName(WLe10Lists::DevSignMsgs().value(30));  // "CM"
            case 3: return device(dtPSTN);
            case 4: return device(dtGSM);
            case 5: return device(dtLAN);
            case 9: return device(dtGPRS);
            case 10: return device(dtWiFi);
            default: return device(dtUnknown);
            }
        default: return device(dtUnknown);
        }
    }

    // For device-class events the sub-code selects which kind of device the number refers to;
    // unknown sub-codes fall back to the bare number.
    QString deviceClassText(const TLogRow& r, const QString& plain) const
    {
        const int n = r.number;
        switch (r.subCode) {
        case 0: return moduleText(n);
        case 17: return keypadText(n, true);
        case 18: return userDeviceText(r, 1, n);
        case 19: return titled(LogNameKind::Smartkey, n);
        case 20: return sirenNames ? titled(LogNameKind::Siren, n) : device(dtExternalSiren);
        case 21:
        case 22: return zoneText(n);
        case 24: return titled(LogNameKind::Repeater, n);
        case 25: return titled(LogNameKind::ZoneExpander, n);
        default: return plain;
        }
    }

    // The zone / user / device text; a temperature goes to `eventSuffix`.
    QString subjectText(const TLogRow& r, QString& eventSuffix) const
    {
        // Depends only on code, number, sub-code and the options, which is what lets ScanEventLog
        // cache its result by record key.
        const int n = r.number, d = r.subCode;
        const QString plain = u' ' + QString::number(n);
        switch (r.eventClass) {
        case LogEventClass::Zone:
            // Codes 103..106 (heat and freeze alarms and restores) carry a temperature in the
            // sub-code, appended to the event name rather than to the subject.
            if (r.code >= 103 && r.code <= 106) eventSuffix = QStringLiteral(": ") + temperature(d);
            return zoneText(n);
        case LogEventClass::User: return userDeviceText(r, n >> 6, n & 0x3F);
        case LogEventClass::Device: return deviceClassText(r, plain);
        case LogEventClass::Jamming:
            return n >= 1 && n <= 3 ? device(dtUnknownFrames + n - 1) : plain;
        case LogEventClass::Watchdog: {
            QString text = device(dtTask) + u' ' + QString::number(n);
            if (o.watchdogDetail) text += QStringLiteral(" (state %1)").arg(d);
            if (o.watchdogLine) text += QStringLiteral(" (line %1)").arg(n + 256 * d);
            return text;
        }
        case LogEventClass::Signal: return plain;
        case LogEventClass::RadioWatchdog: return QStringLiteral("%1, %2").arg(n).arg(d);
        case LogEventClass::None: break;
        }
        return {};
    }

    bool hidden(int code) const
    {
        if (o.internalMode) return false;
        const int line = filterTable()[size_t(code)];
        return (line == 0 && !extended) || (line == 1 && o.panelType == ptWLe10) ||
               (line == 0 && o.panelType == ptWLe15);
    }

    // Seconds are shown only in internal mode.
    QString dateTimeText(const TLogRow& r) const { return dates.rowText(r, o.internalMode); }

    // Outside internal mode, and for not-reported or disabled rows, only the state name is shown.
    // In the wide layout one letter per channel follows, e.g. states 1,0,2,3,0,0 give "Rep
    // RNCFNN"; in the byte layout the channel number is added, e.g. "Repo R3".
    QString reportText(const TLogRow& r, bool wideFormat) const
    {
        const QString name = LogReportStateName(r.report);
        if (!o.internalMode || r.report == LogReportState::NotReported || r.report == LogReportState::Disabled)
            return name;
        if (wideFormat) {
            static const char letters[] = {'N', 'R', 'C', 'F'};
            QString text = name.left(3) + u' ';
            for (uint8_t state : r.channelStates) text += QLatin1Char(letters[state & 3]);
            return text;
        }
        return r.channelNumber > 0 ? name.left(4) + QStringLiteral(" R") + QString::number(r.channelNumber) : name;
    }
};

// Bit 13 set means reporting is disabled, and the channel states are then left unread. Otherwise
// six 2-bit channel states occupy bits 0..11. Any reported channel gives Reported; a canceled one
// gives Canceled unless Reported; a failed one gives Failed only while nothing else is set.
void readReportWide(uint64_t bits, TLogRow& r)
{
    if (bits & (uint64_t(1) << 13)) {
        r.report = LogReportState::Disabled;
        return;
    }
    for (int c = 0; c < 6; ++c) {
        const uint8_t pair = uint8_t((bits >> (2 * c)) & 3);
        r.channelStates[size_t(c)] = pair;
        if (pair == 1) {
            // Only channels 0..4 get a flag bit; channel 5 can still set the report state.
            if (c < 5) r.channelFlags |= uint8_t(1u << c);
            r.report = LogReportState::Reported;
        } else if (pair == 2 && r.report != LogReportState::Reported) {
            r.report = LogReportState::Canceled;
        } else if (pair == 3 && r.report == LogReportState::NotReported) {
            r.report = LogReportState::Failed;
        }
    }
}

// Reads eight little-endian bytes. After the report bits come code (bits 14..21), number,
// sub-code, minute, hour, day, month and a 6-bit year counted from 2000. This layout has no
// seconds, so the row's second field keeps its default.
void readRecordWide(const uint8_t* p, TLogRow& r)
{
    const uint64_t bits = qFromLittleEndian<quint64>(p);
    readReportWide(bits, r);
    r.code = int((bits >> 14) & 0xFF);
    r.number = int((bits >> 22) & 0xFF);
    r.subCode = int((bits >> 30) & 0xFF);
    r.minute = uint8_t((bits >> 38) & 0x3F);
    r.hour = uint8_t((bits >> 44) & 0x1F);
    r.day = uint8_t((bits >> 49) & 0x1F);
    r.month = uint8_t((bits >> 54) & 0x0F);
    r.year = int16_t(2000 + int((bits >> 58) & 0x3F));
}

// Flags byte: bit 0 enables reporting, bit 7 says bits 1..2 hold the state, and bits 3..5 hold the
// channel. E.g. 0x83 is enabled with state 1 on channel 0.
void readRecordByte(const uint8_t* p, TLogRow& r)
{
    const uint8_t flags = p[0];
    r.code = p[1];
    r.number = p[2];
    r.subCode = p[3];
    r.channelNumber = (flags >> 3) & 7;
    if (flags & 1) r.report = (flags & 0x80) ? LogReportState((flags >> 1) & 3) : LogReportState::NotReported;
    else r.report = LogReportState::Disabled;
    // The time is packed like an MS-DOS timestamp: seconds in 2-second units, then minute, hour,
    // day, month and a 7-bit year from 2000.
    const uint32_t packed = qFromLittleEndian<quint32>(p + 4);
    r.second = uint8_t(int(packed & 0x1F) * 2);
    r.minute = uint8_t(int((packed >> 5) & 0x3F));
    r.hour = uint8_t(int((packed >> 11) & 0x1F));
    r.day = uint8_t(int((packed >> 16) & 0x1F));
    r.month = uint8_t(int((packed >> 21) & 0x0F));
    r.year = int16_t(2000 + int(packed >> 25));
}

// Uppercase hex padded with zeros, e.g. (0x1A, 3) gives "01A". Longer values keep all their
// digits.
QString hexDigits(unsigned value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

} // namespace

// Numbers are 1-based: item 1 is list entry 0. Numbers outside the list give an empty text, which
// callers treat as no name.
QString LogNames::name(LogNameKind kind, int number) const
{
    const QStringList& list = names[size_t(kind)];
    if (number < 1 || number > list.size()) return {};
    return list[number - 1].trimmed();
}

// The k-th text becomes the k-th title, so this order must match the kind order used to index
// titles.
LogNames LogNames::DefaultTitles()
{
    LogNames names;
    const char* const titles[] = {"Zone", "User", "Keyfob", "Smartkey", "Keypad", "Repeater", "Zone Expander", "Siren"};
    for (size_t k = 0; k < names.titles.size(); ++k) names.titles[k] = QLatin1String(titles[k]);
    return names;
}

QString LogReportStateName(LogReportState state)
{
    switch (state) {
    case LogReportState::NotReported: return QStringLiteral("Not Reported");
    case LogReportState::Reported: return QStringLiteral("Reported");
    case LogReportState::Failed: return QStringLiteral("Failed");
    case LogReportState::Canceled: return QStringLiteral("Canceled");
    case LogReportState::Disabled: return QStringLiteral("Disabled");
    }
    return {};
}

// The US edition says EMERGENCY for MEDICAL, but only for codes up to 67; e.g. code 2 becomes
// "EMERGENCY ALARM" while later codes keep their text.
QString LogEventName(int code, bool usEdition)
{
    const char* name = code >= 0 && code < int(eventNames().size()) ? eventNames()[size_t(code)] : nullptr;
    if (!name) return QStringLiteral("Unknown");
    QString text = QLatin1String(name);
    if (usEdition && code <= 67) text.replace(QStringLiteral("MEDICAL"), QStringLiteral("EMERGENCY"));
    return text;
}

// Codes 82 and 83 become device events on WLe10 panels whose log version has feature 1; every
// other code takes its class from the range table.
LogEventClass LogClassOf(int code, unsigned panelType, const QString& logVersion)
{
    if (code < 0 || code > 255) return LogEventClass::None;
    if ((code == 82 || code == 83) && panelType == ptWLe10 && VersionHasFeature(logVersion, 1, ptWLe10))
        return LogEventClass::Device;
    return LogEventClass(classTable()[size_t(code)]);
}

QString LogDeviceText(int index)
{
    return index >= 0 && index < int(std::size(kDeviceTexts)) ? device(index) : QString();
}

// Takes three digits after the first of the 4-digit hex version word, e.g. 0x1234 gives "S234".
QString TLogTrailer::versionText() const
{
    return u'S' + hexDigits(versionWord(), 4).mid(1, 3);
}

// The fields overlap: w1 is bytes 0..1, w2 bytes 1..2 and hardware byte 2. The trailer counts as
// long when bytes 3..7 or byte 0 are non-zero, or hardware exceeds 1. Eight bytes are read from p.
TLogTrailer ReadLogTrailer(const uint8_t* p)
{
    TLogTrailer t;
    t.present = true;
    t.w1 = qFromLittleEndian<quint16>(p);
    t.w2 = qFromLittleEndian<quint16>(p + 1);
    t.hardware = p[2];
    t.cellular = qFromLittleEndian<quint16>(p + 3);
    t.homeAutomation = qFromLittleEndian<quint16>(p + 5);
    t.isLong = qFromLittleEndian<quint32>(p + 3) != 0 || p[7] != 0 || p[0] != 0 || p[2] > 1;
    return t;
}

// Copies no more than both the declared size and the buffer hold; a size of zero or less gives an
// empty array.
QByteArray LogImageBytes(const TDataInfo& log)
{
    const int size = std::min(log.byteSize(), log.bufferSize());
    return size > 0 ? QByteArray(reinterpret_cast<const char*>(log.Buffer()), size) : QByteArray();
}

// A partial record at the end is ignored, and the last whole record is the trailer and is never
// visited. With a null visit the scan only counts records and filtered codes. Progress is asked
// every 4096 records; a false answer stops the scan and sets stopped.
TLogScan ScanEventLog(const QByteArray& raw, const LogDecodeOptions& options, const std::function<void(TLogRow&&)>& visit,
                      const std::function<bool()>& progress)
{
    TLogScan scan;
    scan.records = int(raw.size() / LogRecordLength);
    if (scan.records == 0) return scan;
    const auto* bytes = reinterpret_cast<const uint8_t*>(raw.constData());
    scan.trailer = ReadLogTrailer(bytes + (scan.records - 1) * LogRecordLength);

    const unsigned type = options.panelType;
    const bool wide = type == ptWLe10 || type == ptWLe15;
    Decoder decoder{options};
    decoder.logVersion = scan.trailer.versionText();
    // WLe15 always has the extended codes; WLe10 has them only when its panel version has feature
    // 4 or 17.
    decoder.extended = type == ptWLe15 || (type == ptWLe10 && (VersionHasFeature(options.panelVersion, 4, type) ||
                                                               VersionHasFeature(options.panelVersion, 17, type)));
    decoder.sirenNames = VersionHasFeature(options.panelVersion, 17, type) && VersionHasFeature(options.panelVersion, 23, type);

    for (int i = 0; i + 1 < scan.records; ++i) {
        if (progress && i > 0 && i % 4096 == 0 && !progress()) {
            scan.stopped = true;
            break;
        }
        TLogRow r;
        r.record = i;
        const uint8_t* p = bytes + i * LogRecordLength;
        if (wide) readRecordWide(p, r);
        else readRecordByte(p, r);
        if (decoder.hidden(r.code)) {
            ++scan.filtered;
            continue;
        }
        if (!visit) continue;
        r.eventClass = LogClassOf(r.code, type, decoder.logVersion);
        const QDate date(r.year, r.month, r.day);
        const QTime time(r.hour, r.minute, r.second);
        // The panel's wall clock, without a zone: kept as UTC so that no zone rules apply (and none slow it).
        if (date.isValid() && time.isValid()) r.time = QDateTime(date, time, Qt::UTC);
        // Each field is one byte, so the key is unique per content, and rows that repeat a code,
        // number and sub-code reuse the cached texts.
        const quint32 key = quint32(r.code) << 16 | quint32(r.number) << 8 | quint32(r.subCode);
        auto texts = decoder.byRecord.constFind(key);
        if (texts == decoder.byRecord.constEnd()) {
            QString eventSuffix;
            const QString subject = decoder.intern(decoder.subjectText(r, eventSuffix));
            // A temperature suffix is limited to 20 characters.
            const QString event = decoder.intern(LogEventName(r.code, options.usEdition) + eventSuffix.left(20));
            texts = decoder.byRecord.insert(key, {event, subject});
        }
        r.zoneUserText = texts->subject;
        r.eventText = texts->event;
        // Date and time differ per row, so they are neither cached nor interned.
        r.dateTimeText = decoder.dateTimeText(r);
        r.reportText = decoder.intern(decoder.reportText(r, wide));
        visit(std::move(r));
    }
    return scan;
}

TDecodedLog DecodeEventLog(const QByteArray& raw, const LogDecodeOptions& options, const std::function<bool()>& progress)
{
    TDecodedLog log;
    // One row per record minus the trailer at most; filtered codes leave some capacity unused.
    log.rows.reserve(size_t(std::max<qsizetype>(0, raw.size() / LogRecordLength - 1)));
    const TLogScan scan = ScanEventLog(raw, options, [&log](TLogRow&& row) { log.rows.push_back(std::move(row)); }, progress);
    log.trailer = scan.trailer;
    log.records = scan.records;
    log.filtered = scan.filtered;
    log.stopped = scan.stopped;
    return log;
}

QStringList LogColumnTitles(const QString& numberHeading)
{
    return {numberHeading, QStringLiteral("Date Time"), QStringLiteral("Event Description"),
            QStringLiteral("Zone / User / Device"), QStringLiteral("Report")};
}

QChar SystemListSeparator()
{
    // Locales with a comma decimal point get ';' so numbers and cells stay apart, the others get
    // ','.
    return QLocale::system().decimalPoint() == QLatin1String(",") ? u';' : u',';
}

namespace {

// The date pattern of a short date pattern with %d, %m and %Y in place of its fields.
QString datePattern(const QString& shortDatePattern, int flags)
{
    // Formats 22 November 2001 with the user's pattern and turns those known digits into markers.
    // E.g. if the pattern gives "22/11/2001", the result is "%d/%m/%Y". A field shown in another
    // form keeps its sample digits.
    return FormatShortDateTime(QDateTime(QDate(2001, 11, 22), QTime(0, 0)), FmtNoTime | flags, shortDatePattern)
        .replace(QStringLiteral("2001"), QStringLiteral("%Y"))
        .replace(QStringLiteral("22"), QStringLiteral("%d"))
        .replace(QStringLiteral("11"), QStringLiteral("%m"));
}

// The sign is dropped and the number zero-padded on the left; longer numbers keep every digit.
void appendDigits(QString& text, int n, int digits)
{
    QString number = QString::number(std::abs(n));
    text += number.rightJustified(digits, u'0');
}

} // namespace

LogDateFormat::LogDateFormat(const QString& shortDatePattern)
    : m_noYear(datePattern(shortDatePattern, FmtNoYear)), m_withYear(datePattern(shortDatePattern, 0))
{
}

// Replaces %d, %m and %Y with the given fields and copies every other character, including a '%'
// that precedes any other character.
QString LogDateFormat::dateText(const QString& pattern, int year, int month, int day) const
{
    QString text;
    text.reserve(16);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (c == u'%' && (next == u'd' || next == u'm' || next == u'Y')) {
            if (next == u'Y') appendDigits(text, year, 4);
            else appendDigits(text, next == u'd' ? day : month, 2);
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}

void LogDateFormat::appendTime(QString& text, const TLogRow& r, bool seconds)
{
    text += u' ';
    appendDigits(text, r.hour, 2);
    text += u':';
    appendDigits(text, r.minute, 2);
    if (seconds) text += u':' + QString::number(r.second);
}

QString LogDateFormat::rowText(const TLogRow& r, bool seconds) const
{
    QString text = dateText(m_noYear, r.year, r.month, r.day);
    if (text.size() > 5) text.truncate(5);  // the time's colon stays at position 9
    appendTime(text, r, seconds);
    return text;
}

// Keeps the year, unlike rowText; LogCsv uses this form.
QString LogDateFormat::fullText(const TLogRow& r, bool seconds) const
{
    QString text = dateText(m_withYear, r.year, r.month, r.day);
    appendTime(text, r, seconds);
    return text;
}

QString LogDateFormat::dayMonth(const QDate& date) const { return dateText(m_noYear, date.year(), date.month(), date.day()); }

// Rows are numbered by their position in log.rows, not by output order, so a filtered export keeps
// the viewer's numbers. With shown, only those indices are written, in that order, skipping ones
// out of range. Lines end in CRLF and the text is encoded with the chosen code page.
QByteArray LogCsv(const TDecodedLog& log, const LogCsvFormat& format, const std::vector<int>* shown)
{
    const QChar sep = format.listSeparator;
    const QString separator(sep);
    const LogDateFormat dates(format.shortDatePattern);
    QStringList headings = LogColumnTitles(format.numberHeading);
    for (QString& heading : headings) heading = CsvCell(heading, sep);
    QString text = headings.join(separator) + QStringLiteral("\r\n");
    const auto line = [&](int index) {
        const TLogRow& r = log.rows[size_t(index)];
        text += QString::number(index + 1) + separator + CsvCell(dates.fullText(r, format.seconds), sep) + separator +
                CsvCell(r.eventText, sep) + separator + CsvCell(r.zoneUserText, sep) + separator +
                CsvCell(r.reportText, sep) + QStringLiteral("\r\n");
    };
    if (shown) {
        for (int index : *shown)
            if (index >= 0 && size_t(index) < log.rows.size()) line(index);
    } else {
        for (size_t index = 0; index < log.rows.size(); ++index) line(int(index));
    }
    return CodePage::fromUnicode(format.codePage, text);
}

std::span<const TLogViewerCommand> LogViewerCommands()
{
    // A static array, so the returned span stays valid for the whole run; no command has a handler
    // attached here.
    static constexpr TLogViewerCommand commands[] = {
        {"Preview", nullptr},
        {"Print", nullptr},
        {"SaveBtn", nullptr},
        {"CloseBtn", nullptr},
    };
    return commands;
}

QString LogWindowTitle(const QString& caption, const QString& logUploadTime, const TDecodedLog& log,
                       const LogDecodeOptions& options, const QByteArray& names)
{
    bool ok = false;
    const uint32_t packed = logUploadTime.toUInt(&ok);
    // The upload time is stored as a packed MS-DOS date-time number; text that does not parse, or
    // an invalid value, falls back to the current time.
    QDateTime uploaded = ok ? FromMsDosDateTime(packed) : QDateTime();
    if (!uploaded.isValid()) uploaded = QDateTime::currentDateTime();
    QString title = caption + QStringLiteral(" - ") + MessageText(53) + u' ' +
                    FormatShortDateTime(uploaded, 0, options.shortDatePattern);
    // Version details are added only in internal mode and only when the log has a trailer.
    if (!options.internalMode || !log.trailer.present) return title;

    const TLogTrailer& t = log.trailer;
    const bool wide = options.panelType == ptWLe10 || options.panelType == ptWLe15;
    if (!t.isLong) {
        if (t.w2 != 0) title += QStringLiteral(" CP:") + hexDigits(t.w2, 3);
    } else if (!wide) {
        if (t.w1 != 0) title += QStringLiteral(" CP:") + hexDigits(t.w1, 3) + u'H' + hexDigits(t.hardware, 2);
        if (t.cellular != 0) title += QStringLiteral(" CM:") + hexDigits(t.cellular, 4);
        if (t.homeAutomation != 0) title += QStringLiteral(" HA:") + hexDigits(t.homeAutomation, 4);
    } else if (names.size() >= 512) {
        // The module records of the identity memory: 15 bytes each from offset 512.
        constexpr int offset = 512, length = 15;
        constexpr int slotCount = 24;
        // Stops after 24 slots or at the first slot that would run past the data, so exactly 512
        // bytes add nothing. Slots of all 0xFF or all zero are skipped; bytes 2 and 3 give e.g.
        // "012.05".
        for (int slot = 0; slot < slotCount && offset + (slot + 1) * length <= names.size(); ++slot) {
            const auto* r = reinterpret_cast<const uint8_t*>(names.constData()) + offset + slot * length;
            if (std::all_of(r, r + length, [](uint8_t b) { return b == 0xFF; })) continue;
            if (std::all_of(r, r + length, [](uint8_t b) { return b == 0; })) continue;
            title += u' ' + ModuleSlotName(slot) + u':' +
                     hexDigits(r[2], 3) + u'.' + hexDigits(r[3], 2);
        }
    }
    return title;
}

// For each name kind a non-empty grid caption replaces the default title. Item texts from the
// parameter row fill the name list, with item n at index n - 1, capped at 34. A missing parameter
// leaves that kind with no names.
LogNames LogNamesFromMap(TParamMap& map, const WLe10State* formState)
{
    struct Source {
        LogNameKind kind;
        const char* grid;
        const char* row;
    };
    static const Source sources[] = {
        {LogNameKind::Zone, "Zones", "ZoLCD"},          {LogNameKind::User, "Users", "UserName"},
        {LogNameKind::Keyfob, "DeKFob", "DeKFDesc"},     {LogNameKind::Smartkey, "DeSKey", "DeSmKey"},
        {LogNameKind::Keypad, "DeKPad", "DeKPad"},       {LogNameKind::Repeater, "WLRepDev", "DeWLRep"},
        {LogNameKind::ZoneExpander, "DeWZExpGrd", "DeWZExp"}, {LogNameKind::Siren, "DeWSirGrd", "DeWSir"},
    };
    LogNames names = LogNames::DefaultTitles();
    for (const Source& s : sources) {
        if (formState) {
            const QString title = formState->fixedColText.value(QLatin1String(s.grid)).value(0).trimmed();
            if (!title.isEmpty()) names.title(s.kind) = title;
        }
        TParameter* row = map.Param(QLatin1String(s.row));
        if (!row) continue;
        QStringList& list = names.list(s.kind);
        // Names are read with 'R' mode; the list may be shorter than 34 when the row has fewer
        // items.
        for (int item = 1; item <= std::min(row->ItemCount, 34); ++item) {
            QString text;
            row->UpdValues(text, item, 'R');
            list << text;
        }
    }
    return names;
}

// Temperature unit and partitions are read only when both the form map and form state are given;
// otherwise they keep their defaults.
LogDecodeOptions LogOptionsForData(const TData1& data, TParamMap* formMap, const WLe10State* formState)
{
    LogDecodeOptions o;
    o.panelType = data.PanelType;
    o.panelVersion = data.PanelVersion;
    o.internalMode = InternalMode;
    o.usEdition = USEdition;
    o.shortDatePattern = SystemShortDatePattern();
    o.names = formMap ? LogNamesFromMap(*formMap, formState) : LogNames::DefaultTitles();
    if (formMap && formState) {
        if (TParameter* unit = formMap->Param(QStringLiteral("SyTeDeTy"))) {
            o.fahrenheit = unit->GetIntValue(1) != 0;
        }
        o.partitions = formState->PartitionsOn;
        // The form has no fields for the watchdog details; they stay off.
    }
    return o;
}
